/*
 * Keeps the state of two dialogs as maps from control id to AutoDownloadControl and turns user
 * actions into settings. The setup model holds its check states until StoreInto writes them out.
 * In the check model a choice is stored at once: the host's settings are copied, one field is
 * changed, the copy is handed back and UpdateControls works out again which controls are usable.
 * FillFromCamera reloads the fields of the chosen camera and ends in UpdateControls. Open has to
 * run first, because until then EditText changes the shown text but stores nothing.
 */
#include "viewer/shell/auto_download_dlg_logic.h"

#include <charconv>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <initializer_list>

#include "viewer/camera/auto_download_class.h"
#include "viewer/shell/caption_list_file.h"
#include "viewer/shell/ui_services.h"

namespace kdx::viewer {
namespace {

constexpr const char* kCaption = "KDX";
// Slash, backslash and colon are not in this set because a full path needs them; kNameChars
// refuses them since a sub-folder name or caption is a single path component.
constexpr const char* kPathChars = ";*?<>|";
constexpr const char* kNameChars = "\\/:;*?\"<>|";
constexpr const char* kPathRefused = "A path name can't contain any of the following characters:\n       *?<>|";
constexpr const char* kSubfolderRefused =
    "A sub-folder name can't contain any of the following characters:\n       \\/:*?\"<>|";
// Counted in bytes of the std::string. The cut is made before the text is tested for refused
// characters.
constexpr size_t kCaptionLimit = 64;

// An id listed here gets its map entry in the constructor. Control() reads with at(), which throws
// for an id that has no entry.
constexpr int kCheckControls[] = {kIdCameraList, kIdFormatList,   kIdSavePath,     kIdBrowse,
                                  kIdCaption,    kIdAddCaption,   kIdEditCaption,  kIdFileSequence,
                                  kIdCreateSubfolder, kIdSubfolderName, kIdSameAsFilename,
                                  kIdSubfolderSequence, kIdOption, kIdBayerSave,   kIdInfoSave,
                                  kIdEditInfo,   kIdSkipSave,     kIdSkipCount};

bool HasAny(const std::string& text, const char* chars) { return text.find_first_of(chars) != std::string::npos; }

bool OneOf(int32_t value, std::initializer_list<int32_t> values) {
    for (int32_t v : values)
        if (v == value) return true;
    return false;
}

// A list of accepted types: 18 to 23 inclusive and four single codes. Type 23 passes, 24 does not,
// and a type not named here is refused.
bool SupportsQtif(int32_t type) { return (type >= 18 && type <= 23) || OneOf(type, {33, 34, 41, 42}); }

// The opposite of SupportsQtif: a list of refused types, so a type not named here is accepted for
// RAWW.
bool RefusesRaww(int32_t type) {
    return OneOf(type, {10, 11, 16, 17, 101, 267, 0xFF000A, 0xFF000B, 0xFF000C, 0x100000A, 0x100000B, 0x100010B,
                        0x100464E, 0x1FF000A, 0x1FF000B, 0x1FF000C});
}

}  // namespace

// ---- Auto Download Setup ----

AutoDownloadSetupModel::AutoDownloadSetupModel(uint32_t deviceType, const KdxSettings& settings) {
    const AutoDownloadClass cls = AutoDownloadCameraClass(deviceType);
    auto make = [&](int id, AutoDownloadClass own, int32_t value) {
        AutoDownloadControl c;
        // The control of the device's own class is shown and enabled. The others stay hidden but
        // still take their check state from the settings, so StoreInto can write all three back.
        c.shown = c.enabled = cls == own;
        c.checked = value != 0;
        c.text = "Enable Auto Download";
        controls_[id] = c;
    };
    make(kIdSetupPci, AutoDownloadClass::PciSeries, settings.AutoDownloadPciSeries);
    make(kIdSetupBrenta, AutoDownloadClass::BrentaSeries, settings.AutoDownloadBrentaSeries);
    make(kIdSetupOther, AutoDownloadClass::Other, settings.AutoDownloadOther);
}

void AutoDownloadSetupModel::SetCheck(int id, bool checked) {
    auto it = controls_.find(id);
    // A disabled switch belongs to another class of camera and keeps the state it was loaded with.
    // An unknown id is ignored.
    if (it != controls_.end() && it->second.enabled) it->second.checked = checked;
}

// Writes the hidden switches too. A setting that was nonzero comes back as 1.
void AutoDownloadSetupModel::StoreInto(KdxSettings& settings) const {
    settings.AutoDownloadPciSeries = controls_.at(kIdSetupPci).checked ? 1 : 0;
    settings.AutoDownloadBrentaSeries = controls_.at(kIdSetupBrenta).checked ? 1 : 0;
    settings.AutoDownloadOther = controls_.at(kIdSetupOther).checked ? 1 : 0;
}

// ---- Auto Download Check ----

AutoDownloadCheckModel::AutoDownloadCheckModel(AutoDownloadCheckHost& host)
    : host_(host), format_(host.GetFileFormat()) {
    for (int id : kCheckControls) controls_[id] = AutoDownloadControl{};
}

void AutoDownloadCheckModel::Open() {
    cameraEntries_.clear();
    const int count = host_.CameraCount();
    for (int n = 1; n <= count; ++n) {
        char entry[32];
        // Numbers are padded to three digits, so the seventh entry reads " Camera No. 007".
        std::snprintf(entry, sizeof entry, " Camera No. %03d", n);
        cameraEntries_.emplace_back(entry);
    }
    if (cameraEntries_.empty()) cameraEntries_.emplace_back(" No Camera");
    FillFromCamera();
    // Set last, after the fields have been filled, so that EditText stores nothing while the
    // dialog is being built.
    setUp_ = true;
}

// Looks up the position, not the code: PNG has code 12 and gives index 3, QTIF has code 13 and
// gives index 7.
int AutoDownloadCheckModel::SelectedFormatIndex() const {
    for (size_t i = 0; i < kAutoDownloadFormats.size(); ++i)
        if (kAutoDownloadFormats[i].code == format_) return static_cast<int>(i);
    return -1;
}

bool AutoDownloadCheckModel::Active() const { return host_.CameraCount() >= 1 && host_.HasCameraWindow(); }

// Without a camera window or the chosen camera the fields keep their contents, but the enabled
// states are still worked out again.
void AutoDownloadCheckModel::FillFromCamera() {
    if (host_.HasCameraWindow() && host_.HasCamera(camera_)) {
        const KdxSettings s = host_.GetSettings();
        controls_[kIdCreateSubfolder].checked = s.CreateSubfolder != 0;
        controls_[kIdAddCaption].checked = s.CaptionAddOnFilename != 0;
        controls_[kIdBayerSave].checked = s.RawBayerSave != 0;
        controls_[kIdSameAsFilename].checked = s.SubfolderSameAsFilename != 0;
        controls_[kIdSubfolderSequence].checked = s.SubfolderAddSequenceNumber != 0;
        controls_[kIdFileSequence].checked = s.FilenameAddSequenceNumber != 0;
        // lastCaption_ and lastSubfolder_ remember the last accepted texts, which Refused puts
        // back after a bad edit.
        lastCaption_ = host_.GetSceneName(camera_);
        controls_[kIdCaption].text = lastCaption_;
        format_ = host_.GetFileFormat();
        controls_[kIdSavePath].text = s.SavePath;
        lastSubfolder_ = host_.GetCameraCaption(camera_);
        controls_[kIdSubfolderName].text = lastSubfolder_;
        controls_[kIdInfoSave].checked = s.TextEmbedding != 0;
        controls_[kIdSkipSave].checked = s.SaveStepOnOff != 0;
        // The setting holds a step while the dialog shows the number skipped between saves, one
        // less: a SaveStep of 5 shows 4. The 64-bit subtraction can't overflow even for the
        // smallest 32-bit value.
        controls_[kIdSkipCount].text = std::to_string(static_cast<int64_t>(s.SaveStep) - 1);
    }
    UpdateControls();
}

// Starts with all controls disabled and then enables those that apply, so a control no branch
// mentions stays disabled. It also writes settings: some formats force raw Bayer save or text
// embedding to a fixed value.
void AutoDownloadCheckModel::UpdateControls() {
    const bool active = Active();
    KdxSettings s = host_.GetSettings();
    for (auto& [id, c] : controls_) c.enabled = false;
    for (int id : {kIdCameraList, kIdSavePath, kIdEditCaption, kIdBrowse, kIdCreateSubfolder, kIdAddCaption,
                   kIdFormatList, kIdBayerSave, kIdFileSequence})
        controls_[id].enabled = active;
    if (cameraEntries_.size() == 1 && host_.CameraCount() < 1) controls_[kIdCameraList].enabled = false;
    controls_[kIdCaption].enabled = active && s.CaptionAddOnFilename;
    // The sub-folder controls depend on two settings. Without CreateSubfolder all three are
    // hidden; with it, the name and sequence controls are usable only while the folder doesn't
    // take the file's name.
    const bool sub = active && s.CreateSubfolder;
    controls_[kIdSameAsFilename].enabled = sub;
    controls_[kIdSubfolderName].enabled = controls_[kIdSubfolderSequence].enabled = sub && !s.SubfolderSameAsFilename;
    for (int id : {kIdSameAsFilename, kIdSubfolderName, kIdSubfolderSequence}) controls_[id].shown = sub;
    const int32_t appFormat = host_.GetFileFormat();
    controls_[kIdOption].enabled =
        active && OneOf(appFormat, {2, 3, 9, 11, 12}) && host_.HasFormatOptions(appFormat);

    // QTIF forces raw Bayer save on, locks its box and turns text embedding off. SelectFormat
    // switches raw Bayer save off again when another format is chosen.
    if (format_ == kFormatQtif) {
        controls_[kIdBayerSave].checked = true;
        controls_[kIdBayerSave].enabled = false;
        controls_[kIdInfoSave].checked = false;
        s.TextEmbedding = 0;
        s.RawBayerSave = controls_[kIdBayerSave].checked ? 1 : 0;
        host_.SetSettings(s);
        if (host_.HasCameraWindow()) host_.ApplyRawBayerSave(s.RawBayerSave);
    } else if (s.RawBayerSave || format_ == kFormatRaw || format_ == kFormatRaww) {
        // Text embedding is turned off for raw data. Its check box and the edit button stay
        // disabled from the loop at the top.
        controls_[kIdInfoSave].checked = false;
        s.TextEmbedding = 0;
        host_.SetSettings(s);
    } else {
        controls_[kIdInfoSave].enabled = active;
        controls_[kIdEditInfo].enabled = active && s.TextEmbedding;
    }
    controls_[kIdSkipSave].enabled = active;
    controls_[kIdSkipCount].enabled = active && controls_[kIdSkipSave].checked;
}

// The list index starts at 0 and camera numbers at 1, so index 2 selects camera 3. The " No
// Camera" entry can't be selected, because the camera count is then 0.
void AutoDownloadCheckModel::SelectCamera(int index) {
    if (!host_.HasCameraWindow() || !host_.IsFrameReady()) return;
    if (index < 0 || index >= host_.CameraCount()) return;
    camera_ = index + 1;
    FillFromCamera();
}

void AutoDownloadCheckModel::SelectFormat(int index) {
    if (index < 0 || static_cast<size_t>(index) >= kAutoDownloadFormats.size()) return;
    format_ = kAutoDownloadFormats[static_cast<size_t>(index)].code;
    host_.SetFileFormat(format_);
    // Choosing any format but QTIF clears raw Bayer save, in the settings, the cameras and the
    // check box. This comes before UpdateControls, which reads the setting to pick its branch.
    if (format_ != kFormatQtif) {
        KdxSettings s = host_.GetSettings();
        s.RawBayerSave = 0;
        host_.SetSettings(s);
        host_.ApplyRawBayerSave(0);
        controls_[kIdBayerSave].checked = false;
    }
    UpdateControls();
}

// Flips the state kept here instead of taking one from the window, so it has to run exactly once
// per click. The settings are read afresh so that other fields keep their current values.
void AutoDownloadCheckModel::StoreCheck(int id, int32_t KdxSettings::*field) {
    AutoDownloadControl& c = controls_[id];
    c.checked = !c.checked;
    KdxSettings s = host_.GetSettings();
    s.*field = c.checked ? 1 : 0;
    host_.SetSettings(s);
}

// Cases that change a setting break and reach UpdateControls at the end. The others return, either
// because no setting changed or because the function they call does its own refresh.
void AutoDownloadCheckModel::Click(int id) {
    auto it = controls_.find(id);
    if (it == controls_.end() || !it->second.enabled) return;
    switch (id) {
    case kIdAddCaption: StoreCheck(id, &KdxSettings::CaptionAddOnFilename); break;
    case kIdFileSequence: StoreCheck(id, &KdxSettings::FilenameAddSequenceNumber); break;
    case kIdCreateSubfolder: StoreCheck(id, &KdxSettings::CreateSubfolder); break;
    case kIdSameAsFilename: StoreCheck(id, &KdxSettings::SubfolderSameAsFilename); break;
    case kIdSubfolderSequence: StoreCheck(id, &KdxSettings::SubfolderAddSequenceNumber); break;
    case kIdSkipSave: StoreCheck(id, &KdxSettings::SaveStepOnOff); break;
    case kIdBayerSave:
        StoreCheck(id, &KdxSettings::RawBayerSave);
        host_.ApplyRawBayerSave(controls_[id].checked ? 1 : 0);
        break;
    case kIdInfoSave: {
        StoreCheck(id, &KdxSettings::TextEmbedding);
        const int on = controls_[id].checked ? 1 : 0;
        // Text embedding goes to all cameras present, not just the selected one; numbers without a
        // camera are skipped.
        for (int n = 1; n <= host_.CameraCount(); ++n)
            if (host_.HasCamera(n)) host_.SetTextEmbedding(n, on);
        break;
    }
    case kIdEditCaption:
        // The edited scene name of the chosen camera shows at once.
        host_.EditCaption(camera_);
        FillFromCamera();
        return;
    case kIdOption: host_.OpenFormatOptions(host_.GetFileFormat()); return;
    case kIdEditInfo: host_.EditInformation(); return;
    case kIdBrowse: {
        auto folder = host_.ChooseFolder(host_.GetSettings().SavePath, kBrowseFilter);
        if (!folder) return;
        // With an error code is_directory returns false on failure instead of throwing, so an
        // unreadable path is reported like one that doesn't exist.
        std::error_code ec;
        if (!std::filesystem::is_directory(*folder, ec)) {
            host_.MessageBoxes().Show("Folder doesn't exist !", kCaption, MB_OK | MB_ICONEXCLAMATION);
            return;
        }
        // Goes through EditText so that a chosen folder meets the same character check as a typed
        // one.
        EditText(kIdSavePath, *folder);
        return;
    }
    default: return;
    }
    UpdateControls();
}

void AutoDownloadCheckModel::EditText(int id, const std::string& text) {
    if (id != kIdSavePath && id != kIdSubfolderName && id != kIdCaption) return;
    AutoDownloadControl& c = controls_[id];
    c.text = id == kIdCaption ? text.substr(0, kCaptionLimit) : text;
    // The control already has the new text here; the settings and the camera are left alone until
    // the dialog is set up and a frame is ready.
    if (!setUp_ || !host_.HasCameraWindow() || !host_.IsFrameReady()) return;
    if (id == kIdSavePath) {
        KdxSettings s = host_.GetSettings();
        if (Refused(c, kPathChars, kPathRefused, s.SavePath)) return;
        s.SavePath = c.text;
        host_.SetSettings(s);
    } else if (id == kIdSubfolderName) {
        if (Refused(c, kNameChars, kSubfolderRefused, lastSubfolder_)) return;
        lastSubfolder_ = c.text;
        host_.SetCameraCaption(camera_, c.text);
    } else {
        // The camera is tested first, so without one a bad caption brings up no message.
        if (!host_.HasCamera(camera_) || Refused(c, kNameChars, ForbiddenCaptionMessage().c_str(), lastCaption_)) return;
        lastCaption_ = c.text;
        host_.SetSceneName(camera_, c.text);
        FillFromCamera();
    }
}

// Expects the new text already in the control. On refusal it restores the accepted text and
// returns true, and the caller must then store nothing.
bool AutoDownloadCheckModel::Refused(AutoDownloadControl& c, const char* chars, const char* message,
                                     const std::string& accepted) {
    if (!HasAny(c.text, chars)) return false;
    host_.MessageBoxes().Show(message, kCaption, MB_OK | MB_ICONERROR);
    c.text = accepted;
    return true;
}

void AutoDownloadCheckModel::SkipCountDone(const std::string& text) {
    AutoDownloadControl& c = controls_[kIdSkipCount];
    c.text = text;
    // -1 stands for no valid count. An empty text, "-3" and "2a" all keep it, since only plain
    // digits are parsed.
    int64_t count = -1;
    const bool digits = !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
    if (digits) {
        // A number too large for a count is no count.
        auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), count);
        // INT32_MAX itself is refused because one is added before storing: 2147483646 is the
        // largest count that can pass this test.
        if (ec != std::errc() || end != text.data() + text.size() || count >= INT32_MAX) count = -1;
    }
    KdxSettings s = host_.GetSettings();
    // Digits typed while the camera is absent stay in the edit without a message; other text still
    // goes on to the error below.
    if (digits && !host_.HasCamera(camera_)) return;
    if (count < 0 || count > host_.GetInnerTotalFrame(camera_)) {
        host_.MessageBoxes().Show("Skip Save error !", kCaption, MB_OK);
        c.text = std::to_string(static_cast<int64_t>(s.SaveStep) - 1);
        return;
    }
    // The reverse of the shown value: a count of 4 is stored as a SaveStep of 5, and 0 as 1.
    s.SaveStep = static_cast<int32_t>(count + 1);
    host_.SetSettings(s);
}

// Only QTIF and RAWW need a check; any other format ends the dialog at once. The device type of
// camera 1 decides for all cameras.
int AutoDownloadCheckModel::Ok() {
    const bool qtif = format_ == kFormatQtif;
    const bool raww = host_.GetFileFormat() == kFormatRaww;
    if (!qtif && !raww) return 1;
    const char* refusal = nullptr;
    if (!host_.HasCamera(1)) {
        refusal = "File save error !";
    } else {
        const int32_t type = host_.CameraDeviceType(1);
        if (qtif && !SupportsQtif(type))
            refusal = "This camera is not supporting QTIF Format.";
        else if (raww && RefusesRaww(type))
            refusal = "This camera is not supporting RAWW Format.";
    }
    if (!refusal) return 1;
    host_.MessageBoxes().Show(refusal, kCaption, MB_OK | MB_ICONEXCLAMATION);
    return 0;
}

}  // namespace kdx::viewer
