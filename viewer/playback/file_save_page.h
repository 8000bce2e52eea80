// CKDXPropFileSave: the "Data Save" page of the control sheet (template
// 108). A thin form over FileSavePageLogic: it builds the controls (each
// named by its id), shows what the logic says, runs the format option
// dialogs and the save engine, and draws the Save button's state caption
// with its timers 4 and 5.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "viewer/playback/file_save_page_logic.h"
#include "viewer/playback/save_engine.h"
#include "viewer/shell/kit_property_sheet.h"

class QDialog;
class QTimer;

namespace kdx::viewer {
class ApplyEdit;
class DataComboBox;
class StateTextButton;
}  // namespace kdx::viewer

class CKDXPropFileSave : public kdx::viewer::PropertyPage {
    Q_OBJECT
public:
    // What the page reaches the viewer through; without them every control
    // stays disabled.
    struct Services {
        kdx::viewer::FileSavePageHost* page = nullptr;
        kdx::viewer::SaveEngineHost* engine = nullptr;
        KdxSaveDefaults* options = nullptr;
        // Runs a dialog modally (tests answer it without an event loop).
        std::function<int(QDialog&)> runModal;
        // The folder picker, starting at the folder; none when cancelled.
        std::function<std::optional<std::string>(const std::string&)> browse;
        // The dialogs the page opens (Information Save, Comment, Caption
        // Editor with the edited names, graph window) and the page's
        // activation effects on the camera window.
        std::function<void()> editInfo, showComment, showGraph;
        std::function<std::optional<std::vector<std::string>>()> editCaptions;
        std::function<void(bool active)> activated;
    };

    static constexpr int kTimerDownloading = 4;
    static constexpr int kTimerSetup = 5;

    explicit CKDXPropFileSave(QWidget* parent = nullptr);
    ~CKDXPropFileSave() override;

    void SetServices(Services services);
    kdx::viewer::FileSavePageLogic* Logic() { return logic_.get(); }

    void UpdateCameraSettings();
    bool OnSetActive() override;
    bool OnKillActive() override;
    int Activations() const { return activations_; }

    // The Save button (control 1061) and the Option button (1170).
    void OnSave();
    void OnOption();
    // The Save button's caption while the engine runs; the page's timers
    // keep it drawn.
    void SetSaveButtonState(kdx::viewer::SaveButtonState state);
    bool TimerActive(int id) const;

private:
    void Build();
    void Render();
    int RunModal(QDialog& dialog);

    Services services_;
    std::unique_ptr<kdx::viewer::FileSavePageLogic> logic_;
    std::unique_ptr<kdx::viewer::FileSavePageHost> idleHost_;
    int activations_ = 0;
    bool rendering_ = false;
    kdx::viewer::DataComboBox* cameras_ = nullptr;
    kdx::viewer::DataComboBox* formats_ = nullptr;
    kdx::viewer::StateTextButton* save_ = nullptr;
    QTimer* downloadingTimer_ = nullptr;
    QTimer* setupTimer_ = nullptr;
};
