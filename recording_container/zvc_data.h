// CZvcData: the abstract recording container. One object holds one
// recording (a camera's memory and live picture, or a set of saved files)
// for one viewer window, and is also the image of its current frame.
//
// The viewer creates a container, calls Init with its owner window (which
// registers it in ZvcInstanceRegistry), drives it, calls Exit and deletes
// it. Worker threads of the library reach containers through the registry
// and report back only by posting WM_ZVC_... messages to owner windows; the
// flags they poll are atomics.
//
// Source files by concern: zvc_data.cpp (construction, registration,
// errors, accessors), zvc_data_frame.cpp (frame record and display
// numbers), zvc_data_time.cpp (times), zvc_data_on_memory.cpp (on-memory
// store), zvc_data_display.cpp (display output, trigger symbol, scene name
// and comment), zvc_data_progress.cpp (progress-dialog wrappers),
// zvc_data_pending.cpp (operations other parts of the library fill in),
// zvc_data_play.cpp, zvc_data_play_thread.cpp (playback), zvc_data_sync_play.cpp,
// zvc_data_sync_play_thread.cpp (synchronised playback),
// zvc_data_live_threads.cpp (live threads).
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "camera_control/camera/camera_params.h"
#include "camera_control/files/cih.h"
#include "camera_control/image/image_data.h"
#include "platform/staging_folder.h"
#include "platform/thread.h"
#include "platform/unique_fd.h"
#include "platform/win_types.h"
#include "recording_container/buffer_lock_flag.h"
#include "recording_container/caption_glyphs.h"
#include "recording_container/global_memory_block.h"
#include "recording_container/save_progress_dlg.h"
#include "recording_container/trva_export.h"
#include "recording_container/zvc_messages.h"
#include "recording_container/zvc_records.h"

// One camera-memory partition's frame positions, kept so that they survive
// switching partitions.
struct ZvcPartitionEntry {
    int32_t AreaStart;
    int32_t AreaEnd;  // kPartitionAreaEndUnset: never set
    int32_t Trigger;
    int32_t Key;
    int32_t UseKeyFrame;
};
static_assert(sizeof(ZvcPartitionEntry) == 5 * 4);

namespace zvc {
class LiveProbe;
}  // namespace zvc

// The files a save writes (recording_file_set.h).
struct SaveTargets;

class CZvcData : public CImageData {
public:
    // Bytes of the image buffer a container starts with.
    static constexpr int kInitialImageBytes = 0xB4000;
    static constexpr int kMaxPartitions = 256;
    static constexpr int32_t kPartitionAreaEndUnset = 0x7FFFFFFF;
    // Bytes of a scene name or comment text with its terminating zero.
    static constexpr int kTextBytes = kCihTextLength;
    // Bytes of the per-frame header record of the on-memory store.
    static constexpr int kOnMemoryRecordBytes = 80;
    // Bytes of the TRVA export unit text with its terminating zero.
    static constexpr int kTrvaUnitBytes = 20;

    // The three arrays of the on-memory store.
    enum OnMemoryArray : int { kOnMemoryImage = 0, kOnMemoryImage16 = 1, kOnMemoryRecord = 2 };

    CZvcData();
    // Containers are not copied: they own buffers, a dialog and a thread.
    CZvcData(const CZvcData&) = delete;
    CZvcData& operator=(const CZvcData&) = delete;

    // ---- Virtual operations, in the order of the virtual table. ----
    ~CZvcData() override;
    virtual int SetDisplayImageData(int frame) = 0;
    virtual int SetSaveImageData(int frame) = 0;
    virtual int SetSave16BitImageData(int frame) = 0;
    virtual int SetFrame(int frame) = 0;
    virtual unsigned char* GetWindowsImage(unsigned char* image, BITMAPINFO* info);
    virtual unsigned short* GetWindows16BitImage(unsigned short* image, BITMAPINFO* info);
    virtual int IsLive() = 0;
    virtual int IsLiveThread() = 0;
    virtual int IsMultiLiveThread() = 0;
    virtual uint32_t IsKindOf() = 0;  // 1 camera container, 2 file container
    virtual int SaveFile(const char* path, int option1, int option2, int option3);
    virtual int SaveBmpFile(const char* path);
    virtual int SaveJpegFile(const char* path, int quality);
    virtual int SavePnmFile(const char* path, int ascii);
    virtual int SaveRawFile(const char* path);
    virtual int SaveQtifFile(const char* path, unsigned char* table0, unsigned char* table1,
                             unsigned char* table2);
    virtual int ExportTrvaIrigData(const char* path, int a, int b, int c, int d) = 0;
    virtual int ExportTrvaIsoTypeData(const char* path, int a, int b, int c) = 0;
    virtual int LoadDataFromDevice(int frame) = 0;
    virtual int Load16BitDataFromDevice(int frame) = 0;
    // Writes frames start, start + step, ... <= end as an image sequence
    // (or one AVI) with the header and side files: 1 saved, 2 cancelled or
    // declined, 3 stopped early, 0 failed (zvc_data_save.cpp).
    virtual int Save(const char* folder, const char* title, int start, int end, int step,
                     int format, int makeSubfolder, const char* subfolder, int noQuestion,
                     int showProgress, int zeroBased);

