// The hardware file's "ethernet" section: the simulated network cameras,
// for example
//
//   { "ethernet": [ { "address": "127.0.0.2", "version": "1.1", "kind": 20,
//                     "width": 512, "height": 512 } ] }
//
// Keys of an entry: "address" (a loopback address, 127.0.0.0/8, required;
// each camera its own), "version" ("1" or "1.1", default "1"), and the
// camera-head keys of every simulated camera (kind, firmware, width, height,
// color, memory_frames, camera_id, head_info, sensor_variant,
// partition_flag, monitor_standard, startup_value, moving_live, name); a
// camera given without a size has the full sensor of its kind.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "simulated/ethernet_camera/ethernet_camera.h"
#include "simulated/hardware/hardware_file.h"

namespace kdx::sim {

// Reads the section of `document` (an absent section gives no cameras);
// false with a message naming the entry when it is malformed.
bool ParseEthernetSection(const nlohmann::json& document, std::vector<SimEthernetCameraConfig>& cameras,
                          std::string& error);

// One entry (used for the section and for a camera given on a command line).
bool ParseEthernetEntry(const nlohmann::json& entry, SimEthernetCameraConfig& camera, std::string& error);

// Every key ParseEthernetEntry reads, with its default, for a help text.
std::vector<EntryKeyHelp> EthernetEntryKeyHelp();

}  // namespace kdx::sim
