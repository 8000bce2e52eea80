// What the user is told when the viewer starts and finds no camera: that
// none was found, why, and that the viewer goes on without one.
#pragma once

#include <string>

namespace kdx::viewer {

// What start-up knows about the missing cameras.
struct NoCameraCause {
    // The hardware file that says which devices exist (empty: none named)
    // and why it could not be used (empty: it was).
    std::string hardwareFile;
    std::string hardwareProblem;
    // The settings' camera device (0: Auto Distinction) and the interface
    // type of the module that stayed bound (0: none; a probed module that
    // finds no device does not stay).
    int cameraDevice = 0;
    int boundInterface = 0;
};

// The text of the start-up box "No camera was found." with its reason.
std::string NoCameraMessage(const NoCameraCause& cause);

}  // namespace kdx::viewer
