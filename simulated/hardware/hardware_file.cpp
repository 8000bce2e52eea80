/*
 * Turns the JSON text of a hardware file into checked device descriptions. LoadHardwareFile reads
 * the text and ParseHardwareText walks the sections, handing each camera to ParseCameraHeadEntry,
 * which is driven by the kHeadKeys table. Parsing stops at the first bad value. The innermost
 * function words the reason and each caller puts its place in front, so a message can read "file:
 * optical[1].cameras[0]: reason".
 */
#include "simulated/hardware/hardware_file.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <sstream>

#include <arpa/inet.h>
#include <nlohmann/json.hpp>

namespace kdx::sim {

namespace {

// The camera-head keys of an entry: how each is read into the head and
// what it means. The parser and the programs' help both come from here.
struct HeadKey {
    const char* name;
    const char* meaning;
    // At most one of the three member pointers is set in a row, and it decides how the value is
    // read. A row with none, such as "name", is accepted as a key but its value is neither checked
    // nor stored.
    uint32_t HeadIdentity::*number = nullptr;  // a number from min to max
    uint8_t HeadIdentity::*byte = nullptr;     // a number from 0 to 255
    bool HeadIdentity::*flag = nullptr;        // true or false
    uint32_t min = 0;
    uint32_t max = 0xFFFFFFFF;
    // Needs `number` to be set, since the default is written through that pointer without a check.
    bool sizeOfKind = false;  // not given: the full sensor of the kind
};

// The order here is the order in which values are read and help is listed, so with several bad
// values the earliest row is the one reported. A new plain key needs only a new row.
const HeadKey kHeadKeys[] = {
    {"kind", "the raw kind the camera reports", &HeadIdentity::rawKind, nullptr, nullptr, 0, 0xFFFF},
    {"firmware", "the firmware version", &HeadIdentity::firmware},
    {"width", "the frame width", &HeadIdentity::width, nullptr, nullptr, 1, 1024, true},
    {"height", "the frame height", &HeadIdentity::height, nullptr, nullptr, 1, 1024, true},
    {"color", "a colour sensor", nullptr, nullptr, &HeadIdentity::colorSensor},
    {"memory_frames", "frames of camera memory", &HeadIdentity::memoryFrames},
    {"camera_id", "the camera id", &HeadIdentity::cameraId},
    {"head_info", "the head information word", &HeadIdentity::headInfo},
    {"sensor_variant", "the sensor variant of the identify reply", nullptr, &HeadIdentity::sensorVariant},
    {"partition_flag", "the partition flag of the identify reply", nullptr, &HeadIdentity::partitionFlag},
    {"monitor_standard", "the monitor standard of the identify reply", nullptr, &HeadIdentity::monitorStandard},
    {"startup_value", "the start-up value", &HeadIdentity::startupValue},
    {"moving_live", "each live frame differs from the last, so the picture moves", nullptr, nullptr,
     &HeadIdentity::movingLive},
    {"name", "a free name"},
};

// An absent key counts as success and leaves `out` alone, so callers preset their default there.
// `out` is written only after the range check, so a refused value does not reach it either.
bool ReadField(const nlohmann::json& entry, const char* key, uint32_t minValue, uint32_t maxValue, uint32_t& out,
               std::string& error) {
    if (!entry.contains(key)) return true;
    uint32_t v = 0;
    if (!ParseUnsigned(entry.at(key), v) || v < minValue || v > maxValue) {
        error = std::string("\"") + key + "\" must be a number from " + std::to_string(minValue) + " to " +
                std::to_string(maxValue);
        return false;
    }
    out = v;
    return true;
}

constexpr size_t kMaxOpticalBoards = 16;
constexpr uint32_t kMaxLinkId = 127;

// Boards are appended as they pass, so after a failure `boards` may hold the earlier ones; the
// caller then drops the whole description.
bool ParseOptical(const nlohmann::json& list, std::vector<OpticalBoardConfig>& boards, std::string& error) {
    if (!list.is_array()) {
        error = "\"optical\" must be a list of boards";
        return false;
    }
    if (list.size() > kMaxOpticalBoards) {
        error = "\"optical\" lists more than " + std::to_string(kMaxOpticalBoards) + " boards";
        return false;
    }
    for (size_t b = 0; b < list.size(); ++b) {
        const auto& entry = list[b];
        const std::string where = "optical[" + std::to_string(b) + "]";
        if (!entry.is_object()) {
            error = where + ": a board must be an object";
            return false;
        }
        // A board's "name" is allowed but not kept. A board without "cameras" is valid and has an
        // empty link.
        for (const auto& [key, value] : entry.items()) {
            if (key != "name" && key != "cameras") {
                error = where + ": unknown key \"" + key + "\"";
                return false;
            }
        }
        OpticalBoardConfig board;
        if (entry.contains("cameras")) {
            const auto& cameras = entry.at("cameras");
            // Link ids run from 1 to 127 and may not repeat on a board, so a longer list could not
            // be valid.
            if (!cameras.is_array() || cameras.size() > kMaxLinkId) {
                error = where + ": \"cameras\" must be a list of at most 127 cameras";
                return false;
            }
            for (size_t c = 0; c < cameras.size(); ++c) {
                OpticalCameraConfig camera;
                std::string why;
                // This comes first because it also checks that the camera is an object, which the
                // lookups of "link_id" below rely on. "link_id" is passed as an extra key, or it
                // would be refused as unknown.
                bool ok = ParseCameraHeadEntry(cameras[c], {"link_id"}, camera.head, why);
                if (ok && !cameras[c].contains("link_id")) {
                    why = "\"link_id\" is missing";
                    ok = false;
                }
                ok = ok && ReadField(cameras[c], "link_id", 1, kMaxLinkId, camera.linkId, why);
                // Only cameras already accepted on this board are compared, so the later of two
                // equal ids is the one reported, and the same id may appear on another board.
                for (const auto& other : board.cameras) {
                    if (ok && other.linkId == camera.linkId) {
                        why = "\"link_id\" " + std::to_string(camera.linkId) + " is taken";
                        ok = false;
                    }
                }
                if (!ok) {
                    error = where + ".cameras[" + std::to_string(c) + "]: " + why;
                    return false;
                }
                board.cameras.push_back(camera);
            }
        }
        boards.push_back(std::move(board));
    }
    return true;
}

}  // namespace

// Unlike ReadField, this parses straight into `out`, so a number above `max` has already been
// stored there when the function returns false.
bool ParseBoundedField(const nlohmann::json& entry, const char* key, uint32_t max, uint32_t& out,
                       std::string& error) {
    if (!entry.contains(key)) return true;
    if (!ParseUnsigned(entry.at(key), out) || out > max) {
        error = std::string("\"") + key + "\" must be a number from 0 to " + std::to_string(max);
        return false;
    }
    return true;
}

// Accepts whole numbers from 0 to 0xFFFFFFFF, or strings holding one. Fractions, booleans and null
// are refused, even 20.0, which JSON parsing stores as floating point. `out` changes only on
// success.
bool ParseUnsigned(const nlohmann::json& value, uint32_t& out) {
    if (value.is_number_unsigned()) {
        auto v = value.get<uint64_t>();
        if (v > 0xFFFFFFFFull) return false;
        out = static_cast<uint32_t>(v);
        return true;
    }
    // The JSON library keeps non-negative literals it parses as unsigned, so from a file mainly
    // negative numbers arrive here and are refused; values built in code may be signed and
    // positive.
    if (value.is_number_integer()) {
        auto v = value.get<int64_t>();
        if (v < 0 || v > 0xFFFFFFFFll) return false;
        out = static_cast<uint32_t>(v);
        return true;
    }
    if (!value.is_string()) return false;
    const std::string& s = value.get_ref<const std::string&>();
    int base = 10;
    size_t start = 0;
    // The length test asks for at least one digit after the prefix. A bare "0x" therefore stays
    // decimal and fails below, as parsing stops at the "x". A leading zero alone does not mean
    // octal: "010" is 10.
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        base = 16;
        start = 2;
    }
    if (start >= s.size()) return false;
    uint32_t v = 0;
    // from_chars takes no sign, blank or prefix for an unsigned value, and reports overflow
    // through `ec`. Comparing `ptr` with the end refuses trailing text: "0x5036z" stops at the
    // "z".
    auto [ptr, ec] = std::from_chars(s.data() + start, s.data() + s.size(), v, base);
    if (ec != std::errc() || ptr != s.data() + s.size()) return false;
    out = v;
    return true;
}

