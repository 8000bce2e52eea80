// The header of a saved range: its fields for the saved frames, the data
// blocks it carries, the TRVA and IRIG side files beside it, and its write.
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "camera_control/files/side_files.h"
#include "recording_container/recording_file_set.h"
#include "recording_container/zvc_data.h"

namespace {

// Bytes of a side-file record.
constexpr size_t kTrvaRecordBytes = sizeof(TRVA_PARAMS);
constexpr size_t kIrigRecordBytes = sizeof(IRIGLIB_TIMECODE);
static_assert(kTrvaRecordBytes == 172);
static_assert(kIrigRecordBytes == 20);

// Records start, start + step, ... of a frame buffer, count of them; a
// record beyond the buffer is written as zeros.
template <class Record>
std::vector<BYTE> TakeRecords(const std::vector<Record>& records, int start, int step, int count) {
    std::vector<BYTE> out(static_cast<size_t>(count) * sizeof(Record), 0);
    for (int k = 0; k < count; ++k) {
        const int64_t at = static_cast<int64_t>(start) + static_cast<int64_t>(k) * step;
        if (at < 0 || at >= static_cast<int64_t>(records.size())) continue;
        std::memcpy(out.data() + static_cast<size_t>(k) * sizeof(Record), &records[static_cast<size_t>(at)],
                    sizeof(Record));
    }
    return out;
}

void PutBE16(BYTE* p, uint32_t v) {
    p[0] = static_cast<BYTE>(v >> 8);
    p[1] = static_cast<BYTE>(v);
}

void CopyText(char (&field)[kCihTextLength], const std::string& text) {
    std::strncpy(field, text.c_str(), kCihTextLength - 1);
    field[kCihTextLength - 1] = '\0';
}

// Rotation of a geometric code in quarter turns (1, 2 and 4 are one, two
// and three); -1 for a code that is no rotation.
int QuarterTurns(int32_t code) {
    switch (code & 7) {
        case 0: return 0;
        case 1: return 1;
        case 2: return 2;
        case 4: return 3;
        default: return -1;
    }
}

// The geometric code of saved files viewed through the file view's mode.
int32_t ComposeGeometric(int32_t view, int32_t header) {
    const int32_t mirror = (view ^ header) & 0x18;
    const int hq = QuarterTurns(header), vq = QuarterTurns(view);
    if (hq < 0 || vq < 0) return mirror | view;
    static constexpr int32_t kCode[4] = {0, 1, 2, 4};
    return mirror | kCode[(hq + vq) % 4];
}

}  // namespace

void CZvcData::StoreFrameHeaderData(int index) {
    if (index < 0) return;
    if (header_.irigMode == CIH_IRIG_EVERY_FRAME) {
        const size_t at = static_cast<size_t>(index) * kCihIrigBytesPerFrame;
        // A recording that holds every frame's record (read from a header)
        // passes the saved frame's record on as it is.
        const uint64_t from = static_cast<uint64_t>(frameBeingSaved_) * kCihIrigBytesPerFrame;
        const bool held = frameBeingSaved_ >= 0 && from + kCihIrigBytesPerFrame <= irigEveryFrame_.size();
        if (at + kCihIrigBytesPerFrame > header_.irigData.size()) {
            // No room for this frame's record.
        } else if (held) {
            std::memmove(header_.irigData.data() + at, irigEveryFrame_.data() + from, kCihIrigBytesPerFrame);
        } else {
            // Day of year, hour, minute, second, milliseconds and the
            // microseconds below them, big-endian 16-bit numbers.
            BYTE* r = header_.irigData.data() + at;
            const uint32_t us = static_cast<uint32_t>(irigTime_.microseconds);
            PutBE16(r, static_cast<uint32_t>(irigTime_.dayOfYear));
            PutBE16(r + 2, irigTime_.hour);
            PutBE16(r + 4, irigTime_.minute);
            PutBE16(r + 6, irigTime_.second);
            PutBE16(r + 8, us / 1000);
            PutBE16(r + 10, us % 1000);
        }
    }
    StoreFrameTrvaBlock(static_cast<size_t>(index));
}

