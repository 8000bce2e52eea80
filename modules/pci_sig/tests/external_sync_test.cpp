// QloxPciC on an outside clock: the measured period and the window tell the
// head its frame timing through register 96, the read-out is just the
// window, and nothing of it reaches the board on the internal clock.
#include <vector>

#include "modules/pci_sig/tests/sig_fixture.h"

namespace {

using namespace sig_test;

class OutsideClock : public QloxPciC {
protected:
    // Device 1 has a newer head (value 120), device 2 an older one (50).
    void PlugBoth() {
        Plug(Config(0));
        SigBoardConfig older = Config(1);
        older.head.headValue = 50;
        Plug(older);
        Load();
    }
    int32_t VariableMode(int device) {
        int32_t mode = -1, channel = -1;
        EXPECT_EQ(Call(DP_GET_VARIABLE_CAM_MODE, device, P(&mode), P(&channel)), 1);
        return mode;
    }
};

TEST_F(OutsideClock, RegisterNinetySixCarriesTheHeadsFrameTiming) {
    PlugBoth();
    // Register 96 for the newer head: the period / 4 - 105 counts as line
    // times of the window (width / 32 + 5 counts) << 16 | the rest; for the
    // older head: the frame period (19710000 / rate) less the read-out time.
    struct Case {
        const char* what;
        uint32_t period;     // external-period clock counts
        int32_t resolution;  // set after the measurement, 0 for none
        uint32_t newer, older;
        uint32_t readOut;    // register 12: height << 16 | width
    } cases[] = {
        // 2000 fps: window 768 x 672, 9855 - (29 x 336 + 105) = 6.
        {"largest window", 39420, 0, 336u << 16 | 6, 6, 672u << 16 | 768},
        // The window 1024 x 64 grows to 1024 x 512: 9855 - 9577 = 278, and
        // 9750 = 37 x 263 + 19.
        {"smaller window", 39420, 1024 << 16 | 64, 263u << 16 | 19, 278, 64u << 16 | 1024},
        // 2001 fps: window 768 x 656; 9744 = 29 x 336 leaves no rest, so
        // one line time becomes the rest: 335 x 29 + 29 = 9744.
        {"rest borrows a line", 39396, 0, 335u << 16 | 29, 233, 656u << 16 | 768},
    };
    for (const Case& c : cases) {
        for (int device : {1, 2}) {
            SigBoard& board = Board(static_cast<size_t>(device - 1));
            board.SetExternalPeriod(c.period);
            board.ClearWrites();
            ASSERT_EQ(Set(CP_EXTERNAL_SYNC_MODE, 3, 0, device), 1) << c.what;
            if (c.resolution != 0) {
                EXPECT_EQ(Set(CP_RESOLUTION, c.resolution, 0, device), 1) << c.what;
            }
            const std::vector<uint32_t> lines = Writes(static_cast<size_t>(device - 1), 96);
            ASSERT_FALSE(lines.empty()) << c.what << " device " << device;
            EXPECT_EQ(lines.back(), device == 1 ? c.newer : c.older) << c.what << " device " << device;
            EXPECT_EQ(board.Register(12), c.readOut) << c.what << " device " << device;
            EXPECT_EQ(VariableMode(device), 2) << c.what << " device " << device;
            EXPECT_EQ(Get(CP_EXTERNAL_SYNC_MODE, 0, device), 3) << c.what;
        }
    }
}

TEST_F(OutsideClock, FixedResolutionTakesTheRatesBlankCounts) {
    PlugBoth();
    for (int device : {1, 2}) {
        SigBoard& board = Board(static_cast<size_t>(device - 1));
        board.SetExternalPeriod(39420);
        ASSERT_EQ(Set(CP_EXTERNAL_SYNC_MODE, 3, 0, device), 1);
        board.ClearWrites();
        // A rate goes back to the fixed table: 1024 x 512 at 2000 fps, read
        // out at the width's largest height; 9855 - 9577 counts remain.
        ASSERT_EQ(Set(CP_RECORD_RATE, 2000, 0, device), 1);
        EXPECT_EQ(Get(CP_RESOLUTION, 0, device), 1024 << 16 | 512);
        EXPECT_EQ(Writes(static_cast<size_t>(device - 1), 96), std::vector<uint32_t>{278}) << device;
        EXPECT_EQ(board.Register(12), 512u << 16 | 1024);
        EXPECT_EQ(VariableMode(device), 2) << device;
    }
}

TEST_F(OutsideClock, InternalClockLeavesRegisterNinetySixAlone) {
    PlugBoth();
    SigBoard& board = Board(0);
    EXPECT_TRUE(Writes(0, 96).empty()) << "open on the internal clock";
    ASSERT_EQ(Set(CP_RECORD_RATE, 2000), 1);
    ASSERT_EQ(Set(CP_RESOLUTION, 512 << 16 | 256), 1);
    ASSERT_EQ(Call(DP_SET_VARIABLE_SETTING, 1, 1 | 2000 << 8, 512 << 16 | 256, 0), 1);
    ASSERT_EQ(Set(CP_VARIABLE_CHANNEL, 1), 1);
    EXPECT_EQ(board.Register(12), 928u << 16 | 512) << "the width's largest height at 2000 fps";
    EXPECT_EQ(VariableMode(1), 1);
    EXPECT_TRUE(Writes(0, 96).empty());

    // Leaving the outside clock restores the fixed 1024 x 1024 at 1000 fps;
    // from then on the board hears nothing more on register 96.
    board.SetExternalPeriod(39420);
    ASSERT_EQ(Set(CP_EXTERNAL_SYNC_MODE, 3), 1);
    ASSERT_EQ(Set(CP_EXTERNAL_SYNC_MODE, 0), 1);
    EXPECT_EQ(Get(CP_RESOLUTION), 1024 << 16 | 1024);
    EXPECT_EQ(VariableMode(1), 0) << "a fixed resolution again";
    board.ClearWrites();
    ASSERT_EQ(Set(CP_RESOLUTION, 1024 << 16 | 256), 1);
    EXPECT_EQ(board.Register(12), 1024u << 16 | 1024);
    ASSERT_EQ(Set(CP_VARIABLE_CHANNEL, 1), 1);
    EXPECT_TRUE(Writes(0, 96).empty());
}

}  // namespace
