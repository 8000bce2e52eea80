#include "viewer/playback/file_viewer_page_logic.h"

#include <algorithm>
#include <cstdio>

#include "recording_container/zvc_data_from_file.h"
#include "viewer/playback/save_engine.h"
#include "viewer/shell/child_frames.h"
#include "viewer/shell/ui_labels.h"

namespace kdx::viewer {
namespace {

using namespace file_viewer;

constexpr int kPlayUseKeyFrame = 11;
constexpr int kPlayRedraw = 16;
constexpr int kControlBarViewers = 3;

constexpr const char* kSkipRefused = "Skip Save error !";

bool IsRawFormat(int f) { return f == kFormatRaw || f == kFormatRaww; }

bool HasOptions(int f) {
    return f == kFormatTiff || f == kFormatJpeg || f == kFormatAvi || f == kFormatRaww || f == kFormatPng;
}

// The recording holds frames of 16 bits per sample (shown through the
// 16-to-8-bit conversion).
bool Is16Bit(CZvcDataFromFile& r) {
    const int bits = r.GetCameraInfoHeaderAddress()->colorBit;
    return r.IsData() && (bits == 16 || bits == 48);
}

const char* FormatName(int f) {
    switch (f) {
        case kFormatBmp: return "BMP";
        case kFormatTiff: return "TIFF";
        case kFormatJpeg: return "JPEG";
        case kFormatRaw: return "RAW";
        case kFormatAvi: return "AVI";
        case kFormatRaww: return "RAWW";
        case kFormatPng: return "PNG";
        case kFormatQtif: return "QTIF";
        default: return nullptr;
    }
}

// "8Bit Gray" and its kin; null for a combination without a name.
const char* ColourDepthName(bool colour, bool bayer, int bits) {
    if (bayer) {
        if (bits == 8 || bits == 24) return "8Bit Bayer";
        if (bits == 16 || bits == 48) return "16Bit Bayer";
        return nullptr;
    }
    if (colour) {
        if (bits == 24) return "24Bit Color";
        if (bits == 48) return "48Bit Color";
        return nullptr;
    }
    if (bits == 8) return "8Bit Gray";
    if (bits == 16) return "16Bit Gray";
    return nullptr;
}

}  // namespace

const std::vector<std::pair<const char*, int>>& FileViewerPageLogic::Formats() {
    // The Data Save page's list without the QTIF entry: a viewer cannot
    // write QTIF.
    static const std::vector<std::pair<const char*, int>> list = [] {
        std::vector<std::pair<const char*, int>> formats;
        for (const SaveFormatEntry& e : SaveFormatList())
            if (e.format != kFormatQtif) formats.emplace_back(e.label, e.format);
        return formats;
    }();
    return list;
}

const PageControl& FileViewerPageLogic::Control(int id) const {
    static const PageControl none;
    const auto it = controls_.find(id);
    return it == controls_.end() ? none : it->second;
}

FileViewerTarget* FileViewerPageLogic::Holding() {
    FileViewerTarget* v = host_.ActiveViewer();
    return v && v->Recording().IsData() ? v : nullptr;
}

void FileViewerPageLogic::OnInitDialog() {
    Set(kSynchroPlay).checked = host_.SyncPlay() != 0;
    Set(kShowInfo).checked = host_.ShowInfo() != 0;
    UpdateFileInfo();
}

void FileViewerPageLogic::OnSetActive() {
    const std::vector<FileViewerTarget*> viewers = host_.Viewers();
    const std::vector<CKDXGraphFrame*> graphs = host_.GraphFrames();
    host_.RefreshControlBar(viewers.empty() && graphs.empty() ? 0 : kControlBarViewers);
    host_.RestoreViewerWindows();
    const int sync = Control(kSynchroPlay).checked ? 1 : 0;
    const int info = Control(kShowInfo).checked ? 1 : 0;
    for (FileViewerTarget* v : viewers) {
        v->SetUseSyncPlay(sync);
        v->ShowFileInfo(info);
    }
    for (CKDXGraphFrame* g : graphs) g->SetUseSyncPlay(sync);
    if (host_.ActivePageKind() != kFileViewerPageKind) {
        host_.CloseGraphWindows();
        host_.SetActivePageKind(kFileViewerPageKind);
    }
    host_.SetPiezoBarState(3);
    UpdateFileInfo();
}

void FileViewerPageLogic::OnKillActive() {
    for (FileViewerTarget* v : host_.Viewers()) {
        v->DispatchPlayCommand(kPlayPause, 0, 0, 0);
        v->SetUseSyncPlay(0);
        host_.CloseGraphViewer(v->WindowNo());
    }
    for (CKDXGraphFrame* g : host_.GraphFrames()) {
        g->DispatchPlayCommand(kPlayPause, 0, 0, 0);
        g->SetUseSyncPlay(0);
    }
    host_.SetPiezoBarState(0);
}

void FileViewerPageLogic::EnableControls() {
    FileViewerTarget* v = Holding();
    const bool h = v != nullptr;
    const int f = h ? v->SaveFormat() : 0;
    for (int id : {kSave, kRadioBmp, kRadioTiff, kRadioJpeg, kRadioRaw, kRadioAvi, kFormatList, kRotate, kShowComment,
                   kSkipSave})
        Set(id).enabled = h;
    for (int id : {kOpen, kSynchroPlay, kShowInfo, kInfoGroup, kTotalFrames, kResolution, kColourDepth, kFileFormat})
        Set(id).enabled = true;
    Set(kSkipFrames).enabled = h && v->SkipSave();
    Set(kOption).enabled = h && HasOptions(f);
    const bool deep = h && Is16Bit(v->Recording());
    for (int id : {k16BitGroup, kBitOffsetLabel, kBitOffsetSlider, kBitOffsetNumber, kClipHigherBit}) {
        Set(id).visible = deep;
        Set(id).enabled = deep;
    }
    Set(kShowTrva).enabled = h && (v->Recording().GetEnableTRVA() || v->Recording().GetCihAdBoard());
    if (h && IsRawFormat(f)) {
        Set(kInfoSave).enabled = false;
        Set(kInfoSave).checked = false;
        v->Recording().SetTextEmbedding(0);
    } else {
        Set(kInfoSave).enabled = h;
    }
    Set(kEditInfo).enabled = h && v->Recording().GetTextEmbedding();
    Set(kBayerSave).enabled = h && v->BayerPalette() && v->Recording().GetCameraInfoHeaderAddress()->isRawBayer &&
                              IsRawFormat(f);
}

void FileViewerPageLogic::UpdateFileInfo() {
    EnableControls();
    FileViewerTarget* v = Holding();
    if (!v) {
        Set(kInfoGroup).text = UiLabel(UI_VIEWER_INFORMATION);
        for (int id : {kTotalFrames, kResolution, kColourDepth, kFileFormat}) Set(id).text.clear();
        return;
    }
    CZvcDataFromFile& r = v->Recording();
    const CAMERAINFOHEADER& header = *r.GetCameraInfoHeaderAddress();
    const int f = v->SaveFormat();
    char text[256];
    std::snprintf(text, sizeof text, UiLabel(UI_VIEWER_NO_INFORMATION), v->WindowNo());
    Set(kInfoGroup).text = text;
    std::snprintf(text, sizeof text, "%d %s", r.GetInnerTotalFrame(), UiLabel(UI_FRAMES));
    Set(kTotalFrames).text = text;
    std::snprintf(text, sizeof text, "%d x %d", header.imageWidth, header.imageHeight);
    Set(kResolution).text = text;
    if (const char* depth = ColourDepthName(header.isColor, header.isRawBayer, header.colorBit))
        Set(kColourDepth).text = depth;
    const char* name = FormatName(r.GetFileFormat());
    if (!name)
        Set(kFileFormat).text.clear();
    else if (v->HeaderLoaded())
        Set(kFileFormat).text = std::string("CIH (") + name + ")";
    else
        Set(kFileFormat).text = name;

    const auto& formats = Formats();
    const auto it = std::find_if(formats.begin(), formats.end(), [f](const auto& e) { return e.second == f; });
    formatSel_ = it == formats.end() ? -1 : static_cast<int>(it - formats.begin());

    if (Is16Bit(r)) {
        Set(kClipHigherBit).checked = r.GetClipHigherBit() != 0;
        bitOffset_ = std::clamp(r.Get16to8BitOffset(), 0, kBitOffsetMax);
        Set(kBitOffsetNumber).text = std::to_string(bitOffset_);
    }
    Set(kInfoSave).checked = r.GetTextEmbedding() != 0;
    Set(kSkipSave).checked = v->SkipSave() != 0;
    Set(kSkipFrames).text = std::to_string(v->FrameStep() - 1);
    if ((header.isRawBayer && v->BayerPalette() && f == kFormatRaww) || f == kFormatRaw) {
        Set(kBayerSave).checked = r.GetReSaveBayer() != 0;
    } else {
        Set(kBayerSave).checked = false;
        r.SetReSaveBayer(0);
    }
}

// ---- Handlers ----

void FileViewerPageLogic::OnOpen() {
    host_.NewViewerFrame();
    UpdateFileInfo();
}

void FileViewerPageLogic::OnSynchroPlay(bool checked) {
    const int on = checked ? 1 : 0;
    Set(kSynchroPlay).checked = checked;
    host_.SetSyncPlay(on);
    FileViewerTarget* active = host_.ActiveViewer();
    const int viewerKey = active ? active->Recording().GetUseKeyFrame() : 0;
    for (FileViewerTarget* v : host_.Viewers()) {
        if (on) v->DispatchPlayCommand(kPlayUseKeyFrame, viewerKey, 0, 0);
        v->DispatchPlayCommand(kPlayPause, 0, 0, 0);
        v->SetUseSyncPlay(on);
    }
    CKDXGraphFrame* activeGraph = host_.ActiveGraphFrame();
    const CZvcData* graphRecording = activeGraph ? activeGraph->GetRecording() : nullptr;
    const int graphKey = graphRecording ? graphRecording->GetUseKeyFrame() : 0;
    for (CKDXGraphFrame* g : host_.GraphFrames()) {
        if (on) g->DispatchPlayCommand(kPlayUseKeyFrame, graphKey, 0, 0);
        g->DispatchPlayCommand(kPlayPause, 0, 0, 0);
        g->SetUseSyncPlay(on);
    }
}

void FileViewerPageLogic::OnShowInfo(bool checked) {
    Set(kShowInfo).checked = checked;
    host_.SetShowInfo(checked ? 1 : 0);
    for (FileViewerTarget* v : host_.Viewers()) v->ShowFileInfo(checked ? 1 : 0);
}

void FileViewerPageLogic::OnFormatSelect(int index) {
    FileViewerTarget* v = Holding();
    const auto& formats = Formats();
    if (!v || index < 0 || static_cast<size_t>(index) >= formats.size()) return;
    const int f = formats[static_cast<size_t>(index)].second;
    v->SetSaveFormat(f);
    if (!IsRawFormat(f)) {
        Set(kBayerSave).checked = false;
        v->Recording().SetReSaveBayer(0);
    }
    UpdateFileInfo();
}

void FileViewerPageLogic::OnFormatRadio(int id) {
    FileViewerTarget* v = Holding();
    if (!v) return;
    switch (id) {
        case kRadioBmp: v->SetSaveFormat(kFormatBmp); break;
        case kRadioTiff: v->SetSaveFormat(kFormatTiff); break;
        case kRadioJpeg: v->SetSaveFormat(kFormatJpeg); break;
        case kRadioRaw: v->SetSaveFormat(kFormatRaw); break;
        case kRadioAvi: v->SetSaveFormat(kFormatAvi); break;
        default: return;
    }
    EnableControls();
}

void FileViewerPageLogic::OnSkipSave(bool checked) {
    FileViewerTarget* v = Holding();
    if (!v) return;
    v->SetSkipSave(checked ? 1 : 0);
    Set(kSkipSave).checked = checked;
    EnableControls();
}

int FileViewerPageLogic::SkipCount(const std::string& text, FileViewerTarget& viewer) {
    if (text.empty()) return -1;
    const int total = viewer.Recording().GetInnerTotalFrame();
    long long n = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return -1;
        n = n * 10 + (c - '0');
        // Stops before a long text can overflow.
        if (n > total) return -1;
    }
    return static_cast<int>(n);
}

