// The hardware file's "pci_tau" section: TauPCI boards, for example
//
//   { "pci_tau": [ { "name": "colour board", "color": true, "device_id": 1,
//                    "max_rate_type": 1, "memory_code": 6, "slave": true,
//                    "device_version": 16,
//                    "identity": [1, 3370, 1, 0, 4660, 86] } ] }
//
// Keys of a board (all optional): "name" (text), "color" (true: colour
// head, false: monochrome), "device_id" (0-3, the ID switch),
// "max_rate_type" (0-3: 16000, 4000, 1000 or 500 frames/s),
// "memory_code" (0-15: 6, 10 and 14 give 3, 2 and 1 memory units, others
// none), "slave" (whether the board takes external synchronisation),
// "device_version" (0-255) and "identity" (the six EEPROM identity words;
// words 4 and 5 carry the serial number). At most 4 boards.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "simulated/pci_tau/tau_board_config.h"

namespace kdx::sim {

// Reads the section when the document has one; false with the reason for
// a bad entry (the whole file is then refused).
bool ParseTauSection(const nlohmann::json& document, std::vector<TauBoardConfig>& boards, std::string& error);

}  // namespace kdx::sim
