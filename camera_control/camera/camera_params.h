// The camera's cached settings, value lists and capability flags, and the
// frame bookkeeping record. These records cross library borders by value
// (the recording container, the viewer and the Visual Basic interface copy
// them whole and hand them back), so the order and width of every field is
// the interface: every field is a 32-bit signed int except the device name.
#pragma once

#include <cstddef>
#include <cstdint>

// Defines the plain data records that hold a camera's settings as fixed layouts of 32-bit words,
// and checks those layouts while compiling. CAMERA_PARAMS is the base record and CAMERA_PARAMS_EX
// an extension whose copies of some switches the setters update after a successful camera
// exchange. FRAME_PARAMS tracks positions in the recorded frames. The capacities below size the
// embedded arrays, so changing one moves the fields behind them. The checks at the end then stop
// the build, because other code finds fields by word number.
inline constexpr int kCameraListCapacity = 128;
// The block list fills words 38 to 293 of the extended record, so another capacity would move
// GeometricConvert away from word 294.
inline constexpr int kPartitionBlockCapacity = 256;
// 64 bytes are exactly 16 words: the name covers words 27 to 42 and DeviceType follows at 43
// without padding.
inline constexpr int kDeviceNameLength = 64;

struct CAMERA_PARAMS {
    // Capability flags, 1 when the camera offers the feature.
    int32_t HaveRandomTrigger;
    int32_t HaveManualTrigger;
    int32_t HaveRandomManualTrigger;
    int32_t HaveGammaCorrection;
    int32_t HaveGainLevel;
    int32_t HaveExternalSyncMode;
    int32_t HaveExternalSyncInMode;
    int32_t HaveExternalSyncOutMode;
    int32_t HaveExternalInput;
    int32_t HaveExternalOutput;
    int32_t HaveColorTemperature;
    // Holds words 11 to 26, which keeps DeviceName at word 27. A flag added among those above has
    // to take its word from here.
    int32_t Reserved1[16];

    // Identity.
    char DeviceName[kDeviceNameLength];  // model name, NUL-terminated
    // Selects behaviour as well as naming the kind: the per-frame TRVA/IRIG record is decoded as
    // bytes for 11 or 267 and as words for 20 to 23, 33 and 34, and shading compensation runs for
    // 10 and 101 only.
    int32_t DeviceType;                  // CameraKind code
    int32_t DeviceVersion;               // firmware version times 100
    int32_t Color;                       // 1 colour sensor, 0 monochrome

    // Current settings and state.
    int32_t SessionNumber;
    int32_t MaxFrame;
    int32_t CameraMode;
    // GetTimeCodeFromFrame refuses with ZVC_WRONG_STATE while this is nonzero. Shading
    // compensation notes it first, so that it switches live off again only if it had switched it
    // on.
    int32_t Live;
    int32_t RecordReady;
    // Divisor for a frame's distance from the trigger when an IRIG board supplies the time. At
    // 1000, frame 750 with TriggerFrame 500 is 250/1000 s, or 250000 microseconds, after the
    // trigger. With zero or less, each frame gets the trigger time.
    int32_t RecordRate;
    // Width sits in the high half: 1024 x 512 is stored as 67108864 + 512 = 67109376.
    int32_t Resolution;                  // (width << 16) + height
    int32_t ShutterSpeed;
    int32_t TriggerMode;
    int32_t TriggerFrame;                // inner frame number of the trigger
    int32_t RandomTriggerNumber;
    int32_t ManualTriggerPosition;
    int32_t RandomTriggerTimes;
    int32_t MaxRandomTimes;
    int32_t RandomManualPosition;
    int32_t TwoStageTriggerInfo[3];
    int32_t GammaCorrection;
    int32_t GainLevel;
    int32_t ExternalSyncMode;
    int32_t ExternalSyncSecondMode;
    int32_t ColorTemperature;            // colour-temperature index
    int32_t ExternalSyncInMode;
    int32_t ExternalSyncOutMode;

    // List counts.
    int32_t RecordRateCount;
    int32_t ResolutionCount;
    int32_t ShutterSpeedCount;
    int32_t TriggerModeCount;
    int32_t RandomTriggerNumberCount;
    // Used as the highest valid connector index, not as a plain length: a count of 2 admits
    // indexes 0, 1 and 2. The index must also stay below kCameraListCapacity.
    int32_t ExternalInputCount;
    int32_t ExternalOutputCount;
    int32_t ColorTemperatureCount;
    int32_t ColorTempUserCount;
    int32_t GainLevelCount;
    int32_t GammaCorrectionCount;

