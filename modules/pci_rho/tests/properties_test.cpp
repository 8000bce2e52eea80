// QloxPciB's camera properties, board control words and rate lists, driven
// through DriverProc over a simulated RhoPCI board: what a setting writes
// into the mode word (register 8), the control word (register 28) and the
// resolution register (12), what the getters report back, and what is
// refused.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "modules/pci_rho/tests/rho_fixture.h"

namespace {

using namespace rho_test;

// Bit 31 of the mode word loads the gain. A live update writes the word three times, with this bit
// set only in the middle one.
constexpr uint32_t kStrobe = 0x80000000u;
// Fills list buffers beforehand, so an entry the driver did not write can be recognised.
constexpr int32_t kSentinel = 0x5A5A5A5A;

// Packs a size as the properties do, with the width in the upper half. The resolution register has
// the halves the other way round.
int32_t Res(int32_t w, int32_t h) { return w << 16 | h; }
// The exposure count occupies bits 8-23 of the mode word, between the rate code below and the gain
// code above. One second is 1,088,000 counts.
uint32_t Exposure(uint32_t modeWord) { return (modeWord >> 8) & 0xFFFF; }

// Shorthands for the messages. Devices are numbered from 1 but boards from 0, so settings of
// device 2 are looked up in the writes of board 1.
class RhoProperties : public QloxPciB {
protected:
    int Get(int32_t id, intptr_t b = 0, int device = 1) { return Call(DP_GET_PROPERTY, device, id, b); }
    int Set(int32_t id, int32_t value, intptr_t c = 0, int device = 1) {
        return Call(DP_SET_PROPERTY, device, id, value, c);
    }
    uint32_t Last(size_t board, uint32_t offset) {
        const auto v = BoardWrites(board, offset);
        // A function that returns a value cannot use the fatal ASSERT macros, so a missing write
        // is recorded as a failure and 0 is returned instead of reading the end of an empty
        // vector.
        EXPECT_FALSE(v.empty()) << "register " << offset;
        return v.empty() ? 0u : v.back();
    }
    std::vector<int32_t> List(int msg, int device = 1) {
        std::vector<int32_t> buffer(200, kSentinel);
        const int n = Call(msg, device, P(buffer.data()));
        EXPECT_GE(n, 0);
        // The element after the last one counted must still hold the sentinel. A negative answer
        // is treated as 0, which keeps the index valid; the buffer suits lists of fewer than 200
        // entries.
        EXPECT_EQ(buffer[static_cast<size_t>(std::max(n, 0))], kSentinel) << "written past the count";
        buffer.resize(static_cast<size_t>(std::max(n, 0)));
        return buffer;
    }
};

TEST_F(RhoProperties, SettingsRoundTrip) {
    Plug(Config(0));
    Load();
    // The set's answer and the value read back are separate columns because they differ: rate and
    // resolution answer 0 where most settings answer 1, and a value may be adjusted. Colour
    // balances pack red, green and blue from the top down below the selector byte, so the first
    // preset 0x141018 is 20, 16, 24, meaning red x1.25 and blue x1.5.
    struct Case {
        int32_t id, value, c, setResult, getB, reported;
        const char* what;
    } cases[] = {
        {CP_RECORD_RATE, 1000, 0, 0, 0, 1000, "table rate"},
        {CP_SHUTTER_SPEED, 3000, 0, 1, 0, 3000, "ladder shutter"},
        {CP_SHUTTER_SPEED, 250000, 0, 1, 0, 250000, "snapped up, reported as asked"},
        {CP_SHUTTER_SPEED, 500, 0, 1, 0, 1000, "not a shutter of the rate: one frame period"},
        {CP_RECORD_RATE, 50000, 0, 0, 0, 32000, "capped to the board's class"},
        {CP_RECORD_RATE, 500, 0, 0, 0, 500, "back"},
        {CP_GAIN_LEVEL, 3, 0, 1, 0, 3, "gain"},
        {CP_GAIN_LEVEL, 1, 0, 1, 0, 0, "level 1 is the base gain"},
        {CP_RANDOM_TRIGGER_NUMBER, 7, 0, 1, 0, 7, "random frames"},
        {CP_TRIGGER_MODE, 0x3000000, 0, 1, 0, 0x3000007, "random with its frames"},
        {CP_TRIGGER_MODE, 0x4000064, 0, 1, 0, 0x4000064, "manual after 100"},
        {CP_TRIGGER_MODE, 0x4000000, 0, 1, 0, 0x4000001, "manual after 0 is 1"},
        {CP_TRIGGER_MODE, 0x8000002, 0, 1, 0, 0x8000002, "two-stage"},
        {CP_EXTERNAL_OUT_MODE, 6, 0, 1, 0, 6, "output 1"},
        {CP_EXTERNAL_OUT_MODE, 1, 1, 1, 1, 1, "output 2"},
        {CP_EXTERNAL_SYNC_OUT_MODE, 0, 0, 1, 0, 0, "output 2 again"},
        {CP_RANDOM_RESET_TRIGGER, 1, 0, 1, 0, 1, "reset trigger"},
        {CP_RANDOM_TRIGGER_TIMES, -1, 0, 1, 0, 10, "taken unsigned, at most 10"},
        {CP_RANDOM_TRIGGER_TIMES, 4, 0, 1, 0, 4, "random times"},
        {CP_PIXEL_GAIN, 1, 0, 1, 0, 1, "pixel gain"},
        {CP_DEFECT_CORRECTION, 1, 0, 1, 0, 1, "defect correction"},
        {CP_RESOLUTION, Res(256, 128), 0, 0, 0, Res(256, 128), "a size of the rate"},
        {CP_COLOR_TEMPERATURE, 0x020A141E, 0, 1, 0, 0x020A141E, "user balance"},
        {CP_COLOR_TEMPERATURE, 0x0240101A, 0, 1, 0, 0x020A141E, "R above 63: the stored user balance"},
        {CP_COLOR_TEMPERATURE, 0x1000000, 0, 1, 0, 0x10E101E, "the head's second preset"},
        {CP_COLOR_TEMPERATURE, 0, 0, 1, 0, 0x141018, "the head's first preset"},
        {CP_EXTERNAL_SYNC_MODE, 7, 0, 0, 0, 0, "unknown mode changes nothing"},
        {CP_EXTERNAL_SYNC_MODE_2, 5, 0, 0, 0, 0, "fixed"},
        {CP_GEOMETRIC_CONVERT, 4, 0, 1, 0, 4, "orientation"},
    };
    // The cases share one camera and build on each other, so their order matters. Shutter 500
    // falls back to 1000 only because the rate was set to 1000 first, and the 7 random frames
    // reappear in the low bits of the trigger mode that follows.
    for (const Case& c : cases) {
        EXPECT_EQ(Set(c.id, c.value, c.c), c.setResult) << c.what;
        EXPECT_EQ(Get(c.id, c.getB), c.reported) << c.what;
    }
    // Quarter-turned frames report their sizes swapped.
    EXPECT_EQ(Get(CP_RESOLUTION), Res(128, 256));
    // The separate width and height stay those of the sensor, 256 x 128, while the packed size is
    // reported turned. A packed size is also set as seen: 64 x 512 becomes width 512 and height
    // 64.
    EXPECT_EQ(Get(CP_RESOLUTION_WIDTH), 256);
    EXPECT_EQ(Get(CP_RESOLUTION_HEIGHT), 128);
    EXPECT_EQ(Set(CP_RESOLUTION, Res(64, 512)), 0) << "asked for as seen";
    EXPECT_EQ(Get(CP_RESOLUTION_WIDTH), 512);
    EXPECT_EQ(Get(CP_RESOLUTION_HEIGHT), 64);

    // Fixed values.
    EXPECT_EQ(Get(CP_MAX_RANDOM_TIMES), 10);
    EXPECT_EQ(Get(CP_STATE_FLAGS), 0);
    EXPECT_EQ(Get(CP_COLOR), 1);
    EXPECT_EQ(Get(CP_DEVICE_TYPE), 18);
    EXPECT_EQ(Get(CP_CAMERA_ID), 0);
    EXPECT_EQ(Get(CP_PARTITION_BLOCK_INFO), 1);
    EXPECT_EQ(Get(CP_PARTITION), 1);
    EXPECT_EQ(Get(CP_EXTERNAL_SYNC_MODE), 0);
}

TEST_F(RhoProperties, SettingsProgramTheBoardWords) {
    RhoBoard& board = Plug(Config(0));
    Load();
    auto& clock = kdx::Clock::Instance();

    // A rate change: the longest exposure of the new rate, written with the
    // load strobe in the middle write.
    board.ClearWrites();
    ASSERT_EQ(Set(CP_RECORD_RATE, 1000), 0);
    const auto modes = BoardWrites(0, 8);
    ASSERT_GE(modes.size(), 3u);
    // Gain code 4 in bits 28-30, exposure 1,088,000 / 1000 = 1088 counts, and rate code 0x80.
    const uint32_t word = 0x40000000u | 1088u << 8 | 0x80u;
    EXPECT_EQ(std::vector<uint32_t>(modes.begin(), modes.begin() + 3),
              (std::vector<uint32_t>{word, word | kStrobe, word}));
    EXPECT_EQ(Last(0, 12), 512u << 16 | 512u) << "the rate's first resolution";

    // Shutter 1/3000: 1,088,000 / 3000 = 362.67, count 363; 250000 snaps to 272000.
    ASSERT_EQ(Set(CP_SHUTTER_SPEED, 3000), 1);
    EXPECT_EQ(Exposure(Last(0, 8)), 363u);
    EXPECT_EQ(Last(0, 8) & 0xFF, 0x80u) << "rate code kept";
    ASSERT_EQ(Set(CP_SHUTTER_SPEED, 250000), 1);
    // At 1/272000 the count is 1,088,000 / 272,000 = 4 exactly; dividing by the 250000 asked for
    // would give 4.35.
    EXPECT_EQ(Exposure(Last(0, 8)), 4u);
    // A shutter the rate does not allow exposes one whole frame period.
    ASSERT_EQ(Set(CP_SHUTTER_SPEED, 500), 1);
    EXPECT_EQ(Exposure(Last(0, 8)), 1088u);
    EXPECT_EQ(Get(CP_SHUTTER_SPEED), 1000);
    // A short exposure is put back so that the gain check below can tell a kept exposure from the
    // 1088 counts of a full period.
    ASSERT_EQ(Set(CP_SHUTTER_SPEED, 250000), 1);

    // Gain 4: code 3 in bits 28-30.
    ASSERT_EQ(Set(CP_GAIN_LEVEL, 4), 1);
    // Levels and codes run differently: level 4 is code 3, while the base level 0 is code 4. The
    // mask also removes the strobe in bit 31.
    EXPECT_EQ(Last(0, 8) >> 28 & 7, 3u);
    EXPECT_EQ(Exposure(Last(0, 8)), 4u) << "exposure kept";

    // The resolution register, the DMA chain and the board's pauses.
    board.ClearWrites();
    // The pauses pass on the simulated clock, so the elapsed time can be checked: three steps of
    // 33 ms make 99.
    const uint64_t before = clock.NowMs();
    ASSERT_EQ(Set(CP_RESOLUTION, Res(256, 64)), 0);
    EXPECT_GE(clock.NowMs() - before, 99u) << "33 ms after each of three steps";
    // Height is in the upper half here and width in the lower, the reverse of Res(). The change
    // writes the register twice with the same value.
    EXPECT_EQ(BoardWrites(0, 12), (std::vector<uint32_t>{64u << 16 | 256u, 64u << 16 | 256u}));
    // Memory for 2^30 pixels holds 65536 frames of 256 x 64. Dividing and multiplying by 16 rounds
    // the number down to a multiple of 16, which changes nothing here.
    EXPECT_EQ(Get(CP_MAX_FRAME), 16 * (((1 << 30) / 256 / 64) * 1 / 16));

    // Control word: trigger code, outputs, reset trigger.
    ASSERT_EQ(Set(CP_TRIGGER_MODE, 0x7000005), 1);
    EXPECT_EQ(Last(0, 28) & 0xF, 4u) << "random manual";
    EXPECT_EQ(Get(CP_TRIGGER_MODE), 0x7000005);
    ASSERT_EQ(Set(CP_EXTERNAL_OUT_MODE, 7, 0), 1);
    // Output mode 7 is stored as code 5 in bits 26-28, so the mode number does not go into the
    // register unchanged.
    EXPECT_EQ(Last(0, 28) & (7u << 26), 0x14000000u);
    ASSERT_EQ(Set(CP_EXTERNAL_OUT_MODE, 1, 1), 1);
    EXPECT_TRUE(Last(0, 28) & (1u << 25));
    ASSERT_EQ(Set(CP_RANDOM_RESET_TRIGGER, 1), 1);
    EXPECT_EQ(Last(0, 28) & (3u << 21), 1u << 22);
    EXPECT_EQ(Last(0, 28) & 0xF, 4u) << "trigger code kept";

    // Manual after-frame is kept inside the frames that fit.
    ASSERT_EQ(Set(CP_TRIGGER_MODE, 0x4FFFFFF), 1);
    // The low 24 bits ask for 16,777,215 frames after the trigger. With 65536 frames in the
    // partition the value is cut to 65535, which leaves room for one more frame.
    EXPECT_EQ(Get(CP_TRIGGER_MODE), 0x4000000 | (Get(CP_MAX_FRAME) - 1));

    // Random frames go to register 56 in 16-pixel units.
    ASSERT_EQ(Set(CP_RANDOM_TRIGGER_NUMBER, 0), 1);
    // One frame of 256 x 64 is 1024 units of 16 pixels.
    EXPECT_EQ(Last(0, 56), 256u * 64u * 1u / 16u) << "0 counts as 1";
}

TEST_F(RhoProperties, RefusedValuesLeaveTheBoardAlone) {
    RhoBoard& board = Plug(Config(0));
    Load();
    struct Case {
        int32_t id, value, c, result;
        const char* what;
    } cases[] = {
        {CP_RECORD_RATE, 3000, 0, -1, "not a table rate"},
        {CP_RECORD_RATE, 0, 0, -1, "no rate"},
        {CP_RESOLUTION, Res(600, 600), 0, -1, "larger than the board"},
        {CP_RESOLUTION, Res(512, 100), 0, -1, "not a size of the rate"},
        {CP_RESOLUTION, 0, 0, -1, "empty"},
        {CP_TRIGGER_MODE, 0x5000000, 0, -1, "no such trigger"},
        {CP_TRIGGER_MODE, 0x3000001, 0, -1, "random with low bits"},
        {CP_EXTERNAL_OUT_MODE, 8, 0, -1, "no such output-1 mode"},
        {CP_EXTERNAL_OUT_MODE, 2, 1, -1, "output 2 is on or off"},
        {CP_EXTERNAL_OUT_MODE, 1, 2, -1, "no third output"},
        {CP_RANDOM_RESET_TRIGGER, 2, 0, -1, "reset trigger is on or off"},
        {CP_COLOR_TEMPERATURE, 0x3000000, 0, -1, "no such balance"},
        {CP_PARTITION, 5, 0, -1, "one partition"},
        {CP_GEOMETRIC_CONVERT, 32, 0, -1, "no such orientation"},
        {CP_DEVICE_VERSION, 1, 0, -2, "read only"},
        {CP_STATE_FLAGS, 1, 0, -2, "read only"},
        {CP_MAX_FRAME, 1, 0, -2, "read only"},
        {200, 1, 0, -2, "unknown id"},
    };
    // The write log is emptied for each case, so a single register write is enough to show that a
    // refused value got through. The answer -1 means a bad value for a property that can be set,
    // -2 a property that cannot be set at all.
    for (const Case& c : cases) {
        board.ClearWrites();
        EXPECT_EQ(Set(c.id, c.value, c.c), c.result) << c.what;
        EXPECT_TRUE(board.Writes().empty()) << c.what;
    }
    EXPECT_EQ(Get(200), -2);
    // The driver's own record must be untouched too, not just the registers: the getters still
    // report the start-up values.
    EXPECT_EQ(Get(CP_RECORD_RATE), 500);
    EXPECT_EQ(Get(CP_RESOLUTION), Res(512, 512));
    EXPECT_EQ(Get(CP_EXTERNAL_OUT_MODE, 0), 4) << "output 1 unchanged";
    EXPECT_EQ(Get(CP_EXTERNAL_OUT_MODE, 5), -1) << "no such output";

    // A stopped camera takes only the rate (one plain write), the random
    // times, the pixel gain and the partition.
    ASSERT_EQ(Set(CP_CAMERA_MODE, 0), 1);
    for (int32_t id : std::initializer_list<int32_t>{CP_SHUTTER_SPEED, CP_GAIN_LEVEL, CP_TRIGGER_MODE, CP_EXTERNAL_OUT_MODE, CP_RANDOM_RESET_TRIGGER,
                       CP_COLOR_TEMPERATURE, CP_GEOMETRIC_CONVERT, CP_RANDOM_TRIGGER_NUMBER}) {
        board.ClearWrites();
        EXPECT_EQ(Set(id, 2), -1) << id;
        EXPECT_TRUE(board.Writes().empty()) << id;
    }
    EXPECT_EQ(Set(CP_RANDOM_TRIGGER_TIMES, 3), 1);
    // While stopped, the pixel gain answers 0 instead of the 1 it gives on a live camera.
    EXPECT_EQ(Set(CP_PIXEL_GAIN, 0), 0);
    EXPECT_EQ(Set(CP_PARTITION, 1), 0);
    board.ClearWrites();
    EXPECT_EQ(Set(CP_RECORD_RATE, 1000), 0);
    const auto modes = BoardWrites(0, 8);
    ASSERT_EQ(modes.size(), 1u) << "single write, no strobe";
    // The word equals the one a live camera gets for this rate; only the strobe sequence is left
    // out.
    EXPECT_EQ(modes[0], 0x40000000u | 1088u << 8 | 0x80u);
    EXPECT_EQ(Get(CP_RECORD_RATE), 500) << "a stopped camera reports its partition";
}

TEST_F(RhoProperties, MonochromeCameraHasNoColourBalance) {
    Plug(Config(0, false));
    Load();
    EXPECT_EQ(Get(CP_COLOR), 0);
    EXPECT_EQ(Get(CP_DEVICE_TYPE), 19);
    // Without a colour sensor the property does not exist, so even a balance that a colour head
    // accepts gets -2 rather than -1.
    EXPECT_EQ(Get(CP_COLOR_TEMPERATURE), -2);
    EXPECT_EQ(Set(CP_COLOR_TEMPERATURE, 0x1000000), -2);
}

TEST_F(RhoProperties, ListsComeFromTheRateTables) {
    Plug(Config(0));
    RhoBoardConfig slow = Config(1);
    slow.maxRateType = 3;  // up to 4000 frames a second
    Plug(slow);
    Load();
    EXPECT_EQ(List(DP_GET_RECORD_RATE_LIST),
              (std::vector<int32_t>{60, 125, 250, 500, 1000, 2000, 4000, 8000, 16000, 32000}));
    EXPECT_EQ(List(DP_GET_RECORD_RATE_LIST, 2), (std::vector<int32_t>{60, 125, 250, 500, 1000, 2000, 4000}));
    // A capped rate still answers 0. A caller learns the rate actually in use only by reading it
    // back.
    EXPECT_EQ(Set(CP_RECORD_RATE, 8000, 0, 2), 0);
    EXPECT_EQ(Get(CP_RECORD_RATE, 0, 2), 4000) << "capped by the board's class";

    const auto shutters = List(DP_GET_SHUTTER_SPEED_LIST);
    ASSERT_EQ(shutters.size(), 58u);
    EXPECT_EQ(std::vector<int32_t>(shutters.begin(), shutters.begin() + 4),
              (std::vector<int32_t>{500, 1000, 2000, 2500}));
    EXPECT_EQ(shutters.back(), 272000);

    const auto sizes = List(DP_GET_RESOLUTION_LIST);
    // Four widths with five heights each, the heights running fastest: entries 0 to 4 are 512
    // wide, and entry 5 starts the 256 wide sizes at full height again.
    ASSERT_EQ(sizes.size(), 20u);
    EXPECT_EQ(sizes[0], Res(512, 512));
    EXPECT_EQ(sizes[4], Res(512, 32));
    EXPECT_EQ(sizes[5], Res(256, 512));
    EXPECT_EQ(sizes[19], Res(64, 32));

    EXPECT_EQ(List(DP_GET_TRIGGER_MODE_LIST),
              (std::vector<int32_t>{0, 0x1000000, 0x2000000, 0x3000000, 0x4000000, 0x6000000, 0x7000000,
                                    0x8000001, 0x8000002, 0x8000003}));
    // Level 1 is missing because setting it selects the base gain, which is reported as 0.
    EXPECT_EQ(List(DP_GET_GAIN_LEVEL_LIST), (std::vector<int32_t>{0, 2, 3, 4}));
    EXPECT_EQ(Call(DP_GET_SHUTTER_SPEED_LIST, 1, 0), -1) << "no buffer";

    // Every rate's lists: shutters from the rate to 1/272000, resolutions
    // no taller than the rate allows.
    struct RateCase {
        int32_t rate;
        size_t shutters, sizes;
    } rates[] = {{60, 61, 20}, {2000, 56, 20}, {4000, 52, 16}, {8000, 44, 12}, {16000, 34, 8}, {32000, 24, 4}};
    // From 2000 upwards each doubling of the rate drops the tallest remaining height for all four
    // widths: 20, 16, 12, 8, then 4 sizes. At 32000 only height 32 is left. Shutter lists shrink
    // as well, because they start at the rate itself.
    for (const RateCase& r : rates) {
        ASSERT_EQ(Set(CP_RECORD_RATE, r.rate), 0) << r.rate;
        const auto s = List(DP_GET_SHUTTER_SPEED_LIST);
        EXPECT_EQ(s.size(), r.shutters) << r.rate;
        EXPECT_EQ(s.front(), r.rate);
        EXPECT_EQ(List(DP_GET_RESOLUTION_LIST).size(), r.sizes) << r.rate;
        EXPECT_EQ(Get(CP_RESOLUTION), Res(512, List(DP_GET_RESOLUTION_LIST)[0] & 0xFFFF)) << r.rate;
    }
    // Quarter-turned at 32000: every size swapped.
    ASSERT_EQ(Set(CP_GEOMETRIC_CONVERT, 1), 1);
    EXPECT_EQ(List(DP_GET_RESOLUTION_LIST), (std::vector<int32_t>{0x00200200, 0x00200100, 0x00200080, 0x00200040}));
}

TEST_F(RhoProperties, ExternalSynchronisationFollowsTheInput) {
    RhoBoard& board = Plug(Config(0));
    Load();
    EXPECT_EQ(Get(CP_EXTERNAL_SYNC_MODE), 0);

    // 43,520,000 / 145,067 = 300 frames a second: the 500 record, full
    // height, a whole period of exposure and the divider in bits 4-19.
    board.SetExternalPeriod(145067);
    board.ClearWrites();
    ASSERT_EQ(Set(CP_EXTERNAL_SYNC_MODE, 3), 0);
    EXPECT_EQ(Get(CP_EXTERNAL_SYNC_MODE), 3);
    EXPECT_EQ(Get(CP_RECORD_RATE), 300);
    EXPECT_EQ(Get(CP_SHUTTER_SPEED), 300);
    EXPECT_EQ(Get(CP_RESOLUTION), Res(512, 512));
    EXPECT_EQ(Exposure(Last(0, 8)), 3627u);
    const uint32_t control = Last(0, 28);
    // Bits 21-24 select the source. Mode 1 sets bit 23, mode 2 bits 23 and 24, mode 3 bits 21 and
    // 23, and mode 4 bits 21, 23 and 24. The mask covers the four bits, so one left over from
    // another mode would show.
    EXPECT_EQ(control & (0xFu << 21), (1u << 21) | (1u << 23));
    EXPECT_EQ((control >> 4) & 0xFFFF, 3627u);
    const auto commands = BoardWrites(0, 0);
    ASSERT_GE(commands.size(), 2u);
    EXPECT_EQ(commands[0], 16u);
    EXPECT_EQ(commands[1], 0u);
    auto shutters = List(DP_GET_SHUTTER_SPEED_LIST);
    // These are the 58 shutters of the 500 record with the input's own 300 put in front.
    ASSERT_EQ(shutters.size(), 59u);
    EXPECT_EQ(shutters[0], 300);
    EXPECT_EQ(shutters[1], 500);
    EXPECT_EQ(List(DP_GET_RECORD_RATE_LIST), std::vector<int32_t>{300}) << "the input's rate only";
    // The reset trigger is kept in bits 21-22 of the control word, which the synchronisation
    // source also uses, so the two cannot be set side by side.
    EXPECT_EQ(Set(CP_RANDOM_RESET_TRIGGER, 0), -1) << "not while synchronised";

    // 5000 frames a second: the 8000 record at height 128.
    board.SetExternalPeriod(8704);
    ASSERT_EQ(Set(CP_EXTERNAL_SYNC_MODE, 4), 0);
    EXPECT_EQ(Get(CP_EXTERNAL_SYNC_MODE), 4);
    EXPECT_EQ(Get(CP_RECORD_RATE), 5000);
    EXPECT_EQ(Get(CP_RESOLUTION), Res(512, 128));
    EXPECT_EQ(Exposure(Last(0, 8)), 218u);
    EXPECT_EQ(Last(0, 8) & 0xFF, 0x02u) << "8000 rate code";

    // No signal: rate 1, and the lists of the 60 record.
    board.SetExternalPeriod(0);
    ASSERT_EQ(Set(CP_EXTERNAL_SYNC_MODE, 3), 0);
    EXPECT_EQ(Get(CP_RECORD_RATE), 1);
    EXPECT_EQ(Get(CP_RESOLUTION), Res(512, 512));
    EXPECT_EQ(List(DP_GET_RESOLUTION_LIST).size(), 20u);

    // Back to the board's own clock.
    board.SetExternalPeriod(145067);
    ASSERT_EQ(Set(CP_EXTERNAL_SYNC_MODE, 3), 0);
    // Leaving synchronisation must not keep the input's 300: rate and shutter return to 500, and
    // the full list of ten rates is back.
    ASSERT_EQ(Set(CP_EXTERNAL_SYNC_MODE, 0), 0);
    EXPECT_EQ(Get(CP_EXTERNAL_SYNC_MODE), 0);
    EXPECT_EQ(Last(0, 28) & (0xFu << 21), 0u);
    EXPECT_EQ(Get(CP_RECORD_RATE), 500);
    EXPECT_EQ(Get(CP_SHUTTER_SPEED), 500);
    EXPECT_EQ(List(DP_GET_RECORD_RATE_LIST).size(), 10u);
}

TEST_F(RhoProperties, SynchronisationFasterThanTheBoardFallsBack) {
    RhoBoardConfig config = Config(0);
    config.maxRateType = 6;  // up to 500 frames a second
    RhoBoard& board = Plug(config);
    Load();
    board.SetExternalPeriod(43520);  // 1000 frames a second
    // The fallback is not reported as an error. The set answers 0, and only reading the mode back
    // shows that the board runs on its own clock.
    ASSERT_EQ(Set(CP_EXTERNAL_SYNC_MODE, 3), 0);
    EXPECT_EQ(Get(CP_EXTERNAL_SYNC_MODE), 0);
    EXPECT_EQ(Last(0, 28) & (0xFu << 21), 0u);
    EXPECT_EQ(Get(CP_RECORD_RATE), 500);
    EXPECT_EQ(Get(CP_RESOLUTION), Res(512, 512));
}

TEST_F(RhoProperties, SlaveCameraTakesTheReferenceBoardsSettings) {
    RhoBoardConfig reference = Config(0);
    reference.externalSync = false;
    RhoBoard& master = Plug(reference);
    Plug(Config(1));
    Load();
    EXPECT_EQ(Get(CP_EXTERNAL_SYNC_MODE, 0, 1), -2) << "no synchronisation input";
    master.ClearWrites();
    // On a board without the input the set answers 0 and writes nothing, while the getter answers
    // -2, so the getter is the one to ask.
    EXPECT_EQ(Set(CP_EXTERNAL_SYNC_MODE, 3, 0, 1), 0);
    EXPECT_TRUE(master.Writes().empty());

    // Device 1 is given settings that differ from the defaults, so the 2000 and 256 x 256 read
    // from device 2 can only have been taken over from it.
    ASSERT_EQ(Set(CP_RECORD_RATE, 2000, 0, 1), 0);
    ASSERT_EQ(Set(CP_RESOLUTION, Res(256, 256), 0, 1), 0);
    ASSERT_EQ(Set(CP_EXTERNAL_SYNC_MODE, 2, 0, 2), 0);
    EXPECT_EQ(Get(CP_EXTERNAL_SYNC_MODE, 0, 2), 2);
    EXPECT_EQ(Get(CP_RECORD_RATE, 0, 2), 2000);
    EXPECT_EQ(Get(CP_RESOLUTION, 0, 2), Res(256, 256));
    EXPECT_EQ(Last(1, 28) & (0xFu << 21), (1u << 23) | (1u << 24));
    ASSERT_EQ(Set(CP_EXTERNAL_SYNC_MODE, 1, 0, 2), 0);
    EXPECT_EQ(Get(CP_EXTERNAL_SYNC_MODE, 0, 2), 1);
    EXPECT_EQ(Last(1, 28) & (0xFu << 21), 1u << 23);
}

}  // namespace