void CZvcData::StoreFrameTrvaBlock(size_t index) {
    const BYTE* block = SavedFrameTrvaBlock();
    if (header_.trvaMode != CIH_TRVA_ON_CIH || !block) return;
    const size_t at = index * kCihTrvaBytesPerFrame;
    if (at + kCihTrvaBytesPerFrame <= header_.trvaData.size())
        std::memmove(header_.trvaData.data() + at, block, kCihTrvaBytesPerFrame);
}

int CZvcData::WriteSaveSideFiles(const std::string& destination, const char* title, int start,
                                 int step, int count) {
    int result = 1;
    const std::filesystem::path folder(destination);
    // A side file that cannot be written is named nowhere: the header keeps
    // the names it had.
    char keptTrva[sizeof header_.trvaFileName];
    char keptIrig[sizeof header_.irigFileName];
    std::memcpy(keptTrva, header_.trvaFileName, sizeof keptTrva);
    std::memcpy(keptIrig, header_.irigFileName, sizeof keptIrig);
    if (header_.trvaMode == CIH_TRVA_FILE) {
        const std::string name = std::string(title) + ".trv";
        CopyText(header_.trvaFileName, name);
        if (!trvaRecords_.empty()) {
            const std::vector<BYTE> data = TakeRecords(trvaRecords_, start, step, count);
            result &= CihTrvaFileSave((folder / name).c_str(), data.data(), static_cast<int>(data.size()));
        }
    }
    if (header_.irigMode == CIH_IRIG_FILE) {
        const std::string name = std::string(title) + ".irg";
        CopyText(header_.irigFileName, name);
        if (!irigRecords_.empty()) {
            const std::vector<BYTE> data = TakeRecords(irigRecords_, start, step, count);
            result &= CihIrigFileSave((folder / name).c_str(), data.data(), static_cast<int>(data.size()));
        }
    }
    if (!result) {
        std::memcpy(header_.trvaFileName, keptTrva, sizeof keptTrva);
        std::memcpy(header_.irigFileName, keptIrig, sizeof keptIrig);
    }
    return result;
}

CZvcData::SaveSideNames CZvcData::KeepSideFileNames() const {
    return {std::string(header_.trvaFileName, strnlen(header_.trvaFileName, sizeof header_.trvaFileName)),
            std::string(header_.irigFileName, strnlen(header_.irigFileName, sizeof header_.irigFileName))};
}

std::optional<CZvcData::CommittedHeader> CZvcData::StagedHeader(const kdx::StagingFolder& staging,
                                                                 const std::string& stem) {
    // The staging folder is this save's own: nothing else writes the
    // header between its look and the commit.
    const kdx::UniqueFd stagingFolder = kdx::OpenFolder(staging.Path());
    struct stat folder {};
    CommittedHeader header;
    header.name = stem + ".cih";
    CAMERAINFOHEADER written;
    CihFileIdentity identity;
    if (!stagingFolder || ::fstat(staging.FolderFd(), &folder) != 0 ||
        CihFileLoadSeen(stagingFolder.Get(), header.name.c_str(), false, &written, &identity, &header.bytes,
                        &header.file) != 1)
        return std::nullopt;
    header.folderDevice = static_cast<uint64_t>(folder.st_dev);
    header.folderInode = static_cast<uint64_t>(folder.st_ino);
    return header;
}

int CZvcData::CommitSaveSet(kdx::StagingFolder& staging, const std::string& stem, const SaveSideNames& kept,
                            bool replacesNothing) {
    // What the set replaces is found once the folder's lock is held, from
    // what stands then.
    std::optional<CommittedHeader> header;
    if (keepCommittedHeader_) header = StagedHeader(staging, stem);
    errno = 0;
    const bool committed = staging.Commit([&](int folderFd) {
        kdx::FileSetRule rule = RecordingFileSet(folderFd, stem);
        rule.replacesNothing = replacesNothing;
        return rule;
    });
    if (committed) {
        committedHeader_ = std::move(header);
        return 1;
    }
    const int error = errno;
    CopyText(header_.trvaFileName, kept.trva);
    CopyText(header_.irigFileName, kept.irig);
    // A set that was to replace nothing and would have is no failure of
    // the disk: its caller says what it means.
    if (staging.LastFailure() != kdx::StagingFolder::Failure::Replaces) ReportStagingError(staging, error);
    return 0;
}

bool CZvcData::OpenSaveStaging(kdx::StagingFolder& staging, const std::filesystem::path& folder,
                               const std::string& stem) {
    errno = 0;
    if (staging.Open(folder, stem, RecordingSetKind())) return true;
    ReportStagingError(staging, errno);
    return false;
}

