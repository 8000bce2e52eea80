// TRVA and IRIG per-frame records: the raw transfers, their decoding in the
// byte form and the word forms (400-byte and the Ethernet module's 80-byte
// record), the IRIG carry and borrow, and time codes from the captured
// trigger time.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "transfer_camera.h"

namespace {

using transfer_test::TestCamera;

// Checks the TRVA and IRIG decoders by building records bit by bit and comparing the decoded
// values with hand-computed ones. A test fills `record_`, calls `Prepare` to set the camera kind
// and hook the record up to the scripted device, then calls a transfer and inspects both the
// result and the logged driver calls. Layout depends on the device kind and on the interface, so
// the same samples are packed in several ways. `TimeCodeTest` builds on this fixture with a
// simulated IRIG board, whose captured trigger time is shifted by frame distance over record rate.
class TrvaIrigTest : public transfer_test::TransferCameraTest {
protected:
    // A camera of the given kind with TRVA and IRIG, 100 frames, Start
    // trigger; records come from `record`.
    void Prepare(TestCamera& camera, int deviceType) {
        camera.Params().DeviceType = deviceType;
        camera.Params().HaveTRVA = 1;
        camera.Params().HaveIRIG = 1;
        int count = 0;
        ASSERT_EQ(camera.GetMaxFrame(count), ZVC_SUCCESS);
        // The lambda holds the fixture and copies `record_` when a transfer asks for it, so a test
        // may still change the record after `Prepare` and the next transfer sees the new bytes.
        scripted::Camera(1).FrameData(
            [this](int, int, int) { return std::vector<uint8_t>(record_.begin(), record_.end()); });
        // Drops what the setup itself logged, so a later call count covers only the test's own
        // transfers, also when `Prepare` runs again inside a loop.
        scripted::ClearCalls();
    }

    // Stores the word little-endian: 0x12345678 at index 1 puts 78 56 34 12 into bytes 4 to 7. The
    // index must stay below 100, the number of words in the record.
    void PutWord(int index, uint32_t word) {
        for (int i = 0; i < 4; ++i) record_[4 * index + i] = static_cast<uint8_t>(word >> (8 * i));
    }

