// The AVI 2.0 option window driven by its control ids through scripted
// user-interface services, and its flat entry point.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/testing/scripted_ui_services.h"
#include "recording_container/avi_codec_registry.h"
#include "recording_container/opendml_avi_option_dlg.h"

namespace {

using kdx::testing::ScriptedDialogControls;
using kdx::testing::ScriptedUiServices;
using Dlg = COpenDMLAviOptionDlg;

// Codec numbers double as list indices: the tests pass the same number to the entry point and to
// the codec list, where entry 1 is Motion JPEG.
constexpr int kMjpeg = 1;
constexpr int kMpeg4 = 4;

// What the entry point wrote back through its three output pointers, with the four state bytes
// read as one number.
struct Result {
    int codec;
    double quality;
    uint32_t state;
};

class OpenDmlAviOptionDlgTest : public ::testing::Test {
protected:
    // The variable belongs to the whole process, so it is cleared on both sides of each test:
    // neither a value from the shell nor one set by a test here reaches the next.
    void SetUp() override { unsetenv("KDX_NO_MEDIA_LAYER"); }
    void TearDown() override { unsetenv("KDX_NO_MEDIA_LAYER"); }

    // Runs the window once through the flat entry point, so a test has to script the dialog first.
    // The state travels as four raw bytes, copied in and out with memcpy. The outputs start with
    // values no test passes in (-7, and 0xEE in each byte), so one that is left unwritten fails
    // the comparison.
    Result Show(int codec, double quality, uint32_t state) {
        unsigned char in[4];
        std::memcpy(in, &state, 4);
        Result r{-7, -7.0, 0xDEADBEEF};
        unsigned char out[4] = {0xEE, 0xEE, 0xEE, 0xEE};
        zvcShowOpenDMLAviOptionDlg(0, codec, quality, in, &r.codec, &r.quality, out);
        std::memcpy(&r.state, out, 4);
        return r;
    }

    // Picks an entry as a user would: the selection is set first, then the change notification is
    // handed to the logic, which reads the new selection from the controls.
    static void Select(kdx::DialogLogic& logic, ScriptedDialogControls& c, int index) {
        c.SetCurSel(Dlg::IDC_CODEC, index);
        logic.OnCommand(Dlg::IDC_CODEC, CBN_SELCHANGE, c);
    }

