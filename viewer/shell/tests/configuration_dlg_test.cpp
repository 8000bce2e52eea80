// The Configuration dialog run from the main window's command, headless:
// its controls driven by id through a scripted modal run, what OK stores,
// the restart message, the IP Address Register hand-over and the divided
// AVI setting the cameras get.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QPushButton>

#include "camera_control/tests/scripted_camera_fixture.h"
#include "driver_api/driver_proc.h"
#include "recording_container/zvc_data_from_camera.h"
#include "viewer/shell/configuration_dlg.h"
#include "viewer/shell/kdx_app.h"
#include "viewer/shell/kit_combo.h"
#include "viewer/shell/main_frame.h"
#include "viewer/shell/qt_ui_services.h"
#include "viewer/shell/tests/app_test_support.h"
#include "viewer/shell/tests/scripted_app.h"
#include "viewer/shell/ui_services.h"

namespace {

using kdx::test::AppEnvironment;
using kdx::viewer::DataComboBox;
using kdx::viewer::IDCANCEL;
using kdx::viewer::IDOK;
namespace cmd = kdx::viewer::cmd;


template <class T>
T* Control(QDialog& dialog, int id) {
    T* control = dialog.findChild<T*>(QString::number(id));
    EXPECT_NE(control, nullptr) << id;
    return control;
}

// A user's pick in a combo box.
void Pick(QDialog& dialog, int id, int index) {
    // SetCurSel alone does not count as a pick: Qt emits activated for a user's choice only, so it
    // is emitted by hand here.
    DataComboBox* combo = Control<DataComboBox>(dialog, id);
    combo->SetCurSel(index);
    emit combo->activated(index);
}

// Takes the place of the register dialog: Run reports acceptance at once, and GetValues returns a
// list that differs from the one handed in.
class ScriptedRegister : public kdx::viewer::IpAddressRegister {
public:
    void LoadAddressBook() override {}
    void SetValues(const kdx::viewer::NetDetectionSettings& net) override { given = net; }
    bool Run() override { return true; }
    kdx::viewer::NetDetectionSettings GetValues() const override {
        // Starting from the given values leaves the fields not set below as the dialog handed them
        // over.
        kdx::viewer::NetDetectionSettings back = given;
        back.maxDevices = 3;
        back.addressCount = 1;
        back.addresses[0] = 0x7F000002;
        back.baseAddress = 0x7F000000;
        return back;
    }
    kdx::viewer::NetDetectionSettings given;
};

class ConfigurationDialog : public testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running on an application that did not
    // start.
    void SetUp() override { ASSERT_TRUE(running_.started); }
    // The parameter is a plain function pointer, so a lambda passed here can't capture anything.
    void Store(void (*edit)(KdxSettings&)) { running_.Store(edit); }

    // Members are built in this order: the environment must exist before the application starts,
    // and the references below need running_ to be there already. Moving them would break the
    // start or bind to an object not yet built.
    AppEnvironment env_;
    kdx::test::ScriptedApp running_;
    CKDXApp& app_ = running_.app;
    CMainFrame* frame_ = running_.frame;
    std::shared_ptr<kdx::viewer::ScriptedModalRunner>& runner_ = running_.runner;
    std::shared_ptr<kdx::viewer::ScriptedMessageBox>& boxes_ = running_.boxes;
};

TEST_F(ConfigurationDialog, AviDivideIsReplacedOnlyWhenPicked) {
    Store([](KdxSettings& s) { s.AviDivide = 3; });
    runner_->Then([](QDialog& dialog) {
        // The stored 3 is shown as row 0, the same row that stores 0 when it is picked. OK without
        // a pick therefore has to leave 3 alone, or just opening and closing the dialog would
        // change the setting.
        EXPECT_EQ(Control<DataComboBox>(dialog, 1046)->GetCurSel(), 0);
        return IDOK;
    });
    // Execute returns only when the dialog has ended, so the step must be queued before it.
    ASSERT_TRUE(frame_->Router().Execute(cmd::kConfiguration));
    EXPECT_EQ(app_.GetSettings().AviDivide, 3);

    runner_->Then([](QDialog& dialog) {
        Pick(dialog, 1046, 0);
        return IDOK;
    });
    ASSERT_TRUE(frame_->Router().Execute(cmd::kConfiguration));
    // Picking the row that was already shown counts as a choice and now stores its 0.
    EXPECT_EQ(app_.GetSettings().AviDivide, 0);
    EXPECT_EQ(runner_->Runs(), std::vector<std::string>({"163", "163"}));
    EXPECT_TRUE(boxes_->Boxes().empty());
}

