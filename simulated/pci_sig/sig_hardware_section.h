// The hardware file's "pci_sig" section: SigPCI boards with their camera
// heads, for example
//
//   { "pci_sig": [ { "device_id": 1, "board_kind": 42, "slave_capable": true,
//                    "identity": [1, 4660, 5, 0, 0, 0, "0x0303", 0, 3, 0],
//                    "color": true, "max_rate_type": 2, "head_value": 120 } ] }
//
// Keys of a board (all optional): "device_id" (0-7), "board_kind" (0-255),
// "slave_capable", "identity" (ten 16-bit EEPROM words; word 6 the memory
// modules), and of its head "color", "max_rate_type" (0-255),
// "matrix_selector" (0-255), "model_code", "identity1", "identity2" (BCD
// words), "head_value" (0-65535), "defects" (list of x | y << 16). At
// most 16 boards.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "simulated/pci_sig/sig_board_config.h"

namespace kdx::sim {

// Reads the section when the document has one; false with the reason for
// a bad entry (the whole file is then refused).
bool ParseSigSection(const nlohmann::json& document, std::vector<SigBoardConfig>& boards, std::string& error);

}  // namespace kdx::sim
