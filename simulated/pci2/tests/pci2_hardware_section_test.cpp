// The hardware file's "pci2" section: good entries become board
// configurations, a bad one refuses the section with its reason.
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "simulated/pci2/pci2_hardware_section.h"

namespace {

using kdx::sim::ParsePci2Section;
using kdx::sim::Pci2BoardConfig;

// The first board mixes plain numbers and hex strings in its identity; the second is empty and
// must keep the defaults.
TEST(Pci2HardwareSection, ReadsBoards) {
    const auto doc = nlohmann::json::parse(R"({"pci2": [
        {"name": "a", "device_id": 5, "slave_sync": false,
         "identity": [1, 2, 3, 4, 5, 6, "0x0304", "0x0010", 9, 7]},
        {}]})");
    std::vector<Pci2BoardConfig> boards;
    std::string error;
    ASSERT_TRUE(ParsePci2Section(doc, boards, error)) << error;
    ASSERT_EQ(boards.size(), 2u);
    EXPECT_EQ(boards[0].deviceId, 5u);
    EXPECT_FALSE(boards[0].slaveCapable);
    EXPECT_EQ(boards[0].identity[6], 0x0304);
    EXPECT_EQ(boards[0].identity[9], 7);
    EXPECT_TRUE(boards[1].slaveCapable);
    // A document without the section is accepted, so a hardware file may describe other boards
    // alone.
    EXPECT_TRUE(ParsePci2Section(nlohmann::json::parse(R"({"pci_rho": []})"), boards, error));
}

TEST(Pci2HardwareSection, RefusesBadEntries) {
    // Several cases sit just past a limit: device 8 where 7 is the highest, word 65536 where
    // 0xFFFF is, and 17 boards where 16 are allowed.
    const char* bad[] = {
        R"({"pci2": {}})",
        R"({"pci2": [1]})",
        R"({"pci2": [{"device_id": 8}]})",
        R"({"pci2": [{"slave_sync": 1}]})",
        R"({"pci2": [{"identity": [1, 2, 3]}]})",
        R"({"pci2": [{"identity": [1, 2, 3, 4, 5, 6, 7, 8, 9, 65536]}]})",
        R"({"pci2": [{"colour": true}]})",
        R"({"pci2": [{},{},{},{},{},{},{},{},{},{},{},{},{},{},{},{},{}]})",
    };
    for (const char* text : bad) {
        // Fresh for each text, so a reason left by an earlier case cannot satisfy the check.
        std::vector<Pci2BoardConfig> boards;
        std::string error;
        EXPECT_FALSE(ParsePci2Section(nlohmann::json::parse(text), boards, error)) << text;
        EXPECT_FALSE(error.empty()) << text;
    }
}

}  // namespace