    // ---- Registration ----
    // Makes the image buffers and registers the container with its owner
    // window (and second window, the owner when 0). 1, or 0 when the
    // buffers cannot be made, the owner is 0 or the registry is full.
    int Init(HWND owner, HWND second);
    // Pauses playback, drops the on-memory store and the header's data
    // blocks, unregisters and releases the image buffers.
    int Exit();
    // Moves the container's notifications to another window.
    int SetOwnerHwnd(HWND owner, HWND second);
    int GetWindowNumber() const { return windowNumber_.load(); }
    void SetWindowNumber(int number) { windowNumber_.store(number); }
    // The owner window registered for this container (0 when none).
    HWND GetOwnerHwnd() const;
    int GetErrorCode() const { return errorCode_.load(); }
    // Why the last save or load failed, where the library can tell: a full
    // or read-only disk, no permission to write, a title whose save cut
    // short stands aside; a line or a few for the user, also written to the
    // debugger output when the failure is reported. Empty otherwise: each
    // save starts it empty, and an error reported without a cause clears it.
    std::string GetFailureCause() const;
    // The cause of a failed file operation by its errno, for the ones a
    // user can act on (no space, a quota, a read-only disk, no
    // permission); empty for any other.
    static std::string FileErrorCause(int error);
    int IsData() const { return dataPresent_; }

    // ---- Recording header ----
    CAMERAINFOHEADER GetCameraInfoHeader() const { return header_; }
    CAMERAINFOHEADER* GetCameraInfoHeaderAddress() { return &header_; }
    void SetCihAdBoard(int mode) { header_.analogBoardMode = mode; }
    int GetCihAdBoard() const { return header_.analogBoardMode; }
    // Copies at most 255 characters and a terminating zero.
    void SetCihAdBoardFileName(const char* name);
    void GetCihAdBoardFileName(char* name) const;
    void SetCihAdBoardFileNum(int num) { header_.analogBoardNum = num; }
    int GetCihAdBoardFileNum() const { return header_.analogBoardNum; }

    // ---- Plain settings ----
    // The shared threads read the zoom rate while the owner sets it.
    int SetZoomRate(double rate) {
        std::atomic_ref<double>(zoomRate_).store(rate);
        return 1;
    }
    double GetZoomRate() const {
        return std::atomic_ref<const double>(zoomRate_).load();
    }
    void SetThreadUpdateWindow(int on) { threadUpdateWindow_ = on; }
    int GetThreadUpdateWindow() const { return threadUpdateWindow_; }
    void SetWaitThreadMessage(int on) { waitThreadMessage_.store(on); }
    int GetWaitThreadMessage() const { return waitThreadMessage_.load(); }
    void SetStopLive(int on) { stopLive_.store(on); }
    int GetStopLive() const { return stopLive_.load(); }
    void SetPlayOnMonitor(int on) { playOnMonitor_ = on; }
    int GetPlayOnMonitor() const { return playOnMonitor_; }
    void SetSaveAviPlayrate(int rate) { aviPlayRate_ = rate; }
    int GetSaveAviPlayrate() const { return aviPlayRate_; }
    void Set16to8BitOffset(int offset) { offset16to8_ = offset; }
    int Get16to8BitOffset() const { return offset16to8_; }
    void SetClipHigherBit(int on) { clipHigherBit_ = on; }
    int GetClipHigherBit() const { return clipHigherBit_; }
    void SetAviDivide(int on) { aviDivide_ = on; }
    int GetAviDivide() const { return aviDivide_; }
    void SetAviDivideBorder(int64_t border) { aviDivideBorder_ = border; }
    int64_t GetAviDivideBorder() const { return aviDivideBorder_; }
    void SetGeometricModeFileView(int mode) { geometricModeFileView_ = mode; }
    int GetGeometricModeFileView() const { return geometricModeFileView_; }
    int GetDisplayedFrameNumberSave() const { return displayedFrameNumberSave_; }
    FRAME_PARAMS GetTrvaIrigDownloadedFrame() const { return trvaIrigDownloaded_; }
    DIVIDE_AVI_SAVE_FRAME GetDivideAviSaveFrame(int part) const;
    int GetDivideAviSaveStartFrame(int part) const { return GetDivideAviSaveFrame(part).StartFrame; }
    int GetDivideAviSaveEndFrame(int part) const { return GetDivideAviSaveFrame(part).EndFrame; }
    int GetNumberOfAviDivide() const { return aviDivideParts_; }
    void SetSaveOpenDMLAviCodecNo(int codec) { openDmlCodecNo_ = codec; }
    int GetSaveOpenDMLAviCodecNo() const { return openDmlCodecNo_; }
    void SetSaveOpenDMLAviQuality(double quality) { openDmlQuality_ = quality; }
    double GetSaveOpenDMLAviQuality() const { return openDmlQuality_; }
    // Keeps the first 32-bit word of the codec state it is given.
    void SetSaveOpenDMLAviState(const void* state);

    // ---- Playback record (the playback operations move it) ----
    // movieMutex_ guards the record: the play thread reads its period,
    // skip, area and repeat fields and stores what its owner sends it.
    void SetMovieParams(MOVIE_PARAMS params);
    MOVIE_PARAMS GetMovieParams() const;
    void SetPlayMode(int mode) { playMode_.store(mode); }
    int GetPlayMode() const { return playMode_.load(); }
    // 1 in play modes 2 to 5.
    int IsPlay() const;
    int GetSkipRate() const;
    int GetUseSyncPlay() const;
    static int IsSyncPlay();

    // ---- Playback and navigation (zvc_data_play.cpp) ----
    // 1 on success; 0 after WM_ZVC_ERROR with the stored code. Steps and
    // go-tos pause first and end with WM_ZVC_PLAYPAUSED.
    int Play(int mode, int skip);
    int Stop();
    // 1 when paused; -3 when the play thread did not pause in 5000 ms.
    int Pause();
    int StepFoward();
    int StepBack();
    int GoAnyFrame(int frame);
    int GoStart();
    int GoEnd();
    // The camera recording replaces the trigger search with its own.
    virtual int GoTrigger();
    int GoKey();
    int GoEvent();
    int SetRepeatPlay(int on);
    int SetAreaPlay(int on);
    int SetPlayRate(int ms);
    int SetSkipRate(int skip);
    int SetAreaStart(int frame);
    int SetAreaEnd(int frame);
    int SetKey(int frame);
    void SetPlayRateMode(int mode);
    int GetPlayRate() const;
    int GetAreaPlay() const;
    int GetRepeatPlay() const;
    int GetPlayRateMode() const;