TEST_F(ConfigurationDialog, RestartMessageForTheCameraDeviceNotForACursorColour) {
    Store([](KdxSettings& s) {
        s.CameraDevice = 1;
        s.CursorColorNormal = 0;
        s.MemoryPlayMode = 0;
    });
    // Replaces the colour picker, which would otherwise wait for a user. The colour goes back
    // through the reference, and true stands for a confirmed choice.
    frame_->SetColorChooser([](int32_t& colour) {
        colour = 0x00123456;
        return true;
    });
    runner_->Then([](QDialog& dialog) {
        Control<QPushButton>(dialog, 1271)->click();
        // QAbstractButton finds the control whatever kind of button it is; the click chooses
        // memory play mode 2.
        Control<QAbstractButton>(dialog, 1059)->click();
        return IDOK;
    });
    ASSERT_TRUE(frame_->Router().Execute(cmd::kConfiguration));
    EXPECT_EQ(app_.GetSettings().CursorColorNormal, 0x00123456);
    EXPECT_EQ(app_.GetSettings().MemoryPlayMode, 2);
    // Two settings have changed and neither waits for the next start, so no message may appear.
    EXPECT_TRUE(boxes_->Boxes().empty());

    runner_->Then([](QDialog& dialog) {
        // Gigabit Ethernet.
        Pick(dialog, 1045, 9);
        dialog.accept();
        return IDOK;
    });
    ASSERT_TRUE(frame_->Router().Execute(cmd::kConfiguration));
    // The row and the stored value are different numbers: row 9 stores 160. The change from 1 to
    // 160 is what raises the message.
    EXPECT_EQ(app_.GetSettings().CameraDevice, 160);
    ASSERT_EQ(boxes_->Boxes().size(), 1u);
    EXPECT_EQ(boxes_->Boxes()[0].text, "Changed setup becomes effective from next KDX startup.");
}

TEST_F(ConfigurationDialog, CancelKeepsTheSettings) {
    Store([](KdxSettings& s) { s.SaveOverWriteCheck = 0; });
    runner_->Then([](QDialog& dialog) {
        // The box is ticked before cancelling, so a dialog that stored changes as they happen
        // would leave 1 behind.
        Control<QCheckBox>(dialog, 1176)->setChecked(true);
        return IDCANCEL;
    });
    ASSERT_TRUE(frame_->Router().Execute(cmd::kConfiguration));
    EXPECT_EQ(app_.GetSettings().SaveOverWriteCheck, 0);
}

TEST_F(ConfigurationDialog, IpAddressRegisterHandsItsListBack) {
    // The application's own register opens from the Setup button; cancelled,
    // it hands nothing back.
    runner_->Then([this](QDialog& dialog) {
        EXPECT_TRUE(Control<QPushButton>(dialog, 1270)->isEnabled());
        // The step for the inner dialog is queued from inside the outer one. It must come before
        // the click, which opens the register and runs it to its end before returning.
        runner_->Then([](QDialog&) { return IDCANCEL; });
        Control<QPushButton>(dialog, 1270)->click();
        return IDCANCEL;
    });
    frame_->Router().Execute(cmd::kConfiguration);
    // Runs are listed in the order they started: the Configuration dialog, then the register
    // opened from it.
    ASSERT_EQ(runner_->Runs().size(), 2u);
    EXPECT_EQ(runner_->Runs()[1], "IP Address Register");

    // From here on the frame makes the scripted register instead of the application's own, so the
    // click needs no second step in the runner.
    frame_->SetIpAddressRegisterFactory([] { return std::make_unique<ScriptedRegister>(); });
    runner_->Then([](QDialog& dialog) {
        Control<QPushButton>(dialog, 1270)->click();
        dialog.accept();
        return IDOK;
    });
    ASSERT_TRUE(frame_->Router().Execute(cmd::kConfiguration));
    // The limit of 3 differs from the single address, so mixing up the two fields would show.
    EXPECT_EQ(app_.GetNetDetection().maxDevices, 3);
    EXPECT_EQ(app_.GetNetDetection().addressCount, 1);
    EXPECT_EQ(app_.GetNetDetection().addresses[0], 0x7F000002u);
    EXPECT_EQ(app_.GetNetDetection().baseAddress, 0x7F000000u);
    // One box over both runs: the accepted list raises a message.
    EXPECT_EQ(boxes_->Boxes().size(), 1u);
}