    // Value lists.
    int32_t RecordRateList[kCameraListCapacity];
    int32_t ResolutionList[kCameraListCapacity];
    int32_t ShutterSpeedList[kCameraListCapacity];
    int32_t TriggerModeList[kCameraListCapacity];
    int32_t RandomTriggerNumberList[kCameraListCapacity];
    // Indexed by connector number. A read that times out or is refused leaves the entry at its
    // earlier value, although the caller still receives the raw answer.
    int32_t ExternalInMode[kCameraListCapacity];
    int32_t ExternalOutMode[kCameraListCapacity];
    int32_t ColorTemperatureList[kCameraListCapacity];
    // Three words per index, so green of index 2 is word 1106 + 2 * 3 + 1 = 1113. The 384 words in
    // total put GainLevelList at 1490.
    int32_t ColorBalance[kCameraListCapacity][3];  // R, G, B of index n
    int32_t GainLevelList[kCameraListCapacity];
    int32_t GammaCorrectionList[kCameraListCapacity];

    // Playback, TRVA/IRIG and the later flags.
    int32_t HaveTRVA;
    int32_t HaveBlockPlay;
    // Not sufficient alone: the monitor output calls also require HaveBlockPlay and otherwise
    // return ZVC_NOT_SUPPORTED.
    int32_t HaveMonitorOutMode;
    int32_t HaveEdgeEnhancement;
    int32_t HaveZoomMode;
    int32_t HaveIRIG;
    int32_t HaveRestrictionTime;
    int32_t BlockMode;
    int32_t BlockAreaStart;
    int32_t BlockAreaEnd;
    int32_t PlayRate;
    int32_t MonitorOutMode;
    int32_t EdgeEnhancementMode;
    int32_t ZoomMode;
    int32_t EnableTRVA;
    // With an IRIG board in the computer this is a host-side switch that is set without asking the
    // camera, and reading it back clears it when the board's event flag is 0. It can then differ
    // from the extended record's copy.
    int32_t EnableIRIG;
    int32_t EnableRestrictionTime;
    int32_t HaveVariable;
    int32_t VariableChannel;
    int32_t ParamsTail;
};

struct CAMERA_PARAMS_EX {
    int32_t HaveTRVA;
    int32_t HaveBlockPlay;
    int32_t HaveMonitorOutMode;
    int32_t HaveEdgeEnhancement;
    int32_t HaveZoomMode;
    // The IRIG calls test the flag of the same name in CAMERA_PARAMS, not this one.
    int32_t HaveIRIG;
    int32_t HaveRestrictionTime;
    int32_t HaveDefectCorrection;
    int32_t HaveCameraId;
    int32_t HaveRandomResetTrigger;
    int32_t HaveSensorBitshift;
    int32_t HavePartition;
    int32_t HaveGeometricConvert;
    int32_t HaveShading;
    int32_t HaveLiveResolution;
    int32_t HaveLutMode;
    int32_t HaveCameraLut;
    int32_t HaveChromaMode;
    int32_t HaveExposureOption;
    int32_t Reserved1[4];
    int32_t MonitorOutMode;
    int32_t Reserved2[2];
    // Follows CAMERA_PARAMS::EnableTRVA after a successful read or write; a failed exchange leaves
    // it alone. Code that changes one copy must change the other, since the frame-data transfers
    // look here.
    int32_t EnableTRVA;
    int32_t EnableIRIG;
    int32_t EnableRestrictionTime;
    int32_t DefectCorrection;
    int32_t CameraId;
    int32_t RandomResetTrigger;
    int32_t SensorBitshift;
    int32_t PartitionInfo[3];
    int32_t Partition;                   // 1-based; 1 without partitions
    int32_t PartitionBlockCount;
    int32_t PartitionBlockList[kPartitionBlockCapacity];
    int32_t GeometricConvert;            // OrientationMode
    int32_t ShadingMode;
    int32_t LiveResolutionMode;
    int32_t LutMode;
    int32_t ChromaMode;
    int32_t ExposureOption;
    int32_t IrigOffset;                  // microseconds, signed
    // When set, TransferIRIG adds the camera's offset to word-form time codes. An offset of 20
    // turns 999990 microseconds into 10 and carries one second. Byte-form records return before
    // this is looked at.
    int32_t HaveIrigOffset;
    int32_t HavePartitionIncrement;
    int32_t PartitionIncrementMode;
    int32_t IIPowerOn;                   // 1 when CP_II_POWER is not 1 (1 = off)
    int32_t IIGain;
    int32_t IIGateMode;
    int32_t IIGateCycle;
    int32_t IIGateWidth;
    int32_t IIGateTimes;
    int32_t IIGateDelay;
    int32_t IIGainMin;
    int32_t IIGateWidthMin;
    int32_t HaveII;
    int32_t ShutterLock;
    int32_t HaveShutterLock;
    int32_t HaveEventFrame;
    int32_t HeadType;
    int32_t HeadInfo;
    int32_t HaveEdgeLevel;
    int32_t EdgeLevel;
    int32_t HaveShutterSpeedType2;
    int32_t ShutterSpeedType2List[kCameraListCapacity];
    int32_t ShutterSpeedType2;
    int32_t ColorMatrix[9];              // rows R, G, B
    int32_t HaveColorMatrix;
    int32_t ColorMatrixEnable;
    int32_t HaveAutoExposure;
    int32_t AutoExposure;
    int32_t AEArea;                      // (width << 16) + height
    // Packed like AEArea, so x 16 and y 8 give 1048576 + 8 = 1048584.
    int32_t AEPosition;                  // (x << 16) + y
    int32_t AELevel;
    int32_t AERange;
    int32_t AEShutterLimit;
    int32_t HaveIIProtection;
    int32_t IIProtectionLevel;
};

