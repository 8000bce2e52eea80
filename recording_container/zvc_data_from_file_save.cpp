// The file-fed recording's save: frames turned a quarter save with width
// and height exchanged, and a re-save of raw Bayer data writes the palette
// its frames were decoded with into the saved set.
#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

#include "recording_container/zvc_data_from_file.h"

namespace {

// Geometric-code bits that turn the picture a quarter.
constexpr int kQuarterTurnBits = 0x1 | 0x4;

// All three tables of a Bayer look-up set hold at least `entries` entries.
template <typename T>
bool Complete(const std::array<std::vector<T>, 3>& tables, size_t entries) {
    return tables[0].size() >= entries && tables[1].size() >= entries && tables[2].size() >= entries;
}

}  // namespace

int CZvcDataFromFile::Save(const char* folder, const char* title, int start, int end, int step,
                           int format, int makeSubfolder, const char* subfolder, int noQuestion,
                           int showProgress, int zeroBased) {
    // A refusal here is told by its result alone: no cause of an earlier
    // failure stays with it.
    ClearFailureCause();
    // The AVI being read is never written over.
    if (format == CIH_FORMAT_AVI && aviOpen_ && folder && title) {
        const std::filesystem::path target = std::filesystem::path(folder) / (std::string(title) + ".avi");
        std::error_code ec;
        if (target == aviFileName_ || std::filesystem::equivalent(target, aviFileName_, ec)) return 0;
    }
    const bool swapSize = format != CIH_FORMAT_RAW && format != CIH_FORMAT_RAWW &&
                          (GetGeometricModeFileView() & kQuarterTurnBits) != 0;
    if (reSaveBayer_ && !Complete(bayerLut8_, 256) && !Complete(bayerLut16_, 1024)) return 0;

    if (swapSize) {
        std::swap(header_.imageWidth, header_.imageHeight);
        sizeSwappedForSave_ = 1;
    }
    const int oldBayerSave = bayerSave_;
    const int oldDecode = bayerDecode_;
    const int oldBits = header_.colorBit;
    if (reSaveBayer_) {
        bayerSave_ = 1;
        bayerDecode_ = 0;
        if (header_.colorBit != 8 && header_.colorBit != 16) header_.colorBit /= 3;
    }
    paletteFileName_.clear();
    // A save over the header this recording reads its frames beside keeps
    // the header it commits, so the recording can take that set.
    keepCommittedHeader_ = headerSeen_ && headerSeen_->folder;
    committedHeader_.reset();
    const int result = CZvcData::Save(folder, title, start, end, step, format, makeSubfolder,
                                      subfolder, noQuestion, showProgress, zeroBased);
    keepCommittedHeader_ = false;
    const std::optional<CommittedHeader> committed = std::exchange(committedHeader_, std::nullopt);
    bayerSave_ = oldBayerSave;
    bayerDecode_ = oldDecode;
    header_.colorBit = oldBits;

    if (swapSize) {
        std::swap(header_.imageWidth, header_.imageHeight);
        sizeSwappedForSave_ = 0;
    }
    // Saved (also when stopped partway) over its own header: the files
    // it read are gone, the saved set is the recording now.
    if ((result == 1 || result == 3) && committed) TakeSavedRecording(*committed, start, step);
    return result;
}

int CZvcDataFromFile::WriteSavePalette(const char* path, int format) {
    if (!reSaveBayer_ || !header_.isRawBayer) return 1;
    if (format == CIH_FORMAT_RAW) {
        if (Complete(bayerLut8_, 256))
            return Save8bitPaletteFile(path, bayerLut8_[0].data(), bayerLut8_[1].data(), bayerLut8_[2].data());
        // Every fourth 10-bit entry moved down to 8 bits.
        std::array<std::array<BYTE, 256>, 3> tables{};
        for (size_t c = 0; c < 3; ++c)
            for (size_t i = 0; i < 256; ++i) tables[c][i] = static_cast<BYTE>(bayerLut16_[c][4 * i] >> 2);
        return Save8bitPaletteFile(path, tables[0].data(), tables[1].data(), tables[2].data());
    }
    if (format == CIH_FORMAT_RAWW && Complete(bayerLut16_, 1024))
        return Save16bitPaletteFile(path, bayerLut16_[0].data(), bayerLut16_[1].data(), bayerLut16_[2].data(), 10);
    return 1;
}

const BYTE* CZvcDataFromFile::SavedFrameTrvaBlock() const {
    const uint64_t at = static_cast<uint64_t>(frameBeingSaved_) * kCihTrvaBytesPerFrame;
    if (frameBeingSaved_ >= 0 && at + kCihTrvaBytesPerFrame <= trvaOnHeader_.size())
        return trvaOnHeader_.data() + at;
    return CZvcData::SavedFrameTrvaBlock();
}