    // Declared before the installation below, which is built from it; members are destroyed in
    // reverse, so the installation ends while the services still exist.
    std::shared_ptr<ScriptedUiServices> ui_ = std::make_shared<ScriptedUiServices>();
    kdx::ScopedUiServices installed_{ui_};
};

TEST_F(OpenDmlAviOptionDlgTest, ListsTheCodecsAndShowsTheQualityOfTheChosenOne) {
    ScriptedDialogControls seen;
    ui_->ScriptDialog([&](kdx::DialogLogic&, ScriptedDialogControls& c) {
        // A copy, because the controls are checked after the window has closed.
        seen = c;
        return IDOK;
    });
    const Result r = Show(kMjpeg, 0.4, 0);
    EXPECT_EQ(ui_->LastDialogSetup().templateId, 3000);
    EXPECT_EQ(ui_->LastDialogSetup().caption, "AVI Option (AVI 2.0)");
    const auto items = seen.Items(Dlg::IDC_CODEC);
    ASSERT_EQ(items.size(), 5u);
    EXPECT_EQ(items[0], "No compress");
    EXPECT_EQ(items[1], "Motion JPEG");
    EXPECT_EQ(seen.GetCurSel(Dlg::IDC_CODEC), kMjpeg);
    EXPECT_EQ(seen.ScrollRange(Dlg::IDC_QUALITY), std::make_pair(0, 100));
    // The scroll bar works in whole percent: a quality of 0.4 stands at 40.
    EXPECT_EQ(seen.GetScrollPos(Dlg::IDC_QUALITY), 40);
    EXPECT_EQ(seen.Text(Dlg::IDC_QUALITY_VALUE), "40");
    EXPECT_TRUE(seen.IsShown(Dlg::IDC_QUALITY_VALUE));
    EXPECT_TRUE(seen.IsEnabled(Dlg::IDC_QUALITY));
    EXPECT_FALSE(seen.IsEnabled(Dlg::IDC_CONFIGURE));  // Motion JPEG has no configuration
    EXPECT_TRUE(seen.IsEnabled(Dlg::IDC_ABOUT));
    EXPECT_EQ(r.codec, kMjpeg);
    EXPECT_DOUBLE_EQ(r.quality, 0.4);
    EXPECT_EQ(r.state, 0u);
}

// Which controls each entry leaves usable: no codec and the lossless ones
// take no quality.
TEST_F(OpenDmlAviOptionDlgTest, CodecControlsFollowTheCodec) {
    struct Case {
        int codec;
        bool quality, configure, about;
    };
    // Each row reads codec, quality, configure, about. Entry 4 alone has all three, and entry 0
    // has none.
    for (const Case k : {Case{0, false, false, false}, Case{1, true, false, true}, Case{2, false, false, true},
                         Case{3, false, false, true}, Case{4, true, true, true}}) {
        ScriptedDialogControls seen;
        ui_->ScriptDialog([&](kdx::DialogLogic& logic, ScriptedDialogControls& c) {
            Select(logic, c, k.codec);
            seen = c;
            // Only the controls copied after the selection matter here, so the window is cancelled
            // and its result ignored.
            return IDCANCEL;
        });
        Show(0, 1.0, 0);
        EXPECT_EQ(seen.IsEnabled(Dlg::IDC_QUALITY), k.quality) << k.codec;
        EXPECT_EQ(seen.IsShown(Dlg::IDC_QUALITY_VALUE), k.quality) << k.codec;
        EXPECT_EQ(seen.IsEnabled(Dlg::IDC_CONFIGURE), k.configure) << k.codec;
        EXPECT_EQ(seen.IsEnabled(Dlg::IDC_ABOUT), k.about) << k.codec;
    }
}

TEST_F(OpenDmlAviOptionDlgTest, AnotherCodecResetsTheQualityAndTheSameEntryKeepsIt) {
    // 1.0 becomes the new codec's default.
    ui_->ScriptDialog([&](kdx::DialogLogic& logic, ScriptedDialogControls& c) {
        Select(logic, c, kMpeg4);
        return IDOK;
    });
    // The 0.3 given for Motion JPEG must not carry over to the other codec, and the state passed
    // in gives way to the new codec's default state.
    Result r = Show(kMjpeg, 0.3, 0);
    EXPECT_EQ(r.codec, kMpeg4);
    EXPECT_DOUBLE_EQ(r.quality, zvc::avi::AviCodecAt(kMpeg4)->defaultQuality);
    EXPECT_EQ(r.state, zvc::avi::AviCodecDefaultState(kMpeg4));

    // Choosing the selected entry again keeps a moved quality.
    ui_->ScriptDialog([&](kdx::DialogLogic& logic, ScriptedDialogControls& c) {
        // The position is moved off the opening 30 first; a reset on reselecting would lose the
        // 55, which has to come back as 0.55.
        logic.OnHScroll(Dlg::IDC_QUALITY, SB_THUMBPOSITION, 55, c);
        Select(logic, c, kMjpeg);
        EXPECT_EQ(c.GetScrollPos(Dlg::IDC_QUALITY), 55);
        return IDOK;
    });
    r = Show(kMjpeg, 0.3, 0);
    EXPECT_EQ(r.codec, kMjpeg);
    EXPECT_DOUBLE_EQ(r.quality, 0.55);

    // The initial 1.0 of a codec with quality is its default.
    ui_->ScriptDialog([](kdx::DialogLogic&, ScriptedDialogControls&) { return IDOK; });
    r = Show(kMjpeg, 1.0, 0);
    EXPECT_DOUBLE_EQ(r.quality, zvc::avi::AviCodecAt(kMjpeg)->defaultQuality);
}

TEST_F(OpenDmlAviOptionDlgTest, ScrollRequestsMoveAndClampThePosition) {
    // `given` is the position sent along with the request. Of the codes tried, just the thumb code
    // takes it: tracking to 77 moves there, while the end of a scroll with 77 stays at 50.
    struct Step {
        int start, code, given, expected;
    };
    for (const Step s : {Step{95, SB_PAGERIGHT, 0, 100}, Step{5, SB_PAGELEFT, 0, 0}, Step{50, SB_LINERIGHT, 0, 51},
                         Step{50, SB_LINELEFT, 0, 49}, Step{50, SB_THUMBTRACK, 77, 77},
                         Step{50, SB_ENDSCROLL, 77, 50}, Step{100, SB_LINERIGHT, 0, 100}}) {
        ui_->ScriptDialog([&](kdx::DialogLogic& logic, ScriptedDialogControls& c) {
            // A thumb request puts the bar at the start value, so the request under test begins
            // from a known position.
            logic.OnHScroll(Dlg::IDC_QUALITY, SB_THUMBPOSITION, s.start, c);
            logic.OnHScroll(Dlg::IDC_QUALITY, s.code, s.given, c);
            EXPECT_EQ(c.GetScrollPos(Dlg::IDC_QUALITY), s.expected) << s.start << " code " << s.code;
            EXPECT_EQ(c.Text(Dlg::IDC_QUALITY_VALUE), std::to_string(s.expected));
            return IDOK;
        });
        const Result r = Show(kMjpeg, 0.5, 0);
        EXPECT_DOUBLE_EQ(r.quality, s.expected / 100.0);
    }
}

TEST_F(OpenDmlAviOptionDlgTest, CancelReturnsTheInputs) {
    ui_->ScriptDialog([&](kdx::DialogLogic& logic, ScriptedDialogControls& c) {
        Select(logic, c, kMpeg4);
        logic.OnHScroll(Dlg::IDC_QUALITY, SB_THUMBPOSITION, 12, c);
        return IDCANCEL;
    });
    // Four different bytes, so that a state with bytes lost or swapped would not compare equal.
    Result r = Show(kMjpeg, 0.3, 0x01020304);
    EXPECT_EQ(r.codec, kMjpeg);
    EXPECT_DOUBLE_EQ(r.quality, 0.3);
    EXPECT_EQ(r.state, 0x01020304u);

    // With no services the window cannot show: the inputs come back too.
    kdx::ScopedUiServices none(nullptr);
    // Values unlike those of the call before. Codec 2 takes no quality, yet its 0.9 comes back
    // unchanged.
    r = Show(2, 0.9, 7);
    EXPECT_EQ(r.codec, 2);
    EXPECT_DOUBLE_EQ(r.quality, 0.9);
    EXPECT_EQ(r.state, 7u);
}

TEST_F(OpenDmlAviOptionDlgTest, ConfigureSetsTheStateAndAboutShowsTheBox) {
    // Scripts the codec's own configuration box: it will be closed with OK and leave 25 as the
    // state.
    ui_->AnswerCodecConfigure(IDOK, 25);
    ui_->ScriptDialog([&](kdx::DialogLogic& logic, ScriptedDialogControls& c) {
        logic.OnCommand(Dlg::IDC_CONFIGURE, 0, c);
        logic.OnCommand(Dlg::IDC_ABOUT, 0, c);
        return IDOK;
    });
    Result r = Show(kMpeg4, 0.5, 0);
    EXPECT_EQ(r.state, 25u);
    const auto log = ui_->Log();
    EXPECT_NE(std::find(log.begin(), log.end(), "configure MPEG-4 Part 2"), log.end());
    EXPECT_NE(std::find(log.begin(), log.end(), "about MPEG-4 Part 2"), log.end());

    // The codec keeps its configuration: opening with it shows it again,
    // and a cancelled configuration leaves it.
    ui_->AnswerCodecConfigure(IDCANCEL, 99);
    ui_->ScriptDialog([&](kdx::DialogLogic& logic, ScriptedDialogControls& c) {
        logic.OnCommand(Dlg::IDC_CONFIGURE, 0, c);
        return IDOK;
    });
    // Opens with the 25 from the first round; the 99 of the cancelled box must not replace it.
    r = Show(kMpeg4, 0.5, 25);
    EXPECT_EQ(r.state, 25u);
}

TEST_F(OpenDmlAviOptionDlgTest, WithoutTheMediaLayerEveryCodecControlIsDisabled) {
    setenv("KDX_NO_MEDIA_LAYER", "1", 1);
    // The variable is read at the time of the call: the answer is 0 here and 1 again at the end,
    // within one process.
    EXPECT_EQ(IsDirectX81OrLater(), 0);
    ScriptedDialogControls seen;
    ui_->ScriptDialog([&](kdx::DialogLogic&, ScriptedDialogControls& c) {
        seen = c;
        return IDOK;
    });
    const Result r = Show(kMjpeg, 0.3, 9);
    for (int id : {Dlg::IDC_CODEC, Dlg::IDC_QUALITY, Dlg::IDC_CONFIGURE, Dlg::IDC_ABOUT}) {
        EXPECT_FALSE(seen.IsEnabled(id)) << id;
    }
    EXPECT_FALSE(seen.IsShown(Dlg::IDC_QUALITY_VALUE));
    EXPECT_TRUE(seen.Items(Dlg::IDC_CODEC).empty());
    // OK with an empty codec list still returns the inputs, not a codec of -1 or a default
    // quality.
    EXPECT_EQ(r.codec, kMjpeg);
    EXPECT_DOUBLE_EQ(r.quality, 0.3);
    EXPECT_EQ(r.state, 9u);
    unsetenv("KDX_NO_MEDIA_LAYER");
    EXPECT_EQ(IsDirectX81OrLater(), 1);
}

}  // namespace

