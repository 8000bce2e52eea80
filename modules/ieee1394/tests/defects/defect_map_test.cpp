// The calibration map read at open and the defect list a caller gets and
// sets, through DriverProc against a simulated camera.
#include "defect_fixture.h"

namespace qlox_test {
namespace {

// Checks the defect list from both ends: marks in a simulated camera's calibration map, and
// entries a caller sets through DriverProc. Map values and refusals that concern the open are set
// up before Load, because the map is read then. A set sorts the caller's entries in place, drops
// repeats and sends the rest to the camera with command 141. The tests therefore compare the
// return value, the rewritten buffer, the head's command log and the list read back. The last test
// turns to the gains that the second map holds on kind 33.
TEST_F(DefectTest, OpenReadsDefectsAndDarkLevelsFromTheMap) {
    // Kind 21, 256 x 128: the window lies at sensor (384, 448).
    auto camera = AddCamera(21, 256, 128);
    // Bit 0x200 marks the pixel as a defect and the bits below it hold the dark level, so 0x2A5 is
    // a mark plus 0xA5.
    camera->Head().SetCalibrationValue(0, 10, 20,
                                       0x2A5);  // marked, dark level 0xA5
    // Without bit 0x200 the pixel has a dark level but stays out of the defect list. Sensor (500,
    // 460) less (384, 448) gives the window position.
    camera->Head().SetCalibrationValue(0, 500, 460,
                                       0x005);  // window (116, 12): dark level 5
    Load();

    EXPECT_EQ(DefectList(), (std::vector<uint32_t>{Entry(10, 20)}));
    auto log = camera->Head().Log();
    auto it = std::find_if(log.begin(), log.end(), [](const HeadCommand& c) { return c.code == 185; });
    ASSERT_NE(it, log.end());
    EXPECT_EQ(*it, (HeadCommand{185, 0, 1}));

    // The dark level is subtracted in the read-out: raw 116 + 12 = 128.
    ReadFrame(256, 128);
    EXPECT_EQ(ReadOut(115, 12), 127) << "a pixel without a dark level reads the raw value";
    EXPECT_EQ(ReadOut(116, 12), 128 - 5);
}

TEST_F(DefectTest, SmallSensorTakesTheMiddleOfTheMap) {
    auto camera = AddCamera(22, 256, 128);
    // The 512 x 512 middle of the 1024 x 1024 map starts at (256, 256), so map (400, 300) becomes
    // entry (144, 44).
    camera->Head().SetCalibrationValue(0, 400, 300, 0x200);
    camera->Head().SetCalibrationValue(0, 100, 100,
                                       0x200);  // outside the 512 x 512 middle
    Load();
    EXPECT_EQ(DefectList(), (std::vector<uint32_t>{Entry(144, 44)}));
}

TEST_F(DefectTest, MapWithMoreThan1024MarksKeepsTheFirst1024) {
    auto camera = AddCamera(21, 256, 128);
    // The first 1000 marks fill row 0 and the other 100 lie in row 7. Reading row by row, the list
    // is full after 24 marks of row 7, so its last entry is (23, 7).
    for (uint32_t i = 0; i < 1100; ++i) camera->Head().SetCalibrationValue(0, i % 1000, i / 1000 * 7, 0x2FF);
    Load();
    auto list = DefectList();
    ASSERT_EQ(list.size(), 1024u);
    EXPECT_EQ(list[999], Entry(999, 0));
    EXPECT_EQ(list[1000], Entry(0, 7));
    EXPECT_EQ(list[1023], Entry(23, 7));
}

TEST_F(DefectTest, ReferenceMapGivesTheListOfKinds33And34) {
    auto camera = AddCamera(33, 256, 128);
    camera->Head().SetCalibrationValue(0, 1, 1, 0x200);  // the dark-level map's marks are not the list
    // On this kind the marks come from map 1. 0x280 is the mark 0x200 plus 128, the value of gain
    // 1.
    camera->Head().SetCalibrationValue(1, 7, 9, 0x280);
    Load();
    EXPECT_EQ(DefectList(), (std::vector<uint32_t>{Entry(7, 9)}));
    auto log = camera->Head().Log();
    std::vector<HeadCommand> maps;
    for (const auto& c : log)
        if (c.code == 185) maps.push_back(c);
    // Each map is asked for once, map 0 before map 1.
    EXPECT_EQ(maps, (std::vector<HeadCommand>{{185, 0, 1}, {185, 1, 1}}));
}

TEST_F(DefectTest, RefusedMapLeavesNoDefectsAndTheCameraOpens) {
    auto camera = AddCamera(21, 256, 128);
    camera->Head().SetCalibrationValue(0, 10, 20, 0x2A5);
    // The refusal must be in place before Load. The mark set above would give one entry if the map
    // were read, so the empty list shows the refusal at work.
    camera->Head().RejectCode(185);
    Load();
    EXPECT_TRUE(DefectList().empty());
    EXPECT_EQ(Call(DP_OPEN, 1), 1);
}

TEST_F(DefectTest, SetSortsDropsRepeatsAndSendsCameraCoordinates) {
    struct Case {
        uint32_t rawKind;
        uint32_t b1, b2;
    };
    // A command carries the column in the high half and the row in the low half. Kind 22 adds 256
    // to both, as its sensor is the middle of the map: entry (2, 3) goes out as (258, 259).
    for (const Case& c : {Case{20, 2u << 16 | 3, 5u << 16 | 3}, Case{22, 258u << 16 | 259, 261u << 16 | 259}}) {
        SCOPED_TRACE(c.rawKind);
        auto camera = AddCamera(c.rawKind, 256, 128);
        Load();
        camera->Head().ClearLog();
        std::vector<uint32_t> entries = {Entry(5, 3), Entry(2, 3), Entry(5, 3)};
        // The result counts the entries left after the repeat is dropped, not the three passed in.
        EXPECT_EQ(SetDefects(entries, 3), 2);
        // The first word holds the number of entries in its high half and the entry's index,
        // counted from 1, in its low half.
        EXPECT_EQ(CommandsOf(*camera, 141),
                  (std::vector<HeadCommand>{{141, 2u << 16 | 1, c.b1}, {141, 2u << 16 | 2, c.b2}}));
        EXPECT_EQ(entries[0], Entry(2, 3));
        EXPECT_EQ(entries[1], Entry(5, 3));
        EXPECT_EQ(entries[2], 0xFFFFFFFFu) << "an end mark where the repeat was";
        EXPECT_TRUE(std::all_of(entries.begin() + 3, entries.end(), [](uint32_t e) { return e == 0; }))
            << "nothing is written past the entries the caller gave";
        // The list read back keeps the caller's coordinates, without the 256 added for the camera
        // on kind 22.
        EXPECT_EQ(DefectList(), (std::vector<uint32_t>{Entry(2, 3), Entry(5, 3)}));
        // The next pass adds a camera of another kind, so this one has to leave the registry
        // first.
        Unload();
        kdx::DeviceRegistry::Instance().Clear();
    }
}

TEST_F(DefectTest, SetWritesNoMoreEntriesThanTheCallerGave) {
    auto camera = AddCamera(21, 256, 128);
    Load();
    // A heap list of exactly three entries (a sanitizer build sees any
    // write past it) ...
    std::vector<uint32_t> three = {Entry(9, 2), Entry(3, 2), Entry(9, 2)};
    EXPECT_EQ(Call(DP_SET_DEFECT_PIXEL_LIST, 1, 3, P(three.data())), 2);
    // Two entries remain and the end mark takes the third place, the last one the list owns.
    EXPECT_EQ(three, (std::vector<uint32_t>{Entry(3, 2), Entry(9, 2), 0xFFFFFFFFu}));

    // ... and one followed by memory that is not the list's.
    std::vector<uint32_t> memory(1024, 0xA5A5A5A5u);
    memory[0] = Entry(7, 1);
    memory[1] = Entry(7, 1);
    EXPECT_EQ(Call(DP_SET_DEFECT_PIXEL_LIST, 1, 2, P(memory.data())), 1);
    EXPECT_EQ(memory[0], Entry(7, 1));
    EXPECT_EQ(memory[1], 0xFFFFFFFFu);
    EXPECT_EQ(std::count(memory.begin() + 2, memory.end(), 0xA5A5A5A5u), 1022);
    EXPECT_EQ(DefectList(), (std::vector<uint32_t>{Entry(7, 1)}));
}

TEST_F(DefectTest, SetTakesAtMost1024Entries) {
    auto camera = AddCamera(21, 256, 128);
    Load();
    camera->Head().ClearLog();
    // 2000 distinct entries, descending: only the first 1024 are sorted and sent.
    std::vector<uint32_t> entries(2000);
    // The first 1024 entries hold columns 1999 down to 976, so sorting puts 976 first and 1999 at
    // index 1023. Index 1024 still holds 1999 - 1024 = 975.
    for (uint32_t i = 0; i < 2000; ++i) entries[i] = Entry(1999 - i, 1);
    EXPECT_EQ(SetDefects(entries, 2000), 1024);
    auto sent = CommandsOf(*camera, 141);
    ASSERT_EQ(sent.size(), 1024u);
    EXPECT_EQ(sent.front().b, (976u << 16) | 1) << "the smallest of the first 1024";
    EXPECT_EQ(sent.back().b, (1999u << 16) | 1);
    EXPECT_EQ(entries[1023], Entry(1999, 1));
    EXPECT_EQ(entries[1024], Entry(975, 1)) << "past the 1024 entries the caller's buffer is untouched";
}

TEST_F(DefectTest, EmptyListAndFailuresKeepTheKeptList) {
    auto camera = AddCamera(21, 256, 128);
    Load();
    std::vector<uint32_t> entries = {Entry(4, 4), Entry(8, 8)};
    ASSERT_EQ(SetDefects(entries, 2), 2);

    camera->Head().ClearLog();
    std::vector<uint32_t> none(1024, 0);
    EXPECT_EQ(SetDefects(none, 0), 0);
    // An empty list still sends one command, with count, index and coordinates all zero.
    EXPECT_EQ(CommandsOf(*camera, 141), (std::vector<HeadCommand>{{141, 0, 0}}));
    EXPECT_TRUE(std::all_of(none.begin(), none.end(), [](uint32_t e) { return e == 0; }))
        << "an empty list gives no entry to rewrite";
    EXPECT_EQ(DefectList().size(), 2u) << "an empty list leaves the kept one";

    // One refusal is enough to hit the first of the three entries and fail the whole set.
    camera->Head().RejectCode(141, 1);
    std::vector<uint32_t> three = {Entry(1, 1), Entry(2, 2), Entry(3, 3)};
    EXPECT_EQ(SetDefects(three, 3), -1);
    EXPECT_EQ(DefectList().size(), 2u) << "a refused entry keeps the old count";

    EXPECT_EQ(Call(DP_SET_DEFECT_PIXEL_LIST, 1, 2, 0), -1) << "no buffer";
    // The buffer is valid here, so the negative count alone causes the refusal.
    EXPECT_EQ(Call(DP_SET_DEFECT_PIXEL_LIST, 1, -5, reinterpret_cast<intptr_t>(three.data())), -1);
    int32_t count = 0;
    EXPECT_EQ(Call(DP_GET_DEFECT_PIXEL_LIST, 1, reinterpret_cast<intptr_t>(&count), 0), -1);
}

}  // namespace
}  // namespace qlox_test

