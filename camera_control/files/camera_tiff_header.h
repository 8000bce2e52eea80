// CCameraTiffHeader: the camera metadata that TIFF and QTIF image files
// carry in their private tag 34071 ("VideoBorderData"): which camera took
// the picture and how (rate, shutter, trigger, colour balance, date and
// time, position relative to the trigger, IRIG time, TRVA digital inputs)
// and, for QTIF, the sensor code and processing settings its reader needs
// to decode the raw sensor data.
//
// The caller fills the object through the setters it has data for and
// hands it to a writer, which lays it out as one of four byte records:
//   maker record   127 bytes, little-endian, unaligned fields
//   type-4 record   34 bytes, big-endian fields
//   type-5 record   40 bytes, big-endian fields
//   QTIF record    127 bytes, little-endian, unaligned fields
// The records are written byte by byte into the caller's buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>

#include "camera_control/camera/camera_params.h"
#include "driver_api/trva_irig_records.h"
#include "camera_control/zvclib_api.h"

// Record sizes.
constexpr size_t kCameraMakerRecordBytes = 127;
constexpr size_t kCameraTimeRecord4Bytes = 34;
constexpr size_t kCameraTimeRecord5Bytes = 40;
constexpr size_t kQtfRecordBytes = 127;

// The private TIFF tag holding a record.
constexpr uint32_t kVideoBorderDataTag = 34071;

// Record version written once camera parameters were set.
constexpr uint16_t kQtfRecordVersion = 2981;

class ZVCLIB_API CCameraTiffHeader {
public:
    CCameraTiffHeader();
    virtual ~CCameraTiffHeader();

    void SetCameraParams(const CAMERA_PARAMS* params, const CAMERA_PARAMS_EX* ex, int frame);
    // Ten TRVA samples of six digital bytes, each stored bit-reversed.
    void SetTrvaData(const unsigned char* raw);
    void SetTime(struct tm t);
    void SetIrigTime(IRIGLIB_TIMECODE tc);

    // The QTIF record's own TRVA, IRIG and clock fields, filled by the
    // recording container's QTIF save.
    void SetQtifTrvaData(const unsigned char* trvaBlock);
    void SetQtifIrigTime(IRIGLIB_TIMECODE tc);
    void SetQtifTime(struct tm t);

    void BuildMakerRecord(unsigned char out[kCameraMakerRecordBytes], int isColor24) const;
    void BuildType4Record(unsigned char out[kCameraTimeRecord4Bytes]) const;
    void BuildType5Record(unsigned char out[kCameraTimeRecord5Bytes]) const;
    void BuildQtfRecord(unsigned char out[kQtfRecordBytes]) const;

    // Members, in record order of use; the constructor gives the values
    // noted beside each.
    int32_t useAlternativeTag;     // 0: maker tag "TALVERN", else "VO DO VIR"
    int32_t cameraId;              // 0
    int32_t sessionNumber;         // 0; records carry the low byte
    int32_t recordRate;            // 60 frames per second
    int32_t shutterSpeed;          // 0
    int32_t triggerMode;           // 0; records carry the low byte
    int32_t colorTempIndex;        // 0; at most 2
    double colorBalanceR;          // 1.0
    double colorBalanceG;          // 1.0
    double colorBalanceB;          // 1.0
    int32_t isTriggerFrame;        // 0
    int32_t second, minute, hour;  // 0
    int32_t day, month, year2;     // 0; month 1-12, year2 = year % 100
    int32_t durationMinutes;       // 0
    int32_t durationSeconds;       // 0 (0-59)
    int32_t durationMicroseconds;  // 0 (0-999999)
    uint8_t trvaDigital[60];       // zero; 10 samples of 6 bytes, bit-reversed
    int32_t frameNumber;           // 0; counted from the trigger frame (1)
    int32_t type5Value1;           // 100
    int32_t type5Value2;           // 100000
    int32_t hasTrva;               // 0
    int32_t hasIrig;               // 0
    uint8_t irigDigits[9];         // zero; ddd hh mm ss, one digit a byte
    int32_t irigMicroseconds;      // 0
    uint8_t qtfTrva[90];           // zero; 10 groups of 9 bytes
    uint8_t sensorCode;            // 0 = no colour filter
    uint8_t geometricCode;         // 0; OrientationMode
    uint8_t chromaMode;            // 0; sharpness of the QTIF decode
    uint16_t version;              // 0; 2981 after SetCameraParams
    uint16_t qtfTime1;             // 0; year
    uint16_t qtfTime2;             // 0; day
    uint8_t qtfHour, qtfMinute, qtfSecond;  // 0
    int32_t qtfMicroseconds;       // 0
    uint8_t edgeLevel;             // 0; low two bits used
    int32_t colorMatrix[9];        // all -1 (none); rows R, G, B
};

// Sensor code of the QTIF record for a camera kind; 0 when the kind has
// no colour filter the decode knows.
uint8_t SensorCodeFromDeviceType(int deviceType);
// One-byte code of a rate or shutter value (0 below 60 ... 12 from 128000).
uint8_t RateCode(int value);
// Bit order reversed: bit 0 becomes bit 7 and so on.
uint8_t ReorderTrvaBits(uint8_t value);

// Readers of a QTIF record as read back from a file.
int QtfHasSensorCode(const unsigned char record[kQtfRecordBytes]);
int QtfChromaMode(const unsigned char record[kQtfRecordBytes]);
int QtfSensorCode(const unsigned char record[kQtfRecordBytes]);
int QtfGeometricCode(const unsigned char record[kQtfRecordBytes]);
int QtfEdgeLevel(const unsigned char record[kQtfRecordBytes]);

// The process-wide colour matrix the QTIF decode applies: the header's
// matrix when none of its values is -1, else "none" (all -1). A null
// header clears it.
void InstallDecodeColorMatrix(const CCameraTiffHeader* hdr);
// A copy of the process-wide decode colour matrix.
void GetDecodeColorMatrix(int out[9]);
