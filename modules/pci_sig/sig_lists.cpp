// The value lists (record rates, shutter speeds, resolutions, trigger
// modes), the model name and the head's defect list.
#include <algorithm>
#include <cstring>
#include <string>

#include "modules/pci_sig/sig_module.h"
#include "modules/pci_sig/sig_rate_tables.h"
#include "modules/pci_sig/sig_variable.h"

namespace qlox_sig {

namespace {

// Answers an application's questions about what the camera can be set to, from the slot's live
// settings and the shared rate and shutter tables. The value lists write into the caller's array,
// which must be large enough because no size is passed, and return the entry count, or -1 for a
// null array. What they offer follows the live rate, width and variable mode, so a list is out of
// date once one of those changes. The defect list also goes the other way: a new one is stored in
// the slot and uploaded to the head.
int32_t SwapIf(const CameraSlot& slot, int32_t resolution) {
    if (!(slot.live.ImageProcessMode & 5)) return resolution;
    const uint32_t v = static_cast<uint32_t>(resolution);
    return static_cast<int32_t>((v & 0xFFFF) << 16 | v >> 16);
}

}  // namespace

int GetRecordRateList(int camera, int32_t* out) {
    CameraSlot& slot = Module().Slot(camera);
    if (!out) return -1;
    if (slot.RegAccessCamera2 & ctl::kExternalClock) return 1;
    int n = 0;
    for (int32_t r : kTableRates)
        if (r <= MaxRate(slot)) out[n++] = r;
    return n;
}

// The first entry is the frame rate itself, meaning a shutter open for the whole frame; faster
// table speeds follow. In display mode 2 the entries are counted but nothing is written to the
// array.
int GetShutterSpeedList(int camera, int32_t* out) {
    CameraSlot& slot = Module().Slot(camera);
    if (!out) return -1;
    const int32_t R = std::max(slot.live.FrameRate, 1);
    const ShutterList& list = ShutterListOf(slot.live.FrameWidth);
    const int mode = slot.live.ShutterDisplayMode;
    int n = 0;
    if (mode != 2) out[n] = R;
    ++n;
    for (size_t k = 0; k < list.nominal.size(); ++k) {
        if (list.nominal[k] <= R) continue;
        // The 18 counts are the same margin SetShutterSpeed takes off the frame period, so a speed
        // is offered only if its opening plus the margin is shorter than one frame.
        const int64_t period = kShutterClock / list.achieved[k] + 18;
        if (period >= kShutterClock / R) continue;
        if (mode != 2) out[n] = mode == 1 ? list.achieved[k] : list.nominal[k];
        ++n;
    }
    return n;
}

int GetResolutionList(int camera, int32_t* out) {
    CameraSlot& slot = Module().Slot(camera);
    if (!out) return -1;
    const LiveInfo& r = slot.live;
    std::vector<int32_t> list;
    if (r.VariableMode == 0) {
        list = RateResolutions(r.FrameRate);
    } else {
        WindowSize first{};
        if (r.VariableMode == 2) {
            first = LargestWindow(r.FrameRate);
        } else {
            const VariableEntry& e = r.variable[static_cast<size_t>(std::clamp(r.VariableChannel, 0, kVariableEntries - 1))];
            // The window packs width in the high half and height in the low half; the unsigned
            // cast keeps the shift from dragging in a sign bit.
            first = {static_cast<int32_t>(static_cast<uint32_t>(e.window) >> 16), e.window & 0xFFFF};
        }
        list.push_back(first.width << 16 | first.height);
        // After the window itself come the fixed sizes that fit inside it, so the same size can
        // appear twice.
        for (int32_t w : {1024, 512, 256, 128})
            for (int32_t h : kHeights)
                if (w <= first.width && h <= first.height) list.push_back(w << 16 | h);
    }
    for (size_t i = 0; i < list.size(); ++i) out[i] = SwapIf(slot, list[i]);
    return static_cast<int>(list.size());
}

int GetTriggerModeList(int32_t* out) {
    static constexpr int32_t kCodes[10] = {0,         0x1000000, 0x2000000, 0x3000000, 0x4000000,
                                           0x6000000, 0x7000000, 0x8000001, 0x8000002, 0x8000003};
    if (!out) return -1;
    std::copy(std::begin(kCodes), std::end(kCodes), out);
    return 10;
}

// The name is written even for an unknown board kind, which shows only in the -1 result. The
// longest name, with "100K" and "C", needs 27 bytes including the terminator.
int GetDeviceName(int camera, char* out) {
    CameraSlot& slot = Module().Slot(camera);
    if (!out) return -1;
    static constexpr const char* kRates[7] = {"100K", "30K", "10K", "5K", "3K", "1K", "500"};
    std::string name = "QUILLOX-SigPCI model ";
    if (slot.MaxfrateType >= 0 && slot.MaxfrateType < 7) name += kRates[slot.MaxfrateType];
    if (slot.HardWareType == kColourKind) name += "C";
    std::memcpy(out, name.c_str(), name.size() + 1);
    return slot.HardWareType == kColourKind || slot.HardWareType == kMonochromeKind ? 1 : -1;
}

int GetDefectList(int camera, int32_t* count, uint32_t* out) {
    CameraSlot& slot = Module().Slot(camera);
    const int32_t n = static_cast<int32_t>(slot.head.defects.size());
    if (count) *count = n;
    if (out) std::copy(slot.head.defects.begin(), slot.head.defects.end(), out);
    return n;
}

int SetDefectList(int camera, int32_t count, const uint32_t* entries) {
    CameraSlot& slot = Module().Slot(camera);
    if (!entries) return -1;
    // Only the first 1999 entries are read from the caller's list.
    const int32_t n = std::clamp(count, 0, kMaxDefects);
    slot.head.defects.assign(entries, entries + n);
    slot.settings.DefectCorrection = n != 0 ? 1 : 0;
    auto& table = slot.head.table;
    // Cutting the table back to its 13 header words drops the previous entries before the new ones
    // are appended; word 12 carries their count.
    table.resize(kHeadTableHeaderWords);
    table[12] = static_cast<uint32_t>(n);
    table.insert(table.end(), slot.head.defects.begin(), slot.head.defects.end());
    UploadHeadTable(camera, table.data(), n);
    return n;
}

}  // namespace qlox_sig
