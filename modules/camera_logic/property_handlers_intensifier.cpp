// The properties of image-intensifier heads (head codes 30, 31 and 32):
// power, gain, gate and protection. The minimum gain and gate width the
// head reports are kept module-wide; values are clamped into the head's
// range rather than refused.
#include <algorithm>

#include "driver_api/driver_proc.h"
#include "modules/camera_logic/property_handlers_common.h"

namespace property_detail {

namespace {

bool HasIntensifier(const PropertyContext& p) {
    // The head code comes from the settings, so other heads are turned away without a camera
    // exchange.
    return p.s.HeadCode == 30 || p.s.HeadCode == 31 || p.s.HeadCode == 32;
}

// The head's minimum gain from command 60's second word.
uint32_t MinimumGain(const PropertyContext& p, uint32_t second) {
    // Firmware from 213 on reports the minimum in single steps in 12 bits, older firmware in tens
    // in 8 bits: a byte of 20 means 200.
    return p.firmware() >= 213 ? (second & 0xFFF) : (second & 0xFF) * 10;
}

// The upper limit for a gain being set, and also the value reported when the head's gain reads
// below its minimum.
constexpr uint32_t kMaximumIIGain = 460;

}  // namespace

bool IsImageIntensifierProperty(int32_t id) {
    // The first test relies on the ids from power to gate delay being consecutive; an unrelated id
    // placed between them would be taken for an intensifier property.
    return (id >= CP_II_POWER && id <= CP_II_GATE_DELAY) || id == CP_II_GAIN_MIN || id == CP_II_GATE_WIDTH_MIN ||
           id == CP_II_PROTECTION_LEVEL;
}

int GetImageIntensifier(PropertyContext& p, int32_t id) {
    if (!HasIntensifier(p)) return kUnsupported;
    ModulePropertyValues& mv = p.m.propertyValues;
    CameraCommand r;
    switch (id) {
    case CP_II_POWER: {
        const int state = p.ReadA(CC_II_POWER);
        // A failed read leaves the last known state in the settings.
        if (state != kFailed) p.s.IIState = U(state);
        return state;
    }
    case CP_II_GAIN: {
        if (p.firmware() < 203) {
            mv.iiMinimumGain = 0;
            p.cache.iiGain = kUnsupported;
            return kUnsupported;
        }
        if (!p.Read(CC_II_GAIN, r)) {
            p.cache.iiGain = kFailed;
            return kFailed;
        }
        uint32_t gain = p.firmware() >= 213 ? r.a : r.a * 10;
        mv.iiMinimumGain = MinimumGain(p, r.b);
        // With a minimum of 200, a reading of 100 is returned as 460, not raised to 200.
        if (gain < mv.iiMinimumGain) gain = kMaximumIIGain;
        p.cache.iiGain = static_cast<int32_t>(gain);
        return p.cache.iiGain;
    }
    case CP_II_GATE_MODE:
        return p.ReadA(CC_II_GATE_MODE);
    case CP_II_GATE_CYCLE:
        return p.ReadA(CC_II_GATE_CYCLE);
    case CP_II_GATE_WIDTH: {
        const bool ok = p.Read(CC_II_GATE_WIDTH, r);
        if (!ok) {
            // The gate width setter uses this value as its floor, so a failed read puts it back to
            // 20 and no older minimum stays in force.
            mv.iiMinimumGateWidth = 20;
            return kFailed;
        }
        // Only firmware that reports its minimum has the width raised to it.
        if (p.firmware() < 208) {
            mv.iiMinimumGateWidth = 20;
            return static_cast<int32_t>(r.a);
        }
        mv.iiMinimumGateWidth = r.b & 0xFFF;
        // A width of 10 with a reported minimum of 40 is returned as 40.
        return static_cast<int32_t>(std::max(r.a, mv.iiMinimumGateWidth));
    }
    case CP_II_GATE_TIMES:
        return p.ReadA(CC_II_GATE_TIMES);
    case CP_II_GATE_DELAY:
        return p.ReadA(CC_II_GATE_DELAY);
    case CP_II_GAIN_MIN:
        // Firmware below 203 is not asked at all. There, as after a failed read, the minimum
        // becomes 0 and no longer raises a gain being set.
        mv.iiMinimumGain = (p.firmware() >= 203 && p.Read(CC_II_GAIN, r)) ? MinimumGain(p, r.b) : 0;
        return static_cast<int32_t>(mv.iiMinimumGain);
    case CP_II_GATE_WIDTH_MIN:
        mv.iiMinimumGateWidth = (p.firmware() >= 208 && p.Read(CC_II_GATE_WIDTH, r)) ? (r.b & 0xFFF) : 20;
        return static_cast<int32_t>(mv.iiMinimumGateWidth);
    case CP_II_PROTECTION_LEVEL:
        return p.firmware() >= 210 ? p.ReadA(CC_VARIABLE_MODE_STATE) : kUnsupported;
    default:
        return kUnsupported;
    }
}

int SetImageIntensifier(PropertyContext& p, int32_t id, int32_t value) {
    if (!HasIntensifier(p)) return kUnsupported;
    ModulePropertyValues& mv = p.m.propertyValues;
    const bool head30 = p.s.HeadCode == 30;
    switch (id) {
    case CP_II_POWER: {
        // Head 30 knows only 1 and 2, so a value below 2 gives 1 and any other gives 2. The other
        // heads get the low four bits, so 0x12 is sent as 2.
        const uint32_t a = head30 ? (value < 2 ? 1 : 2) : U(value) & 0xF;
        CameraCommand r;
        const bool ok = p.Exchange(CC_SET_II_POWER, a, 0, r);
        // Without an answer the requested state is stored, although the caller gets -1.
        p.s.IIState = ok ? r.a : a;
        return ok ? static_cast<int32_t>(r.a) : kFailed;
    }
    case CP_II_GAIN: {
        const uint32_t wanted = value < 0 ? 0 : std::min<uint32_t>(U(value), kMaximumIIGain);
        // The minimum is applied last and so wins over the request: with a minimum of 200, a value
        // of 50 becomes 200 and 900 becomes 460. It is the minimum left by the latest gain or
        // minimum gain read.
        const uint32_t g = std::max(mv.iiMinimumGain, wanted);
        p.cache.iiGain = static_cast<int32_t>(g);
        // Firmware before 213 takes the gain in tens, so 255 is sent as 25 while the cache keeps
        // 255. The cache was set before the command and keeps the new gain even if the write
        // fails.
        return p.WriteReplyA(CC_SET_II_GAIN, p.firmware() < 213 ? g / 10 : g, 0);
    }
    case CP_II_GATE_MODE: {
        // Head 30 has the value limited to 1 to 3, so 7 is sent as 3; the other heads get the low
        // four bits, so 16 is sent as 0.
        const uint32_t a = head30 ? (value > 2 ? 3 : value < 2 ? 1 : 2) : U(value) & 0xF;
        return p.WriteReplyA(CC_SET_II_GATE_MODE, a, 0);
    }
    case CP_II_GATE_CYCLE:
        return p.WriteReplyA(CC_SET_II_GATE_CYCLE, U(std::max(value, 20)), 0);
    case CP_II_GATE_WIDTH:
        // Negative values become 0 before the conversion to unsigned; -1 would otherwise turn into
        // 4294967295 and pass the minimum.
        return p.WriteReplyA(CC_SET_II_GATE_WIDTH,
                             std::max<uint32_t>(U(std::max(value, 0)), mv.iiMinimumGateWidth), 0);
    case CP_II_GATE_TIMES:
        return p.WriteReplyA(CC_SET_II_GATE_TIMES, U(std::max(value, 1)), 0);
    case CP_II_GATE_DELAY:
        return p.WriteReplyA(CC_SET_II_GATE_DELAY, U(std::max(value, 20)), 0);
    case CP_II_PROTECTION_LEVEL: {
        if (p.firmware() < 210) return kUnsupported;
        // Limited to 1 to 5: 0 is sent as 1 and 9 as 5.
        const uint32_t a = value < 2 ? 1 : value > 4 ? 5 : U(value);
        return p.WriteReplyA(CC_SET_EDGE_LEVEL, a, 0);
    }
    default:
        return kUnsupported;
    }
}

}  // namespace property_detail
