// Saving a frame range as one AVI file, or, with the divide flag on, as a
// series of numbered AVI files each kept under the divide border. Every
// file, header and side file is written into a staging folder and the set
// replaces the earlier recording of the title as a whole when the save
// ends: a failed save leaves the earlier recording whole. The finished
// parts of a divided save that is cancelled, or that fails where no
// earlier recording of the title stands, are kept with their headers.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "recording_container/avi_codec_options.h"
#include "recording_container/avi_frame_coder.h"
#include "recording_container/avi_riff_writer.h"
#include "recording_container/recording_file_set.h"
#include "recording_container/zvc_data.h"
#include "platform/staging_folder.h"

namespace fs = std::filesystem;
using zvc::avi::AviForm;
using zvc::avi::AviFrameEncoder;
using zvc::avi::AviPicture;
using zvc::avi::AviRiffWriter;
using zvc::avi::AviStreamFormat;

namespace {

// Parts are numbered 00 to 100.
constexpr int kLastPartNumber = 100;

bool EndsWithAvi(const std::string& path) {
    if (path.size() < 4) return false;
    std::string tail = path.substr(path.size() - 4);
    for (char& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return tail == ".avi";
}

std::string Numbered(const std::string& base, int part) {
    char number[16];
    std::snprintf(number, sizeof number, "-%02d", part);
    return base + number;
}

}  // namespace

// One AVI save: the stream set-up, the frame loop shared by the first file
// and the later parts, and the headers of what was written.
class AviSaveRun {
public:
    AviSaveRun(CZvcData& d, const char* title, const std::string& path, int step, int showProgress)
        : d_(d), title_(title), path_(path), kept_(d.KeepSideFileNames()), step_(step), progress_(showProgress != 0) {
        base_ = path_.substr(0, path_.size() - 4);
        folder_ = fs::path(path_).parent_path().string();
        divide_ = d_.aviDivide_ != 0;
        withHeader_ = d_.saveOutputCih_ != 0;
        caption_ = d_.textEmbedding_ && !d_.bayerSave_;
    }

    // The steps of SaveAviFile after the range and path checks.
    int Save(int start, int end) {
        if (caption_) d_.AllocTextEmbeddingBuffer(0, 0, 0);
        if (progress_) d_.ShowProgressDlg(1, end - start, "File Writing");
        if (divide_) {
            d_.ClearDivideAviStartEndFrame();
            d_.aviDivideParts_ = 1;
            d_.divideAviFrames_[0].StartFrame = start;
        }
        int result = 1;
        int64_t counter = kAviPartHeaderRoom;
        int index = 0;
        for (int f = start; f <= end; f += step_, ++index) {
            int64_t bytes = 0;
            if (!WriteFrame(f, index, path_, bytes)) return Failed(errno);
            if (divide_) {
                counter += bytes;
                if (AviPartFull(counter, bytes, d_.aviDivideBorder_) && f <= end - step_) {
                    // The first file becomes part 00 (a file of the
                    // save's own name leaves with the earlier set).
                    errno = 0;
                    if (!writer_.Commit(Numbered(base_, 0) + ".avi")) return Failed(errno);
                    d_.divideAviFrames_[0].EndFrame = f;
                    d_.aviDivideParts_ = 2;
                    d_.divideAviFrames_[1].StartFrame = f + step_;
                    return Divide(start, end, f + step_);
                }
            }
            const int click = Progress(f - start);
            if (click == 1) return Cancelled();
            if (click == 2) {
                end = f;
                result = 3;
                break;
            }
            if (f > end - step_) break;
        }
        errno = 0;
        if (!writer_.Commit()) return Failed(errno);
        Close();
        if (divide_) d_.divideAviFrames_[0].EndFrame = end;
        if (!withHeader_) return result;
        return WriteHeader(title_, base_, start, end) ? result : 0;
    }

