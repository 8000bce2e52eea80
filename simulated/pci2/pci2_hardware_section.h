// The hardware file's "pci2" section: second-revision PCI boards, for example
//
//   { "pci2": [ { "name": "colour board", "device_id": 1, "slave_sync": true,
//                 "identity": [1, 2, 1, 0, 0, 0, "0x0204", "0x0010", 3, 0] } ] }
//
// Keys of a board (all optional): "name" (a label), "device_id" (0-7),
// "slave_sync" (true or false: whether the board can run in slave
// synchronisation), "identity" (the ten 16-bit EEPROM identity words: word
// 6 memory size class and rate class, word 7 low byte 16 for a colour head,
// word 8 the device version, word 9 the board configuration). At most 16
// boards.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "simulated/pci2/pci2_board.h"

namespace kdx::sim {

// Reads the section when the document has one; false with the reason for
// a bad entry (the whole file is then refused).
bool ParsePci2Section(const nlohmann::json& document, std::vector<Pci2BoardConfig>& boards, std::string& error);

}  // namespace kdx::sim
