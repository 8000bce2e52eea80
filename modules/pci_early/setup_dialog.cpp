/*
 * Runs the modal camera setup dialog: the controls show the camera's properties, and a change is
 * written at once, without a step to confirm. Refresh fills the lists and reads the values through
 * Get; OnCommand turns a selection or an edited number into Set, and for some properties also
 * tells the caller through Notify. The sliders set no property themselves: OnHScroll writes the
 * number into the paired edit, and the edit's update branch in OnCommand applies it. Entries are
 * matched to values by index, so the stored vectors must keep the order of the lists.
 */
#include "modules/pci_early/setup_dialog.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "driver_api/driver_proc.h"
#include "modules/pci_early/camera_properties.h"
#include "platform/ui_services.h"

namespace early {

namespace {

constexpr int kColourDevice = 0x1FF000A;
constexpr int kManual = 0x4000000;
// The count shares its word with the mode in the top byte, so it must stay within the lower 24
// bits.
constexpr int kMaxAfterFrames = 0xFFFFFF;
constexpr int kMaxGain = 63;  // sixteenths

// The top byte holds the mode, and for mode 3 the low 16 bits a number: 0x3000005 reads Random 5.
std::string TriggerName(int code) {
    switch (static_cast<uint32_t>(code) >> 24) {
    case 0: return "Start";
    case 1: return "Center";
    case 2: return "End";
    case 3: return "Random " + std::to_string(code & 0xFFFF);
    default: return "Manual";
    }
}

// The number an edit shows: leading digits, 0 when none, at most `limit`.
int EditNumber(const std::string& text, int limit) {
    long v = 0;
    for (char ch : text) {
        if (ch < '0' || ch > '9') break;
        // Capping after each digit keeps a long entry from overflowing: with a limit of 63, 75
        // becomes 63 and further digits leave it there.
        v = std::min<long>(v * 10 + (ch - '0'), limit);
    }
    return static_cast<int>(v);
}

int IndexOf(const std::vector<int>& data, int value) {
    auto it = std::find(data.begin(), data.end(), value);
    return it == data.end() ? -1 : static_cast<int>(it - data.begin());
}

}  // namespace

kdx::ModalDialogSetup QloxPciSetupDialog::Template(const char* caption) {
    using C = kdx::DialogControlSetup;
    kdx::ModalDialogSetup s;
    s.templateId = IDD;
    s.caption = caption;
    s.size = SIZE{260, 250};
    // A drop-down's rectangle includes its opened list, as in Win32, so it reaches over the rows
    // below.
    s.controls = {
        {1, C::DefaultButton, "CLOSE", RECT{200, 228, 250, 242}},
        {-1, C::Static, "FRAME RATE", RECT{8, 8, 80, 18}},
        {IDC_FRAME_RATE, C::DropDownList, "", RECT{90, 6, 180, 80}},
        {-1, C::Static, "SHUTTER SPEED", RECT{8, 26, 80, 36}},
        {IDC_SHUTTER, C::DropDownList, "", RECT{90, 24, 180, 98}},
        {-1, C::Static, "RESOLUTION", RECT{8, 44, 80, 54}},
        {IDC_RESOLUTION, C::DropDownList, "", RECT{90, 42, 180, 116}},
        {-1, C::Static, "TRIGGER MODE", RECT{8, 62, 80, 72}},
        {IDC_TRIGGER, C::DropDownList, "", RECT{90, 60, 180, 134}},
        {IDC_AFTER_SLIDER, C::HScrollBar, "", RECT{8, 80, 180, 90}},
        {IDC_AFTER_EDIT, C::Edit, "", RECT{186, 80, 220, 90}},
        {-1, C::Static, "Frames are recorded after the trigger.", RECT{8, 94, 220, 104}},
        {-1, C::Static, "GAMMA", RECT{8, 110, 80, 120}},
        {IDC_GAMMA, C::DropDownList, "", RECT{90, 108, 180, 182}},
        {-1, C::Static, "GAIN", RECT{8, 128, 80, 138}},
        {IDC_GAIN, C::DropDownList, "", RECT{90, 126, 180, 200}},
        {IDC_EXT_SYNC, C::CheckBox, "EXT SYNC", RECT{8, 146, 80, 156}},
        {-1, C::Static, "EXT OUT1 MODE", RECT{8, 164, 80, 174}},
        {IDC_OUT1, C::DropDownList, "", RECT{90, 162, 180, 236}},
        {-1, C::Static, "EXT OUT2 MODE", RECT{8, 182, 80, 192}},
        {IDC_OUT2, C::DropDownList, "", RECT{90, 180, 180, 254}},
        {-1, C::Static, "COLOR TEMP", RECT{8, 200, 60, 210}},
        {IDC_COLOR_TEMP, C::DropDownList, "", RECT{62, 198, 110, 272}},
        {-1, C::Static, "RED", RECT{114, 200, 130, 210}},
        {IDC_RED_SLIDER, C::HScrollBar, "", RECT{132, 200, 190, 210}},
        {IDC_RED_EDIT, C::Edit, "", RECT{192, 200, 214, 210}},
        {-1, C::Static, "BLUE", RECT{114, 214, 130, 224}},
        {IDC_BLUE_SLIDER, C::HScrollBar, "", RECT{132, 214, 190, 224}},
        {IDC_BLUE_EDIT, C::Edit, "", RECT{192, 214, 214, 224}},
    };
    return s;
}

int QloxPciSetupDialog::Get(int id, int extra) const { return GetPciCameraProperty(device_, id, extra); }
int QloxPciSetupDialog::Set(int id, int value, int extra) const {
    return SetPciCameraProperty(device_, id, value, extra);
}

// Called after rate, shutter, resolution and trigger changes; the other properties are set without
// it.
void QloxPciSetupDialog::Notify() const {
    if (callback_) callback_(argument_);
}

// Gives the value behind the selected entry, or -1 for no selection or an index past the vector.
int QloxPciSetupDialog::Selected(kdx::DialogControls& controls, int id, const std::vector<int>& data) const {
    const int index = controls.GetCurSel(id);
    return index >= 0 && index < static_cast<int>(data.size()) ? data[static_cast<size_t>(index)] : -1;
}

void QloxPciSetupDialog::OnInitDialog(kdx::DialogControls& controls) { Refresh(controls); }

void QloxPciSetupDialog::Refresh(kdx::DialogControls& c) {
    std::vector<std::string> items;
    // These lists are filled once. The output lists get their first selection here only, so a
    // later Refresh leaves the user's choice standing.
    if (!filled_) {
        rates_ = RecordRateList(device_);
        for (int r : rates_) items.push_back(std::to_string(r) + " fps");
        c.SetListItems(IDC_FRAME_RATE, items);
        triggers_ = TriggerModeList();
        items.clear();
        for (int t : triggers_) items.push_back(TriggerName(t));
        c.SetListItems(IDC_TRIGGER, items);
        c.SetListItems(IDC_GAMMA, {"1.0", "0.9", "0.8", "0.7", "0.6", "0.5", "0.4"});
        c.SetListItems(IDC_GAIN, {"0db", "+3db", "+6db", "+12db", "+18db", "+24db", "+30db", "+36db"});
        c.SetListItems(IDC_OUT1, {"TRIG POSI", "TRIG NEGA", "REC POSI", "REC NEGA"});
        c.SetCurSel(IDC_OUT1, 0);
        c.SetListItems(IDC_OUT2, {"VSYNC POSI", "VSYNC NEGA"});
        c.SetCurSel(IDC_OUT2, 1);
        c.SetListItems(IDC_COLOR_TEMP, {"5100K", "3100K", "USER"});
        filled_ = true;
    }
    const int rate = Get(CP_RECORD_RATE);
    c.SetCurSel(IDC_FRAME_RATE, IndexOf(rates_, rate));
    c.SetControlText(IDC_FRAME_RATE, std::to_string(rate) + " fps");

    // Read anew each time, as Refresh also runs after a change of frame rate; the vector and the
    // shown list are replaced together to stay aligned.
    shutters_ = ShutterSpeedList(device_);
    items.clear();
    for (int s : shutters_) items.push_back("1/" + std::to_string(s) + " sec");
    c.SetListItems(IDC_SHUTTER, items);
    c.SetCurSel(IDC_SHUTTER, IndexOf(shutters_, Get(CP_SHUTTER_SPEED)));

    resolutions_ = ResolutionList(device_);
    items.clear();
    // Width sits in the upper 16 bits and height in the lower: 0x2800200 is shown as 640x512.
    for (int r : resolutions_) items.push_back(std::to_string(r >> 16) + "x" + std::to_string(r & 0xFFFF));
    c.SetListItems(IDC_RESOLUTION, items);
    const std::string size = std::to_string(Get(CP_RESOLUTION_WIDTH)) + "x" + std::to_string(Get(CP_RESOLUTION_HEIGHT));
    // Width and height are read as separate properties, so the current size is found by its text.
    const auto found = std::find(items.begin(), items.end(), size);
    c.SetCurSel(IDC_RESOLUTION, found == items.end() ? -1 : static_cast<int>(found - items.begin()));
    c.SetControlText(IDC_RESOLUTION, size);

    const int trigger = Get(CP_TRIGGER_MODE);
    const bool manual = (static_cast<uint32_t>(trigger) >> 24) == 4;
    // A manual code carries its count, as in 0x4000064 for 100 frames, and would not match a bare
    // entry, so kManual is looked up instead.
    c.SetCurSel(IDC_TRIGGER, manual ? IndexOf(triggers_, kManual) : IndexOf(triggers_, trigger));
    c.EnableControl(IDC_AFTER_SLIDER, manual);
    c.EnableControl(IDC_AFTER_EDIT, manual);
    // A negative answer would make a reversed scroll range, so it becomes 0.
    const int frames = std::max(Get(CP_MAX_FRAME), 0);
    c.SetScrollRange(IDC_AFTER_SLIDER, 0, frames);
    const int after = manual ? trigger & kMaxAfterFrames : 0;
    c.SetControlText(IDC_AFTER_EDIT, std::to_string(after));

    c.SetCurSel(IDC_GAMMA, Get(CP_GAMMA_CORRECTION));
    c.SetCurSel(IDC_GAIN, Get(CP_GAIN_LEVEL));
    c.SetCheck(IDC_EXT_SYNC, Get(CP_EXTERNAL_SYNC_MODE) > 0);

    const bool colour = Get(CP_DEVICE_TYPE) == kColourDevice;
    c.EnableControl(IDC_COLOR_TEMP, colour);
    const int balance = colour ? Get(CP_COLOR_TEMPERATURE) : 0;
    // The word holds the mode in its top byte, red at bit 16 and blue at bit 0: 0x2140013 means
    // mode 2 with red 20 and blue 19. Only mode 2 shows and enables the gains.
    const int mode = static_cast<int>(static_cast<uint32_t>(balance) >> 24);
    const bool user = colour && mode == 2;
    if (colour) {
        c.SetCurSel(IDC_COLOR_TEMP, mode);
        c.SetScrollRange(IDC_RED_SLIDER, 0, kMaxGain);
        c.SetScrollRange(IDC_BLUE_SLIDER, 0, kMaxGain);
    }
    c.SetControlText(IDC_RED_EDIT, user ? std::to_string((balance >> 16) & 0xFF) : "");
    c.SetControlText(IDC_BLUE_EDIT, user ? std::to_string(balance & 0xFF) : "");
    for (int id : {IDC_RED_EDIT, IDC_BLUE_EDIT, IDC_RED_SLIDER, IDC_BLUE_SLIDER, IDC_RED_SPIN, IDC_BLUE_SPIN})
        c.EnableControl(id, user);
}

void QloxPciSetupDialog::OnCommand(int id, int notification, kdx::DialogControls& c) {
    if (notification == CBN_SELCHANGE) {
        const int item = c.GetCurSel(id);
        switch (id) {
        case IDC_FRAME_RATE:
            if (Selected(c, id, rates_) < 0) return;
            Set(CP_RECORD_RATE, Selected(c, id, rates_));
            Notify();
            Refresh(c);
            return;
        case IDC_SHUTTER:
            if (Selected(c, id, shutters_) < 0) return;
            Set(CP_SHUTTER_SPEED, Selected(c, id, shutters_));
            Notify();
            return;
        case IDC_RESOLUTION:
            if (item < 0 || item >= static_cast<int>(resolutions_.size())) return;
            Set(CP_RESOLUTION, resolutions_[static_cast<size_t>(item)]);
            Notify();
            return;
        case IDC_TRIGGER:
            if (item < 0 || item >= static_cast<int>(triggers_.size())) return;
            Set(CP_TRIGGER_MODE, triggers_[static_cast<size_t>(item)]);
            Notify();
            // Enables or disables the after-trigger controls to suit the new mode.
            Refresh(c);
            return;
        case IDC_GAMMA:
            if (item >= 0 && item <= 6) Set(CP_GAMMA_CORRECTION, item);
            return;
        case IDC_GAIN:
            if (item >= 0 && item <= 7) Set(CP_GAIN_LEVEL, item);
            return;
        case IDC_OUT1: {
            // The list order differs from the property's numbers: the third entry, REC POSI, sends
            // 2. The last argument of Set picks the output, 0 for the first and 1 for the second.
            constexpr int values[] = {4, 5, 2, 3};
            if (item >= 0 && item <= 3) Set(CP_EXTERNAL_OUT_MODE, values[item], 0);
            return;
        }
        case IDC_OUT2:
            if (item == 0 || item == 1) Set(CP_EXTERNAL_OUT_MODE, item, 1);
            return;
        case IDC_COLOR_TEMP:
            if (item < 0 || item > 2) return;
            // Only the mode byte is replaced, so the stored gains survive: 0x2140013 with entry 1
            // becomes 0x1140013.
            Set(CP_COLOR_TEMPERATURE, item << 24 | (Get(CP_COLOR_TEMPERATURE) & 0xFFFFFF));
            Refresh(c);
            return;
        default:
            return;
        }
    }
    if (id == IDC_EXT_SYNC && notification == BN_CLICKED) {
        Set(CP_EXTERNAL_SYNC_MODE, c.GetCheck(id) ? 1 : 0);
        return;
    }
    if (notification == EN_UPDATE && id == IDC_AFTER_EDIT) {
        const int frames = std::max(Get(CP_MAX_FRAME), 0);
        const int n = EditNumber(c.GetControlText(id), kMaxAfterFrames);
        Set(CP_TRIGGER_MODE, kManual + n);
        Notify();
        // The slider runs against the count: with 1000 frames, 200 after the trigger put it at
        // 800, and a count above the maximum puts it at 0.
        c.SetScrollPos(IDC_AFTER_SLIDER, std::max(frames - n, 0));
        return;
    }
    if ((id == IDC_RED_EDIT || id == IDC_BLUE_EDIT) && notification == EN_CHANGE) {
        // The limit is one higher here so that an entry over 63 can be told from 63 itself. The
        // rewritten text passes the test, so the correction does not repeat.
        if (EditNumber(c.GetControlText(id), kMaxGain + 1) > kMaxGain) c.SetControlText(id, std::to_string(kMaxGain));
        return;
    }
    if ((id == IDC_RED_EDIT || id == IDC_BLUE_EDIT) && notification == EN_UPDATE) {
        const int n = EditNumber(c.GetControlText(id), kMaxGain);
        const int shift = id == IDC_RED_EDIT ? 16 : 0;
        const int current = Get(CP_COLOR_TEMPERATURE);
        // Clears and refills one byte, leaving the mode and the other gain alone: red 30 turns
        // 0x2140013 into 0x21E0013.
        Set(CP_COLOR_TEMPERATURE, (current & ~(0xFF << shift)) | n << shift);
        c.SetScrollPos(id == IDC_RED_EDIT ? IDC_RED_SLIDER : IDC_BLUE_SLIDER, n);
    }
}

void QloxPciSetupDialog::OnHScroll(int id, int code, int position, kdx::DialogControls& c) {
    if (code != SB_ENDSCROLL && code != SB_THUMBPOSITION) return;  // the release of the slider
    // The position argument is used for the thumb message only; at the end of a scroll the control
    // is asked instead.
    const int at = code == SB_ENDSCROLL ? c.GetScrollPos(id) : position;
    if (id == IDC_AFTER_SLIDER) {
        // Reverses the edit's rule: a slider at 800 of 1000 frames writes 200.
        c.SetControlText(IDC_AFTER_EDIT, std::to_string(std::max(Get(CP_MAX_FRAME) - at, 0)));
    } else if (id == IDC_RED_SLIDER) {
        c.SetControlText(IDC_RED_EDIT, std::to_string(std::clamp(at, 0, kMaxGain)));
    } else if (id == IDC_BLUE_SLIDER) {
        c.SetControlText(IDC_BLUE_EDIT, std::to_string(std::clamp(at, 0, kMaxGain)));
    }
}

int ShowSetupDialog(int device, intptr_t callback, intptr_t argument) {
    auto services = kdx::GetUiServices();
    if (!services) return 1;
    // The callback arrives as an integer and is cast back to a function pointer, so it must have
    // the type SetupCallback; the argument is cut to 32 bits.
    QloxPciSetupDialog dialog(device, reinterpret_cast<SetupCallback>(callback), static_cast<int32_t>(argument));
    services->RunModalDialog(0, QloxPciSetupDialog::Template(ModelName(device)), dialog);
    return 1;
}

}  // namespace early