    // Sized for the larger layout, ten samples of ten words; the Ethernet tests use just the first
    // 80 bytes.
    std::array<uint8_t, 400> record_{};
};

// ---------------------------------------------------------------------------
// Bit reversal

TEST(BitReversalTest, KnownValuesAndInvolution) {
    EXPECT_EQ(CCameraControl::ReverseBits8(0x01), 0x80);
    // An asymmetric pattern: 0100 0111 read backwards is 1110 0010. A mere nibble swap would give
    // 0x74 and fail here.
    EXPECT_EQ(CCameraControl::ReverseBits8(0x47), 0xE2);
    EXPECT_EQ(CCameraControl::ReverseBits8(0xF0), 0x0F);
    EXPECT_EQ(CCameraControl::ReverseBits32(0x00000001u), 0x80000000u);
    EXPECT_EQ(CCameraControl::ReverseBits32(0x12345678u), 0x1E6A2C48u);
    for (uint32_t v : {0u, 0xFFFFFFFFu, 0xDEADBEEFu, 0x00FF00F1u}) {
        EXPECT_EQ(CCameraControl::ReverseBits32(CCameraControl::ReverseBits32(v)), v);
    }
    // The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would never
    // end.
    for (int v = 0; v < 256; ++v) {
        const auto b = static_cast<uint8_t>(v);
        EXPECT_EQ(CCameraControl::ReverseBits8(CCameraControl::ReverseBits8(b)), b);
    }
}

// ---------------------------------------------------------------------------
// TRVA

TEST_F(TrvaIrigTest, ByteFormTrvaDecodesTheKnownSample) {
    TestCamera camera;
    // Samples as the decoder sees them after bit reversal: b0 digital, b2/b3
    // channel A (low, high), b4/b5 channel B.
    const uint8_t logical[2][6] = {
        {0xFF, 0x00, 0xFF, 0x47, 0x00, 0x01},  // A: 0x3FF, sign, range 1; B: 256, range 0
        {0x15, 0x00, 0x00, 0x04, 0x05, 0x80},  // A: 0, sign -> -1024, range 0; B: 5, range 2
    };
    // Samples are packed six bytes apart and alternate between the two patterns, so sample 8 must
    // equal sample 0. Bytes are reversed one at a time here, not as 32-bit words.
    for (int k = 0; k < 10; ++k) {
        for (int j = 0; j < 6; ++j) {
            record_[6 * k + j] = CCameraControl::ReverseBits8(logical[k % 2][j]);
        }
    }
    // The four kinds share the low byte 0x0B and differ only in bits 8 and 24; they must decode
    // alike.
    for (int type : {11, 267, 0x100000B, 0x100010B}) {
        SCOPED_TRACE(type);
        Prepare(camera, type);
        TRVA_PARAMS out;
        // A nonzero fill proves that the decoder itself writes the zeros expected in channels C
        // and D, which this form does not carry.
        std::memset(&out, 0x5A, sizeof out);
        ASSERT_EQ(camera.TransferTRVA(4, out), ZVC_SUCCESS);
        // Only the low six bits of the digital byte count, so 0xFF gives 0x3F.
        EXPECT_EQ(out.digital[0], 0x3F);
        // The sign bit subtracts 1024: 0x3FF becomes 1023 - 1024 = -1, and range 1 scales by 0.01.
        // Range 0 scales by 0.1, so 256 reads 25.6, and range 2 leaves the 5 of the second sample
        // as it is.
        EXPECT_FLOAT_EQ(out.analogA[0], -0.01f);
        EXPECT_FLOAT_EQ(out.analogB[0], 25.6f);
        EXPECT_EQ(out.digital[1], 0x15);
        EXPECT_FLOAT_EQ(out.analogA[1], -102.4f);
        EXPECT_FLOAT_EQ(out.analogB[1], 5.0f);
        for (int k = 0; k < 10; ++k) {
            EXPECT_EQ(out.analogC[k], 0.0f);
            EXPECT_EQ(out.analogD[k], 0.0f);
        }
        EXPECT_FLOAT_EQ(out.analogA[8], -0.01f);

        const auto calls = scripted::CallsOf(DP_TRANSFER_TRVA);
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].a, 5);  // device frame of inner 4 with T = 0
        EXPECT_EQ(calls[0].b, 0);
        // The current frame is kept in inner numbering, so it is 4 although the device was asked
        // for 5.
        EXPECT_EQ(camera.Frames().Current, 4);
    }
}

// One word-form channel: 10 value bits, sign, 2 range bits.
uint32_t Channel(uint32_t value, uint32_t sign, uint32_t range) {
    // Masks keep an oversized argument from spilling into the neighbouring field. Example: value
    // 100, sign 1, range 3 gives 0x64 | 0x400 | 0x1800 = 0x1C64, thirteen bits in total.
    return (value & 0x3FF) | (sign & 1) << 10 | (range & 3) << 11;
}

// The decoded values of the word-form test samples.
struct WordSample {
    uint32_t w0, w1;  // as the decoder sees them (after reversal)
};

WordSample MakeWordSample(int k) {
    // Fills the word completely: digital in bits 0-5, channel C in 6-18, channel D in 19-31. With
    // k at most 9, the digital value fits its six bits and k * 10 fits the ten value bits.
    const uint32_t w0 = static_cast<uint32_t>(k) | Channel(static_cast<uint32_t>(k) * 10, 0, 2) << 6 |
                        Channel(1023, 1, 1) << 19;
    // Channel A takes bits 0-12 and channel B bits 13-25. After reversal the low six bits of the
    // stored word stay clear, and the IRIG group travels in bits 0-4 of that same word.
    const uint32_t w1 = Channel(5, 0, 0) | Channel(100, 1, 3) << 13;
    return {w0, w1};
}

