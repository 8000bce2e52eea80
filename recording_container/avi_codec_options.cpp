// The registry as the AVI save's options dialog offers it, and encoders
// made from the options.
#include "recording_container/avi_codec_options.h"

#include <vector>

#include "platform/ui_services.h"
#include "recording_container/avi_codec_registry.h"

namespace zvc::avi {

// Presents the codec registry to the options dialog and makes encoders from the options it leaves.
// The handler FourCC in the options links the two halves: it is looked up in the registry again
// when an encoder is wanted, so no index has to be stored.
int RunAviCompressOptionsDialog(HWND parent, AVICOMPRESSOPTIONS& options) {
    auto services = kdx::GetUiServices();
    if (!services) return -2;
    std::vector<kdx::AviCodecChoice> choices;
    for (int i = 0; i < AviCodecCount(); ++i) {
        const AviCodecInfo* info = AviCodecAt(i);
        kdx::AviCodecChoice choice;
        choice.name = info->name;
        choice.fourCC = info->fourCC;
        choice.takesQuality = (info->caps & kAviCodecQuality) != 0;
        choice.takesKeyFrameRate = (info->caps & kAviCodecKeyFrame) != 0;
        choice.defaultQuality = choice.takesQuality ? AviQualityToOptions(info->defaultQuality) : 0;
        choice.defaultKeyFrameRate = AviCodecDefaultState(i);
        choices.push_back(choice);
    }
    // The dialog edits a copy: Cancel leaves the caller's options as they were.
    AVICOMPRESSOPTIONS edited = options;
    const int answer = services->AviCompressOptionsDialog(parent, choices, edited);
    // A dialog that answers -1 is reported like missing services, apart from a cancel, which gives
    // 0.
    if (answer == -1) return -2;
    if (answer != IDOK) return 0;
    edited.fccType = kAviStreamTypeVideo;
    edited.dwFlags |= AVICOMPRESSF_VALID;
    options = edited;
    return 1;
}

int AviCodecIndexOfOptions(const AVICOMPRESSOPTIONS& options) {
    return AviCodecIndexOfFourCC(options.fccHandler);
}

std::unique_ptr<AviEncoder> CreateAviEncoder(const AVICOMPRESSOPTIONS& options,
                                             const BITMAPINFO* format, size_t formatSize) {
    const int index = AviCodecIndexOfOptions(options);
    // An unknown handler has index -1, for which the registry returns null.
    const AviCodecInfo* info = AviCodecAt(index);
    if (info == nullptr) return nullptr;
    // 8500 becomes 0.85. Values above 10000, such as the Windows default marker of all one bits,
    // select the codec's own quality.
    const double quality = options.dwQuality <= 10000 ? AviQualityFromOptions(options.dwQuality)
                                                      : info->defaultQuality;
    return AviEncoder::Create(index, quality, options.dwKeyFrameEvery, format, formatSize);
}

}  // namespace zvc::avi
