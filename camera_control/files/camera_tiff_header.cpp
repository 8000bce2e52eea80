// The camera metadata header: its values, the setters that fill them from
// the camera parameter records, the recording time, IRIG and TRVA data,
// and the process-wide colour matrix of the QTIF decode.
#include "camera_control/files/camera_tiff_header.h"

#include <algorithm>
#include <cstring>
#include <mutex>

// Collects the metadata stored with an image and holds the colour matrix that QTIF decoding shares
// across the process. A new header starts with neutral gains and with its TRVA and IRIG flags
// clear; the setters then copy in camera settings, times and side data independently of each
// other. TRVA bytes are bit-mirrored on the way in. InstallDecodeColorMatrix publishes a header's
// matrix under a mutex, and GetDecodeColorMatrix copies it out under the same one.
CCameraTiffHeader::CCameraTiffHeader()
    : useAlternativeTag(0),
      cameraId(0),
      sessionNumber(0),
      recordRate(60),
      shutterSpeed(0),
      triggerMode(0),
      colorTempIndex(0),
      colorBalanceR(1.0),
      colorBalanceG(1.0),
      colorBalanceB(1.0),
      isTriggerFrame(0),
      second(0),
      minute(0),
      hour(0),
      day(0),
      month(0),
      year2(0),
      durationMinutes(0),
      durationSeconds(0),
      durationMicroseconds(0),
      trvaDigital{},
      frameNumber(0),
      type5Value1(100),
      type5Value2(100000),
      hasTrva(0),
      hasIrig(0),
      irigDigits{},
      irigMicroseconds(0),
      qtfTrva{},
      sensorCode(0),
      geometricCode(0),
      chromaMode(0),
      version(0),
      qtfTime1(0),
      qtfTime2(0),
      qtfHour(0),
      qtfMinute(0),
      qtfSecond(0),
      qtfMicroseconds(0),
      edgeLevel(0),
      colorMatrix{-1, -1, -1, -1, -1, -1, -1, -1, -1} {}

CCameraTiffHeader::~CCameraTiffHeader() = default;

uint8_t SensorCodeFromDeviceType(int deviceType) {
    switch (deviceType) {
        case 18: return 24;
        case 20: return 21;
        case 22: return 22;
        case 34: return 25;
        case 42: return 32;
        default: return 0;
    }
}

// The code is the number of limits at or below the value: 59 gives 0, 60 gives 1, 1000 gives 5,
// and 128000 or more gives 12.
uint8_t RateCode(int value) {
    static constexpr int kLimits[] = {60,   125,   250,   500,   1000,  2000,
                                      4000, 8000,  16000, 32000, 64000, 128000};
    uint8_t code = 0;
    for (int limit : kLimits) {
        if (value < limit) return code;
        ++code;
    }
    return code;
}

// Mirrors the byte, bit 0 going to bit 7: 0x01 becomes 0x80 and 0x03 becomes 0xC0. Applying it
// twice restores the value.
uint8_t ReorderTrvaBits(uint8_t value) {
    uint8_t out = 0;
    for (int bit = 0; bit < 8; ++bit)
        if (value & (1u << bit)) out = static_cast<uint8_t>(out | (0x80u >> bit));
    return out;
}

// Needs both records; if either is null the header keeps all its earlier values. The recording
// time, IRIG and TRVA fields are left alone, so their setters may run before or after.
void CCameraTiffHeader::SetCameraParams(const CAMERA_PARAMS* params, const CAMERA_PARAMS_EX* ex,
                                        int frame) {
    if (!params || !ex) return;
    useAlternativeTag = 0;
    cameraId = ex->HaveCameraId ? ex->CameraId : 0;
    sessionNumber = params->SessionNumber;
    recordRate = params->RecordRate;
    shutterSpeed = params->ShutterSpeed;
    triggerMode = params->TriggerMode;

    if (params->Color) {
        const int index = params->ColorTemperature;
        // Only the stored index is capped at 2; the gains below use the full index, so index 5
        // stores 2 but takes its gains from row 5.
        colorTempIndex = std::min(index, 2);
        // An index outside the balance table has no balance: neutral gains.
        if (index >= 0 && index < kCameraListCapacity) {
            // The balance is kept in sixteenths: 16 is a gain of 1.0 and 24 is 1.5.
            colorBalanceR = params->ColorBalance[index][0] * 0.0625;
            colorBalanceG = params->ColorBalance[index][1] * 0.0625;
            colorBalanceB = params->ColorBalance[index][2] * 0.0625;
        } else {
            colorBalanceR = colorBalanceG = colorBalanceB = 1.0;
        }
    } else {
        colorTempIndex = 0;
        colorBalanceR = colorBalanceG = colorBalanceB = 1.0;
    }

    // Length of the recording; a camera without a rate has none.
    int64_t micros = 0;
    if (params->RecordRate > 0)
        micros = int64_t{params->MaxFrame} * 1000000 / params->RecordRate;
    // For example, 90500 frames at rate 1000 last 90500000 microseconds: 1 minute, 30 seconds and
    // 500000 microseconds. The 64-bit product matters, since 3000 frames times 1000000 already
    // exceeds 32 bits.
    durationMinutes = static_cast<int32_t>(micros / 60000000);
    durationSeconds = static_cast<int32_t>((micros % 60000000) / 1000000);
    durationMicroseconds = static_cast<int32_t>(micros % 1000000);

    const int64_t d = int64_t{frame} - params->TriggerFrame;
    // Frame numbers skip zero: the trigger frame is 1, the next is 2, and the one before it is -1.
    frameNumber = static_cast<int32_t>(d >= 0 ? d + 1 : d);
    isTriggerFrame = frameNumber == 1 ? 1 : 0;

    sensorCode = SensorCodeFromDeviceType(params->DeviceType);
    version = kQtfRecordVersion;

    chromaMode = static_cast<uint8_t>(ex->ChromaMode);
    geometricCode = static_cast<uint8_t>(ex->GeometricConvert);
    edgeLevel = static_cast<uint8_t>(ex->EdgeLevel);
    std::copy(ex->ColorMatrix, ex->ColorMatrix + 9, colorMatrix);
}

