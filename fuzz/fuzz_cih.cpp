// Camera information header files (.cih). The input is the file. Whatever
// it holds, the record read keeps its data blocks within what the file
// holds (each block at least one frame's record, its length field equal to
// its size), at most ten event markers and every text field terminated.
// A record that loads saves again, unless a data block its modes call for
// is missing, and the saved file loads back to the same record, apart from
// what the file form cannot carry: the one-decimal gamma, the Manual line's
// count, the three-sample raw Bayer depth, the IRIG fields beyond their
// printed widths, empty optional values and fields of modes not in use.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "camera_control/files/cih.h"
#include "driver_api/driver_proc.h"
#include "fuzz_support.h"

namespace {

void ReportDifference(const char* field, long long expected, long long actual, int line) {
    std::fprintf(stderr, "%s: expected %lld after the round trip, read back %lld\n", field, expected, actual);
    kdx::fuzz::PropertyFailed(__FILE__, line, field);
}

void ReportDifference(const char* field, const std::string& expected, const std::string& actual, int line) {
    std::fprintf(stderr, "%s: expected \"%s\" after the round trip, read back \"%s\"\n", field, expected.c_str(),
                 actual.c_str());
    kdx::fuzz::PropertyFailed(__FILE__, line, field);
}

template <typename T>
void Same(const T& expected, const T& actual, const char* field, int line) {
    if (!(expected == actual))
        ReportDifference(field, expected, actual, line);
}

#define KDX_FUZZ_SAME(expected, actual) Same<decltype(expected)>((expected), (actual), #actual, __LINE__)

// A text field as C code sees it: up to its first NUL.
std::string Text(const char (&field)[kCihTextLength]) {
    return std::string(field, ::strnlen(field, kCihTextLength));
}

bool Terminated(const char (&field)[kCihTextLength]) {
    return std::memchr(field, '\0', kCihTextLength) != nullptr;
}

// printf "%0<width>d" of the value stays within the width.
bool FitsWidth(int32_t value, size_t width) { return std::to_string(value).size() <= width; }

bool IsRandomMode(int32_t mode) {
    return mode == TRIGGER_RANDOM || mode == TRIGGER_RANDOM_RESET || mode == TRIGGER_RANDOM_CENTER ||
           mode == TRIGGER_RANDOM_MANUAL;
}

bool IsTwoStageWithValues(int32_t mode) {
    return mode == TRIGGER_TWO_STAGE_1_2 || mode == TRIGGER_TWO_STAGE_1_4 || mode == TRIGGER_TWO_STAGE_1_8;
}

// What any record read from `fileSize` bytes must look like.
void CheckRecord(const CAMERAINFOHEADER& h, size_t fileSize) {
    KDX_FUZZ_CHECK(h.irigDataLength >= 0 && static_cast<size_t>(h.irigDataLength) == h.irigData.size());
    KDX_FUZZ_CHECK(h.trvaDataLength >= 0 && static_cast<size_t>(h.trvaDataLength) == h.trvaData.size());
    KDX_FUZZ_CHECK(h.irigData.size() + h.trvaData.size() <= fileSize);
    KDX_FUZZ_CHECK(h.irigData.empty() || h.irigData.size() >= static_cast<size_t>(kCihIrigBytesPerFrame));
    KDX_FUZZ_CHECK(h.trvaData.empty() || h.trvaData.size() >= static_cast<size_t>(kCihTrvaBytesPerFrame));
    KDX_FUZZ_CHECK(h.eventMarkerCount >= 0 && h.eventMarkerCount <= kCihMaxEventMarkers);
    for (const auto* field : {&h.cameraType, &h.sceneName, &h.commentText, &h.colorTemperature, &h.irigFileName,
                              &h.trvaFileName, &h.analogBoardFile, &h.paletteFileName})
        KDX_FUZZ_CHECK(Terminated(*field));
}

// `second` is `first` saved and loaded again.
void CheckRoundTrip(const CAMERAINFOHEADER& first, const CAMERAINFOHEADER& second) {
    const CAMERAINFOHEADER& a = first;
    const CAMERAINFOHEADER& b = second;

    // An empty text is written as an empty value, which leaves the default.
    KDX_FUZZ_SAME(Text(a.cameraType).empty() ? std::string("Unknown") : Text(a.cameraType), Text(b.cameraType));
    KDX_FUZZ_SAME(Text(a.sceneName), Text(b.sceneName));
    KDX_FUZZ_SAME(Text(a.commentText), Text(b.commentText));
    KDX_FUZZ_SAME(Text(a.colorTemperature), Text(b.colorTemperature));

    KDX_FUZZ_SAME(a.cameraId, b.cameraId);
    KDX_FUZZ_SAME(a.sessionNumber >= 1 ? a.sessionNumber : -1, b.sessionNumber);
    KDX_FUZZ_SAME(a.recordRate, b.recordRate);
    KDX_FUZZ_SAME(a.shutterSpeed, b.shutterSpeed);

    KDX_FUZZ_SAME(a.triggerMode, b.triggerMode);
    KDX_FUZZ_SAME(IsRandomMode(a.triggerMode) ? a.randomFrames : -1, b.randomFrames);
    KDX_FUZZ_SAME(a.triggerMode == TRIGGER_RANDOM_MANUAL ? a.randomMFrames2 : 0, b.randomMFrames2);
    // The Manual line carries the frames from the manual position to the
    // end of the original recording; the reader takes them from the total.
    int32_t manualLine = -1;
    if (a.triggerMode == TRIGGER_MANUAL)
        manualLine = static_cast<int32_t>(static_cast<int64_t>(a.originalTotalFrame) - a.manualFrames +
                                          (a.manualFrames > 0 ? 1 : 0));
    KDX_FUZZ_SAME(static_cast<int32_t>(static_cast<int64_t>(a.totalFrame) - manualLine), b.manualFrames);
    bool twoStage = IsTwoStageWithValues(a.triggerMode);
    KDX_FUZZ_SAME(twoStage ? a.twoStageLtoH : -1, b.twoStageLtoH);
    KDX_FUZZ_SAME(twoStage ? a.twoStageHtoL : -1, b.twoStageHtoL);
    KDX_FUZZ_SAME(twoStage ? a.twoStageDelay : -1, b.twoStageDelay);

    // Gamma is written with one decimal; a negative (or not-a-number) one
    // as an empty value.
    if (a.gammaCorrection >= 0.0) {
        if (std::isinf(a.gammaCorrection))
            KDX_FUZZ_CHECK(b.gammaCorrection == a.gammaCorrection);
        else
            KDX_FUZZ_CHECK(std::fabs(b.gammaCorrection - a.gammaCorrection) <=
                           0.05 + std::fabs(a.gammaCorrection) * 1e-12);
    } else {
        KDX_FUZZ_CHECK(b.gammaCorrection == -1.0);
    }
    KDX_FUZZ_SAME(a.gainLevel >= 0 ? a.gainLevel : -1, b.gainLevel);
    KDX_FUZZ_SAME(a.colorBalanceR >= 0 ? a.colorBalanceR : -1, b.colorBalanceR);
    KDX_FUZZ_SAME(a.colorBalanceG >= 0 ? a.colorBalanceG : -1, b.colorBalanceG);
    KDX_FUZZ_SAME(a.colorBalanceB >= 0 ? a.colorBalanceB : -1, b.colorBalanceB);

    KDX_FUZZ_SAME(a.originalTotalFrame, b.originalTotalFrame);
    KDX_FUZZ_SAME(a.totalFrame, b.totalFrame);
    KDX_FUZZ_SAME(a.startFrame, b.startFrame);
    KDX_FUZZ_SAME(a.correctTriggerFrame, b.correctTriggerFrame);
    KDX_FUZZ_SAME(a.saveStep, b.saveStep);
    KDX_FUZZ_SAME(a.imageWidth, b.imageWidth);
    KDX_FUZZ_SAME(a.imageHeight, b.imageHeight);

    // "RawBayer" stands for a colour image.
    bool isColor = a.isColor || a.isRawBayer;
    KDX_FUZZ_SAME(isColor, b.isColor);
    KDX_FUZZ_SAME(a.isRawBayer, b.isRawBayer);
    int32_t colorBit = a.colorBit;
    if (a.isRawBayer && (colorBit == 24 || colorBit == 48))
        colorBit /= 3;
    KDX_FUZZ_SAME(colorBit, b.colorBit);
    int32_t fileFormat = a.fileFormat;
    if (fileFormat == CIH_FORMAT_PNM && a.colorBit != 1 && a.colorBit != 8 && a.colorBit != 24)
        fileFormat = 0;
    KDX_FUZZ_SAME(fileFormat, b.fileFormat);
    int32_t effectiveBitDepth = a.effectiveBitDepth;
    if (effectiveBitDepth == -1)
        effectiveBitDepth = (isColor && !a.isRawBayer) ? colorBit / 3 : colorBit;
    KDX_FUZZ_SAME(effectiveBitDepth, b.effectiveBitDepth);
    KDX_FUZZ_SAME(a.effectiveBitSide == 1 ? 1 : 0, b.effectiveBitSide);

    KDX_FUZZ_SAME(a.dateYear, b.dateYear);
    KDX_FUZZ_SAME(a.dateMonth, b.dateMonth);
    KDX_FUZZ_SAME(a.dateDay, b.dateDay);
    KDX_FUZZ_SAME(a.timeHour, b.timeHour);
    KDX_FUZZ_SAME(a.timeMinute, b.timeMinute);

    KDX_FUZZ_SAME(a.irigMode, b.irigMode);
    if (a.irigMode == CIH_IRIG_TRIGGER_FRAME) {
        // Fields wider than their printed width end the reader's pattern.
        if (FitsWidth(a.irigYear, 4)) {
            KDX_FUZZ_SAME(a.irigYear, b.irigYear);
            KDX_FUZZ_SAME(a.irigMonth, b.irigMonth);
            KDX_FUZZ_SAME(a.irigDay, b.irigDay);
            KDX_FUZZ_SAME(a.irigDayOfYear, b.irigDayOfYear);
        }
        if (FitsWidth(a.irigHour, 2) && FitsWidth(a.irigMinute, 2) && FitsWidth(a.irigSecond, 2) &&
            FitsWidth(a.irigMicrosecond, 6)) {
            KDX_FUZZ_SAME(a.irigHour, b.irigHour);
            KDX_FUZZ_SAME(a.irigMinute, b.irigMinute);
            KDX_FUZZ_SAME(a.irigSecond, b.irigSecond);
            KDX_FUZZ_SAME(a.irigMicrosecond, b.irigMicrosecond);
        }
    } else {
        KDX_FUZZ_SAME(0, b.irigYear);
        KDX_FUZZ_SAME(0, b.irigHour);
    }
    bool irigBlock = a.irigMode == CIH_IRIG_EVERY_FRAME;
    KDX_FUZZ_CHECK(b.irigData == (irigBlock ? a.irigData : std::vector<uint8_t>{}));
    KDX_FUZZ_SAME(irigBlock ? a.irigDataLength : 0, b.irigDataLength);
    KDX_FUZZ_SAME(a.irigMode == CIH_IRIG_FILE ? Text(a.irigFileName) : std::string(), Text(b.irigFileName));

    KDX_FUZZ_SAME(a.trvaMode, b.trvaMode);
    bool trvaBlock = a.trvaMode == CIH_TRVA_ON_CIH;
    KDX_FUZZ_CHECK(b.trvaData == (trvaBlock ? a.trvaData : std::vector<uint8_t>{}));
    KDX_FUZZ_SAME(trvaBlock ? a.trvaDataLength : 0, b.trvaDataLength);
    KDX_FUZZ_SAME(a.trvaMode == CIH_TRVA_FILE ? Text(a.trvaFileName) : std::string(), Text(b.trvaFileName));

    KDX_FUZZ_SAME(a.analogBoardMode, b.analogBoardMode);
    bool analog = a.analogBoardMode == CIH_ANALOG_PCI3525 || a.analogBoardMode == CIH_ANALOG_AD12_16U;
    KDX_FUZZ_SAME(analog ? Text(a.analogBoardFile) : std::string(), Text(b.analogBoardFile));
    KDX_FUZZ_SAME(analog ? a.analogBoardNum : 0, b.analogBoardNum);

    KDX_FUZZ_SAME(a.paletteMode, b.paletteMode);
    bool palette = a.paletteMode >= CIH_PALETTE_8BIT && a.paletteMode <= CIH_PALETTE_16BIT;
    KDX_FUZZ_SAME(palette ? Text(a.paletteFileName) : std::string(), Text(b.paletteFileName));
    KDX_FUZZ_SAME(a.chromaMode >= 3 && a.chromaMode <= 10 ? a.chromaMode : 0, b.chromaMode);
    KDX_FUZZ_SAME(a.adjustTriggerPoint == 1 ? 1 : 0, b.adjustTriggerPoint);
    KDX_FUZZ_SAME(a.saveFileNamesDisplayed && a.fileFormat != CIH_FORMAT_AVI, b.saveFileNamesDisplayed);

    KDX_FUZZ_SAME(a.eventMarkerCount, b.eventMarkerCount);
    for (int i = 0; i < kCihMaxEventMarkers; ++i)
        KDX_FUZZ_SAME(i < a.eventMarkerCount ? a.eventFrames[i] : 0, b.eventFrames[i]);

    KDX_FUZZ_SAME(a.shutterType2Usec, b.shutterType2Usec);
    KDX_FUZZ_SAME(a.edgeEnhance, b.edgeEnhance);
    KDX_FUZZ_SAME(a.geometric, b.geometric);
    bool matrix = true;
    for (int32_t value : a.colorMatrix)
        matrix = matrix && value != -1;
    for (int i = 0; i < 9; ++i)
        KDX_FUZZ_SAME(matrix ? a.colorMatrix[i] : -1, b.colorMatrix[i]);

    bool piezo = a.piezoEnabled != 0;
    KDX_FUZZ_SAME(piezo ? 1 : 0, b.piezoEnabled);
    KDX_FUZZ_SAME(piezo ? a.piezoSlice : 0, b.piezoSlice);
    KDX_FUZZ_SAME(piezo ? a.piezoRepeat : 0, b.piezoRepeat);
    KDX_FUZZ_SAME(piezo ? a.piezoZStroke : 0, b.piezoZStroke);
    KDX_FUZZ_SAME(piezo ? a.piezoTimePerCapture : 0, b.piezoTimePerCapture);
    KDX_FUZZ_SAME(piezo && a.piezoAdAutoSetup ? 1 : 0, b.piezoAdAutoSetup);
    bool timelapse = piezo && a.piezoTimelapse != 0;
    KDX_FUZZ_SAME(timelapse ? 1 : 0, b.piezoTimelapse);
    KDX_FUZZ_SAME(timelapse ? a.piezoTimelapseInterval : 0, b.piezoTimelapseInterval);
    KDX_FUZZ_SAME(timelapse ? a.piezoTimelapseRepeat : 0, b.piezoTimelapseRepeat);
    KDX_FUZZ_SAME(piezo ? a.piezoTriggerTimes : 0, b.piezoTriggerTimes);
    KDX_FUZZ_SAME(piezo ? a.piezoDataDropTimes : 0, b.piezoDataDropTimes);
    KDX_FUZZ_SAME(a.autoExposure ? 1 : 0, b.autoExposure);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kdx::fuzz::TempFile input(data, size);
    CAMERAINFOHEADER first;
    int loaded = CihFileLoad(input.Path(), &first);
    KDX_FUZZ_CHECK(loaded == 0 || loaded == 1);
    CheckRecord(first, size);
    if (!loaded) {
        KDX_FUZZ_CHECK(first.irigData.empty() && first.trvaData.empty());
        return 0;
    }

    // Every frame's IRIG or TRVA record in the header needs its block.
    bool blockMissing = (first.irigMode == CIH_IRIG_EVERY_FRAME && first.irigData.empty()) ||
                        (first.trvaMode == CIH_TRVA_ON_CIH && first.trvaData.empty());
    kdx::fuzz::TempFile saved;
    int written = CihFileSave(saved.Path(), &first);
    KDX_FUZZ_CHECK(written == (blockMissing ? 0 : 1));
    if (!written)
        return 0;

    CAMERAINFOHEADER second;
    KDX_FUZZ_CHECK(CihFileLoad(saved.Path(), &second) == 1);
    CheckRecord(second, SIZE_MAX);
    CheckRoundTrip(first, second);
    return 0;
}
