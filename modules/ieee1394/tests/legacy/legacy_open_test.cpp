// Enumeration, open and close of the legacy cameras, their stored
// orientation, the defect list dialogue and the device names.
#include <cstring>
#include <fstream>
#include <string>

#include "modules/ieee1394/tests/legacy/legacy_fixture.h"

namespace legacy_test {
namespace {

// A value set through this property is saved in the registry as ImageProcessMode when the camera
// closes, and is taken back at the next open if the stored kind matches.
constexpr uint32_t kOrientation = 49;  // CP_GEOMETRIC_CONVERT

TEST_F(LegacyTest, EnumerationOpensTheCameraAndReadsItsDefectList) {
    auto config = Legacy(11, 114);
    // The entry beyond x 2048 is not kept.
    config.defects = {Entry(600, 600), Entry(3000, 10), Entry(20, 2048)};
    auto camera = LoadWith(config);

    EXPECT_EQ(Call(DP_GET_DEVICE_COUNT, 0), 1);
    EXPECT_EQ(camera->Byte(0xF0F00614), 8);
    EXPECT_EQ(Call(DP_OPEN, 1), 1);  // already open: no work
    EXPECT_EQ(Get(CP_DEFECT_CORRECTION), 1);

    int32_t count = 0;
    uint32_t list[16] = {};
    // Three entries go in and two come out: x = 3000 is dropped and the later entry moves up,
    // while y = 2048 is still accepted. The order is otherwise kept.
    EXPECT_EQ(Call(DP_GET_DEFECT_PIXEL_LIST, 1, reinterpret_cast<intptr_t>(&count), reinterpret_cast<intptr_t>(list)),
              2);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(list[0], Entry(600, 600));
    EXPECT_EQ(list[1], Entry(20, 2048));
    // The list pointer is required even when the caller supplies a place for the count.
    EXPECT_EQ(Call(DP_GET_DEFECT_PIXEL_LIST, 1, reinterpret_cast<intptr_t>(&count), 0), -1);
}

TEST_F(LegacyTest, ACameraReportingTooManyDefectsGetsNoCorrection) {
    auto config = Legacy(11, 114);
    config.defects = {Entry(1, 1)};
    auto camera = AddLegacy(config);
    // The camera holds one defect but claims 1025, so the refusal rests on the reported number and
    // not on the entries.
    camera->SetReportedDefectCount(1025);
    Load();
    EXPECT_EQ(Get(CP_DEFECT_CORRECTION), 0);
    // Starting from -1 shows that the driver itself writes the 0. The answer is 0 and not -1,
    // because this firmware does have a defect list, only nothing was taken from it.
    int32_t count = -1;
    uint32_t list[4] = {};
    EXPECT_EQ(Call(DP_GET_DEFECT_PIXEL_LIST, 1, reinterpret_cast<intptr_t>(&count), reinterpret_cast<intptr_t>(list)),
              0);
    EXPECT_EQ(count, 0);
}

TEST_F(LegacyTest, DefectListOnlyOnFirmwareThatKeepsOne) {
    struct Case {
        uint32_t kind, firmware;
        // A result of 0 means a list that is empty, -1 means no list at all. Support is not a
        // simple minimum version: kind 11 has it at 114 and 200 but not at 150, and kind 10 lacks
        // it at 114.
        int result;
    } cases[] = {{11, 114, 0}, {11, 200, 0}, {267, 250, 0}, {11, 113, -1}, {11, 150, -1}, {10, 114, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind * 1000 + c.firmware);
        auto camera = LoadWith(Legacy(c.kind, c.firmware));
        int32_t count = 0;
        uint32_t list[4] = {};
        EXPECT_EQ(
            Call(DP_GET_DEFECT_PIXEL_LIST, 1, reinterpret_cast<intptr_t>(&count), reinterpret_cast<intptr_t>(list)),
            c.result);
        Unload();
        kdx::DeviceRegistry::Instance().Clear();
    }
}

TEST_F(LegacyTest, SetDefectListWritesEntriesCommitsAndKeepsWhatTheCameraTook) {
    auto camera = LoadWith(Legacy(11, 114));
    const uint32_t entries[] = {Entry(10, 20), Entry(30, 40), Entry(50, 60)};
    // The return value is the number of entries taken. The camera's own list and the driver's copy
    // are then checked separately, since either could be stale without the other.
    EXPECT_EQ(Call(DP_SET_DEFECT_PIXEL_LIST, 1, 3, reinterpret_cast<intptr_t>(entries)), 3);
    EXPECT_EQ(camera->Defects(), std::vector<uint32_t>(entries, entries + 3));

    int32_t count = 0;
    uint32_t list[8] = {};
    EXPECT_EQ(Call(DP_GET_DEFECT_PIXEL_LIST, 1, reinterpret_cast<intptr_t>(&count), reinterpret_cast<intptr_t>(list)),
              3);
    EXPECT_EQ(list[2], Entry(50, 60));

    // Nothing to write, or no entries: refused without touching the camera.
    camera->ClearWrites();
    EXPECT_EQ(Call(DP_SET_DEFECT_PIXEL_LIST, 1, 0, reinterpret_cast<intptr_t>(entries)), -1);
    EXPECT_EQ(Call(DP_SET_DEFECT_PIXEL_LIST, 1, -5, reinterpret_cast<intptr_t>(entries)), -1);
    EXPECT_EQ(Call(DP_SET_DEFECT_PIXEL_LIST, 1, 2, 0), -1);
    EXPECT_TRUE(camera->Writes().empty());
}

TEST_F(LegacyTest, CloseLeavesTheCameraLiveAndStoresTheOrientation) {
    auto camera = LoadWith(Legacy(11, 114));
    // These values differ from the ones expected after the close, so the checks on the three
    // registers cannot pass unless the close really writes them.
    camera->SetByte(0xF0F00714, 1);
    camera->SetByte(0xF0F00718, 2);
    camera->SetByte(0xF0F00710, 0);
    EXPECT_EQ(Set(kOrientation, 10), 1);
    EXPECT_EQ(Call(DP_CLOSE, 1), 1);

    EXPECT_EQ(camera->Byte(0xF0F00714), 0);
    EXPECT_EQ(camera->Byte(0xF0F00718), 0);
    EXPECT_EQ(camera->Byte(0xF0F00710), 1);
    EXPECT_EQ(camera->Byte(0xF0F00754), 16);  // kind 11 from firmware 112
    auto key = CamKey(1);
    ASSERT_TRUE(key);
    // The kind is stored beside the orientation because a later open compares it before trusting
    // the saved mode.
    EXPECT_EQ(key.GetDword("HardWareType"), 11u);
    EXPECT_EQ(key.GetDword("ImageProcessMode"), 10u);

    // A closed camera has no frame buffer; opening it again takes the
    // stored orientation back.
    std::vector<uint8_t> out(512 * 512);
    EXPECT_EQ(Frame(0, 0, out), -1);
    // Setting the property on a closed camera succeeds but does not reach the registry: the
    // following open replaces this 0 with the stored 10.
    EXPECT_EQ(Set(kOrientation, 0), 1);
    EXPECT_EQ(Call(DP_OPEN, 1), 1);
    EXPECT_EQ(Get(kOrientation), 10);
    EXPECT_EQ(Frame(0, 0, out), 1);
    // A second close of a closed camera writes nothing.
    EXPECT_EQ(Call(DP_CLOSE, 1), 1);
    // The close just above is a real one and writes registers, so its traffic is cleared before
    // the repeated close is checked.
    camera->ClearWrites();
    EXPECT_EQ(Call(DP_CLOSE, 1), 1);
    EXPECT_TRUE(camera->Writes().empty());
}

TEST_F(LegacyTest, OlderKind11FirmwareKeepsItsBlockModeAtClose) {
    // Firmware 111 is one below the first version whose block mode register is set to 16 at close,
    // so the register must still read 0.
    auto camera = LoadWith(Legacy(11, 111));
    EXPECT_EQ(Call(DP_CLOSE, 1), 1);
    EXPECT_EQ(camera->Byte(0xF0F00754), 0);
}

TEST_F(LegacyTest, OrientationStoredForAnotherKindIsNotTaken) {
    // The key has to exist before the module loads, because the orientation is read when
    // enumeration opens the camera.
    auto key = CreateCamKey(1);
    key.SetDword("HardWareType", 11);
    key.SetDword("ImageProcessMode", 1);
    key.Close();
    // The low byte of 0x100000B is also 11, so this shows that the whole kind has to match and not
    // just its low part.
    LoadWith(Legacy(0x100000B, 116));
    EXPECT_EQ(Get(kOrientation), 0);
    // Nothing is deleted.
    EXPECT_EQ(CamKey(1).GetDword("ImageProcessMode"), 1u);

    // Unloading closes the camera, which stores its own kind and orientation.
    Unload();
    EXPECT_EQ(CamKey(1).GetDword("HardWareType"), 0x100000Bu);
    EXPECT_EQ(CamKey(1).GetDword("ImageProcessMode"), 0u);
    kdx::DeviceRegistry::Instance().Clear();
    // The unload above has overwritten the planted values with the other camera's, so they are
    // written again before the matching kind is tried.
    key = CreateCamKey(1);
    key.SetDword("HardWareType", 11);
    key.SetDword("ImageProcessMode", 1);
    key.Close();
    LoadWith(Legacy(11, 114));
    EXPECT_EQ(Get(kOrientation), 1);
}

TEST_F(LegacyTest, DeviceNameFollowsKindAndModel) {
    // Kinds 11 and 267 share one name and differ only by model; a model without its own suffix,
    // such as 2000, gives the bare name. The colour kinds append C to a known model and fall back
    // to COLOR for others.
    struct Case {
        uint32_t kind, model;
        const char* name;
    } cases[] = {
        {10, 0, "QUILLOX-brentaSE"},
        {101, 0, "QUILLOX-brentaHLMT"},
        {0x100000A, 0, "QUILLOX-brentaSE C"},
        {11, 500, "QUILLOX-brenta1024 model 500"},
        {267, 1000, "QUILLOX-brenta1024 model 1K"},
        {11, 4000, "QUILLOX-brenta1024 model 4K"},
        {11, 16000, "QUILLOX-brenta1024 model 16K"},
        {11, 2000, "QUILLOX-brenta1024"},
        {0x100000B, 4000, "QUILLOX-brenta1024 model 4KC"},
        {0x100010B, 500, "QUILLOX-brenta1024 model 500C"},
        {0x100000B, 8000, "QUILLOX-brenta1024 COLOR"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto config = Legacy(c.kind);
        config.model = c.model;
        LoadWith(config);
        char name[64];
        // With the buffer full of 'x', the string comparison succeeds only if the driver writes
        // the terminating zero itself.
        std::memset(name, 'x', sizeof name);
        EXPECT_EQ(Call(DP_GET_DEVICE_NAME, 1, reinterpret_cast<intptr_t>(name)), 1);
        EXPECT_STREQ(name, c.name);
        // The device type is the full kind, colour and variant bits included, and is not reduced
        // to the family that chose the name.
        EXPECT_EQ(Get(CP_DEVICE_TYPE), static_cast<int>(c.kind));
        Unload();
        kdx::DeviceRegistry::Instance().Clear();
    }
}

TEST_F(LegacyTest, MessagesTheLegacyCamerasDoNotServeAnswerMinusTwo) {
    LoadWith(Legacy(11));
    // The answer -2 stands for an unserved message or property, as distinct from -1 for one that
    // is served but failed.
    for (int msg :
         {DP_TRANSFER_16BIT_FRAME, DP_GET_LUT, DP_CALC_LUT, DP_GET_PARTITION_INFO, DP_TRANSFER_FRAME_USE_GAIN})
        EXPECT_EQ(Call(msg, 1), -2) << msg;
    EXPECT_EQ(Get(999), -2);
    EXPECT_EQ(Set(999, 1), -2);
}

TEST_F(LegacyTest, FrameRegisterMessageSelectsAFrame) {
    auto camera = LoadWith(Legacy(11));
    EXPECT_EQ(Call(DP_SET_VARIABLE_SETTING, 1, 77), 1);
    EXPECT_EQ(camera->Quadlet(0xF0F0072C), 77u);
    EXPECT_EQ(Call(DP_SET_VARIABLE_SETTING, 1, 0), -1);
    // The refused frame number 0 leaves the register alone, so frame 77 is still selected.
    EXPECT_EQ(Get(CP_CURRENT_FRAME), 77);
}

TEST_F(LegacyTest, HardwareFileBringsUpLegacyCameras) {
    const std::string file = registryDir_ + "/hardware.json";
    // The stream is a temporary that is closed at the end of this statement, so the whole file is
    // on disk before the module reads it.
    std::ofstream(file) << R"({"ieee1394": [
        {"identity": 11, "legacy_firmware": 114, "legacy_serial": 7, "legacy_model": 4000,
         "width": 256, "height": 128, "memory_frames": 2048},
        {"identity": 101, "legacy_firmware": 100, "width": 256, "height": 256}]})";
    // The variable must be set before the registry is cleared and the module loaded, and it is
    // removed afterwards so that later tests in the same process do not pick up these cameras.
    setenv("KDX_HARDWARE", file.c_str(), 1);
    kdx::DeviceRegistry::Instance().Clear();
    Load();
    unsetenv("KDX_HARDWARE");
    EXPECT_EQ(Call(DP_GET_DEVICE_COUNT, 0), 2);
    // Both are open after enumeration; each answers from its own registers.
    char name[64] = {};
    EXPECT_EQ(Call(DP_GET_DEVICE_NAME, 1, reinterpret_cast<intptr_t>(name)), 1);
    const std::string first = name;
    EXPECT_EQ(Call(DP_GET_DEVICE_NAME, 2, reinterpret_cast<intptr_t>(name)), 1);
    const std::string second = name;
    // The order of enumeration is not fixed, so either camera may be device 1; the checks below
    // first work out which is which.
    EXPECT_TRUE((first == "QUILLOX-brenta1024 model 4K" && second == "QUILLOX-brentaHLMT") ||
                (second == "QUILLOX-brenta1024 model 4K" && first == "QUILLOX-brentaHLMT"))
        << first << " / " << second;
    const int kind11 = first == "QUILLOX-brentaHLMT" ? 2 : 1;
    // The two device numbers are 1 and 2, so subtracting one from 3 gives the other.
    const int kind101 = 3 - kind11;
    EXPECT_EQ(Call(DP_GET_PROPERTY, kind11, CP_MAX_FRAME), 2048);
    EXPECT_EQ(Call(DP_GET_PROPERTY, kind11, CP_CAMERA_ID), 7);
    EXPECT_EQ(Call(DP_GET_PROPERTY, kind101, CP_RESOLUTION), (256 << 16) + 256);
    std::vector<uint8_t> out(256 * 256);
    EXPECT_EQ(Call(DP_TRANSFER_FRAME, kind11, 3, 0, reinterpret_cast<intptr_t>(out.data())), 1);
    // The simulated image holds x + y + frame number, here 4 + 5 + 3 = 12 at column 4 of row 5.
    // The row length is the 256 pixel width; the buffer is simply larger than this 128-line frame.
    EXPECT_EQ(out[5 * 256 + 4], uint8_t(4 + 5 + 3));
}

}  // namespace
}  // namespace legacy_test
