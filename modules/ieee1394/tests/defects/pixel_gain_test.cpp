// The pixel-gain table through DriverProc: made from a caller's frame,
// set and got, kept in its data file in the folder current at open, and
// read again at the next open.
#include <algorithm>

#include "defect_fixture.h"

namespace qlox_test {
namespace {

constexpr size_t kTableWords = 0x100000;

std::vector<uint16_t> ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<uint16_t> words(bytes.size() / 2);
    for (size_t i = 0; i < words.size(); ++i) words[i] = static_cast<uint16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
    return words;
}

class PixelGainTest : public DefectTest {
protected:
    // A kind 21 camera with camera id 5, opened, with a 256 x 128 frame read
    // so that the module knows the window (sensor (384, 448)).
    std::shared_ptr<Ieee1394Camera> OpenCamera(uint32_t rawKind = 21, bool colour = false) {
        Ieee1394CameraConfig config = Camera(rawKind, 215, colour);
        config.head.width = 256;
        config.head.height = 128;
        config.head.cameraId = 5;
        auto camera = Add(config);
        // Kinds 33 and 34 report their window origin: the centre here too.
        camera->Head().SetValue(73, 384u << 16 | 448, 0);
        Load();
        ReadFrame(256, 128, 0, colour ? 1 : 0);  // raw Bayer: one word a pixel
        return camera;
    }
    int Create(std::vector<uint16_t>& buffer) {
        buffer.resize(kTableWords, 0);
        return Call(DP_CREATE_PIXEL_GAIN, 1, reinterpret_cast<intptr_t>(buffer.data()));
    }
    std::vector<uint16_t> Table() {
        std::vector<uint16_t> table(kTableWords, 0xEEEE);
        EXPECT_EQ(Call(DP_GET_PIXEL_GAIN_PARAM, 1, reinterpret_cast<intptr_t>(table.data())), 1);
        return table;
    }
    static size_t At(uint32_t x, uint32_t y, uint32_t pitch = 1024) { return size_t{y} * pitch + x; }
};

TEST_F(PixelGainTest, FrameBecomesATableThatRaisesDarkPixels) {
    OpenCamera();
    // Evenly lit at 500 (16-bit 32000), three pixels darker.
    std::vector<uint16_t> frame(256 * 128, 32000);
    frame[At(10, 5, 256)] = 16000;  // half the centre
    frame[At(11, 5, 256)] = 25600;  // 0.8 of it
    frame[At(12, 5, 256)] = 0;      // black
    const uint32_t centre = 32000 / 64 * 64;
    ASSERT_EQ(Create(frame), 1);

    // The caller's buffer holds the table: 712 for the centre level, the
    // ratio to the centre for darker pixels (at most 1023), 712 outside.
    EXPECT_EQ(frame[At(384 + 20, 448 + 20)], 712);
    EXPECT_EQ(frame[At(384 + 10, 448 + 5)], 1023);
    EXPECT_EQ(frame[At(384 + 11, 448 + 5)], static_cast<uint16_t>(712.0 * centre / 25600));
    EXPECT_EQ(frame[At(384 + 12, 448 + 5)], 712) << "a black pixel keeps the base";
    EXPECT_EQ(frame[At(0, 0)], 712);
    EXPECT_EQ(frame[At(1023, 1023)], 712);

    EXPECT_EQ(Table(), frame) << "in force at once";
    EXPECT_EQ(ReadFile(workDir_ / "PixelGainData_RUR_005_1.gdf"), frame) << "and kept in the data file";
}

TEST_F(PixelGainTest, EachColourHasItsOwnCentre) {
    // Kind 33, colour: red (even row, even column) at 800, blue (odd, odd)
    // at 400, green at 600; one green pixel at half its level.
    OpenCamera(33, true);
    std::vector<uint16_t> frame(256 * 128);
    for (uint32_t y = 0; y < 128; ++y)
        for (uint32_t x = 0; x < 256; ++x) {
            const bool evenRow = y % 2 == 0, evenCol = x % 2 == 0;
            frame[At(x, y, 256)] = (evenRow && evenCol) ? 800 * 64 : (!evenRow && !evenCol) ? 400 * 64 : 600 * 64;
        }
    frame[At(3, 6, 256)] = 300 * 64;
    ASSERT_EQ(Create(frame), 1);
    std::vector<uint16_t> table = Table();
    EXPECT_EQ(table[At(384 + 0, 448 + 0)], 997);
    EXPECT_EQ(table[At(384 + 1, 448 + 1)], 997);
    EXPECT_EQ(table[At(384 + 1, 448 + 0)], 997);
    EXPECT_EQ(table[At(384 + 3, 448 + 6)], 1994);
    EXPECT_TRUE(std::filesystem::exists(workDir_ / "PixelGainData_ORXRS_005_1.gdf"));
}

TEST_F(PixelGainTest, TableIsReadBackAtTheNextOpen) {
    // No data file yet: the open turns the stored switch off.
    StoreSettings(21, 215, {{"PixelGain", 1}});
    OpenCamera();
    std::vector<uint16_t> table(kTableWords);
    for (size_t i = 0; i < table.size(); ++i) table[i] = static_cast<uint16_t>(512 + i % 500);
    ASSERT_EQ(Call(DP_SET_PIXEL_GAIN_PARAM, 1, reinterpret_cast<intptr_t>(table.data())), 1);
    ASSERT_EQ(Call(DP_CLOSE, 1), 1);
    EXPECT_EQ(GetBinary32(CamKey(1), "PixelGain"), 0u);

    // With the file the switch stays on and the table is the file's.
    StoreSettings(21, 215, {{"PixelGain", 1}});
    ASSERT_EQ(Call(DP_OPEN, 1), 1);
    EXPECT_EQ(Table(), table);
    ASSERT_EQ(Call(DP_CLOSE, 1), 1);
    EXPECT_EQ(GetBinary32(CamKey(1), "PixelGain"), 1u);

    // A short file: the switch goes off and none of its words are taken.
    std::filesystem::resize_file(workDir_ / "PixelGainData_RUR_005_1.gdf", 1000);
    ASSERT_EQ(Call(DP_OPEN, 1), 1);
    std::vector<uint16_t> got = Table();
    EXPECT_TRUE(std::all_of(got.begin(), got.end(), [](uint16_t g) { return g == 712; }));
    ASSERT_EQ(Call(DP_CLOSE, 1), 1);
    EXPECT_EQ(GetBinary32(CamKey(1), "PixelGain"), 0u);
}

TEST_F(PixelGainTest, FileNameCarriesCameraIdAndHeadInfo) {
    // A refused camera id puts -1 in the three-digit field.
    Ieee1394CameraConfig config = Camera(21, 215, false);
    config.head.width = 256;
    config.head.height = 128;
    auto camera = Add(config);
    camera->Head().RejectCode(43);
    Load();
    std::vector<uint16_t> table(kTableWords, 700);
    ASSERT_EQ(Call(DP_SET_PIXEL_GAIN_PARAM, 1, reinterpret_cast<intptr_t>(table.data())), 1);
    EXPECT_TRUE(std::filesystem::exists(workDir_ / "PixelGainData_RUR_-01_1.gdf"));
    Unload();
    kdx::DeviceRegistry::Instance().Clear();

    config.head.rawKind = 22;
    config.head.cameraId = 12;
    config.head.headInfo = 3;
    config.head.firmware = 112;
    Add(config);
    Load();
    ASSERT_EQ(Call(DP_SET_PIXEL_GAIN_PARAM, 1, reinterpret_cast<intptr_t>(table.data())), 1);
    EXPECT_TRUE(std::filesystem::exists(workDir_ / "PixelGainData_LYN_012_3.gdf"));
}

TEST_F(PixelGainTest, UnwritableFolderFailsYetTheTableIsInForce) {
    // The folder current at open is gone by the time the table is made.
    const std::filesystem::path gone = workDir_ / "gone";
    std::filesystem::create_directory(gone);
    std::filesystem::current_path(gone);
    OpenCamera();
    std::filesystem::current_path(workDir_);
    std::filesystem::remove(gone);

    std::vector<uint16_t> frame(256 * 128, 32000);
    frame[0] = 16000;
    EXPECT_EQ(Create(frame), 0);
    EXPECT_EQ(frame[At(384, 448)], 1023) << "the caller's buffer holds the table";
    EXPECT_EQ(Table(), frame);
}

TEST_F(PixelGainTest, MissingBuffersAreRefused) {
    OpenCamera();
    EXPECT_EQ(Call(DP_CREATE_PIXEL_GAIN, 1, 0), 0);
    EXPECT_EQ(Call(DP_SET_PIXEL_GAIN_PARAM, 1, 0), 0);
    EXPECT_EQ(Call(DP_GET_PIXEL_GAIN_PARAM, 1, 0), 0);
    ASSERT_EQ(Call(DP_CLOSE, 1), 1);
    std::vector<uint16_t> table(kTableWords);
    EXPECT_EQ(Call(DP_GET_PIXEL_GAIN_PARAM, 1, reinterpret_cast<intptr_t>(table.data())), 0) << "closed camera";
}

}  // namespace
}  // namespace qlox_test

