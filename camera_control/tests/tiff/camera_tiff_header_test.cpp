// The camera metadata records, byte by byte.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "camera_control/files/camera_tiff_header.h"

namespace {

// Checks CCameraTiffHeader by comparing the records it builds with expected bytes at fixed
// offsets. The setters translate camera parameters, clock, IRIG time and TRVA data into fields of
// the header, and the Build functions lay those fields out as bytes, so a test sets first, builds
// second and may look at both. The maker and QTF records hold their numbers low byte first, read
// here with FloatAt and Le32, while the type 4 and type 5 records hold them high byte first. The
// colour matrix test differs: it goes through state kept outside the header.
float FloatAt(const unsigned char* p) {
    uint32_t bits = uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 |
                    uint32_t{p[3]} << 24;
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}
// The bytes are joined as unsigned and converted at the end, so a set top bit gives a negative
// number without shifting into a sign bit.
int32_t Le32(const unsigned char* p) {
    return static_cast<int32_t>(uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 |
                                uint32_t{p[3]} << 24);
}
uint32_t Be32(const unsigned char* p) {
    return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

// Camera records as a colour camera of kind 20 at 1000 fps would give them.
struct CameraRecords {
    CAMERA_PARAMS params{};
    CAMERA_PARAMS_EX ex{};
    // TriggerMode and SessionNumber have different high and low bytes, so a record that keeps one
    // byte shows which: 0x1203 appears as 0x03 and 0x0102 as 0x02.
    CameraRecords() {
        params.RecordRate = 1000;
        params.ShutterSpeed = 2000;
        params.TriggerMode = 0x0102;
        params.SessionNumber = 0x1203;
        params.MaxFrame = 5000;
        params.TriggerFrame = 100;
        params.DeviceType = 20;
        params.Color = 1;
        params.ColorTemperature = 1;
        // ColorTemperature 1 selects this row; 32, 16 and 8 come out as balances 2.0, 1.0 and 0.5.
        params.ColorBalance[1][0] = 32;
        params.ColorBalance[1][1] = 16;
        params.ColorBalance[1][2] = 8;
        ex.HaveCameraId = 1;
        ex.CameraId = 0x1234;
        ex.ChromaMode = 5;
        ex.GeometricConvert = 1;
        ex.EdgeLevel = 2;
        for (int i = 0; i < 9; ++i) ex.ColorMatrix[i] = 10 + i;
    }
};

TEST(CameraTiffHeader, DefaultMakerRecord) {
    CCameraTiffHeader h;
    unsigned char rec[kCameraMakerRecordBytes];
    // Filled with a nonzero value so that a byte the builder forgets to write fails the zero check
    // below.
    std::memset(rec, 0xAA, sizeof rec);
    h.BuildMakerRecord(rec, 0);
    // The tag field is ten bytes wide and padded with zeros; memcmp checks the padding too, which
    // a string comparison would not.
    EXPECT_EQ(0, std::memcmp(rec, "TALVERN\0\0\0", 10));
    EXPECT_EQ(2, rec[10]);
    EXPECT_EQ(1, rec[13]);  // 60 fps
    EXPECT_EQ(0, rec[14]);
    EXPECT_EQ(0, rec[34]);
    EXPECT_FLOAT_EQ(1.0f, FloatAt(rec + 20));
    EXPECT_FLOAT_EQ(1.0f, FloatAt(rec + 24));
    EXPECT_FLOAT_EQ(1.0f, FloatAt(rec + 28));
    EXPECT_EQ(0, Le32(rec + 123));
    // Every byte no field fills is zero.
    for (size_t i = 0; i < sizeof rec; ++i) {
        // Skips the seven tag letters, the two nonzero code bytes and the three floats at 20 to
        // 31. The tag's padding, bytes 7 to 9, is still checked.
        if (i < 7 || i == 10 || i == 13 || (i >= 20 && i < 32)) continue;
        EXPECT_EQ(0, rec[i]) << "byte " << i;
    }

    h.useAlternativeTag = 1;
    h.BuildMakerRecord(rec, 1);
    EXPECT_EQ(0, std::memcmp(rec, "VO DO VIR\0", 10));
    EXPECT_EQ(1, rec[10]);
}

TEST(CameraTiffHeader, CameraParamsFillEveryRecord) {
    CameraRecords cam;
    CCameraTiffHeader h;
    h.SetCameraParams(&cam.params, &cam.ex, 100);  // the trigger frame

    EXPECT_EQ(0x1234, h.cameraId);
    EXPECT_EQ(1, h.frameNumber);
    EXPECT_EQ(1, h.isTriggerFrame);
    EXPECT_EQ(0, h.durationMinutes);
    // 5000 frames at 1000 fps last 5 seconds.
    EXPECT_EQ(5, h.durationSeconds);
    EXPECT_EQ(0, h.durationMicroseconds);
    EXPECT_DOUBLE_EQ(2.0, h.colorBalanceR);
    EXPECT_DOUBLE_EQ(1.0, h.colorBalanceG);
    EXPECT_DOUBLE_EQ(0.5, h.colorBalanceB);
    EXPECT_EQ(21, h.sensorCode);
    EXPECT_EQ(kQtfRecordVersion, h.version);

    unsigned char t4[kCameraTimeRecord4Bytes];
    h.BuildType4Record(t4);
    // High byte first: the rate 1000 is 03 E8 and the shutter speed 2000 is 07 D0. The second byte
    // is the low byte of the session number.
    const unsigned char head[] = {4, 0x03, 0, 0x03, 0xE8, 0, 0, 0x07, 0xD0, 0, 0, 0, 0, 0, 1};
    EXPECT_EQ(0, std::memcmp(t4, head, sizeof head));
    const unsigned char time[] = {0x00, 0x07, 0xA1, 0x20};  // 500000 tens of microseconds
    EXPECT_EQ(0, std::memcmp(t4 + 15, time, 4));
    for (size_t i = 19; i < sizeof t4; ++i) EXPECT_EQ(0, t4[i]);

    unsigned char maker[kCameraMakerRecordBytes];
    h.BuildMakerRecord(maker, 1);
    EXPECT_EQ(0x03, maker[11]);
    EXPECT_EQ(5, maker[13]);  // 1000 fps
    EXPECT_EQ(6, maker[14]);  // 2000
    EXPECT_EQ(0x02, maker[15]);
    EXPECT_EQ(1, maker[16]);
    EXPECT_EQ(1, maker[34]);
    EXPECT_FLOAT_EQ(2.0f, FloatAt(maker + 20));
    EXPECT_EQ(0, maker[54]);
    // The same 5 seconds in whole microseconds, where the type 4 record counts in tens.
    EXPECT_EQ(5000000, Le32(maker + 56));
    EXPECT_EQ(1, Le32(maker + 123));

    unsigned char q[kQtfRecordBytes];
    h.BuildQtfRecord(q);
    EXPECT_EQ(0, std::memcmp(q, "QTF\x10TV", 6));
    EXPECT_EQ(2981, q[6] | q[7] << 8);
    // One byte shares three things: the chroma mode 5 in the low bits, 0x10 for the trigger frame
    // and 0x80 for a sensor code being present.
    EXPECT_EQ(5 + 0x10 + 0x80, q[8]);
    EXPECT_EQ(21, q[9]);
    // The edge level 2 sits in the top two bits above the geometric code 1.
    EXPECT_EQ((2 << 6) | 1, q[10]);
    EXPECT_EQ(0x34, q[11]);
    EXPECT_EQ(0x03, q[12]);
    EXPECT_EQ(1000, Le32(q + 13));
    EXPECT_EQ(2000, Le32(q + 17));
    EXPECT_EQ(1, Le32(q + 21));
    EXPECT_EQ(0x02, q[25]);
    // The reader functions must undo the same packing, so a change to the layout has to be made on
    // both sides.
    EXPECT_EQ(1, QtfHasSensorCode(q));
    EXPECT_EQ(5, QtfChromaMode(q));
    EXPECT_EQ(21, QtfSensorCode(q));
    EXPECT_EQ(1, QtfGeometricCode(q));
    EXPECT_EQ(2, QtfEdgeLevel(q));
}

TEST(CameraTiffHeader, FrameNumbersCountFromTheTrigger) {
    struct Case {
        int frame, number, triggerFlag;
    } cases[] = {{100, 1, 0x10}, {99, -1, 0}, {101, 2, 0}, {0, -100, 0}};
    CameraRecords cam;
    for (const Case& c : cases) {
        CCameraTiffHeader h;
        h.SetCameraParams(&cam.params, &cam.ex, c.frame);
        unsigned char q[kQtfRecordBytes];
        h.BuildQtfRecord(q);
        EXPECT_EQ(c.number, h.frameNumber) << c.frame;
        EXPECT_EQ(c.triggerFlag, q[8] & 0x10) << c.frame;
    }
    // A header never given camera parameters counts as the trigger frame.
    CCameraTiffHeader fresh;
    unsigned char q[kQtfRecordBytes];
    fresh.BuildQtfRecord(q);
    EXPECT_EQ(0x10, q[8]);
}

TEST(CameraTiffHeader, OddCameraRecordsStayInBounds) {
    CameraRecords cam;
    // A rate of 0 would divide by zero when the duration is worked out; the duration is 0 instead.
    cam.params.RecordRate = 0;
    cam.params.ColorTemperature = 5000;  // past the balance table
    CCameraTiffHeader h;
    h.SetCameraParams(&cam.params, &cam.ex, 0);
    EXPECT_EQ(0, h.durationMinutes);
    EXPECT_EQ(0, h.durationSeconds);
    EXPECT_EQ(0, h.durationMicroseconds);
    EXPECT_EQ(2, h.colorTempIndex);
    EXPECT_DOUBLE_EQ(1.0, h.colorBalanceR);
    EXPECT_DOUBLE_EQ(1.0, h.colorBalanceB);

    // A negative index is as far outside the table as a large one and also gives neutral balances.
    cam.params.ColorTemperature = -1;
    cam.params.RecordRate = 3;
    cam.params.MaxFrame = 400;  // 133.33 s
    // The header is used again, so every value from the earlier call has to be overwritten. 400
    // frames at 3 fps are 133.333333 s, which splits into 2 min, 13 s and 333333 microseconds.
    h.SetCameraParams(&cam.params, &cam.ex, 0);
    EXPECT_DOUBLE_EQ(1.0, h.colorBalanceG);
    EXPECT_EQ(2, h.durationMinutes);
    EXPECT_EQ(13, h.durationSeconds);
    EXPECT_EQ(333333, h.durationMicroseconds);

    // A monochrome camera has neutral balances whatever the table says.
    cam.params.Color = 0;
    cam.params.ColorTemperature = 1;
    h.SetCameraParams(&cam.params, &cam.ex, 0);
    EXPECT_EQ(0, h.colorTempIndex);
    EXPECT_DOUBLE_EQ(1.0, h.colorBalanceR);
}

TEST(CameraTiffHeader, RateAndSensorCodes) {
    // Each pair of neighbours sits on both sides of a step: a value between two steps takes the
    // lower code, below 60 the code is 0, and from 128000 up it stays 12.
    const std::pair<int, int> rates[] = {{-5, 0},     {0, 0},      {59, 0},      {60, 1},
                                         {124, 1},    {125, 2},    {999, 4},     {1000, 5},
                                         {1999, 5},   {2000, 6},   {127999, 11}, {128000, 12},
                                         {1 << 30, 12}};
    for (auto [value, code] : rates) EXPECT_EQ(code, RateCode(value)) << value;
    // Kinds with no known sensor, such as 0, 21 and 33, give code 0.
    const std::pair<int, int> sensors[] = {{18, 24}, {20, 21}, {22, 22}, {34, 25},
                                           {42, 32}, {0, 0},   {21, 0},  {33, 0}};
    for (auto [kind, code] : sensors) EXPECT_EQ(code, SensorCodeFromDeviceType(kind)) << kind;
}

TEST(CameraTiffHeader, TrvaIrigAndClock) {
    CCameraTiffHeader h;
    unsigned char trva[80] = {};
    trva[0] = 0x01;
    trva[1] = 0x0F;
    trva[59] = 0x03;
    // Every byte is stored with its bits reversed: 0x0F becomes 0xF0 and 0x03 becomes 0xC0.
    h.SetTrvaData(trva);
    EXPECT_EQ(0x80, h.trvaDigital[0]);
    EXPECT_EQ(0xF0, h.trvaDigital[1]);
    EXPECT_EQ(0xC0, h.trvaDigital[59]);

    IRIGLIB_TIMECODE tc{};
    tc.dayOfYear = 45;
    tc.hour = 9;
    tc.minute = 5;
    tc.second = 7;
    tc.microseconds = 123456;
    h.SetIrigTime(tc);
    // One decimal digit per byte: day 045, hour 09, minute 05, second 07. The microseconds are
    // stored separately as a number.
    const uint8_t digits[9] = {0, 4, 5, 0, 9, 0, 5, 0, 7};
    EXPECT_EQ(0, std::memcmp(h.irigDigits, digits, 9));

    struct tm t {};
    // tm counts years from 1900 and months from 0, so this is December 2026.
    t.tm_year = 126;
    t.tm_mon = 11;
    t.tm_mday = 14;
    t.tm_hour = 13;
    t.tm_min = 45;
    t.tm_sec = 59;
    h.SetTime(t);

    unsigned char rec[kCameraMakerRecordBytes];
    h.BuildMakerRecord(rec, 0);
    EXPECT_EQ(1, rec[18]);
    EXPECT_EQ(1, rec[19]);
    // Packed decimal from seconds up to the two-digit year, so 59 is stored as 0x59 and not 0x3B.
    const unsigned char bcd[6] = {0x59, 0x45, 0x13, 0x14, 0x12, 0x26};
    EXPECT_EQ(0, std::memcmp(rec + 35, bcd, 6));
    EXPECT_EQ(0, std::memcmp(rec + 41, digits, 9));
    EXPECT_EQ(123456, Le32(rec + 50));
    // The 60 TRVA bytes fill 60 to 119, so these two checks cover both ends.
    EXPECT_EQ(0x80, rec[60]);
    EXPECT_EQ(0xC0, rec[119]);
}

TEST(CameraTiffHeader, Type5RoundsItsSecondValue) {
    CCameraTiffHeader h;
    h.type5Value2 = 123456;
    unsigned char rec[kCameraTimeRecord5Bytes];
    h.BuildType5Record(rec);
    EXPECT_EQ(5, rec[0]);
    EXPECT_EQ(60, rec[3] << 8 | rec[4]);
    EXPECT_EQ(100, rec[34] << 8 | rec[35]);
    // Rounded to the nearest ten: 123456 goes up to 123460, and 123454 below goes down to 123450.
    EXPECT_EQ(123460u, Be32(rec + 36));
    h.type5Value2 = 123454;
    h.BuildType5Record(rec);
    EXPECT_EQ(123450u, Be32(rec + 36));
}

TEST(CameraTiffHeader, QtifSetters) {
    CCameraTiffHeader h;
    unsigned char trva[80];
    // Each byte holds its own index, so an output byte tells where it came from. Groups start 6
    // bytes apart but are 9 long, so neighbours share 3 bytes; the last group ends at byte 62.
    for (int i = 0; i < 80; ++i) trva[i] = static_cast<unsigned char>(i);
    h.SetQtifTrvaData(trva);
    // Group g holds bytes 6g ... 6g + 8, bit-reversed; nothing beyond the
    // 90-byte block is touched.
    for (int g = 0; g < 10; ++g)
        for (int k = 0; k < 9; ++k)
            ASSERT_EQ(ReorderTrvaBits(static_cast<uint8_t>(6 * g + k)), h.qtfTrva[9 * g + k]);
    EXPECT_EQ(0, h.sensorCode);
    EXPECT_EQ(1, h.hasTrva);

    IRIGLIB_TIMECODE tc{};
    tc.year = 2026;
    tc.dayOfYear = 348;
    tc.hour = 23;
    tc.minute = 59;
    tc.second = 58;
    tc.microseconds = 999999;
    h.SetQtifIrigTime(tc);
    unsigned char q[kQtfRecordBytes];
    h.BuildQtfRecord(q);
    // 0x20 marks IRIG time and 0x40 TRVA data. 0x10 is set because no camera parameters were
    // given, and 0x80 is missing because the sensor code is 0.
    EXPECT_EQ(0x20 | 0x40 | 0x10, q[8]);
    EXPECT_EQ(2026, q[26] | q[27] << 8);
    EXPECT_EQ(348, q[28] | q[29] << 8);
    EXPECT_EQ(23, q[30]);
    EXPECT_EQ(59, q[31]);
    EXPECT_EQ(58, q[32]);
    EXPECT_EQ(999999, Le32(q + 33));
    EXPECT_EQ(0, std::memcmp(q + 37, h.qtfTrva, 90));

    // The all-zero clock the QTIF save passes without IRIG time.
    h.SetQtifTime(tm{});
    h.BuildQtfRecord(q);
    EXPECT_EQ(0, q[8] & 0x20);
    // The year stays 0 instead of becoming 1900, yet the day field reads 30 for an all-zero date.
    EXPECT_EQ(0, q[26] | q[27] << 8);
    EXPECT_EQ(30, q[28] | q[29] << 8);
    EXPECT_EQ(0, Le32(q + 33));
}

TEST(CameraTiffHeader, DecodeColorMatrix) {
    CCameraTiffHeader h;
    for (int i = 0; i < 9; ++i) h.colorMatrix[i] = 100 + i;
    // The installed matrix lives outside the header, so it stays in force until the next install
    // replaces it.
    InstallDecodeColorMatrix(&h);
    int m[9];
    GetDecodeColorMatrix(m);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(100 + i, m[i]);

    h.colorMatrix[8] = -1;  // one missing value means no matrix
    InstallDecodeColorMatrix(&h);
    // The earlier matrix must not survive: all nine values turn to -1, including the eight that
    // were valid.
    GetDecodeColorMatrix(m);
    for (int v : m) EXPECT_EQ(-1, v);
}

}  // namespace