    // ---- Synchronised playback (zvc_data_sync_play.cpp) ----
    // Members are the registered recordings with sync-play membership set;
    // each shows the frame at the same distance from its own reference.
    int SyncPlay(int mode, int skip);
    int SyncStop();
    int SyncPause();
    int SyncStepFoward();
    int SyncStepBack();
    int SyncGoAnyFrame(int frame);
    int SyncGoStart();
    int SyncGoEnd();
    // The camera recording replaces the trigger search with its own.
    virtual int SyncGoTrigger();
    int SyncGoKey();
    int SyncGoEvent();
    void SetUseSyncPlay(int on);
    int SetSyncRepeatPlay(int on);
    int SetSyncAreaPlay(int on);
    int SetSyncPlayRate(int ms);
    int SetSyncSkipRate(int skip);
    static void SetSyncPlayMode(int mode);
    static void SetSyncPlayRateMode(int mode);
    static int GetSyncPlayMode();
    static int GetSyncPlayRate();
    static int GetSyncSkipRate();
    static int GetSyncAreaPlay();
    static int GetSyncRepeatPlay();
    static int GetSyncPlayRateMode();

    // ==== Live source and live threads (zvc_data_live_threads.cpp) ====
    // The live and multi-window live threads drive a recording through the
    // three hooks below; a camera recording overrides them (switching the
    // camera's live mode, fetching its live picture, its live period). The
    // base recording has no live source.
    virtual int OnLive(int on) { return 0; }
    virtual int UpdateLiveImage() { return 0; }
    virtual int GetLiveRate() const { return 33; }
    // Starts (priority one of the seven thread priorities) or stops the
    // recording's live thread; 1, or 0 when live mode or the priority is
    // refused. Stopping waits until the thread has ended.
    int OnLiveThread(int on, int priority);
    // The same for the one multi-window live thread of the process.
    int OnMultiLiveThread(int on, int priority);
    // The running flags (IsLiveThread / IsMultiLiveThread of a camera
    // recording answer them).
    int IsLiveThreadRunning() const { return liveThreadRunning_.load(); }
    static int IsMultiLiveThreadRunning();
    // The end of the program: the running live threads of `recordings` and
    // the multi-window live thread are told to stop and give up their waits
    // for a busy camera; returns once they have ended, or after waitMs.
    static void StopLiveThreadsForExit(const std::vector<CZvcData*>& recordings, DWORD waitMs);
    // ==== end of the live block ====

    // ---- Frame record and display numbers ----
    void SetInnerFrame(FRAME_PARAMS frame, int unused = 0);
    void SetInnerCurrentFrame(int frame, int unused = 0);
    void SetInnerAreaStartFrame(int frame, int unused = 0);
    void SetInnerAreaEndFrame(int frame, int unused = 0);
    void SetInnerKeyFrame(int frame, int unused = 0);
    void SetUseKeyFrame(int on);
    int GetUseKeyFrame() const;
    void SetDisplayMode(int mode);
    int GetDisplayMode() const;

    FRAME_PARAMS GetInnerFrame() const;
    int GetInnerCurrentFrame() const;
    int GetInnerStartFrame() const;
    int GetInnerEndFrame() const;
    int GetInnerTotalFrame() const;
    int GetInnerAreaStartFrame() const;
    int GetInnerAreaEndFrame() const;
    int GetInnerAreaTotalFrame() const;
    int GetInnerTriggerFrame() const;
    int GetInnerKeyFrame() const;

    int GetDisplayCurrentFrame(FRAME_PARAMS f, int flag) const;
    int GetDisplayStartFrame(FRAME_PARAMS f, int flag) const;
    int GetDisplayEndFrame(FRAME_PARAMS f, int flag) const;
    int GetDisplayAreaStartFrame(FRAME_PARAMS f, int flag) const;
    int GetDisplayAreaEndFrame(FRAME_PARAMS f, int flag) const;
    int GetDisplayTriggerFrame(FRAME_PARAMS f, int flag) const;
    int GetDisplayKeyFrame(FRAME_PARAMS f, int flag) const;
    int GetDisplayTotalFrame(FRAME_PARAMS f, int flag) const;
    int GetDisplayAreaTotalFrame(FRAME_PARAMS f, int flag) const;
    FRAME_PARAMS GetDisplayFrame(FRAME_PARAMS f, int flag) const;
    FRAME_PARAMS DisplayFrameToInnerFrame(FRAME_PARAMS display, int flag) const;

    // ---- Times (unit: ZvcTimeUnit) ----
    double GetDisplayCurrentTime(FRAME_PARAMS f, int unit, int flag) const;
    double GetDisplayStartTime(FRAME_PARAMS f, int unit, int flag) const;
    double GetDisplayEndTime(FRAME_PARAMS f, int unit, int flag) const;
    double GetDisplayTotalTime(FRAME_PARAMS f, int unit, int flag) const;
    double GetDisplayAreaStartTime(FRAME_PARAMS f, int unit, int flag) const;
    double GetDisplayAreaEndTime(FRAME_PARAMS f, int unit, int flag) const;
    double GetDisplayAreaTotalTime(FRAME_PARAMS f, int unit, int flag) const;
    double GetDisplayTriggerTime(FRAME_PARAMS f, int unit, int flag) const;
    double GetDisplayKeyTime(FRAME_PARAMS f, int unit, int flag) const;
    TIME_PARAMS GetDisplayTime(FRAME_PARAMS f, int unit, int flag) const;
    FRAME_PARAMS DisplayTimeToInnerFrame(TIME_PARAMS t, int unit, int flag) const;

