// QloxPci2's registry settings across close, unload and load (the registry
// in the test's own folder), the identity check and the refusal of bad
// stored values, and the head's defect list file (real files in
// "Tlq_data" below the test's current folder).
#include <fstream>
#include <functional>
#include <iterator>

#include "modules/pci2/tests/pci2_fixture.h"
#include "platform/registry.h"

namespace pci2_test {
namespace {

// SaveSettings, the spoilers and the direct checks all go to this one key, so the board under test
// must be device 1 of the module.
constexpr const char* kCamKey = "SOFTWARE\\Talvern\\QloxPci2\\cam1";
// The two names differ only in the ht digits, which is how a colour and a monochrome head keep
// separate lists. The paths are relative and so follow the current folder.
constexpr const char* kMonoFile = "Tlq_data/tlq_ht00000010_sn00000000.dat";
constexpr const char* kColourFile = "Tlq_data/tlq_ht00000011_sn00000000.dat";

// The value 0x0010 in identity word 7 makes the head a colour one, and the 2 gives the board 32
// memory blocks, enough for two partitions of 16.
Pci2BoardConfig BoardOf(uint32_t deviceId = 0, bool colour = false, bool slave = true) {
    Pci2BoardConfig c = Config(deviceId, 2);
    if (colour) c.identity[7] = 0x0010;
    c.slaveCapable = slave;
    return c;
}

class Settings : public QloxPci2 {
protected:
    // Unloads and loads the module again over the same boards.
    void Reload() {
        // No DP_CLOSE is sent here, so a test that wants its changes kept must send it before
        // calling this.
        Unload();
        Load();
    }
    // A camera with settings of its own, saved by DP_CLOSE and unloaded.
    void SaveSettings() {
        // The block list comes first because a fresh camera has one partition, and partition 2 can
        // be chosen only once it exists. The ASSERTs leave just this helper when they fail, not
        // the calling test.
        Load();
        const int32_t blocks[] = {16, 16};
        ASSERT_EQ(Call(DP_SET_PARTITION_BLOCK_LIST, 1, 2, P(blocks)), 1);
        ASSERT_EQ(Set(CP_PARTITION, 2), 1);
        ASSERT_EQ(Set(CP_RECORD_RATE, 1000), 1);
        ASSERT_EQ(Set(CP_GAMMA_CORRECTION, 2), 1);
        ASSERT_EQ(Set(CP_EXTERNAL_OUT_MODE, 5, 0), 1);
        ASSERT_EQ(Set(CP_GEOMETRIC_CONVERT, 10), 1);
        ASSERT_EQ(Call(DP_CLOSE, 1), 1);
        Unload();
    }
    // A camera that refuses the stored set comes up at 250, so the rate alone tells the two
    // outcomes apart.
    bool TookSettings() { return Get(CP_RECORD_RATE) == 1000; }
    std::vector<uint32_t> Defects(int device = 1) {
        std::vector<uint32_t> out(1024, 0);
        // The odd start value shows up in the comparison if the call returns a number without
        // writing the count. The buffer holds 1024 entries, the longest list the module keeps.
        int32_t count = -5;
        const int n = Call(DP_GET_DEFECT_PIXEL_LIST, device, P(&count), P(out.data()));
        EXPECT_EQ(n, count);
        // A return of -1 becomes an empty list here instead of a huge size.
        out.resize(static_cast<size_t>(std::max(n, 0)));
        return out;
    }
};

TEST_F(Settings, SettingsSurviveCloseUnloadAndLoad) {
    Plug(BoardOf());
    SaveSettings();
    Load();
    EXPECT_EQ(Get(CP_RECORD_RATE), 1000);
    // SaveSettings sets no resolution itself; this is the frame the camera had at DP_CLOSE, with
    // the width in the high half and the height in the low half.
    EXPECT_EQ(Get(CP_RESOLUTION), static_cast<int32_t>(256u << 16 | 240));
    EXPECT_EQ(Get(CP_GAMMA_CORRECTION), 2);
    EXPECT_EQ(Get(CP_EXTERNAL_OUT_MODE, 1, 0), 5);
    EXPECT_EQ(Get(CP_GEOMETRIC_CONVERT), 10);
    EXPECT_EQ(Get(CP_PARTITION_BLOCK_INFO), 2);
    EXPECT_EQ(Get(CP_PARTITION), 2);
    int32_t list[8] = {};
    EXPECT_EQ(Call(DP_GET_PARTITION_BLOCK_LIST, 1, P(list)), 2);
    EXPECT_EQ(list[1], 16);
    // The layout of the key: the user gains are one-byte binary values.
    const kdx::RegKey live = kdx::RegKey::Open(HKEY_CURRENT_USER, std::string(kCamKey) + "\\LiveInfo");
    ASSERT_TRUE(live);
    EXPECT_EQ(live.GetBinary("UserColorTempR"), (std::vector<uint8_t>{16}));
    EXPECT_TRUE(kdx::RegKey::Open(HKEY_CURRENT_USER, std::string(kCamKey) + "\\PartitionInfo01"));

    // Unloading without DP_CLOSE saves nothing.
    ASSERT_EQ(Set(CP_RECORD_RATE, 500), 1);
    // The rate of 500 is lost and the 1000 from the earlier DP_CLOSE comes back.
    Reload();
    EXPECT_EQ(Get(CP_RECORD_RATE), 1000);
}

TEST_F(Settings, SettingsOfAnotherBoardAreNotTaken) {
    Plug(BoardOf(0, false));
    SaveSettings();
    // The first board has to go so that the next one plugged takes its place as cam1 and meets the
    // stored key.
    for (auto& b : boards_) b->SurpriseRemove();
    boards_.clear();
    struct Case {
        const char* what;
        Pci2BoardConfig board;
    };
    // Each board differs from the saving one in a single point. The key stays as saved for both
    // cases, since neither sends DP_CLOSE.
    for (const Case& c : {Case{"colour head in the slot", BoardOf(0, true)}, Case{"other device id", BoardOf(3, false)}}) {
        SCOPED_TRACE(c.what);
        Plug(c.board);
        Load();
        EXPECT_EQ(Get(CP_RECORD_RATE), 250);
        EXPECT_EQ(Get(CP_PARTITION_BLOCK_INFO), 1);
        Unload();
        for (auto& b : boards_) b->SurpriseRemove();
        boards_.clear();
        kdx::DeviceRegistry::Instance().Clear();
    }
}

TEST_F(Settings, BadStoredValuesAreRefused) {
    // The key is opened anew at each use because every case deletes and rebuilds it.
    auto cam = [](const std::string& sub = "") {
        return kdx::RegKey::Open(HKEY_CURRENT_USER, std::string(kCamKey) + sub, KEY_ALL_ACCESS);
    };
    struct Case {
        const char* what;
        std::function<void()> spoil;
        bool taken;
    };
    // Each case spoils one value of an otherwise good set and expects the whole set to be refused,
    // not just that value. For instance, current partition 3 is stored where two exist, and
    // 0xFFFFFFF0 is -16 as a signed size. The exception is a missing ImageProcessMode, which is
    // tolerated. No case touches the record rate, so TookSettings stays a fair witness.
    const Case cases[] = {
        {"nine partitions", [&] { cam().SetDword("NumberOfPartition", 9); }, false},
        {"current partition past the count", [&] { cam().SetDword("CurrentPartition", 3); }, false},
        {"partition count 0", [&] { cam().SetDword("NumberOfPartition", 0); }, false},
        {"second partition missing", [&] { cam().DeleteSubKey("PartitionInfo01"); }, false},
        {"frame wider than the head", [&] { cam("\\LiveInfo").SetDword("FrameWidth", 1024); }, false},
        {"odd frame height", [&] { cam("\\PartitionInfo00").SetDword("FrameHeight", 239); }, false},
        {"resolution beyond the head", [&] { cam("\\LiveInfo").SetDword("Resolution", 1024u << 16 | 480); }, false},
        {"first partition without memory", [&] { cam("\\PartitionInfo00").SetDword("BlockSize", 0); }, false},
        {"negative block size", [&] { cam("\\PartitionInfo01").SetDword("BlockSize", 0xFFFFFFF0u); }, false},
        {"user gain of two bytes", [&] { cam("\\LiveInfo").SetBinary("UserColorTempG", std::vector<uint8_t>{1, 2}); }, false},
        {"missing shutter", [&] { cam("\\LiveInfo").DeleteValue("ShutterSpeed"); }, false},
        {"no orientation stored", [&] { cam("\\LiveInfo").DeleteValue("ImageProcessMode"); }, true},
    };
    Plug(BoardOf());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starting without a key keeps one case's damage out of the next.
        kdx::RegKey::Open(HKEY_CURRENT_USER, "SOFTWARE\\Talvern", KEY_ALL_ACCESS).DeleteSubKey("QloxPci2");
        SaveSettings();
        // This must follow SaveSettings, whose DP_CLOSE would write good values over the damage.
        c.spoil();
        Load();
        EXPECT_EQ(TookSettings(), c.taken);
        if (c.taken) {
            // The saved orientation was 10, so 0 proves that the default stepped in.
            EXPECT_EQ(Get(CP_GEOMETRIC_CONVERT), 0);
        }
        Unload();
    }
}

TEST_F(Settings, SlaveSettingsNeedASlaveCapableBoard) {
    Plug(BoardOf(0, false, false));
    SaveSettings();
    // The mode is written straight into a set saved by a board that is not slave capable; the one
    // wrong value costs the camera its whole set, including the rate.
    kdx::RegKey::Open(HKEY_CURRENT_USER, std::string(kCamKey) + "\\LiveInfo", KEY_ALL_ACCESS).SetDword("SlaveMode", 1);
    Load();
    EXPECT_FALSE(TookSettings());
}

TEST_F(Settings, ColourGainsAreRebuiltFromTheStoredIndex) {
    Pci2Board& board = Plug(BoardOf(0, true));
    Load();
    // The red gain is the byte 0x1E, which is 30 sixteenths.
    ASSERT_EQ(Set(CP_COLOR_TEMPERATURE, 0x021E140A), 1);
    ASSERT_EQ(Call(DP_CLOSE, 1), 1);
    Reload();
    EXPECT_EQ(Get(CP_COLOR_TEMPERATURE), 0x021E140A);
    // The raw mosaic goes through the red table: gain 30/16.
    std::vector<uint8_t> out(512 * 480);
    ASSERT_EQ(Call(DP_TRANSFER_FRAME, 1, 0, 1, P(out.data())), 1);
    const std::vector<uint8_t> raster = board.Frame(0);
    // A raster value of 100 becomes 30 * 100 >> 4 = 187; from 137 on, the product passes 255 and
    // is clipped.
    EXPECT_EQ(out[1], std::min(30u * raster[1] >> 4, 255u));
    EXPECT_EQ(out[5], std::min(30u * raster[5] >> 4, 255u));
}

// The layout is a 15-byte tag, a little-endian 32-bit count and then 4 bytes per entry. The count
// is passed apart from the entries so that a file can announce more or fewer than it holds.
std::vector<uint8_t> DefectFile(uint32_t count, const std::vector<uint32_t>& entries) {
    std::vector<uint8_t> b{'P', 'i', 'x', 'e', 'l', 'D', 'e', 'f', 'e', 'c', 't', 'F', 'i', 'l', 'e'};
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(count >> (8 * i)));
    for (uint32_t e : entries)
        for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(e >> (8 * i)));
    return b;
}

