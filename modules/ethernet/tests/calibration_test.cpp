// The calibration side of network cameras through DriverProc: the defect
// list sent to the camera, the reference frame's defect list and shading,
// the pixel-gain table and its file, partition blocks, the pixel access
// sub-commands, and the channel gains and colour matrix set at open.
#include <filesystem>

#include "eth_module_fixture.h"
#include "simulated/camera_head/frame_memory.h"

namespace qloxeth_test {
namespace {

using kdx::sim::FramePatternPixel;
using kdx::sim::SimCommandRecord;

constexpr uint32_t Entry(uint32_t x, uint32_t y) { return x | y << 16; }

std::vector<SimCommandRecord> Since(const SimEthernetCamera& camera, size_t from) {
    auto all = camera.Commands();
    return {all.begin() + static_cast<std::ptrdiff_t>(std::min(from, all.size())), all.end()};
}

HeadIdentity SmallHead(uint32_t rawKind, bool colour) {
    HeadIdentity h = Head(rawKind, 215, colour);
    h.width = 512;
    h.height = 512;
    return h;
}

// The test's registry folder is also the working folder the open notes for
// the pixel-gain files.
class EthCalibrationTest : public EthModuleTest {
protected:
    void SetUp() override {
        EthModuleTest::SetUp();
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(registryDir_);
    }
    void TearDown() override {
        std::filesystem::current_path(previous_);
        EthModuleTest::TearDown();
    }
    std::filesystem::path previous_;
};

TEST_F(EthCalibrationTest, DefectListsAreSortedAndSentWithRepeats) {
    auto& rur = AddCamera(2, Head(21, 215, false));
    auto& lyn = AddCamera(3, SmallHead(23, false));
    StoreDetection(-1, {Address(2), Address(3)});
    Load();
    ASSERT_EQ(Call(DP_GET_DEVICE_COUNT, 0), 2);

    uint32_t entries[3] = {Entry(3, 5), Entry(2, 1), Entry(3, 5)};
    size_t from = rur.Commands().size();
    ASSERT_EQ(Call(DP_SET_DEFECT_PIXEL_LIST, 1, 3, P(entries)), 3);
    EXPECT_EQ(entries[0], Entry(2, 1));
    EXPECT_EQ(entries[1], Entry(3, 5));
    EXPECT_EQ(entries[2], Entry(3, 5));
    auto log = Since(rur, from);
    ASSERT_EQ(log.size(), 3u);
    const uint32_t b[3] = {2u << 16 | 1, 3u << 16 | 5, 3u << 16 | 5};
    for (uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(log[i].command.Code, 141);
        EXPECT_EQ(log[i].command.Param1, 3u << 16 | (i + 1));
        EXPECT_EQ(log[i].command.Param2, b[i]);
    }
    int32_t count = 0;
    uint32_t kept[1024] = {};
    EXPECT_EQ(Call(DP_GET_DEFECT_PIXEL_LIST, 1, P(&count), P(kept)), 3);
    EXPECT_EQ(Get(1, CP_DEFECT_CORRECTION), 1);

    // The small sensor's window lies at 256, 256 on the camera.
    uint32_t one[1] = {Entry(2, 1)};
    from = lyn.Commands().size();
    ASSERT_EQ(Call(DP_SET_DEFECT_PIXEL_LIST, 2, 1, P(one)), 1);
    log = Since(lyn, from);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].command.Param2, (2u + 256) << 16 | (1 + 256));

    // 2000 entries: the first 1024 sorted and sent.
    std::vector<uint32_t> many(2000);
    for (uint32_t i = 0; i < 2000; ++i) many[i] = Entry(2000 - i, 0);
    from = rur.Commands().size();
    ASSERT_EQ(Call(DP_SET_DEFECT_PIXEL_LIST, 1, 2000, P(many.data())), 1024);
    EXPECT_EQ(Since(rur, from).size(), 1024u);
    EXPECT_EQ(many[0], Entry(977, 0));
    EXPECT_EQ(many[1023], Entry(2000, 0));
    EXPECT_EQ(many[1024], Entry(976, 0)) << "behind the 1024 nothing moves";

    // A negative count sends nothing and keeps the list; 0 clears the
    // camera's list with one command.
    from = rur.Commands().size();
    EXPECT_EQ(Call(DP_SET_DEFECT_PIXEL_LIST, 1, -1, P(entries)), -1);
    EXPECT_TRUE(Since(rur, from).empty());
    EXPECT_EQ(Call(DP_GET_DEFECT_PIXEL_LIST, 1, P(&count), P(kept)), 1024);
    EXPECT_EQ(Call(DP_SET_DEFECT_PIXEL_LIST, 1, 0, P(entries)), 0);
    log = Since(rur, from);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].command.Param1, 0u);
    EXPECT_EQ(log[0].command.Param2, 0u);
}

