/*
 * Turns the "pci_sig" list of a parsed hardware file into board configurations. Each entry starts
 * from a default-constructed SigBoardConfig, so an absent key keeps its default and the helpers
 * overwrite only what the entry names. A failure travels back as false plus a reason, which gains
 * the entry's index on the way out. Boards parsed before the bad entry stay in the caller's
 * vector, so its contents count only after true.
 */
#include "simulated/pci_sig/sig_hardware_section.h"

#include <set>

#include <nlohmann/json.hpp>

#include "simulated/hardware/hardware_file.h"
#include "simulated/pci/rho_hardware_section.h"

namespace kdx::sim {

namespace {

constexpr size_t kMaxBoards = 16;

// An absent key succeeds and leaves out alone. After a value above max, out already holds that
// value, so the caller must drop the result on false.
bool Field(const nlohmann::json& entry, const char* key, uint32_t max, uint32_t& out, std::string& error) {
    if (!entry.contains(key)) return true;
    if (!ParseUnsigned(entry.at(key), out) || out > max) {
        error = std::string("\"") + key + "\" must be a number from 0 to " + std::to_string(max);
        return false;
    }
    return true;
}

bool Flag(const nlohmann::json& entry, const char* key, bool& out, std::string& error) {
    if (!entry.contains(key)) return true;
    // Only a JSON boolean passes; 1 or "true" is refused rather than converted.
    if (!entry.at(key).is_boolean()) {
        error = std::string("\"") + key + "\" must be true or false";
        return false;
    }
    out = entry.at(key).get<bool>();
    return true;
}

bool ParseBoard(const nlohmann::json& entry, SigBoardConfig& board, std::string& error) {
    static const std::set<std::string> keys = {"name",      "device_id", "board_kind",      "slave_capable",
                                               "identity",  "color",     "max_rate_type",   "matrix_selector",
                                               "model_code", "identity1", "identity2",       "head_value",
                                               "defects",   "moving_live"};
    // Checking names first turns a misspelling such as "colour" into an error instead of a
    // silently kept default. "name" is accepted but not stored.
    for (const auto& item : entry.items())
        if (!keys.count(item.key())) {
            error = "unknown key \"" + item.key() + "\"";
            return false;
        }
    auto& head = board.head;
    // Field writes 32-bit values, so the narrower members go through locals seeded with their
    // defaults; an absent key then writes the default back unchanged.
    uint32_t kind = board.boardKind, rate = head.maxRateType, selector = head.matrixSelector;
    uint32_t model = head.modelCode, id1 = head.identity1, id2 = head.identity2, value = head.headValue;
    if (!Field(entry, "device_id", 7, board.deviceId, error) || !Field(entry, "board_kind", 255, kind, error) ||
        !Flag(entry, "slave_capable", board.slaveCapable, error) || !Flag(entry, "color", head.colour, error) ||
        !Flag(entry, "moving_live", board.movingLive, error) ||
        !Field(entry, "max_rate_type", 255, rate, error) || !Field(entry, "matrix_selector", 255, selector, error) ||
        !Field(entry, "model_code", 0xFFFF, model, error) || !Field(entry, "identity1", 0xFFFF, id1, error) ||
        !Field(entry, "identity2", 0xFFFF, id2, error) || !Field(entry, "head_value", 0xFFFF, value, error))
        return false;
    board.boardKind = kind;
    // The casts lose nothing, since Field has capped these two at 255 and the words below at
    // 0xFFFF.
    head.maxRateType = static_cast<uint8_t>(rate);
    head.matrixSelector = static_cast<uint8_t>(selector);
    head.modelCode = static_cast<uint16_t>(model);
    head.identity1 = static_cast<uint16_t>(id1);
    head.identity2 = static_cast<uint16_t>(id2);
    head.headValue = static_cast<uint16_t>(value);
    if (!ParseIdentityWords(entry, board.identity, error)) return false;
    if (entry.contains("defects")) {
        const auto& list = entry.at("defects");
        if (!list.is_array() || list.size() > 1999) {
            error = "\"defects\" must be a list of at most 1999 entries";
            return false;
        }
        for (const auto& d : list) {
            uint32_t v = 0;
            if (!ParseUnsigned(d, v)) {
                error = "\"defects\" entries must be numbers";
                return false;
            }
            head.defects.push_back(v);
        }
    }
    return true;
}

}  // namespace

bool ParseSigSection(const nlohmann::json& document, std::vector<SigBoardConfig>& boards, std::string& error) {
    // A missing section is valid and adds no boards.
    if (!document.is_object() || !document.contains("pci_sig")) return true;
    const auto& list = document.at("pci_sig");
    if (!list.is_array()) {
        error = "\"pci_sig\" must be a list of boards";
        return false;
    }
    if (list.size() > kMaxBoards) {
        error = "\"pci_sig\" lists more than " + std::to_string(kMaxBoards) + " boards";
        return false;
    }
    for (size_t i = 0; i < list.size(); ++i) {
        SigBoardConfig board;
        std::string why;
        if (!list[i].is_object() || !ParseBoard(list[i], board, why)) {
            // For a non-object entry ParseBoard is never called, so why is still empty and the
            // fallback text applies. A device_id of 8 in the first entry gives: pci_sig[0]:
            // "device_id" must be a number from 0 to 7.
            error = "pci_sig[" + std::to_string(i) + "]: " + (why.empty() ? "must be an object" : why);
            return false;
        }
        boards.push_back(board);
    }
    return true;
}

}  // namespace kdx::sim
