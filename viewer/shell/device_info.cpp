/*
 * Builds dialog text from plain values: a fixed phrase for the connection and a formatted line for
 * each camera.
 */
#include "viewer/shell/device_info.h"

#include <cstdio>

namespace kdx::viewer {

std::string ConnectionText(uint32_t deviceType, int interfaceType) {
    switch (deviceType) {
    case 16: case 17: case 18: case 19: case 41: case 42: case 102: case 0xFF000A: case 0x1FF000A:
        return "PCI-Board camera";
    case 0xFF000B: case 0x1FF000B:
        return "PanelLink connection (PCI-Bus)";
    case 0xFF000C: case 0x1FF000C:
        return "CameraLink connection (PCI-Bus)";
    case 10: case 11: case 267: case 0x100000A: case 0x100000B: case 0x100010B:
        return "IEEE1394 connection";
    default:
        break;
    }
    // Reached only for a device type not listed above, so the device type wins over the interface
    // type.
    switch (interfaceType) {
    case 16: return "100Base-Ether Network";
    case 32: return "Optical connection";
    case 160: return "Gigabit-Ether Network";
    default: return "IEEE1394 connection";
    }
}

std::string DeviceInfoLine(int camera, const std::string& name, int firmwareTimes100, int interfaceType,
                           std::optional<uint32_t> id) {
    char text[256];
    std::snprintf(text, sizeof(text), " cam_%03d '%s'  :  Firm Ver. %3.2f", camera, name.c_str(),
                  firmwareTimes100 / 100.0);
    // Copied out before the buffer is reused. A very long name is cut at the buffer's end together
    // with the version, but the id and line end are still appended.
    std::string line = text;
    if (id) {
        // Network ids are split high byte first: 0x01020304 prints 001, 002, 003 and 004.
        if (interfaceType == 16 || interfaceType == 160)
            std::snprintf(text, sizeof(text), "  :  IP %03u. %03u. %03u. %03u", (*id >> 24) & 0xFFu,
                          (*id >> 16) & 0xFFu, (*id >> 8) & 0xFFu, *id & 0xFFu);
        else
            std::snprintf(text, sizeof(text), "  :  ID No. %02d", static_cast<int>(*id));
        line += text;
    }
    return line + "\r\n";
}

}  // namespace kdx::viewer
