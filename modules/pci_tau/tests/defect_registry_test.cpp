// QloxPciD defect list files (written and read back as real files in
// "Tlq_data" below the current directory) and registry settings across
// unload and load (the registry in a temporary folder).
#include <fstream>
#include <iterator>

#include "platform/registry.h"
#include "tau_fixture.h"

namespace tau_test {
namespace {

// The digits after sn are the board's serial number in hex: EEPROM word 4 is its low half and the
// low byte of word 5 lies above it, so 0x1000 and 0x56 give 00561000. The colour and monochrome
// names differ only after ht.
constexpr const char* kColourFile = "Tlq_data/tlq_ht01FF000B_sn00561000.dat";
constexpr const char* kMonoFile = "Tlq_data/tlq_ht00FF000B_sn00561000.dat";
constexpr const char* kCamKey = "SOFTWARE\\Talvern\\QloxTauPCI\\cam1";

std::vector<uint8_t> FileBytes(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const char* path, const std::vector<uint8_t>& bytes) {
    std::filesystem::create_directories("Tlq_data");
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

// Builds the file image by hand: the 15 magic bytes, a 32-bit count and 32-bit entries, each low
// byte first. The count is passed apart from the entries so that the two can disagree, and a
// smaller magicBytes shortens the magic and shifts all that follows.
std::vector<uint8_t> DefectFile(uint32_t count, const std::vector<uint32_t>& entries, size_t magicBytes = 15) {
    std::vector<uint8_t> b(reinterpret_cast<const uint8_t*>("PixelDefectFile"),
                           reinterpret_cast<const uint8_t*>("PixelDefectFile") + magicBytes);
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(count >> (8 * i)));
    for (uint32_t e : entries)
        for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(e >> (8 * i)));
    return b;
}

class DefectFiles : public QloxPciD {
protected:
    // The buffer holds 1024 entries, the longest list the module keeps. The count starts at -5 so
    // that a call that leaves it unwritten fails the comparison, and a negative answer yields an
    // empty list instead of a huge resize.
    std::vector<uint32_t> Cached() {
        std::vector<uint32_t> out(1024, 0);
        int32_t count = -5;
        const int n = Call(DP_GET_DEFECT_PIXEL_LIST, 1, P(&count), P(out.data()));
        EXPECT_EQ(n, count);
        out.resize(static_cast<size_t>(std::max(n, 0)));
        return out;
    }
};

TEST_F(DefectFiles, FilesAreCheckedBeforeTheirEntriesAreTaken) {
    // An entry holds the column in its low half and the row in its high half. On the 1280 x 1024
    // sensor, column 1300 lies outside to the right and row 1025 below.
    const uint32_t inside = 700 | 500u << 16, outside = 1300 | 500u << 16, low = 700 | 1025u << 16;
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
        std::vector<uint32_t> kept;
        bool corrected;  // whether a list set afterwards corrects frames
    } cases[] = {
        {"two of three inside", DefectFile(3, {inside, outside, inside + 1}), {inside, inside + 1}, true},
        {"entry below the sensor", DefectFile(2, {low, inside}), {inside}, true},
        {"count 0", DefectFile(0, {}), {}, false},
        {"count 1025", DefectFile(1025, {inside}), {}, false},
        {"wrong magic", DefectFile(1, {inside}, 14), {}, true},
        {"too short for the count", {'P', 'i', 'x', 'e', 'l', 'D', 'e', 'f', 'e', 'c', 't', 'F', 'i', 'l', 'e', 1, 0}, {}, true},
        {"fewer entries than counted", DefectFile(4, {inside}), {inside}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile(kColourFile, c.bytes);
        TauBoard& board = Plug();
        Load();
        EXPECT_EQ(Cached(), c.kept);
        // The centre pixel (a green site) made a defect: corrected from its
        // diagonals only while the switch is on.
        ASSERT_EQ(Set(CP_RESOLUTION, static_cast<int>(80u << 16 | 64)), 1);
        // The defect site is white and its four diagonal neighbours are 9, so a corrected pixel
        // reads exactly 9 and an uncorrected one 255.
        board.SetSensorPixel(640, 512, 255);
        for (uint32_t x : {639u, 641u})
            for (uint32_t y : {511u, 513u}) board.SetSensorPixel(x, y, 9);
        const uint32_t defect = 640 | 512u << 16;
        ASSERT_EQ(Call(DP_SET_DEFECT_PIXEL_LIST, 1, 1, P(&defect)), 1);
        std::vector<uint8_t> raw(80 * 64, 0);
        ASSERT_EQ(Call(DP_TRANSFER_FRAME, 1, 0, 1, P(raw.data())), 1);
        // The 80 x 64 window is centred, so it starts at sensor (600, 480), and (640, 512) falls
        // on row 32, column 40. Stored counts of 0 and 1025 leave correction off even for the list
        // set afterwards; a wrong magic or a short file does not.
        EXPECT_EQ(raw[32 * 80 + 40], c.corrected ? 9 : 255);
        // Each case needs a single new board as camera 1. The module is unloaded before its board
        // is pulled, and the old board must be gone before the next load searches for boards.
        Unload();
        boards_.back()->SurpriseRemove();
        boards_.clear();
        kdx::DeviceRegistry::Instance().Clear();
    }
}

TEST_F(DefectFiles, WritingCutsLongListsAndReplacesTheCache) {
    // Both boards have ID 0, and equal IDs are ranked in board order, so device 1 is the colour
    // board and device 2 the monochrome one.
    Plug(Config(0, true));
    Plug(Config(0, false));
    Load();
    std::vector<uint32_t> list(2000);
    // Gives 2000 different positions, row by row: entry 1280 is column 0 of row 1. Entry 0 is then
    // replaced by (5, 7), whose bytes are easy to recognise in the file.
    for (uint32_t i = 0; i < list.size(); ++i) list[i] = (i % 1280) | (i / 1280) << 16;
    list[0] = 5 | 7u << 16;
    EXPECT_EQ(Call(DP_SET_DEFECT_PIXEL_LIST, 1, 2000, P(list.data())), 1024);
    const auto bytes = FileBytes(kColourFile);
    ASSERT_EQ(bytes.size(), 15u + 4 + 4 * 1024);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 15), "PixelDefectFile");
    // The count follows the magic at byte 15: 1024 is 0x400, stored as 00 04 00 00. The first
    // entry therefore starts at byte 19.
    EXPECT_EQ(bytes[15], 0x00);
    EXPECT_EQ(bytes[16], 0x04);
    EXPECT_EQ((std::vector<uint8_t>(bytes.begin() + 19, bytes.begin() + 23)), (std::vector<uint8_t>{5, 0, 7, 0}));
    // The cache answers without the file.
    std::filesystem::remove(kColourFile);
    EXPECT_EQ(Cached(), std::vector<uint32_t>(list.begin(), list.begin() + 1024));
    // The second head, of the same serial number but monochrome, has a file of its own.
    EXPECT_EQ(Call(DP_SET_DEFECT_PIXEL_LIST, 2, 1, P(list.data())), 1);
    EXPECT_TRUE(std::filesystem::exists(kMonoFile));
    // The colour file was removed above, so its absence shows that the write for device 2 did not
    // touch it.
    EXPECT_FALSE(std::filesystem::exists(kColourFile));
    EXPECT_EQ(Call(DP_SET_DEFECT_PIXEL_LIST, 1, 0, P(list.data())), -1);
    EXPECT_EQ(Call(DP_SET_DEFECT_PIXEL_LIST, 1, -3, P(list.data())), -1);
    EXPECT_EQ(Call(DP_SET_DEFECT_PIXEL_LIST, 1, 1, 0), -1);
    EXPECT_EQ(Call(DP_GET_DEFECT_PIXEL_LIST, 1, 0, 0), -1);
    // No folder for the file: refused, and the cache is kept.
    std::filesystem::remove_all("Tlq_data");
    // A plain file of the folder's name keeps the folder from being created, which makes the write
    // fail.
    std::ofstream("Tlq_data") << "not a folder";
    EXPECT_EQ(Call(DP_SET_DEFECT_PIXEL_LIST, 1, 1, P(&list[5])), -1);
    EXPECT_EQ(Cached().size(), 1024u);
}

