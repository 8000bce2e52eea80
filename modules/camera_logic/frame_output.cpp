/*
 * Connects a camera's stored state to the pixel converters. PrepareFrameWindow has to succeed
 * first, as it fills in the frame size and checks the window that the conversion relies on.
 * UnpackReceivedFrame then turns the module's receive buffer into the slot's 16-bit raw frame, and
 * one of the two convert functions passes that frame on with a freshly built ConverterContext. The
 * receive buffer and the converter work buffers belong to the module and are shared by its slots,
 * so these steps must not overlap between cameras.
 */
#include "modules/camera_logic/frame_output.h"

#include <span>

#include "modules/camera_logic/colour_converters.h"
#include "modules/camera_logic/intensifier_safety.h"
#include "modules/camera_logic/mono_converters.h"
#include "modules/camera_logic/orientation.h"
#include "modules/camera_logic/pixel_unpack.h"
#include "modules/camera_logic/raw_converters.h"
#include "modules/camera_logic/camera_module.h"

namespace {

// Index of the module's default channel-gain tables (512, 997, 712, 512):
// the unity table, and the kind's own.
constexpr int kUnityGains = 0;
int KindGainTable(uint32_t kind) {
    if (kind == 33 || kind == 34) return 1;
    if (kind == 22 || kind == 23) return 3;
    return 2;
}

bool IsLine3(uint32_t kind) { return kind == 33 || kind == 34; }

}  // namespace

uint32_t ConverterKindOf(const CameraModule& m, int slot) {
    const uint32_t kind = m.Slot(slot).kind;
    if (m.description.converters.ownPathForKinds33And34 || !IsLine3(kind)) return kind;
    return kind == 33 ? 21 : 20;
}

bool PrepareFrameWindow(CameraModule& m, int slot) {
    // A closed camera has no buffers to unpack and convert into.
    const CameraBuffers& buf = m.buffers[slot];
    if (buf.rawFrame.size() < kSensorEntries || buf.toneTable8[0].size() < kToneTableEntries ||
        buf.toneTable10[0].size() < kToneTableEntries)
        return false;
    CameraSlotCommon& cs = m.Slot(slot);
    // The mapped kind decides here, so in a module without a separate path for kinds 33 and 34 the
    // window is centred and no origin is requested.
    const uint32_t kind = ConverterKindOf(m, slot);
    // The camera is asked only while a side is still 0; later calls use the stored size and
    // origin.
    if (cs.width == 0 || cs.height == 0) {
        CameraCommand c{CC_RESOLUTION, 0, 0};
        if (m.transport.SendCameraCommand(slot, c) != 1) return false;
        // The reply packs the width in the upper and the height in the lower 16 bits: 0x04000200
        // means 1024 x 512.
        cs.width = c.a >> 16;
        cs.height = c.a & 0xFFFF;
        if (IsLine3(kind)) {
            CameraCommand o{CC_READOUT_ORIGIN, 0, 0};
            const bool ok = m.transport.SendCameraCommand(slot, o) == 1;
            // If the origin cannot be read, 0xFFFF lies outside the sensor, so FrameWindowValid
            // below rejects the window.
            cs.originX = ok ? o.a >> 16 : 0xFFFF;
            cs.originY = ok ? o.a & 0xFFFF : 0xFFFF;
        }
    }
    const uint32_t ox = IsLine3(kind) ? cs.originX : CentredOrigin(kind, cs.width);
    const uint32_t oy = IsLine3(kind) ? cs.originY : CentredOrigin(kind, cs.height);
    return FrameWindowValid(kind, cs.width, cs.height, ox, oy, m.description.frameSideStep);
}

uint32_t FramePixelCount(CameraModule& m, int slot, uint32_t frame) {
    const CameraSlotCommon& cs = m.Slot(slot);
    const uint32_t n = cs.width * cs.height;
    const uint32_t divisor = m.settings[slot].LiveResokutionMode;
    // A divisor of 0 means no reduction and must not reach the division. A 1024 x 1024 live image
    // with divisor 4 has 262144 pixels, while recorded frames always count in full.
    return frame == 0 && divisor != 0 ? n / divisor : n;
}