#include "recording_container/avi_codec_options.h"

namespace {

TEST(AviCompressOptionsDialog, EditsTheOptionsOnlyOnOk) {
    // This test has no fixture, so it makes and installs its own services.
    auto ui = std::make_shared<ScriptedUiServices>();
    kdx::ScopedUiServices installed(ui);
    AVICOMPRESSOPTIONS options{};
    options.fccHandler = zvc::avi::kAviHandlerDib;
    options.dwFlags = AVICOMPRESSF_VALID;
    // Kept to compare byte for byte: a cancelled or unshown dialog may not touch a single field.
    const AVICOMPRESSOPTIONS before = options;

    ui->AnswerAviCompressOptions(IDCANCEL);
    EXPECT_EQ(zvc::avi::RunAviCompressOptionsDialog(0, options), 0);
    EXPECT_EQ(std::memcmp(&options, &before, sizeof options), 0);
    const auto choices = ui->LastCodecChoices();
    ASSERT_EQ(choices.size(), 5u);
    EXPECT_EQ(choices[1].name, "Motion JPEG");
    EXPECT_TRUE(choices[1].takesQuality);
    EXPECT_EQ(choices[4].defaultKeyFrameRate, 12u);

    // The stream type is left zero here and is zero in the options too, so the video type found
    // after OK was filled in by the call.
    AVICOMPRESSOPTIONS chosen{};
    chosen.fccHandler = MakeFourCC('M', 'J', 'P', 'G');
    chosen.dwQuality = 6000;
    ui->AnswerAviCompressOptions(IDOK, chosen);
    EXPECT_EQ(zvc::avi::RunAviCompressOptionsDialog(0, options), 1);
    EXPECT_EQ(options.fccHandler, chosen.fccHandler);
    EXPECT_EQ(options.dwQuality, 6000u);
    EXPECT_EQ(options.fccType, zvc::avi::kAviStreamTypeVideo);
    EXPECT_NE(options.dwFlags & AVICOMPRESSF_VALID, 0u);

    // The options make the encoder of their handler.
    BITMAPINFO format{};
    // A 16 x 16 picture of 24 bits: rows of 48 bytes need no padding, which makes 768 bytes. It
    // has no colour table, so the header's size alone is passed as the format's length.
    format.bmiHeader = BITMAPINFOHEADER{40, 16, 16, 1, 24, 0, 16 * 16 * 3, 0, 0, 0, 0};
    auto encoder = zvc::avi::CreateAviEncoder(options, &format, sizeof format.bmiHeader);
    ASSERT_NE(encoder, nullptr);
    EXPECT_EQ(encoder->Handler(), chosen.fccHandler);
    options.fccHandler = MakeFourCC('W', 'H', 'A', 'T');
    EXPECT_EQ(zvc::avi::CreateAviEncoder(options, &format, sizeof format.bmiHeader), nullptr);

    // No services: nothing to show the dialog with.
    kdx::ScopedUiServices none(nullptr);
    // The steps above changed the options, so they are put back before the comparison. The result
    // -2 tells a dialog that could not be shown from a cancelled one, which gives 0.
    options = before;
    EXPECT_EQ(zvc::avi::RunAviCompressOptionsDialog(0, options), -2);
    EXPECT_EQ(std::memcmp(&options, &before, sizeof options), 0);
}

}  // namespace
