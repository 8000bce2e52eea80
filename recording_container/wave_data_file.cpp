// Readers of the binary and text wave data files.
#include "recording_container/wave_data_file.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

namespace {

// unique_ptr runs its deleter only on a non-null pointer, so a failed fopen never reaches fclose.
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Sample bytes of a header's channels x samples, or -1 when the counts are
// out of range or the bytes exceed what one buffer takes.
int64_t SampleBytes(const ADFILEHEADER& h) {
    if (h.channels < 1 || h.channels > kWaveMaxChannels || h.samplesPerChannel < 1) return -1;
    // Widened to 64 bits before multiplying, so 32 channels of 8,388,608 samples give
    // 2,147,483,648 rather than wrapping. That is one more than INT_MAX, hence -1. EnsureRoom
    // relies on this limit when it narrows the count to int.
    const int64_t bytes = int64_t{h.channels} * int64_t{h.samplesPerChannel} * 8;
    return bytes > INT_MAX ? -1 : bytes;
}

// Keeps the caller's buffer when it exists and is large enough; otherwise the callback must answer
// 1 and leave a non-null pointer. The capacity field is not updated here.
bool EnsureRoom(int64_t bytes, double** buffer, WaveBufferResize* resize) {
    if (bytes <= resize->capacity && *buffer) return true;
    return resize->function && resize->function(resize->context, static_cast<int>(bytes), buffer) == 1 &&
           *buffer;
}

// A text read the way the C library's formatted input reads it: "%s" a
// token of at most kMaxToken bytes, "%d" and "%f" numbers, white space in a
// pattern skips any white space, other pattern bytes must match.
class TextScanner {
public:
    // A longer run without white space is split: the next "%s" goes on with the remaining bytes.
    static constexpr size_t kMaxToken = 1023;

    explicit TextScanner(std::string text) : text_(std::move(text)) {}

    // Runs one pattern, storing the tokens, the integer and the reals in
    // the order they come; false when a conversion or a literal fails (the
    // text stays where the failure was, as with the C library).
    bool Scan(const char* pattern, std::string* tokens = nullptr, long* integer = nullptr,
              double* reals = nullptr) {
        // Tokens and reals are counted separately, so the caller's arrays need one entry per "%s"
        // and one per "%f". Integers have no counter: a second "%d" would overwrite the first.
        // Null outputs still consume the text.
        int token = 0;
        int real = 0;
        for (const char* p = pattern; *p; ++p) {
            if (std::isspace(static_cast<unsigned char>(*p))) {
                SkipSpace();
            } else if (*p == '%' && p[1]) {
                ++p;
                SkipSpace();
                if (*p == 's') {
                    std::string t = ReadToken();
                    // White space was skipped just before, so an empty token means the end of the
                    // text.
                    if (t.empty()) return false;
                    if (tokens) tokens[token] = t;
                    ++token;
                } else if (*p == 'd') {
                    if (!ReadInteger(integer)) return false;
                } else if (*p == 'f') {
                    if (!ReadReal(reals ? &reals[real] : nullptr)) return false;
                    ++real;
                }
            } else {
                // Unlike the conversions, a literal does not skip white space first. A "%s" runs
                // up to white space and so takes an attached comma with it; the "," in "%s," then
                // usually fails, but only after the token has been stored.
                if (at_ >= text_.size() || text_[at_] != *p) return false;
                ++at_;
            }
        }
        return true;
    }
    size_t BytesLeft() const { return text_.size() - at_; }

private:
    void SkipSpace() {
        while (at_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[at_]))) ++at_;
    }
    std::string ReadToken() {
        const size_t from = at_;
        while (at_ < text_.size() && at_ - from < kMaxToken &&
               !std::isspace(static_cast<unsigned char>(text_[at_])))
            ++at_;
        return text_.substr(from, at_ - from);
    }
    bool ReadInteger(long* out) {
        const char* begin = text_.c_str() + at_;
        char* end = nullptr;
        errno = 0;
        const long long v = std::strtoll(begin, &end, 10);
        if (end == begin) return false;
        at_ += static_cast<size_t>(end - begin);
        // A number outside int is consumed and counts as converted, but is stored as LONG_MIN, so
        // "3000000000" fails the callers' range checks instead of being truncated.
        if (out) *out = (errno == ERANGE || v > INT_MAX || v < INT_MIN) ? LONG_MIN : static_cast<long>(v);
        return true;
    }
    bool ReadReal(double* out) {
        // The string's terminating zero stops strtod at the end of the text, so at_ never passes
        // text_.size() and BytesLeft cannot wrap.
        const char* begin = text_.c_str() + at_;
        char* end = nullptr;
        const double v = std::strtod(begin, &end);
        if (end == begin) return false;
        at_ += static_cast<size_t>(end - begin);
        if (out) *out = v;
        return true;
    }

    std::string text_;
    size_t at_ = 0;
};

