// The tone tables of a PCI board camera computed from the presets, the user
// block and the colour balance, checked against hand-worked entries, and
// the message workers' handling of modes and blocks.
#include <array>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "modules/pci_rho/lut/rho_lut.h"

namespace {

using namespace rho_lut;

// Owns everything a LutCamera refers to, starting with mode 0, a neutral user block and balance
// x1.0. freeUserLut starts at 1 so that a test can see it being cleared.
struct Camera {
    int32_t mode = 0;
    LutParams user = NeutralLut();
    int32_t freeUserLut = 1;
    int32_t shift = 0;
    std::array<int32_t, 3> balance{16, 16, 16};
    std::array<std::vector<uint8_t>, 3> t8{std::vector<uint8_t>(kTableEntries), std::vector<uint8_t>(kTableEntries),
                                           std::vector<uint8_t>(kTableEntries)};
    std::array<std::vector<uint16_t>, 3> t16{std::vector<uint16_t>(kTableEntries),
                                             std::vector<uint16_t>(kTableEntries),
                                             std::vector<uint16_t>(kTableEntries)};

    // The mode, user block, flag, shift and tables are passed by reference, so changes made
    // through the view land in this object, which must outlive it. The balance is copied, so a new
    // balance needs a new view.
    LutCamera View() {
        return LutCamera{mode, LutPresets(), user, freeUserLut, shift, balance,
                         LutTables{{t8[0], t8[1], t8[2]}, {t16[0], t16[1], t16[2]}}};
    }
    // Sensor level 0 sits at entry 1024, so level 64 is read from entry 1088.
    int Eight(size_t channel, int level) const { return t8[channel][kTableOffset + static_cast<size_t>(level)]; }
    // Returns the stored word, which is the 10-bit result times 64; expected values are therefore
    // shifted left by 6.
    int Sixteen(size_t channel, int level) const { return t16[channel][kTableOffset + static_cast<size_t>(level)]; }
};

TEST(RhoLut, PresetsGiveTheHandWorkedEntries) {
    // The 8-bit entry is the 10-bit result divided by 4, rounded down. The negative preset maps
    // level 4 to 1023 - 4 = 1019 and so 254; gain 2 maps 600 to 1200, held at 1023; gamma 0.7 maps
    // 512 to 1023 x (512 / 1023)^0.7, about 630, and so 157.
    struct Case {
        int preset, level, eight, sixteen;  // sixteen: the 10-bit result (-1: not checked)
    } cases[] = {
        {0, 0, 0, 0},      {0, 4, 1, 4},      {0, 64, 16, 64},    {0, 512, 128, 512}, {0, 1023, 255, 1023},
        {4, 0, 255, 1023}, {4, 4, 254, 1019}, {4, 64, 239, 959},  {4, 512, 127, 511}, {4, 1023, 0, 0},
        {2, 100, 50, 200}, {2, 510, 255, 1020}, {2, 511, 255, 1022}, {2, 600, 255, 1023},
        {3, 100, 100, 400}, {3, 300, 255, 1023},
        {1, 512, 157, 630}, {1, 4, 5, -1},
    };
    for (const Case& c : cases) {
        Camera cam;
        ASSERT_EQ(ComputeLut(cam.View(), c.preset), 1);
        for (size_t ch = 0; ch < 3; ++ch) {
            EXPECT_EQ(cam.Eight(ch, c.level), c.eight) << "preset " << c.preset << " level " << c.level;
            if (c.sixteen >= 0) {
                EXPECT_EQ(cam.Sixteen(ch, c.level), c.sixteen << 6) << "preset " << c.preset << " level " << c.level;
            }
        }
    }
    // Gain 2: level / 2 up to 510, then 255, on the whole range.
    Camera cam;
    // Level 510 gives 1020 and so 255, and from there on the 8-bit table stays at its maximum.
    ComputeLut(cam.View(), 2);
    for (int level = 0; level < 1024; ++level)
        ASSERT_EQ(cam.Eight(0, level), level <= 510 ? level / 2 : 255) << level;
}

TEST(RhoLut, UserBlockBrightnessContrastAndBalance) {
    // Contrast turns the curve around level 512. At 256 the slope is 2, so level 64 gives 512 -
    // 448 x 2 = -384, held at 0; at -256 the slope is one half, so level 0 gives 256. Brightness
    // adds to the result, and a balance of 32 doubles it: 512 becomes 1024, held at 1023.
    struct Case {
        const char* name;
        // Edits a neutral block in place. The lambdas capture nothing, which lets them convert to
        // this plain function pointer.
        void (*edit)(LutParams&);
        std::array<int32_t, 3> balance;
        size_t channel;
        int level, eight, sixteen;  // -1: not checked
    } cases[] = {
        {"contrast 256", [](LutParams& p) { p.contrast[0] = 256; }, {16, 16, 16}, 0, 64, 0, -1},
        {"contrast 256", [](LutParams& p) { p.contrast[0] = 256; }, {16, 16, 16}, 0, 512, 128, 512},
        {"contrast -256", [](LutParams& p) { p.contrast[1] = -256; }, {16, 16, 16}, 1, 0, 64, 256},
        {"brightness 100", [](LutParams& p) { p.brightness[2] = 100; }, {16, 16, 16}, 2, 0, 25, 100},
        {"balance 32 on red", [](LutParams&) {}, {32, 16, 16}, 0, 512, 255, 1023},
        {"balance 32 on red, green unchanged", [](LutParams&) {}, {32, 16, 16}, 1, 512, 128, 512},
        {"balance 32 on red, blue unchanged", [](LutParams&) {}, {32, 16, 16}, 2, 512, 128, 512},
        // Contrast at the end of the range and beyond stays a finite factor.
        {"contrast 512", [](LutParams& p) { p.contrast[0] = 512; }, {16, 16, 16}, 0, 513, 255, 1023},
        {"contrast 512", [](LutParams& p) { p.contrast[0] = 512; }, {16, 16, 16}, 0, 510, 0, 0},
        {"contrast 5000", [](LutParams& p) { p.contrast[0] = 5000; }, {16, 16, 16}, 0, 1023, 255, 1023},
        // A negative gain darkens to black rather than wrapping.
        {"gain -1", [](LutParams& p) { p.gain[0] = -1.0f; }, {16, 16, 16}, 0, 1023, 0, 0},
        {"gain -1, gamma 0.5", [](LutParams& p) { p.gain[0] = -1.0f, p.gamma[0] = 0.5f; }, {16, 16, 16}, 0, 1023, 0, 0},
    };
    for (const Case& c : cases) {
        // A fresh camera per case, so no edit carries over to the next.
        Camera cam;
        c.edit(cam.user);
        cam.balance = c.balance;
        ASSERT_EQ(ComputeLut(cam.View(), kUserIndex), 1) << c.name;
        EXPECT_EQ(cam.Eight(c.channel, c.level), c.eight) << c.name;
        if (c.sixteen >= 0) {
            EXPECT_EQ(cam.Sixteen(c.channel, c.level), c.sixteen << 6) << c.name;
        }
    }
}

// Neutral is shown without being stored: the tables change while the mode stays 4. Level 0 tells
// the two apart, 255 in the negative preset and 0 in neutral.
TEST(RhoLut, NeutralIndexLeavesStoredBlocksAndUnknownIndexesAreRefused) {
    Camera cam;
    cam.mode = 4;
    ASSERT_EQ(ComputeLut(cam.View(), 4), 1);
    EXPECT_EQ(cam.Eight(0, 0), 255);
    ASSERT_EQ(ComputeLut(cam.View(), kNeutralIndex), 1);
    EXPECT_EQ(cam.Eight(0, 0), 0);
    EXPECT_EQ(cam.mode, 4);
    // 9 is the user block's mode code, not an index, so it is refused here just like 6 and -2.
    for (int32_t index : {6, 9, -2}) {
        EXPECT_EQ(ComputeLut(cam.View(), index), -1) << index;
        EXPECT_EQ(cam.Eight(0, 0), 0) << "tables untouched by index " << index;
    }
    // Tables too short for the layout are refused, not overrun.
    Camera shortTables;
    // Only the last of the six tables is short, 1024 entries where 3072 are needed, so the size
    // check has to reach each table.
    shortTables.t16[2].resize(kLevels);
    EXPECT_EQ(ComputeLut(shortTables.View(), 0), -1);
}

TEST(RhoLut, ModeCodesAndTheUserBlock) {
    Camera cam;
    LutParams block = NeutralLut();
    block.brightness[0] = 40;
    // An unknown code keeps the block and clears the flag, yet changes
    // neither the mode nor the tables.
    ComputeLut(cam.View(), 0);
    // 5 is the user block's index but not a mode code; callers have to say 9.
    EXPECT_EQ(SetLutParam(cam.View(), 5, &block), -1);
    EXPECT_EQ(cam.freeUserLut, 0);
    EXPECT_EQ(cam.user.brightness[0], 40);
    EXPECT_EQ(cam.mode, 0);
    EXPECT_EQ(cam.Sixteen(0, 0), 0);
    // Code 9 selects the user block.
    EXPECT_EQ(SetLutParam(cam.View(), 9, &block), 1);
    EXPECT_EQ(cam.mode, kUserIndex);
    // Brightness 40 lifts level 0 to 40, stored as 40 x 64 = 2560.
    EXPECT_EQ(cam.Sixteen(0, 0), 40 << 6);
    EXPECT_EQ(GetLutMode(cam.View()), 9);
    // -1 shows neutral tables and stores nothing.
    EXPECT_EQ(SetLutParam(cam.View(), -1, nullptr), 1);
    EXPECT_EQ(cam.Sixteen(0, 0), 0);
    // The mode still names the user block although the tables are neutral now; reading the mode
    // would bring the user tables back.
    EXPECT_EQ(cam.mode, kUserIndex);
    EXPECT_EQ(SetLutParam(cam.View(), 9, nullptr), -1);

    // -1 means neutral to SetLutParam only; as a mode code it is refused, and the stored mode must
    // survive all four refusals.
    for (int32_t code : {5, 8, 10, -1}) EXPECT_EQ(SetLutMode(cam.View(), code), -1) << code;
    EXPECT_EQ(cam.mode, kUserIndex);
    EXPECT_EQ(SetLutMode(cam.View(), 4), 1);
    EXPECT_EQ(cam.mode, 4);
    // A stored index outside 0-5 reads as mode 0 and is set back to it.
    cam.mode = 17;
    EXPECT_EQ(GetLutMode(cam.View()), 0);
    EXPECT_EQ(cam.mode, 0);

    EXPECT_EQ(SetSensorBitShift(cam.View(), 3), -1);
    // The range check compares unsigned, so -1 becomes a huge number and fails the same test as 3.
    EXPECT_EQ(SetSensorBitShift(cam.View(), -1), -1);
    EXPECT_EQ(cam.shift, 0);
    EXPECT_EQ(SetSensorBitShift(cam.View(), 2), 1);
    EXPECT_EQ(GetSensorBitShift(cam.View()), 2);

    std::vector<uint16_t> out(kLevels);
    EXPECT_EQ(GetLutTable(cam.View(), 3, out.data()), -1);
    EXPECT_EQ(GetLutTable(cam.View(), 0, nullptr), -1);
    EXPECT_EQ(GetLutParam(cam.View(), nullptr), -1);
}

}  // namespace
