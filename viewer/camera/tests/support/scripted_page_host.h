// The Camera page's main window in tests: the scripted camera host's
// cameras, settings and control bar, a recording flag, and an analog board,
// dialogs and save engine that record what the page asked of them.
#pragma once

#include <string>
#include <vector>

#include "viewer/camera/camera_page_dialogs.h"
#include "viewer/camera/camera_page_services.h"
#include "viewer/camera/tests/support/scripted_camera_host.h"
#include "viewer/shell/main_frame_services.h"

namespace kdx::viewer::test {

// Test doubles that answer from public fields a test sets beforehand and append the calls they log
// to lists the test reads afterwards. The page host forwards cameras, settings, message boxes and
// the control bar to one camera host, so a change made through either is seen by both. The board,
// page host, saver and dialogs keep separate lists, which give the order of calls within one
// object but not between two. Nothing here empties those lists, so a test with several steps
// clears them itself.
class CountingBoard : public CKDXAnalogBoard {
public:
    BOOL Open() override { return TRUE; }
    void Close() override {}
    BOOL Setup() override { return TRUE; }
    int SaveWaveDataFiles(const std::string&, const std::string&, int, int, int, int) override { return 1; }
    void PrepareSampling() override { calls.push_back("prepare"); }
    void StartSampling() override { calls.push_back("start"); }
    void StopSampling() override { calls.push_back("stop"); }
    int GetSamplingStatus() override { return 0; }
    std::vector<std::string> calls;
};

// Holds the camera host by reference, so that host must outlive this one.
class ScriptedPageHost : public CameraPageHost {
public:
    explicit ScriptedPageHost(ScriptedCameraHost& cameras) : c_(cameras) {}

    CKDXCameraFrame* GetCameraFrame() override { return c_.frame; }
    int GetCameraCount() const override { return c_.GetCameraCount(); }
    CZvcDataFromCamera* GetCamera(int n) override { return c_.GetCamera(n); }
    uint32_t GetDeviceType() const override { return c_.GetDeviceType(); }
    KdxSettings GetSettings() const override { return c_.settings; }
    void SetSettings(const KdxSettings& s) override { c_.settings = s; }
    MessageBoxService& MessageBoxes() override { return c_.boxes; }
    int32_t GetFileFormat() const override { return fileFormat; }
    // Kept apart from the camera host's own recordMark: setting one does not change the other.
    int GetRecordMark() const override { return recordMark; }
    void SetRecordMark(int on) override { recordMark = on; }
    int GetSetupAllCameras() const override { return setupAll; }
    void SetSetupAllCameras(int on) override { setupAll = on; }
    void SetControlBarMode(int mode) override { c_.SetControlBarMode(mode); }
    void SetControlBarData(CZvcData* r, int flag) override { c_.SetControlBarData(r, flag); }
    // Null until a test sets withBoard, which lets the same host play a machine without an analog
    // board.
    CKDXAnalogBoard* GetAnalogBoard() override { return withBoard ? &board : nullptr; }
    // The state is part of the entry, so state 2 is logged as "focus 2".
    void UpdateFocusModeTimer(int state) override { calls.push_back("focus " + std::to_string(state)); }
    bool PiezoControlOn() const override { return piezo; }
    // The call is logged before the answer is given, so a check scripted to fail still appears in
    // the list.
    BOOL PiezoCheckSettings() override {
        calls.push_back("piezo check");
        return piezoCheck;
    }
    void PiezoStartTimelapseTimer() override { calls.push_back("piezo timelapse"); }
    void PiezoResetDaBoard() override { calls.push_back("piezo reset"); }

    int fileFormat = 1;
    bool piezo = false;
    BOOL piezoCheck = TRUE;
    // The I.I. focus timer's and the piezo bar's calls, in order.
    std::vector<std::string> calls;
    int recordMark = 0;
    int setupAll = 0;
    bool withBoard = false;
    CountingBoard board;

private:
    ScriptedCameraHost& c_;
};

// The save engine: records each camera it is given and answers from a
// script (1 when the script runs out).
class ScriptedSaver : public DownloadSaver {
public:
    // Takes answers from the front, one per call: with answers {0, 1}, three calls return 0, 1 and
    // then kSaved, and requests holds all three.
    int Save(const DownloadRequest& request) override {
        requests.push_back(request);
        if (answers.empty()) return kSaved;
        // Copied out first, because the erase removes this element and shifts the rest down.
        const int r = answers.front();
        answers.erase(answers.begin());
        return r;
    }
    std::vector<DownloadRequest> requests;
    std::vector<int> answers;
};

class ScriptedPageDialogs : public CameraPopupDialogs {
public:
    enum Popup { kManualTriggerPos, kTriggerPosition, kRandomTrigger, kShutterSpeed };
    void ShowManualTriggerPosDlg(const RECT& button, POINT cursor) override {
        popups.push_back({kManualTriggerPos, button, cursor});
    }
    void ShowTriggerPositionDlg(const RECT& button, POINT cursor) override {
        popups.push_back({kTriggerPosition, button, cursor});
    }
    void ShowRandomTriggerDlg(const RECT& button, POINT cursor) override {
        popups.push_back({kRandomTrigger, button, cursor});
    }
    void ShowShutterSpeedDlg(const RECT& button, POINT cursor) override {
        popups.push_back({kShutterSpeed, button, cursor});
    }
    int RunAutoDownloadCheck() override {
        ++checks;
        return checkAnswer;
    }
    // The list is both input and output, so what the page passed in is kept before it is
    // overwritten. With editedNames left empty the caller gets an empty list and 2; otherwise it
    // gets the new names and 1.
    int RunCaptionEditor(std::vector<std::string>& names) override {
        shownNames = names;
        names = editedNames;
        return editedNames.empty() ? 2 : 1;
    }
    // Button and cursor are stored by value, so they can be checked after the page's own rectangle
    // is gone.
    struct Shown {
        Popup which;
        RECT button;
        POINT cursor;
    };
    std::vector<Shown> popups;
    int checks = 0;
    int checkAnswer = 1;
    std::vector<std::string> shownNames, editedNames;
};

}  // namespace kdx::viewer::test
