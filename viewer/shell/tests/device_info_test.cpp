// The Device Information texts: the connection of each device and
// interface type, and the camera lines with firmware, IP address or id.
#include <gtest/gtest.h>

#include "viewer/shell/device_info.h"

namespace {

using namespace kdx::viewer;

// Checks two text builders with fixed inputs. Some device codes settle the connection text
// themselves, so device 16 is a PCI board even with interface type 160; device 500 is told by its
// interface type, with IEEE1394 for types 0 and 1.
TEST(DeviceInfo, ConnectionTextsByDeviceAndInterfaceType) {
    struct Case {
        uint32_t device;
        int interfaceType;
        const char* text;
    };
    const Case cases[] = {
        {16, 160, "PCI-Board camera"},
        {102, 1, "PCI-Board camera"},
        {0x1FF000A, 1, "PCI-Board camera"},
        {0xFF000B, 1, "PanelLink connection (PCI-Bus)"},
        {0x1FF000C, 1, "CameraLink connection (PCI-Bus)"},
        {267, 16, "IEEE1394 connection"},
        {0x100010B, 160, "IEEE1394 connection"},
        {500, 16, "100Base-Ether Network"},
        {500, 32, "Optical connection"},
        {500, 160, "Gigabit-Ether Network"},
        {500, 1, "IEEE1394 connection"},
        {500, 0, "IEEE1394 connection"},
    };
    for (const Case& c : cases) EXPECT_EQ(ConnectionText(c.device, c.interfaceType), c.text) << c.device;
}

TEST(DeviceInfo, CameraLines) {
    // The firmware number is in hundredths with two decimals: 123 gives 1.23 and 5 gives 0.05.
    EXPECT_EQ(DeviceInfoLine(1, "CAM", 123, 1, std::nullopt), " cam_001 'CAM'  :  Firm Ver. 1.23\r\n");
    EXPECT_EQ(DeviceInfoLine(12, "G", 5, 160, 0xC0A8000Au), " cam_012 'G'  :  Firm Ver. 0.05  :  IP 192. 168. 000. 010\r\n");
    EXPECT_EQ(DeviceInfoLine(2, "E", 200, 16, 0x7F000001u), " cam_002 'E'  :  Firm Ver. 2.00  :  IP 127. 000. 000. 001\r\n");
    // The same optional value is printed as an address for types 16 and 160, but as a two-digit id
    // for type 32.
    EXPECT_EQ(DeviceInfoLine(3, "O", 100, 32, 7u), " cam_003 'O'  :  Firm Ver. 1.00  :  ID No. 07\r\n");
}

}  // namespace
