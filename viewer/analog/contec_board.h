// A CONTEC analog input board, driven through the maker's caio library,
// which the board loads at run time and binds by name.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "viewer/analog/analog_board.h"
#include "viewer/analog/contec_library.h"

class CKDXContecBoard;

// What the setup dialog chose on OK.
struct ContecSetupResult {
    int16_t startTrigger = 0;  // entry of the Start mode list (0 "Soft Trigger")
    int16_t stopTrigger = 0;   // entry of the Stop mode list
    AnalogBoardSettings settings{};  // the dialog's copy of the settings
};
// Runs the setup dialog modally over the board's device; true on OK.
using ContecSetupDialog = std::function<bool(CKDXContecBoard& board, int16_t deviceId, ContecSetupResult& result)>;

class CKDXContecBoard : public CKDXAnalogBoard {
public:
    explicit CKDXContecBoard(AnalogBoardHost& host, ContecSetupDialog setupDialog = {});
    ~CKDXContecBoard() override;

    BOOL Open(const std::vector<std::string>& deviceNames) override;
    void Close() override;
    BOOL Setup() override;
    void PrepareSampling() override;
    void StartSampling() override;
    void StopSampling() override;
    int GetSamplingStatus() override;
    BOOL ReadSamplingData(const float** data, int* samples) override;
    int GetChannelNumber(int index) override;

    // Sets the board up from the current camera: one sample a frame at the
    // record rate, started by the external trigger.
    BOOL AutoSetup();

    // The bound library, for the setup dialog.
    ContecLibrary& Library() { return library_; }
    int16_t DeviceId() const { return deviceId_; }
    bool IsOpened() const { return opened_ != 0; }
    int LastSampleCount() const { return lastSampleCount_; }

    // The library's callback: the start event sets ContecStartedFlag, the
    // end event ContecEndedFlag.
    static int32_t ContecSamplingCallback(int16_t id, int16_t message, intptr_t wParam, intptr_t lParam,
                                          void* param);

private:
    // A status of 0; any other is shown, and false.
    bool BoardIdle();
    // Starts sampling and polls the status once.
    void StartAi();
    // The library's text of an error code.
    std::string ErrorText(int32_t code);

    ContecLibrary library_;
    ContecSetupDialog setupDialog_;
    int16_t deviceId_ = 0;
    int opened_ = 0;
    int16_t startTrigger_ = 0;
    int16_t stopTrigger_ = 0;
    int lastSampleCount_ = 0;
};
