// The file-fed recording: construction, registration, the file list, loads
// of image sequences, the two sorts and the on-memory load.
#include "recording_container/zvc_data_from_file.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

#include "recording_container/zvc_instance_registry.h"

namespace {

// The length test comes first because the pointer would otherwise start before the text.
bool EndsWithNoCase(const std::string& text, const char* suffix) {
    const size_t n = std::strlen(suffix);
    return text.size() >= n && strcasecmp(text.c_str() + text.size() - n, suffix) == 0;
}

// Case-insensitive comparison of whole paths.
int ComparePaths(const std::string& a, const std::string& b) {
    return strcasecmp(a.c_str(), b.c_str());
}

}  // namespace

// The extension is compared with its dot, so a name ending in .qtif does not match .tif. Spellings
// outside the table, such as .jpeg or .tiff, give kUnknownFormat.
int CZvcDataFromFile::FormatOfName(const std::string& name) {
    static constexpr std::pair<const char*, int> kExtensions[] = {
        {".bmp", CIH_FORMAT_BMP}, {".jpg", CIH_FORMAT_JPEG}, {".tif", CIH_FORMAT_TIFF},
        {".ppm", CIH_FORMAT_PNM}, {".pgm", CIH_FORMAT_PNM},  {".pbm", CIH_FORMAT_PNM},
        {".png", CIH_FORMAT_PNG}, {".avi", CIH_FORMAT_AVI},  {".qtif", CIH_FORMAT_QTIF}};
    for (const auto& [extension, code] : kExtensions)
        if (EndsWithNoCase(name, extension)) return code;
    return kUnknownFormat;
}

CZvcDataFromFile::CZvcDataFromFile() {
    RemoveFiles();
    CihClear(&header_);
}

CZvcDataFromFile::~CZvcDataFromFile() {
    // The threads stop while this recording's frame reads still exist.
    StopThreads();
    RemoveFiles();
}

// The registry entry is marked as not a camera only after the base class has initialised.
int CZvcDataFromFile::Init(HWND owner, HWND second) {
    if (!CZvcData::Init(owner, second)) return 0;
    SetRegistryIsCamera(0);
    return 1;
}

// Playback must be paused before the file list goes. A pause that does not answer 1 ends the call
// with its answer, and the recording stays as it was loaded.
int CZvcDataFromFile::Exit() {
    if (IsPlay()) {
        const int r = Pause();
        if (r != 1) return r;
    }
    if (IsSyncPlay()) {
        const int r = SyncPause();
        if (r != 1) return r;
    }
    RemoveFiles();
    headerLoaded_ = 0;
    return CZvcData::Exit();
}

// Brings the list, the frame model and the format back to empty. headerLoaded_ is left alone, so
// Exit resets it separately.
void CZvcDataFromFile::RemoveFiles() {
    CloseAviFile();
    InitFrame();
    fileFormat_ = 0;
    waveData_ = 0;
    files_.clear();
    files_.shrink_to_fit();
    headerSeen_.reset();
}

const char* CZvcDataFromFile::GetFileName(int index) const {
    if (index < 0 || static_cast<size_t>(index) >= files_.size()) return nullptr;
    return files_[static_cast<size_t>(index)].c_str();
}

int CZvcDataFromFile::AddFile(const char* path) {
    if (!path || !*path) {
        ReportError(ZVC_ERROR_FILE_LOAD);
        return 0;
    }
    if (verifyExist_) {
        std::FILE* f = std::fopen(path, "rb");
        if (!f) {
            ReportError(ZVC_ERROR_FILE_LOAD);
            return 0;
        }
        std::fclose(f);
    }
    const int code = FormatOfName(path);
    // A list holds one format: adding a.bmp, b.bmp and then c.jpg leaves c.jpg alone. The format
    // is set after this call because RemoveFiles resets it to 0.
    if (code != fileFormat_) RemoveFiles();
    fileFormat_ = code;
    const int k = static_cast<int>(files_.size());
    files_.emplace_back(path);
    {
        // The range grows with the list: the third file has k = 2, giving End 2 and Total 3.
        std::lock_guard<std::mutex> lock(frameMutex_);
        innerFrame_.Start = 0;
        innerFrame_.End = k;
        innerFrame_.Total = k + 1;
        innerFrame_.AreaEnd = k;
        innerFrame_.AreaTotal = k + 1;
        innerFrame_.Trigger = 0;
        innerFrame_.Key = 0;
    }
    {
        std::lock_guard<std::mutex> lock(movieMutex_);
        movie_.RecordRate = 30;
    }
    // Defaults are set only while no header is loaded, so a loaded header's rates and time
    // survive.
    if (!headerLoaded_) SetDefaultHeader();
    dataPresent_ = 1;
    return 1;
}

void CZvcDataFromFile::SetDefaultHeader() {
    CihClear(&header_);
    header_.recordRate = 30;
    header_.shutterSpeed = 30;
    header_.triggerMode = 0;
    StampHeaderTime();
    irigEnabled_ = 0;
    trvaEnabled_ = 0;
    waveData_ = 0;
}