class Settings : public QloxPciD {
protected:
    // DP_CLOSE must come before the unload, because only it saves the settings; unloading the
    // module does not close its cameras.
    void CloseAndReload() {
        ASSERT_EQ(Call(DP_CLOSE, 1), 1);
        Reload();
    }
};

TEST_F(Settings, SettingsAndRecordingsSurviveUnloadAndLoad) {
    TauBoard& board = Plug();
    board.UseManualFrameClock(true);
    Load();
    // The two partitions share the 48 blocks that a first open gives to its single partition.
    std::vector<int32_t> blocks{16, 32};
    ASSERT_EQ(Call(DP_SET_PARTITION_BLOCK_LIST, 1, 2, P(blocks.data())), 1);
    ASSERT_EQ(Set(CP_PARTITION, 2), 1);
    ASSERT_EQ(Set(CP_RECORD_RATE, 1000), 1);
    ASSERT_EQ(Set(CP_COLOR_TEMPERATURE, 0x2140F1E), 1);
    ASSERT_EQ(Set(CP_EXTERNAL_OUT_MODE, 5, 0), 1);
    ASSERT_EQ(Set(CP_GAMMA_CORRECTION, 2), 1);
    ASSERT_EQ(Set(CP_GEOMETRIC_CONVERT, 10), 1);
    ASSERT_EQ(Set(CP_CAMERA_MODE, 2), 1);
    ASSERT_EQ(Set(CP_CAMERA_MODE, 4), 1);
    // With the manual frame clock exactly 77 frames run, so the length of the recording can be
    // compared after the reload.
    board.RunFrames(77);
    ASSERT_EQ(Set(CP_CAMERA_MODE, 1), 1);
    ASSERT_EQ(Set(CP_TRIGGER_MODE, 0x4000100), 1);
    CloseAndReload();

    EXPECT_EQ(Get(CP_RECORD_RATE), 1000);
    EXPECT_EQ(Get(CP_PARTITION_BLOCK_INFO), 2);
    EXPECT_EQ(Get(CP_PARTITION), 2);
    EXPECT_EQ(Get(CP_COLOR_TEMPERATURE), 0x2140F1E);
    EXPECT_EQ(Get(CP_EXTERNAL_OUT_MODE, 0), 5);
    EXPECT_EQ(Get(CP_GAMMA_CORRECTION), 2);
    EXPECT_EQ(Get(CP_GEOMETRIC_CONVERT), 10);
    EXPECT_EQ(Get(CP_TRIGGER_MODE), 0x4000100);
    // The getters could answer from restored variables alone; the last write to register 8 shows
    // that the settings also reached the board.
    EXPECT_EQ(LastWrite(8) & 0xFFFF, 0x0401u);
    ASSERT_EQ(Set(CP_CAMERA_MODE, 0), 1);
    EXPECT_EQ(Get(CP_MAX_FRAME), 77);  // the recording of partition 2 is still playable
    EXPECT_EQ(Get(CP_RECORD_RATE), 1000);
}

