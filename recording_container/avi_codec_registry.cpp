// The codec table and its quality and state rules.
#include "recording_container/avi_codec_registry.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>

namespace zvc::avi {
namespace {

// Holds the codec table and the rules that turn quality and state values into codec settings.
// Callers identify a codec by its position here, so the order matters; entry 0 must stay the
// uncompressed one, because the lookup returns 0 for an empty handler and the encoder side passes
// rows through for that index. The caps bits decide whether a key-frame rate applies at all.
constexpr std::array<AviCodecInfo, 5> kCodecs{{
    {"No compress", kAviHandlerDib, 0, -1.0, 0, 0, true, ""},
    {"Motion JPEG", MakeFourCC('M', 'J', 'P', 'G'), kAviCodecQuality | kAviCodecAbout, 0.85, 0, 0,
     false, "Motion JPEG: every frame a JPEG picture."},
    {"Huffyuv", MakeFourCC('H', 'F', 'Y', 'U'), kAviCodecAbout, -1.0, 0, 0, true,
     "Huffyuv: lossless, every frame a key frame."},
    {"FFV1", MakeFourCC('F', 'F', 'V', '1'), kAviCodecAbout, -1.0, 0, 0, true,
     "FFV1: lossless, every frame a key frame."},
    {"MPEG-4 Part 2", MakeFourCC('F', 'M', 'P', '4'),
     kAviCodecQuality | kAviCodecKeyFrame | kAviCodecPFrames | kAviCodecConfigure | kAviCodecAbout,
     0.75, 12, 11, false, "MPEG-4 Part 2: key frames with P-frames between them."},
}};

DWORD UpperFourCC(DWORD code) {
    DWORD out = 0;
    for (int i = 0; i < 4; ++i) {
        // toupper needs a value in the unsigned char range. Bytes that are not lower-case letters,
        // such as the space in "DIB ", stay as they are.
        const auto c = static_cast<unsigned char>((code >> (8 * i)) & 0xFF);
        out |= static_cast<DWORD>(std::toupper(c)) << (8 * i);
    }
    return out;
}

}  // namespace

int AviCodecCount() { return static_cast<int>(kCodecs.size()); }

const AviCodecInfo* AviCodecAt(int index) {
    if (index < 0 || index >= AviCodecCount()) return nullptr;
    return &kCodecs[static_cast<size_t>(index)];
}

int AviCodecIndexOfFourCC(DWORD fourCC) {
    if (fourCC == 0 || fourCC == BI_RGB) return 0;
    const DWORD upper = UpperFourCC(fourCC);
    for (int i = 0; i < AviCodecCount(); ++i) {
        if (UpperFourCC(kCodecs[static_cast<size_t>(i)].fourCC) == upper) return i;
    }
    return -1;
}

int AviQualityToQuantiser(double quality) {
    if (!(quality >= 0.0)) quality = 0.0;  // NaN too
    quality = std::min(quality, 1.0);
    // Spreads quality over 29 steps: 0 gives 31, 1 gives 2, and 0.75 gives 21.75, rounded to 22,
    // hence quantiser 9.
    return 31 - static_cast<int>(std::lround(quality * 29.0));
}

double AviQualityFromOptions(DWORD quality) {
    return static_cast<double>(std::min<DWORD>(quality, 10000)) / 10000.0;
}

DWORD AviQualityToOptions(double quality) {
    // Also catches NaN and the -1 of codecs without quality.
    if (!(quality >= 0.0)) return 0;
    return static_cast<DWORD>(std::lround(std::min(quality, 1.0) * 10000.0));
}

uint32_t AviCodecDefaultState(int index) {
    const AviCodecInfo* info = AviCodecAt(index);
    if (info == nullptr || (info->caps & kAviCodecKeyFrame) == 0) return 0;
    return static_cast<uint32_t>(info->defaultKeyFrameRate);
}

int AviCodecKeyFrameRate(int index, uint32_t state) {
    const AviCodecInfo* info = AviCodecAt(index);
    // A rate of 1 means that each frame is a key frame.
    if (info == nullptr || (info->caps & kAviCodecKeyFrame) == 0) return 1;
    // A rate beyond a few thousand frames is no sensible state: the default.
    if (state == 0 || state > 3000) return info->defaultKeyFrameRate;
    // Between 1 and 3000 here, so the cast cannot overflow.
    return static_cast<int>(state);
}

}  // namespace zvc::avi