// A label of the text file: its first n bytes (Shift-JIS).
struct Label {
    const char* bytes;
    size_t n;
};
// Compares a prefix only: a number or punctuation may follow the label within the same token. An
// empty token matches none of the labels.
bool Matches(const std::string& token, const Label& label) {
    return token.size() >= label.n && std::memcmp(token.data(), label.bytes, label.n) == 0;
}

// Each length counts the label's bytes without the terminating zero and has to change together
// with the bytes, since Matches and NumberAfterLabel both rely on it.
constexpr Label kDateTime{"\x8C\x76\x91\xAA\x82\xCC\x93\xFA\x95\x74\x8E\x9E\x8A\xD4", 14};
constexpr Label kChannels{"\x8C\x76\x91\xAA\x83\x60\x83\x83\x83\x93\x83\x6C\x83\x8B\x90\x94\x81\x46", 18};
constexpr Label kSamplesPerChannel{
    "\x83\x60\x83\x83\x83\x93\x83\x6C\x83\x8B\x96\x88\x82\xCC\x94\x67\x8C\x60\x83\x66\x81\x5B\x83\x5E"
    "\x90\x94\x81\x46",
    28};
constexpr Label kTotalSamples{"\x91\x8D\x83\x66\x81\x5B\x83\x5E\x90\x94\x81\x46", 12};
constexpr Label kImages{"\x89\xE6\x91\x9C\x82\xCC\x96\x87\x90\x94\x81\x46", 12};
constexpr Label kSamplesPerImage{
    "\x89\xE6\x91\x9C\x96\x88\x82\xCC\x94\x67\x8C\x60\x83\x66\x81\x5B\x83\x5E\x90\x94\x81\x46", 22};
constexpr Label kFrequencies{"\x83\x54\x83\x93\x83\x76\x83\x8A\x83\x93\x83\x4F\x8E\xFC\x94\x67\x90\x94\x81\x46",
                             20};
constexpr Label kImageFrequency{"\x89\xE6\x91\x9C\x3A", 5};
constexpr Label kWaveFrequency{"\x94\x67\x8C\x60\x3A", 5};
constexpr Label kSamplingTime{"\x83\x54\x83\x93\x83\x76\x83\x8A\x83\x93\x83\x4F\x8E\x9E\x8A\xD4\x81\x46", 18};
constexpr Label kChannelNames{"\x95\x5C\x8E\xA6\x83\x60\x83\x83\x83\x93\x83\x6C\x83\x8B\x96\xBC\x81\x46", 18};
constexpr Label kChannel{"CH", 2};

// "%s%d" with the label: the number, or LONG_MIN.
long LabelledInteger(TextScanner& in, const char* pattern, const Label& label) {
    std::string token;
    long value = LONG_MIN;
    // The result is ignored on purpose: a missing trailing comma does no harm, and a failed "%d"
    // leaves the preset LONG_MIN, which the callers refuse.
    in.Scan(pattern, &token, &value);
    return Matches(token, label) ? value : LONG_MIN;
}

// The decimal number after a label's bytes in one token ("%s,").
long NumberAfterLabel(TextScanner& in, const char* pattern, const Label& label) {
    std::string token;
    in.Scan(pattern, &token);
    if (!Matches(token, label)) return LONG_MIN;
    // strtol stops at the first non-digit, so a label followed by "1000," gives 1000. With no
    // digits it gives 0, which the callers' lower bound of 1 refuses.
    return std::strtol(token.c_str() + label.n, nullptr, 10);
}

