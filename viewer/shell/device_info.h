// The texts of the Device Information dialog: how the cameras are connected
// and one line per camera.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace kdx::viewer {

// The connection of camera 1 from its device type, else from the interface
// type the cameras are bound through.
std::string ConnectionText(uint32_t deviceType, int interfaceType);

// " cam_001 'name'  :  Firm Ver. 1.23" plus, when the camera answered its
// id, the IP address (network interfaces 16 and 160) or the id number; ends
// with CR LF.
std::string DeviceInfoLine(int camera, const std::string& name, int firmwareTimes100, int interfaceType,
                           std::optional<uint32_t> id);

}  // namespace kdx::viewer
