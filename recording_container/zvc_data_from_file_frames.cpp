// The file-fed recording's frames: one frame read from its file by format,
// the display and save images (from the file or the on-memory copy), the
// frame's IRIG time code, and the Bayer palette tables; whether the header
// a frame was read beside still stands as loaded.
#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <utility>

#include "platform/folder_lock.h"
#include "recording_container/zvc_data_from_file.h"

namespace {

// Geometric code that leaves the picture as it is.
constexpr int kGeometricNone = 26;

// The tick of the clock a file system stamps times with, as far as the
// times tell it: whole seconds on both (ext2 and ext3 with small inodes,
// FAT's two seconds, some network folders), else the system's coarse
// clock, with room for a network folder's own.
int64_t TimeTickNs(const CihFileIdentity& id) {
    constexpr int64_t kSecond = 1'000'000'000;
    if (id.modifiedNs % kSecond == 0 && id.changedNs % kSecond == 0) return 2 * kSecond;
    return kSecond / 10;
}

// True when the times of `id` fall within the file system's tick of the
// look at `lookedNs`: a change made after the look, within that tick, may
// have left them as they were (the racy case of version control's index).
bool TimesTooRecent(const CihFileIdentity& id, int64_t lookedNs) {
    const int64_t latest = std::max({id.modifiedNs, id.changedNs, id.nameChangedNs});
    return latest + TimeTickNs(id) > lookedNs;
}

int BitsOf(int bits) { return bits < 8 ? 1 : bits / 8; }

}  // namespace

void CZvcDataFromFile::ApplyHeaderColorMatrix() {
    const int* m = header_.colorMatrix;
    SetColorMatrix(m[0], m[1], m[2], m[3], m[4], m[5], m[6], m[7], m[8]);
}

int CZvcDataFromFile::ReadFramePicture(int frame) {
    const char* name = GetFileName(frame);
    if (!name) return 0;
    const CAMERAINFOHEADER& h = header_;
    const uint32_t cameraType = ConvertCameraNameToCameraType(h.cameraType);
    const bool bayer = bayerDecode_ && h.isRawBayer && cameraType != 0;
    // Raw frames keep the size they were written with while a save of the
    // turned picture holds the header's size exchanged.
    int width = h.imageWidth, height = h.imageHeight;
    if (sizeSwappedForSave_) std::swap(width, height);
    int loaded = 0;
    switch (fileFormat_) {
        case CIH_FORMAT_RAW:
            if (bayer && bayerLut8_[0].size() >= 256) {
                ApplyHeaderColorMatrix();
                loaded = LoadRawBayerFile(name, 0, width, height,
                                          static_cast<int>(cameraType), h.chromaMode, h.edgeEnhance,
                                          h.geometric, bayerLut8_[0].data(), bayerLut8_[1].data(),
                                          bayerLut8_[2].data(), 1);
            } else {
                loaded = LoadRawFile(name, 0, width, height, BitsOf(h.colorBit), 1);
            }
            break;
        case CIH_FORMAT_RAWW:
            if (bayer && bayerLut16_[0].size() >= 1024) {
                ApplyHeaderColorMatrix();
                loaded = LoadRawwBayerFile(name, 0, width, height,
                                           static_cast<int>(cameraType), h.chromaMode, h.edgeEnhance,
                                           h.geometric, 10, h.effectiveBitSide, bayerLut16_[0].data(),
                                           bayerLut16_[1].data(), bayerLut16_[2].data(), 1);
            } else {
                const int words = h.colorBit < 16 ? 1 : h.colorBit / 16;
                loaded = LoadRawwFile(name, 0, width, height, words, 1);
            }
            break;
        case CIH_FORMAT_QTIF:
            ApplyHeaderColorMatrix();
            loaded = LoadFile(name);
            break;
        default:
            loaded = LoadFile(name);
            break;
    }
    return loaded;
}