void SkipTokens(TextScanner& in, int count) {
    for (int i = 0; i < count; ++i) in.Scan("%s");
}

}  // namespace

int ReadWaveFile(const char* path, double** buffer, ADFILEHEADER* header, WaveRecord* record,
                 WaveBufferResize* resize) {
    if (!path) return 0;
    std::string name(path);
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos) return 0;
    // Takes the dot and three characters from the lower-cased copy. The readers get the path as
    // passed in, because file names can be case-sensitive.
    const std::string extension = name.substr(dot, 4);
    if (extension == ".wvb") return ReadWaveBinaryFile(path, buffer, header, record, resize);
    if (extension == ".txt") return ReadWaveTextFile(path, buffer, header, record, resize);
    return 0;
}

int ReadWaveBinaryFile(const char* path, double** buffer, ADFILEHEADER* header, WaveRecord* record,
                       WaveBufferResize* resize) {
    File f(std::fopen(path, "rb"));
    if (!f) return 0;
    char id[16];
    // The identifier fills 16 bytes, of which the first six are compared. The record (24 bytes)
    // and the header (3880) follow, so the samples start at byte 3920.
    if (std::fread(id, 1, sizeof id, f.get()) != sizeof id || std::memcmp(id, "WDV1.0", 6) != 0) return 0;
    if (std::fread(record->data(), 1, record->size(), f.get()) != record->size()) return 0;
    // Record and header go straight into the caller's objects, so a later failure leaves them
    // changed.
    if (std::fread(header, 1, sizeof *header, f.get()) != sizeof *header) return 0;
    // Channel names are read as text: each ends within its field.
    for (auto& name : header->channelName) name[sizeof name - 1] = '\0';
    // The counts decide the bytes read: they must fit the file's rest.
    const int64_t bytes = SampleBytes(*header);
    if (bytes < 0 || header->images < 1) return 0;
    const long here = std::ftell(f.get());
    if (here < 0 || std::fseek(f.get(), 0, SEEK_END) != 0) return 0;
    const long size = std::ftell(f.get());
    // Checked before room is requested, so a short file cannot cause a large allocation. Two
    // channels of 1000 samples need 16,000 bytes after the header; extra bytes at the end are
    // accepted. The seek returns to the first sample.
    if (size < 0 || size - here < bytes || std::fseek(f.get(), here, SEEK_SET) != 0) return 0;
    if (!EnsureRoom(bytes, buffer, resize)) return 0;
    if (std::fread(*buffer, 1, static_cast<size_t>(bytes), f.get()) != static_cast<size_t>(bytes)) return 0;
    return 1;
}