bool ParseCameraHead(const nlohmann::json& entry, const std::vector<std::string>& extraKeys, HeadIdentity& head,
                     std::string& error) {
    if (!entry.is_object()) {
        error = "an entry must be an object";
        return false;
    }
    // All keys are checked before any value is read, so a misspelt key is reported ahead of a bad
    // value and leaves `head` untouched. A bad value found later leaves the fields before it
    // already set.
    for (const auto& [key, value] : entry.items()) {
        bool known = std::any_of(std::begin(kHeadKeys), std::end(kHeadKeys),
                                 [&key](const HeadKey& k) { return key == k.name; }) ||
                     std::find(extraKeys.begin(), extraKeys.end(), key) != extraKeys.end();
        if (!known) {
            error = "unknown key \"" + key + "\"";
            return false;
        }
    }
    for (const HeadKey& k : kHeadKeys) {
        if (k.number) {
            if (!ReadField(entry, k.name, k.min, k.max, head.*k.number, error)) return false;
        } else if (k.byte) {
            // ReadField works on 32 bits, so the byte goes through a wider copy. It starts from
            // the current value, which therefore survives an absent key, and the limit of 255
            // makes the narrowing lossless.
            uint32_t v = head.*k.byte;
            if (!ReadField(entry, k.name, 0, 255, v, error)) return false;
            head.*k.byte = static_cast<uint8_t>(v);
        } else if (k.flag && entry.contains(k.name)) {
            if (!entry.at(k.name).is_boolean()) {
                error = std::string("\"") + k.name + "\" must be true or false";
                return false;
            }
            head.*k.flag = entry.at(k.name).get<bool>();
        }
    }
    return true;
}

