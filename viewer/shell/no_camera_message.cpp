#include "viewer/shell/no_camera_message.h"

#include "driver_api/driver_proc.h"

namespace kdx::viewer {

namespace {

std::string Reason(const NoCameraCause& cause) {
    if (cause.hardwareFile.empty())
        return "No hardware file is named (KDX_HARDWARE is not set), so no camera device exists.";
    if (!cause.hardwareProblem.empty()) return "The hardware file could not be used:\n" + cause.hardwareProblem;
    if (cause.cameraDevice == 0 && cause.boundInterface == 0)
        return "Auto Distinction looks for IEEE 1394, optical-link and PCI cameras only. For Ethernet or "
               "Gigabit Ethernet cameras choose their interface under Setup > Configuration, Camera Device "
               "Distinction, and start the viewer again.";
    if (cause.boundInterface == IT_ETHERNET || cause.boundInterface == IT_GIGABIT_ETHERNET)
        return "No network camera answered. Check that the cameras are on and that their addresses are in "
               "the IP Address Register (Setup > Configuration).";
    // A module that finds no device does not stay bound: the same words
    // serve a module that could not be loaded.
    return "The camera device chosen under Setup > Configuration found no camera. Check that the cameras "
           "are connected and switched on.";
}

}  // namespace

std::string NoCameraMessage(const NoCameraCause& cause) {
    return "No camera was found.\n\n" + Reason(cause) +
           "\n\nThe viewer goes on without a camera: recordings saved on disk open on the File Viewer page.";
}

}  // namespace kdx::viewer
