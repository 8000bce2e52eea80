// A monochrome or colour camera on the simulated bus, Qlox1394 loaded as a
// plug-in over it, and helpers to predict what a frame read must deliver.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "plugin_fixture.h"
#include "simulated/camera_head/frame_memory.h"

namespace qlox_test {

class FramePluginTest : public PluginTest {
protected:
    // A camera of the raw kind at the given resolution whose channel gains
    // are all 1.0, so processed pixels equal the camera's pixels.
    std::shared_ptr<Ieee1394Camera> AddCamera(uint32_t rawKind, uint32_t width, uint32_t height, bool color = false,
                                              uint32_t firmware = 215) {
        Ieee1394CameraConfig config = Camera(rawKind, firmware, color);
        config.head.width = width;
        config.head.height = height;
        auto camera = Add(config);
        for (uint32_t ch = 1; ch <= 64; ++ch) camera->Head().SetChannelGain(ch, 512);
        return camera;
    }

    // Registry values the camera's open takes (stored settings of slot 1).
    void StoreSettings(uint32_t rawKind, uint32_t firmware,
                       std::initializer_list<std::pair<const char*, uint32_t>> values) {
        kdx::RegKey key = CreateCamKey(1);
        key.SetDword("HardWareType", rawKind);
        key.SetDword("DllRevision", 1911);
        key.SetDword("FirmVersion", firmware);
        for (auto& [name, value] : values) key.SetDword(name, value);
    }

    // The frame commands (183, 178) the camera took, in order.
    static std::vector<HeadCommand> FrameCommands(Ieee1394Camera& camera) {
        std::vector<HeadCommand> out;
        for (const auto& c : camera.Head().Log())
            if (c.code == 183 || c.code == 178) out.push_back(c);
        return out;
    }
    static std::vector<HeadCommand> CommandsOf(Ieee1394Camera& camera, uint16_t code) {
        std::vector<HeadCommand> out;
        for (const auto& c : camera.Head().Log())
            if (c.code == code) out.push_back(c);
        return out;
    }

    // Index of the first pixel where the 8-bit frame differs from the
    // pattern of `seed` mapped by `map`, or -1.
    template <class Pixel, class Map>
    static long FirstMismatch(const std::vector<Pixel>& frame, uint32_t width, uint32_t height, uint32_t seed, Map map,
                              uint32_t rowStep = 1) {
        for (uint32_t y = 0; y < height; ++y)
            for (uint32_t x = 0; x < width; ++x) {
                const uint32_t sensorRow = (y / rowStep) * rowStep;
                if (frame[size_t{y} * width + x] != map(kdx::sim::FramePatternPixel(x, sensorRow, seed)))
                    return static_cast<long>(size_t{y} * width + x);
            }
        return -1;
    }
};

inline uint8_t Shift8(uint16_t v) { return static_cast<uint8_t>(v >> 2); }
inline uint16_t Shift16(uint16_t v) { return static_cast<uint16_t>(v << 6); }

// Seed of recorded frame f in partition 1 without random remapping.
inline uint32_t RecordedSeed(uint32_t f) { return kdx::sim::RecordedFrameSeed(f, 1u << 24); }

}  // namespace qlox_test