    // IRIG day of year to month (1-12) and day of month.
    static void ConvertDayOfYear(unsigned year, unsigned dayOfYear, BYTE* month, BYTE* day);

    // ---- On-memory store ----
    void SetUseOnMemory(int on);
    int GetUseOnMemory() const { return onMemory_; }
    void ClearOnMemoryData();
    // The block of an inner frame in one array; null when the array holds
    // no entry for it.
    GlobalMemoryBlock* GetOnMemoryBlock(OnMemoryArray array, int frame);
    // The same, growing the array to hold the frame; null for a negative
    // frame or when memory runs out.
    GlobalMemoryBlock* ReserveOnMemoryBlock(OnMemoryArray array, int frame);
    int GetOnMemoryCount(OnMemoryArray array) const;

    // ---- Display output ----
    unsigned char* GetWindowsImageEx(unsigned char* image, BITMAPINFO* info);
    void LockBuffer() { bufferLocked_.Set(); }
    void UnLockBuffer() { bufferLocked_.Clear(); }
    int IsLocked() const { return bufferLocked_.IsSet(); }
    void SetEnableTriggerSymbolOnAVI(int on) { triggerSymbolOnAvi_ = on; }
    int GetEnableTriggerSymbolOnAVI() const { return triggerSymbolOnAvi_; }
    // Texts of at most 255 characters; longer ones are cut.
    int SetSceneName(const char* text);
    int GetSceneName(char* out) const;
    int SetCommentText(const char* text);
    int GetCommentText(char* out) const;

    // ---- Caption burn-in (zvc_data_text_embedding.cpp) ----
    void SetTextEmbedding(int on) { textEmbedding_ = on; }
    int GetTextEmbedding() const { return textEmbedding_; }
    void SetTextEmbeddingMode(int mode) { textEmbeddingMode_ = mode; }
    int GetTextEmbeddingMode() const { return textEmbeddingMode_; }
    void SetTextEmbeddingPosition(int position) { textEmbeddingPosition_ = position; }
    int GetTextEmbeddingPosition() const { return textEmbeddingPosition_; }
    void SetTextEmbeddingCol(int columns) { textEmbeddingColumns_ = columns; }
    int GetTextEmbeddingCol() const { return textEmbeddingColumns_; }
    void SetTextEmbeddingItems(uint32_t items) { textEmbeddingItems_ = items; }
    uint32_t GetTextEmbeddingItems() const { return textEmbeddingItems_; }
    void SetTextEmbeddingFont(LOGFONTA font);
    LOGFONTA GetTextEmbeddingFont() const { return textEmbeddingFont_; }
    void SetTextEmbeddingParams(int mode, int position, int columns, uint32_t items);
    // The output picture and its description (null without a buffer).
    unsigned char* GetTextEmbeddingBuffer();
    uint16_t* GetTextEmbedding16BitBuffer();
    BITMAPINFO* GetTextEmbeddingBmpInfo();
    // Rows the item mask asks for (the comment takes one a 20 bytes).
    int GetTextEmbeddingNumberOfSelectedItems() const;
    // Rows, block size and output size for an image size; stored.
    void GetTextEmbeddingImageSize(int imageWidth, int imageHeight, int& outWidth, int& outHeight);
    void AllocTextEmbeddingBuffer(int use16Bit, int width, int height);
    void FreeTextEmbeddingBuffer();
    // The header and 256 colours; 0 when either is null.
    static int BmpInfoCopy(BITMAPINFO* dst, const BITMAPINFO* src);
    // Burns the caption of the frame being saved into a copy of the
    // current picture; 1, or 0 without an output buffer of the depth.
    int SetSaveImageTextEmbedding(int frame, int useFrame);
    int SetSaveImage16BitTextEmbedding(int frame, int useFrame);
    // Frame-rate text of a two-stage recording; always 1.
    int SetSaveImageTextTwoStageChar(char* out);

    // ---- Per-format image saves (zvc_data_image_savers.cpp) ----
    int SaveTiffFile(const char* path, int compression, int depth, int dataSide);
    int SaveRawwFile(const char* path, int effectiveBits, int fileSide, int dataSide);
    int SavePngFile(const char* path, int compression, int depth, int dataSide);

    // ---- Save options and the save of a range (zvc_data_save.cpp) ----
    void SetSaveOutputCih(int on) { saveOutputCih_ = on; }
    int GetSaveOutputCih() const { return saveOutputCih_; }
    void SetSaveTiffCompress(int value) { tiffCompression_ = value; }
    int GetSaveTiffCompress() const { return tiffCompression_; }
    void SetSaveTiffDepth(int value) { tiffDepth_ = value; }
    int GetSaveTiffDepth() const { return tiffDepth_; }
    void SetSaveJpegQuality(int value) { jpegQuality_ = value; }
    int GetSaveJpegQuality() const { return jpegQuality_; }
    void SetSavePnmAscii(int value) { pnmAscii_ = value; }
    int GetSavePnmAscii() const { return pnmAscii_; }
    void SetSaveAviOption(AVICOMPRESSOPTIONS options) { aviCompressOptions_ = options; }
    AVICOMPRESSOPTIONS GetSaveAviOption() const { return aviCompressOptions_; }
    // The compression options dialog over `parent`, editing the AVI options
    // in place: 1 chosen, 0 cancelled (options unchanged, nothing posted),
    // 0 with error -2 posted when no user-interface services can show it.
    int OpenAviOptionDialog(HWND parent);
    void SetSavePngCompress(int value) { pngCompression_ = value; }
    int GetSavePngCompress() const { return pngCompression_; }
    void SetSavePngDepth(int value) { pngDepth_ = value; }
    int GetSavePngDepth() const { return pngDepth_; }
    void SetSaveRawwEffectiveSide(int value) { rawwEffectiveBitSide_ = value; }
    int GetSaveRawwEffectiveSide() const { return rawwEffectiveBitSide_; }
    void SetDisplayedFrameNumberSave(int on) { displayedFrameNumberSave_ = on; }
    // The cross cursor burnt into the saved camera frames: on/off, image
    // point and colour (0x00BBGGRR).
    void SetCrossCursorSave(int on, int x, int y, uint32_t colour) {
        crossCursorBurnIn_ = on;
        crossCursorX_ = x;
        crossCursorY_ = y;
        crossCursorColor_ = colour;
    }
    int GetFileNameStartNumber(int start, int step, int zeroBased) const;
    int SaveCihFile(const char* path, int start, int end, int step, int format, int zeroBased);
    void SetCihPiezoParams(int enable, PIEZO_PARAMS params);
    void GetCihPiezoParams(int* enable, PIEZO_PARAMS* params) const;
    void ClearDivideAviStartEndFrame();
    const std::string& GetPaletteFileName() const { return paletteFileName_; }

