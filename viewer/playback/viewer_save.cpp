// The viewer window's save: the opened recording written again, whole or
// its play area, in another format or as AVI under a title the user types,
// with its header and, when it carries analog-board wave data, new wave
// data files named after the title.
#include <algorithm>
#include <cstdio>
#include <string>

#include "recording_container/zvc_data.h"
#include "viewer/analog/recording_wave_data.h"
#include "viewer/playback/save_engine.h"
#include "viewer/playback/viewer_frame.h"
#include "viewer/playback/viewer_save.h"
#include "viewer/shell/folder_dialog_form.h"
#include "viewer/shell/kdx_app.h"
#include "viewer/shell/main_frame.h"
#include "viewer/shell/qt_ui_services.h"
#include "viewer/shell/ui_services.h"

namespace kdx::viewer {

namespace {

// Saving runs in one pass: the format picks a file filter, a modal dialog supplies title and
// folder, the title is checked, the save settings are copied into the recording, and the recording
// writes its play area. Wave data files follow only once that write has succeeded, because an AVI
// split into several files needs the frame range of each part. The helpers before the save method
// keep no state; the method itself updates the window's title and folder.
constexpr const char* kCaption = "KDX";
// Appended directly to a format's filter, so each of those must end with a bar to keep the label
// and pattern pairs aligned.
constexpr const char* kFoldersAndAll = "Show Folders Only|.|All Files (*.*)|*.*|";

}  // namespace

std::string ViewerSaveFilter(int format) {
    const char* filter = nullptr;
    switch (format) {
        case kFormatBmp: filter = "Bitmap File (*.bmp, *.BMP)|*.bmp;*.BMP;*.cih;*.CIH|"; break;
        case kFormatTiff: filter = "Tiff File (*.tif, *.TIF)|*.tif;*.TIF;*.cih;*.CIH|"; break;
        case kFormatJpeg: filter = "Jpeg File (*.jpg, *.JPG)|*.jpg;*.JPG;*.cih;*.CIH|"; break;
        case kFormatRaw: filter = "Raw File (*.raw, *.RAW)|*.raw;*.RAW;*.cih;*.CIH|"; break;
        case kFormatAvi: filter = "AVI File (*.avi, *.AVI)|*.avi;*.AVI;*.cih;*.CIH|"; break;
        case kFormatRaww: filter = "Raww File (*.raww, *.RAWW)|*.raww;*.RAWW;*.cih;*.CIH|"; break;
        case kFormatPng: filter = "Png File (*.png, *.PNG)|*.png;*.PNG;*.cih;*.CIH|"; break;
        // An empty result marks a format that can't be saved; OnFileSave tests for it before
        // opening the dialog.
        default: return {};
    }
    return std::string(filter) + kFoldersAndAll;
}

bool ViewerSaveTitleAccepted(const std::string& title) {
    // An empty title and one made only of spaces both find no other character, so both are
    // refused. Spaces around a real name are accepted and kept.
    if (title.find_first_not_of(' ') == std::string::npos) return false;
    return title.find_first_of("\\/:;*?\"<>|") == std::string::npos;
}

std::string ViewerSaveFolder(const std::string& chosen) {
    // One trailing slash is removed, so "/data/run/" becomes "/data/run". The size test keeps a
    // lone "/" from turning into an empty path.
    if (chosen.size() > 1 && chosen.back() == '/') return chosen.substr(0, chosen.size() - 1);
    return chosen;
}

void CKDXViewerFrameWnd::OnFileSave() {
    MessageBoxService& boxes = app_.MessageBoxes();
    // Kept so that a refused title puts back both members, which the dialog's results overwrite
    // before the check.
    const std::string keptTitle = title_;
    const std::string keptFolder = folder_;
    const std::string filter = ViewerSaveFilter(saveFormat_);
    if (filter.empty()) {
        boxes.Show("Please choose a File Format.", kCaption, MB_ICONEXCLAMATION);
        return;
    }
    {
        CDirDialog dialog(FolderDialogModel::Form::Save, folder_, filter, boxes, title_, this);
        // Cancelling leaves title and folder untouched, since they are assigned only after
        // acceptance. The enclosing block destroys the dialog before the save starts.
        if (main_.Modal().RunModal(dialog) != QDialog::Accepted) return;
        title_ = dialog.GetTitle();
        folder_ = dialog.GetFolderPath();
    }
    if (!ViewerSaveTitleAccepted(title_)) {
        title_ = keptTitle;
        folder_ = keptFolder;
        boxes.Show("A title can't contain any of the following characters:\n       \\/:*?\"<>|", kCaption,
                   MB_ICONERROR);
        return;
    }
    const KdxSettings settings = GetSettings();
    const FRAME_PARAMS frame = recording_.GetInnerFrame();
    // A copy, so the application's three OpenDml values override the window's options for this
    // save without changing saveOptions_.
    KdxSaveDefaults options = saveOptions_;
    const KdxSaveDefaults& app = app_.SaveDefaults();
    options.OpenDmlCodecNo = app.OpenDmlCodecNo;
    options.OpenDmlQuality = app.OpenDmlQuality;
    options.OpenDmlState = app.OpenDmlState;
    ApplySaveOptions(recording_, saveFormat_, options, settings);

    folder_ = ViewerSaveFolder(folder_);
    recording_.SetDisplayedFrameNumberSave(settings.DisplayedFrameNumberSave);
    recording_.SetTextEmbeddingParams(settings.TextEmbeddingMode, settings.TextEmbeddingPosition,
                                      settings.TextEmbeddingCol, static_cast<uint32_t>(settings.TextEmbeddingItems));
    recording_.SetTextEmbeddingFont(settings.lfTextEmbeddingFont);
    const bool board = recording_.GetCihAdBoard() != 0;
    // Set before Save, so the recording already carries the new wave data name, built from the new
    // title, while it is written.
    if (board) recording_.SetCihAdBoardFileName(WaveDataFileName(title_).c_str());
    // A step below 1 would never leave the first frame.
    const int step = skipSave_ ? std::max(frameStep_, 1) : 1;
    const int result = recording_.Save(folder_.c_str(), title_.c_str(), frame.AreaStart, frame.AreaEnd, step,
                                       saveFormat_, 0, nullptr, 0, 1, 0);
    switch (result) {
        case 0: boxes.Show(SaveErrorText(recording_), kCaption, MB_ICONEXCLAMATION); break;
        case 2: boxes.Show("File save was canceled.", kCaption, MB_ICONEXCLAMATION); break;
        case 3: boxes.Show("File save was stoped.", kCaption, MB_ICONEXCLAMATION); break;
        // Any result other than 0, 2 or 3 counts as success.
        default: {
            if (board && waveData_) {
                const int rate = recording_.GetCameraInfoHeader().recordRate;
                const int parts = recording_.GetNumberOfAviDivide();
                // A split AVI gets one set of wave data per part, numbered from zero: title "run"
                // in 3 parts gives "run-00", "run-01" and "run-02", each with its part's own start
                // and end frame. An AVI in a single part takes the other branch, which covers the
                // whole play area.
                if (saveFormat_ == kFormatAvi && recording_.GetAviDivide() && parts > 1) {
                    for (int j = 0; j < parts; ++j) {
                        char name[512];
                        std::snprintf(name, sizeof name, "%s-%02d", title_.c_str(), j);
                        if (!waveData_->SaveWaveDataFiles(folder_, name, rate, recording_.GetDivideAviSaveStartFrame(j),
                                                          recording_.GetDivideAviSaveEndFrame(j), step)) {
                            boxes.Show("Analog Board Save Error", kCaption, MB_ICONEXCLAMATION);
                            break;
                        }
                    }
                } else if (!waveData_->SaveWaveDataFiles(folder_, title_, rate, frame.AreaStart, frame.AreaEnd, step)) {
                    boxes.Show("Analog Board Save Error", kCaption, MB_ICONEXCLAMATION);
                    // Leaves the switch, so the completion message is skipped, but the frame is
                    // still reloaded below.
                    break;
                }
            }
            boxes.Show("File save completed.   ", kCaption, MB_ICONINFORMATION);
            break;
        }
    }
    // Runs after every outcome of Save, failure and cancel included, to put the recording back on
    // its current frame. The early returns above never reach Save and don't need it.
    recording_.GoAnyFrame(recording_.GetInnerCurrentFrame());
}

}  // namespace kdx::viewer