// A first file that cannot be added fails the load. A later one merely ends the list, and the
// files before it are kept.
int CZvcDataFromFile::LoadFiles(const char** names, int count, int sort, int progress) {
    if (!names || count < 1) {
        ReportError(ZVC_ERROR_FILE_LOAD);
        return 0;
    }
    CloseAviFile();
    int added = 0;
    for (int i = 0; i < count; ++i) {
        if (!AddFile(names[i])) {
            if (i == 0) {
                ReportError(ZVC_ERROR_FILE_LOAD);
                return 0;
            }
            break;
        }
        ++added;
    }
    if (sort) SortFiles2();
    // The list may have restarted at a change of format: load what it holds.
    added = std::min(added, GetNumberOfFiles());
    // Only 0 is a failure here: a cancelled memory load answers 3, and this method still returns
    // 1.
    if (onMemory_ && LoadDataFromSequentialFiles(0, added - 1, progress) == 0) {
        ReportError(ZVC_ERROR_FILE_LOAD);
        return 0;
    }
    return 1;
}

// Repeats passes until one makes no swap. Equal paths must not be swapped, or the loop would not
// end.
void CZvcDataFromFile::SortFiles() {
    bool swapped = true;
    while (swapped) {
        swapped = false;
        for (size_t i = 0; i + 1 < files_.size(); ++i) {
            if (ComparePaths(files_[i], files_[i + 1]) > 0) {
                std::swap(files_[i], files_[i + 1]);
                swapped = true;
            }
        }
    }
}

// A bubble sort with its own swap rule: f1.bmp, f-1.bmp, f-2.bmp becomes f-1, f-2, f1 after the
// first pass and f-2, f-1, f1 after the second, which is the order of the frame numbers.
void CZvcDataFromFile::SortFiles2() {
    // Names that carry a minus sign (negative frame numbers) come first, in
    // descending text order, then the others in ascending order.
    size_t limit = files_.size();
    while (limit > 1) {
        size_t lastSwap = 0;
        for (size_t i = 0; i + 1 < limit; ++i) {
            const std::string& a = files_[i];
            const std::string& b = files_[i + 1];
            // The minus sign is looked for in the file name alone, so one in a folder name has no
            // effect, although the comparison covers whole paths.
            const size_t slash = a.rfind('/');
            const size_t nameAt = slash == std::string::npos ? 0 : slash + 1;
            const std::string aName = a.substr(std::min(nameAt, a.size()));
            const std::string bName = b.substr(std::min(nameAt, b.size()));
            bool swap;
            if (ComparePaths(a, b) > 0) {
                swap = aName.find('-') == std::string::npos;
            } else {
                const size_t minus = bName.find('-');
                swap = minus != std::string::npos && minus > 0;
            }
            if (swap) {
                std::swap(files_[i], files_[i + 1]);
                lastSwap = i + 1;
            }
        }
        // The next pass stops at the last swap. The limit falls by at least one each pass, which
        // ends the loop even though two equal names with a minus sign are swapped whenever they
        // meet.
        limit = lastSwap;
    }
}

// Reads the frame into the shared image buffer, then copies the pixels and the bitmap header into
// blocks of their own. The cached count rises only after both copies.
int CZvcDataFromFile::AddOnMemory(int index) {
    if (!LoadDataFromDevice(index)) return 0;
    const int bytes = static_cast<int>(bmpInfo_.bmiHeader.biSizeImage);
    GlobalMemoryBlock* image = ReserveOnMemoryBlock(kOnMemoryImage, index);
    GlobalMemoryBlock* record = ReserveOnMemoryBlock(kOnMemoryRecord, index);
    // The size comes from the bitmap header, so it is checked against the buffer before it serves
    // as a copy length.
    if (!image || !record || bytes <= 0 || static_cast<size_t>(bytes) > imageBuffer_.size() ||
        !image->Allocate(bytes) || !record->Allocate(static_cast<int>(sizeof(BitmapInfo256))))
        return 0;
    std::memcpy(image->Pointer(), imageBuffer_.data(), static_cast<size_t>(bytes));
    std::memcpy(record->Pointer(), &bmpInfo_, sizeof(BitmapInfo256));
    ++cachedFrameCount_;
    return 1;
}

int CZvcDataFromFile::LoadDataFromSequentialFiles(int first, int last, int progress, bool* readFailed) {
    if (progress) ShowProgressDlg(1, last - first, "File Loading");
    if (readFailed) *readFailed = false;
    int result = 1;
    // This serves as the frame count too. With first 0 and last 9, a read failing at index 4
    // leaves End 3, Total 4 and result 1; failing at index 0 it leaves End -1, Total 0 and result
    // 0.
    int k = last + 1;  // the index the load ended at
    for (int index = first; index <= last; ++index) {
        if (!AddOnMemory(index)) {
            k = index;
            result = index == first ? 0 : 1;
            if (readFailed) *readFailed = true;
            break;
        }
        if (progress) {
            // The click is polled after the frame is stored, so Stop and Cancel both keep that
            // frame and differ only in the result, 1 against 3.
            const int click = ClickCheckProgressDlg();
            if (click == 2) {  // Stop: keep what was read
                k = index + 1;
                break;
            }
            if (click == 1) {  // Cancel
                k = index + 1;
                result = 3;
                break;
            }
            UpdateProgressDlg(index - first);
        }
    }
    {
        std::lock_guard<std::mutex> lock(frameMutex_);
        innerFrame_.End = innerFrame_.AreaEnd = k - 1;
        innerFrame_.Total = innerFrame_.AreaTotal = k;
    }
    if (progress) ShowProgressDlg(0, 1, "");
    return result;
}