    // DivideSaveAviFile: the header of part 00 (start … first - step),
    // then parts 01, 02, … each up to the border.
    int Divide(int start, int end, int first) {
        if (withHeader_ && !WriteHeader(Numbered(title_, 0), Numbered(base_, 0), start, first - step_))
            return Close(), 0;
        finished_ = 1;
        int result = 1;
        for (int part = 1;; ++part) {
            const std::string name = Numbered(base_, part) + ".avi";
            int64_t counter = kAviPartHeaderRoom;
            int index = 0;
            int last = end;
            bool border = false;
            for (int f = first; f <= end; f += step_, ++index) {
                int64_t bytes = 0;
                if (!WriteFrame(f, index, name, bytes)) return Failed(errno);
                counter += bytes;
                if (AviPartFull(counter, bytes, d_.aviDivideBorder_) && f <= end - step_) {
                    last = f;
                    border = true;
                    break;
                }
                const int click = Progress(f - start);
                if (click == 1) return Cancelled();
                if (click == 2) {
                    last = end = f;
                    result = 3;
                    break;
                }
                if (f > end - step_) break;
            }
            errno = 0;
            if (!writer_.Commit()) return Failed(errno);
            d_.divideAviFrames_[part].EndFrame = last;
            d_.aviDivideParts_ = part + 1;
            if (withHeader_ && !WriteHeader(Numbered(title_, part), Numbered(base_, part), first, last))
                return Close(), 0;
            finished_ = part + 1;
            if (!border) break;
            // Part 100 is the last number: a range that still goes on
            // cannot be saved whole.
            if (part == kLastPartNumber) return Failed();
            first = last + step_;
            d_.divideAviFrames_[part + 1].StartFrame = first;
        }
        Close();
        return result;
    }

    // The end of a save staged in `staging`: the set written replaces the
    // earlier recording of `stem` for a save that succeeded or stopped; of
    // a cancelled or failed one only the finished parts of a divided save
    // are kept, and only where they neither replace an earlier recording
    // of the title nor write over any file, as the folder stands when its
    // lock is held for the commit.
    int Finish(kdx::StagingFolder& staging, const std::string& stem, int result) {
        const bool whole = result == 1 || result == 3;
        if (!whole && finished_ == 0) {
            staging.Discard();
            return result;
        }
        if (d_.CommitSaveSet(staging, stem, kept_, !whole)) return result;
        if (!whole && staging.LastFailure() == kdx::StagingFolder::Failure::Replaces) {
            staging.Discard();
            return result;
        }
        return 0;
    }

private:
    // Loads frame f, takes its picture, starts the file on the first frame
    // of a file and writes the picture as its next sample; `bytes` gets
    // the frame's size in the file. On a failure errno is the failed file
    // operation's, or 0 where none failed.
    bool WriteFrame(int f, int index, const std::string& name, int64_t& bytes) {
        errno = 0;
        d_.frameBeingSaved_ = f;
        if (!d_.SetSaveImageData(f)) return NoFileError();
        if (withHeader_) d_.StoreFrameHeaderData(index);
        AviPicture picture;
        if (!Picture(f, picture)) return NoFileError();
        if (!haveFirst_) {
            first_ = *picture.header;
            haveFirst_ = true;
        } else if (picture.header->biWidth != first_.biWidth || picture.header->biHeight != first_.biHeight ||
                   picture.header->biBitCount != first_.biBitCount) {
            return NoFileError();
        }
        errno = 0;
        if (!writer_.IsOpen() && !OpenFile(name, picture)) return false;
        bool key = true;
        if (!encoder_->Encode(picture, frame_, key)) return NoFileError();
        errno = 0;
        if (!writer_.WriteFrame(frame_.data(), frame_.size(), key)) return false;
        bytes = static_cast<int64_t>(frame_.size());
        return true;
    }

    // A failure of no file operation: the picture, not the disk.
    static bool NoFileError() {
        errno = 0;
        return false;
    }

