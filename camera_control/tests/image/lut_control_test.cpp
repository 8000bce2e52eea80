/*
 * Pins down the arithmetic and bookkeeping of CLutControl, which turns contrast, brightness and
 * gamma into lookup tables. Each test builds its own objects, changes parameters through the
 * setters and reads the outcome back through GetTable, so nothing carries over between tests. With
 * automatic update on, a setter recomputes its table at once; with it off, UpdateTable has to
 * follow. The colour mode and the alpha switch decide which tables an index reaches, so they must
 * be set before the calls they are meant to affect.
 */
#include "camera_control/image/lut_control.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

TEST(LutControl, StartsWithIdentityTablesInColourMode) {
    CLutControl lut;
    EXPECT_EQ(lut.GetLevel(), 256);
    EXPECT_EQ(lut.GetColorMode(), 1);
    EXPECT_EQ(lut.GetUseAlphaPlane(), 0);
    EXPECT_EQ(lut.GetAutoUpdateTable(), 1);
    for (int t = 0; t < 4; ++t) {
        const int* table = lut.GetTable(t);
        for (int i = 0; i < 256; ++i) ASSERT_EQ(table[i], i) << "table " << t << " entry " << i;
    }
}

struct ToneCase {
    const char* name;
    int contrast;
    int brightness;
    double gamma;
    std::vector<std::pair<int, int>> entries;  // index -> value
};

// The line pivots on 128. Contrast 64 gives the slope 128 / (128 - 64) = 2, so 191 becomes 128 +
// 63 x 2 = 254, and 192 gives 256, which is held at 255. Contrast -64 gives the slope 0.5, and the
// 191.5 at index 255 is expected as 191. Gamma 2 maps 128 to 255 x (128 / 255)^2, about 64.3,
// stored as 64.
TEST(LutControl, ContrastBrightnessAndGammaFollowTheTableRule) {
    const ToneCase cases[] = {
        {"contrast 64 doubles the slope",
         64,
         0,
         1.0,
         {{64, 0}, {128, 128}, {191, 254}, {192, 255}, {255, 255}}},
        {"contrast -64 halves it", -64, 0, 1.0, {{0, 64}, {128, 128}, {255, 191}}},
        {"brightness shifts the line", 0, 10, 1.0, {{0, 10}, {244, 254}, {245, 255}, {255, 255}}},
        {"gamma 2 bends it", 0, 0, 2.0, {{0, 0}, {128, 64}, {255, 255}}},
    };
    for (const auto& c : cases) {
        CLutControl lut;
        lut.SetContrast(c.contrast, 0);
        lut.SetBrightness(c.brightness, 0);
        lut.SetGamma(c.gamma, 0);
        const int* table = lut.GetTable(0);
        for (auto [index, value] : c.entries)
            EXPECT_EQ(table[index], value) << c.name << " @" << index;
        if (c.brightness == 10) {
            // From 245 on the sum reaches 255 and must stay there; 255 + 10 may not wrap round to
            // a small value.
            for (int i = 245; i < 256; ++i) EXPECT_EQ(table[i], 255) << c.name;
        }
        // The other tables keep their own parameters.
        EXPECT_EQ(lut.GetTable(1)[100], 100) << c.name;
    }
}

TEST(LutControl, AutoUpdateOffDefersRecomputationExceptGreyBrightness) {
    CLutControl lut;
    lut.SetAutoUpdateTable(0);
    lut.SetContrast(64, 1);
    EXPECT_EQ(lut.GetContrast(1), 64);
    EXPECT_EQ(lut.GetTable(1)[64], 64);  // unchanged so far
    lut.UpdateTable(1);
    EXPECT_EQ(lut.GetTable(1)[64], 0);

    // Grey mode: every index names table 3, and brightness always applies.
    lut.SetColorMode(0);
    lut.SetBrightness(10, 0);
    EXPECT_EQ(lut.GetTable(0), lut.GetTable(4));
    EXPECT_EQ(lut.GetTable(0)[0], 10);
    EXPECT_EQ(lut.GetBrightness(2), 10);
    lut.SetColorMode(1);
    EXPECT_EQ(lut.GetTable(3)[0], 10);
    // Still 0, because the grey-mode call changed table 3 although it was given index 0.
    EXPECT_EQ(lut.GetTable(0)[0], 0);
}

TEST(LutControl, AllTablesIndexAddressesThreeOrFourTables) {
    CLutControl lut;
    std::vector<int> source(4 * 256);
    // The four blocks hold 1, 11, 21 and 31, so a value read back tells which block it was copied
    // from.
    for (int i = 0; i < 4 * 256; ++i) source[i] = i / 256 * 10 + 1;
    lut.SetTable(source.data(), 4);  // alpha switch 0: 768 ints
    EXPECT_EQ(lut.GetTable(0)[7], 1);
    EXPECT_EQ(lut.GetTable(1)[7], 11);
    EXPECT_EQ(lut.GetTable(2)[7], 21);
    EXPECT_EQ(lut.GetTable(3)[7], 7);  // untouched

    lut.SetUseAlphaPlane(1);
    lut.SetTable(source.data(), 4);
    EXPECT_EQ(lut.GetTable(3)[7], 31);

    lut.SetBrightness(5, 4);
    for (int t = 0; t < 4; ++t) EXPECT_EQ(lut.GetBrightness(t), 5);
    lut.SetBrightness(9, 7);  // no such table: ignored
    EXPECT_EQ(lut.GetBrightness(0), 5);
    lut.ResetTable(4);
    EXPECT_EQ(lut.GetTable(3)[7], 7);
    EXPECT_EQ(lut.GetBrightness(3), 0);
}

TEST(LutControl, DeepTablesAndUnusualLevelsStayInRange) {
    CLutControl lut;
    lut.SetLevel(65536);
    lut.UpdateTable(0);
    const int* table = lut.GetTable(0);
    for (int i : {0, 1, 255, 32768, 65534, 65535}) EXPECT_EQ(table[i], i);

    // Levels that leave no table or no span are refused.
    lut.SetLevel(1);
    EXPECT_EQ(lut.GetLevel(), 65536);
    lut.SetLevel(65537);
    EXPECT_EQ(lut.GetLevel(), 65536);
    lut.SetLevel(2);
    EXPECT_EQ(lut.GetLevel(), 2);
}

TEST(LutControl, ContrastAtOrBeyondHalfLevelGivesAStepNotADivisionByZero) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        int contrast;
        double gamma;
    } cases[] = {{128, 1.0}, {200, 1.0}, {-128, 1.0}, {0, 0.0}, {0, -1.0}, {0, nan}};
    for (const auto& c : cases) {
        CLutControl lut;
        // -1 lies outside the permitted range, so an entry the call leaves unwritten fails the
        // checks below.
        std::vector<int> values(256, -1);
        lut.UpdateTable(values.data(), c.contrast, 0, c.gamma);
        for (int i = 0; i < 256; ++i) {
            ASSERT_GE(values[i], 0) << c.contrast << " " << c.gamma << " @" << i;
            ASSERT_LE(values[i], 255) << c.contrast << " " << c.gamma << " @" << i;
        }
    }
    CLutControl lut;
    std::vector<int> step(256);
    lut.UpdateTable(step.data(), 128, 0, 1.0);
    // At contrast 128 the slope's divisor 128 - 128 is zero, so the expected table is a jump at
    // the pivot; index 128 itself is left open.
    EXPECT_EQ(step[127], 0);
    EXPECT_EQ(step[129], 255);
}

}  // namespace
