/*
 * Turns the "ethernet" list of a parsed hardware document into camera configurations and supplies
 * the matching help text. The section parser runs the entry parser on one element after another,
 * puts the element's index before its message, and checks the address against the cameras already
 * taken. One key table feeds both the help and the names the camera-head parser must let through,
 * so a new key belongs in that table and also needs its own reading code.
 */
#include "simulated/ethernet_camera/ethernet_hardware.h"

#include <algorithm>

#include "simulated/hardware/hardware_file.h"

namespace kdx::sim {

namespace {

// The keys of an entry beside the camera head's.
const EntryKeyHelp kEthernetKeys[] = {
    {"address", "the camera's loopback address 127.x.y.z, each camera its own", "none: it must be given"},
    {"version", "the protocol version the camera speaks, 1 or 1.1", "1"},
};

}  // namespace

std::vector<EntryKeyHelp> EthernetEntryKeyHelp() {
    std::vector<EntryKeyHelp> help(std::begin(kEthernetKeys), std::end(kEthernetKeys));
    for (EntryKeyHelp& key : CameraHeadKeyHelp()) help.push_back(std::move(key));
    return help;
}

bool ParseEthernetEntry(const nlohmann::json& entry, SimEthernetCameraConfig& camera, std::string& error) {
    std::vector<std::string> ownKeys;
    for (const EntryKeyHelp& key : kEthernetKeys) ownKeys.push_back(key.name);
    // The head parser refuses keys it does not know, so it is told which ones are read here.
    if (!ParseCameraHeadEntry(entry, ownKeys, camera.head, error)) return false;
    // The type is tested before the conversion, because get would throw on a number.
    if (!entry.contains("address") || !entry.at("address").is_string() ||
        !ParseLoopbackAddress(entry.at("address").get<std::string>(), camera.address)) {
        error = "\"address\" must be a loopback address such as \"127.0.0.2\"";
        return false;
    }
    camera.version11 = false;
    if (entry.contains("version")) {
        const auto& v = entry.at("version");
        // Both a string and a JSON number are taken; 1.1 parses to the same double as the literal,
        // so the comparison is exact.
        if (v == "1" || v == 1) {
            camera.version11 = false;
        } else if (v == "1.1" || v == 1.1) {
            camera.version11 = true;
        } else {
            error = "\"version\" must be \"1\" or \"1.1\"";
            return false;
        }
    }
    return true;
}

bool ParseEthernetSection(const nlohmann::json& document, std::vector<SimEthernetCameraConfig>& cameras,
                          std::string& error) {
    // After a failure the list still holds the entries before the bad one, so it counts only when
    // true is returned.
    cameras.clear();
    if (!document.is_object() || !document.contains("ethernet")) return true;
    const auto& list = document.at("ethernet");
    if (!list.is_array()) {
        error = "\"ethernet\" must be a list of cameras";
        return false;
    }
    if (list.size() > 64) {
        error = "\"ethernet\" lists more than 64 cameras";
        return false;
    }
    for (size_t i = 0; i < list.size(); ++i) {
        SimEthernetCameraConfig camera;
        std::string why;
        if (!ParseEthernetEntry(list[i], camera, why)) {
            error = "ethernet[" + std::to_string(i) + "]: " + why;
            return false;
        }
        // Only earlier entries are compared, so the message names the later of two equals.
        const bool taken = std::any_of(cameras.begin(), cameras.end(),
                                       [&](const SimEthernetCameraConfig& c) { return c.address == camera.address; });
        if (taken) {
            error = "ethernet[" + std::to_string(i) + "]: address " + AddressText(camera.address) + " is listed twice";
            return false;
        }
        cameras.push_back(camera);
    }
    return true;
}

}  // namespace kdx::sim