namespace {

using namespace rho_test;

// A smaller set of shorthands, for device 1 only.
class RhoPropertiesLive : public QloxPciB {
protected:
    int Set(int32_t id, int32_t value, intptr_t c = 0) { return Call(DP_SET_PROPERTY, 1, id, value, c); }
    int Get(int32_t id) { return Call(DP_GET_PROPERTY, 1, id); }
};

TEST_F(RhoPropertiesLive, LiveOnResumesExternalSynchronisation) {
    RhoBoard& board = Plug(Config(0));
    Load();
    board.SetExternalPeriod(145067);  // 300 frames a second
    ASSERT_EQ(Set(CP_EXTERNAL_SYNC_MODE, 4), 0);
    ASSERT_EQ(Set(CP_CAMERA_MODE, 0), 1);
    board.ClearWrites();
    ASSERT_EQ(Set(CP_CAMERA_MODE, 1), 1);
    const auto control = BoardWrites(0, 28);
    ASSERT_FALSE(control.empty());
    // The first control write after live on must already carry the mode 4 bits, and the command
    // register then gets 16 followed by 0, as when the mode was first set.
    EXPECT_EQ(control.front() & (0xFu << 21), (1u << 21) | (1u << 23) | (1u << 24));
    const auto commands = BoardWrites(0, 0);
    ASSERT_GE(commands.size(), 2u);
    EXPECT_EQ(commands[0], 16u);
    EXPECT_EQ(commands[1], 0u) << "then live";
    EXPECT_EQ(Get(CP_EXTERNAL_SYNC_MODE), 4);
    EXPECT_EQ(Get(CP_SHUTTER_SPEED), 300);
}

// Property calls from one thread and frame transfers from another are
// served one at a time, and neither sees the other's half-done work.
TEST_F(RhoPropertiesLive, PropertyCallsAndFrameTransfersTakeTurns) {
    Plug(Config(0));
    Load();
    // A small picture keeps each transfer short, while the thread's buffer is still sized for the
    // largest colour frame.
    ASSERT_EQ(Set(CP_RESOLUTION, (128 << 16) | 64), 0);
    std::atomic<bool> failed{false};
    std::thread frames([&] {
        std::vector<uint8_t> frame(512 * 512 * 3);
        // The thread only raises an atomic flag; the main thread checks it after the join.
        for (int i = 0; i < 30; ++i)
            if (Call(DP_TRANSFER_FRAME, 1, 0, 0, P(frame.data())) != 1) failed = true;
    });
    for (int i = 0; i < 30; ++i) {
        // Both shutters belong to the default 500 rate and the gain runs through levels 2, 3 and
        // 4, so a refusal here would come from the overlap with the transfers. The checks are the
        // non-fatal kind on purpose: returning early would destroy a thread that is still joinable
        // and end the process.
        EXPECT_EQ(Set(CP_SHUTTER_SPEED, i % 2 ? 1000 : 2000), 1);
        EXPECT_EQ(Set(CP_GAIN_LEVEL, 2 + i % 3), 1);
    }
    frames.join();
    EXPECT_FALSE(failed);
}

}  // namespace
