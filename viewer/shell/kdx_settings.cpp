/*
 * Gives the settings record its start values and converts one camera's look-up table between the
 * record and the image object's form. The record keeps gamma in whole tenths while CameraLutValues
 * holds the real factor, so the division one way and the multiplication the other have to stay a
 * pair. Cameras count from 1 and sit at entry n-1; the three camera functions check the number
 * before they index.
 */
#include "viewer/shell/kdx_settings.h"

#include <cstring>

// The header gives these members no defaults, so a new numeric field must get its value here or it
// starts indeterminate. SavePath and SecondText are left out because a std::string starts empty.
KdxSettings::KdxSettings()
    : OnLive(1),
      CameraDevice(0),
      MemoryPlayMode(1),
      TriggerSymbolOnAVI(0),
      AutoDownloadPciSeries(0),
      AutoDownloadBrentaSeries(0),
      AutoDownloadOther(0),
      AutoDownloadEnable(0),
      LoopRec(0),
      PixelDefectsCompensation(1),
      CreateSubfolder(1),
      CaptionAddOnFilename(1),
      SplitMode(0),
      DirectStart(0),
      AviDivide(0),
      PartitionAutoIncrement(0),
      RawBayerSave(0),
      SubfolderSameAsFilename(1),
      SubfolderAddSequenceNumber(0),
      FilenameAddSequenceNumber(1),
      SaveAlert(0),
      SaveOverWriteCheck(1),
      AviFrameRate(0),
      VerifyExistOpenFile(0),
      CrossCursorView(0),
      CursorColorNormal(255),
      CursorColorLock(65535),
      RawBayerFileColorOpen(0),
      DisplayedFrameNumberSave(0),
      PartitionPackageDownload(0),
      IIPowerDialog(1),
      StopAutoIncrementAfterLast(0),
      IIPowerBase(0),
      IIPowerValue1(11),
      IIPowerValue2(362),
      IIPowerValue3(7585),
      IIPowerValue4(22755),
      IIPowerValueLock(1),
      IIPowerEnable(1),
      IIPowerSelectLine(0),
      IIPowerLineWidth(16),
      TextEmbedding(0),
      TextEmbeddingMode(1),
      TextEmbeddingPosition(0),
      TextEmbeddingItems(-1),
      TextEmbeddingCol(3),
      lfTextEmbeddingFont(kdx::viewer::DefaultTextEmbeddingFont()),
      YUnitCharUser1{"V"},
      YUnitCharUser2{"V"},
      YCoefficientUser1(1.0f),
      YCoefficientUser2(1.0f),
      YInterceptUser1(0.0f),
      YInterceptUser2(0.0f),
      AvailableAnalogBoards(0),
      OpendAnalogBoard(2),
      ShutterInfoMode(1),
      PiezoBoardPresent(0),
      PiezoWord(0),
      RecordedFunc(1),
      SaveStepOnOff(0),
      SaveStep(1),
      SignalOfTriggerWaiting(0),
      SignalOfTriggerWaitingZoomRate(100),
      SignalOfTriggerWaitingPosition{-5000, -5000},
      ResizeInterpolation(1) {
    // 10 stands for gamma 1.0; with contrast and brightness at 0 this is the state CameraLutIsSet
    // reports as not set.
    GammaR.fill(10);
    GammaG.fill(10);
    GammaB.fill(10);
    ContrastR.fill(0);
    ContrastG.fill(0);
    ContrastB.fill(0);
    BrightnessR.fill(0);
    BrightnessG.fill(0);
    BrightnessB.fill(0);
    Rate.fill(70);
    Area.fill(0);
    AreaDisp.fill(1);
    AreaRect.fill(RECT{0, 0, 0, 0});
    AreaOffset.fill(POINT{0, 0});
    SelectDownload.fill(1);
}

namespace kdx::viewer {

LOGFONTA DefaultTextEmbeddingFont() {
    LOGFONTA font{};
    font.lfHeight = -16;
    font.lfWeight = 400;
    font.lfOutPrecision = 1;
    font.lfClipPrecision = 2;
    font.lfQuality = 1;
    font.lfPitchAndFamily = 0x22;
    // font{} zeroed the whole face name and at most LF_FACESIZE - 1 characters are copied, so the
    // last byte stays the terminator.
    std::strncpy(font.lfFaceName, "MS Sans Serif", LF_FACESIZE - 1);
    return font;
}

namespace {

// Camera 1 uses entry 0 and camera 64 entry 63; for camera 0 the cast of -1 to size_t would give a
// huge index.
bool ValidCamera(int camera) { return camera >= 1 && camera <= kKdxMaxCameras; }

}  // namespace

bool CameraLutIsSet(const KdxSettings& s, int camera) {
    if (!ValidCamera(camera)) return false;
    size_t i = static_cast<size_t>(camera - 1);
    return s.BrightnessR[i] != 0 || s.BrightnessG[i] != 0 || s.BrightnessB[i] != 0 || s.ContrastR[i] != 0 ||
           s.ContrastG[i] != 0 || s.ContrastB[i] != 0 || s.GammaR[i] != 10 || s.GammaG[i] != 10 ||
           s.GammaB[i] != 10;
}

CameraLutValues CameraLutFromSettings(const KdxSettings& s, int camera) {
    CameraLutValues lut;
    // An invalid number yields the neutral table: gamma 1.0, contrast and brightness 0.
    if (!ValidCamera(camera)) return lut;
    size_t i = static_cast<size_t>(camera - 1);
    lut.gamma = {s.GammaR[i] / 10.0, s.GammaG[i] / 10.0, s.GammaB[i] / 10.0};
    lut.contrast = {s.ContrastR[i], s.ContrastG[i], s.ContrastB[i]};
    lut.brightness = {s.BrightnessR[i], s.BrightnessG[i], s.BrightnessB[i]};
    return lut;
}

bool StoreCameraLut(KdxSettings& s, int camera, const CameraLutValues& lut) {
    if (!ValidCamera(camera)) return false;
    size_t i = static_cast<size_t>(camera - 1);
    // The cast drops anything finer than a tenth: 2.29 is stored as 22 and comes back as 2.2.
    s.GammaR[i] = static_cast<int32_t>(lut.gamma[0] * 10);
    s.GammaG[i] = static_cast<int32_t>(lut.gamma[1] * 10);
    s.GammaB[i] = static_cast<int32_t>(lut.gamma[2] * 10);
    s.ContrastR[i] = lut.contrast[0];
    s.ContrastG[i] = lut.contrast[1];
    s.ContrastB[i] = lut.contrast[2];
    s.BrightnessR[i] = lut.brightness[0];
    s.BrightnessG[i] = lut.brightness[1];
    s.BrightnessB[i] = lut.brightness[2];
    return true;
}

}  // namespace kdx::viewer
