/*
 * Turns the "pci2" list of a parsed hardware file into board configurations, stopping at the first
 * bad entry. Each entry starts from a default configuration that the entry parser overwrites key
 * by key, so an omitted key keeps its default. The parser's bare reason gets the entry's index in
 * front before it reaches the caller.
 */
#include "simulated/pci2/pci2_hardware_section.h"

#include <nlohmann/json.hpp>

#include "simulated/hardware/hardware_file.h"

namespace kdx::sim {

namespace {

constexpr size_t kMaxBoards = 16;

// Needs an object, which the caller checks first. After false the board may be half filled and
// must be dropped.
bool ParseBoard(const nlohmann::json& entry, Pci2BoardConfig& board, std::string& error) {
    for (const auto& [key, value] : entry.items()) {
        if (key != "name" && key != "device_id" && key != "slave_sync" && key != "identity" && key != "moving_live") {
            error = "unknown key \"" + key + "\"";
            return false;
        }
    }
    if (entry.contains("device_id") && (!ParseUnsigned(entry.at("device_id"), board.deviceId) || board.deviceId > 7)) {
        error = "\"device_id\" must be a number from 0 to 7";
        return false;
    }
    if (entry.contains("slave_sync")) {
        if (!entry.at("slave_sync").is_boolean()) {
            error = "\"slave_sync\" must be true or false";
            return false;
        }
        board.slaveCapable = entry.at("slave_sync").get<bool>();
    }
    if (entry.contains("moving_live")) {
        if (!entry.at("moving_live").is_boolean()) {
            error = "\"moving_live\" must be true or false";
            return false;
        }
        board.movingLive = entry.at("moving_live").get<bool>();
    }
    if (entry.contains("identity")) {
        const auto& words = entry.at("identity");
        if (!words.is_array() || words.size() != board.identity.size()) {
            error = "\"identity\" must be a list of ten words";
            return false;
        }
        for (size_t i = 0; i < words.size(); ++i) {
            // Read at 32 bits so that the range check sees the whole number: 65536 would become 0
            // if narrowed first.
            uint32_t w = 0;
            if (!ParseUnsigned(words[i], w) || w > 0xFFFF) {
                error = "\"identity\" words must be 16-bit numbers";
                return false;
            }
            board.identity[i] = static_cast<uint16_t>(w);
        }
    }
    return true;
}

}  // namespace

// Boards are appended as they parse, so those before a bad entry stay in the list when this
// returns false.
bool ParsePci2Section(const nlohmann::json& document, std::vector<Pci2BoardConfig>& boards, std::string& error) {
    if (!document.is_object() || !document.contains("pci2")) return true;
    const auto& list = document.at("pci2");
    if (!list.is_array()) {
        error = "\"pci2\" must be a list of boards";
        return false;
    }
    if (list.size() > kMaxBoards) {
        error = "\"pci2\" lists more than " + std::to_string(kMaxBoards) + " boards";
        return false;
    }
    for (size_t i = 0; i < list.size(); ++i) {
        Pci2BoardConfig board;
        std::string why;
        // An entry that is not an object never reaches the parser, so the empty reason selects the
        // fallback text.
        if (!list[i].is_object() || !ParseBoard(list[i], board, why)) {
            error = "pci2[" + std::to_string(i) + "]: " + (why.empty() ? "must be an object" : why);
            return false;
        }
        boards.push_back(board);
    }
    return true;
}

}  // namespace kdx::sim
