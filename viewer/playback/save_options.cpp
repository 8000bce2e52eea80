// The formats of a save, the support check of a camera, and the options a
// recording takes before it is saved.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "recording_container/zvc_data.h"
#include "viewer/playback/save_engine.h"

namespace kdx::viewer {

// The list is built on the first call and shared afterwards, so the returned reference stays
// valid. PNM has an extension below but no entry here.
const std::vector<SaveFormatEntry>& SaveFormatList() {
    static const std::vector<SaveFormatEntry> list = {
        {" BMP", kFormatBmp}, {" TIFF", kFormatTiff}, {" JPEG", kFormatJpeg}, {" PNG", kFormatPng},
        {" RAW", kFormatRaw}, {" RAWW", kFormatRaww}, {" AVI", kFormatAvi},   {" QTIF", kFormatQtif},
    };
    return list;
}

// The bit count matters only for PNM: 1 gives .pbm, 8 gives .pgm and anything else, such as 24,
// gives .ppm. An unknown format gives an empty string.
std::string SaveFileExtension(int format, int bitCount) {
    switch (format) {
        case kFormatBmp: return ".bmp";
        case kFormatTiff: return ".tif";
        case kFormatJpeg: return ".jpg";
        case kFormatRaw: return ".raw";
        case kFormatPnm: return bitCount == 1 ? ".pbm" : bitCount == 8 ? ".pgm" : ".ppm";
        case kFormatAvi: return ".avi";
        case kFormatRaww: return ".raww";
        case kFormatPng: return ".png";
        case kFormatQtif: return ".qtif";
        default: return {};
    }
}

// An empty string means the format is accepted. QTIF checks a list of supported cameras, RAWW a
// list of unsupported ones, so a type in neither list, such as 50, is refused QTIF but allowed
// RAWW.
std::string SaveFormatRefusal(int format, uint32_t deviceType) {
    if (format == kFormatQtif) {
        static constexpr std::array<uint32_t, 10> kQtifCameras = {18, 19, 20, 21, 22, 23, 33, 34, 41, 42};
        for (uint32_t t : kQtifCameras)
            if (t == deviceType) return {};
        return "This camera is not supporting QTIF Format.";
    }
    if (format == kFormatRaww) {
        static constexpr std::array<uint32_t, 16> kNoRawwCameras = {
            10,        11,        16,        17,        101,       267,       0x100000A, 0x100000B,
            0x100010B, 0x100464E, 0xFF000A,  0x1FF000A, 0xFF000B,  0x1FF000B, 0xFF000C,  0x1FF000C};
        for (uint32_t t : kNoRawwCameras)
            if (t == deviceType) return "This camera is not supporting RAWW Format.";
    }
    return {};
}

// A nonzero setting wins outright; otherwise the play period in milliseconds is looked up as a
// frame rate.
int SaveAviPlayRate(int aviFrameRateSetting, int playPeriodMs) {
    if (aviFrameRateSetting != 0) return aviFrameRateSetting;
    // The arrays pair up by index, and periods are whole milliseconds: 1000 / 15 is 66.7, listed
    // as 66, which gives 15.
    static constexpr std::array<int, 10> kPeriods = {1000, 500, 333, 250, 200, 100, 66, 50, 40, 33};
    static constexpr std::array<int, 10> kRates = {1, 2, 3, 4, 5, 10, 15, 20, 25, 30};
    for (size_t i = 0; i < kPeriods.size(); ++i)
        if (kPeriods[i] == playPeriodMs) return kRates[i];
    // Only exact periods match, so 60 ms also ends here with 30 rather than at a neighbouring
    // rate.
    return 30;
}

// Only the setters of the chosen format are called; BMP, for one, sets nothing.
void ApplySaveOptions(CZvcData& data, int format, const KdxSaveDefaults& options, const KdxSettings& settings) {
    switch (format) {
        case kFormatTiff:
            data.SetSaveTiffCompress(options.TiffCompression);
            data.SetSaveTiffDepth(options.TiffDepth);
            break;
        case kFormatJpeg: data.SetSaveJpegQuality(options.JpegQuality); break;
        case kFormatPng:
            data.SetSavePngCompress(options.PngCompression);
            data.SetSavePngDepth(options.PngDepth);
            break;
        case kFormatRaww: data.SetSaveRawwEffectiveSide(options.RawwSide); break;
        case kFormatAvi:
            data.SetSaveAviOption(options.AviOptions);
            // PlayRate is passed as the period in milliseconds, despite its name.
            data.SetSaveAviPlayrate(SaveAviPlayRate(settings.AviFrameRate, data.GetMovieParams().PlayRate));
            // The divide choice is not known here, so AVI hands over both the compression options
            // and the OpenDML values. These come from options, while RunSaveFormatOptions edits
            // them in targets.openDml, which can be a different object.
            data.SetSaveOpenDMLAviCodecNo(options.OpenDmlCodecNo);
            data.SetSaveOpenDMLAviQuality(options.OpenDmlQuality);
            data.SetSaveOpenDMLAviState(&options.OpenDmlState);
            break;
        default: break;
    }
}

}  // namespace kdx::viewer