// Frame bookkeeping in inner numbers (0 = first frame in camera memory,
// -1 = the live image).
struct FRAME_PARAMS {
    int32_t Start;
    int32_t End;
    int32_t Total;
    int32_t AreaStart;
    int32_t AreaEnd;
    int32_t AreaTotal;
    int32_t Current;
    int32_t Trigger;
    int32_t Key;
};

// Word index of a field, as other code reads the records as int arrays.
#define KDX_WORD_INDEX(record, field) (offsetof(record, field) / 4)

// Catches a field added, removed or resized. Swapping two fields of equal width keeps the size,
// which only the index checks below can notice.
static_assert(sizeof(CAMERA_PARAMS) == 1766 * 4);
static_assert(sizeof(CAMERA_PARAMS_EX) == 471 * 4);
static_assert(sizeof(FRAME_PARAMS) == 9 * 4);

// Word indexes of CAMERA_PARAMS that the recording container and the viewer
// read by number.
static_assert(KDX_WORD_INDEX(CAMERA_PARAMS, HaveGammaCorrection) == 3);
static_assert(KDX_WORD_INDEX(CAMERA_PARAMS, HaveGainLevel) == 4);
static_assert(KDX_WORD_INDEX(CAMERA_PARAMS, HaveColorTemperature) == 10);
static_assert(KDX_WORD_INDEX(CAMERA_PARAMS, DeviceName) == 27);
static_assert(KDX_WORD_INDEX(CAMERA_PARAMS, DeviceType) == 43);
static_assert(KDX_WORD_INDEX(CAMERA_PARAMS, DeviceVersion) == 44);
static_assert(KDX_WORD_INDEX(CAMERA_PARAMS, Color) == 45);
static_assert(KDX_WORD_INDEX(CAMERA_PARAMS, MaxFrame) == 47);
static_assert(KDX_WORD_INDEX(CAMERA_PARAMS, RecordRate) == 51);
static_assert(KDX_WORD_INDEX(CAMERA_PARAMS, Resolution) == 52);
static_assert(KDX_WORD_INDEX(CAMERA_PARAMS, ShutterSpeed) == 53);
static_assert(KDX_WORD_INDEX(CAMERA_PARAMS, TriggerMode) == 54);
static_assert(KDX_WORD_INDEX(CAMERA_PARAMS, TriggerFrame) == 55);
static_assert(KDX_WORD_INDEX(CAMERA_PARAMS, GammaCorrection) == 64);
static_assert(KDX_WORD_INDEX(CAMERA_PARAMS, GainLevel) == 65);
static_assert(KDX_WORD_INDEX(CAMERA_PARAMS, ColorTemperature) == 68);
static_assert(KDX_WORD_INDEX(CAMERA_PARAMS, ExternalSyncInMode) == 69);
static_assert(KDX_WORD_INDEX(CAMERA_PARAMS, RecordRateList) == 82);
// Eight lists of 128 words follow word 82: 82 + 8 * 128 = 1106.
static_assert(KDX_WORD_INDEX(CAMERA_PARAMS, ColorBalance) == 1106);
static_assert(KDX_WORD_INDEX(CAMERA_PARAMS, GainLevelList) == 1490);
static_assert(KDX_WORD_INDEX(CAMERA_PARAMS, HaveTRVA) == 1746);
static_assert(KDX_WORD_INDEX(CAMERA_PARAMS, EnableTRVA) == 1760);
static_assert(KDX_WORD_INDEX(CAMERA_PARAMS, EnableIRIG) == 1761);
static_assert(KDX_WORD_INDEX(CAMERA_PARAMS, HaveVariable) == 1763);
static_assert(KDX_WORD_INDEX(CAMERA_PARAMS, ParamsTail) == 1765);

