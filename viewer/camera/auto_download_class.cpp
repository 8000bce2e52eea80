/*
 * Sorts a camera device type into one of three classes and reads that class's settings word, which
 * counts as on only while the common enable switch is non-zero too.
 */
#include "viewer/camera/auto_download_class.h"

#include "viewer/shell/kdx_settings.h"

namespace kdx::viewer {

AutoDownloadClass AutoDownloadCameraClass(uint32_t deviceType) {
    switch (deviceType) {
    case 10:
    case 11:
    case 101:
    case 267:
    case 0x100000A:
    case 0x100000B:
    case 0x100010B:
        return AutoDownloadClass::BrentaSeries;
    case 16:
    case 17:
    case 18:
    case 19:
    case 41:
    case 42:
    case 102:
    case 0xFF000A:
    case 0xFF000B:
    case 0x1FF000A:
    case 0x1FF000B:
        return AutoDownloadClass::PciSeries;
    // A device type that no case lists lands here, so a new type follows the Other word until it
    // gets a case.
    default:
        return AutoDownloadClass::Other;
    }
}

int32_t AutoDownloadClassWord(const KdxSettings& settings, uint32_t deviceType) {
    switch (AutoDownloadCameraClass(deviceType)) {
    case AutoDownloadClass::PciSeries: return settings.AutoDownloadPciSeries;
    case AutoDownloadClass::BrentaSeries: return settings.AutoDownloadBrentaSeries;
    default: return settings.AutoDownloadOther;
    }
}

bool AutoDownloadOn(const KdxSettings& settings, uint32_t deviceType) {
    return AutoDownloadClassWord(settings, deviceType) != 0 && settings.AutoDownloadEnable != 0;
}

bool AutoDownloadOnAfterSetup(const KdxSettings& settings, uint32_t deviceType) {
    const bool alsoBrenta = (deviceType >= 20 && deviceType <= 23) || deviceType == 33 || deviceType == 34;
    // With the Brenta word 1, the Other word 0 and the switch 1, type 33 gives true here, while
    // AutoDownloadOn gives false because it classes 33 as Other.
    if (alsoBrenta && settings.AutoDownloadBrentaSeries != 0 && settings.AutoDownloadEnable != 0) return true;
    return AutoDownloadOn(settings, deviceType);
}

}  // namespace kdx::viewer