bool ParseCameraHeadEntry(const nlohmann::json& entry, const std::vector<std::string>& extraKeys,
                          HeadIdentity& head, std::string& error) {
    head = HeadIdentity{};
    if (!ParseCameraHead(entry, extraKeys, head, error)) return false;
    // The side depends on the kind, so it can only be looked up after the keys are read. Width and
    // height are filled in separately: an entry with "width" 256 and no "height" keeps 256 and
    // gets the full side as its height.
    const uint32_t side = FullSensorSide(head.rawKind);
    for (const HeadKey& k : kHeadKeys)
        if (k.sizeOfKind && !entry.contains(k.name)) head.*k.number = side;
    return true;
}

std::vector<EntryKeyHelp> CameraHeadKeyHelp() {
    // The kinds whose sensor is not the common 1024 pixels, as the heads
    // themselves answer.
    std::string smallKinds;
    // Covers the range the "kind" row accepts. The counter is wider than 16 bits because a 16-bit
    // one would wrap after 0xFFFF and the loop would not end.
    for (uint32_t kind = 0; kind <= 0xFFFF; ++kind)
        if (FullSensorSide(kind) != 1024)
            smallKinds += (smallKinds.empty() ? "" : ", ") + std::to_string(kind);
    // ParseCameraHeadEntry starts from the same default-built head, so the defaults shown in the
    // help are those an entry really gets.
    const HeadIdentity defaults;
    std::vector<EntryKeyHelp> help;
    for (const HeadKey& k : kHeadKeys) {
        EntryKeyHelp h{k.name, k.meaning, {}};
        if (k.number) {
            h.meaning += ", " + std::to_string(k.min) + " to " + std::to_string(k.max);
            h.byDefault = k.sizeOfKind ? "the kind's full sensor: 512 for kinds " + smallKinds + ", else 1024"
                                       : std::to_string(defaults.*k.number);
        } else if (k.byte) {
            h.meaning += ", 0 to 255";
            h.byDefault = std::to_string(defaults.*k.byte);
        } else if (k.flag) {
            h.meaning += ", true or false";
            h.byDefault = defaults.*k.flag ? "true" : "false";
        } else {
            h.byDefault = "none";
        }
        help.push_back(std::move(h));
    }
    return help;
}

