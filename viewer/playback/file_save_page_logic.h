// The Data Save page's rules without widgets: what each control shows and
// whether it is enabled, the checks of the typed entries, and where each
// change is stored (the settings, the application's format and options, the
// cameras' scene names and the camera window's sub-folder names).
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "viewer/shell/kdx_settings.h"
#include "viewer/shell/save_defaults.h"

class CZvcDataFromCamera;

namespace kdx::viewer {

// Control ids of the page (template 108).
namespace file_save {
inline constexpr int kCameraList = 1000;
inline constexpr int kShowInfo = 1097;
inline constexpr int kShowComment = 1398;
inline constexpr int kShowTrva = 1399;
inline constexpr int kSavePath = 1173;
inline constexpr int kBrowse = 1055;
inline constexpr int kSceneName = 1154;
inline constexpr int kAddCaption = 1153;
inline constexpr int kEditCaptions = 1110;
inline constexpr int kFileSequence = 1175;
inline constexpr int kCreateSubfolder = 1152;
inline constexpr int kSubfolder = 1174;
inline constexpr int kSameAsFilename = 1124;
inline constexpr int kSubfolderSequence = 1172;
inline constexpr int kSkipSave = 1479;
inline constexpr int kSkipFrames = 1480;
inline constexpr int kFormatList = 1001;
inline constexpr int kOption = 1170;
inline constexpr int kBayerSave = 1180;
inline constexpr int kCursorSave = 1181;
inline constexpr int kInfoSave = 1294;
inline constexpr int kEditInfo = 1391;
inline constexpr int kSave = 1061;
// Hidden radio buttons mirroring the format: BMP, TIFF, JPEG, RAW, AVI.
inline constexpr int kRadioBmp = 1057;
inline constexpr int kRadioTiff = 1058;
inline constexpr int kRadioJpeg = 1059;
inline constexpr int kRadioRaw = 1060;
inline constexpr int kRadioAvi = 1056;
inline constexpr int kSceneNameLimit = 64;
// The camera parameter that switches raw Bayer saving.
inline constexpr int kParamBayerSave = 27;
}  // namespace file_save

enum class PageMessageIcon { None, Stop, Exclamation };

// What the page needs of the viewer around it.
class FileSavePageHost {
public:
    virtual ~FileSavePageHost() = default;
    virtual KdxSettings GetSettings() = 0;
    virtual void SetSettings(const KdxSettings& settings) = 0;
    virtual int GetFileFormat() = 0;
    virtual void SetFileFormat(int format) = 0;
    virtual int CameraCount() = 0;
    // A camera window exists; its panes are made.
    virtual bool HasCameraFrame() = 0;
    virtual bool PanesReady() = 0;
    virtual bool MultiDisplay() = 0;
    // The camera shown in a one-camera display.
    virtual int ShownCamera() = 0;
    virtual CZvcDataFromCamera* GetCamera(int n) = 0;
    virtual std::string GetCameraCaption(int n) = 0;
    virtual void SetCameraCaption(int n, const std::string& caption) = 0;
    virtual bool InfoTextShown() = 0;
    virtual void RefreshInfoText(int show) = 0;
    virtual bool ApplyCameraParameterAll(int id, int value) = 0;
    virtual void ShowAllCameras() = 0;
    virtual void ShowSingleCamera(int n) = 0;
    virtual void SetViewMode(int mode) = 0;
    virtual void DispatchPlayCommand(unsigned code, int a, int b, int c) = 0;
    // The camera records TRVA data, or an analog board is open.
    virtual bool GraphDataAvailable(int camera) = 0;
    virtual void ShowMessage(const std::string& text, PageMessageIcon icon) = 0;
    // The folder exists (a drive root counts as existing).
    virtual bool FolderExists(const std::string& path) = 0;
};

struct PageControl {
    bool enabled = false;
    bool visible = true;
    bool checked = false;
    std::string text;
};

struct CameraListEntry {
    std::string label;
    int camera;  // 0: all cameras
};

class FileSavePageLogic {
public:
    explicit FileSavePageLogic(FileSavePageHost& host) : host_(host) {}

    // Fills the camera list, refreshes every control; the page is then
    // initialised (the edit handlers act only from then on).
    void OnInitDialog();
    void UpdateCameraSettings();
    void UpdateControls();

    const std::vector<CameraListEntry>& CameraEntries() const { return cameras_; }
    int CameraSelection() const { return cameraSel_; }
    // The format list's entry of the format (-1 when the list lacks it).
    int FormatSelection() const { return formatSel_; }
    const PageControl& Control(int id) const;

    // ---- Handlers ----
    void OnCameraSelect(int index);
    void OnSavePathChange(const std::string& text);
    void OnSceneNameChange(const std::string& text);
    void OnSubfolderChange(const std::string& text);
    void OnSkipFramesDone(const std::string& text);
    void OnCheck(int id, bool checked);
    void OnFormatSelect(int index);
    void OnFormatRadio(int id);
    // The folder the picker chose (none when cancelled).
    void OnBrowse(const std::optional<std::string>& chosen);
    // After the Caption Editor: the cameras' scene names are set.
    void OnCaptionsEdited(const std::vector<std::string>& names);
    // The camera the page acts on: camera 1 in an all-camera display,
    // else the shown camera (0 when none).
    int CurrentCamera();
    // The camera of the selected list entry (with one camera, camera 1).
    int SelectedCamera() const;

private:
    PageControl& Set(int id) { return controls_[id]; }
    bool Ready() { return initialised_ && host_.PanesReady(); }
    void StoreSetting(int id, bool checked);

    FileSavePageHost& host_;
    bool initialised_ = false;
    std::vector<CameraListEntry> cameras_;
    int cameraSel_ = -1;
    int formatSel_ = -1;
    std::string previousScene_;
    std::string previousSubfolder_;
    std::map<int, PageControl> controls_;
};

}  // namespace kdx::viewer
