// Open, close, device name and frame selection of the legacy cameras.
#include "modules/ieee1394/legacy_camera.h"

#include <cstring>

#include "modules/ieee1394/bus_access.h"
#include "modules/ieee1394/legacy_settings.h"
#include "modules/ieee1394/module_state.h"

// Returns 0 before the bus has been enumerated. Opening an open slot again returns 1 at once,
// without reloading its settings or defect list.
int LegacyOpenCamera(int slot) {
    ModuleState& m = Module();
    if (!m.enumerated) return 0;
    if (m.open[slot]) return 1;
    if (m.legacyFrames[slot].size() != kLegacyFrameBufferSize) m.legacyFrames[slot].assign(kLegacyFrameBufferSize, 0);
    CameraSlot& cs = m.slots[slot];
    // The camera's defect list, read while the slot is not yet open.
    int32_t count = 0;
    // The null buffer is accepted only because m.open is still false: that path reads from the
    // camera into the slot. The result is ignored, so a camera without a defect list opens all the
    // same.
    LegacyGetDefectPixelList(slot, &count, nullptr);
    if (LegacyLoadSettings(cs, slot) == 0) cs.legacyImageProcessMode = 0;
    m.open[slot] = true;
    return 1;
}

// Closing a slot that is not open succeeds and writes nothing. Register write results are not
// checked, so the slot is released even when the camera no longer answers.
int LegacyCloseCamera(int slot) {
    ModuleState& m = Module();
    ModuleExchange lock;
    if (!lock.Owns()) return -1;
    if (m.open[slot]) {
        CameraSlot& cs = m.slots[slot];
        // Record off, live on: the camera is left showing its picture.
        WriteQuadletByte(cs, legacy_reg::kRecordReady, 0);
        WriteQuadletByte(cs, legacy_reg::kRecord, 0);
        WriteQuadletByte(cs, legacy_reg::kLive, 1);
        if (IsLegacy11Family(cs.kind) && cs.firmwareVersion >= 112) WriteQuadletByte(cs, legacy_reg::kBlockMode, 16);
        LegacySaveSettings(cs, slot);
        // clear() alone would keep the capacity; shrink_to_fit asks for the memory back. The next
        // open sees the size differ and assigns a zeroed buffer.
        m.legacyFrames[slot].clear();
        m.legacyFrames[slot].shrink_to_fit();
        m.open[slot] = false;
    }
    return 1;
}

namespace {

// The kind-11 family names its model by the model number.
const char* Kind11Name(int64_t model, bool colour) {
    // A failed model read arrives as a negative number and lands in the default branch, giving the
    // general name.
    switch (model) {
        case 500:
            return colour ? "QUILLOX-brenta1024 model 500C" : "QUILLOX-brenta1024 model 500";
        case 1000:
            return colour ? "QUILLOX-brenta1024 model 1KC" : "QUILLOX-brenta1024 model 1K";
        case 4000:
            return colour ? "QUILLOX-brenta1024 model 4KC" : "QUILLOX-brenta1024 model 4K";
        case 16000:
            return colour ? "QUILLOX-brenta1024 model 16KC" : "QUILLOX-brenta1024 model 16K";
        default:
            return colour ? "QUILLOX-brenta1024 COLOR" : "QUILLOX-brenta1024";
    }
}

}  // namespace

// The buffer carries no size: the longest name has 29 characters, so it needs 30 bytes with the
// terminator. On -1 it is left untouched.
int LegacyGetDeviceName(int slot, char* buffer) {
    ModuleExchange lock;
    if (!lock.Owns()) return -1;
    if (!buffer) return -1;
    const CameraSlot& cs = Module().slots[slot];
    const char* name = nullptr;
    switch (cs.kind) {
        case 10:
            name = "QUILLOX-brentaSE";
            break;
        case kLegacyKind101:
            name = "QUILLOX-brentaHLMT";
            break;
        case kLegacyKind10Color:
            name = "QUILLOX-brentaSE C";
            break;
        default:
            if (!IsLegacy11Family(cs.kind)) return -1;
            name = Kind11Name(ReadQuadlet(cs, legacy_reg::kModel), IsLegacy11Color(cs.kind));
            break;
    }
    std::memcpy(buffer, name, std::strlen(name) + 1);
    return 1;
}

int LegacySetFrameRegister(int slot, int32_t frame) {
    ModuleExchange lock;
    if (!lock.Owns()) return -1;
    // Only frame 0 is refused. A negative frame goes out as its 32-bit pattern, so -1 is written
    // as 0xFFFFFFFF.
    if (frame == 0) return -1;
    return WriteQuadlet(Module().slots[slot], legacy_reg::kCurrentFrame, static_cast<uint32_t>(frame)) == 1 ? 1 : -1;
}