// Has no running application of its own, unlike ConfigurationDialog: the scripted cameras must be
// set up before the start, so each test does that first and then builds its ScriptedApp.
class ConfigurationCameras : public camtest::ScriptedModuleTest {
protected:
    AppEnvironment env_;
};

TEST_F(ConfigurationCameras, OkGivesEveryCameraTheDividedAviSetting) {
    camtest::VirtualClockDriver clock;
    scripted::Reset(2);
    kdx::test::ScriptedApp running;
    ASSERT_TRUE(running.started);
    CKDXApp& app = running.app;
    auto& runner = running.runner;
    running.Store([](KdxSettings& s) { s.AviDivide = 3; });
    // OK without a pick keeps the stored 3, and the cameras are still given the setting.
    runner->Then([](QDialog&) { return IDOK; });
    ASSERT_TRUE(app.GetMainFrame()->Router().Execute(cmd::kConfiguration));
    for (int n = 1; n <= 2; ++n) {
        // The cameras take the setting as a switch and a size: 3 becomes divide on with a border
        // of 1073741824 bytes, which is 1 GiB.
        EXPECT_EQ(app.GetCamera(n)->GetAviDivide(), 1) << n;
        EXPECT_EQ(app.GetCamera(n)->GetAviDivideBorder(), 1073741824LL) << n;
    }
    runner->Then([](QDialog& dialog) {
        Pick(dialog, 1046, 0);
        return IDOK;
    });
    ASSERT_TRUE(app.GetMainFrame()->Router().Execute(cmd::kConfiguration));
    // A setting of 0 becomes divide off.
    EXPECT_EQ(app.GetCamera(2)->GetAviDivide(), 0);
}

TEST_F(ConfigurationDialog, OkGivesEveryOpenViewerTheDividedAviSetting) {
    Store([](KdxSettings& s) { s.AviDivide = 0; });
    for (int i = 0; i < 2; ++i) ASSERT_TRUE(frame_->NewViewerFrame(FALSE));
    ASSERT_EQ(frame_->GetViewerCount(), 2);
    // The recording is looked up on each call by a viewer number that counts from 1, so no pointer
    // is kept across the dialog runs.
    const auto recording = [this](int n) { return frame_->GetViewerFrame(n)->GetRecording(); };
    ASSERT_TRUE(recording(1) && recording(2));
    // Dividing is off before the first dialog, so the 1 found later must come from OK.
    ASSERT_EQ(recording(2)->GetAviDivide(), 0);

    // "2GByte border ( AVI 1.0 )": the viewers' saves divide at 2 GiB.
    runner_->Then([](QDialog& dialog) {
        Pick(dialog, 1046, 1);
        return IDOK;
    });
    ASSERT_TRUE(frame_->Router().Execute(cmd::kConfiguration));
    // Row 1 stores the setting 2, which the recordings receive as divide on with 2147483648 bytes.
    // That is one more than a signed 32-bit number can hold, hence the LL below.
    ASSERT_EQ(app_.GetSettings().AviDivide, 2);
    for (int n = 1; n <= 2; ++n) {
        EXPECT_EQ(recording(n)->GetAviDivide(), 1) << n;
        EXPECT_EQ(recording(n)->GetAviDivideBorder(), 2147483648LL) << n;
    }
    // Cancel changes nothing; "No limit" turns dividing off and leaves the
    // border as it was.
    runner_->Then([](QDialog& dialog) {
        Pick(dialog, 1046, 0);
        return IDCANCEL;
    });
    ASSERT_TRUE(frame_->Router().Execute(cmd::kConfiguration));
    // The cancelled pick of row 0 would have turned this to 0.
    EXPECT_EQ(recording(1)->GetAviDivide(), 1);
    runner_->Then([](QDialog& dialog) {
        Pick(dialog, 1046, 0);
        return IDOK;
    });
    ASSERT_TRUE(frame_->Router().Execute(cmd::kConfiguration));
    for (int n = 1; n <= 2; ++n) {
        EXPECT_EQ(recording(n)->GetAviDivide(), 0) << n;
        EXPECT_EQ(recording(n)->GetAviDivideBorder(), 2147483648LL) << n;
    }
}

