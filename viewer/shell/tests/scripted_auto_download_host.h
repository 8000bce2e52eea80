// An application and camera window for the automatic-download dialogs'
// tests: settings, cameras and what the dialog did, all open to the test.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "viewer/shell/auto_download_dlg_logic.h"
#include "viewer/shell/ui_services.h"

namespace kdx::viewer {

// Stands in for the real host with plain public fields: setters write the fields that getters
// read, so a test prepares state before the dialog logic runs and inspects it afterwards. Cameras
// are numbered from 1; the maps use that number as key, while `types` is indexed from 0.
class ScriptedCheckHost : public AutoDownloadCheckHost {
public:
    KdxSettings GetSettings() const override { return settings; }
    void SetSettings(const KdxSettings& s) override { settings = s; }
    int32_t GetFileFormat() const override { return fileFormat; }
    void SetFileFormat(int32_t f) override { fileFormat = f; }
    // One flag answers this and IsFrameReady, so a window whose frame is not ready cannot be set
    // up here.
    bool HasCameraWindow() const override { return window; }
    bool IsFrameReady() const override { return window; }
    int CameraCount() const override { return static_cast<int>(types.size()); }
    bool HasCamera(int n) const override { return n >= 1 && n <= CameraCount(); }
    // A number outside 1..CameraCount() throws std::out_of_range; 0 does too, because -1 becomes a
    // huge index.
    int32_t CameraDeviceType(int n) override { return types.at(static_cast<size_t>(n - 1)); }
    // Reading through operator[] adds an empty entry for a camera not yet in the map.
    std::string GetSceneName(int n) override { return scenes[n]; }
    void SetSceneName(int n, const std::string& name) override { scenes[n] = name; }
    int64_t GetInnerTotalFrame(int) override { return innerTotal; }
    void SetTextEmbedding(int n, int on) override { embedding[n] = on; }
    std::string GetCameraCaption(int n) override { return subfolders[n]; }
    void SetCameraCaption(int n, const std::string& name) override { subfolders[n] = name; }
    // Values are appended, so a test sees how often and in which order this was called.
    void ApplyRawBayerSave(int on) override { bayerApplied.push_back(on); }
    // The caption editor: the camera it was opened for, and the scene name
    // it gives that camera (none when `editedName` is empty).
    void EditCaption(int camera) override {
        edited = camera;
        if (!editedName.empty()) scenes[camera] = editedName;
    }
    // The first argument is ignored; an unset `chosenFolder` means that no folder was chosen.
    std::optional<std::string> ChooseFolder(const std::string&, const std::string& filter) override {
        chooserFilter = filter;
        return chosenFolder;
    }
    bool HasFormatOptions(int32_t) const override { return true; }
    void OpenFormatOptions(int32_t format) override { optionsOpened = format; }
    void EditInformation() override { ++informationEdits; }
    MessageBoxService& MessageBoxes() override { return boxes; }

    KdxSettings settings;
    int32_t fileFormat = 2;
    bool window = true;
    // The length of this list is the camera count.
    std::vector<int32_t> types{21, 21};
    std::map<int, std::string> scenes, subfolders;
    std::map<int, int> embedding;
    int64_t innerTotal = 100;
    std::vector<int> bayerApplied;
    int edited = 0;
    std::string editedName;
    std::optional<std::string> chosenFolder;
    std::string chooserFilter;
    int32_t optionsOpened = 0;
    int informationEdits = 0;
    ScriptedMessageBox boxes;
};

}  // namespace kdx::viewer
