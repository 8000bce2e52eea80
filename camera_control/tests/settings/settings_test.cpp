// Single settings: what each answer of the module becomes, the capability
// gates, the busy retry, the TRVA/IRIG rule and the colour-temperature
// balance table.
#include <cstring>
#include <string>
#include <vector>

#include "zvc_camera_fixture.h"

namespace {

using zvctest::CameraTest;
using zvctest::TestCamera;

// These tests pair a scripted answer with one setter or getter, then look at three things: the
// return code, the caller's output variable and the cached field. The three do not move together
// for each setting, so a change to one setting's error handling should be checked against its own
// expectations here.
class SettingsTest : public CameraTest {};

// The getters differ in what a refusal does to the output: GetGainLevel sets it to 0,
// GetExternalSyncOutMode leaves it alone. Callers cannot rely on either behaviour in general.
TEST_F(SettingsTest, GatedSettingsRefuseWithoutSending) {
    TestCamera camera;  // no capability flag set
    scripted::ClearCalls();
    int value = 5, g = 5, b = 5;
    EXPECT_EQ(camera.SetGammaCorrection(2), ZVC_NOT_SUPPORTED);
    EXPECT_EQ(camera.SetGainLevel(2), ZVC_NOT_SUPPORTED);
    EXPECT_EQ(camera.SetExternalSyncMode(1), ZVC_NOT_SUPPORTED);
    EXPECT_EQ(camera.SetExternalSyncOutMode(1), ZVC_NOT_SUPPORTED);
    EXPECT_EQ(camera.SetColorTemperature(1), ZVC_NOT_SUPPORTED);
    EXPECT_EQ(camera.SetColorTempUser(2, 1, 2, 3), ZVC_NOT_SUPPORTED);
    EXPECT_EQ(camera.GetGainLevel(value), ZVC_NOT_SUPPORTED);
    EXPECT_EQ(value, 0);
    // Put back to 5 because GetGainLevel has just zeroed it; otherwise the next check could not
    // tell an untouched output from a cleared one.
    value = 5;
    EXPECT_EQ(camera.GetExternalSyncOutMode(value), ZVC_NOT_SUPPORTED);
    EXPECT_EQ(value, 5);  // left as it was
    EXPECT_EQ(camera.GetShutterSpeedType2(value), ZVC_NO_EXTENDED);
    EXPECT_EQ(camera.GetColorTempUser(2, value, g, b), ZVC_NOT_SUPPORTED);
    EXPECT_TRUE(scripted::Calls().empty());
}

// The same unsupported answer becomes ZVC_NOT_SUPPORTED for the shutter, ZVC_FAILED for gamma, and
// success for setting a session or reading the record rate. A common error mapping for all
// settings would break these distinctions.
TEST_F(SettingsTest, UnsupportedAnswerMeansWhatEachSettingSays) {
    for (int id : {CP_SHUTTER_SPEED, CP_GAMMA_CORRECTION, CP_SESSION_NUMBER, CP_RECORD_RATE, CP_EXTERNAL_SYNC_MODE}) {
        cam_.Unsupported(id);
    }
    TestCamera camera;
    CAMERA_PARAMS& p = camera.Params();
    p.HaveGammaCorrection = 1;
    p.HaveExternalSyncMode = 1;
    // The cached values differ from the ones sent below, 500 against 1000 and 1 against 2, so a
    // cache update after a refused write would show.
    p.ShutterSpeed = 500;
    p.GammaCorrection = 1;
    p.SessionNumber = 7;
    int value = 99;

    EXPECT_EQ(camera.SetShutterSpeed(1000), ZVC_NOT_SUPPORTED);
    EXPECT_EQ(p.ShutterSpeed, 500);
    EXPECT_EQ(camera.GetShutterSpeed(value), ZVC_NOT_SUPPORTED);
    EXPECT_EQ(camera.SetGammaCorrection(2), ZVC_FAILED);
    EXPECT_EQ(p.GammaCorrection, 1);
    EXPECT_EQ(camera.GetSessionNumber(value), ZVC_NOT_SUPPORTED);
    // A camera without sessions records session 1.
    EXPECT_EQ(camera.SetSessionNumber(7), 1);
    EXPECT_EQ(p.SessionNumber, 1);
    // The record rate takes -2 as the value read.
    EXPECT_EQ(camera.GetRecordRate(value), 1);
    // The call reports success while the value is a result code, so the return code alone does not
    // tell a caller that a rate was read.
    EXPECT_EQ(value, -2);
    EXPECT_EQ(p.RecordRate, -2);
    // The plain sync read leaves its output alone on -2.
    value = 99;
    EXPECT_EQ(camera.GetExternalSyncMode(value), ZVC_FAILED);
    EXPECT_EQ(value, 99);
}

// A setting is cached after the camera has accepted it: 4 is kept after the busy spell, and the
// later attempt with 2 leaves 4 in place when it times out.
TEST_F(SettingsTest, BusySettingIsRetriedThenTimesOut) {
    TestCamera camera;
    camera.Params().HaveGainLevel = 1;
    cam_.PropertyBusy(CP_GAIN_LEVEL, 400);
    const uint64_t start = NowMs();
    EXPECT_EQ(camera.SetGainLevel(4), 1);
    EXPECT_GE(NowMs() - start, 400u);
    EXPECT_EQ(camera.Params().GainLevel, 4);
    EXPECT_EQ(cam_.PropertyValue(CP_GAIN_LEVEL), 4);

    cam_.PropertyBusy(CP_GAIN_LEVEL, 6000);
    EXPECT_EQ(camera.SetGainLevel(2), ZVC_TIMEOUT);
    EXPECT_EQ(camera.Params().GainLevel, 4);
    int value = 0;
    // Scripted afresh, because the timeout above has used up most of the first 6000 ms and the
    // read could otherwise succeed once the rest had passed.
    cam_.PropertyBusy(CP_GAIN_LEVEL, 6000);
    EXPECT_EQ(camera.GetGainLevel(value), ZVC_TIMEOUT);
}

// A shutter value of 1 stands for automatic exposure, but the flag follows it only when
// HaveAutoExposure is set. Writing an ordinary speed such as 500 clears the flag again.
TEST_F(SettingsTest, ShutterReadsSetTheAutomaticExposureFlag) {
    TestCamera camera;
    CAMERA_PARAMS_EX& ex = camera.ParamsEx();
    int shutter = 0;
    cam_.Property(CP_SHUTTER_SPEED, 1);
    EXPECT_EQ(camera.GetShutterSpeed(shutter), 1);
    EXPECT_EQ(ex.AutoExposure, 0);  // no automatic exposure on this camera
    ex.HaveAutoExposure = 1;
    EXPECT_EQ(camera.GetShutterSpeed(shutter), 1);
    EXPECT_EQ(ex.AutoExposure, 1);
    EXPECT_EQ(camera.SetShutterSpeed(500), 1);
    EXPECT_EQ(ex.AutoExposure, 0);
    EXPECT_EQ(camera.Params().ShutterSpeed, 500);

    ex.HaveShutterSpeedType2 = 1;
    // For the second unit's shutter it is 0, not 1, that means automatic exposure, so the two
    // reads cannot share one comparison.
    cam_.Property(CP_SHUTTER_SPEED_TYPE2, 0);
    EXPECT_EQ(camera.GetShutterSpeedType2(shutter), 1);
    EXPECT_EQ(ex.AutoExposure, 1);
    EXPECT_EQ(ex.ShutterSpeedType2, 0);
}

// Merely reading the resolution changes the cached flags: both the kind and the size 0x800010 must
// match before they are cleared. Kind 22 keeps them at that size, and kind 21 keeps them at 64 by
// 32.
TEST_F(SettingsTest, SmallestResolutionClearsTrvaAndIrigOnKindsThatCarryThem) {
    struct Case {
        int kind;
        uint32_t resolution;
        bool cleared;
    };
    const Case cases[] = {{21, 0x800010, true}, {20, 0x800010, true}, {33, 0x800010, true}, {34, 0x800010, true},
                          {22, 0x800010, false}, {21, (64u << 16) | 32, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        scripted::Reset();
        cam_.Property(CP_RESOLUTION, static_cast<int>(c.resolution));
        TestCamera camera;
        CAMERA_PARAMS& p = camera.Params();
        CAMERA_PARAMS_EX& ex = camera.ParamsEx();
        p.DeviceType = c.kind;
        // All four start at 1, since the setting is held in both structures and they must agree
        // afterwards.
        p.EnableTRVA = p.EnableIRIG = ex.EnableTRVA = ex.EnableIRIG = 1;
        uint32_t res = 0;
        EXPECT_EQ(camera.GetResolution(res), 1);
        EXPECT_EQ(res, c.resolution);
        const int expected = c.cleared ? 0 : 1;
        EXPECT_EQ(p.EnableTRVA, expected);
        EXPECT_EQ(p.EnableIRIG, expected);
        EXPECT_EQ(ex.EnableTRVA, expected);
        EXPECT_EQ(ex.EnableIRIG, expected);
    }
}

// For mode 2 the split read caches 1, 1 and 2. The plain read then overwrites ExternalSyncMode
// with the raw 2, so that field's meaning depends on which getter ran last.
TEST_F(SettingsTest, ExternalSyncExSplitsTheModeIntoItsCaches) {
    cam_.Property(CP_EXTERNAL_SYNC_MODE, 2);
    TestCamera camera;
    CAMERA_PARAMS& p = camera.Params();
    p.HaveExternalSyncMode = 1;
    int mode = 0;
    EXPECT_EQ(camera.GetExternalSyncInMode(mode), 1);
    EXPECT_EQ(mode, 2);
    EXPECT_EQ(p.ExternalSyncMode, 1);
    EXPECT_EQ(p.ExternalSyncSecondMode, 1);
    EXPECT_EQ(p.ExternalSyncInMode, 2);
    EXPECT_EQ(camera.GetExternalSyncMode(mode), 1);
    EXPECT_EQ(p.ExternalSyncMode, 2);
}

TEST_F(SettingsTest, SyncChangeRereadsTheShutterOnKinds41And42) {
    cam_.Property(CP_DEVICE_TYPE, 41).List(DP_GET_SHUTTER_SPEED_LIST, {50, 100}).Property(CP_SHUTTER_SPEED, 100);
    cam_.Property(CP_EXTERNAL_SYNC_MODE, 0);
    TestCamera camera;
    CAMERA_PARAMS& p = camera.Params();
    p.HaveExternalSyncMode = 1;
    p.DeviceType = 41;
    EXPECT_EQ(camera.SetExternalSyncMode(1), 1);
    EXPECT_EQ(p.ShutterSpeedCount, 2);
    EXPECT_EQ(p.ShutterSpeed, 100);
    // Only the cached kind is changed; the camera still answers 41. That no shutter list is read
    // shows this setter decides by the cache, whereas a resolution change rereads the kind first.
    p.DeviceType = 21;
    scripted::ClearCalls();
    EXPECT_EQ(camera.SetExternalSyncMode(0), 1);
    EXPECT_TRUE(scripted::CallsOf(DP_GET_SHUTTER_SPEED_LIST).empty());
}

// ---------------------------------------------------------------------------
// Colour temperature

class ColourTest : public CameraTest {
protected:
    // camera_ is a member and so exists before this runs and before a test scripts its answers.
    // Clearing the log here lets the tests count just their own calls. Kind 20 is chosen with its
    // four-entry list, so index 3 is a user balance.
    void SetUp() override {
        camera_.Params().HaveColorTemperature = 1;
        camera_.Params().DeviceType = 20;
        scripted::ClearCalls();
    }
    TestCamera camera_;
};

// The value carries the index in its top byte and the three balance bytes below it: 0x03102030
// splits into index 3 and 0x10, 0x20, 0x30. The balance is stored in the row of that index.
TEST_F(ColourTest, ReadIndexAndBalanceLandInTheTable) {
    cam_.Property(CP_COLOR_TEMPERATURE, static_cast<int>(0x03102030u));
    int index = -1;
    EXPECT_EQ(camera_.GetColorTemperature(index), 1);
    EXPECT_EQ(index, 3);
    const CAMERA_PARAMS& p = camera_.Params();
    EXPECT_EQ(p.ColorTemperature, 3);
    EXPECT_EQ(p.ColorBalance[3][0], 0x10);
    EXPECT_EQ(p.ColorBalance[3][1], 0x20);
    EXPECT_EQ(p.ColorBalance[3][2], 0x30);
}

// Index 1 goes out with an empty balance, giving 0x01000000, while from index 2 the stored row is
// added. Storing a user balance also sends it, so 0x03010203 appears twice: once for
// SetColorTempUser and once for selecting index 3. The red value 0x101 is cut to its low byte,
// 0x01, before it can spill into the index.
TEST_F(ColourTest, SetSendsTheStoredBalanceFromIndexTwo) {
    cam_.Property(CP_COLOR_TEMPERATURE, 0);
    EXPECT_EQ(camera_.SetColorTemperature(1), 1);
    EXPECT_EQ(camera_.SetColorTemperature(2), 1);  // balance 255, 255, 255 from construction
    EXPECT_EQ(camera_.SetColorTempUser(3, 0x101, 2, 3), 1);
    EXPECT_EQ(camera_.SetColorTemperature(3), 1);
    EXPECT_EQ(SetValues(CP_COLOR_TEMPERATURE),
              (std::vector<int>{0x01000000, 0x02FFFFFF, 0x03010203, 0x03010203}));
    EXPECT_EQ(camera_.Params().ColorTemperature, 3);
    EXPECT_EQ(camera_.Params().ColorBalance[3][0], 1);  // kept as the byte sent
}

// The camera answers with index 2 in the top byte although 3 was asked for. The balance goes to
// row 3, and row 2 keeps its 255.
TEST_F(ColourTest, UserBalanceIsKeptUnderTheIndexAskedFor) {
    cam_.Property(CP_COLOR_TEMPERATURE, static_cast<int>(0x02405060u));
    int r = 0, g = 0, b = 0;
    EXPECT_EQ(camera_.GetColorTempUser(3, r, g, b), 1);
    EXPECT_EQ(r, 0x40);
    EXPECT_EQ(g, 0x50);
    EXPECT_EQ(b, 0x60);
    EXPECT_EQ(camera_.Params().ColorBalance[3][1], 0x50);
    EXPECT_EQ(camera_.Params().ColorBalance[2][1], 255);

    // A busy camera is asked again.
    cam_.PropertyBusy(CP_COLOR_TEMPERATURE, 300);
    EXPECT_EQ(camera_.GetColorTempUser(2, r, g, b), 1);
    // The first call and the successful end of the second account for two reads, so more than two
    // proves there was at least one retry.
    EXPECT_GT(GetCount(CP_COLOR_TEMPERATURE), 2u);
}

// Indexes 0 and 1 are the fixed balances. They are refused before anything is sent, even though
// they are valid for SetColorTemperature.
TEST_F(ColourTest, FixedBalancesTakeNoUserValues) {
    EXPECT_EQ(camera_.SetColorTempUser(1, 1, 2, 3), ZVC_FAILED);
    EXPECT_EQ(camera_.SetColorTempUser(0, 1, 2, 3), ZVC_FAILED);
    EXPECT_TRUE(scripted::Calls().empty());
}

// An index beyond the balance table (or beyond the camera's list once it is
// known) is refused and nothing is written.
TEST_F(ColourTest, OutOfTableIndexIsRefusedAndStoresNothing) {
    CAMERA_PARAMS& p = camera_.Params();
    // A full copy taken before the refused calls; p itself is a reference and would follow any
    // change.
    const CAMERA_PARAMS before = p;
    int index = 0, r = 0, g = 0, b = 0;

    cam_.Property(CP_COLOR_TEMPERATURE, static_cast<int>(0xC8112233u));  // index 200
    EXPECT_EQ(camera_.GetColorTemperature(index), ZVC_FAILED);
    cam_.Property(CP_COLOR_TEMPERATURE, static_cast<int>(0xFF112233u));  // index 255
    EXPECT_EQ(camera_.GetColorTemperature(index), ZVC_FAILED);
    EXPECT_EQ(p.ColorTemperature, before.ColorTemperature);

    scripted::ClearCalls();
    // Covers both ends of the range: -1 would index before the table and 128 or more beyond it.
    // Each of the three calls has to test the index before it uses a row or sends anything.
    for (int bad : {128, 255, 1000, -1}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(camera_.SetColorTempUser(bad, 1, 2, 3), ZVC_FAILED);
        EXPECT_EQ(camera_.GetColorTempUser(bad, r, g, b), ZVC_FAILED);
        EXPECT_EQ(camera_.SetColorTemperature(bad), ZVC_FAILED);
    }
    EXPECT_TRUE(scripted::Calls().empty());
    // Comparing the whole structure also catches a stray write that lands in a neighbouring field
    // and not in the balance table.
    EXPECT_EQ(std::memcmp(&before, &p, sizeof(p)), 0);

    // Once the camera's list is known, indexes above its count are refused.
    ASSERT_EQ(camera_.GetColorTemperatureList(nullptr, 0), 1);  // kind 20: 4 entries
    // Index 5 fits the table, so the same read would pass before the list was fetched. It is the
    // cached count of 4 that refuses it now.
    cam_.Property(CP_COLOR_TEMPERATURE, static_cast<int>(0x05112233u));
    EXPECT_EQ(camera_.GetColorTemperature(index), ZVC_FAILED);
    EXPECT_EQ(camera_.SetColorTempUser(5, 1, 2, 3), ZVC_FAILED);
    EXPECT_EQ(p.ColorBalance[5][0], 0);
}

// Without initialisation the question goes to the camera, seen as one logged read. A refused read
// still returns success with 1, so a caller cannot tell a colour camera from one that does not
// answer the question.
TEST_F(ColourTest, IsColorAnswersFromTheCacheOnlyAfterInit) {
    cam_.Property(CP_COLOR, 1);
    int color = -1;
    EXPECT_EQ(camera_.IsColor(color), 1);  // not initialised: asks the camera
    EXPECT_EQ(color, 1);
    EXPECT_EQ(GetCount(CP_COLOR), 1u);
    cam_.Unsupported(CP_COLOR);
    EXPECT_EQ(camera_.IsColor(color), 1);
    EXPECT_EQ(color, 1);  // a camera that cannot tell counts as colour
}

}  // namespace
