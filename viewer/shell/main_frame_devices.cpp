// The main window's devices and tools: the analog input board it keeps
// open, the piezo stage bar, and the modeless pixel-defects tool whose
// readouts the camera window feeds through it.
#include <algorithm>

#include <QTimer>

#include "viewer/camera/camera_frame.h"
#include "viewer/shell/aux_bars.h"
#include "viewer/shell/kdx_app.h"
#include "viewer/shell/main_frame.h"
#include "viewer/shell/ui_services.h"

// ---- Pixel-defects tool ----

void CMainFrame::OnPixelDefectsTool() {
    if (!cameraFrame_ || !pixelToolFactory_) return;
    if (cameraFrame_->IsMultiDisplay()) {
        MessageBoxes().Show("Can't open dialog at Multiview mode.", "error !",
                            kdx::viewer::MB_OK | kdx::viewer::MB_ICONEXCLAMATION);
        return;
    }
    if (pixelTool_ && pixelTool_->IsOpen()) {
        pixelTool_->Close();
        SetPixelToolActive(FALSE);
        return;
    }
    pixelTool_ = pixelToolFactory_(cameraFrame_->GetCameraNo());
    pixelToolActive_ = pixelTool_ != nullptr;
}

void CMainFrame::SetPixelToolActive(BOOL active) {
    if (active) {
        pixelToolActive_ = pixelTool_ != nullptr;
        return;
    }
    pixelToolActive_ = false;
    // The tool may be asking from its own close handler: it goes once that
    // has returned.
    if (pixelTool_) {
        std::shared_ptr<kdx::viewer::PixelDefectsTool> closing(std::move(pixelTool_));
        QTimer::singleShot(0, this, [closing] {});
    }
}

int CMainFrame::PixelToolShowCursorImage(int x, int y) {
    return pixelToolActive_ && pixelTool_ ? pixelTool_->ShowCursorImage(x, y) : 0;
}

int CMainFrame::PixelToolShowCursorImageRaw(int x, int y) {
    return pixelToolActive_ && pixelTool_ ? pixelTool_->ShowCursorImageRaw(x, y) : 0;
}

int CMainFrame::PixelToolShowPixelValue(uint32_t rgb) {
    return pixelToolActive_ && pixelTool_ ? pixelTool_->ShowPixelValue(rgb) : 0;
}

int CMainFrame::PixelToolShowPixelValue16(int r, int g, int b) {
    return pixelToolActive_ && pixelTool_ ? pixelTool_->ShowPixelValue16(r, g, b) : 0;
}

// ---- Analog input board ----

void CMainFrame::OnAnalogBoardOpen() {
    if (analogBoard_ || !boardServices_.runOpenDialog || !boardServices_.create) return;
    kdx::viewer::AnalogBoardChoice choice;
    if (!boardServices_.runOpenDialog(choice)) return;
    if (choice.kind != kdx::viewer::kInterfaceBoard && choice.kind != kdx::viewer::kContecBoard) return;
    for (std::string& name : choice.names)
        if (name.size() > kdx::viewer::kMaxBoardNameLength) name.resize(kdx::viewer::kMaxBoardNameLength);
    // The board count says how many names the board reads.
    choice.boardCount = std::clamp(choice.boardCount, 0, static_cast<int>(choice.names.size()));
    std::unique_ptr<kdx::viewer::CKDXAnalogBoard> board = boardServices_.create(choice);
    // A board that does not open or set up is dropped without a message.
    if (!board || !board->Open()) return;
    if (!board->Setup()) {
        board->Close();
        return;
    }
    KeepAnalogBoard(std::move(board), choice.kind);
    // Remembered as the kind of board opened last from the menu.
    KdxSettings settings = app_.GetSettings();
    settings.OpendAnalogBoard = choice.kind;
    app_.SetSettings(settings);
}

void CMainFrame::KeepAnalogBoard(std::unique_ptr<kdx::viewer::CKDXAnalogBoard> board, int kind) {
    analogBoard_ = std::move(board);
    analogBoardKind_ = kind;
}

void CMainFrame::CloseAnalogBoard() {
    if (!analogBoard_) return;
    analogBoard_->Close();
    analogBoard_.reset();
    analogBoardKind_ = 0;
}

int CMainFrame::SaveAnalogBoardWaveData(const std::string& folder, const std::string& name, int recordRate,
                                        int first, int last, int step) {
    return analogBoard_ ? analogBoard_->SaveWaveDataFiles(folder, name, recordRate, first, last, step) : 0;
}

BOOL CMainFrame::OpenContecBoardAuto() {
    // Only with the CONTEC library found at start-up; the kind of board
    // the user opened last from the menu does not matter here (nor does
    // this automatic open change it).
    if (!(app_.GetSettings().AvailableAnalogBoards & kdx::viewer::kContecBoard)) return FALSE;
    if (analogBoard_ && analogBoardKind_ != kdx::viewer::kContecBoard) CloseAnalogBoard();
    if (!analogBoard_) {
        if (!boardServices_.create) return FALSE;
        kdx::viewer::AnalogBoardChoice choice;
        choice.kind = kdx::viewer::kContecBoard;
        choice.boardCount = 1;
        choice.names = {"AIO000"};
        std::unique_ptr<kdx::viewer::CKDXAnalogBoard> board = boardServices_.create(choice);
        if (!board || !board->Open()) return FALSE;
        KeepAnalogBoard(std::move(board), kdx::viewer::kContecBoard);
    }
    return analogBoard_->AutoSetup() ? TRUE : FALSE;
}

// ---- Piezo stage bar ----

void CMainFrame::SetPiezoBarState(int state) {
    if (!piezoBar_) return;
    // Run states need the piezo option.
    if ((state == 1 || state == 2) && app_.GetSettings().PiezoWord == 0) return;
    piezoBar_->SetState(state);
}

void CMainFrame::SelectPiezoSettings(int slot) {
    if (!piezoBar_) return;
    if (app_.GetSettings().PiezoBoardPresent)
        piezoBar_->SelectSettings(slot);
    else
        piezoBar_->EnableControls(false);
}

static_assert(CKDXPiezoBar::kParamCount == 11);

void CMainFrame::SetPiezoBarParams(const std::array<int, 11>& params) {
    if (piezoBar_) piezoBar_->SetParams(params);
}

void CMainFrame::ShowPiezoBar(BOOL show) {
    if (piezoBar_) piezoBar_->setVisible(show != 0);
}
