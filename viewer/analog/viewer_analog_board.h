// The analog input board as the running viewer keeps it: the main window
// opens one through the factory made here, which creates the CONTEC or
// Interface board the Analog Board Open dialog chose, over the camera of
// the camera window and the application's board settings record. The
// board's setup dialog runs through the main window's modal runner.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "viewer/analog/analog_board.h"
#include "viewer/shell/main_frame_services.h"

class CKDXApp;
class CMainFrame;

namespace kdx::viewer {

// The viewer around a board: the camera window's camera (camera 1 while it
// shows all cameras) and the application's settings record.
class AppAnalogBoardHost : public AnalogBoardHost {
public:
    AppAnalogBoardHost(CKDXApp& app, CMainFrame& frame) : app_(app), frame_(frame) {}
    CZvcDataFromCamera* GetCurrentCamera() override;
    AnalogBoardSettings GetAnalogBoardSettings() const override;
    void SetAnalogBoardSettings(const AnalogBoardSettings& settings) override;

private:
    CKDXApp& app_;
    CMainFrame& frame_;
};

// The main window's board: one CONTEC board or up to sixteen Interface
// boards, opened with the names chosen.
class ViewerAnalogBoard : public CKDXAnalogBoard {
public:
    ViewerAnalogBoard(CKDXApp& app, CMainFrame& frame, const AnalogBoardChoice& choice);
    ~ViewerAnalogBoard() override;

    BOOL Open() override;
    void Close() override;
    BOOL Setup() override;
    int SaveWaveDataFiles(const std::string& folder, const std::string& title, int recordRate, int first, int last,
                          int step) override;
    BOOL AutoSetup() override;
    void PrepareSampling() override { board_->PrepareSampling(); }
    void StartSampling() override { board_->StartSampling(); }
    void StopSampling() override { board_->StopSampling(); }
    int GetSamplingStatus() override { return board_->GetSamplingStatus(); }
    ::CKDXAnalogBoard* Board() override { return board_.get(); }

private:
    AppAnalogBoardHost host_;
    std::vector<std::string> names_;
    std::unique_ptr<::CKDXAnalogBoard> board_;
    bool contec_ = false;
};

// The services the main window opens its board through (the Open dialog
// stays the main window's own).
AnalogBoardServices MakeAnalogBoardServices(CKDXApp& app, CMainFrame& frame);

}  // namespace kdx::viewer