void CCameraTiffHeader::SetTrvaData(const unsigned char* raw) {
    if (!raw) return;
    for (size_t i = 0; i < sizeof trvaDigital; ++i) trvaDigital[i] = ReorderTrvaBits(raw[i]);
    hasTrva = 1;
}

void CCameraTiffHeader::SetTime(struct tm t) {
    second = t.tm_sec;
    minute = t.tm_min;
    hour = t.tm_hour;
    day = t.tm_mday;
    // struct tm counts months from 0 and years from 1900, so tm_mon 0 is stored as 1 and tm_year
    // 124 as 24.
    month = t.tm_mon + 1;
    year2 = (t.tm_year + 1900) % 100;
}

// Splits the time into single decimal digits, three for the day of year and two each for hour,
// minute and second: day 45 at 07:30:09 gives 0 4 5 0 7 3 0 0 9.
void CCameraTiffHeader::SetIrigTime(IRIGLIB_TIMECODE tc) {
    hasIrig = 1;
    const int doy = tc.dayOfYear;
    const int digits[9] = {doy / 100,      (doy % 100) / 10, doy % 10,
                           tc.hour / 10,   tc.hour % 10,     tc.minute / 10,
                           tc.minute % 10, tc.second / 10,   tc.second % 10};
    for (int i = 0; i < 9; ++i) irigDigits[i] = static_cast<uint8_t>(digits[i]);
    irigMicroseconds = tc.microseconds;
}

// The ten groups fill 90 bytes of qtfTrva from bytes 0 to 62 of the block, so the caller must
// supply at least 63 bytes.
void CCameraTiffHeader::SetQtifTrvaData(const unsigned char* trvaBlock) {
    if (!trvaBlock) return;
    // Group i takes the nine bytes from byte 6 i of the 80-byte TRVA block
    // (the windows overlap); the block ends after the tenth group.
    for (size_t group = 0; group < 10; ++group)
        for (size_t k = 0; k < 9; ++k)
            qtfTrva[group * 9 + k] = ReorderTrvaBits(trvaBlock[group * 6 + k]);
    hasTrva = 1;
}

void CCameraTiffHeader::SetQtifIrigTime(IRIGLIB_TIMECODE tc) {
    qtfTime1 = static_cast<uint16_t>(tc.year);
    qtfTime2 = static_cast<uint16_t>(tc.dayOfYear);
    qtfHour = tc.hour;
    qtfMinute = tc.minute;
    qtfSecond = tc.second;
    qtfMicroseconds = tc.microseconds;
    hasIrig = 1;
}

// Writes the same fields as SetQtifIrigTime, so the later call wins. It also clears hasIrig, even
// if SetIrigTime had set it.
void CCameraTiffHeader::SetQtifTime(struct tm t) {
    qtfTime1 = static_cast<uint16_t>((t.tm_year + 1900) % 100);
    // The day field as QTIF readers know it from clock times.
    qtfTime2 = static_cast<uint16_t>(t.tm_mday + t.tm_mon + 30);
    qtfHour = static_cast<uint8_t>(t.tm_hour);
    qtfMinute = static_cast<uint8_t>(t.tm_min);
    qtfSecond = static_cast<uint8_t>(t.tm_sec);
    qtfMicroseconds = 0;
    hasIrig = 0;
}

int QtfHasSensorCode(const unsigned char record[kQtfRecordBytes]) { return record[8] >> 7; }
int QtfChromaMode(const unsigned char record[kQtfRecordBytes]) { return record[8] & 0x0F; }
int QtfSensorCode(const unsigned char record[kQtfRecordBytes]) { return record[9]; }
// Byte 10 is shared: the low six bits are the geometric code and the top two the edge level, so
// 0xC5 reads as 5 and 3.
int QtfGeometricCode(const unsigned char record[kQtfRecordBytes]) { return record[10] & 0x3F; }
int QtfEdgeLevel(const unsigned char record[kQtfRecordBytes]) { return record[10] >> 6; }

namespace {

// The decode colour matrix is shared by every QTIF load in the process.
std::mutex g_decodeMatrixMutex;
int g_decodeMatrix[9] = {-1, -1, -1, -1, -1, -1, -1, -1, -1};

}  // namespace

// A single -1 among the nine values, or a null header, installs -1 throughout, so a partial matrix
// is never published.
void InstallDecodeColorMatrix(const CCameraTiffHeader* hdr) {
    bool none = hdr == nullptr;
    if (hdr)
        for (int v : hdr->colorMatrix) none = none || v == -1;
    std::lock_guard<std::mutex> lock(g_decodeMatrixMutex);
    // When hdr is null, none is already true, so the pointer is not followed here.
    for (int i = 0; i < 9; ++i) g_decodeMatrix[i] = none ? -1 : hdr->colorMatrix[i];
}

// Copying under the lock gives the caller one whole matrix, not a mix of two installs.
void GetDecodeColorMatrix(int out[9]) {
    std::lock_guard<std::mutex> lock(g_decodeMatrixMutex);
    std::copy(g_decodeMatrix, g_decodeMatrix + 9, out);
}