// Must match the constants in `MakeWordSample`. Channel B is 100 - 1024 = -924 with range 3, which
// scales by 1 just as range 2 does for channel C; channel A is 5 at range 0, hence 0.5.
void ExpectWordSamples(const TRVA_PARAMS& out) {
    for (int k = 0; k < 10; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(out.digital[k], k);
        EXPECT_FLOAT_EQ(out.analogC[k], static_cast<float>(k * 10));
        EXPECT_FLOAT_EQ(out.analogD[k], -0.01f);
        EXPECT_FLOAT_EQ(out.analogA[k], 0.5f);
        EXPECT_FLOAT_EQ(out.analogB[k], -924.0f);
    }
}

TEST_F(TrvaIrigTest, WordFormTrvaUsesTheFourHundredByteLayout) {
    TestCamera camera;
    for (int k = 0; k < 10; ++k) {
        const WordSample s = MakeWordSample(k);
        // The whole word is reversed, then stored little-endian. Sample k owns words 10k to 10k+9
        // and uses only the first and the sixth, so the last word read is 95.
        PutWord(10 * k, CCameraControl::ReverseBits32(s.w0));
        PutWord(10 * k + 5, CCameraControl::ReverseBits32(s.w1));
        // Words the decoder must not read.
        for (int other : {1, 2, 3, 4, 6, 7, 8, 9}) PutWord(10 * k + other, 0xFFFFFFFFu);
    }
    for (int type : {20, 21, 22, 23, 33, 34}) {
        SCOPED_TRACE(type);
        Prepare(camera, type);
        TRVA_PARAMS out{};
        ASSERT_EQ(camera.TransferTRVA(0, out), ZVC_SUCCESS);
        ExpectWordSamples(out);
    }
}

TEST_F(TrvaIrigTest, WordFormTrvaOverEthernetUsesTheEightyByteLayout) {
    TestCamera camera(IT_ETHERNET);
    // Confirms the interface first, because kind 21 is also decoded with the 400-byte layout in
    // the test above; here only the interface selects the shorter one.
    int type = 0;
    ASSERT_EQ(camera.GetInterfaceType(type), ZVC_SUCCESS);
    ASSERT_EQ(type, IT_ETHERNET);
    record_.fill(0xFF);  // nothing past 80 bytes may be read
    for (int k = 0; k < 10; ++k) {
        const WordSample s = MakeWordSample(k);
        // Pairs are packed without gaps: sample 9 ends at word 19, which is byte 79.
        PutWord(2 * k, CCameraControl::ReverseBits32(s.w0));
        PutWord(2 * k + 1, CCameraControl::ReverseBits32(s.w1));
    }
    Prepare(camera, 21);
    TRVA_PARAMS out{};
    ASSERT_EQ(camera.TransferTRVA(0, out), ZVC_SUCCESS);
    ExpectWordSamples(out);
    EXPECT_EQ(scripted::CallsOf(DP_TRANSFER_TRVA).at(0).module, "QloxEth");
}

