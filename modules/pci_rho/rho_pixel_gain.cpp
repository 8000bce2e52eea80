// The per-pixel gain (flat-field) table of a RhoPCI camera: gains over the
// 512 x 512 sensor, row by row, 512 = x1.0, computed from a frame of an evenly lit
// scene so every pixel is raised towards the level of the brightest one per
// cent, applied to every frame while the camera's switch is on, and kept in
// the head's pixel-gain data file.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <vector>

#include "modules/camera_logic/pixel_gain.h"
#include "modules/pci_rho/rho_head_data.h"
#include "modules/pci_rho/rho_module.h"

namespace qlox_rho {

namespace {

constexpr uint32_t kSensorSide = 512;
constexpr uint16_t kUnity = 512;
constexpr double kHighestGain = 1023.0;
// The table and its file hold 0x100000 gains; the sensor's 512 x 512 use
// the first quarter, and the rest stays at 1.0.
static_assert(size_t{kSensorSide} * kSensorSide <= kPixelGainWords);

bool WindowFits(uint32_t width, uint32_t height) {
    return width >= 1 && height >= 1 && width <= kSensorSide && height <= kSensorSide;
}

bool HasTable(const CameraSlot& slot) { return slot.pixelGain.size() == kPixelGainWords; }

}  // namespace

std::string PixelGainFileName(int camera) {
    char name[64];
    std::snprintf(name, sizeof name, "PixelGainData_RhoPCI_%04d%04d%04d.gdf", GetModelCode(camera, 1),
                  GetIdentityCode1(camera, 1), GetIdentityCode2(camera, 1));
    return name;
}

void LoadPciPixelGain(int camera) {
    CameraSlot& slot = Module().Slot(camera);
    if (!HasTable(slot)) return;
    std::fill(slot.pixelGain.begin(), slot.pixelGain.end(), kUnity);
    if (ReadPixelGainTable(slot.pixelGain.data(), PixelGainFileName(camera)) != 1) slot.settings.PixelGain = false;
}

bool ComputePciPixelGain(uint32_t width, uint32_t height, const uint16_t* frame, uint16_t* table) {
    if (!WindowFits(width, height) || !frame || !table) return false;
    const size_t pixels = size_t{width} * height;
    // The reference level: the lower edge of the 64-wide bin where the
    // brightest one per cent of the frame begins.
    const auto threshold = static_cast<uint64_t>(static_cast<double>(pixels) * 0.01);
    std::array<uint64_t, 1024> histogram{};
    for (size_t i = 0; i < pixels; ++i) ++histogram[frame[i] >> 6];
    double reference = 0;
    uint64_t sum = 0;
    for (int bin = 1023; bin >= 0; --bin) {
        sum += histogram[static_cast<size_t>(bin)];
        if (sum > threshold) {
            reference = 64.0 * bin;
            break;
        }
    }
    const uint32_t x0 = kSensorSide / 2 - width / 2, y0 = kSensorSide / 2 - height / 2;
    std::fill(table, table + kPixelGainWords, kUnity);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            const uint16_t v = frame[size_t{y} * width + x];
            uint16_t gain = kUnity;
            if (v != 0 && reference != 0)
                gain = static_cast<uint16_t>(std::clamp(kUnity / (v / reference), double{kUnity}, kHighestGain));
            table[size_t{y + y0} * kSensorSide + x + x0] = gain;
        }
    return true;
}

void ApplyPixelGain(CameraSlot& slot, uint32_t width, uint32_t height) {
    // A window the sensor does not hold has no gains to take.
    if (!slot.settings.PixelGain || !HasTable(slot) || !WindowFits(width, height) ||
        size_t{width} * height > slot.transferBuffer.size())
        return;
    const uint32_t x0 = (kSensorSide - width) / 2, y0 = (kSensorSide - height) / 2;
    uint16_t* word = slot.transferBuffer.data();
    for (uint32_t y = 0; y < height; ++y) {
        const uint16_t* gains = slot.pixelGain.data() + size_t{y + y0} * kSensorSide + x0;
        for (uint32_t x = 0; x < width; ++x, ++word)
            *word = static_cast<uint16_t>(std::min<uint64_t>(uint64_t{*word} * gains[x] / kUnity, 1023));
    }
}

int CreatePciPixelGain(int camera, uint16_t* frame) {
    CameraSlot& slot = Module().Slot(camera);
    if (!frame || !HasTable(slot)) return 0;
    // The caller's frame is copied first: the new table is written over it.
    std::vector<uint16_t> capture(frame, frame + kPixelGainWords);
    const auto width = static_cast<uint32_t>(std::max(slot.live.FrameWidth, 0));
    const auto height = static_cast<uint32_t>(std::max(slot.live.FrameHeight, 0));
    if (!ComputePciPixelGain(width, height, capture.data(), frame)) return 0;
    return SetPciPixelGainParam(camera, frame);
}

int GetPciPixelGainParam(int camera, uint16_t* out) {
    RhoModule& m = Module();
    std::lock_guard<std::mutex> lock(m.workLock);
    const CameraSlot& slot = m.Slot(camera);
    if (!out || !HasTable(slot)) return -1;
    std::copy(slot.pixelGain.begin(), slot.pixelGain.end(), out);
    return 1;
}

int SetPciPixelGainParam(int camera, const uint16_t* table) {
    RhoModule& m = Module();
    std::lock_guard<std::mutex> lock(m.workLock);
    CameraSlot& slot = m.Slot(camera);
    if (!table || !HasTable(slot)) return 0;
    std::copy(table, table + kPixelGainWords, slot.pixelGain.begin());
    // Kept beside the other camera files, in the folder of the last open.
    const std::filesystem::path path = std::filesystem::path(m.workingDirectory) / PixelGainFileName(camera);
    return WritePixelGainTable(slot.pixelGain.data(), path.string());
}

}  // namespace qlox_rho
