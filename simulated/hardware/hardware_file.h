// The hardware file: a JSON document naming the simulated devices of each
// interface, for example
//
//   { "ieee1394": [ { "kind": 20, "firmware": 215, "width": 1024,
//                     "height": 1024, "color": true, "memory_frames": 2048 } ] }
//
// Keys of an "ieee1394" camera (all optional): "identity" (register
// 0xF0F00700: "0x5036" or "0x1005036" for the new generation, 10, 11 ...
// for legacy kinds), "kind" (raw kind answered by command 16), "firmware",
// "width" and "height" (1-1024; the kind's full sensor when not given),
// "color", "memory_frames", "camera_id",
// "head_info", "sensor_variant", "partition_flag", "monitor_standard",
// "startup_value", "legacy_firmware", "legacy_serial", "legacy_model" (the
// model number of a legacy camera: 500, 1000, 4000, 16000), "moving_live"
// (true: each live frame takes the count of live frames sent before it as
// its seed, so the live picture moves), and a free "name". An entry whose
// identity is a legacy kind (10, 101, 0x100000A, 11, 267, 0x100000B,
// 0x100010B) is a register-driven legacy camera; its width,
// height and memory_frames give its resolution and number of frames.
// Numbers may be written as "0x..." strings.
//
// A "gige" camera is a DintNet peer on its own loopback address:
//
//   { "gige": [ { "address": "127.0.0.2", "answer": 33, "max_frame": 9000 } ] }
//
// "address" (required, 127.0.0.0/8), "answer" (the value its query answer
// carries, 33 by default), "max_frame" (the largest Ethernet frame it
// passes, 9000 by default), and the camera-head keys above.
// The "optical" section lists optical-link boards, each with the camera
// heads on its link: { "optical": [ { "name": "bench board", "cameras": [
// { "link_id": 3, "kind": 20, "width": 1024, "height": 1024 } ] } ] }.
// "link_id" (1-127, once per board) is required; the other keys of a
// camera are the camera-head keys above. At most 16 boards.
//
// Each interface's simulator reads its own section; sections it does not
// know are left to the others. A file that cannot be read, is not JSON or
// holds a bad entry is refused whole with a message naming the place, so a
// typo never brings up half a bench.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "simulated/camera_head/camera_head.h"
#include "simulated/optical_board/optical_board_config.h"

namespace kdx::sim {

// One camera on the simulated IEEE 1394 bus.
struct Ieee1394Entry {
    uint32_t identity = 0x5036;  // identity register; 0x5036 / 0x1005036 new generation
    HeadIdentity head;
    uint32_t legacyFirmware = 0;
    uint8_t legacySerial = 0;
    uint32_t legacyModel = 1000;  // model number register of a legacy camera
};

// One camera on the simulated Gigabit-Ethernet network.
struct GigeEntry {
    std::string address;  // dotted, in 127.0.0.0/8
    uint32_t answer = 33;
    uint32_t largestFrame = 9000;
    HeadIdentity head;
};

struct HardwareDescription {
    std::vector<Ieee1394Entry> ieee1394;
    std::vector<GigeEntry> gige;
    std::vector<OpticalBoardConfig> optical;
    // The whole file, for the sections of other simulators (they include
    // <nlohmann/json.hpp> to read it).
    std::shared_ptr<const nlohmann::json> document;
};

// Parses the file; on failure returns nothing and sets error.
std::optional<HardwareDescription> LoadHardwareFile(const std::string& path, std::string& error);
std::optional<HardwareDescription> ParseHardwareText(const std::string& text, std::string& error);

// Reads the camera-head keys of an entry (kind, firmware, width, height,
// color, memory_frames, camera_id, head_info, sensor_variant,
// partition_flag, monitor_standard, startup_value, moving_live, name) into
// `head`; a key not given keeps `head`'s value. Unknown keys outside
// `extraKeys` are an error. Numbers may be JSON numbers or "0x..." strings.
bool ParseCameraHead(const nlohmann::json& entry, const std::vector<std::string>& extraKeys, HeadIdentity& head,
                     std::string& error);

// A camera head on the 1394 bus, an optical link or the network, as an
// entry of any section or a command line describes it: the camera-head keys
// over a head's defaults, a width or height not given being the full
// sensor of the entry's kind (FullSensorSide).
bool ParseCameraHeadEntry(const nlohmann::json& entry, const std::vector<std::string>& extraKeys,
                          HeadIdentity& head, std::string& error);

// One key of an entry as a program's help lists it: its name, what it
// means and takes, and its value when it is not given.
struct EntryKeyHelp {
    std::string name;
    std::string meaning;
    std::string byDefault;
};

// The camera-head keys ParseCameraHeadEntry reads, in its order, with
// their defaults.
std::vector<EntryKeyHelp> CameraHeadKeyHelp();

// A 32-bit unsigned value from a number or a "0x..." / decimal string.
bool ParseUnsigned(const nlohmann::json& value, uint32_t& out);

// An optional key of an entry holding a number from 0 to `max`: true when
// absent (`out` kept) or valid; false with the reason otherwise.
bool ParseBoundedField(const nlohmann::json& entry, const char* key, uint32_t max, uint32_t& out,
                       std::string& error);

}  // namespace kdx::sim
