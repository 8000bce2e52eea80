// Loads Qlox1394 over simulated legacy cameras (register-driven, no
// mailbox) registered by the test, in virtual time with a private registry.
#pragma once

#include <memory>
#include <vector>

#include "modules/ieee1394/tests/plugin/plugin_fixture.h"
#include "simulated/ieee1394/legacy_camera.h"

namespace legacy_test {

using kdx::sim::LegacyCameraConfig;
using kdx::sim::LegacyIeee1394Camera;

// Fields not named here keep the defaults of LegacyCameraConfig; tests set the record rate, model
// or defects on the returned copy before loading.
inline LegacyCameraConfig Legacy(uint32_t kind, uint32_t firmware = 114, uint32_t width = 512, uint32_t height = 512) {
    LegacyCameraConfig c;
    c.kind = kind;
    c.firmware = firmware;
    c.width = width;
    c.height = height;
    return c;
}

// Packs x into the low and y into the high 16 bits: Entry(600, 600) is 0x02580258. Nothing is
// masked, so x must stay below 65536.
constexpr uint32_t Entry(uint32_t x, uint32_t y) { return (y << 16) | x; }

class LegacyTest : public qlox_test::PluginTest {
protected:
    // Has to run before Load(), because the module finds and opens its cameras while enumerating.
    std::shared_ptr<LegacyIeee1394Camera> AddLegacy(const LegacyCameraConfig& config) {
        auto camera = std::make_shared<LegacyIeee1394Camera>(config);
        kdx::sim::RegisterLegacyIeee1394Camera(camera);
        return camera;
    }
    // One camera, module loaded: the camera is open after enumeration.
    std::shared_ptr<LegacyIeee1394Camera> LoadWith(const LegacyCameraConfig& config) {
        auto camera = AddLegacy(config);
        Load();
        return camera;
    }
    int Get(int id) { return Call(DP_GET_PROPERTY, 1, id); }
    int Set(int id, int value, int extra = 0) { return Call(DP_SET_PROPERTY, 1, id, value, extra); }
    std::vector<uint32_t> List(int msg) {
        // The driver is not told the buffer's size, so a list must fit in 64 entries. The filler
        // exposes entries that were counted but not written.
        std::vector<uint32_t> buffer(64, 0xEEEEEEEE);
        int n = Call(msg, 1, reinterpret_cast<intptr_t>(buffer.data()));
        // A refusal becomes an empty list, so callers cannot tell it from a list of length 0.
        buffer.resize(n < 0 ? 0 : n);
        return buffer;
    }
    // The caller sizes the buffer for the frame beforehand; the driver receives only its address.
    int Frame(int frame, int raw, std::vector<uint8_t>& out) {
        return Call(DP_TRANSFER_FRAME, 1, frame, raw, reinterpret_cast<intptr_t>(out.data()));
    }
};

}  // namespace legacy_test