void WriteFile(const char* path, const std::vector<uint8_t>& bytes) {
    std::filesystem::create_directories("Tlq_data");
    // Opening for output truncates, so nothing of the previous case's file remains. The temporary
    // stream closes at the end of the statement, before the module reads the file.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<uint8_t> FileBytes(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST_F(Settings, DefectFilesAreCheckedWhenTheCameraOpens) {
    // An entry holds x in the low half and y in the high half. The limits are inclusive: 512, 480
    // is kept on a 512 x 480 head, while x = 600 is dropped.
    const uint32_t corner = 512 | 480u << 16, outside = 600 | 10u << 16, inside = 5 | 7u << 16;
    std::vector<uint8_t> truncated = DefectFile(1, {inside});
    // 17 bytes are the tag and half of the count.
    truncated.resize(17);
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        std::vector<uint32_t> kept;
    };
    // Bad entries are dropped one by one, but a count of 1025 discards the list even though its
    // one entry is good. A count larger than the data keeps the entries that are there.
    const Case cases[] = {
        {"entries outside the head dropped", DefectFile(3, {inside, outside, corner}), {inside, corner}},
        {"count 0", DefectFile(0, {}), {}},
        {"count beyond 1024", DefectFile(1025, {inside}), {}},
        {"too short for its count", truncated, {}},
        {"fewer entries than counted", DefectFile(4, {inside}), {inside}},
    };
    Plug(BoardOf());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The file has to be in place before Load, because later reads are served from memory.
        WriteFile(kMonoFile, c.bytes);
        Load();
        EXPECT_EQ(Defects(), c.kept);
        Unload();
    }
}

