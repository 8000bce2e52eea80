// The camera recording's save over the scripted camera module: the header
// takes the camera's settings, a raw Bayer save leaves the palette made
// from the camera's tables beside the images, and a QTIF save carries
// those tables as its colour map.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <fstream>
#include <iterator>
#include <vector>

#include "recording_container/tests/support/scripted_container.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using zvctest::ScriptedContainer;

std::vector<BYTE> ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<BYTE>(std::istreambuf_iterator<char>(in), {});
}

class CameraSaveTest : public zvctest::ScriptedContainerTest {
protected:
    // A colour camera whose three 1024-entry tables hold entry i = i x 64.
    ScriptedContainer& OpenColour() {
        std::vector<uint8_t> table(2048);
        for (size_t i = 0; i < 1024; ++i) {
            table[2 * i] = static_cast<uint8_t>((i * 64) & 0xFF);
            table[2 * i + 1] = static_cast<uint8_t>((i * 64) >> 8);
        }
        scripted::Camera(1).Property(CP_COLOR, 1).BytesPerPixel(3).Fill(DP_GET_LUT, 2, table);
        ScriptedContainer& r = Open();
        r.Camera().ParamsEx().HaveCameraLut = 1;
        r.SetData(1);
        return r;
    }
    kdx::test::TempFolder dir_{"camera-save"};
};

TEST_F(CameraSaveTest, RawBayerSavesWriteThePaletteOfTheCameraTables) {
    ScriptedContainer& r = OpenColour();
    r.SetBayerSave(1);
    r.GetCameraInfoHeaderAddress()->isRawBayer = true;
    ASSERT_EQ(r.Save(dir_.Path().c_str(), "bay", 0, 2, 1, 4, 0, nullptr, 1, 0, 0), 1);
    EXPECT_TRUE(fs::exists(dir_ / "bay000003.raw"));
    // Three tables of 256 bytes: the high byte of every fourth entry.
    const auto pal8 = ReadAll(dir_ / "bay.pal");
    ASSERT_EQ(pal8.size(), 768u);
    for (size_t i = 0; i < 256; ++i) {
        ASSERT_EQ(pal8[i], i);
        ASSERT_EQ(pal8[512 + i], i);
    }
    // RAWW: the 1024 entries moved down by 6, as 10-bit tables.
    ASSERT_EQ(r.Save(dir_.Path().c_str(), "bay", 0, 2, 1, 11, 0, nullptr, 1, 0, 0), 1);
    const auto pal16 = ReadAll(dir_ / "bay.pal");
    ASSERT_EQ(pal16.size(), 3u * 1024 * 2);
    for (size_t i = 0; i < 1024; ++i) ASSERT_EQ(pal16[2 * i] | pal16[2 * i + 1] << 8, static_cast<int>(i));
    EXPECT_EQ(r.GetPaletteFileName(), (dir_ / "bay.raww").string());
}

TEST_F(CameraSaveTest, HeaderTakesTheCamerasSettingsAndQtifItsTables) {
    ScriptedContainer& r = OpenColour();
    r.Camera().Params().RecordRate = 2000;
    r.Camera().Params().ShutterSpeed = 4000;
    ASSERT_EQ(r.Save(dir_.Path().c_str(), "q", 0, 1, 1, 13, 0, nullptr, 1, 0, 0), 1);
    CAMERAINFOHEADER h;
    ASSERT_EQ(CihFileLoad((dir_ / "q.cih").c_str(), &h), 1);
    EXPECT_EQ(h.recordRate, 2000);
    EXPECT_EQ(h.shutterSpeed, 4000);
    EXPECT_EQ(h.fileFormat, 13);
    // The colour map of the QTIF file is made of the camera's tables.
    TIFF* tif = TIFFOpen((dir_ / "q000001.qtif").c_str(), "r");
    ASSERT_NE(tif, nullptr);
    uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
    ASSERT_EQ(TIFFGetField(tif, TIFFTAG_COLORMAP, &red, &green, &blue), 1);
    for (int i = 0; i < 256; i += 17) EXPECT_EQ(red[i] >> 8, i) << i;
    TIFFClose(tif);
}

}  // namespace
