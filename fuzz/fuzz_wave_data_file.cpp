// Wave data files of the analog boards (.wvd): whatever the file says, a
// read either fails or gives a record whose counts match the samples.
#include "fuzz_support.h"
#include "viewer/analog/wave_data_file_io.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const kdx::fuzz::TempFile file(data, size, ".wvd");
    AnalogSampleRecord record{};
    std::vector<float> samples;
    if (!ReadWaveDataFile(file.Path(), record, samples)) return 0;
    KDX_FUZZ_CHECK(record.channels >= 1 && record.channels <= kAnalogMaxChannels);
    KDX_FUZZ_CHECK(record.samples >= 0);
    KDX_FUZZ_CHECK(samples.size() == static_cast<size_t>(record.samples) * static_cast<size_t>(record.channels));
    KDX_FUZZ_CHECK(samples.size() * 4 <= size);
    KDX_FUZZ_CHECK(record.maker[sizeof record.maker - 1] == '\0' && record.model[sizeof record.model - 1] == '\0');
    return 0;
}
