/*
 * Moves a camera's settings between a CameraSettings struct and named four-byte values under a
 * per-slot registry key. Saving stamps the record with hardware type, module revision and firmware
 * version. Loading looks at those stamps first, then reads the values under the same names, fills
 * gaps with defaults and ends with the range check. A name changed on one side alone would make
 * that value fall back to its default.
 */
#include "modules/camera_logic/settings_store.h"

#include <cmath>
#include <cstring>
#include <optional>

#include "modules/camera_logic/orientation.h"
#include "platform/registry.h"

namespace {

const char* const kBrightness[3] = {"BrightnessR", "BrightnessG", "BrightnessB"};
const char* const kContrast[3] = {"ContrastR", "ContrastG", "ContrastB"};
const char* const kGain[3] = {"GainR", "GainG", "GainB"};
const char* const kGamma[3] = {"GammaR", "GammaG", "GammaB"};

// The four bytes of a value, whatever its type, as the module reads them.
std::optional<uint32_t> Read4(HKEY key, const char* name) {
    uint8_t bytes[4];
    DWORD size = sizeof bytes;
    DWORD type = 0;
    // A shorter value fails the size test and a longer one fails the query, so both count as
    // absent. The type is not compared, which lets one reader serve DWORD and binary values.
    if (RegQueryValueExA(key, name, nullptr, &type, bytes, &size) != ERROR_SUCCESS || size != 4) return std::nullopt;
    uint32_t v;
    std::memcpy(&v, bytes, 4);
    return v;
}

void Write4(kdx::RegKey& key, const char* name, uint32_t value) { key.SetBinary(name, &value, 4); }

float FloatOf(uint32_t bits) {
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

// Floats are stored as their bit pattern, so a gain comes back exactly: 1.0 is kept as 0x3F800000.
// A numeric cast would drop the fraction.
uint32_t BitsOf(float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    return bits;
}

}  // namespace

std::string CameraSettingsKeyPath(const SettingsStoreConfig& config, int slot) {
    return "SOFTWARE\\Talvern\\" + config.moduleKey + "\\cam" + std::to_string(slot);
}

int SaveCameraSettings(const SettingsStoreConfig& config, int slot, uint32_t hardwareType,
                       uint32_t firmwareVersion, const CameraSettings& s) {
    kdx::RegKey key = kdx::RegKey::Create(HKEY_CURRENT_USER, CameraSettingsKeyPath(config, slot));
    if (!key) return 1;
    key.SetDword("HardWareType", hardwareType);
    key.SetDword("DllRevision", config.revision);
    key.SetDword("FirmVersion", firmwareVersion);
    if (config.busSpeedValue) key.SetDword("IEEE1394Speed", s.ieee1394_speed);
    key.SetDword("ImageProcessMode", s.ImageProcessMode);
    key.SetDword("LiveResokutionMode", s.LiveResokutionMode);
    key.SetDword("ChromaMode", s.ChromaMode);
    key.SetDword("SensorBitshift", s.SensorBitshift);
    key.SetDword("FreeUserLut", s.FreeUserLut);
    for (int c = 0; c < 3; ++c) key.SetDword(kBrightness[c], static_cast<uint32_t>(s.LutParams.brightness[c]));
    for (int c = 0; c < 3; ++c) key.SetDword(kContrast[c], static_cast<uint32_t>(s.LutParams.contrast[c]));
    for (int c = 0; c < 3; ++c) Write4(key, kGain[c], BitsOf(s.LutParams.gain[c]));
    for (int c = 0; c < 3; ++c) Write4(key, kGamma[c], BitsOf(s.LutParams.gamma[c]));
    Write4(key, "PixelGain", s.PixelGain);
    Write4(key, "CameraID", static_cast<uint32_t>(s.CameraID));
    Write4(key, "HeadInfo", static_cast<uint32_t>(s.HeadInfo));
    return 1;
}

// Each return of 0 comes before the first write to s, so the caller's values stay as they were
// when no record is taken.
int LoadCameraSettings(const SettingsStoreConfig& config, int slot, uint32_t firmwareVersion,
                       CameraSettings& s) {
    kdx::RegKey parent = kdx::RegKey::Open(HKEY_CURRENT_USER, "SOFTWARE\\Talvern\\" + config.moduleKey);
    if (!parent) return 0;
    const std::string camKey = "cam" + std::to_string(slot);
    kdx::RegKey cam = kdx::RegKey::Open(parent.Handle(), camKey);
    if (!cam) return 0;
    // The presence of this value marks a record as usable; the stored hardware type itself is not
    // compared.
    if (!Read4(cam.Handle(), "HardWareType")) return 0;
    uint32_t revision = Read4(cam.Handle(), "DllRevision").value_or(0);
    uint32_t firmware = Read4(cam.Handle(), "FirmVersion").value_or(0);
    // A missing stamp reads as 0. With a minimum of 5, revision 4 is discarded and 6 kept, while
    // firmware has to match exactly.
    if (revision < config.minimumRevision || firmware != firmwareVersion) {
        // Written by an older module or for other firmware: discard it.
        cam.Close();
        // The parent is opened again with full access for the delete. If that fails the record
        // stays, and the answer is still 0.
        kdx::RegKey writable = kdx::RegKey::Open(HKEY_CURRENT_USER, "SOFTWARE\\Talvern\\" + config.moduleKey,
                                                 KEY_ALL_ACCESS);
        if (writable) writable.DeleteSubKey(camKey);
        return 0;
    }
    HKEY k = cam.Handle();
    auto get = [k](const char* name, uint32_t def) { return Read4(k, name).value_or(def); };
    if (config.busSpeedValue) s.ieee1394_speed = get("IEEE1394Speed", 400);
    s.ImageProcessMode = get("ImageProcessMode", 0);
    s.LiveResokutionMode = get("LiveResokutionMode", 0);
    s.ChromaMode = get("ChromaMode", 0);
    s.SensorBitshift = get("SensorBitshift", 0);
    s.FreeUserLut = get("FreeUserLut", 0);
    for (int c = 0; c < 3; ++c) s.LutParams.brightness[c] = static_cast<int32_t>(get(kBrightness[c], 0));
    for (int c = 0; c < 3; ++c) s.LutParams.contrast[c] = static_cast<int32_t>(get(kContrast[c], 0));
    // The getter works on raw bits, so the float default goes in through BitsOf and comes out
    // through FloatOf.
    for (int c = 0; c < 3; ++c) s.LutParams.gain[c] = FloatOf(get(kGain[c], BitsOf(1.0f)));
    for (int c = 0; c < 3; ++c) s.LutParams.gamma[c] = FloatOf(get(kGamma[c], BitsOf(1.0f)));
    s.PixelGain = get("PixelGain", 0);
    s.CameraID = static_cast<int32_t>(get("CameraID", 1));
    s.HeadInfo = static_cast<int32_t>(get("HeadInfo", 1));
    SanitizeStoredSettings(s);
    return 1;
}

int SanitizeStoredSettings(CameraSettings& s) {
    int reset = 0;
    // Each failed test counts once: a contrast of 600 and an infinite gain in one channel give 2.
    auto fix = [&reset](bool sound, auto& field, auto def) {
        if (!sound) {
            field = def;
            ++reset;
        }
    };
    fix(s.ChromaMode == 0 || (s.ChromaMode >= 3 && s.ChromaMode <= 10), s.ChromaMode, 0u);
    uint32_t live = s.LiveResokutionMode;
    fix(live == 0 || live == 1 || live == 2 || live == 4 || live == 8, s.LiveResokutionMode, 0u);
    fix(OrientationTransformOf(static_cast<int32_t>(s.ImageProcessMode)) != OrientTransform::Unknown,
        s.ImageProcessMode, 0u);
    for (int c = 0; c < 3; ++c) {
        fix(s.LutParams.contrast[c] >= -511 && s.LutParams.contrast[c] <= 511, s.LutParams.contrast[c], 0);
        // Being above 0 already rules out NaN, but infinity would pass without the finite test.
        fix(std::isfinite(s.LutParams.gain[c]) && s.LutParams.gain[c] > 0.0f, s.LutParams.gain[c], 1.0f);
        fix(std::isfinite(s.LutParams.gamma[c]) && s.LutParams.gamma[c] > 0.0f, s.LutParams.gamma[c], 1.0f);
    }
    return reset;
}
