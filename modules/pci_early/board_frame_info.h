// The per-board record of the first PCI board module: everything it knows
// about a board and its camera. The flat exports hand the whole record out
// and take it in, so its layout (604 bytes, 32-bit fields, doubles on 4-byte
// boundaries) is part of the module's interface.
#pragma once

#include <cstddef>
#include <cstdint>

#pragma pack(push, 4)
struct BoardFrameInfo {
    int32_t FrameRate;
    int32_t ShutterCode;
    int32_t Width;
    int32_t Height;
    int32_t TriggerMode;
    int32_t Spare6[2];
    int32_t HardWareType;        // 5 colour sensor, 100 packed three-pixel transfer, -1 not set up
    int32_t ColorTempreture;     // 0 "5100K", 1 "3100K", 2 user balance
    int32_t Spare10;
    int32_t Spare11;
    int32_t DeviceVersion;
    int32_t MemoryInfo;
    int32_t Gain;
    int32_t GainMode;
    int32_t ThroughMemoryFile;
    int32_t TriggerPosition;
    int32_t MemoryFrames;
    char CallerText1[260];
    char CallerText2[52];
    int32_t Spare21[3];
    int32_t EnableCapture;
    int32_t EnablePlay;
    int32_t Gamma;
    int32_t CallerValue1;
    int32_t FrameWindow1;
    int32_t FrameWindow2;
    int32_t CallerValue2;
    int32_t CallerValue3;
    int32_t AreaStart;
    int32_t AreaEnd;
    int32_t ManualAfterFrame;
    int32_t ColorSensor;
    int32_t SyncMode;
    int32_t RowBytes;
    double CalibRed, CalibGreen, CalibBlue;
    double UserCalibColorRed, UserCalibColorGreen, UserCalibColorBlue;
    int32_t Maxfrate_type;
    int32_t CameraGeneration;
    int32_t SyncCapable;
    int32_t ExtOut1Mode, ExtOut2Mode, ExtOut1Nega, ExtOut2Nega;
    int32_t LiveFrameRate, MemoryFrameRate;
    int32_t LiveResolution, MemoryResolution;
    int32_t LiveFrameWidth, LiveFrameHeight;
    int32_t MemoryFrameWidth, MemoryFrameHeight;
    int32_t LiveShutterSpeed, MemoryShutterSpeed;
    int32_t LiveTriggerMode, MemoryTriggerMode;
    int32_t LiveManualAfterFrame, MemoryManualAfterFrame;
    int32_t EnableRestrictionTime;
    int32_t RestrictionLimit, RestrictionRemaining, RestrictionStart;
    int32_t ImageProcessMode;
};
#pragma pack(pop)
static_assert(sizeof(BoardFrameInfo) == 604);
static_assert(offsetof(BoardFrameInfo, CallerText1) == 72);
static_assert(offsetof(BoardFrameInfo, CalibRed) == 452);
static_assert(offsetof(BoardFrameInfo, Maxfrate_type) == 500);
static_assert(offsetof(BoardFrameInfo, ImageProcessMode) == 600);