void CZvcData::ReportStagingError(const kdx::StagingFolder& staging, int error) {
    // What the staging folder told (a save of the title cut short and left
    // aside, a lock file in the way) says more than the errno.
    const std::string& told = staging.FailureText();
    if (!told.empty())
        ReportError(ZVC_ERROR_SAVE, told);
    else
        ReportSaveError(error);
}

void CZvcData::SetSavePaletteFields(int format, const char* title) {
    const uint32_t kind = ConvertCameraNameToCameraType(header_.cameraType);
    const bool colourBayer = header_.isRawBayer &&
                             (kind == 18 || kind == 20 || kind == 22 || kind == 34 || kind == 42);
    header_.paletteMode = CIH_PALETTE_NONE;
    header_.paletteFileName[0] = '\0';
    if (!colourBayer) return;
    if (format == CIH_FORMAT_RAW || format == CIH_FORMAT_RAWW) {
        header_.paletteMode = format == CIH_FORMAT_RAW ? CIH_PALETTE_8BIT : CIH_PALETTE_10BIT;
        CopyText(header_.paletteFileName, std::string(title) + ".pal");
    }
}

int CZvcData::SaveCihFile(const char* path, int start, int end, int step, int format, int zeroBased) {
    if (!path) return 0;
    if (step < 1) step = 1;
    const int s = header_.saveStep;
    const int keptSide = header_.effectiveBitSide;
    const int keptColorBit = header_.colorBit;
    const bool keptRawBayer = header_.isRawBayer;
    const int32_t keptGeometric = header_.geometric;
    const int32_t keptWidth = header_.imageWidth, keptHeight = header_.imageHeight;
    const int view = geometricModeFileView_;

    const int t = GetInnerTriggerFrame();
    header_.originalTotalFrame = GetInnerTotalFrame();
    header_.fileFormat = format;
    header_.saveStep = step * s;
    header_.effectiveBitSide =
        (format == CIH_FORMAT_TIFF || format == CIH_FORMAT_PNG) ? 0 : rawwEffectiveBitSide_;
    header_.totalFrame = start <= end ? (end - start) / step + 1 : 0;
    const int first = s * start, key = s * GetInnerKeyFrame();
    header_.startFrame = first - t + (first >= t && !zeroBased ? 1 : 0);
    header_.correctTriggerFrame = key - t + (key >= t && !zeroBased ? 1 : 0);

    const int bitCount = bmpInfo_.bmiHeader.biBitCount;
    switch (format) {
        case CIH_FORMAT_TIFF: header_.colorBit = tiffDepth_ * (header_.isColor ? 3 : 1); break;
        case CIH_FORMAT_PNG: header_.colorBit = pngDepth_ * (header_.isColor ? 3 : 1); break;
        case CIH_FORMAT_RAWW: header_.colorBit = is16Bit_ ? 2 * bitCount : bitCount; break;
        default: header_.colorBit = bitCount; break;
    }
    // A demosaiced colour picture is no raw Bayer picture.
    if (header_.isRawBayer && !bayerSave_ && bitCount > 8) header_.isRawBayer = false;
    if ((format == CIH_FORMAT_RAW || format == CIH_FORMAT_RAWW) && (view & 0x5))
        std::swap(header_.imageWidth, header_.imageHeight);
    // Raw files carry no size of their own: a recording whose header holds
    // none (no camera or file set it) writes the size of the pictures just
    // written, so the sequence can be read again.
    if ((format == CIH_FORMAT_RAW || format == CIH_FORMAT_RAWW) &&
        (header_.imageWidth <= 0 || header_.imageHeight <= 0)) {
        header_.imageWidth = bmpInfo_.bmiHeader.biWidth;
        header_.imageHeight = std::abs(bmpInfo_.bmiHeader.biHeight);
    }
    if (view) header_.geometric = ComposeGeometric(view, header_.geometric);

    const int result = CihFileSave(path, &header_);

    header_.saveStep = s;
    header_.effectiveBitSide = keptSide;
    header_.colorBit = keptColorBit;
    header_.isRawBayer = keptRawBayer;
    header_.geometric = keptGeometric;
    header_.imageWidth = keptWidth;
    header_.imageHeight = keptHeight;
    return result;
}
