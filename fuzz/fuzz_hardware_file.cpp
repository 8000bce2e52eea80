// The hardware file naming the simulated devices. The input is the file's
// text. A text that parses is a JSON object with at most 64 IEEE 1394
// cameras, each within the ranges the keys allow, and its document written
// out again parses to the same cameras; a text that does not parse gives a
// message and no devices. The file read from disk gives what the text
// gives, its message led by the path.
#include <cstddef>
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "fuzz_support.h"
#include "simulated/hardware/hardware_file.h"

namespace {

using kdx::sim::HardwareDescription;
using kdx::sim::Ieee1394Entry;

void CheckEntry(const Ieee1394Entry& e) {
    KDX_FUZZ_CHECK(e.head.width >= 1 && e.head.width <= 1024);
    KDX_FUZZ_CHECK(e.head.height >= 1 && e.head.height <= 1024);
    KDX_FUZZ_CHECK(e.head.rawKind <= 0xFFFF);
    KDX_FUZZ_CHECK(e.legacyFirmware <= 0xFFFF);
}

bool SameEntry(const Ieee1394Entry& a, const Ieee1394Entry& b) {
    const auto& x = a.head;
    const auto& y = b.head;
    return a.identity == b.identity && a.legacyFirmware == b.legacyFirmware && a.legacySerial == b.legacySerial &&
           x.rawKind == y.rawKind && x.firmware == y.firmware && x.sensorVariant == y.sensorVariant &&
           x.partitionFlag == y.partitionFlag && x.monitorStandard == y.monitorStandard &&
           x.colorSensor == y.colorSensor && x.width == y.width && x.height == y.height &&
           x.memoryFrames == y.memoryFrames && x.cameraId == y.cameraId && x.headInfo == y.headInfo &&
           x.startupValue == y.startupValue;
}

bool SameCameras(const HardwareDescription& a, const HardwareDescription& b) {
    if (a.ieee1394.size() != b.ieee1394.size()) return false;
    for (size_t i = 0; i < a.ieee1394.size(); ++i)
        if (!SameEntry(a.ieee1394[i], b.ieee1394[i])) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string error;
    const auto parsed = kdx::sim::ParseHardwareText(text, error);

    kdx::fuzz::TempFile file(data, size, ".json");
    std::string fileError;
    const auto loaded = kdx::sim::LoadHardwareFile(file.Path(), fileError);
    KDX_FUZZ_CHECK(parsed.has_value() == loaded.has_value());

    if (!parsed) {
        KDX_FUZZ_CHECK(!error.empty());
        KDX_FUZZ_CHECK(fileError == std::string(file.Path()) + ": " + error);
        return 0;
    }
    KDX_FUZZ_CHECK(SameCameras(*parsed, *loaded));
    KDX_FUZZ_CHECK(parsed->document && parsed->document->is_object());
    const size_t listed = parsed->document->contains("ieee1394") ? parsed->document->at("ieee1394").size() : 0;
    KDX_FUZZ_CHECK(parsed->ieee1394.size() == listed);
    KDX_FUZZ_CHECK(listed <= 64);
    for (const Ieee1394Entry& e : parsed->ieee1394) CheckEntry(e);

    std::string againError;
    const auto again = kdx::sim::ParseHardwareText(parsed->document->dump(), againError);
    KDX_FUZZ_CHECK(again.has_value());
    KDX_FUZZ_CHECK(SameCameras(*parsed, *again));
    KDX_FUZZ_CHECK(*again->document == *parsed->document);
    return 0;
}
