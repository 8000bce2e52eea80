// Loading a recording from its .cih header: the side data the header names
// (TRVA and IRIG, in the header or in side files beside it), the numbered
// frame files, their numbering and the frame model.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <optional>
#include <string>
#include <utility>

#include "camera_control/files/side_files.h"
#include "image_core/orientation.h"
#include "recording_container/cih_picture_names.h"
#include "recording_container/load_folder.h"
#include "platform/unique_fd.h"
#include "recording_container/zvc_data_from_file.h"

namespace fs = std::filesystem;

namespace {

// A side file's path: the name from the header, by its file name only, in
// the header's folder (a name from the file never points elsewhere).
std::string SidePath(const std::string& folder, const char* name) {
    const std::string file = fs::path(name).filename().string();
    if (file.empty()) return {};
    return (fs::path(folder) / file).string();
}

// Bytes of `total` records of `record` bytes as an int length, or -1 when
// the count is negative or the bytes exceed what one read takes.
int64_t RecordBytes(int total, size_t record) {
    if (total < 0) return -1;
    const int64_t bytes = static_cast<int64_t>(total) * static_cast<int64_t>(record);
    return bytes > INT_MAX ? -1 : bytes;
}

// Bytes of the regular file at `path`; 0 when it is missing or unreadable.
uintmax_t FileBytes(const std::string& path) {
    if (path.empty()) return 0;
    std::error_code error;
    if (!fs::is_regular_file(path, error)) return 0;
    const uintmax_t bytes = fs::file_size(path, error);
    return error ? 0 : bytes;
}

// Records of `record` bytes the side file at `path` holds (a last partial
// one counted), at most `total`: the buffer for them is sized by what the
// file can fill, never by the header's frame count alone. Frames past the
// buffer read as zero records, as a short file leaves them.
int SideFileRecords(const std::string& path, int total, size_t record) {
    if (total <= 0) return 0;
    const uintmax_t bytes = FileBytes(path);
    return static_cast<int>(std::min<uintmax_t>(static_cast<uintmax_t>(total), (bytes + record - 1) / record));
}

// One past the highest index below `total` of a frame file of the
// recording `base` (folder and title) that exists: "<title><number>.<ext>"
// with the number as the save writes it ("%06d"). One pass over the
// header's folder, so the cost follows the files that are there, whatever
// total the header claims. 0 when none exists.
std::optional<int> FrameFilesEnd(int folderFd, const std::string& base, const char* extension, int first,
                                 int total) {
    const std::string title = fs::path(base).filename().string();
    const std::string suffix = std::string(".") + extension;
    int64_t end = 0;
    const bool listed = kdx::ForEachFolderEntry(folderFd, [&](const dirent& entry) {
        int64_t number = 0;
        if (!PictureNumberOf(entry.d_name, title, suffix, &number)) return;
        const int64_t index = PictureIndexOfNumber(number, first);
        if (index >= 0 && index < total) end = std::max(end, index + 1);
    });
    // A listing cut short by an error would end the recording early.
    if (!listed) return std::nullopt;
    return static_cast<int>(end);
}

// The folder holding the file that the link `name` of the folder open as
// `folderFd` names, where that is the regular file `seen` itself (no chain
// of links); empty otherwise.
kdx::UniqueFd FolderOfLinkedFile(int folderFd, const std::string& name, const CihFileIdentity& seen) {
    std::string target(PATH_MAX, '\0');
    const ssize_t length = ::readlinkat(folderFd, name.c_str(), target.data(), target.size());
    if (length <= 0 || static_cast<size_t>(length) >= target.size()) return {};
    target.resize(static_cast<size_t>(length));
    const fs::path path(target);
    const fs::path file = path.filename();
    if (file.empty() || file == "." || file == "..") return {};
    const fs::path parent = path.has_parent_path() ? path.parent_path() : fs::path(".");
    kdx::UniqueFd folder(::openat(folderFd, parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct stat st {};
    if (!folder || ::fstatat(folder.Get(), file.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
        static_cast<uint64_t>(st.st_dev) != seen.device || static_cast<uint64_t>(st.st_ino) != seen.inode)
        return {};
    return folder;
}

// Frames a recording of analog boards alone lists before its board files
// are read (a few MiB of file list at the most).
constexpr uintmax_t kBoardFramesUnread = 65536;

int ClampToInt(int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, INT_MIN, INT_MAX)); }

}  // namespace

void CZvcDataFromFile::LoadCihSideData(const std::string& folder) {
    const int total = header_.totalFrame;
    irigEnabled_ = 0;
    trvaEnabled_ = 0;
    trvaOnHeader_.clear();
    irigEveryFrame_.clear();
    FreeTrvaBuffer();
    FreeIrigBuffer();

    switch (header_.trvaMode) {
        case CIH_TRVA_ON_CIH:
            trvaEnabled_ = header_.trvaDataLength > 0 ? 1 : 0;
            trvaOnHeader_.assign(header_.trvaData.begin(), header_.trvaData.end());
            break;
        case CIH_TRVA_FILE: {
            const std::string path = SidePath(folder, header_.trvaFileName);
            const int records = SideFileRecords(path, total, sizeof(TRVA_PARAMS));
            const int64_t bytes = RecordBytes(records, sizeof(TRVA_PARAMS));
            AllocTrvaBuffer(bytes > 0 ? records : 0);
            if (bytes > 0 && GetTrvaFrameCount() == records)
                trvaEnabled_ = CihTrvaFileLoad(path.c_str(), trvaRecords_.data(), static_cast<int>(bytes));
            break;
        }
        default: break;
    }

    int irigMode = header_.irigMode;
    if (irigMode != CIH_IRIG_NONE && irigMode != CIH_IRIG_EVERY_FRAME && irigMode != CIH_IRIG_FILE &&
        header_.irigYear && header_.irigMonth && header_.irigDay)
        irigMode = CIH_IRIG_TRIGGER_FRAME;
    switch (irigMode) {
        case CIH_IRIG_NONE: currentTimeCode_ = {}; break;
        case CIH_IRIG_TRIGGER_FRAME:
            irigEnabled_ = 1;
            currentTimeCode_ = HeaderTriggerTimeCode(header_);
            break;
        case CIH_IRIG_EVERY_FRAME:
            irigEnabled_ = header_.irigDataLength > 0 ? 1 : 0;
            irigEveryFrame_.assign(header_.irigData.begin(), header_.irigData.end());
            currentTimeCode_.year = header_.dateYear;
            break;
        case CIH_IRIG_FILE: {
            const std::string path = SidePath(folder, header_.irigFileName);
            const int records = SideFileRecords(path, total, sizeof(IRIGLIB_TIMECODE));
            const int64_t bytes = RecordBytes(records, sizeof(IRIGLIB_TIMECODE));
            AllocIrigBuffer(bytes > 0 ? records : 0);
            if (bytes > 0 && GetIrigFrameCount() == records)
                irigEnabled_ = CihIrigFileLoad(path.c_str(), irigRecords_.data(), static_cast<int>(bytes));
            break;
        }
        default: break;
    }
}

bool CZvcDataFromFile::HasCihSideData() const {
    if (trvaEnabled_) return true;
    if (irigEnabled_ && (header_.irigMode == CIH_IRIG_EVERY_FRAME || header_.irigMode == CIH_IRIG_FILE)) return true;
    // Analog samples are read from the board files by the analog windows,
    // not here; the boards the header declares are the recording's data.
    return header_.analogBoardMode != CIH_ANALOG_NONE && header_.analogBoardNum > 0;
}

int CZvcDataFromFile::NamesToList(int folderFd, const std::string& base, const char* extension, int first) const {
    const int total = std::max(header_.totalFrame, 0);
    // The header's total is a claim: the list ends with the last frame file
    // that exists (a missing one before it fails when it is read).
    const std::optional<int> listed = FrameFilesEnd(folderFd, base, extension, first, total);
    if (!listed) return kNamesUnlisted;
    const int frames = *listed;
    if (frames > 0) return frames;
    if (!HasCihSideData()) return -1;
    // A recording kept for its side data alone has no frame file; its frames
    // are the header's, but never more than its side data hold records for,
    // so an absurd total costs no more than those data do. Side data that
    // hold no record are nothing to list.
    const uintmax_t held = SideDataFrames(base);
    if (held == 0) return -1;
    return static_cast<int>(std::min<uintmax_t>(static_cast<uintmax_t>(total), held));
}

uintmax_t CZvcDataFromFile::SideDataFrames(const std::string& base) const {
    uintmax_t frames = std::max<uintmax_t>(GetTrvaFrameCount(), GetIrigFrameCount());
    if (trvaEnabled_ && header_.trvaMode == CIH_TRVA_ON_CIH)
        frames = std::max<uintmax_t>(frames, trvaOnHeader_.size() / kCihTrvaBytesPerFrame);
    if (irigEnabled_ && header_.irigMode == CIH_IRIG_EVERY_FRAME)
        frames = std::max<uintmax_t>(frames, irigEveryFrame_.size() / kCihIrigBytesPerFrame);
    // Each analog board keeps its samples in "<base>_NN.wvd", at least one
    // 4-byte sample a frame; the boards are numbered from 1 without gaps.
    // The viewer reads those files on first use, so they may be written or
    // replaced after the header is opened: up to kBoardFramesUnread frames
    // are listed whatever they hold now.
    if (header_.analogBoardMode != CIH_ANALOG_NONE && header_.analogBoardNum > 0) {
        frames = std::max<uintmax_t>(frames, kBoardFramesUnread);
        for (int board = 1; board <= header_.analogBoardNum && board <= 99; ++board) {
            char suffix[16];
            std::snprintf(suffix, sizeof suffix, "_%02d.wvd", board);
            const uintmax_t bytes = FileBytes(base + suffix);
            if (bytes == 0) break;
            frames = std::max<uintmax_t>(frames, bytes / 4);
        }
    }
    return frames;
}

// The frame model of `count` frames loaded through the header: numbered
// and timed as the header's recording (its record rate, save step, trigger
// and key frame).
void CZvcDataFromFile::SetCihFrameModel(int count) {
    const int64_t start = header_.startFrame;
    const int step = header_.saveStep;
    const int trigger = ClampToInt(-start + (start >= 1 ? 1 : 0));
    // The saved frame at or after the key frame.
    const int64_t toKey = CihStartToKeyFrames(header_);
    const int key = ClampToInt(toKey / step + (toKey > 0 && toKey % step ? 1 : 0));
    {
        std::lock_guard<std::mutex> lock(frameMutex_);
        innerFrame_.Start = innerFrame_.AreaStart = 0;
        innerFrame_.End = innerFrame_.AreaEnd = count - 1;
        innerFrame_.Total = innerFrame_.AreaTotal = count;
        innerFrame_.Trigger = trigger;
        innerFrame_.Key = key;
    }
    {
        std::lock_guard<std::mutex> lock(movieMutex_);
        movie_.RecordRate = header_.recordRate;
        movie_.SkipRate = step;
    }
    const int adjust = header_.adjustTriggerPoint;
    if (adjust == 1 || (adjust == 2 && key != trigger && key >= 0 && key < count)) SetUseKeyFrame(1);
}

bool CZvcDataFromFile::KeepSeenHeader(int folderFd, const std::string& name, kdx::UniqueFd file,
                                      const CihFileIdentity& identity, int64_t lookedNs, const CihFileDigest& bytes,
                                      int64_t folderModifiedNs) {
    headerSeen_.reset();
    kdx::UniqueFd folderKept(::fcntl(folderFd, F_DUPFD_CLOEXEC, 0));
    if (!folderKept || !file) return false;
    SeenHeader seen;
    seen.folder = std::move(folderKept);
    seen.name = name;
    seen.file = std::move(file);
    seen.identity = identity;
    seen.lookedNs = lookedNs;
    seen.bytes = bytes;
    seen.folderModifiedNs = folderModifiedNs;
    struct stat st {};
    seen.linked = ::fstatat(folderFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
    if (seen.linked) {
        // A commit in the folder of the file the link names moves that
        // file: that folder is looked at as this one is. Its entries are
        // looked at first, then the header again, so a move after the
        // header was read is never taken for what that folder held.
        kdx::UniqueFd fileFolder = FolderOfLinkedFile(folderFd, name, identity);
        int64_t modified = 0;
        CihFileIdentity again;
        if (fileFolder && FolderModifiedNs(fileFolder.Get(), &modified) &&
            CihFileIdentityAt(folderFd, name.c_str(), true, &again) && again == identity) {
            seen.fileFolder = std::move(fileFolder);
            seen.fileFolderModifiedNs = modified;
        }
    }
    headerSeen_ = std::move(seen);
    return true;
}

int CZvcDataFromFile::LoadCihFile(const char* path, int progress) {
    // A load that met a commit reads the title again once the commit is
    // over: the recording that stands then (the earlier one, where the
    // commit was undone) is read whole. Commits that keep coming make it
    // fail at last, never answer with part of a recording.
    constexpr int kTries = 3;
    for (int tries = 1;; ++tries) {
        const int result = LoadCihRecording(path, progress);
        if (result != kCihReadAgain) return result;
        if (tries == kTries) {
            ReportError(ZVC_ERROR_FILE_LOAD);
            return 0;
        }
    }
}

int CZvcDataFromFile::LoadCihRecording(const char* path, int progress, const CommittedHeader* saved) {
    CihDeleteTRVABuffer(&header_);
    CihDeleteIRIGBuffer(&header_);
    CloseAviFile();
    headerSeen_.reset();
    if (!path) return 0;
    // Side files are opened in the header's own folder, where a save cut
    // short is first finished or undone, so the header names its own files;
    // the folder is held while the header and its side files are read and
    // the pictures it names are listed (or its AVI opened), so no commit
    // replaces the recording under the load. Pictures read afterwards are
    // checked against the header seen.
    const std::string cih(path);
    const fs::path cihPath(cih);
    const fs::path folder = cihPath.has_parent_path() ? cihPath.parent_path() : fs::path(".");
    LoadFolder held;
    CihFileIdentity seen;
    CihFileDigest seenBytes;
    kdx::UniqueFd headerFile;
    // The folder's entries are looked at before the header is read: a
    // commit that moves the header after the look changes them again.
    int64_t folderModified = 0;
    const bool folderSeen =
        held.Take(folder, cihPath.filename().string()) && FolderModifiedNs(held.Fd(), &folderModified);
    const int64_t looked = HeaderClockNs();
    CAMERAINFOHEADER loaded;
    if (!folderSeen ||
        !CihFileLoadSeen(held.Fd(), cihPath.filename().c_str(), true, &loaded, &seen, &seenBytes, &headerFile) ||
        (saved && !IsCommittedHeader(*saved, held.Fd(), seen, seenBytes))) {
        // A title whose save cut short stands aside says so, and where.
        ReportError(ZVC_ERROR_FILE_LOAD, held.FailureText());
        return 0;
    }
    header_ = std::move(loaded);
    cihFolder_ = folder.string();
    LoadCihSideData(cihFolder_);

    headerLoaded_ = 1;
    const int format = header_.fileFormat;
    if (format == CIH_FORMAT_AVI) {
        // The save step divides the frame numbers, as for image files.
        if (header_.saveStep < 1) {
            headerLoaded_ = 0;
            return 0;
        }
        const std::string avi = cih.substr(0, cih.size() >= 3 ? cih.size() - 3 : 0) + "avi";
        const int result = LoadAviFrames(avi.c_str(), 1, held);
        // The AVI's frames are the header's recording: its rate and trigger,
        // not the AVI's play rate.
        if (result != 0) SetCihFrameModel(GetInnerTotalFrame());
        headerLoaded_ = 0;
        return result;
    }
    const char* extension = CihPictureExtension(header_);
    int firstNumber = 0;
    if (!extension || !CihFirstPictureNumber(header_, &firstNumber)) {
        headerLoaded_ = 0;
        return 0;
    }
    displayedFrameNumberSave_ = header_.saveFileNamesDisplayed ? 1 : 0;

    // RAWW frames are read into the 16-bit buffer only, so they are always
    // narrowed to 8 bits, whatever depth the header gives; deep PNG frames
    // when the header says more than 8 bits.
    // The 16-to-8-bit offset starts at the one that takes the top eight of
    // the effective bits; the user may move it afterwards.
    deepFrames_ = 0;
    const int depth = std::clamp(header_.effectiveBitDepth, 8, 16);
    if (format == CIH_FORMAT_RAWW || (format == CIH_FORMAT_PNG && header_.effectiveBitDepth > 8)) {
        deepFrames_ = 1;
        Set16to8BitOffset(header_.effectiveBitSide == 1 ? 16 - depth : 0);
    }

    // Names: the header's path without ".cih", then the number and extension.
    const std::string base = cih.size() >= 4 ? cih.substr(0, cih.size() - 4) : std::string();
    RemoveFiles();
    const int names = NamesToList(held.Fd(), base, extension, firstNumber);
    if (names == kNamesUnlisted) {
        ReportError(ZVC_ERROR_FILE_LOAD);
        headerLoaded_ = 0;
        return 0;
    }
    if (names < 0) {
        // Nothing the header names is there: no frame and no side data.
        dataPresent_ = 0;
        headerLoaded_ = 0;
        return 0;
    }
    int count = 0;
    try {
        int number = firstNumber;
        for (int i = 0; i < names; ++i) {
            char digits[16];
            std::snprintf(digits, sizeof digits, "%06d.", number);
            const std::string name = base + digits + extension;
            if (!AddFile(name.c_str())) break;
            ++count;
            ++number;
            if (number == 0) number = 1;
        }
    } catch (const std::bad_alloc&) {
        RemoveFiles();
        dataPresent_ = 0;
        headerLoaded_ = 0;
        return 0;
    }

    SetCihFrameModel(count);

    fileFormat_ = format;
    // Frames read after the load are this header's only while it stands,
    // looked at in the folder the load opened.
    if (!KeepSeenHeader(held.Fd(), cihPath.filename().string(), std::move(headerFile), seen, looked, seenBytes,
                        folderModified)) {
        ReportError(ZVC_ERROR_FILE_LOAD);
        headerLoaded_ = 0;
        return 0;
    }
    // The recording is seen: other loads and commits go on while its
    // pictures are read. A header replaced meanwhile (or while its files
    // were listed, in a folder whose file system keeps no lock) leaves no
    // whole recording to answer with.
    held.Release();
    bool readFailed = false;
    const int read = !onMemory_ || count == 0 ? 1 : LoadDataFromSequentialFiles(0, count - 1, progress, &readFailed);
    // A commit moves the header away first and brings one in last: the
    // header is looked at again only once no commit is halfway through, so
    // pictures read while one moved them never pass as the header's own.
    const bool locked = !onMemory_ || held.TakeAgain();
    const bool seenAgain = locked && HeaderStillSeen();
    headerLoaded_ = 0;
    // A picture that failed while the header was moved (even where the
    // commit was undone since) was no end of the recording: what stands now
    // is read again. One that failed beside a header left alone is missing:
    // the recording ends before it.
    if (readFailed && locked && !seenAgain) return kCihReadAgain;
    if (read == 0 || !seenAgain) {
        ReportError(ZVC_ERROR_FILE_LOAD);
        return 0;
    }
    // Every frame is in memory now: no file of the recording stays open,
    // so its disk may be taken away while it is shown.
    if (onMemory_) LetGoOfHeader();
    return 1;
}

bool CZvcDataFromFile::IsCommittedFolder(const CommittedHeader& saved, int folderFd) {
    struct stat folder {};
    return ::fstat(folderFd, &folder) == 0 && static_cast<uint64_t>(folder.st_dev) == saved.folderDevice &&
           static_cast<uint64_t>(folder.st_ino) == saved.folderInode;
}

bool CZvcDataFromFile::IsCommittedHeader(const CommittedHeader& saved, int folderFd, const CihFileIdentity& seen,
                                         const CihFileDigest& bytes) {
    // The committed file is still open, so no other file has its device
    // and inode: the file read is the one the save wrote, in its folder,
    // with the bytes it wrote.
    struct stat file {};
    return IsCommittedFolder(saved, folderFd) && ::fstat(saved.file.Get(), &file) == 0 &&
           static_cast<uint64_t>(file.st_dev) == seen.device && static_cast<uint64_t>(file.st_ino) == seen.inode &&
           bytes == saved.bytes;
}

void CZvcDataFromFile::LetGoOfHeader() {
    if (!headerSeen_) return;
    // What stays tells that the recording's files are no longer watched:
    // a frame read from them is never taken for the loaded recording's.
    headerSeen_->file.Reset();
    headerSeen_->folder.Reset();
    headerSeen_->fileFolder.Reset();
}

bool CZvcDataFromFile::SavedOverOwnHeader(const CommittedHeader& saved) const {
    return headerSeen_ && headerSeen_->folder && saved.name == headerSeen_->name &&
           IsCommittedFolder(saved, headerSeen_->folder.Get());
}

void CZvcDataFromFile::TakeSavedRecording(const CommittedHeader& saved, int start, int step) {
    if (!SavedOverOwnHeader(saved)) return;
    // The picture shown stays shown: its index among the saved frames.
    const int current = GetInnerCurrentFrame();
    const int shown = current >= start ? (current - start) / std::max(step, 1) : 0;
    const int offset = Get16to8BitOffset();
    const int wasDeep = deepFrames_;
    const std::string path = (fs::path(cihFolder_) / saved.name).string();
    // Loaded lazily, as the recording it replaces was.
    const int onMemory = std::exchange(onMemory_, 0);
    const int loaded = LoadCihRecording(path.c_str(), 0, &saved);
    onMemory_ = onMemory;
    if (loaded != 1) {
        // Another save replaced the set since (or it cannot be read): none
        // of what stands now is shown as this recording.
        RemoveFiles();
        dataPresent_ = 0;
        return;
    }
    if (wasDeep && deepFrames_) Set16to8BitOffset(offset);
    // The saved pictures were read through the view's turn or mirror and
    // carry it, with the header's size to match: drawn as they stand they
    // look as before, so the view turns them no more. A code of no known
    // turn left the pictures as they were, and draws them so still.
    if (OrientationTransformOf(GetGeometricModeFileView()) != OrientTransform::Unknown) SetGeometricModeFileView(0);
    const FRAME_PARAMS f = GetInnerFrame();
    SetInnerCurrentFrame(std::clamp(shown, f.Start, std::max(f.Start, f.End)));
}
