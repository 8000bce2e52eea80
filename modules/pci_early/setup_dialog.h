// The module's own setup dialog (template 101, "SETUP..."): frame rate,
// shutter, resolution, trigger mode with its after-trigger frame count,
// gamma, gain, external sync and outputs, and the colour balance of a
// colour camera. The window is the program's (a user-interface service);
// this is its logic, which works through the camera properties like any
// caller and tells the caller through its callback after a change of rate,
// shutter, resolution or trigger mode.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/modal_dialog.h"

namespace early {

// The caller's refresh callback: one 32-bit argument.
using SetupCallback = void (*)(int32_t argument);

class QloxPciSetupDialog : public kdx::DialogLogic {
public:
    static constexpr int IDD = 101;
    static constexpr int IDC_FRAME_RATE = 1001, IDC_SHUTTER = 1002, IDC_RESOLUTION = 1003, IDC_TRIGGER = 1004;
    static constexpr int IDC_GAMMA = 1005, IDC_GAIN = 1006, IDC_EXT_SYNC = 1008;
    static constexpr int IDC_AFTER_SLIDER = 1010, IDC_AFTER_EDIT = 1011;
    static constexpr int IDC_RED_SLIDER = 1014, IDC_BLUE_SLIDER = 1015;
    static constexpr int IDC_OUT1 = 1016, IDC_OUT2 = 1017, IDC_COLOR_TEMP = 1023;
    static constexpr int IDC_RED_EDIT = 1026, IDC_RED_SPIN = 1027, IDC_BLUE_EDIT = 1028, IDC_BLUE_SPIN = 1029;

    QloxPciSetupDialog(int device, SetupCallback callback, int32_t argument)
        : device_(device), callback_(callback), argument_(argument) {}

    static kdx::ModalDialogSetup Template(const char* caption);

    void OnInitDialog(kdx::DialogControls& controls) override;
    void OnCommand(int id, int notification, kdx::DialogControls& controls) override;
    void OnHScroll(int id, int code, int position, kdx::DialogControls& controls) override;
    void OnOK(kdx::DialogControls&) override {}
    void OnCancel(kdx::DialogControls&) override {}

private:
    void Refresh(kdx::DialogControls& controls);
    void Notify() const;
    int Get(int id, int extra = 0) const;
    int Set(int id, int value, int extra = 0) const;
    int Selected(kdx::DialogControls& controls, int id, const std::vector<int>& data) const;

    const int device_;
    const SetupCallback callback_;
    const int32_t argument_;
    bool filled_ = false;
    // Item data of each list, in item order.
    std::vector<int> rates_, shutters_, resolutions_, triggers_;
};

// DP_SETUP_DIALOG: shows the dialog modally through the user-interface
// services (nothing when none are installed); 1.
int ShowSetupDialog(int device, intptr_t callback, intptr_t argument);

}  // namespace early
