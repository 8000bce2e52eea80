// AVI files as recordings: one file, frame index = AVI frame. Plain files
// below 0x3FFFFFFF bytes and 4096 pixels are read on the first path, frames
// as the stream stores them; AVI 2.0, large, wide and otherwise unreadable
// files on the second, which gives 8-bit palettised or 24-bit pictures. In
// on-memory mode every frame is read into the on-memory store at load time.
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "recording_container/avi_frame_coder.h"
#include "recording_container/avi_riff_reader.h"
#include "recording_container/load_folder.h"
#include "recording_container/opendml_avi_option_dlg.h"
#include "recording_container/zvc_data_from_file.h"

namespace {

// Files from this size on go to the second path.
constexpr uint64_t kFirstPathFileLimit = 0x3FFFFFFF;
// Widest and highest picture of the first path and of on-memory loading.
constexpr int64_t kFirstPathSideLimit = 4096;
// A stream format block of this size keeps the pixels at this offset of
// each decompressed frame.
constexpr uint32_t kWholeFormatOffset = 65576;

}  // namespace

// The open file: its reader, the frame decoder and the read buffers.
struct CZvcDataFromFile::AviSource {
    zvc::avi::AviRiffReader reader;
    std::unique_ptr<zvc::avi::AviFrameDecoder> decoder;
    std::vector<uint8_t> chunk;
    std::vector<uint8_t> picture;

    // Opens the file and a decoder for its stream; false when either fails.
    bool Open(const char* path) {
        if (!reader.Open(path)) return false;
        decoder = zvc::avi::MakeAviDecoder(reader.StreamHeader().fccHandler, reader.Format());
        return decoder != nullptr && reader.FrameCount() > 0;
    }
    bool Read(uint32_t frame) {
        return reader.ReadFrame(frame, chunk) && decoder->Decode(chunk.data(), chunk.size(), picture) &&
               picture.size() >= decoder->Output().biSizeImage;
    }
    bool Fits(int64_t limit) const {
        const BITMAPINFOHEADER& h = decoder->Output();
        return h.biWidth <= limit && h.biHeight <= limit;
    }
};

void CZvcDataFromFile::SetAviRecording(const char* path, int frames) {
    RemoveFiles();
    fileFormat_ = CIH_FORMAT_AVI;
    files_.assign(1, path);
    {
        std::lock_guard<std::mutex> lock(frameMutex_);
        innerFrame_.Start = innerFrame_.AreaStart = 0;
        innerFrame_.End = innerFrame_.AreaEnd = frames - 1;
        innerFrame_.Total = innerFrame_.AreaTotal = frames;
        innerFrame_.Trigger = 0;
        innerFrame_.Key = 0;
    }
    {
        std::lock_guard<std::mutex> lock(movieMutex_);
        movie_.RecordRate = 30;
    }
    if (!headerLoaded_) {
        SetDefaultHeader();
        const BITMAPINFOHEADER& b = bmpInfo_.bmiHeader;
        header_.imageWidth = b.biWidth;
        header_.imageHeight = b.biHeight;
        header_.colorBit = b.biBitCount;
        header_.isColor = b.biBitCount == 24;
        header_.isRawBayer = 0;
    }
    waveData_ = 0;
    dataPresent_ = 1;
}

bool CZvcDataFromFile::TakeAviPictureFormat(const AviSource& source) {
    const BITMAPINFOHEADER& out = source.decoder->Output();
    const uint64_t bytes = uint64_t{DibStride(static_cast<uint32_t>(out.biWidth), out.biBitCount)} *
                           static_cast<uint64_t>(out.biHeight);
    if (out.biBitCount != 8 && out.biBitCount != 24) return false;
    if (bytes == 0 || bytes > static_cast<uint64_t>(kMaxImageBytes) || bytes != out.biSizeImage) return false;
    if (imageBuffer_.size() < bytes && !ReAllocateBuffer(static_cast<int>(bytes), 0)) return false;
    bmpInfo_ = BitmapInfo256{};
    bmpInfo_.bmiHeader = out;
    const auto& colours = source.decoder->OutputColours();
    if (out.biBitCount == 8) {
        bmpInfo_.bmiHeader.biClrUsed = 256;
        for (size_t i = 0; i < 256 && i < colours.size(); ++i) bmpInfo_.bmiColors[i] = colours[i];
    }
    return true;
}

