/*
 * Converts camera setups between KcsFile and the bytes of a .kcs file. ParseKcsFile validates the
 * header and total size, then decodes record by record; SerializeKcsFile allocates the full buffer
 * and encodes into it. Both directions reach a record's arrays through the accessors in kFields,
 * and the record helpers rely on these two functions for buffer bounds.
 */
#include "viewer/shell/camera_setup_record.h"

namespace kdx::viewer {
namespace {

// One group of the record: its offset, its width and the words or bytes it
// fills. Writer and reader both walk this table.
struct KcsField {
    size_t offset;
    size_t bytes;
    // Exactly one accessor is set per entry: words for 4-byte integers that need byte-order
    // conversion, raw for bytes copied unchanged.
    std::span<int32_t> (*words)(KcsCameraRecord&);
    std::span<uint8_t> (*raw)(KcsCameraRecord&);
};

// The width follows the member's sizeof, so resizing an array without adjusting the offsets stops
// the build at the static_assert. Captureless lambdas convert to the plain function pointers of
// KcsField.
#define KCS_WORDS(offset, member)                                                           \
    KcsField {                                                                              \
        offset, sizeof(KcsCameraRecord::member),                                            \
            [](KcsCameraRecord& r) { return std::span<int32_t>(r.member); }, nullptr        \
    }
#define KCS_BYTES(offset, member)                                                           \
    KcsField {                                                                              \
        offset, sizeof(KcsCameraRecord::member), nullptr,                                   \
            [](KcsCameraRecord& r) { return std::span<uint8_t>(r.member); }                 \
    }

constexpr KcsField kFields[] = {
    KCS_WORDS(0, general),
    KCS_WORDS(68, textEmbedding),
    KCS_WORDS(88, playArea),
    KCS_WORDS(100, fileFormat),
    KCS_WORDS(112, aviOptions),
    KCS_WORDS(156, saveFlags),
    KCS_WORDS(180, saveDefaults),
    KCS_WORDS(196, openDmlQuality),
    KCS_WORDS(204, openDmlState),
    KCS_WORDS(220, selectDownload),
    KCS_WORDS(224, cameraParams),
    KCS_WORDS(1372, paramsBlock),
    KCS_WORDS(2396, paramsTail),
    KCS_BYTES(2432, caption),
    KCS_WORDS(2688, cursor),
    KCS_WORDS(2700, lut),
    KCS_WORDS(2736, paramsWords),
    KCS_BYTES(2744, extended),
    KCS_WORDS(2804, paramsEx),
};

#undef KCS_WORDS
#undef KCS_BYTES

// The groups follow each other without a gap and fill the record exactly.
constexpr bool FieldsTileRecord() {
    // End of the groups seen so far. The 17 words of general end at 68, where textEmbedding must
    // start; a gap or an overlap fails the comparison. The last group adds 24 bytes to 2804,
    // giving 2828.
    size_t next = 0;
    for (const KcsField& field : kFields) {
        if (field.offset != next) return false;
        next += field.bytes;
    }
    return next == kKcsRecordBytes;
}
static_assert(FieldsTileRecord(), "camera setup record groups must tile 2828 bytes");

void PutWord(uint8_t* out, int32_t value) {
    auto v = static_cast<uint32_t>(value);
    out[0] = static_cast<uint8_t>(v);
    out[1] = static_cast<uint8_t>(v >> 8);
    out[2] = static_cast<uint8_t>(v >> 16);
    out[3] = static_cast<uint8_t>(v >> 24);
}

int32_t GetWord(const uint8_t* in) {
    // Widening to unsigned before the shift keeps a top byte of 0x80 or more out of an int's sign
    // bit. Bytes D8 07 00 00 give 0x7D8, which is 2008.
    uint32_t v = static_cast<uint32_t>(in[0]) | (static_cast<uint32_t>(in[1]) << 8) |
                 (static_cast<uint32_t>(in[2]) << 16) | (static_cast<uint32_t>(in[3]) << 24);
    return static_cast<int32_t>(v);
}

// Takes a copy because the table's accessors need a non-const record; out must hold
// kKcsRecordBytes.
void WriteRecord(KcsCameraRecord record, uint8_t* out) {
    for (const KcsField& field : kFields) {
        uint8_t* at = out + field.offset;
        if (field.words) {
            for (int32_t word : field.words(record)) {
                PutWord(at, word);
                at += 4;
            }
        } else {
            for (uint8_t byte : field.raw(record)) *at++ = byte;
        }
    }
}

KcsCameraRecord ReadRecord(const uint8_t* in) {
    KcsCameraRecord record;
    for (const KcsField& field : kFields) {
        const uint8_t* at = in + field.offset;
        if (field.words) {
            for (int32_t& word : field.words(record)) {
                word = GetWord(at);
                at += 4;
            }
        } else {
            for (uint8_t& byte : field.raw(record)) byte = *at++;
        }
    }
    return record;
}

}  // namespace

std::optional<KcsHeader> ReadKcsHeader(std::span<const uint8_t> data) {
    if (data.size() < kKcsHeaderBytes) return std::nullopt;
    return KcsHeader{GetWord(data.data()), GetWord(data.data() + 4), GetWord(data.data() + 8)};
}

std::optional<KcsFile> ParseKcsFile(std::span<const uint8_t> data) {
    auto header = ReadKcsHeader(data);
    if (!header || header->version != kKcsVersion) return std::nullopt;
    if (header->count < 1 || header->count > kKcsMaxCameras) return std::nullopt;
    const auto count = static_cast<size_t>(header->count);
    // With the count limited to 64 the product cannot overflow. Two cameras need exactly 12 + 2 *
    // 2828 = 5668 bytes, so truncated data and trailing bytes are both refused before ReadRecord
    // runs.
    if (data.size() != kKcsHeaderBytes + count * kKcsRecordBytes) return std::nullopt;
    KcsFile file;
    file.version = header->version;
    file.deviceType = header->deviceType;
    file.cameras.reserve(count);
    for (size_t i = 0; i < count; ++i)
        file.cameras.push_back(ReadRecord(data.data() + kKcsHeaderBytes + i * kKcsRecordBytes));
    return file;
}

std::vector<uint8_t> SerializeKcsFile(const KcsFile& file) {
    // The empty result is an unambiguous refusal, since even one camera yields 2840 bytes.
    if (file.version != kKcsVersion || file.cameras.empty() ||
        file.cameras.size() > static_cast<size_t>(kKcsMaxCameras))
        return {};
    std::vector<uint8_t> out(kKcsHeaderBytes + file.cameras.size() * kKcsRecordBytes);
    PutWord(out.data(), file.version);
    PutWord(out.data() + 4, file.deviceType);
    PutWord(out.data() + 8, static_cast<int32_t>(file.cameras.size()));
    for (size_t i = 0; i < file.cameras.size(); ++i)
        WriteRecord(file.cameras[i], out.data() + kKcsHeaderBytes + i * kKcsRecordBytes);
    return out;
}

}  // namespace kdx::viewer