TEST_F(Settings, SettingsOfAnotherBoardAreNotTaken) {
    Plug(Config(0));
    Load();
    ASSERT_EQ(Set(CP_RECORD_RATE, 250), 1);
    ASSERT_EQ(Call(DP_CLOSE, 1), 1);
    Unload();
    boards_.back()->SurpriseRemove();
    boards_.clear();
    // The new board is again camera 1 and so meets the settings saved under cam1, but its ID is 2
    // instead of 0 and its serial number differs as well. The rate must be the default 500, not
    // 250.
    Plug(Config(2));  // the ID switch moved
    Load();
    EXPECT_EQ(Get(CP_RECORD_RATE), 500);
}

TEST_F(Settings, MonochromeHeadsTakeTheNeutralRedGain) {
    TauBoard& board = Plug(Config(0, false));
    Load();
    // A first open gives the monochrome head a red gain of 22 sixteenths. After the reload the
    // gain is neutral, so 200 stays 200, where 22 x 200 / 16 = 275 would be cut to 255. Sensor
    // (600, 480) is the window's first pixel.
    CloseAndReload();
    ASSERT_EQ(Set(CP_RESOLUTION, static_cast<int>(80u << 16 | 64)), 1);
    board.SetSensorPixel(600, 480, 200);  // 22 x 200 would be white
    std::vector<uint8_t> image(80 * 64, 0);
    ASSERT_EQ(Call(DP_TRANSFER_FRAME, 1, 0, 0, P(image.data())), 1);
    EXPECT_EQ(image[0], 200);
}

