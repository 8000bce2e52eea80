// Construction and destruction of a recording container, its registration
// with its owner window, error reporting and the plain accessors.
#include "recording_container/zvc_data.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <string>

#include "platform/debug_output.h"
#include "platform/locale.h"
#include "platform/window_messages.h"
#include "recording_container/caption_labels.h"
#include "recording_container/zvc_instance_registry.h"

CZvcData::CZvcData() {
    // The header starts without TRVA and IRIG data (its blocks are empty).
    movie_.PlayRate = 33;
    movie_.SkipRate = 1;
    aviCompressOptions_.fccHandler = MakeFourCC('D', 'I', 'B', ' ');
    aviCompressOptions_.dwFlags = AVICOMPRESSF_VALID;
    // The caption texts, by the user's language.
    SetCaptionTextsEnglish();
    if (IsFrenchLocale(GetUserDefaultLCID())) SetCaptionTextsFrench();

    // The on-memory store is off: its arrays hold no entries.
    for (auto& blocks : onMemoryBlocks_) blocks.clear();

    CihClear(&header_);
    StampHeaderTime();

    progressDlg_ = std::make_unique<CSaveProgressDlg>();

    aviDivideBorder_ = 0x80000000LL;
    frameBeingSaved_ = -1;
    zoomRate_ = 1.0;
    openDmlQuality_ = 1.0;
    crossCursorColor_ = 0x0000FFFF;
    ClearConversionFactor();
    geometricModeFileView_ = 0;
    waitThreadMessage_.store(0);
    stopLive_.store(0);
    InitFrame();
}

CZvcData::~CZvcData() {
    // No thread may go on working on a recording that is going away.
    StopThreads();
    // In the order the recording's parts were made: the on-memory store, the
    // progress dialog, the TRVA and IRIG buffers, the Bayer tables, the
    // partition table, the caption buffers, the header's data blocks.
    for (auto& blocks : onMemoryBlocks_) blocks.clear();
    progressDlg_.reset();
    FreeTrvaBuffer();
    FreeIrigBuffer();
    for (auto& table : bayerLut8_) table.clear();
    for (auto& table : bayerLut16_) table.clear();
    partitionTable_.clear();
    FreeTextEmbeddingBuffer();
    CihDeleteTRVABuffer(&header_);
    CihDeleteIRIGBuffer(&header_);
    // A container deleted without Exit must not stay in the registry.
    ZvcInstanceRegistry::Instance().Unregister(this);
}

void CZvcData::StampHeaderTime() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    header_.dateYear = local.tm_year + 1900;
    header_.dateMonth = local.tm_mon + 1;
    header_.dateDay = local.tm_mday;
    header_.timeHour = local.tm_hour;
    header_.timeMinute = local.tm_min;
}

int CZvcData::Init(HWND owner, HWND second) {
    ClearFailureCause();
    if (!CImageData::Init(kInitialImageBytes)) return 0;
    if (!owner) return 0;
    // A full registry takes no more containers.
    return ZvcInstanceRegistry::Instance().Register(this, owner, second) < 0 ? 0 : 1;
}

int CZvcData::Exit() {
    if (IsPlay() && Pause() != 1) return 0;
    if (IsSyncPlay() && SyncPause() != 1) return 0;
    ClearOnMemoryData();
    CihDeleteIRIGBuffer(&header_);
    CihDeleteTRVABuffer(&header_);
    if (!IsInit()) return 1;  // never registered
    ZvcInstanceRegistry::Instance().Unregister(this);
    // A worker's frame fill never overlaps the release of the buffers.
    auto lock = LockImage();
    return CImageData::Exit();
}

int CZvcData::SetOwnerHwnd(HWND owner, HWND second) {
    if (!IsInit()) return 0;
    if (IsPlay() && Pause() != 1) return 0;
    if (IsSyncPlay() && SyncPause() != 1) return 0;
    if (!owner) return 0;
    return ZvcInstanceRegistry::Instance().SetOwner(this, owner, second) ? 1 : 0;
}