    // The caption picture, or the display picture with the trigger symbol.
    bool Picture(int f, AviPicture& picture) {
        const BITMAPINFO* info = nullptr;
        const BYTE* bits = nullptr;
        if (caption_) {
            if (!d_.SetSaveImageTextEmbedding(0, 0)) return false;
            bits = d_.GetTextEmbeddingBuffer();
            info = d_.GetTextEmbeddingBmpInfo();
        }
        if (!bits || !info) {
            BYTE* image = d_.GetWindowsImage(nullptr, nullptr);
            d_.TriggerSymbolOnAVI(image, f);
            bits = image;
            info = reinterpret_cast<const BITMAPINFO*>(&d_.bmpInfo_);
        }
        if (!bits) return false;
        const BITMAPINFOHEADER& h = info->bmiHeader;
        picture.header = &h;
        picture.bits = bits;
        picture.colours = info->bmiColors;
        // Pictures below 16 bits carry their colour table: biClrUsed
        // entries, or all 2^bits when it is 0 (never more than 256).
        picture.colourCount = 0;
        if (h.biBitCount < 16) picture.colourCount = h.biClrUsed ? h.biClrUsed : (1u << h.biBitCount);
        if (picture.colourCount > 256) picture.colourCount = 256;
        return true;
    }

    // Every file of the save gets the same stream format: the one the
    // first picture sets up.
    bool OpenFile(const std::string& name, const AviPicture& picture) {
        if (!encoder_) {
            encoder_ = zvc::avi::MakeAviEncoder(d_.aviCompressOptions_);
            if (!encoder_ || !encoder_->Begin(picture, format_)) return false;
            format_.rate = static_cast<uint32_t>(d_.aviPlayRate_);
            format_.scale = 1;
        } else {
            // A new file starts a new stream: the codec starts over.
            auto again = zvc::avi::MakeAviEncoder(d_.aviCompressOptions_);
            AviStreamFormat unused;
            if (!again || !again->Begin(picture, unused)) return false;
            encoder_ = std::move(again);
        }
        return writer_.Open(name, format_, AviForm::Plain);
    }

    // 1 Cancel, 2 Stop, else 0 after the dialog shows the position.
    int Progress(int position) {
        if (!progress_) return 0;
        const int click = d_.ClickCheckProgressDlg();
        if (click == 1 || click == 2) return click;
        d_.UpdateProgressDlg(position);
        return 0;
    }

    // Side files, in-header data sizes and header of frames first … last
    // saved under `title` (header entries) and `base` (file names).
    bool WriteHeader(const std::string& title, const std::string& base, int first, int last) {
        const int count = first <= last ? (last - first) / step_ + 1 : 0;
        errno = 0;
        if (!d_.WriteSaveSideFiles(folder_, title.c_str(), first, step_, count)) {
            d_.ReportSaveError(errno);
            return false;
        }
        CAMERAINFOHEADER& h = d_.header_;
        if (h.irigMode == CIH_IRIG_EVERY_FRAME) h.irigDataLength = count * kCihIrigBytesPerFrame;
        if (h.trvaMode == CIH_TRVA_ON_CIH) h.trvaDataLength = count * kCihTrvaBytesPerFrame;
        errno = 0;
        if (d_.SaveCihFile((base + ".cih").c_str(), first, last, step_, CIH_FORMAT_AVI, 0)) return true;
        d_.ReportSaveError(errno);
        return false;
    }

    void Close() {
        if (progress_) d_.ShowProgressDlg(0, 1, "");
        if (caption_) d_.FreeTextEmbeddingBuffer();
    }
    int Cancelled() {
        writer_.Discard();
        Close();
        return 2;
    }
    // `error`: the errno of the failed file operation, 0 for none.
    int Failed(int error = 0) {
        writer_.Discard();
        Close();
        d_.ReportSaveError(error);
        return 0;
    }