std::optional<HardwareDescription> ParseHardwareText(const std::string& text, std::string& error) {
    HardwareDescription hw;
    // The final false turns parse exceptions off: bad text yields a discarded value, which is
    // tested below. The result is held by a shared pointer so that it outlives this call for
    // readers of other sections.
    auto parsed = std::make_shared<nlohmann::json>(nlohmann::json::parse(text, nullptr, false));
    hw.document = parsed;
    const nlohmann::json& document = *parsed;
    if (document.is_discarded()) {
        error = "not a JSON document";
        return std::nullopt;
    }
    if (!document.is_object()) {
        error = "the document must be an object of interface sections";
        return std::nullopt;
    }
    if (document.contains("ieee1394")) {
        const auto& list = document.at("ieee1394");
        if (!list.is_array()) {
            error = "\"ieee1394\" must be a list of cameras";
            return std::nullopt;
        }
        if (list.size() > 64) {
            error = "\"ieee1394\" lists more than 64 cameras";
            return std::nullopt;
        }
        for (size_t i = 0; i < list.size(); ++i) {
            Ieee1394Entry e;
            std::string why;
            uint32_t serial = 0;
            // The chain stops at the first failure, so `why` holds a single reason. The listed
            // extra keys must match the ReadField calls that follow, since a key missing from the
            // list is refused as unknown.
            bool ok = ParseCameraHeadEntry(list[i], {"identity", "legacy_firmware", "legacy_serial", "legacy_model"},
                                           e.head, why) &&
                      ReadField(list[i], "legacy_model", 0, 0xFFFFFFFF, e.legacyModel, why) &&
                      ReadField(list[i], "identity", 0, 0xFFFFFFFF, e.identity, why) &&
                      ReadField(list[i], "legacy_firmware", 0, 0xFFFF, e.legacyFirmware, why) &&
                      ReadField(list[i], "legacy_serial", 0, 255, serial, why);
            if (!ok) {
                error = "ieee1394[" + std::to_string(i) + "]: " + why;
                return std::nullopt;
            }
            // Cannot lose bits, because the value was limited to 255 when read.
            e.legacySerial = static_cast<uint8_t>(serial);
            hw.ieee1394.push_back(e);
        }
    }
    if (document.contains("gige")) {
        const auto& list = document.at("gige");
        if (!list.is_array()) {
            error = "\"gige\" must be a list of cameras";
            return std::nullopt;
        }
        if (list.size() > 256) {
            error = "\"gige\" lists more than 256 cameras";
            return std::nullopt;
        }
        for (size_t i = 0; i < list.size(); ++i) {
            GigeEntry e;
            std::string why;
            bool ok = ParseCameraHeadEntry(list[i], {"address", "answer", "max_frame"}, e.head, why) &&
                      ReadField(list[i], "answer", 0, 0xFFFFFFFF, e.answer, why) &&
                      ReadField(list[i], "max_frame", 64, 65535, e.largestFrame, why);
            if (ok) {
                uint32_t address = 0;
                // A missing address becomes a null value, which fails the string test and gets the
                // same message as a malformed one.
                const auto& a = list[i].contains("address") ? list[i].at("address") : nlohmann::json();
                if (!a.is_string() || ::inet_pton(AF_INET, a.get_ref<const std::string&>().c_str(), &address) != 1 ||
                    (ntohl(address) >> 24) != 127) {
                    why = "\"address\" must be a loopback address 127.x.y.z";
                    ok = false;
                } else {
                    e.address = a.get<std::string>();
                }
            }
            if (!ok) {
                error = "gige[" + std::to_string(i) + "]: " + why;
                return std::nullopt;
            }
            hw.gige.push_back(e);
        }
    }
    // ParseOptical words its own place in the message, so nothing is added here.
    if (document.contains("optical") && !ParseOptical(document.at("optical"), hw.optical, error))
        return std::nullopt;
    return hw;
}

std::optional<HardwareDescription> LoadHardwareFile(const std::string& path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": cannot be opened";
        return std::nullopt;
    }
    std::ostringstream text;
    text << in.rdbuf();
    auto hw = ParseHardwareText(text.str(), error);
    // The path goes in front of the parser's message, giving for example "bench.json: gige[0]:
    // ...".
    if (!hw) error = path + ": " + error;
    return hw;
}

}  // namespace kdx::sim