TEST_F(TrvaIrigTest, TrvaAndIrigRefusals) {
    TestCamera camera;
    Prepare(camera, 21);
    TRVA_PARAMS trva{};
    IRIGLIB_TIMECODE tc{};
    std::vector<uint8_t> raw(400);

    // Kinds without a record layout: -16 before any exchange.
    camera.Params().DeviceType = 10;
    // A kind without a layout gives the TRVA code from both decoders, while a cleared `HaveIRIG`
    // further down gives `ZVC_NO_IRIG`.
    EXPECT_EQ(camera.TransferTRVA(0, trva), ZVC_NO_TRVA);
    EXPECT_EQ(camera.TransferIRIG(0, tc), ZVC_NO_TRVA);
    camera.Params().DeviceType = 21;

    // With 100 frames and the Start trigger the inner numbers run from 0 to 99, so 100 is the
    // first one refused.
    EXPECT_EQ(camera.TransferTRVA(100, raw.data()), ZVC_OUT_OF_RANGE);
    EXPECT_EQ(camera.TransferIRIG(100, raw.data()), ZVC_OUT_OF_RANGE);
    EXPECT_EQ(camera.TransferTRVA(100, trva), ZVC_OUT_OF_RANGE);

    camera.Params().HaveTRVA = 0;
    camera.Params().HaveIRIG = 0;
    EXPECT_EQ(camera.TransferTRVA(0, raw.data()), ZVC_NO_TRVA);
    EXPECT_EQ(camera.TransferTRVA(0, trva), ZVC_NO_TRVA);
    EXPECT_EQ(camera.TransferIRIG(0, raw.data()), ZVC_NO_IRIG);
    EXPECT_EQ(camera.TransferIRIG(0, tc), ZVC_NO_IRIG);
    // Covers the refusals above together: none of them may have reached the driver.
    EXPECT_TRUE(scripted::CallsOf(DP_TRANSFER_TRVA).empty());
    EXPECT_TRUE(scripted::CallsOf(DP_TRANSFER_IRIG).empty());

    // The raw transfers take any answer but busy as success, so a refusal
    // still decodes; only a module busy past five seconds fails.
    camera.Params().HaveTRVA = 1;
    camera.Params().HaveIRIG = 1;
    scripted::Camera(1).Answer(DP_TRANSFER_TRVA, DP_RESULT_UNSUPPORTED);
    // Inner -1 is accepted as the live image; the usual step from inner to device number turns it
    // into 0.
    EXPECT_EQ(camera.TransferTRVA(-1, raw.data()), ZVC_SUCCESS);
    EXPECT_EQ(scripted::CallsOf(DP_TRANSFER_TRVA).back().a, 0);  // live
    scripted::Camera(1).MessageBusy(DP_TRANSFER_IRIG, 6000, 100);
    EXPECT_EQ(camera.TransferIRIG(3, tc), ZVC_TIMEOUT);
}

// ---------------------------------------------------------------------------
// IRIG decoding

// The five-bit IRIG groups of one time code: the second is given as the
// time code's own digits (the decoder adds one).
std::array<uint32_t, 10> IrigGroups(int day, int hour, int minute, int secondDigits, int ms, int us) {
    std::array<uint32_t, 10> s{};
    // A decimal digit may straddle two five-bit groups. For day 123 the tens digit 2 is split into
    // 1 in group 0 and a low bit of 0 in group 1, giving 1 << 3 | 1 = 9 and then 3.
    const int dayTens = day % 100 / 10;
    s[0] = static_cast<uint32_t>((day / 100) << 3 | dayTens / 2);
    s[1] = static_cast<uint32_t>((dayTens % 2) << 4 | day % 10);
    const int hourUnits = hour % 10;
    s[2] = static_cast<uint32_t>((hour / 10) << 3 | hourUnits / 2);
    const int minuteUnits = minute % 10;
    // Three digits meet here: the low bit of the hour units in bit 4, the minute tens in bits 1-3
    // and the top bit of the minute units in bit 0. For 12:34 that is 0 | 3 << 1 | 0 = 6.
    s[3] = static_cast<uint32_t>((hourUnits % 2) << 4 | (minute / 10) << 1 | minuteUnits / 8);
    const int secondTens = secondDigits / 10;
    s[4] = static_cast<uint32_t>((minuteUnits % 8) << 2 | secondTens / 2);
    s[5] = static_cast<uint32_t>((secondTens % 2) << 4 | secondDigits % 10);
    // Milliseconds and microseconds are plain binary, not digits, in ten bits each: 789 splits
    // into 24 and 21, since 24 * 32 + 21 = 789. Values up to 999 fit.
    s[6] = static_cast<uint32_t>(ms >> 5);
    s[7] = static_cast<uint32_t>(ms & 31);
    s[8] = static_cast<uint32_t>(us >> 5);
    s[9] = static_cast<uint32_t>(us & 31);
    return s;
}