HWND CZvcData::GetOwnerHwnd() const {
    // Looked up by the container itself under the registry's lock: the
    // entry at its window number, even while another Exit renumbers.
    return ZvcInstanceRegistry::Instance().OwnerOf(this);
}

void CZvcData::SetRegistryIsCamera(int isCamera) {
    ZvcInstanceRegistry::Instance().SetIsCamera(this, isCamera);
}

BOOL CZvcData::PostToOwner(UINT message, WPARAM wParam, LPARAM lParam) const {
    const HWND owner = GetOwnerHwnd();
    if (!owner) return FALSE;
    return PostMessage(owner, message, wParam, lParam);
}

void CZvcData::ReportError(int code) { ReportError(code, std::string()); }

void CZvcData::ReportError(int code, const std::string& cause) {
    if (cause.empty()) {
        ClearFailureCause();
    } else {
        KeepFailureCause(cause, "ZvcExLib: error " + std::to_string(code) + ": ");
    }
    errorCode_.store(code);
    PostToOwner(WM_ZVC_ERROR, static_cast<WPARAM>(static_cast<intptr_t>(code)), 0);
}

void CZvcData::ReportSaveError(int error) { ReportError(ZVC_ERROR_SAVE, FileErrorCause(error)); }

void CZvcData::KeepFailureCause(const std::string& cause, const std::string& lead) {
    if (cause.empty()) return;
    {
        std::lock_guard<std::mutex> lock(failureCauseMutex_);
        failureCause_ = cause;
    }
    const std::string line = lead + cause + "\n";
    OutputDebugStringA(line.c_str());
}

void CZvcData::ClearFailureCause() {
    std::lock_guard<std::mutex> lock(failureCauseMutex_);
    failureCause_.clear();
}

std::string CZvcData::GetFailureCause() const {
    std::lock_guard<std::mutex> lock(failureCauseMutex_);
    return failureCause_;
}

std::string CZvcData::FileErrorCause(int error) {
    switch (error) {
        case ENOSPC: return "No space left on the disk.";
        case EDQUOT: return "The disk quota is used up.";
        case EROFS: return "The disk is read-only.";
        case EACCES:
        case EPERM: return "No permission to write to the folder.";
        default: return {};
    }
}

void CZvcData::SetCihAdBoardFileName(const char* name) {
    if (!name) return;
    std::strncpy(header_.analogBoardFile, name, kTextBytes - 1);
    header_.analogBoardFile[kTextBytes - 1] = '\0';
}

void CZvcData::GetCihAdBoardFileName(char* name) const {
    if (!name) return;
    std::memcpy(name, header_.analogBoardFile, kTextBytes);
}

DIVIDE_AVI_SAVE_FRAME CZvcData::GetDivideAviSaveFrame(int part) const {
    if (part < 0 || part >= kMaxAviDivideParts) return DIVIDE_AVI_SAVE_FRAME{};
    return divideAviFrames_[static_cast<size_t>(part)];
}

void CZvcData::SetSaveOpenDMLAviState(const void* state) {
    if (!state) return;
    std::memcpy(&openDmlState_, state, sizeof openDmlState_);
}

void CZvcData::SetMovieParams(MOVIE_PARAMS params) {
    {
        std::lock_guard<std::mutex> lock(movieMutex_);
        movie_ = params;
    }
    playMode_.store(params.PlayMode);
}

MOVIE_PARAMS CZvcData::GetMovieParams() const {
    MOVIE_PARAMS params;
    {
        std::lock_guard<std::mutex> lock(movieMutex_);
        params = movie_;
    }
    params.PlayMode = playMode_.load();
    return params;
}

int CZvcData::IsPlay() const {
    const int mode = playMode_.load();
    return mode >= ZVC_PLAY_FORWARD && mode <= ZVC_PLAY_REVERSE2 ? 1 : 0;
}

int CZvcData::GetSkipRate() const {
    std::lock_guard<std::mutex> lock(movieMutex_);
    return movie_.SkipRate;
}

int CZvcData::GetUseSyncPlay() const {
    std::lock_guard<std::mutex> lock(movieMutex_);
    return movie_.SyncPlay;
}
