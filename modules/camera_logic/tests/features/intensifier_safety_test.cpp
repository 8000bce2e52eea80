// The image-intensifier safety check: level curve, threshold, protection
// area and the switch-off, over a transport straight to a simulated camera
// head, with frames made for the case.
#include <gtest/gtest.h>

#include "head_transport.h"
#include "modules/camera_logic/intensifier_safety.h"

namespace shared_module_test {
namespace {

class IntensifierSafety : public ::testing::Test {
protected:
    IntensifierSafety() : module_(Description(), transport_) {
        transport_.heads[1] = &head_;
        module_.Slot(1).kind = 21;
        module_.Slot(1).width = kWidth;
        module_.Slot(1).height = kHeight;
        module_.settings[1].IIState = 2;
    }
    static CameraModuleDescription Description() {
        CameraModuleDescription d;
        d.settingsStore = SettingsStoreConfig{"QloxSafetyTest", 64, 64, false};
        return d;
    }

    // Levels 20, 30, 40, 46 (tenths), the area rate in percent and an
    // optional protection area; safety on.
    void Set(int32_t base, int32_t ratePercent, bool fixedLevel, const int32_t* area = nullptr) {
        int32_t values[10] = {20, 30, 40, 46, ratePercent, area ? 1 : 0, 0, 0, 0, 0};
        if (area) std::copy(area, area + 4, values + 6);
        ASSERT_EQ(HandleSetIIPowerSafety(module_, 1, base, values, 1u << 16 | (fixedLevel ? 1u : 0u)), 1);
    }
    // Runs the check over a frame whose listed pixels are 200, the rest 0,
    // and tells whether the intensifier was switched off.
    bool Check(std::initializer_list<std::pair<uint32_t, uint32_t>> bright) {
        std::vector<uint8_t> frame(size_t{kWidth} * kHeight, 0);
        for (auto [x, y] : bright) frame[size_t{y} * kWidth + x] = 200;
        head_.ClearLog();
        CheckIIBrightness(module_, 1, frame.data(), kWidth, kHeight);
        const auto log = head_.Log();
        return !log.empty() && log.back() == HeadCommand{148, 1, 0};
    }

