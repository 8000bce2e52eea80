// Colour matrix and auto exposure of Qlox1394, driven through DriverProc
// over a simulated IEEE 1394 camera.
#include <algorithm>
#include <array>

#include "plugin_fixture.h"

namespace qlox_test {
namespace {

// Drives the colour matrix and auto exposure messages and compares their results with the commands
// a simulated camera logs. Tests that shape what the module reads at open add the camera, set its
// replies and then call Load. Others use Open, which clears the log after loading so that it holds
// just the commands of the test itself. Area and parameter words are first staged in the module,
// sent together by DP_APPLY_AE and then read back. Tests with several cases rebuild the fixture
// for each, because the kind and firmware are taken at open.
class AutoExposureTest : public PluginTest {
protected:
    // Adds count cameras of the same configuration before a single Load and returns the first,
    // which is device 1. Replies set on the returned head come too late for the reads made at
    // open.
    std::shared_ptr<Ieee1394Camera> Open(Ieee1394CameraConfig config, int count = 1) {
        std::shared_ptr<Ieee1394Camera> first;
        for (int i = 0; i < count; ++i) {
            auto camera = Add(config);
            if (!first) first = camera;
        }
        Load();
        first->Head().ClearLog();
        return first;
    }
    // Reads the matrix row by row into nine values. It relies on the three row messages having
    // consecutive codes, starting with DP_GET_COLOR_MATRIX_R.
    std::array<int32_t, 9> Matrix(int device = 1) {
        std::array<int32_t, 9> m{};
        for (int row = 0; row < 3; ++row)
            EXPECT_EQ(Call(DP_GET_COLOR_MATRIX_R + row, device, P(&m[row * 3]), P(&m[row * 3 + 1]),
                           P(&m[row * 3 + 2])),
                      1);
        return m;
    }
    // Returns the two area words, then the two parameter words, in the order command 97 numbers
    // them from 0 to 3. The results of the calls are not checked. The words start at -1, so one
    // that is left unwritten shows in the comparison.
    std::array<int32_t, 4> AeWords(int device = 1) {
        std::array<int32_t, 4> w{-1, -1, -1, -1};
        Call(DP_GET_AE_AREA, device, P(&w[0]), P(&w[1]));
        Call(DP_GET_AE_PARAM, device, P(&w[2]), P(&w[3]));
        return w;
    }
};

TEST_F(AutoExposureTest, MatrixOfKinds33And34IsReadFromTheCameraAtOpen) {
    auto camera = Add(Camera(34, 120));
    camera->Head().SetColorMatrixRow(0, 300u << 16 | 10u, 20);
    // The first reply word packs two coefficients, high half first, and the second holds the third
    // in its low half. The set upper bits must be ignored for 40 to come out.
    camera->Head().SetColorMatrixRow(1, 30u << 16 | 260u, 0xFFFF0000u | 40u);
    camera->Head().SetColorMatrixRow(2, 50u << 16 | 60u, 270);
    Load();
    EXPECT_EQ(Matrix(), (std::array<int32_t, 9>{300, 10, 20, 30, 260, 40, 50, 60, 270}));
    EXPECT_EQ(Call(DP_GET_PROPERTY, 1, CP_COLOR_MATRIX_ENABLE), 1);
}

TEST_F(AutoExposureTest, MatrixRowThatFailsLeavesTheIdentity) {
    auto camera = Add(Camera(33, 120, false));
    camera->Head().SetColorMatrixRow(0, 300u << 16 | 10u, 20);
    camera->Head().SetColorMatrixRow(2, 50u << 16 | 60u, 270);
    // The refusal skips one command and then hits one. Row 0 has already delivered 300, 10 and 20
    // by then, and these must be dropped too, since the result is the whole identity with 256 as
    // one.
    camera->Head().RejectCode(74, 1, 1);  // row 0 answers, row 1 does not
    Load();
    EXPECT_EQ(Matrix(), (std::array<int32_t, 9>{256, 0, 0, 0, 256, 0, 0, 0, 256}));
}

TEST_F(AutoExposureTest, MatricesOfKinds20And21ByFirmwareAndPreset) {
    struct Case {
        uint32_t firmware;
        uint32_t preset;  // command 71's reply
        int result;
        std::array<int32_t, 3> row0;
        int enabled;
    };
    // With firmware 215 the preset selects the matrix, and preset 1 also switches it on. A reply
    // of 0xFFFFFFFF, or firmware 214 whatever its preset 1 says, gives the identity. Firmware 213
    // refuses the row message and leaves the row at zero, yet the enable property still answers 0.
    for (Case c : {Case{215, 1, 1, {675, 370, 49}, 1}, Case{215, 2, 1, {519, 168, 95}, 0},
                   Case{215, 0xFFFFFFFF, 1, {256, 0, 0}, 0}, Case{214, 1, 1, {256, 0, 0}, 0},
                   Case{213, 1, -2, {}, 0}}) {
        // The test framework has already run SetUp and will run TearDown at the end, so each case
        // tears down first and the calls stay paired.
        PluginTest::TearDown();
        PluginTest::SetUp();
        auto camera = Add(Camera(20, c.firmware));
        camera->Head().SetValue(71, c.preset, 0);
        Load();
        std::array<int32_t, 3> row{};
        EXPECT_EQ(Call(DP_GET_COLOR_MATRIX_R, 1, P(&row[0]), P(&row[1]), P(&row[2])), c.result) << c.firmware;
        EXPECT_EQ(row, c.row0) << c.firmware << " " << c.preset;
        EXPECT_EQ(Call(DP_GET_PROPERTY, 1, CP_COLOR_MATRIX_ENABLE), c.enabled) << c.firmware << " " << c.preset;
    }
    // Matrix A in full.
    PluginTest::TearDown();
    PluginTest::SetUp();
    Add(Camera(20, 215))->Head().SetValue(71, 1, 0);
    Load();
    EXPECT_EQ(Matrix(), (std::array<int32_t, 9>{675, 370, 49, 117, 505, 132, 64, 491, 811}));
}

TEST_F(AutoExposureTest, OpenReadsTheCamerasAutoExposureState) {
    auto camera = Add(Camera(33, 108, false));
    // Reply 0 to command 76 means on. The switch command 98 uses the same inverted sense: 0 turns
    // auto exposure on and 1 turns it off.
    camera->Head().SetValue(76, 0, 0);  // on
    Load();
    auto codes = Codes(camera->Head().Log());
    // The three matrix rows come first, then the switch, then the two reads of the area and
    // parameter words. The search wants them as one unbroken run.
    const std::vector<uint16_t> aeReads{74, 74, 74, 76, 75, 75};
    EXPECT_NE(std::search(codes.begin(), codes.end(), aeReads.begin(), aeReads.end()), codes.end());
    EXPECT_EQ(Call(DP_GET_PROPERTY, 1, CP_AUTO_EXPOSURE), 1);
}

TEST_F(AutoExposureTest, WithoutAutoExposureEveryMessageIsRefusedAndTheStateCleared) {
    // Kind 33 with firmware 107 is one step below the 108 that the open test above uses. Kinds 20
    // and 22 have no auto exposure even with firmware 215.
    for (auto [raw, firmware] : {std::pair{33u, 107u}, std::pair{20u, 215u}, std::pair{22u, 215u}}) {
        PluginTest::TearDown();
        PluginTest::SetUp();
        auto camera = Open(Camera(raw, firmware, false));
        int32_t a = 0, b = 0;
        int32_t list[200];
        EXPECT_EQ(Call(DP_SET_AE_AREA, 1, 1, 2), -2) << raw << " " << firmware;
        EXPECT_EQ(Call(DP_GET_AE_AREA, 1, P(&a), P(&b)), -2);
        EXPECT_EQ(Call(DP_SET_AE_PARAM, 1, 1, 2), -2);
        EXPECT_EQ(Call(DP_GET_AE_PARAM, 1, P(&a), P(&b)), -2);
        EXPECT_EQ(Call(DP_APPLY_AE, 1), -2);
        EXPECT_EQ(Call(DP_GET_SHUTTER_SPEED_AE_LIST, 1, P(list)), -2);
        EXPECT_EQ(Call(DP_GET_PROPERTY, 1, CP_AUTO_EXPOSURE), -2);
        EXPECT_EQ(Call(DP_SET_PROPERTY, 1, CP_AUTO_EXPOSURE, 1), -2);
        EXPECT_EQ(Call(DP_GET_PROPERTY, 1, CP_AE_SHUTTER_LIMIT), -2);
        EXPECT_EQ(Call(DP_SET_PROPERTY, 1, CP_AE_SHUTTER_LIMIT, 500), -2);
        EXPECT_TRUE(camera->Head().Log().empty()) << "nothing is sent";
    }
}

TEST_F(AutoExposureTest, SwitchAndShutterLimitGoToTheCamera) {
    auto camera = Open(Camera(34, 108));
    auto& head = camera->Head();
    EXPECT_EQ(Call(DP_SET_PROPERTY, 1, CP_AUTO_EXPOSURE, 1), 0);
    EXPECT_EQ(head.Log().back(), (HeadCommand{98, 0, 0}));
    EXPECT_EQ(Call(DP_GET_PROPERTY, 1, CP_AUTO_EXPOSURE), 1);
    EXPECT_EQ(Call(DP_GET_PROPERTY, 1, CP_SHUTTER_SPEED), 1) << "auto exposure reports shutter 1";
    EXPECT_EQ(Call(DP_GET_PROPERTY, 1, CP_SHUTTER_SPEED_TYPE2), 0);

    // A shutter set by the caller switches auto exposure off first.
    head.ClearLog();
    EXPECT_EQ(Call(DP_SET_PROPERTY, 1, CP_SHUTTER_SPEED, 2000), 0);
    // The order matters: the switch-off has to go out before the new shutter speed.
    EXPECT_EQ(head.Log(), (std::vector<HeadCommand>{{98, 1, 0}, {117, 2000, 0}}));
    EXPECT_EQ(Call(DP_GET_PROPERTY, 1, CP_AUTO_EXPOSURE), 0);
    EXPECT_EQ(Call(DP_GET_PROPERTY, 1, CP_SHUTTER_SPEED), 2000);
    head.ClearLog();
    EXPECT_EQ(Call(DP_SET_PROPERTY, 1, CP_SHUTTER_SPEED, 4000), 0);
    EXPECT_EQ(Codes(head.Log()), (std::vector<uint16_t>{117})) << "already off: no switch";

    EXPECT_EQ(Call(DP_SET_PROPERTY, 1, CP_AE_SHUTTER_LIMIT, 500), 0);
    EXPECT_EQ(head.Log().back(), (HeadCommand{99, 500, 0}));
    EXPECT_EQ(Call(DP_GET_PROPERTY, 1, CP_AE_SHUTTER_LIMIT), 500);
    // The limit is set with command 99 but read back with 77, so changing the reply to 77 is
    // enough to change what the property returns.
    head.SetValue(77, 0xFFFFFFFF, 0);
    EXPECT_EQ(Call(DP_GET_PROPERTY, 1, CP_AE_SHUTTER_LIMIT), -2) << "the camera's -1";
}

TEST_F(AutoExposureTest, StagedValuesAreAppliedAndKeptAsTheCameraAnswers) {
    auto camera = Open(Camera(33, 120, false));
    auto& head = camera->Head();
    EXPECT_EQ(Call(DP_SET_AE_AREA, 1, 0x01000080, 0x00100020), 1);
    EXPECT_EQ(Call(DP_SET_AE_PARAM, 1, 5, 7), 1);
    EXPECT_TRUE(head.Log().empty()) << "staging sends nothing";
    EXPECT_EQ(Call(DP_APPLY_AE, 1), 1);
    EXPECT_EQ(head.Log(),
              (std::vector<HeadCommand>{{97, 0, 0x01000080}, {97, 1, 0x00100020}, {97, 2, 5}, {97, 3, 7}}));
    EXPECT_EQ(AeWords(), (std::array<int32_t, 4>{0x01000080, 0x00100020, 5, 7}));

    // A word the camera does not take fails the apply; the others are
    // still sent and every word is kept.
    head.ClearLog();
    // The refusal hits the first of the four words. The log still shows four commands, so the
    // apply goes on after a failure and reports it at the end.
    head.RejectCode(97, 1);
    EXPECT_EQ(Call(DP_APPLY_AE, 1), -1);
    EXPECT_EQ(Codes(head.Log()).size(), 4u);

    // A read the camera refuses clears the kept state.
    head.RejectCode(75, 1);
    int32_t a = 9, b = 9;
    EXPECT_EQ(Call(DP_GET_AE_AREA, 1, P(&a), P(&b)), -2);
    head.SetValue(76, 0, 0);
    // The refusal is used up by one command. The first get therefore fails, and the second reaches
    // the camera and reads 0, which is on.
    head.RejectCode(76, 1);
    EXPECT_EQ(Call(DP_GET_PROPERTY, 1, CP_AUTO_EXPOSURE), -2);
    EXPECT_EQ(Call(DP_GET_PROPERTY, 1, CP_AUTO_EXPOSURE), 1);
}

TEST_F(AutoExposureTest, ShutterListStopsAtTheCallersCapacity) {
    Ieee1394CameraConfig config = Camera(34, 215);
    config.head.width = 1024;
    config.head.height = 1024;
    auto camera = Open(config);
    ASSERT_GT(Call(DP_GET_PROPERTY, 1, CP_RESOLUTION), 0);
    camera->Head().SetValue(22, 50, 0);
    // The untruncated list is the reference for the shortened ones. It has to be longer than 128,
    // or the largest capacity below would cut nothing off.
    std::vector<int32_t> whole(256, -7);
    const int all = Call(DP_GET_SHUTTER_SPEED_AE_LIST, 1, P(whole.data()), 256);
    ASSERT_GT(all, 128) << "the list is longer than the caller's buffer below";
    for (int32_t capacity : {128, 3, 0, -5}) {
        SCOPED_TRACE(capacity);
        // A sanitizer build sees a write past an exactly sized list; the
        // guard shows it in any build.
        std::vector<int32_t> exact(std::max(capacity, 1), -7);
        const int n = Call(DP_GET_SHUTTER_SPEED_AE_LIST, 1, P(exact.data()), capacity);
        EXPECT_EQ(n, std::max(capacity, 0));
        std::vector<int32_t> guarded(300, -7);
        EXPECT_EQ(Call(DP_GET_SHUTTER_SPEED_AE_LIST, 1, P(guarded.data()), capacity), n);
        EXPECT_TRUE(std::equal(guarded.begin(), guarded.begin() + n, whole.begin()));
        // Every word past the returned count must keep its fill value: 172 of them for capacity
        // 128, and all 300 for 0 and -5.
        EXPECT_EQ(std::count(guarded.begin() + n, guarded.end(), -7), 300 - n);
    }
}

TEST_F(AutoExposureTest, StagingIsSharedByTheCamerasOfTheModule) {
    auto first = Open(Camera(33, 120, false), 2);
    EXPECT_EQ(Call(DP_SET_AE_AREA, 1, 11, 12), 1);
    // This replaces the 11 and 12 staged through device 1, so the apply on device 1 sends 21 and
    // 22.
    EXPECT_EQ(Call(DP_SET_AE_AREA, 2, 21, 22), 1);
    EXPECT_EQ(Call(DP_SET_AE_PARAM, 1, 3, 4), 1);
    EXPECT_EQ(Call(DP_APPLY_AE, 1), 1);
    EXPECT_EQ(first->Head().AeValue(0), 21u) << "the last staged area, whichever camera staged it";
    EXPECT_EQ(first->Head().AeValue(1), 22u);
}

TEST_F(AutoExposureTest, ShutterListHoldsTheColumnsShuttersFromTheRecordRate) {
    struct Case {
        uint32_t width;
        uint32_t rate;  // command 22's reply
        int count;
        int32_t first;
    };
    // The list starts at the first shutter of the width's column that is not below the record
    // rate. Rate 4300 is itself the first entry, while for rate 30 the 512 column starts at 2050.
    // A rate of 1000001 lies above the last shutter, 1000000, and leaves the list empty.
    for (Case c : {Case{512, 4300, 85, 4300}, Case{512, 30, 107, 2050}, Case{1024, 60, 166, 60},
                   Case{1024, 1000001, 0, 0}}) {
        PluginTest::TearDown();
        PluginTest::SetUp();
        Ieee1394CameraConfig config = Camera(33, 120, false);
        config.head.width = c.width;
        auto camera = Open(config);
        ASSERT_GT(Call(DP_GET_PROPERTY, 1, CP_RESOLUTION), 0);
        camera->Head().SetValue(22, c.rate, 0);
        std::vector<int32_t> list(200, -7);
        EXPECT_EQ(Call(DP_GET_SHUTTER_SPEED_AE_LIST, 1, P(list.data()), 200), c.count) << c.width << " " << c.rate;
        // An empty list has no last entry, and list[c.count - 1] would then index before the
        // buffer.
        if (c.count > 0) {
            EXPECT_EQ(list[0], c.first);
            EXPECT_EQ(list[c.count - 1], 1000000);
            EXPECT_TRUE(std::is_sorted(list.begin(), list.begin() + c.count));
        }
        EXPECT_EQ(list[c.count], -7) << "nothing past the count";
    }
    PluginTest::TearDown();
    PluginTest::SetUp();
    auto camera = Open(Camera(33, 120, false));
    // A refused rate gives -1, which keeps the failure apart from the 0 of an empty list.
    camera->Head().RejectCode(22, 1);
    int32_t list[200];
    EXPECT_EQ(Call(DP_GET_SHUTTER_SPEED_AE_LIST, 1, P(list)), -1);
}

}  // namespace
}  // namespace qlox_test
