// Layout of the four camera metadata records. Every field is written byte
// by byte at its offset; bytes no field fills stay zero.
#include <cstring>

#include "camera_control/files/camera_tiff_header.h"

namespace {

// Turns a CCameraTiffHeader into any of four fixed-size byte records. The Put helpers split values
// by shifting, so the output does not depend on the host's byte order or on aligned addresses.
// Each Build method zeroes its whole buffer first and then fills fields at fixed offsets; the
// type-4 and type-5 records share one head builder that relies on that zeroing. The builders only
// read the header, so its values must be set before a record is built. A value wider than its
// field keeps its low bytes.
void PutLe16(unsigned char* p, uint32_t v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}

void PutLe32(unsigned char* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

void PutBe16(unsigned char* p, uint32_t v) {
    p[0] = static_cast<unsigned char>(v >> 8);
    p[1] = static_cast<unsigned char>(v);
}

void PutBe32(unsigned char* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (24 - 8 * i));
}

// Narrows to float first, then copies the bits through memcpy, which avoids an aliasing violation.
// 1.0 has the bits 0x3F800000 and is stored as 00 00 80 3F.
void PutFloatLe(unsigned char* p, double value) {
    const float f = static_cast<float>(value);
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    PutLe32(p, bits);
}

// One byte holding 0-99 as two decimal digits, tens in the high half.
unsigned char Bcd(int value) { return static_cast<unsigned char>(value / 10 * 16 + value % 10); }

// The common head of the two time records.
void BuildTimeRecord(const CCameraTiffHeader& h, unsigned char* out, unsigned char type) {
    out[0] = type;
    out[1] = static_cast<unsigned char>(h.sessionNumber);
    // Only 16 bits are kept: 70000 would be stored as 4464.
    PutBe16(out + 3, static_cast<uint32_t>(h.recordRate));
    PutBe16(out + 7, static_cast<uint32_t>(h.shutterSpeed));
    PutBe32(out + 11, static_cast<uint32_t>(h.frameNumber));
    // Time in units of 10 microseconds.
    const int64_t ticks =
        (int64_t{h.durationMinutes} * 60 + h.durationSeconds) * 100000 +
        h.durationMicroseconds / 10;
    // 1 min 2 s 345678 us gives 62 * 100000 + 34567 = 6234567; the last microsecond digit is
    // dropped.
    PutBe32(out + 15, static_cast<uint32_t>(ticks));
}

}  // namespace

void CCameraTiffHeader::BuildMakerRecord(unsigned char out[kCameraMakerRecordBytes],
                                         int isColor24) const {
    std::memset(out, 0, kCameraMakerRecordBytes);
    // Ten bytes of tag, zero-padded.
    const char* tag = useAlternativeTag ? "VO DO VIR" : "TALVERN";
    // The terminator is not copied; the longer tag has nine characters, so byte 9 stays zero from
    // the memset.
    std::memcpy(out, tag, std::strlen(tag));
    out[10] = isColor24 ? 1 : 2;
    out[11] = static_cast<unsigned char>(sessionNumber);
    out[13] = RateCode(recordRate);
    out[14] = RateCode(shutterSpeed);
    out[15] = static_cast<unsigned char>(triggerMode);
    out[16] = static_cast<unsigned char>(colorTempIndex);
    out[18] = static_cast<unsigned char>(hasTrva);
    out[19] = static_cast<unsigned char>(hasIrig);
    PutFloatLe(out + 20, colorBalanceR);
    PutFloatLe(out + 24, colorBalanceG);
    PutFloatLe(out + 28, colorBalanceB);
    out[34] = static_cast<unsigned char>(isTriggerFrame);
    const int clock[6] = {second, minute, hour, day, month, year2};
    // Each value must be 0-99 to fit its byte: 24 becomes 2 * 16 + 4 = 0x24.
    for (int i = 0; i < 6; ++i) out[35 + i] = Bcd(clock[i]);
    // Without IRIG data bytes 41-53 stay zero, whatever the members still hold.
    if (hasIrig) {
        std::memcpy(out + 41, irigDigits, sizeof irigDigits);
        PutLe32(out + 50, static_cast<uint32_t>(irigMicroseconds));
    }
    PutLe16(out + 54, static_cast<uint32_t>(durationMinutes));
    // Whole minutes are stored separately above, so 59 s 999999 us gives 59999999 here.
    PutLe32(out + 56,
            static_cast<uint32_t>(int64_t{durationSeconds} * 1000000 + durationMicroseconds));
    if (hasTrva) std::memcpy(out + 60, trvaDigital, sizeof trvaDigital);
    PutLe32(out + 123, static_cast<uint32_t>(frameNumber));
}

void CCameraTiffHeader::BuildType4Record(unsigned char out[kCameraTimeRecord4Bytes]) const {
    std::memset(out, 0, kCameraTimeRecord4Bytes);
    BuildTimeRecord(*this, out, 4);
}

void CCameraTiffHeader::BuildType5Record(unsigned char out[kCameraTimeRecord5Bytes]) const {
    std::memset(out, 0, kCameraTimeRecord5Bytes);
    BuildTimeRecord(*this, out, 5);
    // The shared head ends at byte 18, so bytes 19-33 remain zero.
    PutBe16(out + 34, static_cast<uint32_t>(type5Value1));
    // Rounded to whole tens.
    PutBe32(out + 36, static_cast<uint32_t>((int64_t{type5Value2} + 5) / 10 * 10));
}

void CCameraTiffHeader::BuildQtfRecord(unsigned char out[kQtfRecordBytes]) const {
    std::memset(out, 0, kQtfRecordBytes);
    out[0] = 'Q';
    out[1] = 'T';
    out[2] = 'F';
    out[3] = 0x10;
    out[4] = 'T';
    out[5] = 'V';
    PutLe16(out + 6, version);
    // The low four bits hold chromaMode and the flags are added above them, so it must stay below
    // 0x10 or it would carry into them. Mode 2 with 0x20 and 0x80 gives 0xA2.
    int flags = chromaMode;
    if (isTriggerFrame == frameNumber) flags += 0x10;
    if (hasIrig & 1) flags += 0x20;
    if (hasTrva & 1) flags += 0x40;
    if (sensorCode != 0) flags += 0x80;
    out[8] = static_cast<unsigned char>(flags);
    out[9] = sensorCode;
    // Edge level 2 with geometric code 5 packs to 0x85.
    out[10] = static_cast<unsigned char>(((edgeLevel & 3) << 6) | (geometricCode & 0x3F));
    out[11] = static_cast<unsigned char>(cameraId);
    out[12] = static_cast<unsigned char>(sessionNumber);
    PutLe32(out + 13, static_cast<uint32_t>(recordRate));
    PutLe32(out + 17, static_cast<uint32_t>(shutterSpeed));
    PutLe32(out + 21, static_cast<uint32_t>(frameNumber));
    out[25] = static_cast<unsigned char>(triggerMode);
    PutLe16(out + 26, qtfTime1);
    PutLe16(out + 28, qtfTime2);
    out[30] = qtfHour;
    out[31] = qtfMinute;
    out[32] = qtfSecond;
    PutLe32(out + 33, static_cast<uint32_t>(qtfMicroseconds));
    // Copied whatever hasTrva says, unlike in the maker record; 37 + 90 fills the record exactly.
    std::memcpy(out + 37, qtfTrva, sizeof qtfTrva);
}
