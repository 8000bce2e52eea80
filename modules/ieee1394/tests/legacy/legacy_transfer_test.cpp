// Frame, TRVA and IRIG transfers of the legacy cameras: block reads of the
// selected frame, defect correction and the oriented output.
#include <algorithm>

#include "modules/ieee1394/tests/legacy/legacy_fixture.h"

namespace legacy_test {
namespace {

constexpr int kTransferOrientation = 49;  // CP_GEOMETRIC_CONVERT

// The simulated camera's pixel (x, y) of frame f.
uint8_t Pattern(uint32_t x, uint32_t y, uint32_t frame) { return static_cast<uint8_t>(x + y + frame); }

TEST_F(LegacyTest, FrameIsTheSelectedFrameOfTheCamera) {
    auto camera = LoadWith(Legacy(10, 100, 64, 32));
    std::vector<uint8_t> out(64 * 32, 0xEE);
    EXPECT_EQ(Frame(5, 0, out), 1);
    EXPECT_EQ(camera->Quadlet(0xF0F0072C), 5u);
    for (uint32_t y : {0u, 17u, 31u})
        for (uint32_t x : {0u, 9u, 63u}) EXPECT_EQ(out[y * 64 + x], Pattern(x, y, 5)) << x << "," << y;

    // Frame 0 reads the frame that is selected without writing the register.
    camera->ClearWrites();
    EXPECT_EQ(Frame(0, 0, out), 1);
    EXPECT_TRUE(camera->Writes().empty());
    EXPECT_EQ(out[1], Pattern(1, 0, 5));
}

TEST_F(LegacyTest, Kind101FramesAreTwiceTheRegisterHeight) {
    auto camera = LoadWith(Legacy(101, 100, 32, 16));
    std::vector<uint8_t> out(32 * 32 + 16, 0xEE);
    EXPECT_EQ(Frame(2, 0, out), 1);
    EXPECT_EQ(out[31 * 32 + 31], Pattern(31, 31, 2));
    EXPECT_EQ(out[32 * 32], 0xEE);
}

TEST_F(LegacyTest, TurnedFramesPlaceEachPixel) {
    // Mode 1 on a 512 x 256 frame: a 256 x 512 image whose first row is the
    // first column read bottom to top.
    auto camera = LoadWith(Legacy(11, 114, 512, 256));
    EXPECT_EQ(Set(kTransferOrientation, 1), 1);
    std::vector<uint8_t> out(512 * 256);
    EXPECT_EQ(Frame(3, 1, out), 1);
    for (uint32_t c = 0; c < 256; ++c) ASSERT_EQ(out[c], Pattern(0, 255 - c, 3)) << c;
    EXPECT_EQ(out[1 * 256 + 0], Pattern(1, 255, 3));

    // An orientation outside the table is refused and the frames stay
    // turned as before.
    EXPECT_EQ(Set(kTransferOrientation, 3), -2);
    std::vector<uint8_t> again(512 * 256, 0xAB);
    EXPECT_EQ(Frame(3, 1, again), 1);
    EXPECT_EQ(again, out);
}

TEST_F(LegacyTest, StoredOrientationOutsideTheTableFailsTheRead) {
    auto key = CreateCamKey(1);
    key.SetDword("HardWareType", 11);
    key.SetDword("ImageProcessMode", 3);
    key.Close();
    auto camera = LoadWith(Legacy(11, 114, 64, 32));
    ASSERT_EQ(Get(kTransferOrientation), 3);
    for (int raw : {0, 1}) {
        std::vector<uint8_t> out(64 * 32 * 3, 0xAB);
        EXPECT_EQ(Frame(3, raw, out), -2) << "nothing converted is no frame";
        EXPECT_EQ(std::count(out.begin(), out.end(), 0xAB), 64 * 32 * 3);
    }
    EXPECT_EQ(Set(kTransferOrientation, 0), 1);
    std::vector<uint8_t> out(64 * 32, 0);
    EXPECT_EQ(Frame(3, 1, out), 1);
    EXPECT_EQ(out[1], Pattern(1, 0, 3));
}

TEST_F(LegacyTest, FrameRefusedWhenTheCameraReportsASizeBeyondTheFrameBuffer) {
    auto camera = LoadWith(Legacy(11, 114, 512, 512));
    std::vector<uint8_t> out(512 * 512);
    for (uint32_t res : {(2048u << 16) + 1024, (512u << 16) + 0, 0u}) {
        camera->SetQuadlet(0xF100000C, res);
        const uint32_t reads = camera->BlockReads();
        EXPECT_EQ(Frame(1, 0, out), -1) << std::hex << res;
        EXPECT_EQ(camera->BlockReads(), reads);
    }
    camera->SetQuadlet(0xF100000C, (512u << 16) + 512);
    EXPECT_EQ(Call(DP_TRANSFER_FRAME, 1, 1, 0, 0), -1);  // no buffer
}

// A 512 x 512 frame of one value with a few defect pixels of another.
struct DefectFrame {
    std::vector<uint8_t> pixels = std::vector<uint8_t>(512 * 512, 100);
    void Put(uint32_t x, uint32_t y, uint8_t v) { pixels[y * 512 + x] = v; }
};

TEST_F(LegacyTest, MonochromeDefectsTakeTheirNeighboursAverage) {
    auto config = Legacy(11, 114, 512, 512);
    // Sensor (600, 600) is image (344, 344); sensor (100, 100) lies outside.
    config.defects = {Entry(600, 600), Entry(256, 256), Entry(257, 256), Entry(100, 100)};
    auto camera = AddLegacy(config);
    DefectFrame f;
    f.Put(344, 344, 255);
    f.Put(343, 344, 10);
    f.Put(345, 344, 20);
    f.Put(344, 343, 30);
    f.Put(344, 345, 40);
    // Image (0, 0) and (1, 0): neighbours in the list are left out.
    f.Put(0, 0, 0);
    f.Put(1, 0, 0);
    f.Put(0, 1, 50);
    f.Put(2, 0, 70);
    f.Put(1, 1, 90);
    camera->SetFramePixels(4, f.pixels);
    Load();

    std::vector<uint8_t> out(512 * 512);
    EXPECT_EQ(Frame(4, 0, out), 1);
    EXPECT_EQ(out[344 * 512 + 344], (10 + 20 + 30 + 40) / 4);
    EXPECT_EQ(out[0], (50) / 1);
    EXPECT_EQ(out[1], (70 + 90) / 2);

    EXPECT_EQ(Set(CP_DEFECT_CORRECTION, 0), 1);
    EXPECT_EQ(Frame(4, 0, out), 1);
    EXPECT_EQ(out[344 * 512 + 344], 255);
}

TEST_F(LegacyTest, ColourDefectsTakeSameColourNeighbours) {
    auto config = Legacy(0x100000B, 200, 512, 512);
    // Image (10, 10) is green (x + y even), (11, 10) red.
    config.defects = {Entry(256 + 10, 256 + 10), Entry(256 + 11, 256 + 10)};
    auto camera = AddLegacy(config);
    DefectFrame f;
    f.Put(10, 10, 0);
    f.Put(9, 9, 40);
    f.Put(11, 9, 60);
    f.Put(9, 11, 80);
    f.Put(11, 11, 100);
    f.Put(11, 10, 0);
    f.Put(9, 10, 10);  // red two to the left
    f.Put(13, 10, 30);
    f.Put(11, 8, 50);
    f.Put(11, 12, 70);
    camera->SetFramePixels(1, f.pixels);
    Load();
    EXPECT_EQ(Set(CP_COLOR_TEMPERATURE, 0x00101010), 1);  // identity tables
    std::vector<uint8_t> out(512 * 512 * 3);
    EXPECT_EQ(Frame(1, 0, out), 1);
    auto px = [&](uint32_t x, uint32_t y, int c) { return out[(y * 512 + x) * 3 + c]; };
    // The green site carries the diagonal average as its own green.
    EXPECT_EQ(px(10, 10, 1), (40 + 60 + 80 + 100) / 4);
    // The red site carries the average of the reds two away.
    EXPECT_EQ(px(11, 10, 2), (10 + 30 + 50 + 70) / 4);
}

TEST_F(LegacyTest, ColourFramesGoThroughTheChannelTables) {
    auto camera = AddLegacy(Legacy(0x100010B, 116, 64, 32));
    camera->SetFramePixels(1, std::vector<uint8_t>(64 * 32, 50));
    camera->SetFramePixels(2, std::vector<uint8_t>(64 * 32, 100));
    Load();
    EXPECT_EQ(Set(CP_COLOR_TEMPERATURE, 0x00203010), 1);
    EXPECT_EQ(camera->Quadlet(0xF0F00734), 0x00203010u);
    std::vector<uint8_t> out(64 * 32 * 3);
    EXPECT_EQ(Frame(1, 0, out), 1);
    for (size_t i : {size_t(0), size_t(5), size_t(64 * 32 - 1)}) {
        EXPECT_EQ(out[3 * i], 50);       // B = i
        EXPECT_EQ(out[3 * i + 1], 150);  // G = 3 i
        EXPECT_EQ(out[3 * i + 2], 100);  // R = 2 i
    }
    EXPECT_EQ(Frame(2, 0, out), 1);
    EXPECT_EQ(out[1], 255);  // 3 x 100 held at 255
    EXPECT_EQ(out[2], 200);

    // Reading the gains rebuilds the tables from the camera.
    camera->SetQuadlet(0xF0F00734, 0x00101010);
    EXPECT_EQ(Get(CP_COLOR_TEMPERATURE), 0x00101010);
    EXPECT_EQ(Frame(2, 0, out), 1);
    EXPECT_EQ(out[1], 100);

    // The raw flag hands out the mosaic itself.
    std::vector<uint8_t> raw(64 * 32, 0);
    EXPECT_EQ(Frame(1, 1, raw), 1);
    EXPECT_EQ(raw[7], 50);
}

TEST_F(LegacyTest, TrvaAndIrigRecordsOfTheSelectedFrame) {
    auto camera = LoadWith(Legacy(11, 114));
    uint8_t trva[60] = {}, irig[12] = {};
    EXPECT_EQ(Call(DP_TRANSFER_TRVA, 1, 9, 1, reinterpret_cast<intptr_t>(trva)), 1);
    EXPECT_EQ(camera->Quadlet(0xF0F0072C), 9u);
    for (int i = 0; i < 60; ++i) ASSERT_EQ(trva[i], uint8_t(9 + i)) << i;

    camera->ClearWrites();
    EXPECT_EQ(Call(DP_TRANSFER_IRIG, 1, 9, 1, reinterpret_cast<intptr_t>(irig)), 1);
    EXPECT_TRUE(camera->Writes().empty());  // frame 9 is already selected
    for (int i = 0; i < 12; ++i) ASSERT_EQ(irig[i], uint8_t(9 + 0x80 + i)) << i;

    EXPECT_EQ(Call(DP_TRANSFER_IRIG, 1, 10, 1, reinterpret_cast<intptr_t>(irig)), 1);
    EXPECT_EQ(irig[0], uint8_t(10 + 0x80));
    EXPECT_EQ(Call(DP_TRANSFER_TRVA, 1, 9, 1, 0), -1);
    camera->FailNextRequests(100);
    EXPECT_EQ(Call(DP_TRANSFER_TRVA, 1, 9, 1, reinterpret_cast<intptr_t>(trva)), -1);
}

}  // namespace
}  // namespace legacy_test