    // ---- Progress dialog ----
    void ShowProgressDlg(int show, int range, const char* caption);
    void UpdateProgressDlg(int position);
    int CancelCheckProgressDlg() const;
    int ClickCheckProgressDlg() const;
    int SetCancelButtonProgressDlg();

    // ---- TRVA and IRIG data (one record and flag per inner frame) ----
    // Frees existing records, then makes `frames` zero-filled records with
    // their flags clear; a failed allocation leaves no buffer.
    void AllocTrvaBuffer(int frames);
    void AllocIrigBuffer(int frames);
    void FreeTrvaBuffer();
    void FreeIrigBuffer();
    // Factors 1.0, offsets 0.0, unit "V".
    void ClearConversionFactor();
    // Copies four factors, four offsets and the unit text (cut to 19
    // characters); `mode` is kept with them.
    void SetExportTrvaConversionFactor(int mode, const float* factors, const float* offsets,
                                       const char* unit);
    int ImportTrvaIrigData(const char*) { return 1; }
    int GetTrvaFrameCount() const { return static_cast<int>(trvaRecords_.size()); }
    int GetIrigFrameCount() const { return static_cast<int>(irigRecords_.size()); }
    // The records and their filled flags (null without a buffer).
    const TRVA_PARAMS* GetTrvaBuffer() const { return trvaRecords_.empty() ? nullptr : trvaRecords_.data(); }
    // Counts the times the TRVA records were made anew, freed or filled
    // again from the camera: a reader that took the records holds the ones
    // it read only while the count is the one it saw, whatever the buffer's
    // address, size and frames.
    unsigned GetTrvaGeneration() const { return trvaGeneration_; }
    const IRIGLIB_TIMECODE* GetIrigBuffer() const { return irigRecords_.empty() ? nullptr : irigRecords_.data(); }
    const int* GetTrvaLoadedFlags() const { return trvaLoaded_.empty() ? nullptr : trvaLoaded_.data(); }
    const int* GetIrigLoadedFlags() const { return irigLoaded_.empty() ? nullptr : irigLoaded_.data(); }
    float GetExportTrvaFactor(int channel) const;
    float GetExportTrvaOffset(int channel) const;
    const char* GetExportTrvaUnit() const { return trvaExportUnit_.data(); }

    // The camera kind that a camera type text names (0 when none).
    static uint32_t ConvertCameraNameToCameraType(const char* name);

    // Cross burnt into saved camera frames; the viewer sets these directly
    // before a save.
    int crossCursorBurnIn_ = 0;
    int crossCursorX_ = 0;
    int crossCursorY_ = 0;
    uint32_t crossCursorColor_ = 0x0000FFFF;  // 0x00BBGGRR

protected:
    // ---- Worker threads and the image lock ----
    // Stops and joins every thread that works on this recording (its play
    // and live threads, and the shared threads it takes part in). A
    // concrete recording's destructor calls it first, while its own
    // operations still exist; this class's destructor calls it again.
    void StopThreads();
    // The image lock: held around every frame fill, live-format change and
    // display copy, so the owner never copies a half-written picture.
    std::unique_lock<std::recursive_mutex> LockImage() const {
        return std::unique_lock<std::recursive_mutex>(imageMutex_);
    }
    // The live double buffer: `transfer` fills a second buffer, as large as
    // the image buffer and at least `transferBytes` (what the source may
    // write), outside the image lock; under the lock the two buffers then
    // change places. A display copy so never waits out a camera transfer
    // and never sees half a picture. A picture whose geometry changed
    // during the transfer is dropped (the next one has the new geometry).
    // The transfer's result, 0 when no buffer can be made.
    int FillLiveImage(const std::function<int(BYTE* buffer)>& transfer, size_t transferBytes = 0);
    // Shows an inner frame (frame fill under the image lock); on success
    // WM_ZVC_PLAYPAUSED and play mode 1, else WM_ZVC_ERROR with the code
    // the fill stored.
    int ShowFrame(int frame);
    // The target of the next event marker after `current`; false when the
    // header holds none. skip 0 converts markers without the skip rate.
    bool NextEventFrame(const FRAME_PARAMS& f, int skip, int* target) const;
    // Sends a play-record field to the running play thread, or stores it.
    int SetPlayParam(int which, int value);
    void StorePlayParam(int which, int value);
    // This recording's reference frame for synchronised playback: its key
    // frame with the key frame in use, else its trigger frame.
    int SyncReference() const;
    // Shows a frame of a synchronised step, pausing the recording first
    // when it plays on its own.
    int ShowMemberFrame(int frame);
    // Sets the area start (field 4), area end (5) or key frame (8) of the
    // frame record, as a play thread's WM_..._SETFRAME asks.
    void ApplyFrameField(int field, int frame);
    // Posts (inner current frame, display current frame) to the owner.
    void PostFrameMessage(UINT message) const;
    // Runs a synchronised step or go-to over the members (in the
    // synchronised playback source file).
    int MoveMembers(const std::function<int(CZvcData* member, int* frame)>& target);
    // Sends a synchronised-play setting to the running thread, or stores it.
    int SetSyncParam(int which, int value);
    static void StoreSyncParam(int which, int value);

