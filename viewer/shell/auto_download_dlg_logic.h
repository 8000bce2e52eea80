// The two automatic-download dialogs without their windows: Auto Download
// Setup (the switch of the attached cameras' class) and Auto Download Check
// (where and how each camera's recording is saved). Every choice is stored
// the moment it is made; the dialogs in auto_download_dlg.h only show the
// control states kept here and pass the user's actions in, by control id.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "viewer/playback/save_engine.h"
#include "viewer/shell/folder_dialogs.h"
#include "viewer/shell/kdx_settings.h"

namespace kdx::viewer {

class MessageBoxService;

// State of one control: what the dialog shows.
struct AutoDownloadControl {
    bool enabled = false;
    bool shown = true;
    bool checked = false;
    std::string text;
};

// ---- Auto Download Setup ----

constexpr int kIdSetupPci = 1120;
constexpr int kIdSetupBrenta = 1121;
constexpr int kIdSetupOther = 1122;

class AutoDownloadSetupModel {
public:
    AutoDownloadSetupModel(uint32_t deviceType, const KdxSettings& settings);
    const AutoDownloadControl& Control(int id) const { return controls_.at(id); }
    void SetCheck(int id, bool checked);
    // OK: the three check states into the settings.
    void StoreInto(KdxSettings& settings) const;

private:
    std::map<int, AutoDownloadControl> controls_;
};

// ---- Auto Download Check ----

constexpr int kIdCameraList = 1000;
constexpr int kIdFormatList = 1001;
constexpr int kIdSavePath = 1173;
constexpr int kIdBrowse = 1055;
constexpr int kIdCaption = 1154;
constexpr int kIdAddCaption = 1153;
constexpr int kIdEditCaption = 1110;
constexpr int kIdFileSequence = 1175;
constexpr int kIdCreateSubfolder = 1152;
constexpr int kIdSubfolderName = 1174;
constexpr int kIdSameAsFilename = 1124;
constexpr int kIdSubfolderSequence = 1172;
constexpr int kIdOption = 1170;
constexpr int kIdBayerSave = 1180;
constexpr int kIdInfoSave = 1294;
constexpr int kIdEditInfo = 1391;
constexpr int kIdSkipSave = 1479;
constexpr int kIdSkipCount = 1480;

// Save formats and their codes, in list order.
struct AutoDownloadFormat {
    const char* text;
    int32_t code;
};
constexpr std::array<AutoDownloadFormat, 8> kAutoDownloadFormats{{
    {" BMP", 1}, {" TIFF", 2}, {" JPEG", 3}, {" PNG", 12}, {" RAW", 4}, {" RAWW", 11}, {" AVI", 9}, {" QTIF", 13},
}};

// What the dialog reaches: the application, the camera window and the
// cameras' recordings, and the windows it opens.
class AutoDownloadCheckHost {
public:
    virtual ~AutoDownloadCheckHost() = default;
    virtual KdxSettings GetSettings() const = 0;
    virtual void SetSettings(const KdxSettings& settings) = 0;
    virtual int32_t GetFileFormat() const = 0;
    virtual void SetFileFormat(int32_t format) = 0;

    virtual bool HasCameraWindow() const = 0;
    // The camera window's frame-ready flag.
    virtual bool IsFrameReady() const = 0;
    virtual int CameraCount() const = 0;
    virtual bool HasCamera(int n) const = 0;
    // Camera n's device type as its parameter record holds it.
    virtual int32_t CameraDeviceType(int n) = 0;
    virtual std::string GetSceneName(int n) = 0;
    virtual void SetSceneName(int n, const std::string& name) = 0;
    virtual int64_t GetInnerTotalFrame(int n) = 0;
    virtual void SetTextEmbedding(int n, int on) = 0;
    // The camera window's sub-folder name of camera n.
    virtual std::string GetCameraCaption(int n) = 0;
    virtual void SetCameraCaption(int n, const std::string& name) = 0;
    // Raw Bayer save for the cameras of the camera window.
    virtual void ApplyRawBayerSave(int on) = 0;

    // The caption editor; the folder chooser (the chosen folder, nothing on
    // cancel); the options of a save format (false when it has none).
    virtual void EditCaption(int camera) = 0;
    virtual std::optional<std::string> ChooseFolder(const std::string& initial, const std::string& filter) = 0;
    virtual bool HasFormatOptions(int32_t format) const = 0;
    virtual void OpenFormatOptions(int32_t format) = 0;
    // The Information Save dialog: what the saved pictures carry as text.
    virtual void EditInformation() = 0;
    virtual MessageBoxService& MessageBoxes() = 0;
};

class AutoDownloadCheckModel {
public:
    static constexpr const char* kBrowseFilter = kSaveFolderFilter;

    explicit AutoDownloadCheckModel(AutoDownloadCheckHost& host);

    // Opening: the lists filled, the dialog filled from camera 1.
    void Open();

    const AutoDownloadControl& Control(int id) const { return controls_.at(id); }
    // The camera list's entries and the selected camera (1-based).
    const std::vector<std::string>& CameraEntries() const { return cameraEntries_; }
    int SelectedCamera() const { return camera_; }
    // The format list's selected entry (its index in kAutoDownloadFormats),
    // -1 when the format is none of them.
    int SelectedFormatIndex() const;

    void SelectCamera(int index);
    void SelectFormat(int index);
    // A click on a check box or a button ("Edit", "Brows...", "Option",
    // "Edit Info").
    void Click(int id);
    // A changed text of the save path, sub-folder name or caption.
    void EditText(int id, const std::string& text);
    // The count edit lost the focus with this text.
    void SkipCountDone(const std::string& text);
    void SetSkipCountText(const std::string& text) { controls_[kIdSkipCount].text = text; }

    // OK: 1 when the dialog ends, 0 when a message keeps it open.
    int Ok();

    void UpdateControls();

private:
    bool Active() const;
    void FillFromCamera();
    void StoreCheck(int id, int32_t KdxSettings::*field);
    // A text holding one of `chars`: the message shown and the last
    // accepted text back in the edit.
    bool Refused(AutoDownloadControl& c, const char* chars, const char* message, const std::string& accepted);

    AutoDownloadCheckHost& host_;
    std::map<int, AutoDownloadControl> controls_;
    std::vector<std::string> cameraEntries_;
    int camera_ = 1;
    int32_t format_;
    std::string lastCaption_;
    std::string lastSubfolder_;
    bool setUp_ = false;
};

}  // namespace kdx::viewer
