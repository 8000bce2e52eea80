// Calibration data of Gigabit-Ethernet cameras through DriverProc, against
// the simulated camera head: the dark reference and defect map read at
// open, the defect list the caller sets, the pixel-gain table computed from
// a frame, pixel access and auto exposure.
#include <algorithm>
#include <filesystem>
#include <fstream>

#include "geth_module_fixture.h"
#include "simulated/camera_head/frame_memory.h"

namespace qloxgeth_test {
namespace {

using kdx::sim::FramePatternPixel;
using kdx::sim::HeadCommand;

constexpr int32_t kDarkSubtracted = 2;  // CP_DEBUG_FLAGS: dark reference subtracted

std::vector<HeadCommand> CommandsOf(GigeHeadCamera& camera, uint16_t code, size_t from = 0) {
    std::vector<HeadCommand> found;
    const auto all = camera.Head().Log();
    for (size_t i = from; i < all.size(); ++i)
        if (all[i].code == code) found.push_back(all[i]);
    return found;
}

class GEthCalibrationTest : public GEthModuleTest {
protected:
    // A monochrome camera of this frame size at 127.0.0.host; `prepare`
    // runs on its head before the module loads.
    template <class Prepare = void (*)(GigeHeadCamera&)>
    GigeHeadCamera& AddOne(uint8_t host, uint32_t width, uint32_t height, uint32_t firmware = 110,
                           Prepare prepare = [](GigeHeadCamera&) {}) {
        HeadIdentity head = Head(33, firmware, false);
        head.width = width;
        head.height = height;
        auto& camera = AddCamera(host, 33, head);
        prepare(camera);
        return camera;
    }
    void OpenAll(const std::vector<uint32_t>& addresses) {
        StoreDetection(addresses);
        Load();
        ASSERT_EQ(Call(DP_GET_DEVICE_COUNT, 0), static_cast<int>(addresses.size()));
    }
    std::vector<uint32_t> DefectList(int device) {
        std::vector<uint32_t> list(1024);
        int32_t count = -1;
        const int n = Call(DP_GET_DEFECT_PIXEL_LIST, device, P(&count), P(list.data()));
        EXPECT_EQ(n, count);
        list.resize(static_cast<size_t>(std::max(n, 0)));
        return list;
    }
};

TEST_F(GEthCalibrationTest, ReferenceMapsGiveTheDefectListAndTheDarkLevels) {
    AddOne(2, 1024, 16, 110, [](GigeHeadCamera& c) {
        // Bit 9 marks a defect in the map of camera gains (value 128: 1.0).
        c.Head().SetCalibrationValue(1, 5, 2, 0x200 | 128);
        c.Head().SetCalibrationValue(1, 3, 7, 0x200 | 128);
        c.Head().SetCalibrationValue(1, 9, 9, 0x200 | 64);  // a defect with half gain
        c.Head().SetCalibrationValue(0, 700, 0, 100);
        c.Head().SetCalibrationValue(0, 701, 0, 0x200 | 100);  // bit 9 is no dark level
    });
    OpenAll({Address(2)});
    EXPECT_EQ(DefectList(1), (std::vector<uint32_t>{5 | 2 << 16, 3 | 7 << 16, 9 | 9 << 16})) << "row by row";
    EXPECT_EQ(Get(1, CP_DEFECT_CORRECTION), 1);

    // Gain 512 (switches A and D off): pixel 700 less its dark level 100
    // gives 600; without the dark reference the pixel stays.
    std::vector<uint16_t> out(1024 * 16);
    ASSERT_EQ(Set(1, CP_DEBUG_FLAGS, kDarkSubtracted), 1);
    ASSERT_EQ(Call(DP_TRANSFER_16BIT_FRAME, 1, 0, 1, P(out.data())), 1);
    EXPECT_EQ(out[700], 600 << 6);
    EXPECT_EQ(out[701], (701 - 100) << 6);
    ASSERT_EQ(Set(1, CP_DEBUG_FLAGS, 0), 1);
    ASSERT_EQ(Call(DP_TRANSFER_16BIT_FRAME, 1, 0, 1, P(out.data())), 1);
    EXPECT_EQ(out[700], 700 << 6);
}

TEST_F(GEthCalibrationTest, TheDefectListSetIsSortedWithoutRepeatsAndSentEntryByEntry) {
    auto& cam = AddOne(2, 256, 128);
    OpenAll({Address(2)});

    // Exactly the three entries given: nothing is written past them.
    std::vector<uint32_t> given{7, 3, 7};
    size_t from = cam.Head().Log().size();
    EXPECT_EQ(Call(DP_SET_DEFECT_PIXEL_LIST, 1, 3, P(given.data())), 2);
    EXPECT_EQ(given, (std::vector<uint32_t>{3, 7, 0xFFFFFFFFu}));
    auto sent = CommandsOf(cam, 141, from);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0], (HeadCommand{141, 0x20001, 3u << 16}));
    EXPECT_EQ(sent[1], (HeadCommand{141, 0x20002, 7u << 16}));
    EXPECT_EQ(DefectList(1), (std::vector<uint32_t>{3, 7}));
    EXPECT_EQ(Get(1, CP_DEFECT_CORRECTION), 1);

