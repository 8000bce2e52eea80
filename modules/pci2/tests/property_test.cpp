// QloxPci2's properties and lists through DriverProc: the settings reach
// the camera control word (board register 8) and the mode word (register
// 28), and the lists come from the board's capability table.
#include <cstring>
#include <string>

#include "modules/pci2/tests/pci2_fixture.h"

namespace pci2_test {
namespace {

// Width goes in the high half and height in the low, so Res(512, 480) is 0x020001E0. Register 12
// takes them the other way round, height high, as the checks on it show.
constexpr uint32_t Res(uint32_t w, uint32_t h) { return w << 16 | h; }

// Replaces identity word 6 whole: the high byte 1 keeps the memory at 16 blocks, the low byte
// becomes the rate class. Class 2 ends at 1000 frames/s, class 0 at 10000.
Pci2BoardConfig WithRateClass(uint16_t rateClass, bool colour = false) {
    Pci2BoardConfig c = Config(0, 1);
    c.identity[6] = static_cast<uint16_t>(0x0100 | rateClass);
    if (colour) c.identity[7] = 0x0010;
    return c;
}

class Properties : public QloxPci2 {
protected:
    // Takes the driver's return value as the number of entries. The -7 filling makes an entry that
    // was counted but not written show up in the comparison, and 32 places leave room beyond the
    // longest list expected here, ten.
    std::vector<int32_t> List(int msg, int device = 1) {
        std::vector<int32_t> out(32, -7);
        const int n = Call(msg, device, P(out.data()));
        // A negative answer becomes an empty list; cast straight to size_t it would ask for an
        // enormous size.
        out.resize(static_cast<size_t>(std::max(n, 0)));
        return out;
    }
    std::string Name(int device = 1) {
        char name[64];
        // With no zero bytes in the buffer beforehand, the string can end only at a terminator the
        // driver wrote.
        std::memset(name, 'x', sizeof name);
        EXPECT_EQ(Call(DP_GET_DEVICE_NAME, device, P(name)), 1);
        return name;
    }
};

TEST_F(Properties, ListsFollowTheRateClassAndTheRateInForce) {
    // Both boards have device id 0, so they keep the order of plugging: device 1 is the class 2
    // board, device 2 the colour board of class 0.
    Plug(WithRateClass(2));
    Plug(WithRateClass(0, true));
    Load();
    EXPECT_EQ(List(DP_GET_RECORD_RATE_LIST, 1), (std::vector<int32_t>{30, 60, 125, 250, 500, 1000}));
    EXPECT_EQ(List(DP_GET_RECORD_RATE_LIST, 2), (std::vector<int32_t>{30, 60, 125, 250, 500, 1000, 2000, 3000, 5000, 10000}));
    // The class caps the record rates but not the shutters: device 1 stops at 1000 frames/s and
    // still offers shutters up to 70000.
    EXPECT_EQ(List(DP_GET_SHUTTER_SPEED_LIST),
              (std::vector<int32_t>{250, 500, 1000, 2000, 3000, 5000, 10000, 24000, 35000, 70000}));
    EXPECT_EQ(List(DP_GET_RESOLUTION_LIST), (std::vector<int32_t>{static_cast<int32_t>(Res(512, 480)), Res(512, 240),
                                                                  Res(256, 240), Res(256, 120), Res(128, 120),
                                                                  Res(128, 80), Res(128, 32)}));
    EXPECT_EQ(List(DP_GET_TRIGGER_MODE_LIST), (std::vector<int32_t>{0, 0x1000000, 0x2000000, 0x3000000, 0x4000000}));
    EXPECT_EQ(List(DP_GET_GAIN_LEVEL_LIST), (std::vector<int32_t>{0, 2, 3, 4, 5}));
    EXPECT_EQ(List(DP_GET_GAMMA_LIST), (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6}));
    // The model number is the top rate of the class in thousands, followed by C on a colour head.
    EXPECT_EQ(Name(1), "QUILLOX-PCI R2 model 1K");
    EXPECT_EQ(Name(2), "QUILLOX-PCI R2 model 10KC");
    for (int msg : {DP_GET_RECORD_RATE_LIST, DP_GET_SHUTTER_SPEED_LIST, DP_GET_RESOLUTION_LIST, DP_GET_DEVICE_NAME,
                    DP_GET_TRIGGER_MODE_LIST, DP_GET_GAIN_LEVEL_LIST, DP_GET_GAMMA_LIST})
        EXPECT_EQ(Call(msg, 1, 0), -1) << msg;

