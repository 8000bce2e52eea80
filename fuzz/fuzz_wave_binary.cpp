// Binary wave data files (.wvb) opened as a recording (properties in
// wave_fuzz_check.h).
#include "wave_fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return CheckWaveFile(data, size, ".wvb");
}
