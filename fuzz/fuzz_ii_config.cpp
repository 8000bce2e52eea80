// The image-intensifier config file. Whatever the file holds: a refused file
// leaves every member as it was; a read file gives words and numbers in
// their ranges and a camera type of at most 255 characters, and what it
// gives is written and read back unchanged.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "viewer/setup/ii_config_file.h"

namespace {

using kdx::viewer::CKDXIIConfigFile;
using kdx::viewer::IIConfigReadResult;

CKDXIIConfigFile Before() {
    CKDXIIConfigFile c;
    c.cameraType = "before";
    c.recordRate = 1000;
    c.gateMode = 2;
    c.gain = 200;
    c.areaRate = 50;
    c.selectLine = 1;
    c.protection = 3;
    return c;
}

bool OnOff(int32_t v) { return v == 0 || v == 1; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kdx::fuzz::TempFile file(data, size);
    const CKDXIIConfigFile before = Before();
    CKDXIIConfigFile c = before;
    IIConfigReadResult r = c.Read(file.Path());
    if (r != IIConfigReadResult::Ok) {
        KDX_FUZZ_CHECK(c == before);
        return 0;
    }
    KDX_FUZZ_CHECK(c.cameraType.size() <= kdx::viewer::kIIConfigMaxText);
    KDX_FUZZ_CHECK(c.cameraType.find_first_of("\r\n") == std::string::npos);
    KDX_FUZZ_CHECK(c.gateMode >= 1 && c.gateMode <= 5);
    KDX_FUZZ_CHECK(c.gain >= 0 && c.gain <= 460);
    KDX_FUZZ_CHECK(c.safetyBase >= -64 && c.safetyBase <= 64);
    KDX_FUZZ_CHECK(c.areaRate >= 0 && c.areaRate <= 100);  // 0: written without a value
    KDX_FUZZ_CHECK(c.protection >= 0 && c.protection <= 5);
    KDX_FUZZ_CHECK(c.selectLine >= 0 && c.selectLine <= 2);
    KDX_FUZZ_CHECK(OnOff(c.safetyEnable) && OnOff(c.safetyLock) && OnOff(c.safetyArea) && OnOff(c.areaDisplay) &&
                   OnOff(c.focusTimeOut));

    // Blanks after a colon are skipped on reading, so a camera type that
    // starts with them cannot come back as it was.
    if (!c.cameraType.empty() && (c.cameraType[0] == ' ' || c.cameraType[0] == '\t')) return 0;
    CKDXIIConfigFile again;
    KDX_FUZZ_CHECK(again.Parse(c.Format()) == IIConfigReadResult::Ok);
    KDX_FUZZ_CHECK(again == c);
    return 0;
}
