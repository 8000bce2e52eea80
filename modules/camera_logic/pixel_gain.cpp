#include "modules/camera_logic/pixel_gain.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <utility>
#include <vector>

#include "modules/camera_logic/camera_module.h"
#include "modules/camera_logic/frame_converter.h"
#include "modules/camera_logic/frame_output.h"
#include "platform/replace_file.h"

namespace {

constexpr size_t kPixelGainBytes = size_t{kPixelGainWords} * 2;

bool IsSmallSensor(uint32_t kind) { return kind == 22 || kind == 23; }

// The table a handler works on: none when the camera has no buffers (it is
// not open).
std::vector<uint16_t>* TableOf(CameraModule& m, int slot) {
    auto& t = m.buffers[slot].pixelGain;
    return t.size() >= kPixelGainWords ? &t : nullptr;
}

// Which colour phase a sensor-relative frame position belongs to: 0 red,
// 1 blue, 2 green; monochrome sensors have the one phase 0.
int PhaseOf(uint32_t kind, bool colour, uint32_t x, uint32_t y) {
    if (!colour) return 0;
    const bool evenRow = (y & 1) == 0, evenCol = (x & 1) == 0;
    if (IsSmallSensor(kind)) {
        if (evenRow && !evenCol) return 0;
        if (!evenRow && evenCol) return 1;
        return 2;
    }
    if (evenRow && evenCol) return 0;
    if (!evenRow && !evenCol) return 1;
    return 2;
}

}  // namespace

uint16_t PixelGainBase(uint32_t kind) {
    if (IsSmallSensor(kind)) return 512;
    if (kind == 33 || kind == 34) return 997;
    return 712;
}

uint16_t PixelGainLimit(uint32_t kind) { return (kind == 33 || kind == 34) ? 2047 : 1023; }

std::string PixelGainFileName(uint32_t kind, int32_t cameraId, int32_t headInfo) {
    const char* pattern = IsSmallSensor(kind)          ? "PixelGainData_LYN_%03d_%d.gdf"
                          : (kind == 33 || kind == 34) ? "PixelGainData_ORXRS_%03d_%d.gdf"
                                                       : "PixelGainData_RUR_%03d_%d.gdf";
    char name[64];
    std::snprintf(name, sizeof name, pattern, cameraId, headInfo);
    return name;
}

int WritePixelGainTable(const uint16_t* table, const std::string& path) {
    if (!table) return 0;
    std::vector<uint8_t> bytes(kPixelGainBytes);
    for (size_t i = 0; i < kPixelGainWords; ++i) {
        bytes[2 * i] = static_cast<uint8_t>(table[i]);
        bytes[2 * i + 1] = static_cast<uint8_t>(table[i] >> 8);
    }
    // Written beside the file and renamed over it once complete, so a
    // failed write never leaves a short table behind.
    return kdx::ReplaceFileContents(path, bytes.data(), bytes.size()) ? 1 : 0;
}

int ReadPixelGainTable(uint16_t* table, const std::string& path) {
    if (!table) return 0;
    std::ifstream in(path, std::ios::binary);
    if (!in) return 0;
    std::vector<uint8_t> bytes(kPixelGainBytes);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A short file is no table: the one in use stays whole.
    if (static_cast<size_t>(in.gcount()) != bytes.size()) return 0;
    for (size_t i = 0; i < kPixelGainWords; ++i) table[i] = static_cast<uint16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
    return 1;
}

int WritePixelGainFile(CameraModule& m, int slot, const std::string& path) {
    const std::vector<uint16_t>* table = TableOf(m, slot);
    return table ? WritePixelGainTable(table->data(), path) : 0;
}

int ReadPixelGainFile(CameraModule& m, int slot, const std::string& path) {
    std::vector<uint16_t>* table = TableOf(m, slot);
    return table ? ReadPixelGainTable(table->data(), path) : 0;
}

