// The setup dialog of DP_SETUP_DIALOG, run through scripted user-interface
// services: its controls driven by id, the camera seen through the board.
#include "modules/pci_early/setup_dialog.h"
#include "modules/pci_early/tests/early_fixture.h"
#include "platform/testing/scripted_ui_services.h"
#include "platform/ui_services.h"

namespace early_test {
namespace {

using Dialog = early::QloxPciSetupDialog;
using kdx::testing::ScriptedDialogControls;

// Global because the dialog takes a plain function pointer, which cannot carry a test object.
// SetUp empties it so that calls from an earlier test are not counted.
std::vector<int32_t> g_callbacks;
void Callback(int32_t argument) { g_callbacks.push_back(argument); }

class SetupDialog : public EarlyBoards {
protected:
    void SetUp() override {
        EarlyBoards::SetUp();
        g_callbacks.clear();
    }
    // Runs the dialog of device 1 with the script; the dialog's answer.
    int Run(std::function<void(kdx::DialogLogic&, ScriptedDialogControls&)> script) {
        // Just stores the script; it runs inside the Dp call below, when the module opens its
        // dialog. Captured references therefore stay valid, as Run returns after the dialog has
        // ended.
        ui_->ScriptDialog([script](kdx::DialogLogic& logic, ScriptedDialogControls& c) {
            script(logic, c);
            return IDOK;
        });
        // 77 is the argument the module must hand back to the callback, which makes its calls
        // recognisable.
        return Dp(DP_SETUP_DIALOG, 1, 0, reinterpret_cast<intptr_t>(&Callback), 77);
    }
    static void Select(kdx::DialogLogic& logic, ScriptedDialogControls& c, int id, int index) {
        // Setting the selection does not notify the dialog logic, so the message a real combo box
        // would send is passed on by hand.
        c.SetCurSel(id, index);
        logic.OnCommand(id, CBN_SELCHANGE, c);
    }
    static void Type(kdx::DialogLogic& logic, ScriptedDialogControls& c, int id, const std::string& text) {
        c.SetControlText(id, text);
        // One edit raises two notifications, and the logic gets both, as it would from a real edit
        // control.
        logic.OnCommand(id, EN_CHANGE, c);
        logic.OnCommand(id, EN_UPDATE, c);
    }