    // The thread bodies and their dispatchers (one thread message a call;
    // 1 ends the thread).
    // `members` is indexed by window number at the start (null: none);
    // `started` is set once the thread's running flag is.
    static DWORD PlayThreadProc(CZvcData* self);
    static int PlayThreadDispatch(CZvcData* self, bool onMonitor);
    static DWORD SyncPlayThreadProc(CZvcData* starter, std::vector<CZvcData*> members);
    static int SyncPlayThreadDispatch(CZvcData* target, std::vector<CZvcData*>& working);
    static DWORD LiveThreadProc(CZvcData* self, std::shared_ptr<kdx::Event> started);
    static DWORD MultiLiveThreadProc(CZvcData* starter, std::vector<CZvcData*> members,
                                     std::shared_ptr<kdx::Event> started);
    // Shows a frame in the image buffer, or on the camera's monitor output,
    // under the image lock; the fill's result.
    int FillFrame(int frame, bool onMonitor);
    // Stops the play thread and waits, never giving up, until it has ended.
    void StopPlayThread();

    // Stores the code as the error code and posts WM_ZVC_ERROR (code, 0) to
    // the owner window registered for the container at the time of posting.
    void ReportError(int code);
    // The same, with the cause kept (GetFailureCause) and written to the
    // debugger output with the code; an empty cause is none.
    void ReportError(int code, const std::string& cause);
    // ZVC_ERROR_SAVE, with the cause `error` (the errno of the failed file
    // operation, 0 for none) names where it is one the user can act on.
    void ReportSaveError(int error);
    // Keeps the cause of a failure (empty: none) and writes it to the
    // debugger output after `lead`; alone, for a failure reported by its
    // result without an error code (the save's folder that cannot be made).
    void KeepFailureCause(const std::string& cause, const std::string& lead = "ZvcExLib: save failed: ");
    void ClearFailureCause();
    // Posts a message to the owner window registered now; FALSE when the
    // container has none.
    BOOL PostToOwner(UINT message, WPARAM wParam, LPARAM lParam) const;
    // Sets the is-camera flag of the container's registry entry (the
    // derived Init does, after CZvcData::Init).
    void SetRegistryIsCamera(int isCamera);

    void InitFrame();
    // Stamps the recording header with the current local date and time.
    void StampHeaderTime();
    // The current partition's entry; null when partitions are off or the
    // table holds no entry for it. frameMutex_ is held.
    ZvcPartitionEntry* CurrentPartitionEntry();
    const ZvcPartitionEntry* CurrentPartitionEntry() const;
    // The key reference: the current partition's key with partitions on,
    // else the record's key. frameMutex_ is held.
    int ReferenceKey(const FRAME_PARAMS& f) const;
    // Display reference frame of a record.
    int DisplayReference(const FRAME_PARAMS& f) const;
    // The skip rate, 1 when it is below 1.
    int EffectiveSkipRate() const;
    // An inner frame record starting at frame 0, from converted positions.
    static FRAME_PARAMS InnerRecordFrom(int end, int areaStart, int areaEnd, int current,
                                        int trigger, int key);
    // Time of end, area start or area end x in the unit.
    double PlainPositionTime(int x, const FRAME_PARAMS& f, int unit) const;
    // Frames between camera position c and the reference by the trigger
    // mode of the recording header (random segments, two-stage rates);
    // two-stage stretches count from twoStageBase.
    int64_t ModeFrameDifference(int64_t c, int64_t ref, bool useKey, int64_t twoStageBase) const;
    // A frame count as a time at the rate (0.0 for rate 0).
    static double FramesToTime(int64_t frames, double rate, int unit);
    // Record rate as a double; 0 when none.
    double RecordRate() const;
    // The caller's description, or the image's own when null.
    const BITMAPINFO* DescriptionOr(const BITMAPINFO* info) const;
    // Marks the picture's top-left corner when the AVI trigger symbol is on:
    // white on a trigger frame, black otherwise.
    void TriggerSymbolOnAVI(unsigned char* image, int frame);

