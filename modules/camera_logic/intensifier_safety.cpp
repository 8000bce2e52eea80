/*
 * Decides whether an 8-bit frame is too bright for the intensifier and sends the command that
 * switches it off. A caller's setting is stored as levels shared by the whole module and an area
 * for each slot. The check derives a threshold from the levels and the slot's cached properties,
 * then counts pixels against a limit taken from the area rate. It takes no lock itself, so its
 * caller must hold the module mutex.
 */
#include "modules/camera_logic/intensifier_safety.h"

#include <algorithm>
#include <cmath>

#include "modules/camera_logic/camera_module.h"

namespace {

// The level curve over the gain in 0.1 V steps: rising from 0 to L0 at
// 2.0 V, then straight between L0, L1, L2 and L3 at 3.0, 4.0 and 4.6 V.
void BuildLevelCurve(IISafetyLevels& v) {
    // Indexes 0 to 46 are filled, and each section ends on its level: with L0 = 10 and L1 = 20,
    // curve[10] is 5, curve[20] is 10 and curve[25] is 15.
    const double* L = v.levels;
    v.curve[0] = 0.0;
    for (int k = 1; k <= 20; ++k) v.curve[k] = k * L[0] / 20;
    for (int k = 1; k <= 10; ++k) v.curve[20 + k] = L[0] + (L[1] - L[0]) * k / 10;
    for (int k = 1; k <= 10; ++k) v.curve[30 + k] = L[1] + (L[2] - L[1]) * k / 10;
    for (int k = 1; k <= 6; ++k) v.curve[40 + k] = L[2] + (L[3] - L[2]) * k / 6;
}

void SwitchIntensifierOff(CameraModule& m, int slot) {
    CameraCommand c{CC_SET_II_POWER, 1, 0};
    const bool answered = m.transport.SendCameraCommand(slot, c) == 1;
    // The frame pipeline checks frames only while IIState is 2, so any other state ends the
    // checks.
    m.settings[slot].IIState = answered ? c.a : 1;
}

}  // namespace

void ResetIISafetyArea(CameraModule& m, int slot) { m.iiSafetyArea[slot] = IISafetyArea{}; }

int HandleSetIIPowerSafety(CameraModule& m, int slot, int32_t baseLevel, const int32_t* values, uint32_t switches) {
    if (!values) return -1;
    // The frame read checks frames with these values under the module
    // mutex; they change under it too.
    ModuleLock lock(m);
    if (!lock.Owns()) return -1;
    IISafetyLevels& v = m.iiSafety;
    v.baseLevel = baseLevel;
    v.safetySwitch = static_cast<uint16_t>(switches >> 16);
    v.fixedLevel = static_cast<uint16_t>(switches & 0xFFFF);
    for (int i = 0; i < 4; ++i) v.levels[i] = values[i] * 0.1;
    BuildLevelCurve(v);

    IISafetyArea& area = m.iiSafetyArea[slot];
    area.areaRate = static_cast<float>(values[4] * 0.01);
    area.areaSwitch = values[5];
    const CameraSlotCommon& cs = m.Slot(slot);
    const int32_t width = static_cast<int32_t>(cs.width), height = static_cast<int32_t>(cs.height);
    if (area.areaSwitch != 0) {
        area.left = values[6];
        area.top = values[7];
        area.right = values[8];
        area.bottom = values[9];
        // The corners must be in the sensor frame before lastIndex is formed, because a turn can
        // change bottom.
        TransformIIArea(m, slot, width, height);
        area.pixelCount = int64_t{area.right - area.left} * (area.bottom - area.top);
        area.lastIndex = int64_t{area.bottom} * width + 1;
    } else {
        area.left = 0;
        area.top = 0;
        area.right = width;
        area.bottom = height;
        area.pixelCount = int64_t{width} * height;
    }
    return 1;
}