// Compares only the fields the decoders fill; a test that cares about year, month or day checks
// them itself.
void ExpectTime(const IRIGLIB_TIMECODE& tc, int day, int hour, int minute, int second, int us) {
    EXPECT_EQ(tc.dayOfYear, day);
    EXPECT_EQ(tc.hour, hour);
    EXPECT_EQ(tc.minute, minute);
    EXPECT_EQ(tc.second, second);
    EXPECT_EQ(tc.microseconds, us);
}

TEST_F(TrvaIrigTest, ByteFormIrigIsBigEndianWithoutCarry) {
    TestCamera camera;
    // Six 16-bit fields, high byte first: 0x016D is day 365, then 23, 59, 60, 0x0315 = 789 ms and
    // 0x0141 = 321 us. The second is taken as it stands, without the added one of the word form.
    const uint8_t r[12] = {0x01, 0x6D, 0, 23, 0, 59, 0, 60, 0x03, 0x15, 0x01, 0x41};
    std::memcpy(record_.data(), r, sizeof r);
    Prepare(camera, 11);
    IRIGLIB_TIMECODE tc{};
    tc.year = 2024;
    tc.month = 7;
    tc.day = 9;
    ASSERT_EQ(camera.TransferIRIG(2, tc), ZVC_SUCCESS);
    ExpectTime(tc, 365, 23, 59, 60, 789 * 1000 + 321);  // no carry in this form
    EXPECT_EQ(tc.year, 2024);  // the library's own fields are left alone
    EXPECT_EQ(tc.month, 7);
    EXPECT_EQ(tc.day, 9);
    EXPECT_EQ(scripted::CallsOf(DP_TRANSFER_IRIG).at(0).a, 3);
}

TEST_F(TrvaIrigTest, WordFormIrigDecodesAKnownRecord) {
    TestCamera camera;
    // Day 123, 12:34, second digits 55, 789 ms 321 us, as the camera
    // delivers it in word 10k+5 of each sample, bits 0-4, upper bits noise.
    const uint32_t groups[10] = {9, 3, 9, 6, 18, 21, 24, 21, 10, 1};
    // Unlike the TRVA words, these are stored without bit reversal. The noise leaves the low byte
    // free, so a decoder that failed to mask to five bits would give a wrong time.
    for (int k = 0; k < 10; ++k) PutWord(10 * k + 5, 0xABCDEF00u | groups[k]);
    Prepare(camera, 21);
    IRIGLIB_TIMECODE tc{};
    ASSERT_EQ(camera.TransferIRIG(0, tc), ZVC_SUCCESS);
    ExpectTime(tc, 123, 12, 34, 56, 789321);
    // Group 4 mixes minute units and second tens: 4 << 2 | 5 / 2 = 18.
    EXPECT_EQ(IrigGroups(123, 12, 34, 55, 789, 321)[4], groups[4]);  // the encoder agrees
}

struct IrigWordCase {
    const char* name;
    int deviceType;
    int day, hour, minute, secondDigits;
    int period;      // CP_FRAME_PERIOD, -1 when refused
    int irigOffset;  // CP_IRIG_OFFSET, when the camera has an offset
    bool haveOffset;
    int eDay, eHour, eMinute, eSecond, eUs;
};

