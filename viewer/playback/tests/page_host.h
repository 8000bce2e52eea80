// The viewer around the Data Save page in tests: settings, format and
// sub-folder names held here, cameras given by the test, and every message
// and camera-wide parameter kept.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "recording_container/tests/support/scripted_container.h"
#include "viewer/playback/file_save_page_logic.h"

namespace kdx::viewer::test {

using zvctest::ScriptedContainer;

// Answers the save page from public fields that a test sets beforehand, and logs what the page
// does in lists the test reads afterwards. The setters write the same fields the getters read, so
// the page sees its own changes on the next call. Requests that play no part in these tests do
// nothing or answer false.
class PageHost : public FileSavePageHost {
public:
    KdxSettings settings;
    int format = 1;
    // Borrowed pointers, camera n at index n - 1; the test must keep the recordings alive for as
    // long as the page may ask for them.
    std::vector<ScriptedContainer*> cameras;
    bool frame = true;
    bool multi = false;
    int shown = 1;
    // Serves cameras 1 to 64; at() throws for a number outside that range, so a wrong camera
    // number fails the test.
    std::vector<std::string> captions = std::vector<std::string>(64);
    std::vector<std::pair<int, int>> applied;  // (id, value) to all cameras
    std::vector<std::string> messages;
    std::vector<std::string> calls;
    bool exists = true;

    KdxSettings GetSettings() override { return settings; }
    void SetSettings(const KdxSettings& s) override { settings = s; }
    int GetFileFormat() override { return format; }
    void SetFileFormat(int f) override { format = f; }
    int CameraCount() override { return static_cast<int>(cameras.size()); }
    bool HasCameraFrame() override { return frame; }
    bool PanesReady() override { return frame; }
    bool MultiDisplay() override { return multi; }
    int ShownCamera() override { return shown; }
    CZvcDataFromCamera* GetCamera(int n) override {
        return n >= 1 && n <= CameraCount() ? cameras[static_cast<size_t>(n - 1)] : nullptr;
    }
    std::string GetCameraCaption(int n) override { return captions.at(static_cast<size_t>(n - 1)); }
    void SetCameraCaption(int n, const std::string& c) override { captions.at(static_cast<size_t>(n - 1)) = c; }
    bool InfoTextShown() override { return false; }
    void RefreshInfoText(int) override {}
    bool ApplyCameraParameterAll(int id, int value) override {
        applied.emplace_back(id, value);
        return true;
    }
    // Changes the mode as well as logging it, so MultiDisplay agrees with the last switch; calls
    // keeps the order of the switches.
    void ShowAllCameras() override {
        multi = true;
        calls.push_back("all");
    }
    void ShowSingleCamera(int n) override {
        multi = false;
        shown = n;
        calls.push_back("single " + std::to_string(n));
    }
    void SetViewMode(int) override {}
    void DispatchPlayCommand(unsigned, int, int, int) override {}
    bool GraphDataAvailable(int) override { return false; }
    void ShowMessage(const std::string& text, PageMessageIcon) override { messages.push_back(text); }
    bool FolderExists(const std::string&) override { return exists; }
};

}  // namespace kdx::viewer::test