void FileViewerPageLogic::OnSkipKillFocus(const std::string& text) {
    FileViewerTarget* v = Holding();
    if (!v) return;
    const int n = SkipCount(text, *v);
    if (n < 0) {
        host_.ShowMessage(kSkipRefused);
        Set(kSkipFrames).text = std::to_string(v->FrameStep() - 1);
        return;
    }
    v->SetFrameStep(n + 1);
    Set(kSkipFrames).text = std::to_string(n);
}

void FileViewerPageLogic::OnBitOffset(int position) {
    FileViewerTarget* v = Holding();
    if (!v) return;
    bitOffset_ = std::clamp(position, 0, kBitOffsetMax);
    v->Recording().Set16to8BitOffset(bitOffset_);
    Set(kBitOffsetNumber).text = std::to_string(bitOffset_);
    v->DispatchPlayCommand(kPlayRedraw, 0, 0, 0);
}

void FileViewerPageLogic::OnClipHigherBit(bool checked) {
    FileViewerTarget* v = Holding();
    if (!v) return;
    v->Recording().SetClipHigherBit(checked ? 1 : 0);
    Set(kClipHigherBit).checked = checked;
    v->DispatchPlayCommand(kPlayRedraw, 0, 0, 0);
}

void FileViewerPageLogic::OnInfoSave(bool checked) {
    FileViewerTarget* v = Holding();
    if (!v) return;
    v->Recording().SetTextEmbedding(checked ? 1 : 0);
    Set(kInfoSave).checked = checked;
    EnableControls();
}

