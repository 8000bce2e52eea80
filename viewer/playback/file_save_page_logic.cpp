/*
 * Turns each user action into a change of the stored state and then recomputes what the controls
 * show. Handlers store through the host, which holds the real settings, format and camera names,
 * and update the page's own map of control states. UpdateCameraSettings reloads values from the
 * host and ends in UpdateControls, which derives the enable flags and may itself write settings
 * back when a format forces an option. The typed-entry handlers ignore calls until OnInitDialog
 * has finished and the panes are ready, and they put the last accepted text back when an entry is
 * refused.
 */
#include "viewer/playback/file_save_page_logic.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "recording_container/zvc_data_from_camera.h"
#include "viewer/playback/save_engine.h"

namespace kdx::viewer {
namespace {

using namespace file_save;

// The format list's item data, in list order.
constexpr std::array<int, 8> kListFormats = {kFormatBmp, kFormatTiff, kFormatJpeg, kFormatPng,
                                             kFormatRaw, kFormatRaww, kFormatAvi,  kFormatQtif};
constexpr unsigned kPlayRedraw = 16;
constexpr int kViewMemory = 2;

constexpr const char* kPathRefused = "A path name can't contain any of the following characters:\n       *?<>|";
constexpr const char* kCaptionRefused =
    "A caption can't contain any of the following characters:\n       \\/:*?\"<>|";
constexpr const char* kSubfolderRefused =
    "A sub-folder name can't contain any of the following characters:\n       \\/:*?\"<>|";

bool HasAny(const std::string& text, const char* set) { return text.find_first_of(set) != std::string::npos; }

// The cameras' scene names are at most this long.
std::string SceneOf(CZvcDataFromCamera& camera) {
    // The extra zeroed character keeps the text terminated when a name fills the full
    // kCihTextLength.
    char scene[kCihTextLength + 1] = {};
    camera.GetSceneName(scene);
    return scene;
}

}  // namespace

// An id that was never set reads as disabled, visible, unchecked and empty. The lookup adds no
// entry to the map, unlike Set, which creates one.
const PageControl& FileSavePageLogic::Control(int id) const {
    static const PageControl none;
    const auto it = controls_.find(id);
    return it == controls_.end() ? none : it->second;
}

// With two cameras the list is all, 1, 2, so index and camera number agree. With one camera there
// is no "all" entry and index 0 is camera 1, so code must go through the entry's camera field
// rather than use the index as a number. The initialised flag is set last, which keeps the
// typed-entry handlers quiet while the controls are being filled.
void FileSavePageLogic::OnInitDialog() {
    cameras_.clear();
    const int count = std::clamp(host_.CameraCount(), 0, kKdxMaxCameras);
    char label[32];
    if (count == 0) {
        cameras_.push_back({" No Camera", 0});
    } else {
        if (count > 1) cameras_.push_back({" All Cameras", 0});
        for (int n = 1; n <= count; ++n) {
            std::snprintf(label, sizeof label, " Camera No. %03d", n);
            cameras_.push_back({label, n});
        }
    }
    cameraSel_ = 0;
    Set(kCameraList).enabled = count > 0;
    const KdxSettings s = host_.GetSettings();
    Set(kCursorSave).enabled = !s.RawBayerSave && s.CrossCursorView;
    UpdateCameraSettings();
    initialised_ = true;
}

int FileSavePageLogic::CurrentCamera() {
    if (!host_.HasCameraFrame()) return 0;
    return host_.MultiDisplay() ? 1 : host_.ShownCamera();
}

// 0 comes back for an index outside the list as well as for the "All Cameras" and "No Camera"
// entries, so callers must be ready for a number that names no single camera.
int FileSavePageLogic::SelectedCamera() const {
    if (cameraSel_ < 0 || static_cast<size_t>(cameraSel_) >= cameras_.size()) return 0;
    return cameras_[static_cast<size_t>(cameraSel_)].camera;
}

// Values are loaded first and the enable rules run last, because UpdateControls reads the skip and
// Bayer check marks and the format selection set here. Both early exits leave the earlier texts
// and check marks as they were.
void FileSavePageLogic::UpdateCameraSettings() {
    // Without cameras only the enable rules run: every control goes off.
    if (!host_.HasCameraFrame() || host_.CameraCount() < 1) {
        UpdateControls();
        return;
    }
    const int number = CurrentCamera();
    CZvcDataFromCamera* camera = host_.GetCamera(number);
    if (!camera) {
        UpdateControls();
        return;
    }
    const bool multi = host_.MultiDisplay();
    const KdxSettings s = host_.GetSettings();
    const int format = host_.GetFileFormat();

    // An all-camera display selects the first entry. Otherwise the entry whose number matches the
    // shown camera is selected, and without a match the old selection stays.
    if (multi) {
        cameraSel_ = 0;
    } else {
        for (size_t i = 0; i < cameras_.size(); ++i)
            if (cameras_[i].camera == number) cameraSel_ = static_cast<int>(i);
    }
    Set(kCreateSubfolder).checked = s.CreateSubfolder != 0;
    Set(kAddCaption).checked = s.CaptionAddOnFilename != 0;
    Set(kSceneName).text = multi ? std::string() : SceneOf(*camera);
    Set(kSceneName).enabled = !multi;
    // This is the text a refused scene name falls back to. It is empty in an all-camera display,
    // where one name cannot stand for several cameras.
    previousScene_ = Control(kSceneName).text;
    Set(kRadioBmp).checked = format == kFormatBmp;
    Set(kRadioTiff).checked = format == kFormatTiff;
    Set(kRadioJpeg).checked = format == kFormatJpeg;
    Set(kRadioRaw).checked = format == kFormatRaw;
    Set(kRadioAvi).checked = format == kFormatAvi;
    Set(kShowInfo).checked = host_.InfoTextShown();
    // -1 remains when the list lacks the format, and UpdateControls then works from the host's
    // format code instead.
    formatSel_ = -1;
    for (size_t i = 0; i < kListFormats.size(); ++i)
        if (kListFormats[i] == format) formatSel_ = static_cast<int>(i);
    Set(kBayerSave).checked = s.RawBayerSave != 0;
    Set(kSameAsFilename).checked = s.SubfolderSameAsFilename != 0;
    Set(kSubfolderSequence).checked = s.SubfolderAddSequenceNumber != 0;
    Set(kFileSequence).checked = s.FilenameAddSequenceNumber != 0;
    Set(kSavePath).text = s.SavePath;
    Set(kSubfolder).text = multi ? std::string() : host_.GetCameraCaption(number);
    if (!multi) previousSubfolder_ = Control(kSubfolder).text;
    Set(kInfoSave).checked = s.TextEmbedding != 0;
    Set(kSkipSave).checked = s.SaveStepOnOff != 0;
    // The stored step is one more than the number of skipped frames: a step of 1 shows 0, a step
    // of 5 shows 4. OnSkipFramesDone does the reverse.
    Set(kSkipFrames).text = std::to_string(s.SaveStep - 1);
    UpdateControls();
}

// The broad rule comes first and the narrower ones override it, so the order of the assignments
// matters. The settings are a local copy: the changes the lambdas make to it reach the host only
// through the SetSettings calls below.
void FileSavePageLogic::UpdateControls() {
    KdxSettings s = host_.GetSettings();
    const bool e = host_.CameraCount() >= 1 && host_.HasCameraFrame();
    const bool m = e && host_.MultiDisplay();
    const bool cs = s.CreateSubfolder != 0;
    const bool ss = s.SubfolderSameAsFilename != 0;

    for (int id : {kCameraList, kRadioBmp, kRadioTiff, kRadioJpeg, kRadioRaw, kRadioAvi, kSavePath, kEditCaptions,
                   kBrowse, kCreateSubfolder, kAddCaption, kSave, kFormatList, kFileSequence, kShowComment, kShowInfo,
                   kSkipSave})
        Set(id).enabled = e;
    for (int id : {kRadioBmp, kRadioTiff, kRadioJpeg, kRadioRaw, kRadioAvi}) Set(id).visible = false;
    Set(kSceneName).enabled = e && !m && s.CaptionAddOnFilename;
    // With sub-folders on and "same as filename" also on, the name and sequence controls stay
    // visible but disabled, since the file name already decides the folder.
    Set(kSameAsFilename).enabled = e && cs;
    Set(kSubfolderSequence).enabled = e && cs && !ss;
    Set(kSubfolder).enabled = e && cs && !m && !ss;
    for (int id : {kSubfolder, kSameAsFilename, kSubfolderSequence}) Set(id).visible = e && cs;
    const int format = host_.GetFileFormat();
    Set(kOption).enabled = e && (format == kFormatTiff || format == kFormatJpeg || format == kFormatAvi ||
                                 format == kFormatRaww || format == kFormatPng);
    const int current = e ? CurrentCamera() : 0;
    Set(kShowTrva).enabled = e && host_.GetCamera(current) && host_.GraphDataAvailable(current);
    // This follows the check mark rather than the stored setting, so callers update the mark
    // before they come here.
    Set(kSkipFrames).enabled = e && Control(kSkipSave).checked;

    // The format code of the list's selection.
    const int code = formatSel_ >= 0 ? kListFormats[static_cast<size_t>(formatSel_)] : format;
    // Both lambdas change the captured settings copy as well as the controls. A SetSettings call
    // has to follow them, or the page and the stored settings would disagree.
    const auto bayerOnForQtif = [&] {
        Set(kBayerSave).checked = true;
        Set(kBayerSave).enabled = false;
        s.RawBayerSave = 1;
    };
    const auto noTextEmbedding = [&] {
        Set(kInfoSave).checked = false;
        Set(kInfoSave).enabled = false;
        s.TextEmbedding = 0;
        Set(kEditInfo).enabled = false;
    };
    // Raw data takes neither a cursor nor embedded text, so both are switched off here. The return
    // matters: the general rules further down would enable the text embedding box again. RAW and
    // RAWW leave the Bayer box to the user, while QTIF forces it on.
    if (Control(kBayerSave).checked || code == kFormatRaw || code == kFormatRaww) {
        Set(kCursorSave).checked = false;
        Set(kCursorSave).enabled = false;
        noTextEmbedding();
        // The cleared embedding flag is stored, so going back to BMP later enables the box again
        // but does not restore its check mark.
        host_.SetSettings(s);
        if (code == kFormatQtif) {
            bayerOnForQtif();
            host_.SetSettings(s);
            host_.ApplyCameraParameterAll(kParamBayerSave, 1);
        } else {
            Set(kBayerSave).enabled = e;
        }
        return;
    }
    // QTIF gets here only while the Bayer box is still clear. Ticking it sends the next pass into
    // the branch above, which gives the same result. The flag set in the local copy also makes the
    // cursor test below fail, so the cursor box goes off in this same pass.
    if (code == kFormatQtif) {
        bayerOnForQtif();
        noTextEmbedding();
        host_.SetSettings(s);
        host_.ApplyCameraParameterAll(kParamBayerSave, 1);
    } else {
        Set(kBayerSave).enabled = e;
        Set(kInfoSave).enabled = e;
        Set(kEditInfo).enabled = e && s.TextEmbedding;
    }
    if (!s.RawBayerSave && s.CrossCursorView) {
        Set(kCursorSave).enabled = e;
    } else {
        Set(kCursorSave).checked = false;
        Set(kCursorSave).enabled = false;
    }
}

// Index 0 asks for the all-camera display even when the list holds a single camera. The display is
// switched before the reload, because UpdateCameraSettings takes the camera and the selection from
// what the window now shows.
void FileSavePageLogic::OnCameraSelect(int index) {
    if (!host_.PanesReady() || index < 0 || static_cast<size_t>(index) >= cameras_.size()) return;
    cameraSel_ = index;
    if (index == 0)
        host_.ShowAllCameras();
    else
        host_.ShowSingleCamera(cameras_[static_cast<size_t>(index)].camera);
    host_.SetViewMode(kViewMemory);
    host_.DispatchPlayCommand(kPlayRedraw, 0, 0, 0);
    UpdateCameraSettings();
}

void FileSavePageLogic::OnSavePathChange(const std::string& text) {
    if (!Ready()) return;
    KdxSettings s = host_.GetSettings();
    // Slashes and colons are accepted here, unlike in the scene and sub-folder names, because a
    // path needs them.
    if (HasAny(text, ";*?<>|")) {
        host_.ShowMessage(kPathRefused, PageMessageIcon::Stop);
        Set(kSavePath).text = s.SavePath;
        return;
    }
    Set(kSavePath).text = text;
    s.SavePath = text;
    host_.SetSettings(s);
}

void FileSavePageLogic::OnSceneNameChange(const std::string& text) {
    if (!Ready()) return;
    // An entry of 64 bytes passes, while one of 65 is put back without a message, even if it also
    // holds a refused character.
    if (HasAny(text, "\\/:;*?\"<>|") || text.size() > static_cast<size_t>(kSceneNameLimit)) {
        if (text.size() <= static_cast<size_t>(kSceneNameLimit)) host_.ShowMessage(kCaptionRefused, PageMessageIcon::Stop);
        Set(kSceneName).text = previousScene_;
        return;
    }
    // With "All Cameras" selected the number is 0, for which the viewer's host returns no camera,
    // so the entry is dropped and the remembered name stays.
    CZvcDataFromCamera* camera = host_.GetCamera(SelectedCamera());
    if (!camera) return;
    previousScene_ = text;
    Set(kSceneName).text = text;
    camera->SetSceneName(text.c_str());
    UpdateCameraSettings();
}

void FileSavePageLogic::OnSubfolderChange(const std::string& text) {
    if (!Ready()) return;
    if (HasAny(text, "\\/:;*?\"<>|")) {
        host_.ShowMessage(kSubfolderRefused, PageMessageIcon::Stop);
        Set(kSubfolder).text = previousSubfolder_;
        return;
    }
    // A list of one entry means either camera 1 or no camera at all. Both are tried as camera 1,
    // and the GetCamera test then ends the second case.
    const int number = cameras_.size() == 1 ? 1 : SelectedCamera();
    if (!host_.GetCamera(number)) return;
    previousSubfolder_ = text;
    Set(kSubfolder).text = text;
    host_.SetCameraCaption(number, text);
}

void FileSavePageLogic::OnSkipFramesDone(const std::string& text) {
    if (!Ready()) return;
    KdxSettings s = host_.GetSettings();
    CZvcDataFromCamera* camera = host_.GetCamera(CurrentCamera());
    // Without a camera the limit is 0, so "0" is still accepted and gives a step of 1. An entry
    // equal to the total is accepted too.
    const int total = camera ? camera->GetInnerTotalFrame() : 0;
    // Digits only, read with a cap so a long entry cannot overflow.
    bool valid = !text.empty();
    long long value = 0;
    for (char ch : text) {
        if (ch < '0' || ch > '9') {
            valid = false;
            break;
        }
        // The cap is far above what an int total can hold, so a capped entry is refused below, and
        // ten times the cap still fits in a long long.
        value = std::min<long long>(value * 10 + (ch - '0'), 1LL << 40);
    }
    if (!valid || value > total) {
        host_.ShowMessage("Skip Save error !", PageMessageIcon::None);
        Set(kSkipFrames).text = std::to_string(s.SaveStep - 1);
        return;
    }
    s.SaveStep = static_cast<int32_t>(value) + 1;
    Set(kSkipFrames).text = text;
    host_.SetSettings(s);
}

// Reads the whole settings record, changes one field and writes the record back. An id without a
// field leaves before the write.
void FileSavePageLogic::StoreSetting(int id, bool checked) {
    KdxSettings s = host_.GetSettings();
    const int32_t v = checked ? 1 : 0;
    switch (id) {
        case kCreateSubfolder: s.CreateSubfolder = v; break;
        case kAddCaption: s.CaptionAddOnFilename = v; break;
        case kSameAsFilename: s.SubfolderSameAsFilename = v; break;
        case kSubfolderSequence: s.SubfolderAddSequenceNumber = v; break;
        case kFileSequence: s.FilenameAddSequenceNumber = v; break;
        case kSkipSave: s.SaveStepOnOff = v; break;
        case kInfoSave: s.TextEmbedding = v; break;
        case kBayerSave: s.RawBayerSave = v; break;
        default: return;
    }
    host_.SetSettings(s);
}

// The mark is recorded before anything else, because UpdateControls decides from the marks of the
// skip and Bayer boxes.
void FileSavePageLogic::OnCheck(int id, bool checked) {
    Set(id).checked = checked;
    switch (id) {
        case kCreateSubfolder:
        case kAddCaption:
        case kSameAsFilename:
        case kSubfolderSequence:
        case kFileSequence:
        case kSkipSave:
            StoreSetting(id, checked);
            UpdateControls();
            break;
        case kInfoSave:
            StoreSetting(id, checked);
            // The cameras hold this flag themselves, so the setting alone is not enough. Camera
            // numbers start at 1, and numbers without a camera are skipped.
            for (int n = 1; n <= host_.CameraCount(); ++n)
                if (CZvcDataFromCamera* camera = host_.GetCamera(n)) camera->SetTextEmbedding(checked ? 1 : 0);
            UpdateControls();
            break;
        case kBayerSave:
            StoreSetting(id, checked);
            host_.ApplyCameraParameterAll(kParamBayerSave, checked ? 1 : 0);
            UpdateControls();
            break;
        case kShowInfo:
            host_.RefreshInfoText(checked ? 1 : 0);
            UpdateControls();
            break;
        default: break;  // "Cursor save" is read by the save only
    }
}

void FileSavePageLogic::OnFormatSelect(int index) {
    if (index < 0 || static_cast<size_t>(index) >= kListFormats.size()) return;
    formatSel_ = index;
    const int code = kListFormats[static_cast<size_t>(index)];
    host_.SetFileFormat(code);
    // Choosing a format other than QTIF clears raw Bayer saving in the settings, the cameras and
    // the box. This must come before UpdateControls: after QTIF the box is still ticked, and BMP
    // would otherwise be treated as raw data and lose its cursor and text options.
    if (code != kFormatQtif) {
        KdxSettings s = host_.GetSettings();
        s.RawBayerSave = 0;
        host_.SetSettings(s);
        host_.ApplyCameraParameterAll(kParamBayerSave, 0);
        Set(kBayerSave).checked = false;
    }
    UpdateControls();
}

void FileSavePageLogic::OnFormatRadio(int id) {
    const int code = id == kRadioBmp    ? kFormatBmp
                     : id == kRadioTiff ? kFormatTiff
                     : id == kRadioJpeg ? kFormatJpeg
                     : id == kRadioRaw  ? kFormatRaw
                     : id == kRadioAvi  ? kFormatAvi
                                        : 0;
    if (!code) return;
    host_.SetFileFormat(code);
    UpdateControls();
}

// A cancelled picker keeps the stored path, which still goes through the existence check.
// "/data/run/" is stored as "/data/run".
void FileSavePageLogic::OnBrowse(const std::optional<std::string>& chosen) {
    KdxSettings s = host_.GetSettings();
    const std::string previous = s.SavePath;
    std::string path = previous;
    if (chosen) {
        path = *chosen;
        // The closing separator goes, unless the path is the root.
        if (path.size() > 1 && path.back() == '/') path.pop_back();
    }
    if (path != "/" && !host_.FolderExists(path)) {
        host_.ShowMessage("Folder doesn't exist !", PageMessageIcon::Exclamation);
        path = previous;
    }
    Set(kSavePath).text = path;
    s.SavePath = path;
    host_.SetSettings(s);
}

// The first name belongs to camera 1. The shorter of the two counts wins, so surplus names are
// ignored and cameras without a name keep theirs. The reload then refreshes the shown scene name
// and its fallback text.
void FileSavePageLogic::OnCaptionsEdited(const std::vector<std::string>& names) {
    const int count = std::min<int>(host_.CameraCount(), static_cast<int>(names.size()));
    for (int n = 1; n <= count; ++n)
        if (CZvcDataFromCamera* camera = host_.GetCamera(n)) camera->SetSceneName(names[static_cast<size_t>(n - 1)].c_str());
    UpdateCameraSettings();
}

}  // namespace kdx::viewer
