// Writing and reading wave data files.
#include "viewer/analog/wave_data_file_io.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

#include "platform/replace_file.h"

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// Shifting the value out byte by byte gives little-endian order on a host of either byte order: 2
// becomes 02 00 00 00. The detour over uint32_t keeps the shifts of a negative number well
// defined.
void PutInt(std::vector<uint8_t>& out, int32_t v) {
    const uint32_t u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(u >> (8 * i)));
}
void PutFloat(std::vector<uint8_t>& out, float v) {
    uint32_t u;
    std::memcpy(&u, &v, 4);
    PutInt(out, static_cast<int32_t>(u));
}
// Each byte is widened to uint32_t first; as a plain int, a top byte of 0x80 or more shifted by 24
// would run into the sign bit.
int32_t GetInt(const uint8_t* p) {
    return static_cast<int32_t>(uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24);
}
float GetFloat(const uint8_t* p) {
    const uint32_t u = static_cast<uint32_t>(GetInt(p));
    float v;
    std::memcpy(&v, &u, 4);
    return v;
}

bool ReadExactly(std::FILE* f, void* out, size_t bytes) { return std::fread(out, 1, bytes, f) == bytes; }

}  // namespace

std::string WaveDataFileName(const std::string& folder, const std::string& title, int board) {
    char name[32];
    // Two digits at least: board 3 gives "_03.wvd", and a number above 99 is written in full.
    std::snprintf(name, sizeof name, "_%02d.wvd", board);
    return (std::filesystem::path(folder) / (title + name)).string();
}

std::string WaveDataFileName(const std::string& basePath, int board) {
    char name[32];
    std::snprintf(name, sizeof name, "_%02d.wvd", board);
    return basePath + name;
}

WaveSampleSelection SelectWaveSamples(float rate, int recordRate, int first, int last, int step, int held) {
    WaveSampleSelection s;
    const double perFrame = recordRate > 0 ? static_cast<double>(rate) / recordRate : 1.0;
    // The fraction is dropped: 10000 samples a second at 3000 frames a second give 3 samples per
    // frame. A NaN rate fails both comparisons and falls back to 1, and the upper limit keeps the
    // cast within int.
    s.samplesPerFrame = perFrame >= 1.0 && perFrame < 1e9 ? static_cast<int>(perFrame) : 1;
    s.start = int64_t{s.samplesPerFrame} * first;
    // An empty selection still carries its start, which WriteWaveDataFile compares with the held
    // count.
    if (step < 1 || last < first) return s;
    // Rounded up, so that the first frame counts even when the step is longer than the range:
    // frames 0 to 9 with step 4 give (10 + 3) / 4 = 3 groups, at frames 0, 4 and 8.
    const int64_t frames = (int64_t{last} - first + 1 + step - 1) / step;
    for (int64_t k = 0; k < frames; ++k) {
        const int64_t group = s.start + k * s.samplesPerFrame * step;
        // Groups only ascend, so the first one past the held samples ends the search; a group that
        // is partly held still gives its leading samples.
        if (group >= held) break;
        for (int j = 0; j < s.samplesPerFrame; ++j) {
            if (group + j >= held) break;
            s.samples.push_back(static_cast<int>(group + j));
        }
    }
    return s;
}

