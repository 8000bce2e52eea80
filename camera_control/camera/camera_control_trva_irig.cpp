// TRVA and IRIG data of one frame: the raw per-frame record as the module
// delivers it, its decoding into TRVA_PARAMS and IRIGLIB_TIMECODE, the IRIG
// second-60 carry and offset, and the time code of a frame computed from the
// IRIG board's captured trigger time.
#include <array>
#include <cmath>
#include <cstring>

#include "camera_control/camera/camera_control.h"
#include "camera_control/camera/iriglib.h"
#include "camera_control/camera/trva_irig_decode.h"

using kdx::zvc::DriverAnswer;

namespace {

constexpr int kSamples = TRVA_SAMPLES;

// The two layouts of the per-frame record, chosen by the camera kind.
enum class RecordForm { kNone, kByte, kWord };

RecordForm FormOf(int deviceType) {
    switch (deviceType) {
    case 11:
    case 267:
    case 0x100000B:
    case 0x100010B:
        return RecordForm::kByte;
    case 20:
    case 21:
    case 22:
    case 23:
    case 33:
    case 34:
        return RecordForm::kWord;
    default:
        return RecordForm::kNone;
    }
}

uint32_t WordAt(const uint8_t* record, int index) {
    const uint8_t* p = record + 4 * index;
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// Word indexes of sample k's two words: consecutive in the Ethernet
// module's 80-byte record, 20 bytes apart in the 40-byte sample slots of
// every other module's 400-byte record.
int FirstWordIndex(int k, bool ethernet) { return ethernet ? 2 * k : 10 * k; }
int SecondWordIndex(int k, bool ethernet) { return ethernet ? 2 * k + 1 : 10 * k + 5; }

// An analog channel: 10 value bits, a sign bit making it an 11-bit two's
// complement number, and a 2-bit range: 0 tenths, 1 hundredths, 2 and 3
// whole units.
float AnalogValue(uint32_t valueBits, uint32_t sign, uint32_t range) {
    int value = static_cast<int>(valueBits & 0x3FF);
    if (sign & 1) value -= 1024;
    switch (range & 3) {
    case 0:
        return static_cast<float>(value) * 0.1f;
    case 1:
        return static_cast<float>(value) * 0.01f;
    default:
        return static_cast<float>(value);
    }
}

// A channel whose value, sign and range sit at consecutive bits from `shift`.
float AnalogFromWord(uint32_t word, int shift) {
    return AnalogValue(word >> shift, word >> (shift + 10), word >> (shift + 11));
}

// A byte-form channel: value in the low 10 bits of high:low, sign in bit 2
// and range in bits 6-7 of the high byte.
float AnalogFromBytes(uint8_t high, uint8_t low) {
    return AnalogValue(static_cast<uint32_t>(high) << 8 | low, high >> 2, high >> 6);
}

}  // namespace

namespace kdx::zvc {

void DecodeTrvaBytes(const uint8_t* record, TRVA_PARAMS& out) {
    for (int k = 0; k < kSamples; ++k) {
        uint8_t b[6];
        for (int j = 0; j < 6; ++j) b[j] = CCameraControl::ReverseBits8(record[6 * k + j]);
        out.digital[k] = b[0] & 0x3F;
        out.analogA[k] = AnalogFromBytes(b[3], b[2]);
        out.analogB[k] = AnalogFromBytes(b[5], b[4]);
        out.analogC[k] = 0.0f;
        out.analogD[k] = 0.0f;
    }
}

void DecodeTrvaWords(const uint8_t* record, bool ethernet, TRVA_PARAMS& out) {
    for (int k = 0; k < kSamples; ++k) {
        const uint32_t w0 = CCameraControl::ReverseBits32(WordAt(record, FirstWordIndex(k, ethernet)));
        const uint32_t w1 =
            CCameraControl::ReverseBits32(WordAt(record, SecondWordIndex(k, ethernet)));
        out.digital[k] = static_cast<uint8_t>(w0 & 0x3F);
        out.analogC[k] = AnalogFromWord(w0, 6);
        out.analogD[k] = AnalogFromWord(w0, 19);
        out.analogA[k] = AnalogFromWord(w1, 0);
        out.analogB[k] = AnalogFromWord(w1, 13);
    }
}

int BigEndian16(const uint8_t* p) { return p[0] << 8 | p[1]; }

void DecodeIrigBytes(const uint8_t* r, IRIGLIB_TIMECODE& out) {
    out.dayOfYear = BigEndian16(r + 0);
    out.hour = r[3];
    out.minute = r[5];
    out.second = r[7];
    out.microseconds = BigEndian16(r + 8) * 1000 + BigEndian16(r + 10);
}

// The word form carries the time code five bits a sample, in the IRIG word
// of each sample (used as read, not bit-reversed). The second comes out one
// higher than the time code's digits; the carry fix folds a 60 over.
void DecodeIrigWords(const uint8_t* record, bool ethernet, IRIGLIB_TIMECODE& out) {
    uint32_t s[kSamples];
    for (int k = 0; k < kSamples; ++k) s[k] = WordAt(record, SecondWordIndex(k, ethernet)) & 31;
    out.dayOfYear = static_cast<int32_t>((s[1] & 15) + 10 * ((s[1] >> 4) & 1) + 20 * (s[0] & 7) +
                                         100 * ((s[0] >> 3) & 3));
    out.hour = static_cast<uint8_t>(((s[3] >> 4) & 1) + 2 * (s[2] & 7) + 10 * ((s[2] >> 3) & 3));
    out.minute = static_cast<uint8_t>(((s[4] >> 2) & 7) + 8 * (s[3] & 1) + 10 * ((s[3] >> 1) & 7));
    out.second =
        static_cast<uint8_t>((s[5] & 15) + 10 * (((s[5] >> 4) & 1) + 2 * (s[4] & 3)) + 1);
    out.microseconds =
        static_cast<int32_t>(1000 * (s[6] << 5 | s[7]) + (s[8] << 5 | s[9]));
}

}  // namespace kdx::zvc

namespace {

using kdx::zvc::DecodeIrigBytes;
using kdx::zvc::DecodeIrigWords;
using kdx::zvc::DecodeTrvaBytes;
using kdx::zvc::DecodeTrvaWords;

// Carries seconds, minutes and hours upward into the day of year (a day
// past 366 starts the count again).
void NormaliseUpward(IRIGLIB_TIMECODE& tc) {
    if (tc.second >= 60) {
        tc.second = static_cast<uint8_t>(tc.second - 60);
        ++tc.minute;
    }
    if (tc.minute >= 60) {
        tc.minute = static_cast<uint8_t>(tc.minute - 60);
        ++tc.hour;
    }
    if (tc.hour >= 24) {
        tc.hour = static_cast<uint8_t>(tc.hour - 24);
        ++tc.dayOfYear;
    }
    if (static_cast<uint32_t>(tc.dayOfYear) > 366) tc.dayOfYear -= 366;
}

}  // namespace

uint8_t CCameraControl::ReverseBits8(uint8_t value) {
    uint8_t out = 0;
    for (int j = 0; j < 8; ++j) {
        if (value & (1u << j)) out = static_cast<uint8_t>(out | (1u << (7 - j)));
    }
    return out;
}

uint32_t CCameraControl::ReverseBits32(uint32_t value) {
    uint32_t out = 0;
    for (int j = 0; j < 32; ++j) {
        if (value & (1u << j)) out |= 1u << (31 - j);
    }
    return out;
}

// ---------------------------------------------------------------------------
// Raw records

int CCameraControl::TransferTRVA(int frame, unsigned char* buf) {
    if (!IsBound()) return ZVC_NOT_BOUND;
    if (!Params().HaveTRVA) return ZVC_NO_TRVA;
    DriverAnswer answer;
    return FrameExchange(DP_TRANSFER_TRVA, frame, 0, buf, answer);
}

int CCameraControl::TransferIRIG(int frame, unsigned char* buf) {
    if (!IsBound()) return ZVC_NOT_BOUND;
    if (!Params().HaveIRIG) return ZVC_NO_IRIG;
    DriverAnswer answer;
    return FrameExchange(DP_TRANSFER_IRIG, frame, 0, buf, answer);
}

// ---------------------------------------------------------------------------
// Decoded records

int CCameraControl::TransferTRVA(int frame, TRVA_PARAMS& out) {
    if (!IsBound()) return ZVC_NOT_BOUND;
    const RecordForm form = FormOf(Params().DeviceType);
    if (form == RecordForm::kNone) return ZVC_NO_TRVA;

    std::array<uint8_t, kRawTrvaIrigRecordBytes> record{};
    const int result = TransferTRVA(frame, record.data());
    if (result != ZVC_SUCCESS) return result;

    if (form == RecordForm::kByte) {
        DecodeTrvaBytes(record.data(), out);
    } else {
        DecodeTrvaWords(record.data(), m_InterfaceType == IT_ETHERNET, out);
    }
    return ZVC_SUCCESS;
}

int CCameraControl::TransferIRIG(int frame, IRIGLIB_TIMECODE& out) {
    if (!IsBound()) return ZVC_NOT_BOUND;
    const int deviceType = Params().DeviceType;
    const RecordForm form = FormOf(deviceType);
    if (form == RecordForm::kNone) return ZVC_NO_TRVA;

    std::array<uint8_t, kRawTrvaIrigRecordBytes> record{};
    const int result = TransferIRIG(frame, record.data());
    if (result != ZVC_SUCCESS) return result;

    if (form == RecordForm::kByte) {
        DecodeIrigBytes(record.data(), out);
        return ZVC_SUCCESS;
    }

    // Every word-form camera behind the Ethernet module delivers the 80-byte
    // record, so its IRIG words are the second word of each sample pair.
    DecodeIrigWords(record.data(), m_InterfaceType == IT_ETHERNET, out);

    // The correction: the camera's IRIG offset, plus the frame period for
    // kinds 33 and 34.
    int offset = 0;
    if (deviceType == 33 || deviceType == 34) {
        int period = 0;
        ExtraCommand(99, reinterpret_cast<uintptr_t>(&period));
        offset = period;
    }
    if (ParamsEx().HaveIrigOffset) {
        int irigOffset = 0;
        ExtraCommand(60, reinterpret_cast<uintptr_t>(&irigOffset));
        offset += irigOffset;
    }
    ConvertIrig60secTo0sec(out, offset);
    return ZVC_SUCCESS;
}

// ---------------------------------------------------------------------------
// Time-code arithmetic

void CCameraControl::ConvertIrig60secTo0sec(IRIGLIB_TIMECODE& tc, int offsetMicroseconds) {
    if (offsetMicroseconds == 0) {
        if (tc.second >= 60) {
            tc.second = 0;
            ++tc.minute;
        }
        if (tc.minute >= 60) {
            tc.minute = 0;
            ++tc.hour;
        }
        if (tc.hour >= 24) {
            tc.hour = 0;
            ++tc.dayOfYear;
        }
        if (static_cast<uint32_t>(tc.dayOfYear) > 366) tc.dayOfYear = 0;
        return;
    }

    const int64_t u = static_cast<int64_t>(tc.microseconds) + offsetMicroseconds;
    if (u > 999999) {
        tc.microseconds = static_cast<int32_t>(u - 1000000);
        ++tc.second;
        NormaliseUpward(tc);
    } else if (u < 0) {
        tc.microseconds = static_cast<int32_t>(u + 1000000);
        int second = tc.second - 1;
        int minute = tc.minute;
        int hour = tc.hour;
        if (second < 0) {
            second = 59;
            --minute;
        }
        if (minute < 0) {
            minute = 59;
            --hour;
        }
        if (hour < 0) {
            hour = 23;
            --tc.dayOfYear;
        }
        if (tc.dayOfYear < 0) tc.dayOfYear = 365;
        tc.second = static_cast<uint8_t>(second);
        tc.minute = static_cast<uint8_t>(minute);
        tc.hour = static_cast<uint8_t>(hour);
    } else {
        tc.microseconds = static_cast<int32_t>(u);
        NormaliseUpward(tc);
    }
}

int CCameraControl::GetTimeCodeFromFrame(IRIGLIB_TIMECODE& tc, int frame, int mode) {
    if (!IsBound()) return ZVC_NOT_BOUND;
    const CAMERA_PARAMS& p = Params();
    if (p.Live) return ZVC_WRONG_STATE;
    if (mode != 1 || !p.HaveIRIG) return ZVC_NOT_SUPPORTED;
    if (!p.EnableIRIG) return ZVC_FAILED;
    if (!kdx::zvc::IrigBoardFlag()) return TransferIRIG(frame, tc);

    // The board captured the time of the trigger; a frame lies a whole
    // number of frame periods before or after it. Without a known record
    // rate every frame is given the trigger time.
    std::memcpy(&tc, &m_IrigCapturedTime, sizeof tc);
    int64_t before = 0;
    if (p.RecordRate > 0) {
        const double periods = static_cast<double>(frame - p.TriggerFrame) / p.RecordRate;
        before = static_cast<int64_t>(std::trunc(periods * -1000000.0));
    }
    const int64_t u = static_cast<int64_t>(tc.microseconds) - before;

    auto floorDiv = [](int64_t value, int64_t unit) {
        int64_t q = value / unit;
        if (value % unit != 0 && value < 0) --q;
        return q;
    };
    const int64_t carrySeconds = floorDiv(u, 1000000);
    tc.microseconds = static_cast<int32_t>(u - carrySeconds * 1000000);
    const int64_t seconds = tc.second + carrySeconds;
    const int64_t carryMinutes = floorDiv(seconds, 60);
    tc.second = static_cast<uint8_t>(seconds - carryMinutes * 60);
    const int64_t minutes = tc.minute + carryMinutes;
    const int64_t carryHours = floorDiv(minutes, 60);
    tc.minute = static_cast<uint8_t>(minutes - carryHours * 60);
    // The hour takes the carry or borrow as it is; the day stays.
    tc.hour = static_cast<uint8_t>(tc.hour + carryHours);
    return ZVC_SUCCESS;
}

int CCameraControl::GetCapturedIRIGTime(IRIGLIB_TIMECODE& tc) {
    if (!IsBound()) return ZVC_NOT_BOUND;
    if (!kdx::zvc::IrigBoardFlag()) return ZVC_NOT_SUPPORTED;
    if (IRIGlibGetCapturedTime(&m_IrigCapturedTime) != 0) return ZVC_FAILED;
    std::memcpy(&tc, &m_IrigCapturedTime, sizeof tc);
    return ZVC_SUCCESS;
}