    // Declared before scoped_, which is initialised from it; members are built in order of
    // declaration.
    std::shared_ptr<kdx::testing::ScriptedUiServices> ui_ = std::make_shared<kdx::testing::ScriptedUiServices>();
    kdx::ScopedUiServices scoped_{ui_};
};

TEST_F(SetupDialog, ShowsTheCameraAndChangesTheRateShutterAndTriggerThroughIt) {
    Start({Mono()});
    Dp(DP_OPEN, 1);
    const int answer = Run([&](kdx::DialogLogic& logic, ScriptedDialogControls& c) {
        EXPECT_EQ(c.Items(Dialog::IDC_FRAME_RATE).size(), 10u);
        EXPECT_EQ(c.Items(Dialog::IDC_FRAME_RATE)[3], "250 fps");
        EXPECT_EQ(c.GetCurSel(Dialog::IDC_FRAME_RATE), 3);
        // The shutter list starts at the current rate, since an exposure cannot outlast its frame.
        // At 1000 fps it starts at 1/1000, which is why index 2 further down means 1/3000.
        EXPECT_EQ(c.Items(Dialog::IDC_SHUTTER).front(), "1/250 sec");
        EXPECT_EQ(c.GetCurSel(Dialog::IDC_SHUTTER), 0);
        EXPECT_EQ(c.Items(Dialog::IDC_RESOLUTION).size(), 7u);
        EXPECT_EQ(c.GetCurSel(Dialog::IDC_RESOLUTION), 0);
        EXPECT_EQ(c.Items(Dialog::IDC_TRIGGER)[3], "Random 1");
        EXPECT_FALSE(c.IsEnabled(Dialog::IDC_AFTER_EDIT));
        EXPECT_FALSE(c.IsEnabled(Dialog::IDC_COLOR_TEMP));  // monochrome
        EXPECT_FALSE(c.IsEnabled(Dialog::IDC_RED_EDIT));
        EXPECT_EQ(c.GetCurSel(Dialog::IDC_OUT2), 1);

        Select(logic, c, Dialog::IDC_FRAME_RATE, 5);  // 1000 fps
        EXPECT_EQ(Camera().FrameRate(), 1000u);
        EXPECT_EQ(c.Items(Dialog::IDC_RESOLUTION).front(), "256x240");
        EXPECT_EQ(c.Text(Dialog::IDC_RESOLUTION), "256x240");
        Select(logic, c, Dialog::IDC_SHUTTER, 2);  // 1/3000
        EXPECT_EQ(Camera().ShutterCode(), 7u);
        Select(logic, c, Dialog::IDC_GAIN, 4);
        EXPECT_EQ(Camera().Gain(), 5u);

        Select(logic, c, Dialog::IDC_TRIGGER, 6);  // manual
        EXPECT_TRUE(c.IsEnabled(Dialog::IDC_AFTER_EDIT));
        const int frames = c.ScrollRange(Dialog::IDC_AFTER_SLIDER).second;
        EXPECT_GT(frames, 100);
        Type(logic, c, Dialog::IDC_AFTER_EDIT, "100");
        // The slider runs backwards: its position is the top of the range minus the frames after
        // the trigger, so 100 frames sit at frames - 100 and position frames - 40 shows as 40.
        EXPECT_EQ(c.GetScrollPos(Dialog::IDC_AFTER_SLIDER), frames - 100);
        c.SetScrollPos(Dialog::IDC_AFTER_SLIDER, frames - 40);
        logic.OnHScroll(Dialog::IDC_AFTER_SLIDER, SB_ENDSCROLL, 0, c);
        EXPECT_EQ(c.Text(Dialog::IDC_AFTER_EDIT), "40");
    });
    EXPECT_EQ(answer, 1);
    EXPECT_EQ(ui_->LastDialogSetup().templateId, 101);
    EXPECT_EQ(ui_->LastDialogSetup().caption, "QUILLOX-PCI 10K");
    // The count is the typed 100, although the slider was moved to 40 afterwards: the end of a
    // scroll changed the text and not the setting. The move and the gain change made no callback
    // either.
    EXPECT_EQ(Get(CP_TRIGGER_MODE), 0x4000000 | 100);
    // Rate, shutter, trigger and the after-trigger count each told the caller.
    EXPECT_EQ(g_callbacks, (std::vector<int32_t>{77, 77, 77, 77}));
}

TEST_F(SetupDialog, TheUserColourBalanceIsEditedWithinItsRange) {
    Start({Colour()});
    Dp(DP_OPEN, 1);
    Run([&](kdx::DialogLogic& logic, ScriptedDialogControls& c) {
        EXPECT_TRUE(c.IsEnabled(Dialog::IDC_COLOR_TEMP));
        EXPECT_EQ(c.GetCurSel(Dialog::IDC_COLOR_TEMP), 0);
        EXPECT_FALSE(c.IsEnabled(Dialog::IDC_RED_EDIT));
        EXPECT_EQ(c.Text(Dialog::IDC_RED_EDIT), "");

        Select(logic, c, Dialog::IDC_COLOR_TEMP, 2);  // user
        EXPECT_TRUE(c.IsEnabled(Dialog::IDC_RED_EDIT));
        EXPECT_EQ(c.Text(Dialog::IDC_RED_EDIT), "20");  // the 5100K gains become the user's
        Type(logic, c, Dialog::IDC_RED_EDIT, "40");
        EXPECT_EQ(c.GetScrollPos(Dialog::IDC_RED_SLIDER), 40);
        Type(logic, c, Dialog::IDC_BLUE_EDIT, "99");
        // An entry above the range is pulled back to 63, the highest gain a user's setting may
        // hold.
        EXPECT_EQ(c.Text(Dialog::IDC_BLUE_EDIT), "63");
        c.SetScrollPos(Dialog::IDC_RED_SLIDER, 24);
        logic.OnHScroll(Dialog::IDC_RED_SLIDER, SB_ENDSCROLL, 0, c);
        EXPECT_EQ(c.Text(Dialog::IDC_RED_EDIT), "24");
    });
    // Red is the typed 40 and not the slider's 24, the untouched middle gain keeps its 18, and
    // blue is the limited 63.
    EXPECT_EQ(Get(CP_COLOR_TEMPERATURE), 2 << 24 | 40 << 16 | 18 << 8 | 63);
}

TEST_F(SetupDialog, WithoutUserInterfaceServicesNothingIsShown) {
    Start({Mono()});
    // Replaces the scripted services until the end of the test. Device 1 then answers 1 without a
    // dialog, while device 2 is still refused because it names no board.
    kdx::ScopedUiServices none(nullptr);
    EXPECT_EQ(Dp(DP_SETUP_DIALOG, 1, 0, 0, 0), 1);
    EXPECT_EQ(Dp(DP_SETUP_DIALOG, 2, 0, 0, 0), DP_RESULT_UNSUPPORTED);
}

}  // namespace
}  // namespace early_test
