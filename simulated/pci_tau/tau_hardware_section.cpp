/*
 * Turns the optional "pci_tau" list of a hardware document into board configurations.
 * ParseTauSection checks the list and hands each entry to ParseBoard, which starts from the
 * TauBoardConfig defaults and overwrites only what the entry names. The first problem stops the
 * parse, and its reason is passed up with the index of the board in front.
 */
#include "simulated/pci_tau/tau_hardware_section.h"

#include <nlohmann/json.hpp>

#include "simulated/hardware/hardware_file.h"

namespace kdx::sim {

namespace {

constexpr size_t kMaxBoards = 4;

bool Flag(const nlohmann::json& entry, const char* key, bool& out, std::string& error) {
    // A missing key is no error: out keeps the default the caller put there.
    if (!entry.contains(key)) return true;
    if (!entry.at(key).is_boolean()) {
        error = std::string("\"") + key + "\" must be true or false";
        return false;
    }
    out = entry.at(key).get<bool>();
    return true;
}

bool ParseBoard(const nlohmann::json& entry, TauBoardConfig& board, std::string& error) {
    static const char* const kKeys[] = {"name",          "color",          "device_id", "max_rate_type",
                                        "memory_code",   "slave",          "device_version", "identity",
                                        "moving_live"};
    // Unknown keys are refused, so a misspelt one cannot silently leave a default in place.
    for (const auto& item : entry.items()) {
        bool known = false;
        for (const char* k : kKeys) known = known || item.key() == k;
        if (!known) {
            error = "unknown key \"" + item.key() + "\"";
            return false;
        }
    }
    // The name is checked but not stored in the configuration.
    if (entry.contains("name") && !entry.at("name").is_string()) {
        error = "\"name\" must be a text";
        return false;
    }
    bool colour = true;
    // The chain stops at the first field that fails, so error describes that field.
    if (!Flag(entry, "color", colour, error) || !Flag(entry, "slave", board.slaveCapable, error) ||
        !Flag(entry, "moving_live", board.movingLive, error) ||
        !ParseBoundedField(entry, "device_id", 3, board.deviceId, error) ||
        !ParseBoundedField(entry, "max_rate_type", 3, board.maxRateType, error) ||
        !ParseBoundedField(entry, "memory_code", 15, board.memoryCode, error) ||
        !ParseBoundedField(entry, "device_version", 255, board.deviceVersion, error))
        return false;
    board.kind = colour ? 12 : 13;
    if (entry.contains("identity")) {
        const auto& words = entry.at("identity");
        if (!words.is_array() || words.size() != board.identity.size()) {
            error = "\"identity\" must be a list of six words";
            return false;
        }
        for (size_t i = 0; i < words.size(); ++i) {
            uint32_t w = 0;
            // The range is checked before the cast below, which would otherwise cut 65537 down to
            // 1.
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

bool ParseTauSection(const nlohmann::json& document, std::vector<TauBoardConfig>& boards, std::string& error) {
    // A document without the section is valid and adds no boards.
    if (!document.is_object() || !document.contains("pci_tau")) return true;
    const auto& list = document.at("pci_tau");
    if (!list.is_array()) {
        error = "\"pci_tau\" must be a list of boards";
        return false;
    }
    if (list.size() > kMaxBoards) {
        error = "\"pci_tau\" lists more than " + std::to_string(kMaxBoards) + " boards";
        return false;
    }
    for (size_t i = 0; i < list.size(); ++i) {
        TauBoardConfig board;
        std::string why;
        if (!list[i].is_object() || !ParseBoard(list[i], board, why)) {
            // The reason is still empty when the entry is not an object, because ParseBoard was
            // then not called.
            error = "pci_tau[" + std::to_string(i) + "]: " + (why.empty() ? "must be an object" : why);
            return false;
        }
        // Boards are appended as they are read, so after a failure the list still holds those
        // before the bad entry.
        boards.push_back(board);
    }
    return true;
}

}  // namespace kdx::sim
