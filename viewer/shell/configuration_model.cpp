/*
 * Keeps the dialog's working copies of the settings and the network detection values, together
 * with the tables behind its combo boxes. The Select methods turn a combo row into the stored
 * value. Changes to the camera device, the live start or the addresses raise changed_, which
 * ConfirmOk turns into a restart message. Nothing here writes back to the records passed in.
 */
#include "viewer/shell/configuration_model.h"

#include <algorithm>

#include "viewer/shell/ui_services.h"

namespace kdx::viewer {

namespace {

// The position in the table is the combo row, and the values are in no numeric order, so a row has
// to be translated: row 2 stores 16.
constexpr ComboEntry kCameraDevices[] = {
    {"Auto Distinction", 0},      {"IEEE 1394", 1},          {"100Base Ethernet", 16},
    {"Optical Link", 32},         {"PCI Board", 2},          {"PCI Board (2nd revision)", 8},
    {"TauPCI Board", 4},          {"RhoPCI Board", 64},      {"SigPCI Board", 128},
    {"Gigabit Ethernet", 160},
};
constexpr ComboEntry kAviBorders[] = {{"No limit ( AVI 2.0 )", 0}, {"2GByte border ( AVI 1.0 )", 2}};
constexpr ComboEntry kAviFrameRates[] = {
    {" Same as KDX play rate", 0}, {" 1 fps", 1},   {" 2 fps", 2},   {" 3 fps", 3},
    {" 4 fps", 4},                 {" 5 fps", 5},   {" 10 fps", 10}, {" 15 fps", 15},
    {" 20 fps", 20},               {" 25 fps", 25}, {" 30 fps", 30},
};
constexpr ComboEntry kSandglassZooms[] = {{"100%", 100}, {"120%", 120}, {"150%", 150},
                                          {"200%", 200}, {"300%", 300}, {"400%", 400}};
constexpr ComboEntry kInterpolations[] = {{"Nearest Neighbor", 1}, {"Bilinear", 2}, {"Bicubic", 4}};

}  // namespace

// The spans point at constant tables that last for the whole program, so callers may keep them.
std::span<const ComboEntry> CameraDeviceEntries() { return kCameraDevices; }
std::span<const ComboEntry> AviBorderEntries() { return kAviBorders; }
std::span<const ComboEntry> AviFrameRateEntries() { return kAviFrameRates; }
std::span<const ComboEntry> SandglassZoomEntries() { return kSandglassZooms; }
std::span<const ComboEntry> InterpolationEntries() { return kInterpolations; }

int EntryIndexOf(std::span<const ComboEntry> entries, int32_t value) {
    const auto it = std::find_if(entries.begin(), entries.end(), [value](const ComboEntry& e) { return e.value == value; });
    return it == entries.end() ? -1 : static_cast<int>(it - entries.begin());
}

ConfigurationModel::ConfigurationModel(const KdxSettings& settings, const NetDetectionSettings& net)
    : settings_(settings), net_(net) {}

void ConfigurationModel::SelectCameraDevice(int index) {
    const auto entries = CameraDeviceEntries();
    // Row -1, which a combo uses for no selection, changes nothing.
    if (index < 0 || index >= static_cast<int>(entries.size())) return;
    const int32_t value = entries[static_cast<size_t>(index)].value;
    // The flag is not taken back: from a stored 0, picking row 1 and then row 0 restores the value
    // but still leads to the restart message.
    if (value != settings_.CameraDevice) changed_ = true;
    settings_.CameraDevice = value;
}

void ConfigurationModel::SetOnLive(bool on) {
    const int32_t value = on ? 1 : 0;
    if (value != settings_.OnLive) changed_ = true;
    settings_.OnLive = value;
}

void ConfigurationModel::SelectAviDivide(int index) {
    const auto entries = AviBorderEntries();
    if (index < 0 || index >= static_cast<int>(entries.size())) return;
    // Leaves changed_ alone, so a new border size brings no restart message.
    settings_.AviDivide = entries[static_cast<size_t>(index)].value;
}

bool ConfigurationModel::RunIpAddressRegister(IpAddressRegister& dialog) {
    dialog.LoadAddressBook();
    dialog.SetValues(net_);
    // On Cancel net_ and changed_ stay as they were.
    if (!dialog.Run()) return false;
    const NetDetectionSettings back = dialog.GetValues();
    // Fields are taken over one by one, so whatever is not named here, such as the time-out, keeps
    // its earlier value.
    net_.maxDevices = back.maxDevices;
    // The list holds at most 64 addresses, whatever the dialog says.
    net_.addressCount = std::clamp<int32_t>(back.addressCount, 0, static_cast<int32_t>(kMaxNetAddresses));
    net_.addresses = back.addresses;
    net_.baseAddress = back.baseAddress;
    // Set on each OK, even when the register returned the same values.
    changed_ = true;
    return true;
}

void ConfigurationModel::ConfirmOk(MessageBoxService& boxes) const {
    if (changed_)
        boxes.Show("Changed setup becomes effective from next KDX startup.", "KDX", MB_OK | MB_ICONINFORMATION);
}

}  // namespace kdx::viewer
