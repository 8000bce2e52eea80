#include "viewer/shell/no_camera_message.h"

#include <string>

#include "driver_api/driver_proc.h"
#include "viewer/shell/configuration_model.h"

namespace kdx::viewer {

namespace {

bool NetworkInterface(int type) { return type == IT_ETHERNET || type == IT_GIGABIT_ETHERNET; }

// The camera device as the Configuration dialog lists it.
std::string DeviceName(int cameraDevice) {
    const auto entries = CameraDeviceEntries();
    const int index = EntryIndexOf(entries, cameraDevice);
    if (index < 0) return "interface type " + std::to_string(cameraDevice);
    return entries[static_cast<size_t>(index)].text;
}

constexpr const char kChooseNetworkDevice[] =
    "Auto Distinction does not look for Ethernet or Gigabit Ethernet cameras: for those, set the camera "
    "device to their interface under Setup > Configuration, Camera Device Distinction, and start the viewer "
    "again.";

// The cause the user can act on comes first. Network cameras answer for
// themselves (here: served by the camera server, kdx-simcam), never through
// the hardware file, so for a network camera device the file is not named;
// it is named only where the local simulated devices are what is missing.
std::string Reason(const NoCameraCause& cause) {
    const bool network = NetworkInterface(cause.cameraDevice);
    if (network && cause.boundInterface == cause.cameraDevice)
        return "The camera device is " + DeviceName(cause.cameraDevice) +
               " (Setup > Configuration, Camera Device Distinction), and no network camera answered. Check "
               "that the cameras are on and that their addresses are in the IP Address Register (Setup > "
               "Configuration).";
    if (!network && !cause.hardwareFile.empty() && !cause.hardwareProblem.empty())
        return "The hardware file could not be used:\n" + cause.hardwareProblem;
    if (cause.cameraDevice == 0 && cause.boundInterface == 0) {
        // Auto Distinction looks for local cameras only: without a hardware
        // file there are none, and network cameras it never looks for.
        if (cause.hardwareFile.empty())
            return "Auto Distinction looks for IEEE 1394, optical-link and PCI cameras only, and none exists "
                   "here: no hardware file is named (KDX_HARDWARE is not set).\n" +
                   std::string(kChooseNetworkDevice);
        return "Auto Distinction looks for IEEE 1394, optical-link and PCI cameras only, and found none. " +
               std::string(kChooseNetworkDevice);
    }
    if (!network && cause.hardwareFile.empty())
        return "No hardware file is named (KDX_HARDWARE is not set), so no camera device exists.";
    // A module that finds no device does not stay bound: the same words
    // serve a module that could not be loaded.
    return "The camera device chosen under Setup > Configuration (" + DeviceName(cause.cameraDevice) +
           ") found no camera. Check that the cameras are connected and switched on.";
}

}  // namespace

std::string NoCameraMessage(const NoCameraCause& cause) {
    return "No camera was found.\n\n" + Reason(cause) +
           "\n\nThe viewer goes on without a camera: recordings saved on disk open on the File Viewer page.";
}

}  // namespace kdx::viewer