int CZvcDataFromFile::LoadDataFromDevice(int frame) {
    if (waveData_) return 1;
    if (aviOpen_ && fileFormat_ == CIH_FORMAT_AVI) {
        if (!ReadAviFrame(frame)) return 0;
        // AVI frames are bottom-up: the code's vertical flips change places.
        int geometric = GetGeometricModeFileView();
        if (geometric & 0x1)
            geometric = (geometric & ~0x1) | 0x4;
        else if (geometric & 0x4)
            geometric = (geometric & ~0x4) | 0x1;
        GeometricConvertion(geometric);
        return 1;
    }
    if (!ReadFramePicture(frame)) return 0;
    // A frame file read while a commit replaced the recording, or after,
    // may be another recording's picture: a read error, never shown as
    // this one's. One read beside a header whose times alone changed, or
    // are too recent to tell, is read again where that header still
    // stands as loaded.
    switch (const HeaderLook look = LookAtHeader()) {
        case HeaderLook::Unchanged: break;
        case HeaderLook::Moved: return 0;
        case HeaderLook::TooRecent:
        case HeaderLook::TimesChanged:
            if (!ReadFramePictureBesideChangedTimes(frame, look == HeaderLook::TimesChanged)) return 0;
            break;
    }
    // A header without a size takes the size of the frame's file, as read:
    // the view's turn is no part of the recording's files. A save of the
    // turned picture holds the two exchanged until it ends.
    if (header_.imageWidth == 0) {
        header_.imageWidth = bmpInfo_.bmiHeader.biWidth;
        header_.imageHeight = bmpInfo_.bmiHeader.biHeight;
        if (sizeSwappedForSave_) std::swap(header_.imageWidth, header_.imageHeight);
    }
    const int geometric = GetGeometricModeFileView();
    if (geometric != 0 && geometric != kGeometricNone) GeometricConvertion(geometric);
    // 16-bit frames are narrowed through the recording's 16-to-8-bit offset
    // (0 takes bits 15 ... 8, 8 the low eight bits).
    if (deepFrames_ && !Convert16to8BitImage(std::clamp(Get16to8BitOffset(), 0, 8), GetClipHigherBit())) return 0;
    header_.colorBit = bmpInfo_.bmiHeader.biBitCount * (deepFrames_ ? 2 : 1);
    header_.isColor = header_.colorBit == 24 || header_.colorBit == 48 || header_.isRawBayer;
    return 1;
}

