// CKDXPropFileOpen: the "File Viewer" page of the control sheet (template
// 105). A thin form over FileViewerPageLogic: it builds the controls (each
// named by its id), shows what the logic says of the active viewer window
// and runs the dialogs the page opens (format options, Information Save,
// Comment, Image dialog, Select Device).
#pragma once

#include <functional>
#include <memory>

#include "viewer/playback/file_viewer_page_logic.h"
#include "viewer/shell/kit_property_sheet.h"

class QDialog;
class QLineEdit;
class QSlider;

namespace kdx::viewer {
class DataComboBox;
}  // namespace kdx::viewer

class CKDXPropFileOpen : public kdx::viewer::PropertyPage {
    Q_OBJECT
public:
    // What the page reaches the viewer through; without a host every
    // viewer control stays disabled.
    struct Services {
        kdx::viewer::FileViewerPageHost* host = nullptr;
        // The application's OpenDML AVI options (the AVI option without
        // AVI divide edits them).
        KdxSaveDefaults* appOptions = nullptr;
        // The AviDivide setting.
        std::function<int()> aviDivide;
        // Runs a dialog modally (tests answer it without an event loop).
        std::function<int(QDialog&)> runModal;
        // Information Save, Comment and Image dialog.
        std::function<void()> editInfo, showComment;
        // The Image dialog with the apply-to-all state, given back.
        std::function<void(int& applyToAll)> rotate;
        // Select Device over the offered graph source bits; false when
        // cancelled, else the chosen bits.
        std::function<bool(int& bits)> selectDevice;
    };

    explicit CKDXPropFileOpen(QWidget* parent = nullptr);
    ~CKDXPropFileOpen() override;

    void SetServices(Services services);
    kdx::viewer::FileViewerPageLogic* Logic() { return logic_.get(); }

    // Re-reads the whole page from the active viewer window.
    void UpdateFileInfo();
    int FileInfoUpdates() const { return fileInfoUpdates_; }
    void EnableControls();
    bool OnSetActive() override;
    bool OnKillActive() override;

    // The Option button (control 1170).
    void OnOption();
    int ApplyToAll() const { return applyToAll_; }

private:
    void Build();
    void Render();
    int RunModal(QDialog& dialog);

    Services services_;
    std::unique_ptr<kdx::viewer::FileViewerPageHost> idleHost_;
    std::unique_ptr<kdx::viewer::FileViewerPageLogic> logic_;
    int fileInfoUpdates_ = 0;
    int applyToAll_ = 0;
    bool rendering_ = false;
    kdx::viewer::DataComboBox* formats_ = nullptr;
    QSlider* bitOffset_ = nullptr;
    QLineEdit* skipFrames_ = nullptr;
};