TEST_F(TrvaIrigTest, WordFormIrigCarriesAndAppliesOffsets) {
    // Each row starts at 500 us, and the decoder adds one second before carries and offsets.
    // "Period plus offset" adds 1000 + 999000 us, exactly one second, so digits 3 become 5 with
    // 500 us left. "Offset -1 ms" takes 4 s 500 us back to 3 s 999500 us. A refused period leaves
    // the time unshifted and the transfer still succeeds.
    const IrigWordCase cases[] = {
        {"plain", 21, 10, 1, 2, 3, -1, 0, false, 10, 1, 2, 4, 500},
        {"second 60", 21, 10, 1, 2, 59, -1, 0, false, 10, 1, 3, 0, 500},
        {"end of year", 20, 366, 23, 59, 59, -1, 0, false, 0, 0, 0, 0, 500},
        {"offset -1 ms", 22, 10, 1, 2, 3, -1, -1000, true, 10, 1, 2, 3, 999500},
        {"offset ignored without flag", 23, 10, 1, 2, 3, -1, -1000, false, 10, 1, 2, 4, 500},
        {"frame period", 33, 10, 1, 2, 59, 2000, 0, false, 10, 1, 3, 0, 2500},
        {"period plus offset", 34, 10, 1, 2, 3, 1000, 999000, true, 10, 1, 2, 5, 500},
        {"period refused", 33, 10, 1, 2, 3, -1, 0, false, 10, 1, 2, 4, 500},
    };
    for (const IrigWordCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Properties scripted for one case must not leak into the next, so the script is reset
        // before a new camera is built.
        scripted::Reset();
        TestCamera camera;
        record_.fill(0);
        const auto s = IrigGroups(c.day, c.hour, c.minute, c.secondDigits, 0, 500);
        for (int k = 0; k < 10; ++k) PutWord(10 * k + 5, s[static_cast<size_t>(k)]);
        scripted::Camera cam(1);
        if (c.period >= 0) cam.Property(CP_FRAME_PERIOD, c.period);
        // The offset property is sign and magnitude, not two's complement: -1000 is passed as
        // 0x800003E8.
        const uint32_t magnitude = static_cast<uint32_t>(c.irigOffset < 0 ? -c.irigOffset : c.irigOffset);
        cam.Property(CP_IRIG_OFFSET,
                     static_cast<int>(c.irigOffset < 0 ? 0x80000000u | magnitude : magnitude));
        camera.ParamsEx().HaveIrigOffset = c.haveOffset ? 1 : 0;
        Prepare(camera, c.deviceType);
        IRIGLIB_TIMECODE tc{};
        ASSERT_EQ(camera.TransferIRIG(0, tc), ZVC_SUCCESS);
        ExpectTime(tc, c.eDay, c.eHour, c.eMinute, c.eSecond, c.eUs);
        // The offset is read exactly once when the flag is set and not at all otherwise, even
        // though the scripted camera would answer.
        EXPECT_EQ(scripted::CallsOf(DP_GET_PROPERTY, CP_IRIG_OFFSET).size(), c.haveOffset ? 1u : 0u);
    }
}

TEST_F(TrvaIrigTest, WordFormIrigOverEthernetReadsTheSecondWordOfEachPair) {
    TestCamera camera(IT_ETHERNET);
    record_.fill(0xFF);
    const auto s = IrigGroups(200, 8, 15, 29, 100, 7);
    for (int k = 0; k < 10; ++k) {
        // A zero first word tells the two words apart: decoding from it would lose the time.
        PutWord(2 * k, 0);
        PutWord(2 * k + 1, s[static_cast<size_t>(k)]);
    }
    // No frame period is scripted, so kind 33 must give the same time as kind 21.
    for (int type : {21, 33}) {
        SCOPED_TRACE(type);
        Prepare(camera, type);
        IRIGLIB_TIMECODE tc{};
        ASSERT_EQ(camera.TransferIRIG(0, tc), ZVC_SUCCESS);
        ExpectTime(tc, 200, 8, 15, 30, 100007);
    }
}

// ---------------------------------------------------------------------------
// Carry and borrow

struct CarryCase {
    const char* name;
    int day, hour, minute, second, us;
    int offset;
    int eDay, eHour, eMinute, eSecond, eUs;
};