TEST_F(EthCalibrationTest, ReferenceFrameWithMoreMarksThanTheListHolds) {
    auto& cam = AddCamera(2, Head(21, 215, false));
    // 1500 marks: all of row 0 and the first 476 pixels of row 1.
    for (uint32_t x = 0; x < 1024; ++x) cam.Head().SetCalibrationValue(0, x, 0, 0x200);
    for (uint32_t x = 0; x < 476; ++x) cam.Head().SetCalibrationValue(0, x, 1, 0x200);
    StoreDetection(-1, {Address(2)});
    Load();
    ASSERT_EQ(Call(DP_GET_DEVICE_COUNT, 0), 1);
    int32_t count = 0;
    uint32_t kept[1024] = {};
    ASSERT_EQ(Call(DP_GET_DEFECT_PIXEL_LIST, 1, P(&count), P(kept)), 1024);
    EXPECT_EQ(kept[1023], Entry(1023, 0)) << "row-major order";

    // The marks left out keep bit 9 in the shading table: 512 is taken off
    // those pixels, nothing off the others.
    std::vector<uint16_t> gains(64, 512);
    ASSERT_EQ(Call(DP_PIXEL_ACCESS, 1, 1, P(gains.data())), 1);
    ASSERT_EQ(Set(1, CP_DEBUG_FLAGS, 1 | 2), 1);
    std::vector<uint16_t> out(1024 * 1024);
    ASSERT_EQ(Call(DP_TRANSFER_16BIT_FRAME, 1, 0, 1, P(out.data())), 1);
    EXPECT_EQ(out[1024 + 100], 0);
    EXPECT_EQ(out[1024 + 475], 0);
    EXPECT_EQ(out[1024 + 600], FramePatternPixel(600, 1, 0) << 6);
}

TEST_F(EthCalibrationTest, PixelGainTableIsComputedStoredAndReadAtTheNextOpen) {
    AddCamera(2, Head(21, 215, false));
    StoreDetection(-1, {Address(2)});
    Load();
    ASSERT_EQ(Call(DP_GET_DEVICE_COUNT, 0), 1);

    // 400 everywhere, 800 at 2 % of the pixels: the level is 800.
    std::vector<uint16_t> frame(1024 * 1024, 64 * 400);
    for (size_t i = 0; i < frame.size(); i += 50) frame[i] = 64 * 800;
    ASSERT_EQ(Call(DP_CREATE_PIXEL_GAIN, 1, P(frame.data())), 1);
    EXPECT_EQ(frame[1], 1023) << "712 x 800 / 400 held at 1023";
    EXPECT_EQ(frame[50], 712);
    const std::vector<uint16_t> table = frame;
    const auto file = std::filesystem::path(registryDir_) / "PixelGainData_RUR_001_1.gdf";
    ASSERT_TRUE(std::filesystem::exists(file));
    EXPECT_EQ(std::filesystem::file_size(file), 2u * 1024 * 1024);

    ASSERT_EQ(Call(DP_CLOSE, 1), 1);
    ASSERT_EQ(Call(DP_OPEN, 1), 1);
    std::vector<uint16_t> read(1024 * 1024, 0);
    ASSERT_EQ(Call(DP_GET_PIXEL_GAIN_PARAM, 1, P(read.data())), 1);
    EXPECT_EQ(read, table);
}