int ReadWaveTextFile(const char* path, double** buffer, ADFILEHEADER* header, WaveRecord*,
                     WaveBufferResize* resize) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return 0;
    // The whole file is held in memory; binary mode keeps the bytes unchanged, and carriage
    // returns are skipped as white space.
    TextScanner in(std::string(std::istreambuf_iterator<char>(file), {}));
    file.close();

    std::string token[2];
    in.Scan("%s\n", token);
    if (!Matches(token[0], kDateTime)) return 0;
    const long channels = LabelledInteger(in, "%s%d,", kChannels);
    if (channels < 1 || channels > kWaveMaxChannels) return 0;
    const long samples = LabelledInteger(in, "%s%d,", kSamplesPerChannel);
    if (samples < 1) return 0;
    const long total = LabelledInteger(in, "%s%d,\n", kTotalSamples);
    if (total < 1) return 0;
    const long images = LabelledInteger(in, "%s%d,", kImages);
    if (images < 1) return 0;
    // This number only has to be present and within int; its value is not kept.
    if (LabelledInteger(in, "%s%d,", kSamplesPerImage) == LONG_MIN) return 0;
    // A failed Scan leaves the old token in place, so it is cleared first; otherwise a stale label
    // could be compared.
    token[0].clear();
    in.Scan("%s", token);
    if (!Matches(token[0], kFrequencies)) return 0;
    const long imageFrequency = NumberAfterLabel(in, "%s,", kImageFrequency);
    if (imageFrequency < 1 || imageFrequency > INT_MAX) return 0;
    const long waveFrequency = NumberAfterLabel(in, "%s,\n", kWaveFrequency);
    if (waveFrequency < 1 || waveFrequency > INT_MAX) return 0;
    token[0].clear();
    double seconds = 0.0;
    in.Scan("%s%f\x95\x62", token, nullptr, &seconds);
    // Written as a negated comparison so that NaN, which strtod accepts, is refused too.
    if (!Matches(token[0], kSamplingTime) || !(seconds > 0.0)) return 0;
    token[0].clear();
    in.Scan("%s,\n", token);
    token[0].clear();
    in.Scan("%s", token);
    if (!Matches(token[0], kChannelNames)) return 0;

    // The header stays untouched until the fields above have passed. From here on a failure leaves
    // it partly filled, and fields not assigned keep the caller's values.
    header->channels = static_cast<int32_t>(channels);
    header->samplesPerChannel = static_cast<int32_t>(samples);
    header->totalSamples = static_cast<int32_t>(total);
    header->images = static_cast<int32_t>(images);
    header->imageFrequency = static_cast<int32_t>(imageFrequency);
    header->waveFrequency = static_cast<int32_t>(waveFrequency);
    header->samplingTime = static_cast<float>(seconds);
    for (long c = 0; c < channels; ++c) {
        token[0].clear();
        in.Scan("%s,", token);
        if (!Matches(token[0], kChannel)) return 0;
        // The name from the token's fifth byte on, cut to 63 characters.
        char* name = header->channelName[c];
        // string::copy adds no terminator; the zeroed field and the 63-byte limit provide it.
        // "CH1:Volt" gives "Volt", and a token of four bytes or fewer gives an empty name.
        std::memset(name, 0, sizeof header->channelName[c]);
        if (token[0].size() > 4) token[0].copy(name, sizeof header->channelName[c] - 1, 4);
    }

    in.Scan("\n");
    // From here to the samples the text is skipped by position, not by label, and scan results are
    // ignored. The token counts must match the file's layout, or the value rows and samples are
    // read from the wrong place.
    for (int i = 0; i < 3; ++i) in.Scan("%s%d,\n");
    in.Scan("%s,\n");
    SkipTokens(in, 17);
    in.Scan(",\n");
    in.Scan(",\n");
    SkipTokens(in, 11);
    for (long c = 0; c < channels; ++c) {
        double v = 0.0;
        // Each value is followed by two tokens that are dropped. A failed conversion leaves 0.0.
        in.Scan("%f%s%s", nullptr, nullptr, &v);
        header->valueRow1[c] = static_cast<float>(v);
    }
    in.Scan(",\n");
    SkipTokens(in, 4);
    for (long c = 0; c < channels; ++c) {
        double v = 0.0;
        in.Scan("%f%s%s", nullptr, nullptr, &v);
        header->valueRow2[c] = static_cast<float>(v);
    }
    in.Scan(",\n");
    SkipTokens(in, 8);

    // Every value takes at least a digit and a comma: a sample count the
    // rest of the file cannot hold is refused before memory is taken.
    const int64_t bytes = SampleBytes(*header);
    // The order matters: once SampleBytes has accepted the counts, channels * samples cannot
    // overflow.
    if (bytes < 0 || static_cast<uint64_t>(channels * samples) > in.BytesLeft() / 2) return 0;
    if (!EnsureRoom(bytes, buffer, resize)) return 0;
    double* out = *buffer;
    for (long s = 0; s < samples; ++s) {
        // Each row starts with two tokens and a number, all discarded.
        in.Scan("%s%s%f,");
        for (long c = 0; c < channels; ++c) {
            double pair[2] = {0.0, 0.0};
            in.Scan("%f,%f,", nullptr, nullptr, pair);
            // Rows hold one sample of every channel, while the buffer is channel-major: with 1000
            // samples, sample 5 of channel 1 goes to index 1005. Only the first number of each
            // pair is kept, and an unreadable one is stored as 0.0.
            out[c * samples + s] = pair[0];
        }
    }
    return 1;
}
