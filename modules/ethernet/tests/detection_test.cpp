// Detection settings and detection: the registry values, the link-config
// messages, list mode with refused, repeated and foreign cameras, the end of
// the network side at the last close and the detection after it.
#include "eth_module_fixture.h"

namespace qloxeth_test {
namespace {

TEST_F(EthModuleTest, DetectionSettingsRoundTripThroughMessagesAndRegistry) {
    StoreDetection(0, {});
    Load();
    EXPECT_EQ(Call(DP_GET_DEVICE_COUNT, 0), 0) << "mode 0 finds nothing";

    // A time-out of 0 keeps every detection off the network (no broadcast).
    uint32_t timeout = 0;
    uint32_t block[3] = {0u << 16 | 2, Address(7), Address(8)};
    EXPECT_EQ(Call(DP_SET_LINK_CONFIG, 0, 4, P(&timeout), P(block)), -1) << "only kind 2";
    uint32_t kind = 0, readTimeout = 0, readBlock[65] = {};
    EXPECT_EQ(Call(DP_GET_LINK_CONFIG, 0, P(&kind), P(&readTimeout), P(readBlock)), 1);
    EXPECT_EQ(kind, 2u);
    EXPECT_EQ(readTimeout, 200u) << "unchanged by the refused set";
    EXPECT_EQ(readBlock[0], 0u);

    // Mode 0 is stored as 1; the set detects again and finds nothing.
    EXPECT_EQ(Call(DP_SET_LINK_CONFIG, 0, 2, P(&timeout), P(block)), 1);
    EXPECT_EQ(Call(DP_GET_LINK_CONFIG, 0, P(&kind), P(&readTimeout), P(readBlock)), 1);
    EXPECT_EQ(readTimeout, 0u);
    EXPECT_EQ(readBlock[0], 1u << 16 | 2);
    EXPECT_EQ(readBlock[1], Address(7));
    EXPECT_EQ(readBlock[2], Address(8));
    EXPECT_EQ(Call(DP_GET_DEVICE_COUNT, 0), 0);
    {
        kdx::RegKey before = kdx::RegKey::Open(HKEY_CURRENT_USER, "SOFTWARE\\Talvern\\QloxEth");
        EXPECT_EQ(before.GetDword("AutoDetectionTimeOut").value_or(0), 200u) << "written only at unload";
    }

    Unload();
    kdx::RegKey key = kdx::RegKey::Open(HKEY_CURRENT_USER, "SOFTWARE\\Talvern\\QloxEth");
    ASSERT_TRUE(key);
    EXPECT_EQ(key.GetDword("AutoDetectionMode").value_or(99), 1u);
    EXPECT_EQ(key.GetDword("AutoDetectionTimeOut").value_or(99), 0u);
    EXPECT_EQ(key.GetDword("NumberOfIpAddressList").value_or(99), 2u);
    EXPECT_EQ(key.GetBinary("IpAddressList").value_or(std::vector<uint8_t>{}),
              (std::vector<uint8_t>{7, 0, 0, 127, 8, 0, 0, 127}));
    key.Close();

    // A stored count beyond the bytes stored reads only the addresses there.
    {
        kdx::RegKey w = kdx::RegKey::Create(HKEY_CURRENT_USER, "SOFTWARE\\Talvern\\QloxEth");
        w.SetDword("NumberOfIpAddressList", 500);
        w.SetDword("AutoDetectionMode", 0);
    }
    Load();
    EXPECT_EQ(Call(DP_GET_LINK_CONFIG, 0, P(&kind), P(&readTimeout), P(readBlock)), 1);
    EXPECT_EQ(readBlock[0], 2u) << "mode 0 from the registry, two addresses";
    EXPECT_EQ(readBlock[2], Address(8));
}

TEST_F(EthModuleTest, ListModeNumbersOnlyServedCamerasByTheirLayerIndex) {
    AddCamera(3, Head(33, 215));  // a kind the detection does not serve
    AddCamera(2, Head(20, 215));
    AddCamera(4, Head(23, 112, false));
    // A repeated address and one where no camera listens shift nothing.
    StoreDetection(-1, {Address(3), Address(2), Address(2), Address(9), Address(4)});
    Load();
    EXPECT_EQ(Call(DP_GET_DEVICE_COUNT, 0), 2);
    EXPECT_EQ(static_cast<uint32_t>(Get(1, 44)), Address(2));
    EXPECT_EQ(static_cast<uint32_t>(Get(2, 44)), Address(4));
    EXPECT_EQ(Get(1, 22), 20);
    EXPECT_EQ(Get(2, 22), 23);
    EXPECT_EQ(Get(0, 22), 20) << "device 0 is camera 1";
    EXPECT_EQ(Get(3, 22), -2) << "no camera 3";
    EXPECT_EQ(Get(65, 22), -2);
    EXPECT_EQ(Get(-1, 22), -2);
    EXPECT_EQ(Call(DP_OPEN, 70), -2);

    // The camera of kind 33 was asked who it is and nothing more.
    EXPECT_EQ(Codes(*cameras_[0]), std::vector<uint8_t>{16});

    EXPECT_EQ(Call(DP_CLOSE, 1), 1);
    EXPECT_EQ(Get(1, 22), -2) << "a closed camera answers nothing";
    EXPECT_EQ(Get(2, 22), 23);
    const size_t before = cameras_[1]->Commands().size();
    EXPECT_EQ(Call(DP_CLOSE, 2), 1);  // the last: the network side ends
    EXPECT_EQ(Get(2, 22), -2);

    // The next open detects again and opens the camera.
    EXPECT_EQ(Call(DP_OPEN, 1), 1);
    EXPECT_GT(cameras_[1]->Commands().size(), before);
    EXPECT_EQ(Get(1, 22), 20);
    EXPECT_EQ(Call(DP_GET_DEVICE_COUNT, 0), 2);
}

}  // namespace
}  // namespace qloxeth_test
