/*
 * Connects the main window to one concrete analog board. MakeAnalogBoardServices supplies a
 * factory that turns the chosen kind into a ViewerAnalogBoard, which builds either a CONTEC or an
 * Interface board and passes its calls on to it. The board gets at the camera and the stored
 * settings through the AppAnalogBoardHost kept beside it, which asks the application and the main
 * window anew on each call. Both are held by reference, so they must outlive the factory and the
 * boards it makes.
 */
#include "viewer/analog/viewer_analog_board.h"


#include "recording_container/zvc_data_from_camera.h"
#include "viewer/analog/contec_board.h"
#include "viewer/analog/contec_setup_dlg.h"
#include "viewer/analog/interface_board.h"
#include "viewer/analog/interface_setup_dlg.h"
#include "viewer/camera/camera_frame.h"
#include "viewer/shell/kdx_app.h"
#include "viewer/shell/main_frame.h"

namespace kdx::viewer {

CZvcDataFromCamera* AppAnalogBoardHost::GetCurrentCamera() {
    const CKDXCameraFrame* window = frame_.GetCameraFrame();
    if (!window) return nullptr;
    return app_.GetCamera(window->IsMultiDisplay() ? 1 : window->GetCameraNo());
}

AnalogBoardSettings AppAnalogBoardHost::GetAnalogBoardSettings() const { return app_.GetAnalogBoardSettings(); }

void AppAnalogBoardHost::SetAnalogBoardSettings(const AnalogBoardSettings& settings) {
    app_.SetAnalogBoardSettings(settings);
}

// host_ is declared before board_, so it exists when the board is built on it and is destroyed
// after the board.
ViewerAnalogBoard::ViewerAnalogBoard(CKDXApp& app, CMainFrame& frame, const AnalogBoardChoice& choice)
    : host_(app, frame), names_(choice.names), contec_(choice.kind == kContecBoard) {
    ModalRunner* modal = &frame.Modal();
    if (contec_) {
        board_ = std::make_unique<CKDXContecBoard>(host_, MakeContecSetupDialog(host_, &frame, modal));
    } else {
        // Only as many names as the board count says.
        if (names_.size() > static_cast<size_t>(choice.boardCount)) names_.resize(static_cast<size_t>(choice.boardCount));
        board_ = std::make_unique<CKDXInterfaceBoard>(host_, InterfaceSetupDialogRunner(host_, &frame, modal));
        board_->SetBoardCount(static_cast<int>(names_.size()));
    }
}

ViewerAnalogBoard::~ViewerAnalogBoard() = default;

BOOL ViewerAnalogBoard::Open() { return board_->Open(names_); }

void ViewerAnalogBoard::Close() { board_->Close(); }

BOOL ViewerAnalogBoard::Setup() { return board_->Setup(); }

BOOL ViewerAnalogBoard::AutoSetup() {
    // The cast holds only because contec_ comes from the same kind test that picked the board type
    // in the constructor.
    return contec_ ? static_cast<CKDXContecBoard&>(*board_).AutoSetup() : FALSE;
}

int ViewerAnalogBoard::SaveWaveDataFiles(const std::string& folder, const std::string& title, int recordRate,
                                         int first, int last, int step) {
    return board_->SaveWaveDataFiles(folder, title, recordRate, first, last, step) ? 1 : 0;
}

AnalogBoardServices MakeAnalogBoardServices(CKDXApp& app, CMainFrame& frame) {
    AnalogBoardServices services;
    services.create = [&app, &frame](const AnalogBoardChoice& choice) -> std::unique_ptr<CKDXAnalogBoard> {
        // Without this test the constructor would take an unknown kind for an Interface board,
        // since it only asks whether the kind is CONTEC.
        if (choice.kind != kContecBoard && choice.kind != kInterfaceBoard) return nullptr;
        return std::make_unique<ViewerAnalogBoard>(app, frame, choice);
    };
    return services;
}

}  // namespace kdx::viewer