int64_t CZvcDataFromFile::HeaderClockNs() {
    timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

bool CZvcDataFromFile::FolderModifiedNs(int folderFd, int64_t* ns) {
    struct stat st {};
    if (::fstat(folderFd, &st) != 0) return false;
    *ns = static_cast<int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
    return true;
}

bool CZvcDataFromFile::FoldersAsSeen() const {
    const SeenHeader& seen = *headerSeen_;
    int64_t folder = 0, fileFolder = 0;
    return FolderModifiedNs(seen.folder.Get(), &folder) && folder == seen.folderModifiedNs &&
           (!seen.fileFolder ||
            (FolderModifiedNs(seen.fileFolder.Get(), &fileFolder) && fileFolder == seen.fileFolderModifiedNs));
}

CZvcDataFromFile::FolderTimes CZvcDataFromFile::FoldersNow() const {
    const SeenHeader& seen = *headerSeen_;
    FolderTimes times;
    times.known = FolderModifiedNs(seen.folder.Get(), &times.folder) &&
                  (!seen.fileFolder || FolderModifiedNs(seen.fileFolder.Get(), &times.fileFolder));
    return times;
}

void CZvcDataFromFile::TakeFoldersAsSeen(const FolderTimes& times) {
    if (!times.known) return;
    headerSeen_->folderModifiedNs = times.folder;
    if (headerSeen_->fileFolder) headerSeen_->fileFolderModifiedNs = times.fileFolder;
}

CZvcDataFromFile::HeaderLook CZvcDataFromFile::LookAtHeader() {
    if (!headerSeen_) return HeaderLook::Unchanged;
    SeenHeader& seen = *headerSeen_;
    if (!seen.folder) return HeaderLook::Moved;
    // The folders first: a commit that moves the header after this look
    // changes their entries again, so what they hold now may be taken as
    // seen once the header stands unchanged.
    const FolderTimes folders = FoldersNow();
    // Through the folder the load opened, following a link of the name as
    // the load did (the user may open a header by a link).
    CihFileIdentity now;
    if (!CihFileIdentityAt(seen.folder.Get(), seen.name.c_str(), true, &now)) return HeaderLook::Moved;
    if (now == seen.identity) {
        if (TimesTooRecent(now, seen.lookedNs)) return HeaderLook::TooRecent;
        // Changes of the folders' entries so far moved no header of this
        // title: a save of another title, a file the user made.
        TakeFoldersAsSeen(folders);
        return HeaderLook::Unchanged;
    }
    // Through a chain of links the folders a commit would change are not
    // known: any change is taken for a move.
    if (seen.linked && !seen.fileFolder) return HeaderLook::Moved;
    // The file kept open is the only one of its device and inode.
    if (now.device != seen.identity.device || now.inode != seen.identity.inode || now.size != seen.identity.size)
        return HeaderLook::Moved;
    return HeaderLook::TimesChanged;
}

bool CZvcDataFromFile::HeaderBytesAsLoaded(bool foldersAsSeen, CihFileIdentity* now) const {
    const SeenHeader& seen = *headerSeen_;
    CihFileDigest bytes;
    return (!foldersAsSeen || FoldersAsSeen()) &&
           CihFileBytesAt(seen.folder.Get(), seen.name.c_str(), true, now, &bytes) &&
           now->device == seen.identity.device && now->inode == seen.identity.inode &&
           now->size == seen.identity.size && bytes == seen.bytes;
}

bool CZvcDataFromFile::HeaderStillSeen() {
    const HeaderLook look = LookAtHeader();
    if (look == HeaderLook::Unchanged) return true;
    if (look == HeaderLook::Moved) return false;
    // Times too recent to tell: the header as seen with the bytes loaded
    // stands unchanged. Times that changed: the pictures were read before
    // this look, not under the lock, so only folders whose entries no
    // commit changed vouch for them.
    const bool timesChanged = look == HeaderLook::TimesChanged;
    const FolderTimes folders = FoldersNow();
    const int64_t looked = HeaderClockNs();
    CihFileIdentity now;
    if (!HeaderBytesAsLoaded(timesChanged, &now) || (!timesChanged && now != headerSeen_->identity)) return false;
    headerSeen_->identity = now;
    headerSeen_->lookedNs = looked;
    if (!timesChanged) TakeFoldersAsSeen(folders);
    return true;
}

int CZvcDataFromFile::ReadFramePictureBesideChangedTimes(int frame, bool timesChanged) {
    // No commit is halfway while the folder's lock is held shared: the
    // header found standing as the file loaded, with the bytes loaded,
    // names the loaded recording's pictures, whatever else changed among
    // the folder's entries (a commit undone has put the earlier pictures
    // back). Where the folder's file system keeps no such lock, the look
    // after the read tells that no commit began meanwhile, and a header
    // whose times changed names them only beside folders whose entries are
    // as seen.
    SeenHeader& seen = *headerSeen_;
    kdx::FolderLock lock;
    bool locked = false;
    switch (lock.Take(seen.folder.Get(), kdx::FolderLock::Mode::Shared)) {
        case kdx::FolderLock::Result::Taken: locked = true; break;
        case kdx::FolderLock::Result::Unsupported: break;
        case kdx::FolderLock::Result::Busy:
        case kdx::FolderLock::Result::Failed: return 0;
    }
    const bool foldersMatter = !locked && timesChanged;
    // The folders' entries looked at before the header, as the load
    // looked at them.
    const FolderTimes folders = FoldersNow();
    const int64_t looked = HeaderClockNs();
    CihFileIdentity now;
    if (!HeaderBytesAsLoaded(foldersMatter, &now) || !ReadFramePicture(frame)) return 0;
    CihFileIdentity after;
    if ((foldersMatter && !FoldersAsSeen()) ||
        !CihFileIdentityAt(seen.folder.Get(), seen.name.c_str(), true, &after) || after != now)
        return 0;
    seen.identity = now;
    seen.lookedNs = looked;
    if (!foldersMatter) TakeFoldersAsSeen(folders);
    return 1;
}

int CZvcDataFromFile::Load16BitDataFromDevice(int frame) {
    const int result = LoadDataFromDevice(frame);
    return deepFrames_ ? result : 0;
}

void CZvcDataFromFile::UpdateTimeCode(int frame) {
    if (!irigEnabled_ || frame < 0) return;
    const size_t index = static_cast<size_t>(frame);
    if (header_.irigMode == CIH_IRIG_EVERY_FRAME) {
        // Only frames the header's data block holds have a time code.
        EveryFrameTimeCode(frame, &currentTimeCode_);
    } else if (header_.irigMode == CIH_IRIG_FILE) {
        // Frames past what the side file held have a zero time code.
        currentTimeCode_ = index < irigRecords_.size() ? irigRecords_[index] : IRIGLIB_TIMECODE{};
    }
}

int CZvcDataFromFile::ShowOrLoad(int frame) {
    if (!dataPresent_) {
        ReportError(ZVC_ERROR_NO_DATA);
        return 0;
    }
    const FRAME_PARAMS f = GetInnerFrame();
    if (frame < f.Start || frame > f.End) {
        ReportError(ZVC_ERROR_FRAME_RANGE);
        return 0;
    }
    SetInnerCurrentFrame(frame);
    auto lock = LockImage();
    const GlobalMemoryBlock* image = onMemory_ ? GetOnMemoryBlock(kOnMemoryImage, frame) : nullptr;
    const GlobalMemoryBlock* record = onMemory_ ? GetOnMemoryBlock(kOnMemoryRecord, frame) : nullptr;
    if (image && record && image->InUse() && record->InUse() &&
        record->Size() == static_cast<int>(sizeof(BitmapInfo256))) {
        // The stored copy becomes the picture shown.
        const size_t bytes = static_cast<size_t>(image->Size());
        if (imageBuffer_.size() < bytes && !ReAllocateBuffer(image->Size(), 0)) return 0;
        std::memcpy(imageBuffer_.data(), image->Pointer(), bytes);
        std::memcpy(&bmpInfo_, record->Pointer(), sizeof(BitmapInfo256));
    } else if (!LoadDataFromDevice(frame)) {
        ReportError(ZVC_ERROR_FILE_LOAD);
        return 0;
    }
    UpdateTimeCode(frame);
    return 1;
}

int CZvcDataFromFile::SetDisplayImageData(int frame) {
    const int width = bmpInfo_.bmiHeader.biWidth;
    const int height = bmpInfo_.bmiHeader.biHeight;
    if (!ShowOrLoad(frame)) return 0;
    if (bmpInfo_.bmiHeader.biWidth != width || bmpInfo_.bmiHeader.biHeight != height)
        PostToOwner(WM_ZVC_IMAGESIZE, static_cast<WPARAM>(bmpInfo_.bmiHeader.biWidth),
                    static_cast<LPARAM>(bmpInfo_.bmiHeader.biHeight));
    return 1;
}

int CZvcDataFromFile::SetSaveImageData(int frame) {
    const int mode = GetPlayMode();
    if (mode != ZVC_PLAY_STOPPED && mode != ZVC_PLAY_PAUSED) {
        ReportError(ZVC_ERROR_REFUSED);
        return 0;
    }
    return ShowOrLoad(frame);
}

int CZvcDataFromFile::SetSave16BitImageData(int frame) {
    const int result = SetSaveImageData(frame);
    return deepFrames_ ? result : 0;
}

int CZvcDataFromFile::LoadBayerLut(const char*) {
    if (!header_.isRawBayer) return 0;
    for (auto& t : bayerLut8_) t.clear();
    for (auto& t : bayerLut16_) t.clear();
    // The palette is found beside the header, by its file name only.
    const std::string name = std::filesystem::path(header_.paletteFileName).filename().string();
    if (name.empty()) return 0;
    const std::string path = (std::filesystem::path(cihFolder_) / name).string();
    int ok;
    if (header_.colorBit == 8 || header_.colorBit == 24) {
        for (auto& t : bayerLut8_) t.assign(256, 0);
        ok = Load8bitPaletteFile(path.c_str(), bayerLut8_[0].data(), bayerLut8_[1].data(),
                                 bayerLut8_[2].data());
        if (!ok)
            for (auto& t : bayerLut8_) t.clear();
    } else {
        for (auto& t : bayerLut16_) t.assign(1024, 0);
        ok = Load16bitPaletteFile(path.c_str(), bayerLut16_[0].data(), bayerLut16_[1].data(),
                                  bayerLut16_[2].data(), 10);
        if (!ok)
            for (auto& t : bayerLut16_) t.clear();
    }
    return ok ? 1 : 0;
}