TEST_F(Settings, StoredValuesThatDoNotFitAreRefusedOrDefaulted) {
    Plug();
    Load();
    std::vector<int32_t> blocks{8, 8, 8};
    ASSERT_EQ(Call(DP_SET_PARTITION_BLOCK_LIST, 1, 3, P(blocks.data())), 1);
    ASSERT_EQ(Call(DP_CLOSE, 1), 1);
    Reload();
    blocks = {8};
    ASSERT_EQ(Call(DP_SET_PARTITION_BLOCK_LIST, 1, 1, P(blocks.data())), 1);
    ASSERT_EQ(Set(CP_GEOMETRIC_CONVERT, 1), 1);
    ASSERT_EQ(Call(DP_CLOSE, 1), 1);
    Unload();
    {
        // The values are edited while the module is unloaded, since opening the camera reads them
        // and DP_CLOSE writes them.
        auto cam = kdx::RegKey::Open(HKEY_CURRENT_USER, kCamKey, KEY_ALL_ACCESS);
        ASSERT_TRUE(cam);
        EXPECT_EQ(cam.SubKeyNames().size(), 4u);  // LiveInfo and three partitions: the old ones stay
        auto live = kdx::RegKey::Open(cam.Handle(), "LiveInfo", KEY_ALL_ACCESS);
        ASSERT_TRUE(live.DeleteValue("ImageProcessMode"));
    }
    Load();
    EXPECT_EQ(Get(CP_PARTITION_BLOCK_INFO), 1);
    // Orientation 1 was saved by the close, but with its value deleted the load falls back to 0.
    EXPECT_EQ(Get(CP_GEOMETRIC_CONVERT), 0);
    ASSERT_EQ(Call(DP_CLOSE, 1), 1);
    Unload();

    // Each row spoils one value. With one partition stored, a current partition of 2 does not
    // exist; height 5000 and width 1285 exceed the sensor.
    const struct {
        const char* key;
        const char* value;
        uint32_t stored;
    } bad[] = {
        {"", "NumberOfPartition", 9},
        {"", "CurrentPartition", 2},
        {"LiveInfo", "FrameWidth", 0},
        {"LiveInfo", "FrameHeight", 5000},
        {"PartitionInfo00", "FrameWidth", 1285},
    };
    for (const auto& b : bad) {
        SCOPED_TRACE(b.value);
        {
            auto cam = kdx::RegKey::Open(HKEY_CURRENT_USER, kCamKey, KEY_ALL_ACCESS);
            // With a key name the subkey is opened below cam; otherwise cam itself is moved into
            // key and must not be used afterwards.
            auto key = *b.key ? kdx::RegKey::Open(cam.Handle(), b.key, KEY_ALL_ACCESS) : std::move(cam);
            ASSERT_TRUE(key.SetDword(b.value, b.stored));
        }
        Load();
        EXPECT_EQ(Get(CP_MAX_FRAME), 3072);  // the defaults
        std::vector<uint8_t> image(1280 * 1024 * 3, 0);
        // A full-size transfer into a full-size buffer shows that the bad size did not reach the
        // frame read.
        EXPECT_EQ(Call(DP_TRANSFER_FRAME, 1, 0, 0, P(image.data())), 1);
        ASSERT_EQ(Call(DP_CLOSE, 1), 1);  // and writes good values back
        Unload();
    }
}

}  // namespace
}  // namespace tau_test
