/*
 * Fills a list of board configurations from parsed JSON. ParseRhoSection walks the section and
 * hands each object to a per-board parser, which leans on shared camera-head and field parsers and
 * on ParseIdentityWords. The first bad entry ends the walk, and its reason travels up and gains
 * the entry's index. Boards accepted before it stay in the caller's vector.
 */
#include "simulated/pci/rho_hardware_section.h"

#include <nlohmann/json.hpp>

#include "simulated/hardware/hardware_file.h"

namespace kdx::sim {

namespace {

constexpr size_t kMaxBoards = 15;

bool ParseBoard(const nlohmann::json& entry, RhoBoardConfig& board, std::string& error) {
    // Set before the head keys are parsed, so an entry without a size keeps 512 by 512.
    board.head.width = 512;  // the RhoPCI head's sensor
    board.head.height = 512;
    if (!ParseCameraHead(entry, {"device_id", "max_rate_type", "memory_bits", "external_sync", "identity"},
                         board.head, error))
        return false;
    if (!ParseBoundedField(entry, "device_id", 7, board.deviceId, error) ||
        !ParseBoundedField(entry, "max_rate_type", 15, board.maxRateType, error) ||
        !ParseBoundedField(entry, "memory_bits", 14, board.memoryBits, error))
        return false;
    if (entry.contains("external_sync")) {
        if (!entry.at("external_sync").is_boolean()) {
            error = "\"external_sync\" must be true or false";
            return false;
        }
        board.externalSync = entry.at("external_sync").get<bool>();
    }
    return ParseIdentityWords(entry, board.identity, error);
}

}  // namespace

bool ParseIdentityWords(const nlohmann::json& entry, std::array<uint16_t, 10>& words, std::string& error) {
    // A missing key is no error: the words keep what the caller put in them.
    if (!entry.contains("identity")) return true;
    const auto& list = entry.at("identity");
    if (!list.is_array() || list.size() != words.size()) {
        error = "\"identity\" must be a list of ten words";
        return false;
    }
    for (size_t i = 0; i < list.size(); ++i) {
        uint32_t w = 0;
        // The range is checked before narrowing; 70000 would otherwise be stored as 4464.
        if (!ParseUnsigned(list[i], w) || w > 0xFFFF) {
            error = "\"identity\" words must be 16-bit numbers";
            return false;
        }
        words[i] = static_cast<uint16_t>(w);
    }
    return true;
}

bool ParseRhoSection(const nlohmann::json& document, std::vector<RhoBoardConfig>& boards, std::string& error) {
    if (!document.is_object() || !document.contains("pci_rho")) return true;
    const auto& list = document.at("pci_rho");
    if (!list.is_array()) {
        error = "\"pci_rho\" must be a list of boards";
        return false;
    }
    if (list.size() > kMaxBoards) {
        error = "\"pci_rho\" lists more than " + std::to_string(kMaxBoards) + " boards";
        return false;
    }
    for (size_t i = 0; i < list.size(); ++i) {
        RhoBoardConfig board;
        std::string why;
        if (!list[i].is_object() || !ParseBoard(list[i], board, why)) {
            // The reason is empty for an entry that is not an object, because ParseBoard is then
            // skipped.
            error = "pci_rho[" + std::to_string(i) + "]: " + (why.empty() ? "must be an object" : why);
            return false;
        }
        boards.push_back(board);
    }
    return true;
}

}  // namespace kdx::sim
