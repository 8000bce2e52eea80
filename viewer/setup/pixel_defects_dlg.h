// The modeless pixel-defects tool's window: the controls of template 196
// over PixelDefectsLogic, bound to a camera of the application and to the
// camera window's single view. The main window makes one for each opening;
// the collected points live in a list the main window's factory keeps, so
// they survive closing and reopening.
#pragma once

#include <QDialog>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "viewer/setup/pixel_defects_dlg_logic.h"
#include "viewer/shell/main_frame_services.h"

class CKDXApp;
class CMainFrame;
class QTreeWidget;

namespace kdx::viewer {

class CKDXPixelDefectsDlg : public QDialog, public PixelDefectsTool {
public:
    static constexpr int kTemplateId = 196;

    // `points` is the list kept between openings.
    CKDXPixelDefectsDlg(CKDXApp& app, CMainFrame& main, std::shared_ptr<std::vector<uint32_t>> points);
    ~CKDXPixelDefectsDlg() override;

    // Builds the controls, binds camera 1 and shows the window.
    void OnInitDialog();
    int SetCamera(int camera) { return logic_->SetCamera(camera); }
    const PixelDefectsLogic& Logic() const { return *logic_; }

    // Picks the file of a file command (empty: cancelled); a file dialog
    // unless a test sets its own.
    std::function<std::string(bool save)> chooseFile;

    // PixelDefectsTool
    void Close() override;
    bool IsOpen() const override { return open_; }
    int ShowCursorImage(int x, int y) override;
    int ShowCursorImageRaw(int x, int y) override;
    int ShowPixelValue(uint32_t rgb) override;
    int ShowPixelValue16(int r, int g, int b) override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    class Host;
    void Refresh();
    void RebuildRows();
    void SetText(int id, const std::string& text);
    void RunFile(bool save, const std::function<void(const std::string&)>& action);
    // The magnifier and centre readout of a cursor move, at most once every
    // 60 ms of each entry point's own tick.
    int ShowCursor(int x, int y, bool raw, std::optional<uint64_t>& tick);
    void ShowCentre(const DisplayPicture& picture, bool raw);
    void ShowMagnifier(int box, const DisplayPicture& picture, int x, int y, uint32_t pen);

    CMainFrame& main_;
    std::shared_ptr<std::vector<uint32_t>> kept_;
    std::unique_ptr<Host> host_;
    std::unique_ptr<PixelDefectsLogic> logic_;
    QTreeWidget* list_ = nullptr;
    bool open_ = false;
    std::optional<uint64_t> cursorTick_, rawCursorTick_, centreTick_;
    std::vector<uint8_t> picture_;  // the camera's display picture of the last cursor move
    size_t shownRows_ = static_cast<size_t>(-1);
};

// The factory the main window opens the tool with.
PixelDefectsToolFactory MakePixelDefectsToolFactory(CKDXApp& app, CMainFrame& main);

}  // namespace kdx::viewer