bool WriteWaveDataFile(const std::string& path, const AnalogSampleRecord& record, const std::vector<float>& data,
                       int held, int recordRate, int first, int last, int step) {
    const int channels = record.channels;
    // The channel limit also bounds the reads of record.channelNumbers below.
    if (channels < 1 || channels > kAnalogMaxChannels || held < 0 || first < 0 || step < 1 || last < first)
        return false;
    // Never more samples than the buffer holds.
    held = static_cast<int>(std::min<int64_t>(held, static_cast<int64_t>(data.size()) / channels));
    const WaveSampleSelection selection = SelectWaveSamples(record.rate, recordRate, first, last, step, held);
    // A start equal to the held count passes and writes a valid file with no samples.
    if (selection.start > held) return false;

    std::vector<uint8_t> bytes;
    // The fixed part is 8 bytes of leading word and version, 128 of texts and 16 of the four
    // fields after them, 152 in all.
    bytes.reserve(152 + 4 * static_cast<size_t>(channels) +
                  selection.samples.size() * static_cast<size_t>(channels) * 4);
    PutInt(bytes, 84 + 4 * channels);
    PutInt(bytes, kWaveDataFileVersion);
    bytes.insert(bytes.end(), record.maker, record.maker + sizeof record.maker);
    bytes.insert(bytes.end(), record.model, record.model + sizeof record.model);
    PutInt(bytes, record.boardId);
    PutFloat(bytes, record.rate);
    PutInt(bytes, static_cast<int32_t>(selection.samples.size()));
    PutInt(bytes, channels);
    for (int c = 0; c < channels; ++c) PutInt(bytes, record.channelNumbers[c]);
    for (const int s : selection.samples)
        for (int c = 0; c < channels; ++c) PutFloat(bytes, data[static_cast<size_t>(s) * channels + c]);

    kdx::ReplaceFileWriter out;
    // Commit is reached only after the open and the write have both succeeded.
    return out.Open(path) && out.Write(bytes.data(), bytes.size()) && out.Commit();
}

bool ReadWaveDataFile(const std::string& path, AnalogSampleRecord& record, std::vector<float>& data) {
    std::unique_ptr<std::FILE, FileCloser> f(std::fopen(path.c_str(), "rb"));
    if (!f) return false;
    uint8_t head[8];
    if (!ReadExactly(f.get(), head, sizeof head) || GetInt(head + 4) != kWaveDataFileVersion) return false;
    // The header is gathered in a local record, so a refused file leaves the caller's record as it
    // was.
    AnalogSampleRecord r{};
    uint8_t fields[16];
    if (!ReadExactly(f.get(), r.maker, sizeof r.maker) || !ReadExactly(f.get(), r.model, sizeof r.model) ||
        !ReadExactly(f.get(), fields, sizeof fields))
        return false;
    // The texts come from the file and may fill all 64 bytes; the forced terminator keeps later
    // string use inside the field.
    r.maker[sizeof r.maker - 1] = '\0';
    r.model[sizeof r.model - 1] = '\0';
    r.boardId = GetInt(fields);
    r.rate = GetFloat(fields + 4);
    r.samples = GetInt(fields + 8);
    r.channels = GetInt(fields + 12);
    // The channel table holds 32 entries; the count decides every index.
    if (r.channels < 1 || r.channels > kAnalogMaxChannels || r.samples < 0) return false;
    uint8_t numbers[4 * kAnalogMaxChannels];
    if (!ReadExactly(f.get(), numbers, 4 * static_cast<size_t>(r.channels))) return false;
    for (int c = 0; c < r.channels; ++c) r.channelNumbers[c] = GetInt(numbers + 4 * c);

    // Room for what the header claims, but never more than the file holds.
    const long here = std::ftell(f.get());
    if (here < 0 || std::fseek(f.get(), 0, SEEK_END) != 0) return false;
    const long end = std::ftell(f.get());
    if (end < here || std::fseek(f.get(), here, SEEK_SET) != 0) return false;
    const int64_t sampleBytes = int64_t{4} * r.channels;
    const int64_t available = (end - here) / sampleBytes;
    // With 3 channels a sample takes 12 bytes. If the header claims 10 samples but 100 bytes are
    // left, 100 / 12 = 8 are read, and the buffer is never sized from the claim alone.
    const int64_t samples = std::min<int64_t>(r.samples, available);
    std::vector<uint8_t> raw(static_cast<size_t>(samples * sampleBytes));
    const size_t got = std::fread(raw.data(), 1, raw.size(), f.get());
    // Only a real read error refuses the file; a plain short read goes on with what arrived.
    if (got < raw.size() && std::ferror(f.get())) {
        data.clear();
        return false;
    }
    // The division drops a sample that is only partly there, and the stored count then matches the
    // size of data.
    r.samples = static_cast<int32_t>(got / static_cast<size_t>(sampleBytes));
    data.resize(static_cast<size_t>(r.samples) * static_cast<size_t>(r.channels));
    for (size_t i = 0; i < data.size(); ++i) data[i] = GetFloat(raw.data() + 4 * i);
    record = r;
    return true;
}
