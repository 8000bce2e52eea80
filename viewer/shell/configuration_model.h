// What the Configuration dialog edits, without its widgets: a copy of the
// settings record, the lists its combo boxes offer, the "changed" rule (the
// options that only take effect at the next start) and the hand-over to and
// from the IP Address Register of network cameras.
#pragma once

#include <cstdint>
#include <span>

#include "viewer/shell/address_list_file.h"
#include "viewer/shell/kdx_settings.h"

namespace kdx::viewer {

class MessageBoxService;

struct ComboEntry {
    const char* text;
    int32_t value;
};

// Combo 1045: camera device distinction (interface types).
std::span<const ComboEntry> CameraDeviceEntries();
// Combo 1046: divided AVI border.
std::span<const ComboEntry> AviBorderEntries();
// Combo 1047: AVI play rate.
std::span<const ComboEntry> AviFrameRateEntries();
// Combo 1495: sandglass zoom rate (percent).
std::span<const ComboEntry> SandglassZoomEntries();
// Combo 1496: resize interpolation.
std::span<const ComboEntry> InterpolationEntries();

// The index of the first entry holding `value`, or -1.
int EntryIndexOf(std::span<const ComboEntry> entries, int32_t value);

// The IP Address Register as the Configuration dialog runs it.
class IpAddressRegister {
public:
    virtual ~IpAddressRegister() = default;
    virtual void LoadAddressBook() = 0;
    // The used addresses (count and list), the auto-detection value, the
    // time-out and the base address.
    virtual void SetValues(const NetDetectionSettings& net) = 0;
    // Runs the dialog; true when it ends with OK.
    virtual bool Run() = 0;
    virtual NetDetectionSettings GetValues() const = 0;
};

class ConfigurationModel {
public:
    ConfigurationModel(const KdxSettings& settings, const NetDetectionSettings& net);

    // The copy the dialog's plain options edit.
    KdxSettings& Settings() { return settings_; }
    const KdxSettings& Settings() const { return settings_; }
    const NetDetectionSettings& Net() const { return net_; }
    bool Changed() const { return changed_; }

    // Options read at start-up only: a new value sets the changed flag.
    int CameraDeviceIndex() const { return EntryIndexOf(CameraDeviceEntries(), settings_.CameraDevice); }
    void SelectCameraDevice(int index);
    void SetOnLive(bool on);

    // A stored 2 shows the second entry, anything else the first; the value
    // is only replaced when the user picks an entry.
    int AviDivideIndex() const { return settings_.AviDivide == 2 ? 1 : 0; }
    void SelectAviDivide(int index);

    // Runs the register with the application's detection settings; on OK
    // takes back the auto-detection value, the used addresses and the base
    // address and sets the changed flag.
    bool RunIpAddressRegister(IpAddressRegister& dialog);

    // OK: with the changed flag, tells that the change needs a restart.
    void ConfirmOk(MessageBoxService& boxes) const;

private:
    KdxSettings settings_;
    NetDetectionSettings net_;
    bool changed_ = false;
};

}  // namespace kdx::viewer