void FileViewerPageLogic::OnBayerSave(bool checked) {
    FileViewerTarget* v = Holding();
    if (!v) return;
    v->Recording().SetReSaveBayer(checked ? 1 : 0);
    Set(kBayerSave).checked = checked;
    EnableControls();
}

void FileViewerPageLogic::OnSave(const std::string& skipText) {
    FileViewerTarget* v = Holding();
    if (!v) return;
    if (Control(kSkipSave).checked) {
        // The count is checked as on leaving the edit: a refused count
        // saves nothing.
        const int n = SkipCount(skipText, *v);
        if (n < 0) {
            host_.ShowMessage(kSkipRefused);
            Set(kSkipFrames).text = std::to_string(v->FrameStep() - 1);
            return;
        }
        v->SetSkipSave(1);
        v->SetFrameStep(n + 1);
    }
    v->Save();
}

bool FileViewerPageLogic::TrvaSources(int* bits) {
    FileViewerTarget* v = Holding();
    if (!v) return false;
    const int board = v->Recording().GetCihAdBoard();
    const int kind = board == CIH_ANALOG_PCI3525 || board == CIH_ANALOG_AD12_16U ? board : 0;
    *bits = (v->Recording().GetEnableTRVA() ? 1 : 0) + kind;
    return true;
}

void FileViewerPageLogic::OpenGraph(int bits) {
    FileViewerTarget* v = Holding();
    if (!v) return;
    host_.SetGraphSource(bits);
    host_.OpenGraphWindow(v->WindowNo());
}

}  // namespace kdx::viewer