namespace qlox_test {
namespace {

TEST_F(DefectTest, ReferenceGainsFromTheMapScaleTheFrame) {
    // Kind 33 at 256 x 128 with its window at sensor (384, 448); map 1
    // holds a quarter of each pixel's gain, 128 being gain 1.
    auto camera = AddCamera(33, 256, 128, false);
    // The window origin must be set before Load, so that the gains placed below fall on window
    // pixels (10, 5) and (11, 5).
    camera->Head().SetValue(73, 384u << 16 | 448, 0);
    camera->Head().SetCalibrationValue(1, 384 + 10, 448 + 5, 256);  // gain 2
    camera->Head().SetCalibrationValue(1, 384 + 11, 448 + 5, 64);   // gain 0.5
    Load();
    std::vector<uint16_t> frame(256 * 128);
    ASSERT_EQ(Call(DP_TRANSFER_16BIT_FRAME, 1, 0, 0, reinterpret_cast<intptr_t>(frame.data())), 1);
    // Raw values are x + y, shifted left by 6 in the 16-bit frame. Pixel (9, 5) has no gain set
    // and stays 14, (10, 5) gives 15 x 2 = 30 and (11, 5) gives 16 / 2 = 8.
    EXPECT_EQ(frame[5 * 256 + 9], 14 << 6);
    EXPECT_EQ(frame[5 * 256 + 10], 30 << 6);
    EXPECT_EQ(frame[5 * 256 + 11], 8 << 6);
}

}  // namespace
}  // namespace qlox_test