TEST_F(TrvaIrigTest, Irig60SecondCarryAndOffsetBorrow) {
    // Second 60 is folded into the next minute and the offset is applied within the same call.
    // Rolling over from day 366 by second 60 alone gives day 0, whereas a carry caused by the
    // offset gives day 1. Largest offset: 999999 + 999999 = 1999998 us, one second carried and
    // 999998 left.
    const CarryCase cases[] = {
        {"second 60 carries", 100, 10, 20, 60, 5, 0, 100, 10, 21, 0, 5},
        {"23:59:60 on the last day", 366, 23, 59, 60, 0, 0, 0, 0, 0, 0, 0},
        {"valid time unchanged", 100, 10, 20, 30, 5, 0, 100, 10, 20, 30, 5},
        {"borrow at the year start", 0, 0, 0, 0, 0, -1, 365, 23, 59, 59, 999999},
        {"borrow within a minute", 5, 1, 1, 1, 0, -1, 5, 1, 1, 0, 999999},
        {"carry across the year", 366, 23, 59, 59, 999999, 1, 1, 0, 0, 0, 0},
        {"offset inside the second", 5, 1, 2, 60, 100, 50, 5, 1, 3, 0, 150},
        {"largest offset", 5, 1, 2, 3, 999999, 999999, 5, 1, 2, 4, 999998},
    };
    TestCamera camera;
    for (const CarryCase& c : cases) {
        SCOPED_TRACE(c.name);
        IRIGLIB_TIMECODE tc{};
        tc.dayOfYear = c.day;
        tc.hour = static_cast<uint8_t>(c.hour);
        tc.minute = static_cast<uint8_t>(c.minute);
        tc.second = static_cast<uint8_t>(c.second);
        tc.microseconds = c.us;
        // Changes the time code in place and needs no record or transfer, so one camera serves all
        // cases.
        camera.ConvertIrig60secTo0sec(tc, c.offset);
        ExpectTime(tc, c.eDay, c.eHour, c.eMinute, c.eSecond, c.eUs);
    }
}

// ---------------------------------------------------------------------------
// Time codes from the captured trigger time

class TimeCodeTest : public TrvaIrigTest {
protected:
    // A camera out of live with IRIG recording on, the trigger at inner 50,
    // and a board that captured 10:00:00.000500 of day 42.
    void PrepareBoard(TestCamera& camera, int recordRate) {
        transfer_test::UseIrigBoard(true);
        IRIGLIB_TIMECODE captured{};
        captured.dayOfYear = 42;
        captured.hour = 10;
        captured.microseconds = 500;
        IrigSimSetCapturedTime(&captured);
        Prepare(camera, 21);
        camera.Params().TriggerMode = TRIGGER_CENTER;
        int count = 0;
        // `Prepare` asked for the frame range under the Start trigger; it is asked for again now
        // that the trigger sits in the middle.
        ASSERT_EQ(camera.GetMaxFrame(count), ZVC_SUCCESS);
        camera.Params().RecordRate = recordRate;
        camera.Params().EnableIRIG = 1;
        camera.Params().Live = 0;
        IRIGLIB_TIMECODE tc{};
        // Establishes that the board path works before a test relies on it, so a setup failure
        // shows here.
        ASSERT_EQ(camera.GetCapturedIRIGTime(tc), ZVC_SUCCESS);
        ExpectTime(tc, 42, 10, 0, 0, 500);
    }
};

TEST_F(TimeCodeTest, FramesAroundTheTriggerBorrowAndCarry) {
    TestCamera camera;
    PrepareBoard(camera, 1000);
    IRIGLIB_TIMECODE tc{};
    ASSERT_EQ(camera.GetTimeCodeFromFrame(tc, 50, 1), ZVC_SUCCESS);
    ExpectTime(tc, 42, 10, 0, 0, 500);  // the trigger frame itself

    // One frame before the trigger at 1000 frames per second is -1000 us; 500 - 1000 is negative
    // and borrows through second, minute and hour. Frame 99 is 49 frames later: 49000 + 500 =
    // 49500 us.
    ASSERT_EQ(camera.GetTimeCodeFromFrame(tc, 49, 1), ZVC_SUCCESS);
    ExpectTime(tc, 42, 9, 59, 59, 999500);  // one millisecond earlier

    ASSERT_EQ(camera.GetTimeCodeFromFrame(tc, 99, 1), ZVC_SUCCESS);
    ExpectTime(tc, 42, 10, 0, 0, 49500);

    // At one frame per second the distance spans many whole seconds, beyond the single-second
    // borrow of the previous step.
    camera.Params().RecordRate = 1;
    ASSERT_EQ(camera.GetTimeCodeFromFrame(tc, 0, 1), ZVC_SUCCESS);
    ExpectTime(tc, 42, 9, 59, 10, 500);  // 50 s earlier
    // With the board in use the time is computed, and no per-frame record is fetched from the
    // camera.
    EXPECT_TRUE(scripted::CallsOf(DP_TRANSFER_IRIG).empty());
}