TEST_F(ConfigurationCameras, SpecialSetupCancelStoresTheUnchangedValueInEveryCamera) {
    camtest::VirtualClockDriver clock;
    scripted::Reset(2);
    kdx::test::ScriptedApp running;
    ASSERT_TRUE(running.started);
    CKDXApp& app = running.app;
    auto& runner = running.runner;
    running.Store([](KdxSettings& s) { s.TriggerSymbolOnAVI = 1; });
    // The cameras are set to differ from the stored 1 on purpose; otherwise the check after Cancel
    // could not tell whether anything was written to them.
    app.GetCamera(1)->SetEnableTriggerSymbolOnAVI(0);
    app.GetCamera(2)->SetEnableTriggerSymbolOnAVI(0);
    runner->Then([](QDialog& dialog) {
        Control<QCheckBox>(dialog, 1107)->setChecked(false);
        return IDCANCEL;
    });
    ASSERT_TRUE(app.GetMainFrame()->Router().Execute(cmd::kSpecialSetup));
    EXPECT_EQ(app.GetSettings().TriggerSymbolOnAVI, 1);
    // Cancel drops the cleared check box but still hands out the stored setting, so both cameras
    // go from 0 to 1.
    EXPECT_EQ(app.GetCamera(1)->GetEnableTriggerSymbolOnAVI(), 1);
    EXPECT_EQ(app.GetCamera(2)->GetEnableTriggerSymbolOnAVI(), 1);

    runner->Then([](QDialog& dialog) {
        Control<QCheckBox>(dialog, 1107)->setChecked(false);
        dialog.accept();
        return IDOK;
    });
    ASSERT_TRUE(app.GetMainFrame()->Router().Execute(cmd::kSpecialSetup));
    EXPECT_EQ(app.GetSettings().TriggerSymbolOnAVI, 0);
    // After OK the cleared box is both the stored setting and the cameras' value.
    EXPECT_EQ(app.GetCamera(2)->GetEnableTriggerSymbolOnAVI(), 0);
}

TEST_F(ConfigurationCameras, DeviceInformationListsEveryCamera) {
    camtest::VirtualClockDriver clock;
    scripted::Reset(2);
    // The ID is set before the application starts. The 7 is listed with two digits, as "07".
    scripted::Camera(2).Property(CP_CAMERA_ID, 7);
    // A long name: its line still reads whole.
    scripted::Camera(2).DeviceName("High-Speed Colour Camera Model 2000 with Long Name");
    kdx::test::ScriptedApp running;
    ASSERT_TRUE(running.started);
    CKDXApp& app = running.app;
    auto& runner = running.runner;
    std::string list;
    std::string connection;
    // The texts are copied out while the dialog exists and checked after the run has ended.
    runner->Then([&](QDialog& dialog) {
        auto* edit = Control<QPlainTextEdit>(dialog, 1041);
        list = edit->toPlainText().toStdString();
        connection = Control<QLabel>(dialog, 1102)->text().toStdString();
        // As shown: each camera's line on one line of the box, all of it
        // in view without scrolling sideways.
        dialog.show();
        // Line counts and the viewport width mean something only once the box has its real size,
        // so the test waits until the window is shown.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        const QTextDocument* document = edit->document();
        for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
            // An empty line has no text to measure.
            if (block.text().isEmpty()) continue;
            // More than one layout line would mean that the text was wrapped.
            EXPECT_EQ(block.layout()->lineCount(), 1) << block.text().toStdString();
            // Measures the text against the visible width directly; the scroll bar check after the
            // loop covers the box as a whole.
            EXPECT_LE(edit->fontMetrics().horizontalAdvance(block.text()), edit->viewport()->width())
                << block.text().toStdString();
        }
        EXPECT_EQ(edit->horizontalScrollBar()->maximum(), 0);
        dialog.hide();
        return IDOK;
    });
    ASSERT_TRUE(app.GetMainFrame()->Router().Execute(cmd::kDeviceInformation));
    EXPECT_FALSE(connection.empty());
    // The blank before the name and the quote after it tie the match to a camera's line in the
    // list, not to the name alone.
    EXPECT_NE(list.find(" cam_001 '"), std::string::npos) << list;
    EXPECT_NE(list.find(" cam_002 '"), std::string::npos) << list;
    EXPECT_NE(list.find("ID No. 07"), std::string::npos) << list;
}

}  // namespace