bool ComputePixelGain(const CameraModule& m, int slot, const uint16_t* frame, uint16_t* table) {
    const CameraSlotCommon& cs = m.Slot(slot);
    const CameraSettings& s = m.settings[slot];
    const uint32_t kind = ConverterKindOf(m, slot);
    const bool colour = s.ColorSensor != 0;
    const uint16_t base = PixelGainBase(kind);
    const double limit = PixelGainLimit(kind);
    const uint32_t side = SensorSideOf(kind);

    // The frame is trusted to be the current window; a window that does not
    // lie on the sensor (or no frame size yet) gives no table.
    const uint32_t w = cs.width, h = cs.height;
    const uint32_t x0 = (kind == 33 || kind == 34) ? cs.originX : CentredOrigin(kind, w);
    const uint32_t y0 = (kind == 33 || kind == 34) ? cs.originY : CentredOrigin(kind, h);
    if (w == 0 || h == 0 || uint64_t{x0} + w > side || uint64_t{y0} + h > side) return false;

    // Centre of each phase: the lower edge of the 64-wide bin that holds the
    // brightest one per cent of its nominal pixel count.
    const uint64_t n = uint64_t{w} * h;
    const uint64_t nominal[3] = {colour ? n >> 2 : n, n >> 2, n >> 1};
    std::array<std::array<uint64_t, 1024>, 3> histogram{};
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
            ++histogram[PhaseOf(kind, colour, x + x0, y + y0)][frame[size_t{y} * w + x] >> 6];
    double centre[3] = {};
    for (int p = 0; p < 3; ++p) {
        const uint64_t threshold = static_cast<uint64_t>(0.01 * static_cast<double>(nominal[p]));
        uint64_t total = 0;
        for (int b = 1023; b >= 0; --b) {
            total += histogram[p][b];
            if (total > threshold) {
                centre[p] = 64.0 * b;
                break;
            }
        }
    }

    std::fill(table, table + kPixelGainWords, base);
    for (uint32_t y = 0; y < h; ++y) {
        for (uint32_t x = 0; x < w; ++x) {
            const uint16_t v = frame[size_t{y} * w + x];
            const double c = centre[PhaseOf(kind, colour, x + x0, y + y0)];
            uint16_t gain = base;
            if (v != 0 && c != 0) gain = static_cast<uint16_t>(std::clamp(base * c / v, double(base), limit));
            table[size_t{y + y0} * side + x + x0] = gain;
        }
    }
    return true;
}

int HandleSetPixelGainParam(CameraModule& m, int slot, const void* source) {
    // The frame converters read the table under the module lock.
    ModuleLock lock(m);
    if (!lock.Owns()) return -1;
    std::vector<uint16_t>* table = TableOf(m, slot);
    if (!table || !source) return 0;
    std::memcpy(table->data(), source, kPixelGainBytes);
    const std::string name =
        PixelGainFileName(ConverterKindOf(m, slot), m.settings[slot].CameraID, m.settings[slot].HeadInfo);
    return WritePixelGainFile(m, slot, (std::filesystem::path(m.pixelGainDirectory) / name).string());
}

int HandleGetPixelGainParam(CameraModule& m, int slot, void* destination) {
    ModuleLock lock(m);
    if (!lock.Owns()) return -1;
    const std::vector<uint16_t>* table = TableOf(m, slot);
    if (!table || !destination) return 0;
    std::memcpy(destination, table->data(), kPixelGainBytes);
    return 1;
}

int HandleCreatePixelGain(CameraModule& m, int slot, void* buffer) {
    ModuleLock lock(m);
    if (!lock.Owns()) return -1;
    if (!buffer || !TableOf(m, slot)) return 0;
    std::vector<uint16_t> capture(kPixelGainWords);
    std::memcpy(capture.data(), buffer, kPixelGainBytes);
    // The frame stays in the capture buffer until the table is stored.
    const CameraSlotCommon& cs = m.Slot(slot);
    const CapturedFrameHold held(m.capturedFrame, slot, cs.width, cs.height, std::move(capture));
    std::vector<uint16_t> table(kPixelGainWords);
    // A window the table cannot hold leaves the caller's frame and the
    // camera's table as they are.
    if (!ComputePixelGain(m, slot, held.data(), table.data())) return 0;
    std::memcpy(buffer, table.data(), kPixelGainBytes);
    return HandleSetPixelGainParam(m, slot, buffer);
}
