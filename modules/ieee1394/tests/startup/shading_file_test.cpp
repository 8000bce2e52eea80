// The shading data file an early camera (kinds 20 and 21 up to firmware
// 100) takes its dark levels from at open, instead of the calibration map
// the later cameras keep: "QloxRurShadingData_" and the slot as three
// digits, in the current directory, 16-bit little-endian words at a pitch
// of 1024. The read-out of one pixel shows the dark level in force.
#include <fstream>

#include "../defects/defect_fixture.h"

namespace qlox_test {
namespace {

// Kind 21 at 256 x 128: window (x, y) is sensor (x + 384, y + 448); the
// live image shows pixel (x, y) = x + y.
constexpr uint32_t kOx = 384, kOy = 448;
constexpr size_t kSensorWords = 1024 * 1024;
constexpr size_t kIndex116x12 = size_t{kOy + 12} * 1024 + kOx + 116;

class ShadingFileTest : public DefectTest {
protected:
    // Writes `words` dark levels (0 but for the listed ones) as the file of
    // the given slot.
    void WriteShading(int slot, size_t words, std::initializer_list<std::pair<size_t, uint16_t>> levels) {
        std::vector<uint8_t> bytes(words * 2, 0);
        for (auto [index, level] : levels) {
            if (index >= words) continue;
            bytes[2 * index] = static_cast<uint8_t>(level);
            bytes[2 * index + 1] = static_cast<uint8_t>(level >> 8);
        }
        char name[40];
        std::snprintf(name, sizeof name, "QloxRurShadingData_%03d", slot);
        std::ofstream(workDir_ / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    // Early firmware opens with the crosstalk correction on; it is turned
    // off here so the read-out shows the dark level alone.
    void CrosstalkOff(int device) {
        ASSERT_EQ(Call(DP_SET_PROPERTY, device, CP_DEBUG_FLAGS, 1 | 2 | 8), 1);
    }
    int ReadOutOf(int device, int32_t x, int32_t y) { return Call(DP_PIXEL_ACCESS, device, 0, x, y); }
    static bool Asked(Ieee1394Camera& camera, uint16_t code) { return !CommandsOf(camera, code).empty(); }
};

TEST_F(ShadingFileTest, EarlyCameraTakesItsDarkLevelsFromTheFile) {
    struct Case {
        const char* what;
        uint32_t rawKind;
        uint32_t firmware;
        size_t fileWords;  // 0: no file
        int expected116x12;
        bool fromFile;
    } cases[] = {
        {"whole file", 21, 100, kSensorWords, 128 - 5, true},
        {"kind 20, old firmware", 20, 60, kSensorWords, 128 - 5, true},
        {"no file: no dark levels", 21, 100, 0, 128, true},
        {"short file ending at the pixel", 21, 100, kIndex116x12 + 1, 128 - 5, true},
        {"short file ending before the pixel", 21, 100, kIndex116x12, 128, true},
        {"longer file: one sensor is read", 21, 100, kSensorWords + 4096, 128 - 5, true},
        {"later firmware keeps the map", 21, 101, kSensorWords, 128, false},
        {"kind 22 keeps the map", 22, 100, kSensorWords, 128, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(workDir_ / "QloxRurShadingData_001");
        if (c.fileWords) WriteShading(1, c.fileWords, {{kIndex116x12, 5}, {kIndex116x12 + 1, 2000}});
        auto camera = AddCamera(c.rawKind, 256, 128, false, c.firmware);
        // A dark level in the camera's map that only the later cameras read.
        camera->Head().SetCalibrationValue(0, kOx + 116, kOy + 12, 7);
        Load();
        ASSERT_EQ(Call(DP_GET_DEVICE_COUNT, 0), 1);

        EXPECT_EQ(Asked(*camera, 185), !c.fromFile) << "the calibration map is read only without the file";
        if (c.rawKind == 22) {
            Unload();
            kdx::DeviceRegistry::Instance().Clear();
            continue;  // another sensor geometry; the map path is checked elsewhere
        }
        CrosstalkOff(1);
        ReadFrame(256, 128);
        EXPECT_EQ(ReadOut(116, 12), c.fromFile ? c.expected116x12 : 128 - 7);
        EXPECT_EQ(ReadOut(115, 12), 127);
        Unload();
        kdx::DeviceRegistry::Instance().Clear();
    }
}

TEST_F(ShadingFileTest, EachSlotReadsItsOwnFileAgainAtEveryOpen) {
    WriteShading(1, kSensorWords, {{kIndex116x12, 5}});
    WriteShading(2, kSensorWords, {{kIndex116x12, 9}});
    AddCamera(21, 256, 128, false, 100);
    AddCamera(21, 256, 128, false, 100);
    Load();
    ASSERT_EQ(Call(DP_GET_DEVICE_COUNT, 0), 2);
    for (int device : {1, 2}) {
        CrosstalkOff(device);
        std::vector<uint16_t> pixels(256 * 128);
        ASSERT_EQ(Call(DP_TRANSFER_16BIT_FRAME, device, 0, 0, reinterpret_cast<intptr_t>(pixels.data())), 1);
    }
    EXPECT_EQ(ReadOutOf(1, 116, 12), 128 - 5);
    EXPECT_EQ(ReadOutOf(2, 116, 12), 128 - 9);

    // A new file is read at the next open; a file gone since leaves no
    // dark levels rather than the ones of the last open.
    WriteShading(1, kSensorWords, {{kIndex116x12, 20}});
    std::filesystem::remove(workDir_ / "QloxRurShadingData_002");
    for (int device : {1, 2}) {
        ASSERT_EQ(Call(DP_CLOSE, device), 1);
        ASSERT_EQ(Call(DP_OPEN, device), 1);
        CrosstalkOff(device);
        std::vector<uint16_t> pixels(256 * 128);
        ASSERT_EQ(Call(DP_TRANSFER_16BIT_FRAME, device, 0, 0, reinterpret_cast<intptr_t>(pixels.data())), 1);
    }
    EXPECT_EQ(ReadOutOf(1, 116, 12), 128 - 20);
    EXPECT_EQ(ReadOutOf(2, 116, 12), 128);
}

}  // namespace
}  // namespace qlox_test