    // ---- Caption and save helpers ----
    // The caption's font source: the one a test put in, else the font's.
    const CaptionGlyphSource* CaptionGlyphs();
    // The caption lines of the frame being saved drawn into the block.
    void DrawCaptionBlock(BYTE* block, const CaptionGlyphSource& glyphs);
    // The frame-being-saved record's IRIG time into the working time code.
    void FillCaptionTimeCode();
    template <class T>
    int BurnCaption(int frame, int useFrame, bool deep);
    // The picture a saver writes: the caption output when the caption is
    // on and burnt in, else the plain picture; false when the burn-in
    // fails or there is no picture.
    template <class T>
    bool SavePicture(const T*& bits, const BITMAPINFO*& info);
    // Side files and in-header data of a save (zvc_data_save_cih.cpp).
    int WriteSaveSideFiles(const std::string& destination, const char* title, int start,
                           int step, int count);
    // The header's side-file names as a save found them.
    struct SaveSideNames {
        std::string trva;
        std::string irig;
    };
    SaveSideNames KeepSideFileNames() const;
    // Moves the set a save staged in `staging` into its folder in place of
    // the earlier recording of `stem`, the header last; which files that
    // recording holds is decided under the folder's lock. 1, or 0 after the
    // save error is posted and the header is given back the side-file
    // names `kept`, so that it names no file the save did not leave.
    int CommitSaveSet(kdx::StagingFolder& staging, const std::string& stem, const SaveSideNames& kept,
                      bool replacesNothing = false);
    // Opens the staging folder of a save of `stem` in `folder`; false after
    // the save error is posted with why it could not (ReportStagingError).
    bool OpenSaveStaging(kdx::StagingFolder& staging, const std::filesystem::path& folder, const std::string& stem);
    // The save error of a staging folder's failed Open or Commit, with what
    // it told the user (FailureText) as the cause, else the cause `error`
    // (the failed operation's errno) names.
    void ReportStagingError(const kdx::StagingFolder& staging, int error);
    // The header a commit put in place, as the save wrote it: the folder it
    // went into, its name there, the file itself (open since before the
    // commit, so no other file of the disk takes its inode number) and the
    // digest of its bytes. Kept only while keepCommittedHeader_ is set, by
    // a recording that takes a save over its own header as its recording.
    struct CommittedHeader {
        uint64_t folderDevice = 0;
        uint64_t folderInode = 0;
        std::string name;
        kdx::UniqueFd file;
        CihFileDigest bytes;
    };
    bool keepCommittedHeader_ = false;
    std::optional<CommittedHeader> committedHeader_;
    // The header "<stem>.cih" staged in `staging`, as it is to be committed;
    // none when the save staged no header.
    static std::optional<CommittedHeader> StagedHeader(const kdx::StagingFolder& staging, const std::string& stem);
    // The current image's IRIG record and TRVA data at a saved frame's
    // place in the header's data blocks.
    void StoreFrameHeaderData(int index);
    // The 80-byte TRVA block the saved header keeps for the frame being
    // saved: the picture's own block (null without one); a file-fed
    // recording gives the block its own header holds for that frame.
    virtual const BYTE* SavedFrameTrvaBlock() const { return trvaBlock_; }
    void StoreFrameTrvaBlock(size_t index);
    // The trigger frame's IRIG time the header holds.
    static IRIGLIB_TIMECODE HeaderTriggerTimeCode(const CAMERAINFOHEADER& h);
    // Decodes a frame's record of the every-frame IRIG data into `t` (its
    // year kept); false when the data hold no record for the frame.
    bool EveryFrameTimeCode(int frame, IRIGLIB_TIMECODE* t) const;
    // The parts of a TRVA export source every recording fills alike: the
    // display numbers of frames first..last and of any frame, the TRVA
    // records (zeros outside the buffer) and the export conversion.
    void FillExportSource(TrvaExportSource& s, int first, int last) const;
    // The CSV export's progress through the progress dialog ("CSV File
    // Writing"); Stop and Cancel both end the export.
    TrvaExportProgress CsvExportProgress();
    // "PALETTE Mode" and "PALETTE File" of a saved sequence.
    void SetSavePaletteFields(int format, const char* title);
    // The palette a raw Bayer save leaves beside its pictures, written
    // from `path` (title and picture extension in the folder the save is
    // staged in), so that it joins the saved set; 1 written or none due,
    // 0 failed. Recordings that hold Bayer tables write theirs.
    virtual int WriteSavePalette(const char* path, int format) {
        (void)path;
        (void)format;
        return 1;
    }

    // ---- AVI and divided AVI save (zvc_data_avi_save.cpp) ----
    // Frames start, start + step, ... <= end as one AVI file at `path`
    // (".avi" appended unless it ends so), or with the divide flag on as
    // parts title-00.avi, title-01.avi, ... under the divide border; each
    // file with its header and side files when the write-header option is
    // on. 1 saved, 2 cancelled, 3 stopped early, 0 failed.
    int SaveAviFile(const char* title, const char* path, int start, int end, int step, int showProgress);
    // The parts from the second on, after the first file (frames start ...
    // first - step) was written at `path`: it becomes part 00.
    int DivideSaveAviFile(const char* title, const char* path, int start, int end, int step, int first,
                          int showProgress);
    // The range, path and play-rate checks of the AVI saves; 0 after the
    // error message, else 1 with `full` the path ending in ".avi".
    int CheckAviSaveArguments(const char* title, const char* path, int start, int end, int step,
                              std::string& full);
    // What a divided AVI save of the recording's pictures needs to tell its
    // parts: the bytes of one picture as written uncompressed (the caption
    // picture when captions are burnt in) and the divide border.
    void DescribeAviParts(SaveTargets& targets);
    friend class AviSaveRun;

    // ---- AVI 2.0 save (opendml_avi_save.cpp) ----
    // Frames start, start + step, ... <= end as one AVI 2.0 file at `path`
    // (".avi" appended unless it ends so) with the AVI 2.0 codec, quality
    // and state, written by a writer thread; header and side files as the
    // AVI save writes them. 1 saved, 2 cancelled, 3 stopped early, 0 failed.
    int SaveOpenDMLAviFile(const char* title, const char* path, int start, int end, int step,
                           int showProgress);
    friend class CVideoSourceStream;