    // More than the list holds: the first 1024 are stored.
    std::vector<uint32_t> many(1500);
    for (uint32_t i = 0; i < many.size(); ++i) many[i] = (i % 1024) | (i / 1024) << 16;
    EXPECT_EQ(Call(DP_SET_DEFECT_PIXEL_LIST, 1, 1500, P(many.data())), 1024);
    EXPECT_EQ(DefectList(1).size(), 1024u);

    // An empty list: one command with nothing in it.
    from = cam.Head().Log().size();
    EXPECT_EQ(Call(DP_SET_DEFECT_PIXEL_LIST, 1, 0, P(given.data())), 0);
    sent = CommandsOf(cam, 141, from);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], (HeadCommand{141, 0, 0}));
}

TEST_F(GEthCalibrationTest, PixelGainFromTheBrightestPercentOfAFrame) {
    AddOne(2, 256, 128);
    OpenAll({Address(2)});
    std::vector<uint16_t> frame(256 * 128);
    ASSERT_EQ(Call(DP_TRANSFER_16BIT_FRAME, 1, 0, 0, P(frame.data())), 1);
    // 400 of 32768 pixels at level 900 (more than 1 %): T = 57600.
    std::vector<uint16_t> buffer(1024 * 1024, 0);
    std::fill(buffer.begin() + 10, buffer.begin() + 410, uint16_t{57600});
    buffer[1] = 28800;
    buffer[2] = 14400;
    buffer[3] = 60000;
    ASSERT_EQ(Call(DP_CREATE_PIXEL_GAIN, 1, P(buffer.data())), 1);
    const struct {
        uint32_t x, y;
        uint16_t gain;
    } cases[] = {
        {0, 0, 997},     // value 0
        {1, 0, 1994},    // 997 x 57600 / 28800
        {2, 0, 2047},    // 3988, clamped
        {3, 0, 997},     // brighter than T
        {10, 0, 997},    // at T
        {256, 0, 997},   // right of the window
        {0, 128, 997},   // below the window
    };
    for (const auto& c : cases) EXPECT_EQ(buffer[c.y * 1024 + c.x], c.gain) << c.x << ", " << c.y;

    // The table is in use and in its file, which the next open reads.
    std::vector<uint16_t> table(1024 * 1024);
    ASSERT_EQ(Call(DP_GET_PIXEL_GAIN_PARAM, 1, P(table.data())), 1);
    EXPECT_EQ(table, buffer);
    EXPECT_EQ(std::filesystem::file_size(dir_ / "PixelGainData_ORXRS_002_1.gdf"), 2u * 1024 * 1024);
    Unload();
    Load();
    ASSERT_EQ(Call(DP_OPEN, 0), 1);
    std::fill(table.begin(), table.end(), 0);
    ASSERT_EQ(Call(DP_GET_PIXEL_GAIN_PARAM, 1, P(table.data())), 1);
    EXPECT_EQ(table, buffer);
}

TEST_F(GEthCalibrationTest, ShortPixelGainFileIsNotUsed) {
    AddOne(2, 256, 128);
    std::filesystem::resize_file(
        [&] {
            const auto path = dir_ / "PixelGainData_ORXRS_002_1.gdf";
            std::ofstream(path, std::ios::binary) << std::string(1000, '\x10');
            return path;
        }(),
        1000);
    OpenAll({Address(2)});
    EXPECT_EQ(Get(1, CP_PIXEL_GAIN), 0);
}

