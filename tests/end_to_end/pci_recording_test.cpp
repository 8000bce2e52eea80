// ZvcLib over each PCI board module and its simulated board, which a
// hardware file brings up with its driver: a recording driven as the
// Camera page drives it ends by itself on the board's clock, in the
// trigger-mode groups the board offers, and the camera is live again.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "camera_control/camera/camera_control.h"
#include "tests/end_to_end/hardware_file_scope.h"
#include "tests/end_to_end/recording_road.h"
#include "tests/support/temp_folder.h"

namespace {

struct BoardCase {
    const char* name;
    int interfaceType;
    const char* hardware;  // the hardware file
    std::vector<int> modes;
};

void PrintTo(const BoardCase& c, std::ostream* os) { *os << c.name; }

// The case's hardware file, written into the test's folder.
std::filesystem::path Written(const std::filesystem::path& file, const char* text) {
    std::ofstream(file) << text;
    return file;
}

class PciRecordingEndToEnd : public ::testing::TestWithParam<BoardCase> {
protected:
    kdx::test::TempFolder folder_{"kdx-e2e-pci"};
    e2e_test::HardwareFileScope machine_{folder_.Path() / "registry",
                                         Written(folder_.Path() / "hardware.json", GetParam().hardware)};
};

TEST_P(PciRecordingEndToEnd, RecordingEndsByItself) {
    // The first PCI board's module opens its driver by name, without
    // looking for device interfaces first: the hardware comes up all the same.
    CCameraControl camera(GetParam().interfaceType);
    ASSERT_EQ(camera.Init(1), 1);
    for (int mode : GetParam().modes) {
        SCOPED_TRACE(mode);
        ASSERT_NO_FATAL_FAILURE(e2e_test::RecordToTheEnd(camera, mode));
    }
    camera.Exit();
}

INSTANTIATE_TEST_SUITE_P(
    Boards, PciRecordingEndToEnd,
    ::testing::Values(
        BoardCase{"RhoPCI", 64,
                  R"({ "pci_rho": [ { "device_id": 0, "max_rate_type": 6, "memory_bits": 1, "color": false } ] })",
                  {0}},
        BoardCase{"SigPCI", 128,
                  R"({ "pci_sig": [ { "device_id": 0, "slave_capable": false,
                       "identity": [1, 0, 1, 0, 0, 0, 1, 0, 1, 0], "head_value": 50 } ] })",
                  {0, 0x1000000}},
        BoardCase{"TauPCI", 4,
                  R"({ "pci_tau": [ { "color": false, "device_id": 0, "max_rate_type": 3, "memory_code": 10 } ] })",
                  {0, 0x1000000}},
        BoardCase{"second-revision PCI", 8,
                  R"({ "pci2": [ { "device_id": 0, "slave_sync": false,
                       "identity": [1, 3, 1, 0, 0, 0, "0x0104", "0x0000", 4, 0] } ] })",
                  {0}},
        BoardCase{"first PCI", 2, R"({ "pci_first": [ { "name": "head", "memory_frames": 250 } ] })", {0}}),
    [](const auto& info) {
        std::string n = info.param.name;
        for (char& c : n)
            if (!isalnum(static_cast<unsigned char>(c))) c = '_';
        return n;
    });

}  // namespace