    static constexpr uint32_t kWidth = 10, kHeight = 10;
    CameraHead head_;
    HeadTransport transport_;
    HeadModule module_;
};

TEST_F(IntensifierSafety, LevelCurveRunsThroughTheFourLevels) {
    Set(0, 0, false);
    const double* c = module_.iiSafety.curve;
    EXPECT_DOUBLE_EQ(c[0], 0.0);
    EXPECT_DOUBLE_EQ(c[10], 1.0);
    EXPECT_DOUBLE_EQ(c[20], 2.0);
    EXPECT_DOUBLE_EQ(c[25], 2.5);
    EXPECT_DOUBLE_EQ(c[30], 3.0);
    EXPECT_DOUBLE_EQ(c[43], 4.3);
    EXPECT_DOUBLE_EQ(c[46], 4.6);
}

TEST_F(IntensifierSafety, ThresholdFromGainShutterAndRate) {
    struct Case {
        int32_t base;
        bool fixed;
        int32_t gain, shutter, rate;
        int threshold;
    };
    for (Case c : {
             Case{10, true, 0, 0, 0, 138},         // fixed: base + 128
             Case{200, true, 0, 0, 0, 255},        // clamped high
             Case{0, false, 250, 2000, 2000, 69},  // 2.5 / 4.6 x 128
             Case{5, false, 460, 4000, 2000, 255},
             Case{0, false, 460, 1000, 2000, 64},
             Case{0, false, 9999, 2000, 2000, 128},  // gain above 4.6 V counts as 4.6 V
             Case{-20, false, -30, 2000, 2000, 0},   // negative gain counts as 0; clamped low
             Case{7, false, 250, 2000, 0, 7},        // no rate: base level, no division by zero
         }) {
        Set(c.base, 0, c.fixed);
        module_.propertyCache[1].iiGain = c.gain;
        module_.propertyCache[1].shutter = c.shutter;
        module_.propertyCache[1].recordRate = c.rate;
        EXPECT_EQ(IIBrightnessThreshold(module_, 1), c.threshold)
            << c.base << " " << c.gain << " " << c.shutter << " " << c.rate;
    }
}

TEST_F(IntensifierSafety, WholeFrameTripsWhenTheBrightShareReachesTheRate) {
    Set(0, 10, true);  // threshold 128; 10 % of 100 pixels
    EXPECT_FALSE(Check({{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0}, {7, 0}, {8, 0}}));
    EXPECT_EQ(module_.settings[1].IIState, 2u);
    EXPECT_TRUE(Check({{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0}, {7, 0}, {8, 0}, {9, 9}}));
    EXPECT_EQ(module_.settings[1].IIState, 0u) << "the state the camera answered";

    // A rate of 0 trips on the first bright pixel; a dark frame never does.
    Set(0, 0, true);
    EXPECT_TRUE(Check({{5, 5}}));
    EXPECT_FALSE(Check({}));

    // A switch-off the camera does not answer leaves the state at 1.
    head_.RejectCode(148, 1);
    EXPECT_TRUE(Check({{5, 5}})) << "the switch-off is sent";
    EXPECT_EQ(module_.settings[1].IIState, 1u);
}

TEST_F(IntensifierSafety, AreaLimitsTheCheckToItsPixels) {
    const int32_t area[4] = {2, 2, 6, 6};  // orientation 0: unchanged
    Set(0, 0, true, area);
    const IISafetyArea& a = module_.iiSafetyArea[1];
    EXPECT_EQ(a.pixelCount, 16);
    EXPECT_EQ(a.lastIndex, 6 * 10 + 1);
    EXPECT_FALSE(Check({{0, 0}, {9, 9}, {7, 3}, {1, 4}})) << "bright pixels outside the area";
    EXPECT_TRUE(Check({{4, 4}}));
    EXPECT_TRUE(Check({{6, 2}})) << "the right and top edges belong to the area";

    // A quarter of the area (4 pixels) must be bright.
    Set(0, 25, true, area);
    EXPECT_FALSE(Check({{2, 2}, {3, 2}, {4, 2}, {9, 9}}));
    EXPECT_TRUE(Check({{2, 2}, {3, 2}, {4, 2}, {2, 3}}));
}

TEST_F(IntensifierSafety, AreaIsMappedIntoTheSensorFrameByOrientation) {
    module_.Slot(1).width = 512;
    module_.Slot(1).height = 1024;
    struct Case {
        uint32_t mode;
        std::array<int32_t, 4> mapped;
    };
    for (Case c : {Case{9, {20, 10, 200, 100}}, Case{20, {20, 10, 200, 100}}, Case{2, {412, 824, 502, 1004}},
                   Case{1, {20, 924, 200, 1014}}, Case{8, {412, 20, 502, 200}}, Case{3, {10, 20, 100, 200}}}) {
        module_.settings[1].ImageProcessMode = c.mode;
        const int32_t area[4] = {10, 20, 100, 200};
        Set(0, 0, true, area);
        const IISafetyArea& a = module_.iiSafetyArea[1];
        EXPECT_EQ((std::array<int32_t, 4>{a.left, a.top, a.right, a.bottom}), c.mapped) << c.mode;
    }
    // Without the area switch the area is the whole frame.
    Set(0, 0, true);
    const IISafetyArea& a = module_.iiSafetyArea[1];
    EXPECT_EQ((std::array<int32_t, 4>{a.left, a.top, a.right, a.bottom}), (std::array<int32_t, 4>{0, 0, 512, 1024}));
    EXPECT_EQ(a.pixelCount, 512 * 1024);
}

}  // namespace
}  // namespace shared_module_test
