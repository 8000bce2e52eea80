// The File Viewer page's rules without widgets: what each control shows of
// the active viewer window and its recording, whether it is enabled, and
// what each handler changes (the viewer's re-save format, frame step and
// flags, the recording's 16-to-8-bit and text-embedding switches, the main
// window's Synchro Play and Show Info. states for all viewers).
#pragma once

#include <map>
#include <string>
#include <vector>

#include "viewer/playback/file_save_page_logic.h"
#include "viewer/shell/main_frame_services.h"
#include "viewer/shell/save_defaults.h"

class CZvcData;
class CZvcDataFromFile;

namespace kdx::viewer {

class CKDXGraphFrame;

// Control ids of the page (template 105).
namespace file_viewer {
inline constexpr int kTemplateId = 105;
inline constexpr int kInfoGroup = 1095;
inline constexpr int kTotalFrames = 1092;
inline constexpr int kResolution = 1094;
inline constexpr int kColourDepth = 1091;
inline constexpr int kFileFormat = 1093;
inline constexpr int kSynchroPlay = 1096;
inline constexpr int kOpen = 1063;
inline constexpr int k16BitGroup = 1226;
inline constexpr int kBitOffsetLabel = 1225;
inline constexpr int kBitOffsetSlider = 1224;
inline constexpr int kBitOffsetNumber = 1227;
inline constexpr int kClipHigherBit = 1223;
inline constexpr int kRotate = 1167;
// The controls the page shares with the Data Save page, by the same ids.
using file_save::kBayerSave;
using file_save::kEditInfo;
using file_save::kFormatList;
using file_save::kInfoSave;
using file_save::kOption;
using file_save::kSave;
using file_save::kShowComment;
using file_save::kShowInfo;
using file_save::kShowTrva;
using file_save::kSkipFrames;
using file_save::kSkipSave;
// Hidden radio buttons setting the format: BMP, TIFF, JPEG, RAW, AVI.
using file_save::kRadioAvi;
using file_save::kRadioBmp;
using file_save::kRadioJpeg;
using file_save::kRadioRaw;
using file_save::kRadioTiff;
inline constexpr int kBitOffsetMax = 8;
}  // namespace file_viewer

// A viewer window as the page sees it.
class FileViewerTarget {
public:
    virtual ~FileViewerTarget() = default;
    virtual int WindowNo() = 0;
    virtual CZvcDataFromFile& Recording() = 0;
    // Opened through a recording header.
    virtual bool HeaderLoaded() = 0;
    // The Bayer palette of the opened file was loaded.
    virtual bool BayerPalette() = 0;
    virtual int SaveFormat() = 0;
    virtual void SetSaveFormat(int format) = 0;
    virtual int SkipSave() = 0;
    virtual void SetSkipSave(int on) = 0;
    virtual int FrameStep() = 0;
    virtual void SetFrameStep(int step) = 0;
    // The viewer's own re-save options.
    virtual KdxSaveDefaults& SaveOptions() = 0;
    virtual void ShowFileInfo(int show) = 0;
    virtual void SetUseSyncPlay(int on) = 0;
    virtual void DispatchPlayCommand(int code, int a, int b, int c) = 0;
    // The viewer's Save command.
    virtual void Save() = 0;
};

// What the page needs of the main window around it.
class FileViewerPageHost {
public:
    virtual ~FileViewerPageHost() = default;
    // The active viewer window, null when the active window is not one.
    virtual FileViewerTarget* ActiveViewer() = 0;
    // Every viewer window, in window-number order.
    virtual std::vector<FileViewerTarget*> Viewers() = 0;
    virtual std::vector<CKDXGraphFrame*> GraphFrames() = 0;
    virtual CKDXGraphFrame* ActiveGraphFrame() = 0;
    // The main window's states kept for new viewers.
    virtual int SyncPlay() = 0;
    virtual void SetSyncPlay(int on) = 0;
    virtual int ShowInfo() = 0;
    virtual void SetShowInfo(int on) = 0;
    // The main window's kind of the control page shown last.
    virtual int ActivePageKind() = 0;
    virtual void SetActivePageKind(int kind) = 0;
    virtual void SetGraphSource(int bits) = 0;
    // The control bar's mode (3 viewers, 0 none).
    virtual void RefreshControlBar(int mode) = 0;
    // Viewer and graph-frame windows come back from behind the camera window.
    virtual void RestoreViewerWindows() = 0;
    virtual void CloseGraphWindows() = 0;
    virtual void CloseGraphViewer(int windowNo) = 0;
    virtual void OpenGraphWindow(int windowNo) = 0;
    virtual void SetPiezoBarState(int state) = 0;
    // A new viewer window with its Open dialog.
    virtual void NewViewerFrame() = 0;
    virtual void ShowMessage(const std::string& text) = 0;
};

class FileViewerPageLogic {
public:
    explicit FileViewerPageLogic(FileViewerPageHost& host) : host_(host) {}

    // Synchro Play and Show Info. take the main window's states.
    void OnInitDialog();
    void OnSetActive();
    void OnKillActive();
    // The whole page from the active viewer.
    void UpdateFileInfo();
    void EnableControls();

    const PageControl& Control(int id) const;
    // The format list's entry of the save format (-1: none).
    int FormatSelection() const { return formatSel_; }
    int BitOffset() const { return bitOffset_; }
    // The format list: labels and item data, in list order.
    static const std::vector<std::pair<const char*, int>>& Formats();

    // ---- Handlers (each does nothing without an active viewer) ----
    void OnOpen();
    void OnSynchroPlay(bool checked);
    void OnShowInfo(bool checked);
    void OnFormatSelect(int index);
    void OnFormatRadio(int id);
    void OnSkipSave(bool checked);
    // The skip count edit lost the focus with this text.
    void OnSkipKillFocus(const std::string& text);
    void OnBitOffset(int position);
    void OnClipHigherBit(bool checked);
    void OnInfoSave(bool checked);
    void OnBayerSave(bool checked);
    // Save with the skip count edit's text.
    void OnSave(const std::string& skipText);
    // Show TRVA: the graph source bits offered; `choose` asks the user
    // between TRVA and board data (false when cancelled; the bits in and
    // out). Opens the Graph Window of the active viewer.
    template <class Choose>
    void OnShowTrva(Choose&& choose) {
        int bits = 0;
        if (!TrvaSources(&bits)) return;
        if (bits > 1 && (bits & 1) && !choose(bits)) return;
        OpenGraph(bits);
    }

private:
    PageControl& Set(int id) { return controls_[id]; }
    // The active viewer holding data, else null.
    FileViewerTarget* Holding();
    // Graph sources of the active viewer: false when it has none to show.
    bool TrvaSources(int* bits);
    void OpenGraph(int bits);
    // The typed skip count, or -1 when refused.
    int SkipCount(const std::string& text, FileViewerTarget& viewer);

    FileViewerPageHost& host_;
    std::map<int, PageControl> controls_;
    int formatSel_ = -1;
    int bitOffset_ = 0;
};

}  // namespace kdx::viewer
