/*
 * Checks the rules around camera access on plain values, with no transport or camera head: which
 * reply belongs to a command, how raw kinds and serials turn into kinds and slots, which stored
 * settings are kept, and when a frame transfer is repeated. Tables of inputs and expected results
 * drive much of it, with the input printed on a mismatch. The tests share no state and can run in
 * any order. The slot order computed from serials in one test is the vector that the device-number
 * test looks its slots up in.
 */
#include <gtest/gtest.h>

#include "modules/camera_logic/camera_command.h"
#include "modules/camera_logic/camera_kind.h"
#include "modules/camera_logic/camera_settings.h"
#include "modules/camera_logic/settings_store.h"
#include "modules/camera_logic/slot_map.h"

#include <limits>

namespace {

TEST(CameraLogic, ReplyCodeRule) {
    // From 16 to 96 and from 100 to 111 the reply is the code plus 48, so 22 expects 70; the other
    // codes listed expect 177. Only the low 16 bits count: 0x10016 is treated as 0x16, which is
    // 22.
    struct Case {
        uint32_t code, reply;
    } cases[] = {{16, 64}, {22, 70}, {77, 125}, {96, 144}, {97, 177}, {98, 177}, {99, 177},
                 {100, 148}, {111, 159}, {112, 177}, {183, 177}, {0x10016, 70}};
    for (const auto& c : cases) EXPECT_EQ(ExpectedReplyCode(c.code), c.reply) << c.code;
    CameraCommand cmd{22, 1, 2};
    // A reply with the wrong code must leave the command as it was; only a matching one is copied
    // into it.
    EXPECT_FALSE(AcceptReply(cmd, CameraCommand{177, 5, 6}));
    EXPECT_EQ(cmd.code, 22u);
    EXPECT_EQ(cmd.a, 1u);
    EXPECT_TRUE(AcceptReply(cmd, CameraCommand{70, 5, 6}));
    EXPECT_EQ(cmd.a, 5u);
}

TEST(CameraLogic, RawKindMapping) {
    struct Case {
        // Raw 45 is listed with both colour values because they decide its kind. Raw 30, 31, 47
        // and 48 are also handed on as the head code, and the unknown 99 falls back to kind 20.
        uint32_t raw, color, kind, head;
    } cases[] = {{20, 0, 20, 0}, {26, 0, 20, 0}, {27, 1, 21, 0}, {29, 0, 23, 0}, {30, 0, 21, 30},
                 {31, 1, 21, 31}, {37, 0, 33, 0}, {38, 1, 34, 0}, {39, 0, 35, 0}, {40, 0, 36, 0},
                 {47, 0, 23, 47}, {48, 1, 23, 48}, {45, 0, 21, 0}, {45, 1, 20, 0}, {99, 7, 20, 0}};
    for (const auto& c : cases) {
        MappedKind m = MapRawKind(c.raw, c.color);
        EXPECT_EQ(m.kind, c.kind) << c.raw;
        EXPECT_EQ(m.headCode, c.head) << c.raw;
    }
}

TEST(CameraLogic, SlotOrderFromSerials) {
    // Entry i is the rank of camera i, not the index of the i-th smallest serial: 30 comes first
    // in the list but ranks last, hence 2.
    EXPECT_EQ(ComputeSlotOrder({30, 10, 20}), (std::vector<uint32_t>{2, 0, 1}));
    // Equal serials keep their order in the list, so no two cameras share a rank.
    EXPECT_EQ(ComputeSlotOrder({5, 5}), (std::vector<uint32_t>{0, 1}));
    EXPECT_EQ(ComputeSlotOrder({kUnknownSerial, kUnknownSerial, kUnknownSerial}),
              (std::vector<uint32_t>{0, 1, 2}));
    // Unknown serials sort after known ones.
    EXPECT_EQ(ComputeSlotOrder({kUnknownSerial, 7}), (std::vector<uint32_t>{1, 0}));
}

TEST(CameraLogic, DeviceNumbersToSlots) {
    std::vector<uint32_t> order(64, 0);
    order[0] = 2, order[1] = 0, order[2] = 1;  // serials 30, 10, 20
    struct Case {
        // Devices count from 1 and so do slots: device 1 reads order[0] = 2 and gets slot 3.
        // Device 0 gets slot 1 as long as there is a camera, and slot 0 means none.
        int device, count, slot;
    } cases[] = {
        {0, 3, 1}, {1, 3, 3}, {2, 3, 1}, {3, 3, 2},
        {4, 3, 0},    // above the camera count: no camera (not the first one)
        {65, 64, 0},  // above the slot table
        {-1, 3, 0}, {0, 0, 0}, {1, 0, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(DeviceToSlot(c.device, c.count, order), c.slot) << c.device;
}

TEST(CameraLogic, LutParamsPresets) {
    LutParams presets[kPresetLutCount];
    FillPresetLutParams(presets);
    EXPECT_FLOAT_EQ(presets[0].gamma[1], 1.0f);
    EXPECT_FLOAT_EQ(presets[1].gamma[2], 0.7f);
    EXPECT_FLOAT_EQ(presets[2].gain[0], 2.0f);
    EXPECT_FLOAT_EQ(presets[3].gain[2], 4.0f);
    EXPECT_EQ(presets[4].extra[0], 1u);
    EXPECT_EQ(presets[3].extra[2], 0u);
}

TEST(CameraLogic, StoredValuesOutsideTheirRangeFallBackToDefaults) {
    CameraSettings s;
    s.ChromaMode = 11;
    s.LiveResokutionMode = 3;
    s.ImageProcessMode = 5;
    s.LutParams = NeutralLutParams();
    s.LutParams.contrast[0] = 512;
    s.LutParams.contrast[1] = -511;
    // NaN compares false with everything, so a test for "below the minimum or above the maximum"
    // alone would let it through.
    s.LutParams.gain[2] = std::numeric_limits<float>::quiet_NaN();
    s.LutParams.gamma[0] = 0.0f;
    // Six of the seven values set above are replaced; the contrast of -511 is still in range and
    // has to survive.
    EXPECT_EQ(SanitizeStoredSettings(s), 6);
    EXPECT_EQ(s.ChromaMode, 0u);
    EXPECT_EQ(s.LiveResokutionMode, 0u);
    EXPECT_EQ(s.ImageProcessMode, 0u);
    EXPECT_EQ(s.LutParams.contrast[0], 0);
    EXPECT_EQ(s.LutParams.contrast[1], -511);
    EXPECT_FLOAT_EQ(s.LutParams.gain[2], 1.0f);
    EXPECT_FLOAT_EQ(s.LutParams.gamma[0], 1.0f);

    for (uint32_t chroma : {0u, 3u, 10u}) {
        CameraSettings ok;
        // Set to neutral so that only the three modes are on trial. The accepted 8 and 28 lie
        // above the refused 3 and 5, so these two modes aren't checked by a simple upper bound.
        ok.LutParams = NeutralLutParams();
        ok.ChromaMode = chroma;
        ok.LiveResokutionMode = 8;
        ok.ImageProcessMode = 28;
        EXPECT_EQ(SanitizeStoredSettings(ok), 0) << chroma;
    }
}

}  // namespace

#include "modules/camera_logic/frame_retry.h"

namespace {

TEST(CameraLogic, FrameTransferRetries) {
    // Frame 0 gets a single attempt, the other frames five, negative ones included. Nine failures
    // outlast the limit and return -1; four let the fifth and last attempt succeed.
    struct Case {
        int32_t frame;
        int failures;  // -1 answers before a 1
        int attempts, result;
    } cases[] = {{0, 9, 1, -1}, {7, 9, 5, -1}, {7, 4, 5, 1}, {7, 2, 3, 1}, {-3, 9, 5, -1}};
    for (const auto& c : cases) {
        int attempts = 0;
        int result = RetryFrameTransfer(c.frame, [&] { return ++attempts <= c.failures ? -1 : 1; });
        EXPECT_EQ(attempts, c.attempts) << "frame " << c.frame;
        EXPECT_EQ(result, c.result) << "frame " << c.frame;
    }
    int attempts = 0;
    EXPECT_EQ(RetryFrameTransfer(7, [&] { return ++attempts, -2; }), -2);
    EXPECT_EQ(attempts, 1) << "only -1 is retried";
}

}  // namespace
