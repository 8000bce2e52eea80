// KdxSettings: the viewer's one settings record. The application object owns
// the live copy; windows take a copy, change it and hand it back whole. It is
// a plain value: copying copies every field.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/win_types.h"

constexpr int kKdxMaxCameras = 64;

using CameraInts = std::array<int32_t, kKdxMaxCameras>;

// One camera's look-up table per colour channel (0 red, 1 green, 2 blue), as
// the image object holds it.
struct CameraLutValues {
    std::array<double, 3> gamma{1.0, 1.0, 1.0};
    std::array<int32_t, 3> contrast{};
    std::array<int32_t, 3> brightness{};
};

struct KdxSettings {
    KdxSettings();

    int32_t OnLive;
    int32_t CameraDevice;
    int32_t MemoryPlayMode;
    std::string SavePath;
    int32_t TriggerSymbolOnAVI;
    // Special\AutoDownload: automatic download per camera class, the switch
    // and what follows a download.
    int32_t AutoDownloadPciSeries;     // "PCI-Series"
    int32_t AutoDownloadBrentaSeries;  // "Brenta-Series"
    int32_t AutoDownloadOther;         // "Other"
    int32_t AutoDownloadEnable;        // "Enable"
    int32_t LoopRec;
    int32_t PixelDefectsCompensation;
    int32_t CreateSubfolder;
    int32_t CaptionAddOnFilename;
    int32_t SplitMode;
    int32_t DirectStart;
    int32_t AviDivide;
    int32_t PartitionAutoIncrement;
    int32_t RawBayerSave;
    int32_t SubfolderSameAsFilename;
    int32_t SubfolderAddSequenceNumber;
    int32_t FilenameAddSequenceNumber;
    int32_t SaveAlert;
    int32_t SaveOverWriteCheck;
    std::string SecondText;  // held and copied with the record, never stored
    int32_t AviFrameRate;
    int32_t VerifyExistOpenFile;
    int32_t CrossCursorView;
    int32_t CursorColorNormal;
    int32_t CursorColorLock;
    int32_t RawBayerFileColorOpen;
    int32_t DisplayedFrameNumberSave;
    int32_t PartitionPackageDownload;
    int32_t IIPowerDialog;
    int32_t StopAutoIncrementAfterLast;
    // Per camera (entry n-1 for camera n); gamma is held times 10.
    CameraInts GammaR, GammaG, GammaB;
    CameraInts ContrastR, ContrastG, ContrastB;
    CameraInts BrightnessR, BrightnessG, BrightnessB;
    // Special\IIPower: image-intensifier power.
    int32_t IIPowerBase;
    int32_t IIPowerValue1, IIPowerValue2, IIPowerValue3, IIPowerValue4;
    int32_t IIPowerValueLock;
    int32_t IIPowerEnable;  // "Enable"
    int32_t IIPowerSelectLine;
    int32_t IIPowerLineWidth;
    CameraInts Rate, Area, AreaDisp;
    std::array<RECT, kKdxMaxCameras> AreaRect;
    std::array<POINT, kKdxMaxCameras> AreaOffset;
    CameraInts SelectDownload;
    int32_t TextEmbedding;
    int32_t TextEmbeddingMode;
    int32_t TextEmbeddingPosition;
    int32_t TextEmbeddingItems;  // bit mask of the caption items (-1: all)
    int32_t TextEmbeddingCol;
    LOGFONTA lfTextEmbeddingFont;
    char YUnitCharUser1[32];
    char YUnitCharUser2[32];
    float YCoefficientUser1, YCoefficientUser2;
    float YInterceptUser1, YInterceptUser2;
    int32_t AvailableAnalogBoards;  // GraphSourceKind bits found at start-up; not stored
    int32_t OpendAnalogBoard;
    int32_t ShutterInfoMode;
    int32_t PiezoBoardPresent;  // set by the D/A board probe; not stored
    int32_t PiezoWord;          // cleared at start-up; not stored
    int32_t RecordedFunc;
    int32_t SaveStepOnOff;
    int32_t SaveStep;
    int32_t SignalOfTriggerWaiting;
    int32_t SignalOfTriggerWaitingZoomRate;
    POINT SignalOfTriggerWaitingPosition;
    int32_t ResizeInterpolation;  // 1 nearest neighbour, 2 bilinear, 4 bicubic
};

// Special\FocusModeTimeOut, kept by the application beside the record.
struct FocusModeTimeOut {
    int32_t Enable = 1;
    int32_t Time = 30;
};

namespace kdx::viewer {

// The default font of embedded text.
LOGFONTA DefaultTextEmbeddingFont();

// Whether camera n (1-based) needs its look-up table switched on at start:
// any brightness or contrast not 0 or any gamma other than 10.
bool CameraLutIsSet(const KdxSettings& settings, int camera);
// Camera n's stored table as the image object takes it (gamma / 10).
CameraLutValues CameraLutFromSettings(const KdxSettings& settings, int camera);
// Stores camera n's table into the record at exit: gamma times 10,
// truncated; false for a camera number outside 1..64.
bool StoreCameraLut(KdxSettings& settings, int camera, const CameraLutValues& lut);

}  // namespace kdx::viewer