    CZvcData& d_;
    std::string title_;
    std::string path_;
    std::string base_;
    std::string folder_;
    CZvcData::SaveSideNames kept_;
    int step_;
    bool progress_;
    bool divide_ = false;
    bool withHeader_ = false;
    bool caption_ = false;
    bool haveFirst_ = false;
    int finished_ = 0;
    BITMAPINFOHEADER first_{};
    std::unique_ptr<AviFrameEncoder> encoder_;
    AviStreamFormat format_;
    AviRiffWriter writer_;
    std::vector<uint8_t> frame_;
};

int CZvcData::SaveAviFile(const char* title, const char* path, int start, int end, int step,
                          int showProgress) {
    std::string full;
    if (!CheckAviSaveArguments(title, path, start, end, step, full)) return 0;
    const fs::path target(full);
    const std::string stem = target.stem().string();
    kdx::StagingFolder staging;
    if (!OpenSaveStaging(staging, target.parent_path(), stem)) return 0;
    AviSaveRun run(*this, title, (staging.Path() / target.filename()).string(), step, showProgress);
    const int result = run.Save(start, end);
    return run.Finish(staging, stem, result);
}

int CZvcData::DivideSaveAviFile(const char* title, const char* path, int start, int end, int step,
                                int first, int showProgress) {
    std::string full;
    if (!CheckAviSaveArguments(title, path, start, end, step, full)) return 0;
    if (first <= start || first > end) {
        ReportError(ZVC_ERROR_FRAME_RANGE);
        return 0;
    }
    // The first file becomes part 00: linked into the staging folder, its
    // own name leaves with the earlier set when the parts go in.
    const fs::path target(full);
    const std::string stem = target.stem().string();
    kdx::StagingFolder staging;
    if (!OpenSaveStaging(staging, target.parent_path(), stem)) return 0;
    if (::link(full.c_str(), (staging.Path() / (stem + "-00.avi")).c_str()) != 0) {
        ReportSaveError(errno);
        return 0;
    }
    AviSaveRun run(*this, title, (staging.Path() / target.filename()).string(), step, showProgress);
    const int result = run.Divide(start, end, first);
    return run.Finish(staging, stem, result);
}

int CZvcData::CheckAviSaveArguments(const char* title, const char* path, int start, int end, int step,
                                    std::string& full) {
    if (start < GetInnerStartFrame() || end > GetInnerEndFrame() || step < 1 || start > end) {
        ReportError(ZVC_ERROR_FRAME_RANGE);
        return 0;
    }
    if (!title || !path || !*path || aviPlayRate_ < 1) {
        ReportError(ZVC_ERROR_SAVE);
        return 0;
    }
    full = path;
    if (!EndsWithAvi(full)) full += ".avi";
    const std::string stem = fs::path(full).stem().string();
    SaveTargets targets;
    targets.names = {stem + ".avi", stem + ".cih"};
    targets.parts = aviDivide_ != 0;
    targets.frames = (end - start) / step + 1;
    if (targets.parts) DescribeAviParts(targets);
    if (!kdx::UsableSetName(stem) || !SaveNamesFit(stem, targets)) {
        ReportError(ZVC_ERROR_SAVE);
        return 0;
    }
    return 1;
}

void CZvcData::DescribeAviParts(SaveTargets& targets) {
    const BITMAPINFOHEADER& image = bmpInfo_.bmiHeader;
    int width = image.biWidth, height = image.biHeight < 0 ? -image.biHeight : image.biHeight;
    if (width <= 0 || height <= 0) return;
    // The caption picture of a save that burns captions in (AviSaveRun's
    // rule) is the picture with its text block.
    if (textEmbedding_ && !bayerSave_) GetTextEmbeddingImageSize(width, height, width, height);
    targets.frameBytes = static_cast<int64_t>(CImageData::RowBytes(static_cast<uint64_t>(width), image.biBitCount) *
                                              static_cast<uint64_t>(height));
    targets.border = aviDivideBorder_;
}

int CZvcData::OpenAviOptionDialog(HWND parent) {
    // The dialog edits the options directly; it needs no stream or file.
    const int answer = zvc::avi::RunAviCompressOptionsDialog(parent, aviCompressOptions_);
    if (answer == -2) {
        ReportError(ZVC_ERROR_REFUSED);
        return 0;
    }
    return answer == 1 ? 1 : 0;
}
