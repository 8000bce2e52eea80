// The colour camera of every example hardware file that runs in-process,
// through its own module and ZvcLib as the viewer reads it: at the colour
// temperature a camera opens with, the live picture of the head's grey
// scene is grey, blue, green and red alike on average.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "camera_control/camera/camera_control.h"
#include "tests/end_to_end/hardware_file_scope.h"
#include "tests/support/temp_folder.h"

namespace {

struct Example {
    const char* file;  // in the examples folder
    int interfaceType;
};

void PrintTo(const Example& e, std::ostream* os) { *os << e.file; }

// Levels a channel's mean may differ from green's.
constexpr double kTolerance = 2.5;

class ExampleColour : public ::testing::TestWithParam<Example> {
protected:
    kdx::test::TempFolder folder_{"kdx-e2e-colour"};
    e2e_test::HardwareFileScope machine_{folder_.Path() / "registry",
                                         std::filesystem::path(KDX_HARDWARE_EXAMPLES) / GetParam().file};
};

TEST_P(ExampleColour, TheColourCameraSeesTheGreySceneAsGrey) {
    int count = 0;
    {
        CCameraControl probe(GetParam().interfaceType);
        ASSERT_EQ(probe.GetNumberOfDevice(count), 1);
    }
    ASSERT_GE(count, 1);
    int colourCameras = 0;
    for (int device = 1; device <= count; ++device) {
        SCOPED_TRACE(device);
        CCameraControl camera(GetParam().interfaceType);
        ASSERT_EQ(camera.Init(device), 1);
        int colour = 0;
        camera.IsColor(colour);
        if (!colour) {
            camera.Exit();
            continue;
        }
        ++colourCameras;
        uint32_t resolution = 0;
        ASSERT_EQ(camera.GetResolution(resolution), 1);
        const size_t pixels = size_t{resolution >> 16} * (resolution & 0xFFFF);
        ASSERT_GT(pixels, 0u);
        std::vector<uint8_t> frame(pixels * 3);
        ASSERT_EQ(camera.TransferFrame(-1, frame.data()), 1);
        double sum[3] = {};
        for (size_t i = 0; i < pixels; ++i)
            for (int ch = 0; ch < 3; ++ch) sum[ch] += frame[3 * i + static_cast<size_t>(ch)];
        const double blue = sum[0] / pixels, green = sum[1] / pixels, red = sum[2] / pixels;
        // A scene of every level: the means lie mid-scale, and no channel
        // stands out from green by more than the rounding of a balance gain
        // gives (a level lost twice at a gain above 2) and the demosaic's
        // edges. A cast of the balance itself is several levels.
        std::printf("%s camera %d: blue %.2f green %.2f red %.2f\n", GetParam().file, device, blue, green, red);
        EXPECT_GT(green, 64.0);
        EXPECT_NEAR(red, green, kTolerance);
        EXPECT_NEAR(blue, green, kTolerance);
        camera.Exit();
    }
    EXPECT_EQ(colourCameras, 1);
}

INSTANTIATE_TEST_SUITE_P(Examples, ExampleColour,
                         ::testing::Values(Example{"ieee1394.json", 1}, Example{"optical.json", 32},
                                           Example{"pci_rho.json", 64}, Example{"pci_sig.json", 128},
                                           Example{"pci_tau.json", 4}, Example{"pci2.json", 8},
                                           Example{"pci_first.json", 2}),
                         [](const auto& info) {
                             std::string n = info.param.file;
                             return n.substr(0, n.find('.'));
                         });

}  // namespace
