// Saving a frame range as one AVI 2.0 file: the writer thread loads,
// compresses and writes the frames while this thread shows the progress
// and polls the writer; then the header and side files of what was saved.
// All of them are written into a staging folder and replace the earlier
// recording of the title as one set at the end; a failed or cancelled save
// leaves it whole.
#include <cerrno>
#include <filesystem>
#include <string>

#include "platform/clock.h"
#include "platform/staging_folder.h"
#include "recording_container/opendml_avi_writer.h"
#include "recording_container/recording_file_set.h"
#include "recording_container/zvc_data.h"

namespace fs = std::filesystem;

namespace {

// Longest sleep between two looks at the writer without a progress window.
constexpr uint32_t kWriterWaitMs = 100;

}  // namespace

int CZvcData::SaveOpenDMLAviFile(const char* title, const char* path, int start, int end, int step,
                                 int showProgress) {
    // Range, play rate (a rate below 1 makes no stream) and the ".avi" name.
    std::string full;
    if (!CheckAviSaveArguments(title, path, start, end, step, full)) return 0;

    const bool caption = textEmbedding_ && !bayerSave_;
    const BITMAPINFOHEADER* picture = &bmpInfo_.bmiHeader;
    if (caption) {
        AllocTextEmbeddingBuffer(0, 0, 0);
        if (const BITMAPINFO* info = GetTextEmbeddingBmpInfo()) picture = &info->bmiHeader;
    }
    const fs::path target(full);
    const std::string stem = target.stem().string();
    const SaveSideNames keptNames = KeepSideFileNames();
    kdx::StagingFolder staging;
    if (!OpenSaveStaging(staging, target.parent_path(), stem)) return 0;
    COpenDMLAviWriter writer;
    writer.m_path = (staging.Path() / target.filename()).string();
    writer.m_width = picture->biWidth;
    writer.m_height = picture->biHeight;
    writer.m_bitCount = picture->biBitCount;
    writer.m_frames = end - start + 1;
    writer.m_duration = 10000000LL / aviPlayRate_;
    writer.m_data = this;
    writer.m_currentFrame = start;
    writer.m_codecNo = openDmlCodecNo_;
    writer.m_quality = openDmlQuality_;
    writer.m_state = static_cast<uint32_t>(openDmlState_);
    writer.m_step = step;

    const bool progress = showProgress != 0;
    if (progress) ShowProgressDlg(1, end - start, "File Writing");
    auto finish = [&] {
        if (progress) ShowProgressDlg(0, 1, "");
        if (caption) FreeTextEmbeddingBuffer();
    };
    auto fail = [&] {
        writer.Abandon();
        finish();
        // Why, where a file operation of the writer failed.
        ReportSaveError(writer.FileError());
        return 0;
    };

    if (FAILED(writer.Open())) return fail();
    int done = 0;
    if (FAILED(writer.PollEvents(&done))) return fail();
    int result = 1;
    while (!done) {
        if (progress) {
            Sleep(1);
            const int click = ClickCheckProgressDlg();
            if (click == 1) {
                // Cancel: the file is dropped, an existing one stays.
                writer.Abandon();
                finish();
                return 2;
            }
            if (click == 2) {
                if (FAILED(writer.Stop())) return fail();
                result = 3;
                break;
            }
            UpdateProgressDlg(writer.CurrentFrame() - start);
        } else {
            // Nothing to show: sleep until the writer completes or fails.
            writer.WaitForEvent(kWriterWaitMs);
        }
        if (FAILED(writer.PollEvents(&done))) return fail();
    }
    // The frames written: all of the range, or up to the Stop.
    const int next = writer.m_currentFrame;
    const int count = next > start ? (next - start + step - 1) / step : 0;
    if (count == 0) {
        // Stopped before the first frame: nothing for a header to describe.
        finish();
        return result;
    }
    const int last = start + (count - 1) * step;

    const bool sideFile = header_.irigMode == CIH_IRIG_FILE || header_.trvaMode == CIH_TRVA_FILE;
    if (saveOutputCih_ && sideFile && progress) {
        ShowProgressDlg(0, 1, "");
        ShowProgressDlg(1, end - start, "TRVA / IRIG Writing");
        for (int i = 0; i < count; ++i) UpdateProgressDlg(i * step);
    }
    finish();

    const fs::path base = staging.Path() / stem;
    if (saveOutputCih_) {
        errno = 0;
        if (!WriteSaveSideFiles(staging.Path().string(), title, start, step, count)) {
            ReportSaveError(errno);
            return 0;
        }
        if (header_.irigMode == CIH_IRIG_EVERY_FRAME) header_.irigDataLength = count * kCihIrigBytesPerFrame;
        if (header_.trvaMode == CIH_TRVA_ON_CIH) header_.trvaDataLength = count * kCihTrvaBytesPerFrame;
        errno = 0;
        if (!SaveCihFile((base.string() + ".cih").c_str(), start, last, step, CIH_FORMAT_AVI, 0)) {
            ReportSaveError(errno);
            return 0;
        }
    }
    // The new file with its header and side files in place of the earlier
    // recording of the title, the header last.
    return CommitSaveSet(staging, stem, keptNames) ? result : 0;
}