TEST_F(GEthCalibrationTest, PixelAccessReadsTheLastFrameAndSweeps) {
    auto& cam = AddOne(2, 256, 128);
    OpenAll({Address(2)});
    ASSERT_EQ(Set(1, CP_DEBUG_FLAGS, 0), 1);
    std::vector<uint16_t> out(256 * 128);
    ASSERT_EQ(Call(DP_TRANSFER_16BIT_FRAME, 1, 0, 1, P(out.data())), 1);

    const struct {
        intptr_t command, x, y;
        int result;
    } cases[] = {
        {0, 5, 3, FramePatternPixel(5, 3, 0)},
        {0, 255, 127, FramePatternPixel(255, 127, 0)},
        {0, 256, 0, -1},  // outside the frame
        {0, 0, 128, -1},
        {0, -1, 0, -1},
        {1, 0, 0, -2},  // no channel gains on this camera
        {3, 0, 0, -2},
        {6, 0, 0, -2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Call(DP_PIXEL_ACCESS, 1, c.command, c.x, c.y), c.result)
            << c.command << " at " << c.x << ", " << c.y;

    const size_t from = cam.Head().Log().size();
    ASSERT_EQ(Call(DP_PIXEL_ACCESS, 1, 5), 1);
    const auto sweep = CommandsOf(cam, 96, from);
    ASSERT_EQ(sweep.size(), 1024u);
    for (uint32_t i = 0; i < 1024; ++i) ASSERT_EQ(sweep[i].b, i);
    cam.Head().RejectCode(96, 1, 500);
    EXPECT_EQ(Call(DP_PIXEL_ACCESS, 1, 5), -1);
}

// A colour camera's pixel is the demosaic of that one pixel from the
// corrected mosaic the last frame left: the frame's own colour everywhere
// but at the top-right corner, whose green is the pixel's own value.
TEST_F(GEthCalibrationTest, ColourPixelAccessDemosaicsOnePixelOfTheLastFrame) {
    constexpr uint32_t kWidth = 64, kHeight = 32;
    HeadIdentity head = Head(33, 110, true);
    head.width = kWidth;
    head.height = kHeight;
    auto& cam = AddCamera(2, 33, head);
    // Uneven dark levels make the corrected mosaic uneven; at the top-right
    // corner its own value (63) and the frame's green ((63 + 23) / 2) part.
    for (uint32_t y = 0; y < kHeight; ++y)
        for (uint32_t x = 0; x < kWidth; ++x)
            cam.Head().SetCalibrationValue(0, x, y, static_cast<uint16_t>((x * 7 + y * 13) % 50));
    cam.Head().SetCalibrationValue(0, kWidth - 1, 0, 0);
    cam.Head().SetCalibrationValue(0, kWidth - 2, 1, 40);
    OpenAll({Address(2)});
    ASSERT_EQ(Set(1, CP_DEBUG_FLAGS, kDarkSubtracted), 1);

    auto pack = [](uint32_t r, uint32_t g, uint32_t b) { return static_cast<int>(r << 20 | g << 10 | b); };
    for (int32_t chroma : {0, 3, 10}) {
        ASSERT_EQ(Set(1, CP_CHROMA_MODE, chroma), 1);
        std::vector<uint16_t> out(kWidth * kHeight * 3);
        ASSERT_EQ(Call(DP_TRANSFER_16BIT_FRAME, 1, 0, 0, P(out.data())), 1);
        for (uint32_t y = 0; y < kHeight; ++y) {
            for (uint32_t x = 0; x < kWidth; ++x) {
                const uint16_t* bgr = &out[(size_t{y} * kWidth + x) * 3];
                uint32_t green = bgr[1] >> 6u;
                if (x == kWidth - 1 && y == 0) {
                    ASSERT_EQ(green, (63u + 23u) / 2) << "the frame's green at the corner";
                    green = 63;
                }
                ASSERT_EQ(Call(DP_PIXEL_ACCESS, 1, 0, x, y), pack(bgr[2] >> 6u, green, bgr[0] >> 6u))
                    << "chroma " << chroma << " at " << x << ", " << y;
            }
        }
    }
    EXPECT_EQ(Call(DP_PIXEL_ACCESS, 1, 0, kWidth, 0), -1);
    EXPECT_EQ(Call(DP_PIXEL_ACCESS, 1, 0, 0, kHeight), -1);
}

TEST_F(GEthCalibrationTest, AutoExposureIsStagedForAnyCameraAndListsTheShuttersAboveTheRate) {
    auto& one = AddOne(2, 1024, 16);
    auto& two = AddOne(3, 1024, 16);
    auto& old = AddOne(4, 1024, 16, 107);
    OpenAll({Address(2), Address(3), Address(4)});

    ASSERT_EQ(Call(DP_SET_AE_AREA, 1, 10, 20), 1);
    ASSERT_EQ(Call(DP_SET_AE_PARAM, 1, 3, 4), 1);
    const size_t fromOne = one.Head().Log().size(), fromTwo = two.Head().Log().size();
    ASSERT_EQ(Call(DP_APPLY_AE, 2), 1);
    EXPECT_TRUE(CommandsOf(one, 97, fromOne).empty());
    EXPECT_EQ(CommandsOf(two, 97, fromTwo),
              (std::vector<HeadCommand>{{97, 0, 10}, {97, 1, 20}, {97, 2, 3}, {97, 3, 4}}));

    // 5000 frames/s at width 1024: column 0 from 5000 up to 1000000.
    two.Head().SetValue(22, 5000, 0);
    std::vector<int32_t> list(166, -7);
    const int n = Call(DP_GET_SHUTTER_SPEED_AE_LIST, 2, P(list.data()), 166);
    ASSERT_GT(n, 6);
    EXPECT_GE(list[0], 5000);
    EXPECT_TRUE(std::is_sorted(list.begin(), list.begin() + n));
    EXPECT_EQ(list[static_cast<size_t>(n) - 1], 1000000);
    EXPECT_EQ(list[static_cast<size_t>(n)], -7);

    // Firmware below 108 has no auto exposure.
    EXPECT_EQ(Call(DP_SET_AE_AREA, 3, 1, 1), -2);
    EXPECT_EQ(Call(DP_APPLY_AE, 3), -2);
    EXPECT_EQ(Call(DP_GET_SHUTTER_SPEED_AE_LIST, 3, P(list.data()), 166), -2);
    EXPECT_TRUE(CommandsOf(old, 97).empty());
}

// This family's own shutter table: 60, 65 ... 100, 110, 120, 130 at the
// top, 406000 ... 1000000 in the last six rows, columns apart in between.
TEST_F(GEthCalibrationTest, AutoExposureShutterListComesFromTheFamilysTable) {
    auto& wide = AddOne(2, 1024, 16);
    auto& mid = AddOne(3, 640, 16);
    auto& narrow = AddOne(4, 128, 16);
    OpenAll({Address(2), Address(3), Address(4)});
    // The column follows the frame width the module last read.
    for (int device = 1; device <= 3; ++device) ASSERT_GT(Get(device, CP_RESOLUTION), 0);

    const std::vector<int32_t> top = {60, 65, 70, 75, 80, 85, 90, 95, 100, 110, 120, 130};
    const std::vector<int32_t> last = {406000, 463000, 500000, 594000, 730000, 1000000};
    const struct {
        int device;
        GigeHeadCamera* camera;
        uint32_t rate;
        int count;
        int32_t first;
    } cases[] = {
        {1, &wide, 60, 166, 60},
        {1, &wide, 115000, 26, 115000},  // row 140 of column 0 (width 1024)
        {2, &mid, 111000, 26, 111000},   // column 3 (width 640)
        {3, &narrow, 109000, 26, 109000},  // column 7 (width 128)
        {3, &narrow, 115000, 25, 116000},
        {1, &wide, 400000, 6, 406000},
        {2, &mid, 406000, 6, 406000},
        {3, &narrow, 1000001, 0, -7},
    };
    for (const auto& c : cases) {
        c.camera->Head().SetValue(22, c.rate, 0);
        std::vector<int32_t> list(167, -7);
        const int n = Call(DP_GET_SHUTTER_SPEED_AE_LIST, c.device, P(list.data()), 166);
        ASSERT_EQ(n, c.count) << c.device << " at " << c.rate << " first " << list[0];
        EXPECT_EQ(list[0], c.first) << c.device << " at " << c.rate;
        EXPECT_TRUE(std::is_sorted(list.begin(), list.begin() + n));
        EXPECT_EQ(list[static_cast<size_t>(n)], -7);
        if (n >= 6) {
            EXPECT_EQ(std::vector<int32_t>(list.begin() + n - 6, list.begin() + n), last);
        }
        if (n == 166) {
            EXPECT_EQ(std::vector<int32_t>(list.begin(), list.begin() + 12), top);
        }
    }
}

}  // namespace
}  // namespace qloxgeth_test