// The context only borrows pointers to the module's settings, tables and buffers. It must not
// outlive them, nor be used after one of the vectors has been resized, so it is built anew for
// each conversion.
ConverterContext MakeConverterContext(CameraModule& m, int slot) {
    CameraSlotCommon& cs = m.Slot(slot);
    CameraSettings& s = m.settings[slot];
    CameraBuffers& buf = m.buffers[slot];
    const ConverterProfile& profile = m.description.converters;
    ConverterContext ctx;
    ctx.slot = slot;
    ctx.kind = ConverterKindOf(m, slot);
    ctx.settings = &s;
    ctx.originX = cs.originX;
    ctx.originY = cs.originY;
    // A table too short for a whole sensor is passed as null, which for the gain tables makes
    // CorrectRow fall back to its next gain source.
    auto table = [](const std::vector<uint16_t>& t) { return t.size() >= kSensorTableEntries ? t.data() : nullptr; };
    ctx.shading = s.BlackLevelCorrection ? table(buf.blackLevel) : table(m.zeroTable);
    ctx.pixelGain = table(buf.pixelGain);
    ctx.referenceGain = table(buf.reference);
    ctx.kindGains = m.defaultChannelGains[KindGainTable(ctx.kind)];
    // Without the unity switch both pointers name the kind's own table, so KindDefaultGains makes
    // no difference in CorrectRow.
    ctx.unityGains = profile.unityGainSwitch ? m.defaultChannelGains[kUnityGains] : ctx.kindGains;
    ctx.defectCorrection = cs.defectCorrection != 0;
    ctx.defects = cs.defects;
    // A negative count becomes 0; cast directly, it would turn into a huge unsigned number.
    ctx.defectCount = cs.defectCount < 0 ? 0 : static_cast<uint32_t>(cs.defectCount);
    ctx.neighbourMasks = m.NeighbourMasks(slot);
    ctx.toneTable8 = buf.toneTable8[0].size() >= kToneTableEntries ? buf.toneTable8[0].data() : nullptr;
    ctx.toneTable10 = buf.toneTable10[0].size() >= kToneTableEntries ? buf.toneTable10[0].data() : nullptr;
    // The image-intensifier safety check, armed by its safety switch.
    ctx.iiSafetyArmed = m.iiSafety.safetySwitch != 0;
    ctx.checkIIBrightness = profile.intensifierCheck ? CheckIIBrightnessOfModule : nullptr;
    ctx.iiCheckContext = &m;
    ctx.edgeEnhancement = profile.edgeEnhancement;
    ctx.keepsReceivedRows = profile.monoKeepsReceivedFrame;
    ctx.echoOwnNeighbours = profile.echoOwnNeighbours;
    // Has to run before a converter uses the buffers; once they have their full size it changes
    // nothing.
    m.converterWork.Allocate();
    ctx.work = &m.converterWork;
    return ctx;
}

void UnpackReceivedFrame(CameraModule& m, int slot, uint32_t count) {
    UnpackPixels10(std::span<const uint8_t>(m.receiveBuffer), count, std::span<uint16_t>(m.buffers[slot].rawFrame));
}

// Both refusals come before the first write, which is what leaves the caller's buffer untouched on
// false. The window itself is not checked again here.
bool ConvertIntoCaller(CameraModule& m, int slot, int32_t rawFlag, int bits, void* buffer) {
    CameraSlotCommon& cs = m.Slot(slot);
    std::vector<uint16_t>& raw = m.buffers[slot].rawFrame;
    // The full frame size is required even for a reduced live frame, which fills only part of the
    // buffer.
    if (raw.size() < size_t{cs.width} * cs.height) return false;
    const int32_t orientation = static_cast<int32_t>(m.settings[slot].ImageProcessMode);
    if (OrientationTransformOf(orientation) == OrientTransform::Unknown) return false;
    const ConverterContext ctx = MakeConverterContext(m, slot);
    // The raw request takes precedence over the sensor type, so a colour sensor can also deliver
    // undemosaiced pixels.
    if (rawFlag == 1) {
        if (bits == 16)
            ConvertRawBayer16(ctx, cs.width, cs.height, raw.data(), static_cast<uint16_t*>(buffer));
        else
            ConvertRawBayer8(ctx, cs.width, cs.height, raw.data(), static_cast<uint8_t*>(buffer));
    } else if (m.settings[slot].ColorSensor == 0) {
        // Any depth other than 16 selects 8-bit output, here as in the other branches.
        if (bits == 16)
            ConvertMono16(ctx, cs.width, cs.height, raw.data(), static_cast<uint16_t*>(buffer));
        else
            ConvertMono8(ctx, cs.width, cs.height, raw.data(), static_cast<uint8_t*>(buffer));
    } else {
        // A colour sensor: demosaiced 24-bit or 48-bit pixels through the
        // camera's red, green and blue tone tables.
        ColourConverterContext colour;
        colour.base = ctx;
        const CameraBuffers& buf = m.buffers[slot];
        // The base context carries only the tables at index 0. Each colour's tables are checked
        // for size separately, because PrepareFrameWindow looks at index 0 alone.
        for (int c = 0; c < 3; ++c) {
            colour.toneTable8[c] = buf.toneTable8[c].size() >= kToneTableEntries ? buf.toneTable8[c].data() : nullptr;
            colour.toneTable10[c] =
                buf.toneTable10[c].size() >= kToneTableEntries ? buf.toneTable10[c].data() : nullptr;
        }
        if (bits == 16)
            ConvertColor16(colour, cs.width, cs.height, raw.data(), static_cast<uint16_t*>(buffer));
        else
            ConvertColor8(colour, cs.width, cs.height, raw.data(), static_cast<uint8_t*>(buffer));
    }
    return true;
}

bool ConvertRaw16IntoCaller(CameraModule& m, int slot, void* buffer) {
    CameraSlotCommon& cs = m.Slot(slot);
    std::vector<uint16_t>& raw = m.buffers[slot].rawFrame;
    if (raw.size() < size_t{cs.width} * cs.height) return false;
    const int32_t orientation = static_cast<int32_t>(m.settings[slot].ImageProcessMode);
    if (OrientationTransformOf(orientation) == OrientTransform::Unknown) return false;
    // Uses the same context as the normal path, so the slot's correction and orientation settings
    // are still handed to the converter; only the output format is fixed.
    ConvertRawBayer16(MakeConverterContext(m, slot), cs.width, cs.height, raw.data(), static_cast<uint16_t*>(buffer));
    return true;
}