TEST_F(Settings, DefectListsAreWrittenPerHeadType) {
    Plug(BoardOf(0, false));
    Plug(BoardOf(1, true));
    Load();
    EXPECT_TRUE(Defects().empty()) << "no file: an empty list";
    std::vector<uint32_t> list(2000);
    // Entry 513 becomes x = 1, y = 1, so entries are distinct and a shifted or reordered list
    // would be noticed. Entry 0 is then replaced to give the byte check below something other than
    // zeros.
    for (uint32_t i = 0; i < list.size(); ++i) list[i] = (i % 512) | (i / 512) << 16;
    list[0] = 5 | 7u << 16;
    EXPECT_EQ(Call(DP_SET_DEFECT_PIXEL_LIST, 1, 2000, P(list.data())), 1024);
    const auto bytes = FileBytes(kMonoFile);
    ASSERT_EQ(bytes.size(), 15u + 4 + 4 * 1024);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 15), "PixelDefectFile");
    // The count 1024 is 0x0400 and is stored low byte first; the entry 5, 7 follows as two 16-bit
    // halves.
    EXPECT_EQ((std::vector<uint8_t>(bytes.begin() + 15, bytes.begin() + 23)),
              (std::vector<uint8_t>{0x00, 0x04, 0, 0, 5, 0, 7, 0}));
    // Removing the file proves that the next read does not need it, and lets the check after the
    // colour write show that no monochrome file was made.
    std::filesystem::remove(kMonoFile);
    EXPECT_EQ(Defects(), std::vector<uint32_t>(list.begin(), list.begin() + 1024)) << "served from the cache";
    EXPECT_EQ(Call(DP_SET_DEFECT_PIXEL_LIST, 2, 1, P(list.data())), 1);
    EXPECT_TRUE(std::filesystem::exists(kColourFile));
    EXPECT_FALSE(std::filesystem::exists(kMonoFile));
    for (int32_t count : {0, -3}) EXPECT_EQ(Call(DP_SET_DEFECT_PIXEL_LIST, 1, count, P(list.data())), -1);
    EXPECT_EQ(Call(DP_SET_DEFECT_PIXEL_LIST, 1, 1, 0), -1);
    EXPECT_EQ(Call(DP_GET_DEFECT_PIXEL_LIST, 1, 0, 0), -1);
    // Read back at the next load.
    Unload();
    Load();
    // Device 2 is the colour head, so this list can only have come from the colour file.
    EXPECT_EQ(Defects(2), (std::vector<uint32_t>{5 | 7u << 16}));
}

}  // namespace
}  // namespace pci2_test
