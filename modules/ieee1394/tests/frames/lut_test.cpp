// Tone tables through Qlox1394's DriverProc: the tables of the stored mode
// after open, user parameters, the LUT modes, the frame output through the
// tables and the upload of the camera's own tables.
#include <cstring>

#include "frame_fixture.h"
#include "modules/camera_logic/camera_settings.h"

namespace qlox_test {
namespace {

// Reads the tone tables back through the plugin's own message, so the tests judge only what a
// caller would receive. An entry is a 10-bit value shifted left by 6, and index 0, 1 or 2 picks
// the red, green or blue table.
class LutPluginTest : public FramePluginTest {
protected:
    std::vector<uint16_t> Lut(int channel) {
        // The largest real entry is 1023 << 6 = 65472, so an entry still reading 0xFFFF was not
        // written. The call uses EXPECT because the ASSERT macros cannot be used in a function
        // that returns a value.
        std::vector<uint16_t> table(1024, 0xFFFF);
        EXPECT_EQ(Call(DP_GET_LUT, 1, 0, channel, reinterpret_cast<intptr_t>(table.data())), 1);
        return table;
    }
};

TEST_F(LutPluginTest, TablesOfTheStoredModeExistRightAfterOpen) {
    AddCamera(20, 64, 32, true);
    Load();
    for (int ch = 0; ch < 3; ++ch) {
        auto table = Lut(ch);
        for (uint32_t i = 0; i < 1024; ++i) ASSERT_EQ(table[i], i << 6) << "channel " << ch << " input " << i;
    }
    std::vector<uint16_t> table(1024);
    EXPECT_EQ(Call(DP_GET_LUT, 1, 0, 3, reinterpret_cast<intptr_t>(table.data())), -2) << "no fourth channel";
}

TEST_F(LutPluginTest, UserParametersAreStoredEvenWhenTheSelectorIsRefused) {
    AddCamera(20, 64, 32, true);
    Load();
    LutParams params = NeutralLutParams();
    params.extra[1] = 1;  // negative green channel
    params.brightness[0] = 7;
    // The parameters are stored before selector 2 is refused, so -1 does not mean that nothing
    // changed: the stored set is new while the tables are still the old ones.
    EXPECT_EQ(Call(DP_SET_LUT_PARAM, 1, 2, reinterpret_cast<intptr_t>(&params)), -1);
    LutParams back{};
    ASSERT_EQ(Call(DP_GET_LUT_PARAM, 1, 0, reinterpret_cast<intptr_t>(&back)), 1);
    EXPECT_EQ(std::memcmp(&back, &params, sizeof params), 0);
    // Entry 0 tells the two states apart: the identity gives 0, a negative green table would give
    // 1023 << 6.
    EXPECT_EQ(Lut(1)[0], 0u) << "the tables stay as they were";

    params.brightness[0] = 0;
    // Selector 9 builds the tables from the parameters passed in. Red's brightness is back at 0,
    // so only green departs from the identity, with input 0 giving 1023 and input 1023 giving 0.
    ASSERT_EQ(Call(DP_SET_LUT_PARAM, 1, 9, reinterpret_cast<intptr_t>(&params)), 1);
    auto r = Lut(0), g = Lut(1), b = Lut(2);
    for (uint32_t i = 0; i < 1024; ++i) {
        ASSERT_EQ(r[i], i << 6);
        ASSERT_EQ(g[i], (1023 - i) << 6);
        ASSERT_EQ(b[i], i << 6);
    }
    // Selector -1 shows the identity without changing what is stored.
    ASSERT_EQ(Call(DP_SET_LUT_PARAM, 1, -1, 0), 1);
    EXPECT_EQ(Lut(1)[0], 0u);
    ASSERT_EQ(Call(DP_GET_LUT_PARAM, 1, 0, reinterpret_cast<intptr_t>(&back)), 1);
    EXPECT_EQ(back.extra[1], 1u);
}

TEST_F(LutPluginTest, ParametersThatBuildNoTablesAreReportedAsFailed) {
    AddCamera(20, 64, 32, true);
    Load();
    LutParams params = NeutralLutParams();
    // The same call succeeds here and fails after the close, which leaves the closed camera as the
    // only reason for the -1.
    ASSERT_EQ(Call(DP_SET_LUT_PARAM, 1, 0, P(&params)), 1);
    // A closed camera has no tables to build.
    ASSERT_EQ(Call(DP_CLOSE, 1), 1);
    EXPECT_EQ(Call(DP_SET_LUT_PARAM, 1, 0, P(&params)), -1);
    EXPECT_EQ(Call(DP_SET_LUT_PARAM, 1, -1, 0), -1);
}

TEST_F(LutPluginTest, ContrastAtTheLimitsGivesFiniteTables) {
    AddCamera(20, 64, 32, true);
    Load();
    LutParams params = NeutralLutParams();
    params.contrast[0] = 512;
    params.contrast[1] = -512;
    params.contrast[2] = 100000;
    // The third channel's 100000 lies far outside the range and is there to show that the call
    // still succeeds; its table is not compared.
    ASSERT_EQ(Call(DP_SET_LUT_PARAM, 1, 9, reinterpret_cast<intptr_t>(&params)), 1);
    auto r = Lut(0), g = Lut(1);
    // +512 acts as +511: a factor of 512, every input above mid-scale is
    // full scale; -512 acts as -511: everything near mid-scale.
    EXPECT_EQ(r[0], 0u);
    EXPECT_EQ(r[1023], 1023u << 6);
    // From the first input to the last, green rises by a single 10-bit step, 511 to 512, so the
    // table is almost flat but not constant.
    EXPECT_EQ(g[0], 511u << 6);
    EXPECT_EQ(g[1023], 512u << 6);
}

TEST_F(LutPluginTest, ModesSelectTheirParameterSetsAndUnknownModesAreRefused) {
    AddCamera(21, 64, 32);
    Load();
    ASSERT_EQ(Call(DP_CALC_LUT, 1, 4), 1);
    EXPECT_EQ(Lut(0)[0], 1023u << 6);
    EXPECT_EQ(Lut(0)[1023], 0u);
    EXPECT_EQ(Call(DP_CALC_LUT, 1, 6), -1);
    EXPECT_EQ(Call(DP_CALC_LUT, 1, -2), -1);
    // A refused mode must leave the negative tables of mode 4 in place, because the frame check
    // below still relies on them.
    EXPECT_EQ(Lut(0)[0], 1023u << 6) << "tables kept";

    // The 8-bit monochrome frame goes through the tables: negative image,
    // the integer part of 255 - v / 4.
    std::vector<uint8_t> frame(64 * 32);
    ASSERT_EQ(Call(DP_TRANSFER_FRAME, 1, 0, 0, reinterpret_cast<intptr_t>(frame.data())), 1);
    // The division has to be in floating point: v = 1 gives 254.75 and so 254, where an integer
    // division would give 255. At v = 1023 the result is -0.75, which the cast truncates to 0.
    EXPECT_EQ(FirstMismatch(frame, 64, 32, 0, [](uint16_t v) { return static_cast<uint8_t>(255.0 - v / 4.0); }), -1);
    // Raw output does not.
    ASSERT_EQ(Call(DP_TRANSFER_FRAME, 1, 0, 1, reinterpret_cast<intptr_t>(frame.data())), 1);
    EXPECT_EQ(FirstMismatch(frame, 64, 32, 0, Shift8), -1);
}

TEST_F(LutPluginTest, UploadSendsTheCameraTablesAfterCommand187) {
    // A monochrome camera takes one table and a colour camera three; the same flag decides the
    // argument expected with command 187.
    struct Case {
        bool color;
        uint32_t rawKind;
        uint32_t tables;
    } cases[] = {{false, 21, 1}, {true, 20, 3}};
    for (const auto& c : cases) {
        auto camera = AddCamera(c.rawKind, 64, 32, c.color);
        Load();
        ASSERT_EQ(Call(DP_CALC_LUT, 1, 2), 1);  // gain 2.0
        // Loading and opening may write to the camera as well, so the log is emptied to leave only
        // the traffic of the upload.
        camera->ClearWrites();
        EXPECT_EQ(Call(DP_SET_PROPERTY, 1, CP_UPLOAD_LUT, 0), -2) << "the property answers -2 even when it acts";
        auto prepares = CommandsOf(*camera, 187);
        ASSERT_EQ(prepares.size(), 1u);
        EXPECT_EQ(prepares[0].a, c.color ? 1u : 0u);
        std::vector<std::vector<uint8_t>> blocks;
        for (const auto& w : camera->Writes())
            if (w.address == 0xF0001000) blocks.push_back(w.bytes);
        ASSERT_EQ(blocks.size(), c.tables);
        for (const auto& block : blocks) {
            ASSERT_EQ(block.size(), 1024u);
            // The uploaded tables turn 10-bit inputs into bytes: doubling and dropping two bits is
            // i * 2 / 4 = i / 2. Input 510 reaches 255, and the inputs above it stay there.
            for (uint32_t i = 0; i < 1024; ++i) ASSERT_EQ(block[i], std::min<uint32_t>(i / 2, 255)) << i;
        }
        // The next case also addresses device 1, so the module and the registered camera both have
        // to go first.
        Unload();
        kdx::DeviceRegistry::Instance().Clear();
    }
}

TEST_F(LutPluginTest, RefusedUploadWritesNothing) {
    auto camera = AddCamera(21, 64, 32);
    Load();
    camera->Head().RejectCode(187);
    camera->ClearWrites();
    EXPECT_EQ(Call(DP_SET_PROPERTY, 1, CP_UPLOAD_LUT, 0), -2);
    // Other writes are allowed, since the refused command is itself sent to the camera; what must
    // not appear is a table block at the upload address.
    for (const auto& w : camera->Writes()) EXPECT_NE(w.address, 0xF0001000u);
}

}  // namespace
}  // namespace qlox_test