int CZvcDataFromFile::LoadAviFile(const char* path, int progress) {
    CloseAviFile();
    ClearFailureCause();
    // A save cut short in the file's folder is finished or undone first, and
    // no commit replaces the file while it is opened; one that stands aside
    // says so, and where.
    LoadFolder folder;
    if (path && !folder.Take(std::filesystem::path(path).parent_path(), std::filesystem::path(path).filename())) {
        ReportError(ZVC_ERROR_FILE_LOAD, folder.FailureText());
        return 0;
    }
    return LoadAviFrames(path, progress, folder);
}

int CZvcDataFromFile::LoadAviFrames(const char* path, int progress, LoadFolder& folder) {
    if (!onMemory_) return OpenAviFile(path);

    auto source = std::make_shared<AviSource>();
    if (!path || !source->Open(path) || !source->Fits(kFirstPathSideLimit) || !TakeAviPictureFormat(*source)) {
        ReportError(ZVC_ERROR_FILE_LOAD);
        return 0;
    }
    // The file is open: its frames are read from it, whatever a save puts
    // under its name meanwhile, so the folder is free for other loads and
    // for commits while they are read.
    folder.Release();
    ClearOnMemoryData();
    // Every frame: the store grows as far as the file goes.
    const int frames = static_cast<int>(std::min<uint32_t>(source->reader.FrameCount(), 0x7FFFFFFF));
    if (progress) ShowProgressDlg(1, frames, "File Loading");
    const BITMAPINFOHEADER& out = source->decoder->Output();
    const size_t stride = DibStride(static_cast<uint32_t>(out.biWidth), out.biBitCount);
    const size_t rows = static_cast<size_t>(out.biHeight);
    int result = 1;
    int read = 0;
    for (int i = 0; i < frames; ++i) {
        GlobalMemoryBlock* image = ReserveOnMemoryBlock(kOnMemoryImage, i);
        GlobalMemoryBlock* record = ReserveOnMemoryBlock(kOnMemoryRecord, i);
        if (!source->Read(static_cast<uint32_t>(i)) || !image || !record ||
            !image->Allocate(static_cast<int>(stride * rows)) ||
            !record->Allocate(static_cast<int>(sizeof(BitmapInfo256)))) {
            ReportError(ZVC_ERROR_FILE_LOAD);
            if (i == 0) result = 0;
            break;
        }
        // Stored top row first, as the frames of image files are.
        auto* to = static_cast<BYTE*>(image->Pointer());
        for (size_t y = 0; y < rows; ++y)
            std::memcpy(to + (rows - 1 - y) * stride, source->picture.data() + y * stride, stride);
        std::memcpy(record->Pointer(), &bmpInfo_, sizeof(BitmapInfo256));
        ++cachedFrameCount_;
        read = i + 1;
        if (progress) {
            const int click = ClickCheckProgressDlg();
            if (click == 2) break;
            if (click == 1) {
                result = 3;
                break;
            }
            UpdateProgressDlg(i);
        }
    }
    if (progress) ShowProgressDlg(0, 1, "");
    source.reset();
    if (result == 0) return 0;
    aviFrames_ = 0;
    SetAviRecording(path, read);
    return result;
}

