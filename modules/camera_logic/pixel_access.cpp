#include "modules/camera_logic/pixel_access.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "modules/camera_logic/camera_module.h"
#include "modules/camera_logic/defect_map.h"
#include "modules/camera_logic/frame_converter.h"
#include "modules/camera_logic/frame_transfer.h"

namespace {

bool IsSmallSensor(uint32_t kind) { return kind == 22 || kind == 23; }
bool HasCrosstalk(uint32_t kind) { return kind == 20 || kind == 21 || kind == 33 || kind == 34; }

// The read-out's view of a camera: the last raw frame, centred on the
// sensor, and the tables and switches that correct it.
struct ReadoutView {
    const CameraModule& m;
    int slot;
    const CameraSlotCommon& cs;
    const CameraSettings& s;
    const CameraBuffers& buf;
    int32_t w, h, ox, oy, pitch;

    ReadoutView(const CameraModule& module, int sl)
        : m(module), slot(sl), cs(module.Slot(sl)), s(module.settings[sl]), buf(module.buffers[sl]) {
        w = static_cast<int32_t>(cs.width);
        h = static_cast<int32_t>(cs.height);
        pitch = static_cast<int32_t>(SensorSideOf(cs.kind));
        ox = (pitch - w) / 2;
        oy = (pitch - h) / 2;
    }
    // A frame the read-out can use: its size within the raw-frame buffer and
    // the sensor, and the tables present.
    bool Usable() const {
        return w > 0 && h > 0 && w <= pitch && h <= pitch && buf.rawFrame.size() >= size_t(w) * h &&
               buf.blackLevel.size() >= kSensorEntries && buf.toneTable10[2].size() >= kToneTableEntries;
    }
    bool Inside(int32_t x, int32_t y) const { return x >= 0 && y >= 0 && x < w && y < h; }
    int32_t Raw(int32_t x, int32_t y) const { return buf.rawFrame[size_t(y) * w + x]; }
    int32_t Dark(int32_t x, int32_t y) const {
        if (!s.BlackLevelCorrection) return 0;
        return buf.blackLevel[size_t(y + oy) * pitch + x + ox];
    }
    // The gain word of a channel: the camera's channel gains, or the kind's
    // default, or unity. Kinds 22 and 23 have the one word of channel 0.
    int32_t Gain(int32_t x, int32_t y) const {
        if (IsSmallSensor(cs.kind)) x = y = 0;
        if (s.GainCorrection) return s.ChannelGain[(y & 1) * 32 + (x & 31)];
        if (!s.KindDefaultGains) return 512;
        if (IsSmallSensor(cs.kind)) return 512;
        return (cs.kind == 33 || cs.kind == 34) ? 997 : 712;
    }
    // Dark-corrected and scaled, not limited.
    int32_t Level(int32_t x, int32_t y, int32_t g) const { return ((Raw(x, y) - Dark(x, y)) * g) >> 9; }
    bool Listed(int32_t x, int32_t y) const { return IsListedDefect(m, slot, x + ox, y + oy); }
};

// The mean of the valid neighbours of `centre` for the defect at `defect`:
// a neighbour counts when the defect's neighbour in the same direction is
// inside the window and not itself listed (and the centre's neighbour is
// inside the frame). False when none counts.
bool NeighbourMean(const ReadoutView& v, int32_t defectX, int32_t defectY, int32_t centreX, int32_t centreY, int32_t g,
                   int32_t& mean) {
    static const int32_t kSteps[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
    int32_t sum = 0, n = 0;
    for (const auto& d : kSteps) {
        const int32_t nx = defectX + d[0], ny = defectY + d[1];
        if (!v.Inside(nx, ny) || v.Listed(nx, ny)) continue;
        if (!v.Inside(centreX + d[0], centreY + d[1])) continue;
        sum += v.Level(centreX + d[0], centreY + d[1], g);
        ++n;
    }
    if (n == 0) return false;
    mean = std::clamp(sum / n, 0, 1023);
    return true;
}

int32_t ToneLookup(const std::vector<uint16_t>& table, int32_t v) {
    return (table[static_cast<size_t>(std::clamp(v, -1024, 2047) + 1024)] >> 6) & 0x3FF;
}

}  // namespace

int GetCorrectedPixelMono(const CameraModule& m, int slot, int32_t x, int32_t y) {
    const ReadoutView v(m, slot);
    if (!v.Usable() || !v.Inside(x, y)) return 0;
    const uint32_t kind = v.cs.kind;
    const int32_t g = v.Gain(x, y);
    int32_t value = v.Level(x, y, g);

    if (HasCrosstalk(kind) && v.s.CrosstalkCorrection && x >= 32 && value < 1023) {
        const int32_t left = x - (x >= 992 ? 64 : 32);
        if (left >= 0) value += (value - v.Level(left, y, g)) >> 3;
    }

    if (v.cs.defectCorrection) {
        const int32_t g0 = v.Gain(0, 0);
        const int n = std::clamp(v.cs.defectCount, 0, kMaxDefectPixels);
        for (int k = 0; k < n; ++k) {
            const int32_t dx = static_cast<int32_t>(v.cs.defects[k] & 0xFFFF) - v.ox;
            const int32_t dy = static_cast<int32_t>(v.cs.defects[k] >> 16) - v.oy;
            if (!v.Inside(dx, dy) || dy != y) continue;
            int32_t mean = 0;
            if (IsSmallSensor(kind)) {
                if (dx != x) continue;
                if (NeighbourMean(v, dx, dy, x, y, g0, mean)) value = mean;
                break;
            }
            if (dx >= v.w - 33) continue;
            const int32_t partner = dx + (dx >= 927 ? 64 : 32);
            if (x != dx && x != partner) continue;
            // The defect and its crosstalk partner both take the mean of the
            // partner's neighbours.
            if (partner < v.w && NeighbourMean(v, dx, dy, partner, y, g0, mean)) value = mean;
            break;
        }
    }
    return ToneLookup(v.buf.toneTable10[0], std::clamp(value, 0, 1023));
}

int GetCorrectedPixelColor(const CameraModule& m, int slot, int32_t x, int32_t y) {
    const ReadoutView v(m, slot);
    if (!v.Usable() || !v.Inside(x, y)) return 0;
    const bool small = IsSmallSensor(v.cs.kind);
    // 0 red, 1 green, 2 blue.
    auto colourAt = [&](int32_t px, int32_t py) {
        const bool evenRow = (py & 1) == 0, evenCol = (px & 1) == 0;
        if (small) {
            if (((px + py) & 1) == 0) return 1;
            return evenRow ? 0 : 2;
        }
        if (evenRow && evenCol) return 0;
        if (!evenRow && !evenCol) return 2;
        return 1;
    };
    int32_t rgb[3];
    const int own = colourAt(x, y);
    for (int c = 0; c < 3; ++c) {
        if (c == own) {
            rgb[c] = v.Raw(x, y);
            continue;
        }
        // The neighbours of that colour: on a Bayer grid they are either the
        // four edge neighbours, two of them, or the four diagonals.
        int32_t sum = 0, n = 0;
        for (int32_t dy = -1; dy <= 1; ++dy) {
            for (int32_t dx = -1; dx <= 1; ++dx) {
                if ((dx == 0 && dy == 0) || !v.Inside(x + dx, y + dy)) continue;
                if (colourAt(x + dx, y + dy) != c) continue;
                // Green at a red or blue pixel comes from the edge neighbours only.
                if (c == 1 && dx != 0 && dy != 0) continue;
                sum += v.Raw(x + dx, y + dy);
                ++n;
            }
        }
        rgb[c] = n ? sum / n : 0;
    }
    const int32_t e = static_cast<int32_t>(v.s.ChromaMode);
    const bool interior = x > 0 && y > 0 && x < v.w - 1 && y < v.h - 1;
    if (e != 0 && interior) {
        const int32_t r = rgb[0], g = rgb[1], b = rgb[2];
        // A chroma factor of 1 or 2 would divide by zero: those channels
        // keep their plain values.
        if (e != 1) rgb[0] = (e * r - g) / (e - 1);
        if (e != 2) rgb[1] = (e * g - r - b) / (e - 2);
        if (e != 1) rgb[2] = (e * b - g) / (e - 1);
    }
    return ToneLookup(v.buf.toneTable10[0], rgb[0]) << 20 | ToneLookup(v.buf.toneTable10[1], rgb[1]) << 10 |
           ToneLookup(v.buf.toneTable10[2], rgb[2]);
}

bool MeasureChannelLevels(uint32_t kind, bool colour, const uint16_t* frame, uint32_t width, uint32_t height,
                          uint16_t* gains) {
    if (width <= 128 || height <= 64) return false;
    uint64_t sum[64] = {};
    uint64_t count = 0;
    for (uint32_t y = 32; y + 32 < height; y += 2) {
        for (uint32_t block = 64; block + 64 < width; block += 32) {
            for (uint32_t c = 0; c < 32; ++c) {
                sum[c] += frame[size_t(y) * width + block + c];
                sum[32 + c] += frame[size_t(y + 1) * width + block + c];
            }
            ++count;
        }
    }
    if (count == 0) return false;
    double average[64];
    for (int k = 0; k < 64; ++k) average[k] = static_cast<double>(sum[k] / count);

    // Colour groups: which group each of the 64 channels belongs to.
    int group[64] = {};
    if (colour) {
        for (int c = 0; c < 32; ++c) {
            const bool even = (c & 1) == 0;
            if (IsSmallSensor(kind)) {
                group[c] = even ? 2 : 0;       // even rows: green, red
                group[32 + c] = even ? 1 : 2;  // odd rows: blue, green
            } else {
                group[c] = even ? 0 : 2;       // even rows: red, green
                group[32 + c] = even ? 2 : 1;  // odd rows: green, blue
            }
        }
    }
    double maximum[3] = {};
    for (int k = 0; k < 64; ++k) maximum[group[k]] = std::max(maximum[group[k]], average[k]);
    for (int k = 0; k < 64; ++k) {
        const double m = maximum[group[k]];
        // A dark channel in a lit group gets the highest gain; a group that
        // is dark throughout keeps the base gain.
        double g = m == 0 ? 712.0 : average[k] == 0 ? 1023.0 : 712.0 * m / average[k];
        gains[k] = static_cast<uint16_t>(std::clamp(g, 712.0, 1023.0));
    }
    return true;
}

int UploadChannelGains(CameraModule& m, int slot, bool firstGainForSmallSensor) {
    ModuleLock lock(m);
    if (!lock.Owns()) return -1;
    if (m.transport.FinishPendingTransfer(slot) == -1) return -1;
    const uint32_t kind = m.Slot(slot).kind;
    if (!((kind >= 20 && kind <= 23) || kind == 33 || kind == 34)) return 1;
    const CameraSettings& s = m.settings[slot];
    const bool firstOnly = firstGainForSmallSensor && IsSmallSensor(kind);
    for (uint32_t i = 1; i <= 64; ++i) {
        CameraCommand c{CC_SET_CHANNEL_GAIN, s.ChannelGain[firstOnly ? 0 : i - 1], i};
        if (m.transport.SendCameraCommand(slot, c) != 1) return -1;
    }
    return 1;
}

int SendCommand96Sweep(CameraModule& m, int slot) {
    const uint32_t kind = m.Slot(slot).kind;
    if (kind != 33 && kind != 34) return -1;
    ModuleLock lock(m);
    if (!lock.Owns()) return -1;
    if (m.transport.FinishPendingTransfer(slot) == -1) return -1;
    for (uint32_t b = 0; b < 1024; ++b) {
        CameraCommand c{CC_CALIBRATION_STEP, 0, b};
        if (m.transport.SendCameraCommand(slot, c) != 1) return -1;
    }
    return 1;
}

int HandlePixelAccess(CameraModule& m, int slot, int32_t command, intptr_t b, intptr_t c) {
    // The channel gains, tables and switches touched here are the frame
    // converters' inputs, which they read under the module lock.
    ModuleLock lock(m);
    if (!lock.Owns()) return -1;
    CameraSettings& s = m.settings[slot];
    auto* words = reinterpret_cast<uint16_t*>(b);
    switch (command) {
    case PA_READ_PIXEL:
        return s.ColorSensor ? GetCorrectedPixelColor(m, slot, static_cast<int32_t>(b), static_cast<int32_t>(c))
                             : GetCorrectedPixelMono(m, slot, static_cast<int32_t>(b), static_cast<int32_t>(c));
    case PA_SET_CHANNEL_GAINS:
        if (!words) return -1;
        std::memcpy(s.ChannelGain, words, sizeof s.ChannelGain);
        return 1;
    case PA_GET_CHANNEL_GAINS:
        if (!words) return -1;
        std::memcpy(words, s.ChannelGain, sizeof s.ChannelGain);
        return 1;
    case PA_MEASURE_CHANNEL_LEVELS: {
        if (!words) return -1;
        // The live frame as the sensor gives it: no channel gains, no
        // crosstalk correction, the kind's own default gain.
        std::vector<uint16_t> capture(kSensorEntries, 0);
        const int read = HandleTransferFrameWithGain(m, slot, 0, 0, capture.data(), 16);
        s.PixelGain = 0;
        if (read != 1) return -1;
        const CameraSlotCommon& cs = m.Slot(slot);
        if (size_t{cs.width} * cs.height > capture.size()) return 0;
        const CapturedFrameHold held(m.capturedFrame, slot, cs.width, cs.height, std::move(capture));
        return MeasureChannelLevels(cs.kind, s.ColorSensor != 0, held.data(), cs.width, cs.height, words) ? 1 : 0;
    }
    case PA_UPLOAD_CHANNEL_GAINS:
        return UploadChannelGains(m, slot);
    case PA_CALIBRATION_SWEEP:
        return SendCommand96Sweep(m, slot);
    default:
        return -2;
    }
}