    // At 1000 frames/s the largest frame is 256 x 240; a transposing
    // orientation shows the sizes turned.
    ASSERT_EQ(Set(CP_RECORD_RATE, 2000), 1);
    // The set call answers 1 although 2000 was not taken as given, so a caller has to read the
    // rate back.
    EXPECT_EQ(Get(CP_RECORD_RATE), 1000) << "clamped to the rate class";
    EXPECT_EQ(List(DP_GET_RESOLUTION_LIST).front(), static_cast<int32_t>(Res(256, 240)));
    ASSERT_EQ(Set(CP_GEOMETRIC_CONVERT, 1), 1);
    EXPECT_EQ(List(DP_GET_RESOLUTION_LIST).front(), static_cast<int32_t>(Res(240, 256)));
    EXPECT_EQ(Get(CP_RESOLUTION), static_cast<int32_t>(Res(240, 256)));
    // Only the packed size and the list turn with the orientation; the separate width and height
    // stay as they were before turning.
    EXPECT_EQ(Get(CP_RESOLUTION_WIDTH), 256);
    EXPECT_EQ(Get(CP_RESOLUTION_HEIGHT), 240);
}

TEST_F(Properties, RecordRateWritesTheControlWordAndTheFirstFrameSize) {
    Pci2Board& board = Plug(WithRateClass(0));
    Load();
    // Drops the start-up writes, so that front() below is the first write made by the rate change
    // itself.
    board.ClearWrites();
    ASSERT_EQ(Set(CP_RECORD_RATE, 1000), 1);
    EXPECT_EQ(board.Writes(8).front(), 0x8002u);  // 1000/s: code 2, first count 0x8000
    EXPECT_EQ(board.Writes(64), (std::vector<uint32_t>{0x02}));
    EXPECT_EQ(board.Writes(12).back(), 240u << 16 | 256u);
    EXPECT_EQ(Get(CP_RESOLUTION), static_cast<int32_t>(Res(256, 240)));
    EXPECT_EQ(Get(CP_SHUTTER_SPEED), 1000);
    // A block holds 34 frames of 512 x 480. A 256 x 240 frame is a quarter of that, hence 4 x 34 =
    // 136 a block and 2176 in 16 blocks.
    EXPECT_EQ(Get(CP_MAX_FRAME), 16 * 136);  // 136 frames of 256 x 240 a block

    // A rate off the table is refused by the rate worker; the shutter
    // looks up the normalised value.
    ASSERT_EQ(Set(CP_RECORD_RATE, 250), 1);
    board.ClearWrites();
    // The result is left unchecked; the refusal shows in the unchanged rate and in register 64
    // getting no write.
    Set(CP_RECORD_RATE, 300);
    EXPECT_EQ(Get(CP_RECORD_RATE), 250);
    EXPECT_EQ(board.Writes(64), std::vector<uint32_t>{});
    // Unlike the rate, an off-table shutter is accepted and reads back as it was set.
    ASSERT_EQ(Set(CP_SHUTTER_SPEED, 300), 1);
    EXPECT_EQ(board.Writes(8).back(), 0x8E00u);
    EXPECT_EQ(Get(CP_SHUTTER_SPEED), 300);
    EXPECT_EQ(Set(CP_SHUTTER_SPEED, 20), -1);
    // The shutter list leads with a rate that is not a table shutter.
    EXPECT_EQ(List(DP_GET_SHUTTER_SPEED_LIST).size(), 10u);
}

TEST_F(Properties, FastestRatesRunUnderTheRestrictionTimer) {
    Plug(WithRateClass(0));
    Load();
    struct Case {
        int32_t rate, limit;
    };
    // 10000 has to come last: the countdown checks after the loop start from its 300 seconds.
    for (const Case& c : {Case{3000, 1200}, Case{5000, 600}, Case{10000, 300}}) {
        SCOPED_TRACE(c.rate);
        // The timer counts whole seconds of the tick count from the rate
        // change, whose pauses run on after the start is taken: the change
        // starts at a whole second, so they do not reach the next.
        auto& clock = kdx::Clock::Instance();
        // At 5300 ms this moves 700 ms on to 6000; a clock already on a whole second moves a full
        // second.
        clock.AdvanceMs(1000 - clock.NowMs() % 1000);
        ASSERT_EQ(Set(CP_RECORD_RATE, c.rate), 1);
        // No call switches the timer on; choosing the fast rate does. The first time is the full
        // limit, the second what is left of it.
        EXPECT_EQ(Get(CP_ENABLE_RESTRICTION_TIME), 1);
        EXPECT_EQ(Get(CP_RESTRICTION_TIME_1), c.limit);
        EXPECT_EQ(Get(CP_RESTRICTION_TIME_2), c.limit);
    }
    kdx::Clock::Instance().AdvanceMs(100 * 1000);
    EXPECT_EQ(Get(CP_RESTRICTION_TIME_2), 200);
    // 400 seconds have now passed against a limit of 300, and the remainder stops at 0 instead of
    // going negative.
    kdx::Clock::Instance().AdvanceMs(300 * 1000);
    EXPECT_EQ(Get(CP_RESTRICTION_TIME_2), 0);
    // Enabling again at a fast rate with no time left restarts it.
    ASSERT_EQ(Set(CP_ENABLE_RESTRICTION_TIME, 1), 1);
    EXPECT_EQ(Get(CP_RESTRICTION_TIME_2), 300);
}

TEST_F(Properties, ModeWordFieldsFollowTheirSettings) {
    Pci2Board& board = Plug(WithRateClass(0));
    Load();
    // Looks up the last mode word at each call, so it follows every new setting. It needs at least
    // one write to register 28, which start-up has made.
    auto word = [&] { return board.Writes(28).back(); };
    struct Gain {
        int32_t value;
        uint32_t index;
        int32_t get;
    };
    // Gain values are not register indices: 2 to 4 map to 1 to 3, but 5 maps to 5. The unlisted 7
    // is accepted and acts as 0. The index sits in bits 17 to 20, so gain 5 gives 5 << 17 =
    // 0xA0000.
    for (const Gain& g : {Gain{2, 1, 2}, Gain{3, 2, 3}, Gain{4, 3, 4}, Gain{5, 5, 5}, Gain{7, 0, 0}, Gain{0, 0, 0}}) {
        SCOPED_TRACE(g.value);
        ASSERT_EQ(Set(CP_GAIN_LEVEL, g.value), 1);
        EXPECT_EQ(word() >> 17 & 0xF, g.index);
        EXPECT_EQ(Get(CP_GAIN_LEVEL), g.get);
    }
    struct Out {
        int32_t value;
        uint32_t bits;
    };
    // Bits 26 to 28 do not follow the order of the values: 4 and 5 give 0 and 1, while 2 and 3
    // give themselves.
    for (const Out& o : {Out{2, 2}, Out{3, 3}, Out{4, 0}, Out{5, 1}, Out{6, 4}, Out{7, 5}}) {
        SCOPED_TRACE(o.value);
        ASSERT_EQ(Set(CP_EXTERNAL_OUT_MODE, o.value, 0), 1);
        EXPECT_EQ(word() >> 26 & 7, o.bits);
        // The output number is the third argument here, after the device; in Set it follows the
        // value.
        EXPECT_EQ(Get(CP_EXTERNAL_OUT_MODE, 1, 0), o.value);
    }
    EXPECT_EQ(Set(CP_EXTERNAL_OUT_MODE, 8, 0), -1);
    EXPECT_EQ(Set(CP_EXTERNAL_OUT_MODE, 1, 2), -1);
    ASSERT_EQ(Set(CP_EXTERNAL_SYNC_OUT_MODE, 1), 1);
    EXPECT_NE(word() & 1u << 25, 0u);
    // The sync-out property and output 1 are one setting under two ids: what one sets, the other
    // reads.
    EXPECT_EQ(Get(CP_EXTERNAL_OUT_MODE, 1, 1), 1);
    EXPECT_EQ(Get(CP_EXTERNAL_SYNC_OUT_MODE), 1);

    ASSERT_EQ(Set(CP_RANDOM_RESET_TRIGGER, 1), 1);
    EXPECT_NE(word() & 1u << 22, 0u);
    EXPECT_EQ(Get(CP_RANDOM_RESET_TRIGGER), 1);
    EXPECT_EQ(Set(CP_RANDOM_RESET_TRIGGER, 2), -1);
    ASSERT_EQ(Set(CP_EXTERNAL_IN_MODE, 1), 1);
    EXPECT_NE(word() & 1u << 24, 0u);
    const uint32_t before = word();
    EXPECT_EQ(Set(CP_EXTERNAL_IN_MODE, 2), -1) << "an unknown input mode keeps the trigger bits";
    EXPECT_EQ(word(), before);

    ASSERT_EQ(Set(CP_TRIGGER_MODE, TRIGGER_MANUAL), 1);
    // The mode reads back with bit 0 set, so comparing it directly with the value that was set can
    // fail.
    EXPECT_EQ(Get(CP_TRIGGER_MODE), TRIGGER_MANUAL | 1);
    EXPECT_EQ(word() & 0xF, 1u);
}

TEST_F(Properties, GammaAndColourTemperatureShapeTheTables) {
    Plug(WithRateClass(0, true));
    Plug(WithRateClass(0, false));
    Load();
    for (int32_t index = 0; index <= 6; ++index) {
        ASSERT_EQ(Set(CP_GAMMA_CORRECTION, index), 1);
        EXPECT_EQ(Get(CP_GAMMA_CORRECTION), index);
    }
    EXPECT_EQ(Set(CP_GAMMA_CORRECTION, 7), -1);
    struct Case {
        int32_t set, get;
    };
    // The top byte picks the kind: 0 and 1 read back gains of their own, 2 takes the caller's.
    // Gains count in sixteenths, so red 0x14 is 1.25. The last case depends on the one before: red
    // 0x40 is not taken and 0x1E stays in force. That is no ceiling, since the frame tests use red
    // 0x20.
    for (const Case& c : {Case{0, 0x00141213}, Case{0x01000000, 0x01101215}, Case{0x021E140A, 0x021E140A},
                          Case{0x0240140A, 0x021E140A}}) {
        SCOPED_TRACE(c.set);
        ASSERT_EQ(Set(CP_COLOR_TEMPERATURE, c.set), 1);
        EXPECT_EQ(Get(CP_COLOR_TEMPERATURE), c.get);
    }
    EXPECT_EQ(Set(CP_COLOR_TEMPERATURE, 0x03000000), -1);
    EXPECT_EQ(Get(CP_COLOR, 2), 0);
    // A monochrome head answers that the property is unsupported, which differs from the -1 for a
    // bad value on a colour head.
    EXPECT_EQ(Call(DP_GET_PROPERTY, 2, CP_COLOR_TEMPERATURE), DP_RESULT_UNSUPPORTED);
    EXPECT_EQ(Call(DP_SET_PROPERTY, 2, CP_COLOR_TEMPERATURE, 0), DP_RESULT_UNSUPPORTED);
}

TEST_F(Properties, SlaveSynchronisationFollowsTheMeasuredPeriod) {
    Pci2Board& board = Plug(WithRateClass(0));
    Load();
    auto word = [&] { return board.Writes(28).back(); };
    ASSERT_EQ(Set(CP_EXTERNAL_SYNC_MODE, 1), 1);
    // The mask covers bits 21 to 24, so this also proves that the random reset bit 22 and the
    // input mode bit 24 are clear.
    EXPECT_EQ(word() & 0x1E00000u, 0x800000u);
    EXPECT_EQ(Get(CP_EXTERNAL_SYNC_MODE), 1);
    ASSERT_EQ(Set(CP_EXTERNAL_SYNC_MODE, 2), 1);
    EXPECT_EQ(Get(CP_EXTERNAL_SYNC_MODE), 2);

    // 79,200 ticks of 39.6 MHz: 500 frames/s, 512 x 240, line time 140.
    ASSERT_EQ(Call(kWriteAux, 1, 79200), 1);
    board.ClearWrites();
    ASSERT_EQ(Set(CP_EXTERNAL_SYNC_MODE, 3), 1);
    EXPECT_EQ(board.Writes(28).front() & 0x1E00000u, 0xA00000u);
    EXPECT_EQ(Get(CP_EXTERNAL_SYNC_MODE), 3);
    EXPECT_EQ(Get(CP_RECORD_RATE), 500);
    EXPECT_EQ(Get(CP_RESOLUTION), static_cast<int32_t>(Res(512, 240)));
    EXPECT_EQ(board.Writes(60).back(), 140u);
    std::vector<int32_t> rates(16, -7);
    // Here 1 is not a count of entries written: the buffer stays untouched, which is why List() is
    // not used.
    EXPECT_EQ(Call(DP_GET_RECORD_RATE_LIST, 1, P(rates.data())), 1) << "the signal sets the rate";
    EXPECT_EQ(rates[0], -7);

    // Just under 30 Hz: free-running at 250 frames/s, the rate shown as 1.
    ASSERT_EQ(Call(kWriteAux, 1, 1320001), 1);
    ASSERT_EQ(Set(CP_EXTERNAL_SYNC_MODE, 4), 1);
    EXPECT_EQ(Get(CP_RECORD_RATE), 1);
    EXPECT_EQ(Get(CP_RESOLUTION), static_cast<int32_t>(Res(512, 480)));
    EXPECT_EQ(Get(CP_EXTERNAL_SYNC_MODE), 4);
    // Leaving slave synchronisation brings back 250 frames/s.
    ASSERT_EQ(Set(CP_EXTERNAL_SYNC_MODE, 0), 1);
    EXPECT_EQ(Get(CP_EXTERNAL_SYNC_MODE), 0);
    EXPECT_EQ(Get(CP_RECORD_RATE), 250);
    EXPECT_EQ(word() & 0xE00000u, 0u);
    EXPECT_EQ(Set(CP_EXTERNAL_SYNC_MODE, 5), -1);
}

TEST_F(Properties, BoardWithoutSlaveSynchronisationRefusesIt) {
    Pci2BoardConfig config = WithRateClass(0);
    config.slaveCapable = false;
    Plug(config);
    Load();
    EXPECT_EQ(Get(CP_EXTERNAL_SYNC_MODE), DP_RESULT_UNSUPPORTED);
    EXPECT_EQ(Set(CP_EXTERNAL_SYNC_MODE, 1), DP_RESULT_UNSUPPORTED);
}

TEST_F(Properties, PlaybackRefusesLiveSettingsAndUnknownsAreUnsupported) {
    // The colour head matters: on a monochrome one the colour temperature below would answer
    // unsupported instead of the playback refusal.
    Plug(WithRateClass(0, true));
    Load();
    for (int id : {CP_STATE_FLAGS, CP_EXTERNAL_SYNC_MODE_2}) EXPECT_EQ(Get(id), 0) << id;
    // A braced list in a range-for needs one element type, so the named ids are converted to int
    // to stand beside 99.
    for (int id : {int{CP_DEFECT_CORRECTION}, int{CP_PLAY_RATE}, 99}) {
        EXPECT_EQ(Get(id), DP_RESULT_UNSUPPORTED) << id;
        EXPECT_EQ(Set(id, 0), DP_RESULT_UNSUPPORTED) << id;
    }
    // Checked while still live, so the -1 is for the value and not for playback.
    EXPECT_EQ(Set(CP_GEOMETRIC_CONVERT, 32), -1);
    ASSERT_EQ(SetMode(CM_SET_LIVE_OFF), 1);
    struct Case {
        int id;
        int32_t value;
    };
    // Live mode takes values such as gain 2 or sync mode 1, so each -1 here comes from playback.
    for (const Case& c : {Case{CP_SHUTTER_SPEED, 500}, Case{CP_GAIN_LEVEL, 2}, Case{CP_TRIGGER_MODE, 0},
                          Case{CP_GAMMA_CORRECTION, 1}, Case{CP_COLOR_TEMPERATURE, 0}, Case{CP_EXTERNAL_OUT_MODE, 2},
                          Case{CP_RANDOM_RESET_TRIGGER, 0}, Case{CP_GEOMETRIC_CONVERT, 2},
                          Case{CP_RANDOM_TRIGGER_NUMBER, 2}, Case{CP_EXTERNAL_IN_MODE, 1},
                          Case{CP_EXTERNAL_SYNC_MODE, 1}})
        EXPECT_EQ(Set(c.id, c.value), -1) << c.id;
}

}  // namespace
}  // namespace pci2_test