namespace qlox_test {
namespace {

TEST_F(PixelGainTest, NewTableIsInForceForTheNextFrame) {
    // A table of gain 2 in the data file and the switch stored on.
    std::vector<uint8_t> bytes(2 * kTableWords);
    for (size_t i = 0; i < kTableWords; ++i) {
        bytes[2 * i] = 1024 & 0xFF;
        bytes[2 * i + 1] = 1024 >> 8;
    }
    std::ofstream("PixelGainData_RUR_005_1.gdf", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    StoreSettings(21, 215, {{"PixelGain", 1}});
    OpenCamera();

    std::vector<uint16_t> frame(256 * 128);
    ASSERT_EQ(Call(DP_TRANSFER_16BIT_FRAME, 1, 0, 0, reinterpret_cast<intptr_t>(frame.data())), 1);
    EXPECT_EQ(frame[3 * 256 + 4], 14 << 6) << "gain 2 from the file";

    std::vector<uint16_t> table(kTableWords, 512);
    table[size_t{448 + 3} * 1024 + 384 + 4] = 256;
    ASSERT_EQ(Call(DP_SET_PIXEL_GAIN_PARAM, 1, reinterpret_cast<intptr_t>(table.data())), 1);
    ASSERT_EQ(Call(DP_TRANSFER_16BIT_FRAME, 1, 0, 0, reinterpret_cast<intptr_t>(frame.data())), 1);
    EXPECT_EQ(frame[3 * 256 + 4], 3 << 6) << "gain 0.5 at that pixel";
    EXPECT_EQ(frame[3 * 256 + 5], 8 << 6) << "gain 1 elsewhere";
}

}  // namespace
}  // namespace qlox_test
