/*
 * Checks the simulated camera head by sending it numbered commands and comparing its replies, its
 * state and the picture or record bytes it puts out. The first group drives CameraHead::Execute
 * alone; the second passes commands through CameraHeadOutput, whose RecordSelection carries the
 * last request for recorded frames over to a later request for their records. Expected bytes are
 * built from the seeded pattern of frame_memory.h, so a wrong frame shows as a mismatch. Tests
 * that depend on time switch the shared Clock to virtual time, advance it by hand and switch it
 * back at the end for the tests that follow.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/clock.h"
#include "simulated/camera_head/camera_head.h"
#include "simulated/camera_head/camera_output.h"
#include "simulated/camera_head/frame_memory.h"

namespace kdx::sim {
namespace {

// A known code is answered with the code plus 48, as 22 gives 70 and 111 gives 159; the others get
// 177. The cases sit on both sides of the range edges: 96 is known, 97 to 99 are not, 100 to 111
// are, 112 is not.
TEST(CameraHead, ReplyCodeFollowsTheCodeRanges) {
    struct Case {
        uint16_t code, reply;
    } cases[] = {{0, 48}, {16, 64}, {22, 70}, {77, 125}, {96, 144}, {97, 177}, {98, 177},
                 {99, 177}, {100, 148}, {111, 159}, {112, 177}, {144, 177}, {188, 177}, {0xFFFF, 177}};
    for (const auto& c : cases) {
        EXPECT_EQ(HeadReplyCode(c.code), c.reply) << "code " << c.code;
        // A new head for each code keeps one command's effect out of the next reply.
        CameraHead head;
        auto reply = head.Execute({c.code, 0, 0});
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->code, c.reply) << "code " << c.code;
    }
}

TEST(CameraHead, IdentityAndFirmwareAnswerAsConfigured) {
    HeadIdentity id;
    id.rawKind = 31;
    id.firmware = 114;
    id.sensorVariant = 2;
    id.partitionFlag = 1;
    id.monitorStandard = 1;
    id.colorSensor = false;
    CameraHead head(id);
    auto ident = head.Execute({16, 0, 0});
    ASSERT_TRUE(ident);
    EXPECT_EQ(ident->a, 31u);
    // From the top byte down this reads 2, 1, 1, 0, the values set above from sensorVariant to
    // colorSensor.
    EXPECT_EQ(ident->b, 0x02010100u);
    auto fw = head.Execute({17, 0, 0});
    ASSERT_TRUE(fw);
    EXPECT_EQ(fw->b, 114u);
    // One word carries both sides of the picture, the width in the upper 16 bits and the height in
    // the lower.
    EXPECT_EQ(head.Execute({19, 0, 0})->a, (1024u << 16) | 1024u);
}

TEST(CameraHead, WritesChangeWhatTheirReadCodeAnswers) {
    CameraHead head;
    head.Execute({118, 2000, 0});  // record rate
    EXPECT_EQ(head.Execute({22, 0, 0})->a, 2000u);
    head.Execute({139, 900, 5});  // channel gain of channel 5
    EXPECT_EQ(head.Execute({49, 5, 0})->a, 900u);
    // The neighbouring channel still has its default, so the write reached channel 5 alone.
    EXPECT_EQ(head.Execute({49, 6, 0})->a, 712u);
    EXPECT_EQ(head.Execute({49, 65, 0})->a, 0u);  // no such channel
    // The value is kept so that it can be written back after the 0; both writes must show, which
    // rules out a head that ignores 144.
    uint32_t startup = head.Execute({54, 0, 0})->a;
    head.Execute({144, 0, 0});
    EXPECT_EQ(head.StartupValue(), 0u);
    head.Execute({144, startup, 0});
    EXPECT_EQ(head.StartupValue(), startup);
}

// Each step starts from the state the step before it left, so the order of the commands matters.
// The state is checked through State() and, for the first two states, also through the top byte of
// reply 18, which hosts read.
TEST(CameraHead, StateMachineFollowsTheStateCommands) {
    CameraHead head;
    auto top = [&] { return head.Execute({18, 0, 0})->a >> 24; };
    EXPECT_EQ(top(), 0u);
    head.Execute({160, 0, 0});
    EXPECT_EQ(head.State(), HeadState::RecordReady);
    EXPECT_EQ(top(), 1u);
    head.Execute({161, 0, 0});
    EXPECT_EQ(head.State(), HeadState::Recording);
    head.Execute({162, 0, 0});
    EXPECT_EQ(head.State(), HeadState::Live);
    head.Execute({114, 0x4000000, 3});
    EXPECT_EQ(head.State(), HeadState::Playback);
    EXPECT_EQ(head.PlaybackType(), 3u);
    head.Execute({183, 0, 0});
    EXPECT_EQ(head.State(), HeadState::Live);
    head.Execute({178, 1, 0x1000000});
    EXPECT_EQ(head.State(), HeadState::Playback);
}

// The live thread keeps reading live frames (183 with the send bit) while
// the camera is armed, records or waits for its trigger: the reads leave
// the state alone; only the bare 183 of a mode change goes live.
TEST(CameraHead, LiveFrameReadsLeaveTheRecordingStates) {
    Clock::Instance().UseVirtualTime(true);
    HeadIdentity id;
    id.memoryFrames = 100;
    CameraHead head(id);
    head.Execute({121, 2u << 24, 0});  // end trigger: records until the trigger
    head.Execute({160, 0, 0});
    head.Execute({183, 0, 0x10000});
    // Bits 8 to 15 ask for a reduced picture, here every second row; such a read must leave the
    // state alone too.
    head.Execute({183, 0, 0x10200});
    EXPECT_EQ(head.State(), HeadState::RecordReady);
    head.Execute({161, 0, 0});
    head.Execute({183, 0, 0x10000});
    EXPECT_EQ(head.State(), HeadState::EndlessRecording);
    head.Execute({183, 0, 0});
    EXPECT_EQ(head.State(), HeadState::Live);
    Clock::Instance().UseVirtualTime(false);
}

// A recording runs on the clock as the trigger mode asks: command 161 from
// record ready starts it, 161 while it runs is the trigger, and it ends by
// itself back in live. 100 frames of memory at 1000 frames a second.
TEST(CameraHead, RecordingEndsByItselfInEveryTriggerModeGroup) {
    // With one frame a millisecond, endMs is the last trigger plus the frames still to come.
    // Centre: 300 + (100 - 1 - 50) = 349. Manual counts the trigger frame among its 20, so 40 + 19
    // = 59. Random bursts end at 90 + 25 = 115, as four bursts of 25 fill the memory. Random
    // centre: 40 + (10 - 1 - 5) = 44. The two-stage case takes 2 ms a frame, so 200.
    struct Case {
        const char* name;
        uint32_t mode, count, randomFrames;
        // Milliseconds after the start at which the triggers come (after 161).
        std::vector<uint64_t> triggers;
        HeadState beforeTrigger;
        uint64_t endMs;  // when the camera is live again
    } cases[] = {
        {"start", 0, 0, 0, {}, HeadState::Recording, 100},
        {"two-stage 1/2", 8u << 24 | 1, 0, 0, {}, HeadState::Recording, 200},
        {"end", 2u << 24, 0, 0, {30}, HeadState::EndlessRecording, 30},
        {"centre", 1u << 24, 0, 0, {300}, HeadState::EndlessRecording, 349},
        {"manual, 20 frames from the trigger", 3u << 24, 20, 0, {40}, HeadState::EndlessRecording, 59},
        {"random, bursts of 25", 4u << 24, 0, 25, {0, 30, 60, 90}, HeadState::Recording, 115},
        {"random reset, 2 bursts of 10", 5u << 24 | 2u << 8, 0, 10, {0, 40}, HeadState::Recording, 50},
        {"random centre, 2 events of 10", 6u << 24 | 2u << 8, 0, 10, {20, 40}, HeadState::EndlessRecording, 44},
        {"random manual, 2 events, 3 from the trigger", 7u << 24 | 2u << 8, 3, 10, {5, 10},
         HeadState::EndlessRecording, 12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Clock::Instance().UseVirtualTime(true, 5000);
        HeadIdentity id;
        id.memoryFrames = 100;
        CameraHead head(id);
        head.Execute({136, c.randomFrames, 0});
        head.Execute({121, c.mode, c.count});
        head.Execute({160, 0, 0});
        head.Execute({161, 0, 0});
        EXPECT_EQ(head.State(), c.beforeTrigger);
        uint64_t at = 0;
        for (uint64_t t : c.triggers) {
            if (t == 0) continue;  // the start itself is the first trigger
            // Trigger times count from the start of the recording, so only the difference to the
            // last one is advanced.
            Clock::Instance().AdvanceMs(t - at);
            at = t;
            // Read before the trigger is sent, so a run that ended by itself too early is caught
            // here.
            EXPECT_NE(head.State(), HeadState::Live) << "still recording at " << t << " ms";
            head.Execute({161, 0, 0});
        }
        // In the end mode the last trigger is the end, 30 and 30, so there is no millisecond
        // before it to look at, and the unsigned subtraction below would wrap.
        if (c.endMs > at) {
            // Looking one millisecond before the end and again at the end pins the length to the
            // frame: centre must still record at 348 and be live at 349.
            Clock::Instance().AdvanceMs(c.endMs - at - 1);
            EXPECT_NE(head.State(), HeadState::Live) << "one millisecond before the end";
            EXPECT_EQ(head.Execute({18, 0, 0})->a >> 24, static_cast<uint32_t>(head.State()));
            Clock::Instance().AdvanceMs(1);
        }
        EXPECT_EQ(head.State(), HeadState::Live);
        EXPECT_EQ(head.Execute({18, 0, 0})->a >> 24, 0u);
        Clock::Instance().UseVirtualTime(false);
    }
}

// A camera stopped while it records (162, or record ready left) is live at
// once and keeps what it wrote; a new recording starts afresh.
TEST(CameraHead, StoppedRecordingKeepsWhatWasWritten) {
    Clock::Instance().UseVirtualTime(true, 5000);
    HeadIdentity id;
    id.memoryFrames = 100;
    CameraHead head(id);
    head.Execute({160, 0, 0});
    head.Execute({161, 0, 0});
    Clock::Instance().AdvanceMs(40);
    head.Execute({162, 0, 0});
    EXPECT_EQ(head.State(), HeadState::Live);
    EXPECT_EQ(head.Recording().FramesWritten(), 40u);
    // Well past the 100 ms a full recording would have taken, so a run that went on after the stop
    // would show.
    Clock::Instance().AdvanceMs(500);
    EXPECT_EQ(head.State(), HeadState::Live);
    head.Execute({160, 0, 0});
    head.Execute({161, 0, 0});
    // No time has passed since the new start, so anything but 0 would be left over from the 40
    // frames before.
    EXPECT_EQ(head.Recording().FramesWritten(), 0u);
    Clock::Instance().AdvanceMs(100);
    EXPECT_EQ(head.State(), HeadState::Live);
    EXPECT_EQ(head.Recording().FramesWritten(), 100u);
    Clock::Instance().UseVirtualTime(false);
}

TEST(CameraHead, InjectedFaults) {
    Clock::Instance().UseVirtualTime(true);
    CameraHead head;
    // The head is busy for 100 ms of virtual time and must take commands again exactly when they
    // are over.
    head.SetBusyFor(100);
    EXPECT_FALSE(head.AcceptsCommands());
    Clock::Instance().AdvanceMs(100);
    EXPECT_TRUE(head.AcceptsCommands());

    // Each fault is given a count and uses it up, so the second of two equal commands must be
    // answered normally, with 22 + 48 = 70.
    head.DropReplies(1);
    EXPECT_FALSE(head.Execute({22, 0, 0}));
    EXPECT_TRUE(head.Execute({22, 0, 0}));

    head.CorruptReplyCodes(1);
    EXPECT_NE(head.Execute({22, 0, 0})->code, 70);
    EXPECT_EQ(head.Execute({22, 0, 0})->code, 70);

    head.ForceReplyCode(177, 1);
    EXPECT_EQ(head.Execute({22, 0, 0})->code, 177);
    // Five commands were executed so far, two, two and one. The one whose reply was dropped is
    // logged as well.
    EXPECT_EQ(head.Log().size(), 5u);

    // The count of 2 belongs to code 17 alone: the 22 in between is answered and uses none of it,
    // so the second 17 is still refused and the third gets 17 + 48 = 65.
    head.RejectCode(17, 2);
    EXPECT_NE(head.Execute({17, 0, 0})->code, 65);
    EXPECT_EQ(head.Execute({22, 0, 0})->code, 70) << "other codes are answered";
    EXPECT_NE(head.Execute({17, 0, 0})->code, 65);
    EXPECT_EQ(head.Execute({17, 0, 0})->code, 65);
    Clock::Instance().UseVirtualTime(false);
}

TEST(CameraOutput, FrameCommandsSendByTheTransportsRule) {
    CameraHead head;
    head.SetValue(19, 32 << 16 | 16, 0);
    // Under kSendBit a frame goes out only if bit 16 of b is set, whatever bit 17 says. Under
    // kUnlessRecords 183 sends without any bit, and 178 does unless bit 17 asks for records. Under
    // kNetwork a 178 needs bit 16 again. A command that is no frame request, such as 22, sends
    // nothing.
    struct Case {
        uint16_t code;
        uint32_t b;
        FrameSendRule rule;
        CameraOutputKind kind;
    } cases[] = {
        {183, 0, FrameSendRule::kSendBit, CameraOutputKind::kNone},
        {183, 0x10000, FrameSendRule::kSendBit, CameraOutputKind::kFrame},
        {178, 0x20000, FrameSendRule::kSendBit, CameraOutputKind::kNone},
        {178, 0x30000, FrameSendRule::kSendBit, CameraOutputKind::kFrame},
        {183, 0, FrameSendRule::kUnlessRecords, CameraOutputKind::kFrame},
        {178, 0, FrameSendRule::kUnlessRecords, CameraOutputKind::kFrame},
        {178, 0x20000, FrameSendRule::kUnlessRecords, CameraOutputKind::kNone},
        {22, 0, FrameSendRule::kUnlessRecords, CameraOutputKind::kNone},
        {183, 0x10400, FrameSendRule::kNetwork, CameraOutputKind::kFrame},
        {178, 0x1010000, FrameSendRule::kNetwork, CameraOutputKind::kFrame},
        {178, 0x1020000, FrameSendRule::kNetwork, CameraOutputKind::kNone},
        {178, 0, FrameSendRule::kNetwork, CameraOutputKind::kNone},
    };
    for (const auto& c : cases) {
        // A new selection for each case, so no earlier 178 can influence it.
        RecordSelection selection;
        auto out = CameraHeadOutput(head, selection, {c.code, 5, c.b}, c.rule);
        EXPECT_EQ(out.kind, c.kind) << c.code << " b " << c.b;
        if (c.kind == CameraOutputKind::kFrame) {
            // Only a live read takes bits 8 to 15 as its row step: 0x10400 gives step 4 and 16 / 4
            // = 4 rows, while step 0 keeps 16.
            const uint32_t rows = c.code == 183 && (c.b >> 8 & 0xFF) ? 16 / (c.b >> 8 & 0xFF) : 16;
            // Ten bits a pixel: 32 x 16 pixels make 640 bytes and 4 rows make 160. A width of 32
            // fills whole groups of four, so no padding adds to this.
            EXPECT_EQ(out.bytes.size(), 32u * rows * 10u / 8u) << c.code << " b " << c.b;
        }
    }
}

TEST(CameraOutput, MovingLivePictureTakesTheLiveFrameCountAsSeed) {
    HeadIdentity still;
    still.width = 8;
    still.height = 4;
    HeadIdentity moving = still;
    moving.movingLive = true;
    for (const bool move : {false, true}) {
        CameraHead head(move ? moving : still);
        head.SetValue(19, 8u << 16 | 4u, 0);
        RecordSelection selection;
        for (uint32_t n = 0; n < 3; ++n) {
            auto out = CameraHeadOutput(head, selection, {183, 0, 0x10000}, FrameSendRule::kSendBit);
            EXPECT_EQ(out.bytes, PackPixels10(FramePixels(8, 4, move ? n : 0))) << "live frame " << n;
        }
        // Recorded frames keep their own seed.
        auto recorded = CameraHeadOutput(head, selection, {178, 2, 0x10000}, FrameSendRule::kSendBit);
        EXPECT_EQ(recorded.bytes, PackPixels10(FramePixels(8, 4, RecordedFrameSeed(2, 0x10000))));
    }
}

// Four pixels go into five bytes, least significant bits first; a last
// group of fewer is padded with zeros, and bits above the tenth are dropped.
TEST(CameraOutput, PixelsPackTenBitsFourIntoFiveBytes) {
    const std::vector<uint16_t> pixels = {1, 2, 3, 1023, 512};
    // The first four values trace as 1; 2 << 2 = 8; 3 << 4 = 48; the low two bits of 1023 at the
    // top of the fourth byte, 0xC0; its other eight, 0xFF. The lone 512 has only bit 9 set, which
    // is bit 1 of its second byte, and three zero bytes complete the group.
    EXPECT_EQ(PackPixels10(pixels), (std::vector<uint8_t>{1, 8, 48, 0xC0, 0xFF, 0, 2, 0, 0, 0}));
    const std::vector<uint16_t> wide = {0xFFFF};
    EXPECT_EQ(PackPixels10(wide), (std::vector<uint8_t>{0xFF, 3, 0, 0, 0}));
}

// The direct packer gives the bytes of the pixel-by-pixel pattern for row
// widths on and off a group of four, reduced live rows and seeds that wrap
// the 10-bit value, also into a buffer left over from a larger or smaller
// frame.
TEST(CameraOutput, DirectPackMatchesThePackedPattern) {
    // PackPixels10 takes the pixels as one flat run, so with a width of 6 a group of four reaches
    // across the end of a row. Heights that the step does not divide are cut: 9 rows at step 4
    // give 2. Step 0 counts as 1, and seed 4000 starts at 4000 & 1023 = 928.
    struct Case {
        uint32_t width, height, seed, rowStep;
    } cases[] = {{1024, 8, 0, 1},   {1024, 16, 1021, 2}, {1024, 9, 4000, 4}, {512, 6, 1023, 1}, {16, 3, 7, 1},
                 {8, 4, 3, 0},      {6, 5, 1022, 1},     {1, 3, 5, 1},       {1023, 2, 2, 1},   {1000, 7, 999, 3}};
    // Filled with a value other than zero, and kept through the whole loop, so bytes left from an
    // earlier frame would spoil the comparison.
    std::vector<uint8_t> reused(3, 0xEE);
    for (const Case& c : cases) {
        const auto expected = PackPixels10(FramePixels(c.width, c.height, c.seed, c.rowStep));
        std::vector<uint8_t> fresh;
        PackFramePattern10(c.width, c.height, c.seed, c.rowStep, fresh);
        EXPECT_EQ(fresh, expected) << c.width << " x " << c.height << " seed " << c.seed << " step " << c.rowStep;
        PackFramePattern10(c.width, c.height, c.seed, c.rowStep, reused);
        EXPECT_EQ(reused, expected) << c.width << " x " << c.height << " reused";
    }
}

// A reused output carries each new frame in full, and a command that sends
// nothing says so by its kind.
TEST(CameraOutput, ReusedOutputCarriesEachFrame) {
    HeadIdentity id;
    id.width = 32;
    id.height = 16;
    id.movingLive = true;
    CameraHead head(id);
    head.SetValue(19, 32u << 16 | 16u, 0);
    RecordSelection selection;
    CameraOutput out;
    // The middle frame has every second row, 320 bytes between two of 640, so the buffer has to
    // shrink and then grow again.
    for (uint32_t n = 0; n < 3; ++n) {
        CameraHeadOutput(head, selection, {183, 0, 0x10000 | (n == 1 ? 2u << 8 : 0u)}, FrameSendRule::kSendBit, out);
        EXPECT_EQ(out.kind, CameraOutputKind::kFrame);
        EXPECT_EQ(out.bytes, PackPixels10(FramePixels(32, 16, n, n == 1 ? 2 : 1))) << "live frame " << n;
    }
    CameraHeadOutput(head, selection, {183, 0, 0}, FrameSendRule::kSendBit, out);
    EXPECT_EQ(out.kind, CameraOutputKind::kNone);
}

TEST(CameraOutput, RecordsFollowTheLastSelection) {
    CameraHead head;
    RecordSelection selection;
    // Bit 17 asks for records, so this command sends no frame and only notes frame 7 and partition
    // 1 in the selection.
    CameraHeadOutput(head, selection, {178, 7, 0x20000 | 1u << 24}, FrameSendRule::kUnlessRecords);
    auto out = CameraHeadOutput(head, selection, {184, 2, 0}, FrameSendRule::kUnlessRecords);
    ASSERT_EQ(out.kind, CameraOutputKind::kFrameRecords);
    ASSERT_EQ(out.bytes.size(), 2 * kFrameRecordBytes);
    // The two records are for frames 7 and 8. The second has seed 8 + 64 * 1 = 72, as the event
    // block is 0; the partition must come from the noted request.
    auto second = FrameRecord(RecordedFrameSeed(8, 0x20000 | 1u << 24));
    EXPECT_TRUE(std::equal(second.begin(), second.end(), out.bytes.begin() + kFrameRecordBytes));
}

TEST(CameraOutput, NetworkRecordsCarryTwoWordsASample) {
    CameraHead head;
    RecordSelection selection;
    // Partition 2 adds 128, so the records for frames 3 and 4 have seeds 131 and 132.
    const uint32_t request = 0x20000 | 2u << 24;
    CameraHeadOutput(head, selection, {178, 3, request}, FrameSendRule::kNetwork);
    auto out = CameraHeadOutput(head, selection, {184, 2, 0}, FrameSendRule::kNetwork);
    ASSERT_EQ(out.kind, CameraOutputKind::kFrameRecords);
    ASSERT_EQ(out.bytes.size(), 2 * kNetworkFrameRecordBytes);
    // Puts the four bytes together by hand, lowest first, so the result does not depend on the
    // byte order or alignment of the machine running the test.
    auto word = [&out](size_t record, size_t w) {
        const uint8_t* p = out.bytes.data() + record * kNetworkFrameRecordBytes + 4 * w;
        return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    };
    for (size_t r = 0; r < 2; ++r) {
        const uint32_t seed = RecordedFrameSeed(3 + static_cast<uint32_t>(r), request);
        for (uint32_t k = 0; k < 10; ++k) {
            // The input word is stored bit-reversed. Turned back, bits 0 to 5 are the digital
            // channels and bits 6 to 15 analog channel C: for seed 131 and sample 0 that is 3 and
            // 131.
            const uint32_t inputs = ReverseBits32(word(r, 2 * k));
            EXPECT_EQ(inputs & 0x3F, (seed + k) & 0x3F) << "record " << r << " sample " << k;
            EXPECT_EQ(inputs >> 6 & 0x3FF, seed & 0x3FF);
            // The second input word (time-code bits) as the full record has it.
            const auto full = FrameRecord(seed);
            // Word 10k + 5 of the full record starts at byte 40k + 20. It is compared as stored,
            // since the second input word is not reversed.
            const uint8_t* w5 = full.data() + 40 * k + 20;
            const uint32_t second =
                uint32_t(w5[0]) | uint32_t(w5[1]) << 8 | uint32_t(w5[2]) << 16 | uint32_t(w5[3]) << 24;
            EXPECT_EQ(word(r, 2 * k + 1), second) << "time-code bits";
        }
    }
}

}  // namespace
}  // namespace kdx::sim
