// The Recording Option dialog's rules without widgets: loop recording,
// partition auto increment, stopping after the last partition, automatic
// download with its alert, and which cameras take part in the automatic
// download. OK checks the choices, stores them in the settings and hands
// them to the camera window.
#pragma once

#include <string>
#include <vector>

namespace kdx::viewer {

class CameraPopupPath;
class MessageBoxService;

class RecordingOptionLogic {
public:
    // The five check boxes.
    struct Checks {
        int loopRecord = 0;
        int autoIncrement = 0;
        int stopAfterLast = 0;
        int autoDownload = 0;
        int alert = 0;
    };

    // Takes the settings, the camera count and whether the memory is
    // partitioned; `cameraNo` is the page's camera (0 = all cameras).
    void Prepare(int cameraNo, CameraPopupPath& path);

    const Checks& Initial() const { return initial_; }
    // The automatic-download check boxes are offered for these cameras.
    bool Permitted() const { return permission_ != 0; }
    bool Partitioned() const { return partitioned_; }
    int CameraCount() const { return cameraCount_; }

    // Enabled states by the check boxes' current ticks.
    bool LoopEnabled(const Checks& c) const { return c.autoDownload != 0 || partitioned_; }
    bool LoopEnabledAtStart() const { return windowAutoDownload_ != 0 || partitioned_; }
    bool AlertEnabled(const Checks& c) const { return c.autoDownload != 0; }
    bool AutoIncrementEnabled() const { return partitioned_; }
    bool StopAfterLastEnabled(const Checks& c) const {
        return partitioned_ && c.loopRecord != 0 && c.autoIncrement != 0;
    }
    bool ListEnabled() const { return cameraCount_ > 1; }

    // Per camera (entry i for camera i + 1): 1 download, 0 not.
    const std::vector<int>& Selection() const { return selection_; }
    // Sets the camera a row names ("Camera %03d", any case); false when the
    // text names none.
    bool SetSelection(const std::string& rowText, int value);
    static std::string RowName(int camera);
    static const char* SelectText(int value) { return value ? "Download" : "Not"; }

    // OK: asks the warnings the choices call for; true when the options
    // were stored and the dialog ends, false when it stays open.
    bool Ok(const Checks& c, MessageBoxService& boxes, CameraPopupPath& path);

private:
    Checks initial_;
    int permission_ = 0;
    int windowAutoDownload_ = 0;
    bool partitioned_ = false;
    int cameraCount_ = 0;
    std::vector<int> selection_;
};

}  // namespace kdx::viewer
