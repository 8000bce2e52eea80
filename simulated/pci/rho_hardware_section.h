// The hardware file's "pci_rho" section: RhoPCI boards, each with its
// camera head, for example
//
//   { "pci_rho": [ { "device_id": 1, "max_rate_type": 4, "memory_bits": 0,
//                    "external_sync": true, "color": true,
//                    "identity": [1, 5138, 2, 0, 0, 0, 0, 0, 3, 0] } ] }
//
// Keys of a board (all optional): "device_id" (0-7), "max_rate_type"
// (0-15), "memory_bits" (0-14: the memory size code of the status
// register; the board holds 15 minus this many 64 MiB units),
// "external_sync" (true or false), "identity" (ten 16-bit words of the
// EEPROM identity), and the camera-head keys of the hardware file
// ("color", "width", "height" ...). At most 15 boards.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "simulated/pci/rho_board_config.h"

namespace kdx::sim {

// The "identity" key of a PCI board entry, when it has one: ten 16-bit
// EEPROM identity words; false with the reason for a bad list.
bool ParseIdentityWords(const nlohmann::json& entry, std::array<uint16_t, 10>& words, std::string& error);

// Reads the section when the document has one; false with the reason for
// a bad entry (the whole file is then refused).
bool ParseRhoSection(const nlohmann::json& document, std::vector<RhoBoardConfig>& boards, std::string& error);

}  // namespace kdx::sim