int CZvcDataFromFile::OpenAviFile(const char* path) {
    struct stat st {};
    if (!path || ::stat(path, &st) != 0 || !S_ISREG(st.st_mode)) {
        ReportError(ZVC_ERROR_FILE_LOAD);
        return 0;
    }
    if (static_cast<uint64_t>(st.st_size) >= kFirstPathFileLimit) return OpenODMLFile(path);
    CloseAviFile();

    auto source = std::make_shared<AviSource>();
    // AVI 2.0 files, wide pictures and frames that cannot be had take the
    // second path.
    const auto& main = source->reader.MainHeader();
    if (!source->Open(path) || source->reader.IsExtended() || main.dwWidth > kFirstPathSideLimit ||
        main.dwHeight > kFirstPathSideLimit || !source->Fits(kFirstPathSideLimit) || !source->Read(0) ||
        !TakeAviPictureFormat(*source))
        return OpenODMLFile(path);

    const uint32_t formatSize = static_cast<uint32_t>(source->reader.Format().size());
    const BITMAPINFOHEADER& out = source->decoder->Output();
    pixelOffset_ = formatSize == kWholeFormatOffset ? static_cast<int>(kWholeFormatOffset)
                                                    : static_cast<int>(out.biSize + 4 * out.biClrUsed);
    const int frames = static_cast<int>(std::min<uint32_t>(source->reader.FrameCount(), 0x7FFFFFFF));
    SetAviRecording(path, frames);
    aviSource_ = std::move(source);
    aviFileName_ = path;
    aviOpen_ = 1;
    aviFrames_ = 1;
    return 1;
}

int CZvcDataFromFile::OpenODMLFile(const char* path) {
    CloseAviFile();
    // This path decodes through the media layer: without it nothing opens.
    if (!IsDirectX81OrLater()) {
        ReportError(ZVC_ERROR_FILE_LOAD);
        return 0;
    }
    auto source = std::make_shared<AviSource>();
    if (!path || !source->Open(path) || !source->Read(0) || !TakeAviPictureFormat(*source)) {
        ReportError(ZVC_ERROR_FILE_LOAD);
        return 0;
    }
    const int frames = static_cast<int>(std::min<uint32_t>(source->reader.FrameCount(), 0x7FFFFFFF));
    SetAviRecording(path, frames);
    pixelOffset_ = 0;
    aviSource_ = std::move(source);
    aviFileName_ = path;
    aviOpen_ = 1;
    aviOdmlOpen_ = 1;
    aviFrames_ = 1;
    return 1;
}

void CZvcDataFromFile::CloseAviFile() {
    if (aviOdmlOpen_) {
        CloseODMLFile();
        return;
    }
    aviSource_.reset();
    aviFileName_.clear();
    aviOpen_ = 0;
    aviFrames_ = 0;
}

void CZvcDataFromFile::CloseODMLFile() {
    if (!aviOdmlOpen_) return;
    aviSource_.reset();
    aviFileName_.clear();
    aviOpen_ = 0;
    aviOdmlOpen_ = 0;
    aviFrames_ = 0;
}

int CZvcDataFromFile::ReadAviFrame(int frame) {
    if (aviOdmlOpen_) return ReadODMLFrame(frame);
    if (!aviOpen_ || !CopyAviFrame(frame)) {
        ReportError(ZVC_ERROR_FILE_LOAD);
        return 0;
    }
    return 1;
}

int CZvcDataFromFile::ReadODMLFrame(int frame) { return CopyAviFrame(frame) ? 1 : 0; }

// The frame's pixels into the image buffer: biSizeImage bytes of the
// recording's bitmap header, never more than the picture or the buffer
// holds.
bool CZvcDataFromFile::CopyAviFrame(int frame) {
    if (!aviSource_ || frame < 0 || !aviSource_->Read(static_cast<uint32_t>(frame))) return false;
    const size_t bytes = bmpInfo_.bmiHeader.biSizeImage;
    if (bytes > aviSource_->picture.size() || bytes > imageBuffer_.size()) return false;
    std::memcpy(imageBuffer_.data(), aviSource_->picture.data(), bytes);
    return true;
}