// Each subtraction also swaps the two edges it mirrors, so left stays below right and top below
// bottom. In a 100 x 80 frame, mode 1 takes left 10, top 20, right 30, bottom 60 to 20, 50, 60,
// 70. Unlisted modes leave the area as it is.
void TransformIIArea(CameraModule& m, int slot, int32_t W, int32_t H) {
    IISafetyArea& a = m.iiSafetyArea[slot];
    const int32_t L = a.left, T = a.top, R = a.right, B = a.bottom;
    int32_t n[4] = {L, T, R, B};
    switch (m.settings[slot].ImageProcessMode) {
    case 1:
    case 28:
        n[0] = T, n[1] = H - R, n[2] = B, n[3] = H - L;
        break;
    case 2:
    case 24:
        n[0] = W - R, n[1] = H - B, n[2] = W - L, n[3] = H - T;
        break;
    case 4:
    case 25:
        n[0] = W - B, n[1] = L, n[2] = W - T, n[3] = R;
        break;
    case 8:
    case 18:
        n[0] = W - R, n[1] = T, n[2] = W - L, n[3] = B;
        break;
    case 9:
    case 20:
        n[0] = T, n[1] = L, n[2] = B, n[3] = R;
        break;
    case 10:
    case 16:
        n[0] = L, n[1] = H - B, n[2] = R, n[3] = H - T;
        break;
    case 12:
    case 17:
        n[0] = W - B, n[1] = H - R, n[2] = W - T, n[3] = H - L;
        break;
    default:
        break;
    }
    a.left = n[0], a.top = n[1], a.right = n[2], a.bottom = n[3];
}

int IIBrightnessThreshold(const CameraModule& m, int slot) {
    const IISafetyLevels& v = m.iiSafety;
    double threshold;
    if (v.fixedLevel != 0) {
        // A base level of 20 gives 148; above 127 the final clamp holds the result at 255.
        threshold = static_cast<double>(v.baseLevel) + 128;
    } else {
        const PropertyCache& cache = m.propertyCache[slot];
        // A cached gain of 300 gives index 30, the point of L1; gains off the curve use its
        // nearest end.
        const int32_t g = std::clamp(cache.iiGain / 10, 0, kIISafetyCurvePoints - 1);
        const double rate = cache.recordRate, shutter = cache.shutter, top = v.levels[3];
        // Without a record rate or a top level the scaled part has no
        // meaning; the threshold is then the base level alone rather than
        // the result of a division by zero.
        double scaled = 0.0;
        // With half the top level, a shutter equal to the rate and a rate of 1000, this is 0.5 x 1
        // x 2 x 128 = 128.
        if (rate > 0 && top != 0) scaled = v.curve[g] / top * (shutter / rate) * (2000 / rate) * 128;
        threshold = std::trunc(scaled + v.baseLevel);
        // The clamp would let NaN through, and converting NaN to int is undefined.
        if (!std::isfinite(threshold)) threshold = v.baseLevel;
    }
    return static_cast<int>(std::clamp(threshold, 0.0, 255.0));
}

void CheckIIBrightness(CameraModule& m, int slot, const uint8_t* pixels, uint32_t width, uint32_t height) {
    if (!pixels || width == 0 || height == 0) return;
    const int threshold = IIBrightnessThreshold(m, slot);
    const IISafetyArea& a = m.iiSafetyArea[slot];
    const int64_t count = int64_t{width} * height;
    int64_t bright = 0;
    if (a.areaSwitch != 0) {
        const int64_t limit = static_cast<int64_t>(a.pixelCount * double{a.areaRate});
        for (int64_t i = 0; i < count; ++i) {
            const int64_t column = i % width, row = i / width;
            if (column < a.left || column > a.right || row < a.top || row > a.bottom) continue;
            if (pixels[i] >= threshold && ++bright >= limit) {
                SwitchIntensifierOff(m, slot);
                return;
            }
            if (i > a.lastIndex) return;
        }
        return;
    }
    // The limit rounds down: 512 x 512 pixels at a rate of 0.05 give 13107. A limit of 0 still
    // needs one bright pixel, since the comparison runs only after one is counted.
    const int64_t limit = static_cast<int64_t>(count * double{a.areaRate});
    for (int64_t i = 0; i < count; ++i) {
        if (pixels[i] >= threshold && ++bright >= limit) {
            SwitchIntensifierOff(m, slot);
            return;
        }
    }
}

// The context must point to the CameraModule itself, since the cast cannot check it; null skips
// the check.
void CheckIIBrightnessOfModule(void* module, int slot, const uint8_t* pixels, uint32_t width, uint32_t height) {
    if (module) CheckIIBrightness(*static_cast<CameraModule*>(module), slot, pixels, width, height);
}