// Word indexes of CAMERA_PARAMS_EX read by number.
static_assert(KDX_WORD_INDEX(CAMERA_PARAMS_EX, HaveTRVA) == 0);
static_assert(KDX_WORD_INDEX(CAMERA_PARAMS_EX, HaveIRIG) == 5);
static_assert(KDX_WORD_INDEX(CAMERA_PARAMS_EX, HaveCameraId) == 8);
static_assert(KDX_WORD_INDEX(CAMERA_PARAMS_EX, HavePartition) == 11);
static_assert(KDX_WORD_INDEX(CAMERA_PARAMS_EX, HaveGeometricConvert) == 12);
static_assert(KDX_WORD_INDEX(CAMERA_PARAMS_EX, HaveChromaMode) == 17);
static_assert(KDX_WORD_INDEX(CAMERA_PARAMS_EX, MonitorOutMode) == 23);
static_assert(KDX_WORD_INDEX(CAMERA_PARAMS_EX, EnableTRVA) == 26);
static_assert(KDX_WORD_INDEX(CAMERA_PARAMS_EX, EnableIRIG) == 27);
static_assert(KDX_WORD_INDEX(CAMERA_PARAMS_EX, CameraId) == 30);
static_assert(KDX_WORD_INDEX(CAMERA_PARAMS_EX, Partition) == 36);
static_assert(KDX_WORD_INDEX(CAMERA_PARAMS_EX, PartitionBlockCount) == 37);
static_assert(KDX_WORD_INDEX(CAMERA_PARAMS_EX, PartitionBlockList) == 38);
// 38 + 256 block entries = 294.
static_assert(KDX_WORD_INDEX(CAMERA_PARAMS_EX, GeometricConvert) == 294);
static_assert(KDX_WORD_INDEX(CAMERA_PARAMS_EX, ChromaMode) == 298);
static_assert(KDX_WORD_INDEX(CAMERA_PARAMS_EX, IrigOffset) == 300);
static_assert(KDX_WORD_INDEX(CAMERA_PARAMS_EX, IIPowerOn) == 304);
static_assert(KDX_WORD_INDEX(CAMERA_PARAMS_EX, HaveII) == 313);
static_assert(KDX_WORD_INDEX(CAMERA_PARAMS_EX, HaveEventFrame) == 316);
static_assert(KDX_WORD_INDEX(CAMERA_PARAMS_EX, HaveEdgeLevel) == 319);
static_assert(KDX_WORD_INDEX(CAMERA_PARAMS_EX, EdgeLevel) == 320);
static_assert(KDX_WORD_INDEX(CAMERA_PARAMS_EX, HaveShutterSpeedType2) == 321);
static_assert(KDX_WORD_INDEX(CAMERA_PARAMS_EX, ShutterSpeedType2List) == 322);
static_assert(KDX_WORD_INDEX(CAMERA_PARAMS_EX, ShutterSpeedType2) == 450);
static_assert(KDX_WORD_INDEX(CAMERA_PARAMS_EX, ColorMatrix) == 451);
static_assert(KDX_WORD_INDEX(CAMERA_PARAMS_EX, HaveColorMatrix) == 460);
static_assert(KDX_WORD_INDEX(CAMERA_PARAMS_EX, ColorMatrixEnable) == 461);
static_assert(KDX_WORD_INDEX(CAMERA_PARAMS_EX, HaveAutoExposure) == 462);
static_assert(KDX_WORD_INDEX(CAMERA_PARAMS_EX, AutoExposure) == 463);
static_assert(KDX_WORD_INDEX(CAMERA_PARAMS_EX, IIProtectionLevel) == 470);

// These two are byte offsets, not word indexes: Current is word 6, hence 24.
static_assert(offsetof(FRAME_PARAMS, Current) == 24);
static_assert(offsetof(FRAME_PARAMS, Key) == 32);
