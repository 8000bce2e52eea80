// The set-up the fuzz targets share that load a device driver module as a
// plug-in over simulated hardware: a simulated machine of the run's own,
// the cameras on its IEEE 1394 bus, and the module itself.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "driver_api/driver_proc.h"
#include "fuzz_support.h"
#include "platform/clock.h"
#include "platform/device_registry.h"
#include "platform/module_loader.h"
#include "simulated/ieee1394/ieee1394_camera.h"

namespace kdx::fuzz {

// Settings in a registry folder inside the run's temporary folder, no
// hardware file, virtual time, and no devices yet.
inline void StartSimulatedMachine() {
    ::setenv("KDX_REGISTRY_DIR", (TempFolder::Path() / "registry").c_str(), 1);
    ::unsetenv("KDX_HARDWARE");
    kdx::Clock::Instance().UseVirtualTime(true, 1000);
    kdx::DeviceRegistry::Instance().Clear();
}

// A new-generation camera on the simulated IEEE 1394 bus, its channel gains
// all 1.0.
inline void AddIeee1394Camera(uint32_t kind, uint32_t firmware, bool colour, uint32_t width, uint32_t height,
                              uint32_t memoryFrames) {
    kdx::sim::Ieee1394CameraConfig c;
    c.head.rawKind = kind;
    c.head.firmware = firmware;
    c.head.colorSensor = colour;
    c.head.width = width;
    c.head.height = height;
    c.head.memoryFrames = memoryFrames;
    auto camera = std::make_shared<kdx::sim::Ieee1394Camera>(c);
    for (uint32_t ch = 1; ch <= 64; ++ch) camera->Head().SetChannelGain(ch, 512);
    kdx::sim::RegisterIeee1394Camera(camera);
}

// A device driver module loaded by name for the object's life; the run
// stops when it cannot be loaded.
class PluginModule {
public:
    explicit PluginModule(const char* name) : handle_(LoadLibraryA(name)) {
        if (!handle_) {
            std::fprintf(stderr, "kdx-fuzz: %s\n", kdx::ModuleLoadError().c_str());
            std::abort();
        }
        proc_ = reinterpret_cast<DRIVERPROC>(GetProcAddress(handle_, kDriverProcName));
        if (!proc_) std::abort();
    }
    ~PluginModule() { FreeLibrary(handle_); }
    PluginModule(const PluginModule&) = delete;
    PluginModule& operator=(const PluginModule&) = delete;

    DRIVERPROC proc() const { return proc_; }
    int Call(int msg, int device, intptr_t a = 0, intptr_t b = 0, intptr_t c = 0) const {
        return proc_(msg, device, a, b, c);
    }

private:
    HMODULE handle_;
    DRIVERPROC proc_ = nullptr;
};

}  // namespace kdx::fuzz