TEST_F(EthCalibrationTest, PartitionBlocksAndPixelAccess) {
    auto& rur = AddCamera(2, Head(21, 215, false));
    auto& lyn = AddCamera(3, SmallHead(23, false));
    // Gains the camera gives at open are held to 1 .. 1024.
    rur.Head().SetChannelGain(1, 0);
    rur.Head().SetChannelGain(2, 2000);
    StoreDetection(-1, {Address(2), Address(3)});
    Load();
    ASSERT_EQ(Call(DP_GET_DEVICE_COUNT, 0), 2);

    uint16_t gains[64] = {};
    ASSERT_EQ(Call(DP_PIXEL_ACCESS, 1, 2, P(gains)), 1);
    EXPECT_EQ(gains[0], 1);
    EXPECT_EQ(gains[1], 1024);
    EXPECT_EQ(gains[2], 712);

    // Four partitions of 0x2000 frames; a camera reporting 200 fills at
    // most the 128 entries of the list.
    rur.Head().SetValue(44, 0x2000, 0);
    rur.Head().SetValue(30, 0, 4);
    std::vector<uint32_t> blocks(200, 0xEEEEEEEE);
    ASSERT_EQ(Call(DP_GET_PARTITION_BLOCK_LIST, 1, P(blocks.data())), 4);
    EXPECT_EQ(blocks[3], 0x2000u);
    EXPECT_EQ(blocks[4], 0xEEEEEEEEu);
    rur.Head().SetValue(30, 0, 200);
    EXPECT_EQ(Call(DP_GET_PARTITION_BLOCK_LIST, 1, P(blocks.data())), 128);
    EXPECT_EQ(blocks[127], 0x2000u);
    EXPECT_EQ(blocks[128], 0xEEEEEEEEu);
    size_t from = rur.Commands().size();
    EXPECT_EQ(Call(DP_SET_PARTITION_BLOCK_LIST, 1, 4), 0);
    auto log = Since(rur, from);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].command.Code, 126);
    EXPECT_EQ(log[0].command.Param2, 4u);

    // Sub-command 0: a monochrome camera's unpacked value of the last
    // frame, whatever the converter did with gains and crosstalk
    // correction; outside the frame -1.
    for (uint16_t& g : gains) g = 600;
    ASSERT_EQ(Call(DP_PIXEL_ACCESS, 1, 1, P(gains)), 1);
    ASSERT_EQ(Set(1, CP_DEBUG_FLAGS, 1 | 4), 1);
    std::vector<uint8_t> image(1024 * 1024);
    ASSERT_EQ(Call(DP_TRANSFER_FRAME, 1, 0, 0, P(image.data())), 1);
    EXPECT_EQ(Call(DP_PIXEL_ACCESS, 1, 0, 300, 20), FramePatternPixel(300, 20, 0));
    EXPECT_EQ(Call(DP_PIXEL_ACCESS, 1, 0, 1024, 0), -1);
    EXPECT_EQ(Call(DP_PIXEL_ACCESS, 1, 0, 0, -1), -1);

    // Sub-command 3 measures a live frame into gains of 712 .. 1023.
    uint16_t measured[64] = {};
    ASSERT_EQ(Call(DP_PIXEL_ACCESS, 1, 3, P(measured)), 1);
    for (uint16_t g : measured) {
        EXPECT_GE(g, 712);
        EXPECT_LE(g, 1023);
    }

    // Sub-command 4: each channel its gain; the small sensor its first
    // gain for every channel.
    for (int i = 0; i < 64; ++i) gains[i] = static_cast<uint16_t>(600 + i);
    ASSERT_EQ(Call(DP_PIXEL_ACCESS, 1, 1, P(gains)), 1);
    ASSERT_EQ(Call(DP_PIXEL_ACCESS, 2, 1, P(gains)), 1);
    from = rur.Commands().size();
    size_t fromLyn = lyn.Commands().size();
    ASSERT_EQ(Call(DP_PIXEL_ACCESS, 1, 4), 1);
    ASSERT_EQ(Call(DP_PIXEL_ACCESS, 2, 4), 1);
    log = Since(rur, from);
    auto lynLog = Since(lyn, fromLyn);
    ASSERT_EQ(log.size(), 64u);
    ASSERT_EQ(lynLog.size(), 64u);
    for (uint32_t i = 0; i < 64; ++i) {
        EXPECT_EQ(log[i].command.Code, 139);
        EXPECT_EQ(log[i].command.Param1, 600 + i);
        EXPECT_EQ(log[i].command.Param2, i + 1);
        EXPECT_EQ(lynLog[i].command.Param1, 600u);
    }

    // Other sub-commands (5 included) answer b and do nothing.
    from = rur.Commands().size();
    EXPECT_EQ(Call(DP_PIXEL_ACCESS, 1, 5, 4321), 4321);
    EXPECT_EQ(Call(DP_PIXEL_ACCESS, 1, 7, 1234), 1234);
    EXPECT_TRUE(Since(rur, from).empty());
}

TEST_F(EthCalibrationTest, ColourMatrixChosenAtOpenShowsInTheColourImage) {
    // Command 71: 1 turns on the first preset; 0 and no answer leave it off.
    auto& preset = AddCamera(2, Head(20, 215, true));
    auto& other = AddCamera(3, Head(20, 215, true));
    auto& none = AddCamera(4, Head(20, 215, true));
    preset.Head().SetValue(71, 1, 0);
    other.Head().SetValue(71, 0, 0);
    none.Head().SetValue(71, 0xFFFFFFFF, 0);
    StoreDetection(-1, {Address(2), Address(3), Address(4)});
    Load();
    ASSERT_EQ(Call(DP_GET_DEVICE_COUNT, 0), 3);
    std::vector<std::vector<uint8_t>> images(3, std::vector<uint8_t>(1024 * 1024 * 3));
    for (int device = 1; device <= 3; ++device) {
        ASSERT_EQ(Set(device, CP_DEBUG_FLAGS, 0), 1);
        ASSERT_EQ(Call(DP_TRANSFER_FRAME, device, 0, 0, P(images[device - 1].data())), 1);
    }
    EXPECT_NE(images[0], images[1]);
    EXPECT_EQ(images[1], images[2]);
}

}  // namespace
}  // namespace qloxeth_test
