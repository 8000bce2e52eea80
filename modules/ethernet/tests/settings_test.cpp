// The per-camera settings in the registry: written at close under
// QloxEth\cam<n> with revision 64, read back at the next open for the same
// firmware, discarded otherwise; camera id, head information and bit shift
// stored take no effect.
#include <cstring>

#include "driver_api/lut_params.h"
#include "eth_module_fixture.h"

namespace qloxeth_test {
namespace {

void SetFloat(kdx::RegKey& key, const char* name, float value) { key.SetBinary(name, &value, 4); }
// A value that is missing or not exactly four bytes long comes back as 0xDEADBEEF. None of the
// expectations below equals it, so an absent value fails its check instead of passing as 0.
uint32_t Binary32(const kdx::RegKey& key, const char* name) {
    auto bytes = key.GetBinary(name);
    uint32_t v = 0xDEADBEEF;
    if (bytes && bytes->size() == 4) std::memcpy(&v, bytes->data(), 4);
    return v;
}

// Plants a record before the module loads. Its mode values differ from the 0 that a camera starts
// with, so a record that was taken (property 49 reads 2, 54 reads 4) can be told from one that was
// discarded. GainG is left out on purpose for the check of its default.
void StoreRecord(int camera, uint32_t revision, uint32_t firmware) {
    kdx::RegKey key = kdx::RegKey::Create(HKEY_CURRENT_USER, "SOFTWARE\\Talvern\\QloxEth\\cam" + std::to_string(camera));
    key.SetDword("HardWareType", 20);
    key.SetDword("DllRevision", revision);
    key.SetDword("FirmVersion", firmware);
    key.SetDword("ImageProcessMode", 2);
    key.SetDword("ChromaMode", 4);
    key.SetDword("SensorBitshift", 2);
    SetFloat(key, "GainR", 2.0f);
    SetFloat(key, "GainB", 4.0f);
    // Both differ from the 1 expected after the close, so a stored id or head value that survived
    // the open would show.
    uint32_t id = 77, head = 9;
    key.SetBinary("CameraID", &id, 4);
    key.SetBinary("HeadInfo", &head, 4);
}

TEST_F(EthModuleTest, StoredSettingsAreTakenOnlyForTheirRevisionAndFirmware) {
    AddCamera(2, Head(20, 215));
    AddCamera(3, Head(20, 215));
    AddCamera(4, Head(20, 215));
    StoreRecord(1, 64, 215);  // taken, without GainG
    StoreRecord(2, 63, 215);  // an older revision: deleted
    StoreRecord(3, 64, 214);  // other firmware: deleted
    StoreDetection(-1, {Address(2), Address(3), Address(4)});
    Load();
    ASSERT_EQ(Call(DP_GET_DEVICE_COUNT, 0), 3);

    EXPECT_EQ(Get(1, 49), 2);
    EXPECT_EQ(Get(1, 54), 4);
    EXPECT_EQ(Get(1, 46), 0) << "a stored bit shift takes no effect";
    LutParams lut{};
    EXPECT_EQ(Call(DP_GET_LUT_PARAM, 1, 0, P(&lut)), 1);
    EXPECT_FLOAT_EQ(lut.gain[0], 2.0f);
    EXPECT_FLOAT_EQ(lut.gain[1], 1.0f) << "missing GainG loads 1.0";
    EXPECT_FLOAT_EQ(lut.gain[2], 4.0f);
    // This must run before the closes below, because a close writes the record anew and the key
    // would exist again.
    for (int cam : {2, 3}) {
        EXPECT_FALSE(CamKey(cam)) << "cam" << cam << " discarded";
        EXPECT_EQ(Get(cam, 49), 0) << "cam" << cam << " starts with defaults";
        EXPECT_EQ(Get(cam, 54), 0);
    }

    // From here on the keys hold what the closes saved, no longer the planted values: the bit
    // shift of cam1 was planted as 2 and must now read 0.
    for (int cam = 3; cam >= 1; --cam) EXPECT_EQ(Call(DP_CLOSE, cam), 1);
    kdx::RegKey key = CamKey(1);
    ASSERT_TRUE(key);
    EXPECT_EQ(key.GetDword("DllRevision").value_or(0), 64u);
    EXPECT_EQ(key.GetDword("FirmVersion").value_or(0), 215u);
    EXPECT_EQ(key.GetDword("HardWareType").value_or(0), 20u);
    EXPECT_EQ(key.GetDword("ImageProcessMode").value_or(0), 2u);
    // The fallback of 9 makes a missing value fail, where a fallback of 0 would hide it.
    EXPECT_EQ(key.GetDword("SensorBitshift").value_or(9), 0u);
    EXPECT_EQ(Binary32(key, "CameraID"), 1u) << "the camera's own id (command 43)";
    EXPECT_EQ(Binary32(key, "HeadInfo"), 1u) << "the camera's own head information (command 58)";
    EXPECT_FALSE(key.HasValue("IEEE1394Speed"));
    EXPECT_TRUE(CamKey(2)) << "written anew at close";
    // The planted record said 214, so 215 proves that the firmware comes from the camera.
    EXPECT_EQ(CamKey(3).GetDword("FirmVersion").value_or(0), 215u);
}

}  // namespace
}  // namespace qloxeth_test