    // ---- Fields, in the order of the recording container ----
    BufferLockFlag bufferLocked_;
    // Bayer look-up tables (empty: none), filled by the file container.
    std::array<std::vector<BYTE>, 3> bayerLut8_;
    std::array<std::vector<uint16_t>, 3> bayerLut16_;
    std::atomic<int> waitThreadMessage_{0};
    std::atomic<int> windowNumber_{-1};  // -1 until registered
    std::atomic<int> errorCode_{0};
    // GetFailureCause, guarded: a worker may report while the owner asks.
    mutable std::mutex failureCauseMutex_;
    std::string failureCause_;
    // The container's playback thread, or a camera container's live thread.
    // Owned here, so a thread never outlives the object that waits on it.
    std::unique_ptr<kdx::Thread> workerThread_;
    int dataPresent_ = 0;
    // Frame record in buffer-index numbering. frameMutex_ guards it, the
    // use-key-frame flag and the partition table, which worker threads read
    // while the user-interface thread moves them.
    mutable std::mutex frameMutex_;
    FRAME_PARAMS innerFrame_{};
    // The playback record; its play mode lives in playMode_, which worker
    // threads read and write.
    MOVIE_PARAMS movie_{};
    std::atomic<int> playMode_{0};
    CAMERAINFOHEADER header_{};
    int threadUpdateWindow_ = 1;
    int saveOutputCih_ = 1;
    int tiffCompression_ = 0;
    int tiffDepth_ = 8;
    int jpegQuality_ = 75;
    int pnmAscii_ = 0;
    AVICOMPRESSOPTIONS aviCompressOptions_{};
    int triggerSymbolOnAvi_ = 0;
    int aviPlayRate_ = 30;
    int pngCompression_ = 0;
    int pngDepth_ = 8;
    int rawwEffectiveBitSide_ = 0;
    // Read by the play thread when it narrows a 16-bit file frame, written
    // by the owner's controls.
    std::atomic<int> offset16to8_{0};
    std::atomic<int> clipHigherBit_{1};
    int onMemory_ = 0;
    // On-memory store: one entry per inner frame in each array, grown on
    // demand (image, 16-bit image, per-frame header record).
    std::array<std::vector<GlobalMemoryBlock>, 3> onMemoryBlocks_;
    int cachedFrameCount_ = 0;
    int headerRecordsHeld_ = 0;
    std::unique_ptr<CSaveProgressDlg> progressDlg_;
    int progressShown_ = 0;
    int progressRange_ = 0;
    int playOnMonitor_ = 0;
    int aviFrames_ = 0;  // frames come from an AVI file, already bottom-up
    int aviDivide_ = 0;
    int64_t aviDivideBorder_ = 0x80000000LL;
    int useKeyFrame_ = 0;
    int partitionsOn_ = 0;
    int currentPartition_ = 0;  // 0-based
    int partitionCount_ = 0;
    // Partition frame table (empty: none).
    std::vector<ZvcPartitionEntry> partitionTable_;
    int frameBeingSaved_ = -1;
    // Text embedding: output buffers and their description (filled by the
    // caption renderer), settings and block size.
    std::vector<BYTE> textEmbeddingBuffer_;
    std::vector<uint16_t> textEmbeddingBuffer16_;
    std::unique_ptr<BitmapInfo256> textEmbeddingBmpInfo_;
    int textEmbedding_ = 0;
    int textEmbeddingMode_ = 0;
    int textEmbeddingPosition_ = 0;
    int textEmbeddingColumns_ = 0;
    int textEmbeddingRows_ = 0;
    uint32_t textEmbeddingItems_ = 0;
    LOGFONTA textEmbeddingFont_{};
    int textBlockHeight_ = 0;
    int textBlockWidth_ = 0;
    int bayerSave_ = 0;
    int displayedFrameNumberSave_ = 0;
    // One comment text of 256 bytes per partition (null: none).
    std::array<std::unique_ptr<char[]>, kMaxPartitions> partitionComments_;
    FRAME_PARAMS trvaIrigDownloaded_{};
    // TRVA records and IRIG time codes of the recording, one per inner frame,
    // with a flag per frame that says whether it was filled. The sizes of
    // the vectors are the frame counts.
    std::vector<TRVA_PARAMS> trvaRecords_;
    std::vector<int> trvaLoaded_;
    unsigned trvaGeneration_ = 0;
    std::vector<IRIGLIB_TIMECODE> irigRecords_;
    std::vector<int> irigLoaded_;
    // The time code of the frame last asked for.
    IRIGLIB_TIMECODE currentTimeCode_{};
    std::string paletteFileName_;
    double zoomRate_ = 1.0;
    // TRVA export: value = factor x sample + offset for analog A-D, and the
    // unit text (at most 19 characters).
    int trvaExportMode_ = 0;
    std::array<float, 4> trvaExportFactors_{};
    std::array<float, 4> trvaExportOffsets_{};
    std::array<char, kTrvaUnitBytes> trvaExportUnit_{};
    int geometricModeFileView_ = 0;
    // The caption's font source made from the font (reset when the font
    // changes), and one a test puts in its place.
    std::shared_ptr<CaptionGlyphSource> captionGlyphs_;
    std::shared_ptr<CaptionGlyphSource> captionGlyphsFixed_;
    // Every-frame IRIG data of a recording loaded from files: 12 bytes a
    // frame (empty: none).
    std::vector<BYTE> irigEveryFrame_;
    std::array<DIVIDE_AVI_SAVE_FRAME, kMaxAviDivideParts> divideAviFrames_{};
    int aviDivideParts_ = 0;
    std::atomic<int> stopLive_{0};
    int openDmlCodecNo_ = 0;
    double openDmlQuality_ = 1.0;
    int openDmlState_ = 0;

    // ---- Playback and live threads ----
    mutable std::mutex movieMutex_;  // guards movie_ (taken after frameMutex_)
    mutable std::recursive_mutex imageMutex_;
    // The back buffer of the live picture; liveFillMutex_ keeps one live
    // transfer into it at a time (taken before imageMutex_).
    std::mutex liveFillMutex_;
    std::vector<BYTE> liveBackBuffer_;
    // The recording's live thread and its running flag.
    std::unique_ptr<kdx::Thread> liveWorkerThread_;
    std::atomic<int> liveThreadRunning_{0};
    // Set to end the live thread's waits for a busy camera (the end of the
    // program); cleared as the thread starts.
    std::atomic<bool> liveGiveUp_{false};
    // The multi-window live thread found the camera not answering, and no
    // probe has fetched a picture from it since: a new round of the thread
    // leaves it to a probe from the start.
    std::atomic<bool> liveLost_{false};
    friend class zvc::LiveProbe;
};
