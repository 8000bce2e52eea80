// The IP Address Register dialog offscreen, run by the Configuration
// dialog's model and driven by control id.
#include "viewer/setup/ip_address_dlg.h"

#include <cstdlib>
#include <filesystem>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <gtest/gtest.h>

#include "platform/registry.h"
#include "tests/support/temp_folder.h"
#include "viewer/shell/configuration_model.h"
#include "viewer/shell/kit_list_view.h"
#include "viewer/shell/kdx_settings.h"
#include "viewer/shell/qt_ui_services.h"
#include "viewer/shell/ui_services.h"

namespace kdx::viewer {
namespace {

// Controls carry their decimal id as Qt object name, and the lookup also demands the requested
// class. A miss is reported with the id and yields null, so T must match the widget's real type.
template <class T>
T* Control(QDialog& dialog, int id) {
    T* control = dialog.findChild<T*>(QString::number(id));
    EXPECT_TRUE(control) << id;
    return control;
}

// Gives each test its own temporary folder for both the registry and the address files, plus a
// scripted modal runner and message box, so the dialog runs without a user.
class IpAddressDialog : public ::testing::Test {
protected:
    // The variable has to point into the folder before a dialog or RegKey is used.
    void SetUp() override {
        ::setenv("KDX_REGISTRY_DIR", (dir_ / "registry").c_str(), 1);
        std::filesystem::create_directories(dir_.Path());
    }
    // Points the registry at another path afterwards, so that later tests in the same process
    // don't pick up the values stored here.
    void TearDown() override { ::setenv("KDX_REGISTRY_DIR", (dir_ / "gone").c_str(), 1); }

    kdx::test::TempFolder dir_{"ipdlg"};
    ScriptedModalRunner runner_;
    ScriptedMessageBox boxes_;
};

TEST_F(IpAddressDialog, AddressesPickedInTheRegisterReachTheConfiguration) {
    NetDetectionSettings start;
    // The sign of maxDevices carries the mode: positive means detection with that many devices,
    // negative means the listed addresses are used.
    start.maxDevices = 2;  // detection on
    start.timeoutMs = 20000;
    ConfigurationModel config(KdxSettings{}, start);
    CKDXIpAddressDlg dialog(dir_.Path().string(), runner_, boxes_);
    // The script is only queued here. It runs when the model opens the dialog in
    // RunIpAddressRegister below, so it must be queued before that call.
    runner_.Then([&](QDialog& d) {
        EXPECT_TRUE(Control<QRadioButton>(d, 1274)->isChecked());
        EXPECT_EQ(Control<QLineEdit>(d, 1276)->text(), "2");
        EXPECT_FALSE(Control<QPushButton>(d, 1063)->isEnabled());
        // The time-out edit holds 3..30 seconds as it is typed.
        Control<QLineEdit>(d, 1284)->setText("2");
        EXPECT_EQ(Control<QLineEdit>(d, 1284)->text(), "3");
        Control<QLineEdit>(d, 1276)->setText("80");
        EXPECT_EQ(Control<QLineEdit>(d, 1276)->text(), "64");

        Control<QRadioButton>(d, 1275)->click();
        EXPECT_FALSE(Control<QLineEdit>(d, 1276)->isEnabled());
        EXPECT_TRUE(Control<QPushButton>(d, 1063)->isEnabled());
        // OK with no address in use: the dialog stays.
        Control<QPushButton>(d, 1)->click();
        EXPECT_EQ(boxes_.Boxes().size(), 1u);

        Control<QLineEdit>(d, 1272)->setText("192.168.0.10");
        Control<QPushButton>(d, 1063)->click();
        auto* rows = Control<DataListView>(d, 1279);
        EXPECT_EQ(rows->GetItemCount(), 1);
        EXPECT_EQ(rows->GetItemText(0, 0), "01");
        EXPECT_EQ(rows->GetItemText(0, 1), "192. 168. 000. 010");
        // Enter while the ID is being edited does not close the dialog.
        if (QWidget* editor = rows->LabelEditor()) {
            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QApplication::sendEvent(editor, &enter);
        }
        // The second Enter goes to the dialog itself. An accepted QDialog would report 1, so a
        // result of 0 shows that the key did not act as OK.
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(&d, &enter);
        EXPECT_EQ(d.result(), 0);
        EXPECT_EQ(rows->GetItemText(0, 0), "01");

        rows->SelectRow(0);
        // The button copies the selected register row into the list of addresses in use. A repeat
        // for the same address adds no second entry.
        Control<QPushButton>(d, 1280)->click();
        Control<QPushButton>(d, 1280)->click();  // not twice
        EXPECT_EQ(Control<QListWidget>(d, 1278)->count(), 1);

        Control<QRadioButton>(d, 1201)->click();
        EXPECT_TRUE(Control<QLineEdit>(d, 1481)->isEnabled());
        Control<QLineEdit>(d, 1481)->setText("1500");
        Control<QPushButton>(d, 1)->click();
        return d.result();
    });
    ASSERT_TRUE(config.RunIpAddressRegister(dialog));
    EXPECT_TRUE(config.Changed());
    // The typed 80 was held to 64, and choosing the address list stores that limit negated.
    EXPECT_EQ(config.Net().maxDevices, -64);
    ASSERT_EQ(config.Net().addressCount, 1);
    // The first octet is the highest byte: 192 = C0, 168 = A8, 0 = 00, 10 = 0A.
    EXPECT_EQ(config.Net().addresses[0], 0xC0A8000Au);

    RegKey key = RegKey::Open(HKEY_CURRENT_USER, "SOFTWARE\\TALVERN\\KDX\\DINTNET");
    // The link values go to the registry, whereas the addresses and time-out go to the file read
    // below. The typed 1500 is stored as 1498.
    ASSERT_TRUE(key);
    EXPECT_EQ(key.GetDword("PacketSize"), 1498u);
    EXPECT_EQ(key.GetDword("ConnectMode"), 1u);
    NetDetectionSettings back;
    // The return value is the number of addresses read. The time-out was raised from 2 to 3
    // seconds while typing, hence 3000 ms.
    ASSERT_EQ(ReadUseIpAddressList((dir_ / "UseIpAddressList.dat").string(), back), 1);
    EXPECT_EQ(back.maxDevices, -64);
    EXPECT_EQ(back.timeoutMs, 3000);

    // The register comes back at the next opening, numbered from 00, with
    // the stored link values shown.
    CKDXIpAddressDlg again(dir_.Path().string(), runner_, boxes_);
    // No model runs this dialog, so the test loads the register and hands over the values itself,
    // both before Run.
    again.LoadAddressBook();
    again.SetValues(config.Net());
    runner_.Then([](QDialog& d) {
        EXPECT_TRUE(Control<QRadioButton>(d, 1275)->isChecked());
        EXPECT_EQ(Control<DataListView>(d, 1279)->GetItemText(0, 0), "00");
        EXPECT_EQ(Control<DataListView>(d, 1279)->GetSelectedRow(), 0);
        EXPECT_TRUE(Control<QRadioButton>(d, 1201)->isChecked());
        // Shows the stored 1498 and not the 1500 typed in the first dialog, because the value is
        // read back from what was saved.
        EXPECT_EQ(Control<QLineEdit>(d, 1481)->text(), "1498");
        return IDCANCEL;
    });
    // Run reports true only for a confirmed dialog, and the script ended this one with IDCANCEL.
    EXPECT_FALSE(again.Run());
}

}  // namespace
}  // namespace kdx::viewer
