/*
 * Checks how a device type picks one of three auto-download classes, and how that class's setting
 * and the overall switch together decide whether the download is on. Types and settings are passed
 * in directly, so no camera is opened.
 */
#include <gtest/gtest.h>

#include "viewer/camera/auto_download_class.h"
#include "viewer/shell/kdx_settings.h"

namespace {

using kdx::viewer::AutoDownloadClass;

// The types in the last loop sit beside listed ones, such as 15 and 20 around 16 to 19. Types
// match exactly: 0x100010B is in the Brenta class, 0x100010A is not.
TEST(AutoDownloadClass, DeviceTypesChooseTheClass) {
    for (uint32_t type : {10u, 11u, 101u, 267u, 0x100000Au, 0x100000Bu, 0x100010Bu})
        EXPECT_EQ(kdx::viewer::AutoDownloadCameraClass(type), AutoDownloadClass::BrentaSeries) << type;
    for (uint32_t type : {16u, 17u, 18u, 19u, 41u, 42u, 102u, 0xFF000Au, 0xFF000Bu, 0x1FF000Au, 0x1FF000Bu})
        EXPECT_EQ(kdx::viewer::AutoDownloadCameraClass(type), AutoDownloadClass::PciSeries) << type;
    for (uint32_t type : {0u, 1u, 12u, 15u, 20u, 40u, 43u, 100u, 0xFF000Cu, 0x100010Au})
        EXPECT_EQ(kdx::viewer::AutoDownloadCameraClass(type), AutoDownloadClass::Other) << type;
}

TEST(AutoDownloadClass, TheClassWordAndTheSwitchTogether) {
    KdxSettings s;
    s.AutoDownloadPciSeries = 1;
    s.AutoDownloadBrentaSeries = 0;
    s.AutoDownloadOther = 1;
    s.AutoDownloadEnable = 1;
    EXPECT_TRUE(kdx::viewer::AutoDownloadOn(s, 16));
    EXPECT_FALSE(kdx::viewer::AutoDownloadOn(s, 10));
    EXPECT_TRUE(kdx::viewer::AutoDownloadOn(s, 20));
    // The overall switch turns the download off without touching the class's own word, which still
    // reads 1.
    s.AutoDownloadEnable = 0;
    EXPECT_FALSE(kdx::viewer::AutoDownloadOn(s, 16));
    EXPECT_EQ(kdx::viewer::AutoDownloadClassWord(s, 16), 1);
}

}  // namespace