TEST_F(TimeCodeTest, UnknownRecordRateGivesTheTriggerTime) {
    TestCamera camera;
    PrepareBoard(camera, 0);
    IRIGLIB_TIMECODE tc{};
    // Frame 10 lies 40 frames before the trigger, but a rate of zero gives no frame duration, so
    // no shift is applied and the call still succeeds.
    ASSERT_EQ(camera.GetTimeCodeFromFrame(tc, 10, 1), ZVC_SUCCESS);
    ExpectTime(tc, 42, 10, 0, 0, 500);
}

TEST_F(TimeCodeTest, RefusalsAndTheCameraPath) {
    TestCamera camera;
    PrepareBoard(camera, 1000);
    IRIGLIB_TIMECODE tc{};
    camera.Params().Live = 1;
    // Each refusal changes one condition and restores it before the next, so the status belongs to
    // that condition alone. IRIG recording switched off gives `ZVC_FAILED`, a camera without IRIG
    // gives `ZVC_NOT_SUPPORTED`.
    EXPECT_EQ(camera.GetTimeCodeFromFrame(tc, 50, 1), ZVC_WRONG_STATE);
    camera.Params().Live = 0;
    EXPECT_EQ(camera.GetTimeCodeFromFrame(tc, 50, 2), ZVC_NOT_SUPPORTED);
    camera.Params().EnableIRIG = 0;
    EXPECT_EQ(camera.GetTimeCodeFromFrame(tc, 50, 1), ZVC_FAILED);
    camera.Params().EnableIRIG = 1;
    camera.Params().HaveIRIG = 0;
    EXPECT_EQ(camera.GetTimeCodeFromFrame(tc, 50, 1), ZVC_NOT_SUPPORTED);
    camera.Params().HaveIRIG = 1;

    // A failing capture read leaves the caller's time code alone.
    IrigSimSetCapturedTimeError(7);
    // A marker different from the captured hour 10, so an overwrite by the failing read would
    // show.
    tc.hour = 3;
    EXPECT_EQ(camera.GetCapturedIRIGTime(tc), ZVC_FAILED);
    EXPECT_EQ(tc.hour, 3);

    // Without the board the camera's own record is decoded.
    kdx::zvc::IrigBoardFlag() = 0;
    // The captured time exists only with the board, so this call refuses, while the per-frame call
    // below falls back to the camera.
    EXPECT_EQ(camera.GetCapturedIRIGTime(tc), ZVC_NOT_SUPPORTED);
    const auto s = IrigGroups(7, 6, 5, 3, 2, 1);
    for (int k = 0; k < 10; ++k) PutWord(10 * k + 5, s[static_cast<size_t>(k)]);
    ASSERT_EQ(camera.GetTimeCodeFromFrame(tc, 50, 1), ZVC_SUCCESS);
    // Digits 3 become second 4, and 2 ms plus 1 us make 2001 us; neither the board's time nor a
    // frame shift enters.
    ExpectTime(tc, 7, 6, 5, 4, 2001);
    const auto calls = scripted::CallsOf(DP_TRANSFER_IRIG);
    // The log dates back to `Prepare`, so this also shows that the refusals and the board reads
    // fetched no record.
    ASSERT_EQ(calls.size(), 1u);
    // Device numbers count from the trigger: 50 - 50 + 1 = 1.
    EXPECT_EQ(calls[0].a, 1);  // the trigger frame
}

}  // namespace
