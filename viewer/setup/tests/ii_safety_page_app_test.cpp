// The SAFETY page of the I.I. options sheet in the running application over
// a scripted camera with an intensifier (64 x 32 pixels): the area edges
// typed into their edits, clamped and stored, handed to the camera window
// and, with the intensifier powered, to the camera by Prev and OK; Cancel
// takes them back. The page's area controls sit in their groups. Esc and
// the close box cancel as the Cancel button does; a closing sheet applies
// no edit's text again, except that OK takes an edit still being typed.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>

#include "camera_control/tests/scripted_camera_fixture.h"
#include "driver_api/driver_proc.h"
#include "viewer/setup/ii_control_bar.h"
#include "viewer/setup/ii_options_dlg.h"
#include "viewer/setup/ii_safety_page_logic.h"
#include "viewer/setup/tests/aux_device_app_support.h"
#include "viewer/shell/control_id.h"
#include "viewer/shell/kdx_app.h"
#include "viewer/shell/kit_property_sheet.h"
#include "viewer/shell/main_frame.h"
#include "viewer/shell/qt_ui_services.h"
#include "viewer/shell/tests/app_test_support.h"
#include "viewer/shell/tests/scripted_app.h"

namespace {

using kdx::test::AppEnvironment;
using kdx::test::ProcessEventsUntil;
using namespace kdx::viewer;

// Replaces the edit's text key by key, as a user types it (the edit's
// digit filter applies).
void Type(QLineEdit* edit, const QString& text) {
    edit->selectAll();
    QKeyEvent erase(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
    QCoreApplication::sendEvent(edit, &erase);
    for (QChar ch : text) {
        QKeyEvent press(QEvent::KeyPress, ch.toUpper().unicode(), Qt::NoModifier, QString(ch));
        QCoreApplication::sendEvent(edit, &press);
    }
}

// Gives the edit the keyboard focus in its active window, as a click into
// it does, so the sheet's hiding takes the focus away from it.
void Focus(QLineEdit* edit) {
    QApplication::setActiveWindow(edit->window());
    edit->setFocus();
    QApplication::processEvents();
    EXPECT_TRUE(edit->hasFocus());
}

void Leave(QLineEdit* edit) {
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(edit, &out);
}

void PressEnter(QLineEdit* edit) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(edit, &press);
}

// Titles of the group boxes around a control, innermost first.
std::vector<std::string> Groups(QWidget* control) {
    std::vector<std::string> titles;
    for (QWidget* w = control ? control->parentWidget() : nullptr; w; w = w->parentWidget())
        if (auto* group = qobject_cast<QGroupBox*>(w)) titles.push_back(group->title().toStdString());
    return titles;
}

// The last area the camera module was given: left, top, right, bottom.
std::vector<int32_t> AreaAtCamera() {
    const auto calls = scripted::CallsOf(DP_SET_II_POWER_SAFETY);
    if (calls.empty() || calls.back().payload.size() != 10) return {};
    return {calls.back().payload.begin() + 6, calls.back().payload.end()};
}

class IISafetyPageAppTest : public camtest::ScriptedModuleTest {
protected:
    // Starts the viewer on an intensifier camera with the safety function
    // off and an empty stored area, and shows the I.I. bar.
    void Start() {
        scripted::Reset(1);
        kdx::test::ScriptIntensifierCamera(1);
        running_ = std::make_unique<kdx::test::ScriptedApp>();
        ASSERT_TRUE(running_->started);
        main_ = running_->app.GetMainFrame();
        ASSERT_TRUE(ProcessEventsUntil([this] { return main_->GetCameraFrame() != nullptr; }));
        bar_ = main_->GetIIControlBar();
        ASSERT_NE(bar_, nullptr);
        main_->ShowIIBar(1, true);
        running_->Store([](KdxSettings& s) {
            s.IIPowerEnable = 0;
            s.Area[0] = 0;
            s.AreaRect[0] = RECT{0, 0, 0, 0};
            s.AreaOffset[0] = POINT{0, 0};
            s.IIPowerSelectLine = 0;
        });
    }

    // Opens the options sheet from the bar, shows its SAFETY page and runs
    // `script` on it; the script's result closes the sheet.
    void OnSafetyPage(const std::function<int(CKDXIIOptionsDlg&)>& script) {
        running_->runner->Then([script](QDialog& d) {
            auto& sheet = static_cast<CKDXIIOptionsDlg&>(d);
            sheet.Sheet()->TabBar()->setCurrentIndex(2);
            EXPECT_EQ(sheet.Sheet()->GetActiveIndex(), 2);
            return script(sheet);
        });
        FindControl<QPushButton>(bar_, kIdIIOption)->click();
    }

    void TearDown() override {
        running_.reset();  // the viewer ends before its modules are released
        ScriptedModuleTest::TearDown();
    }

    // Opens the sheet on the GATING page instead.
    void OnGatingPage(const std::function<int(CKDXIIOptionsDlg&)>& script) {
        running_->runner->Then([script](QDialog& d) {
            auto& sheet = static_cast<CKDXIIOptionsDlg&>(d);
            sheet.Sheet()->TabBar()->setCurrentIndex(0);
            EXPECT_EQ(sheet.Sheet()->GetActiveIndex(), 0);
            return script(sheet);
        });
        FindControl<QPushButton>(bar_, kIdIIOption)->click();
    }

    RECT StoredArea() const { return running_->app.GetSettings().AreaRect[0]; }
    POINT StoredOffset() const { return running_->app.GetSettings().AreaOffset[0]; }

    AppEnvironment env_;
    camtest::VirtualClockDriver clock_;
    std::unique_ptr<kdx::test::ScriptedApp> running_;
    CMainFrame* main_ = nullptr;
    CKDXIIControlBar* bar_ = nullptr;
};

TEST_F(IISafetyPageAppTest, AreaControlsSitInTheirGroups) {
    Start();
    OnSafetyPage([](CKDXIIOptionsDlg& d) {
        auto* spec = FindControl<QCheckBox>(&d, kIdSafetyAreaSpec);
        EXPECT_EQ(spec->text(), "Specified Area");
        const std::vector<std::string> area{"Safety Area"}, line{"Change from Line", "Safety Area"};
        for (int id : {kIdSafetyAreaSpec, kIdSafetyAreaDisplay, kIdSafetyChangeMouse, kIdSafetyMoveMouse, kIdSafetyLeft,
                       kIdSafetyRightSpin, kIdSafetyTop, kIdSafetyBottom})
            EXPECT_EQ(Groups(FindControl<QWidget>(&d, id)), area) << id;
        EXPECT_EQ(Groups(FindControl<QWidget>(&d, kIdSafetySelectLine)), line);
        EXPECT_EQ(Groups(FindControl<QWidget>(&d, kIdSafetyLineWidth)), line);
        EXPECT_TRUE(Groups(FindControl<QWidget>(&d, kIdSafetyEnable)).empty());
        for (int id : {kIdSafetyLeft, kIdSafetyRight, kIdSafetyTop, kIdSafetyBottom})
            EXPECT_FALSE(FindControl<QLineEdit>(&d, id)->isReadOnly()) << id;
        FindControl<QPushButton>(&d, IDCANCEL)->click();
        return d.result();
    });
    EXPECT_EQ(running_->runner->Runs().size(), 1u);
}

TEST_F(IISafetyPageAppTest, TypedEdgesAreClampedStoredAndHandedToTheCamera) {
    Start();
    FindControl<QPushButton>(bar_, kIdIIPower)->click();
    ASSERT_TRUE(bar_->PowerOn());
    OnSafetyPage([this](CKDXIIOptionsDlg& d) {
        auto* left = FindControl<QLineEdit>(&d, kIdSafetyLeft);
        auto* right = FindControl<QLineEdit>(&d, kIdSafetyRight);
        auto* top = FindControl<QLineEdit>(&d, kIdSafetyTop);
        auto* bottom = FindControl<QLineEdit>(&d, kIdSafetyBottom);
        auto* prev = FindControl<QPushButton>(&d, kIdIIOptPrev);
        EXPECT_FALSE(left->isEnabled());  // the safety function is off
        FindControl<QCheckBox>(&d, kIdSafetyEnable)->click();
        FindControl<QCheckBox>(&d, kIdSafetyAreaSpec)->click();
        EXPECT_TRUE(left->isEnabled());
        EXPECT_TRUE(bottom->isEnabled());

        // Each edge applies when its edit is left or Enter is pressed, and
        // is stored at once.
        Type(right, "40");
        EXPECT_EQ(StoredArea().right, 0) << "nothing applies while typing";
        Leave(right);
        Type(left, "10");
        Leave(left);
        Type(bottom, "30");
        Leave(bottom);
        Type(top, "5");
        PressEnter(top);
        RECT r = StoredArea();
        EXPECT_EQ((std::vector<LONG>{r.left, r.top, r.right, r.bottom}), (std::vector<LONG>{10, 5, 40, 30}));
        EXPECT_TRUE(prev->isEnabled());

        // Out of range: clamped to the sensor, or one pixel short of the
        // opposite edge; the edit shows the clamped value.
        Type(right, "100");
        PressEnter(right);
        EXPECT_EQ(right->text(), "64");
        Type(left, "70");
        Leave(left);
        EXPECT_EQ(left->text(), "63");
        Type(bottom, "99");
        Leave(bottom);
        EXPECT_EQ(bottom->text(), "32");
        Type(top, "");  // an empty edge gets its value back
        Leave(top);
        EXPECT_EQ(top->text(), "5");
        r = StoredArea();
        EXPECT_EQ((std::vector<LONG>{r.left, r.top, r.right, r.bottom}), (std::vector<LONG>{63, 5, 64, 32}));

        // Prev reads edges still being typed and hands them to the camera
        // window (which stores the read-out offset) and the camera.
        Type(left, "12");
        Type(top, "8");
        prev->click();
        r = StoredArea();
        EXPECT_EQ((std::vector<LONG>{r.left, r.top, r.right, r.bottom}), (std::vector<LONG>{12, 8, 64, 32}));
        EXPECT_EQ(StoredOffset().x, 12);
        EXPECT_EQ(StoredOffset().y, 8);
        EXPECT_EQ(AreaAtCamera(), (std::vector<int32_t>{12, 8, 64, 32}));
        EXPECT_FALSE(prev->isEnabled());

        // OK does the same with what was typed last.
        Type(left, "20");
        Type(right, "50");
        FindControl<QPushButton>(&d, IDOK)->click();
        return d.result();
    });
    ASSERT_EQ(running_->runner->Runs().size(), 1u);
    const RECT r = StoredArea();
    EXPECT_EQ((std::vector<LONG>{r.left, r.top, r.right, r.bottom}), (std::vector<LONG>{20, 8, 50, 32}));
    EXPECT_EQ(StoredOffset().x, 20);
    EXPECT_EQ(AreaAtCamera(), (std::vector<int32_t>{20, 8, 50, 32}));
    const KdxSettings s = running_->app.GetSettings();
    EXPECT_EQ(s.IIPowerEnable, 1);
    EXPECT_EQ(s.Area[0], 1);
}

TEST_F(IISafetyPageAppTest, CancelTakesTypedEdgesBack) {
    Start();
    running_->Store([](KdxSettings& s) {
        s.IIPowerEnable = 1;
        s.Area[0] = 1;
        s.AreaRect[0] = RECT{4, 4, 20, 20};
    });
    OnSafetyPage([this](CKDXIIOptionsDlg& d) {
        auto* left = FindControl<QLineEdit>(&d, kIdSafetyLeft);
        EXPECT_EQ(left->text(), "4");
        Type(left, "10");
        Leave(left);
        EXPECT_EQ(StoredArea().left, 10);
        auto* top = FindControl<QLineEdit>(&d, kIdSafetyTop);
        Type(top, "9");
        FindControl<QPushButton>(&d, IDCANCEL)->click();
        Leave(top);  // the closing sheet loses the focus: nothing is stored again
        return d.result();
    });
    const RECT r = StoredArea();
    EXPECT_EQ((std::vector<LONG>{r.left, r.top, r.right, r.bottom}), (std::vector<LONG>{4, 4, 20, 20}));
}

std::vector<LONG> Edges(const RECT& r) { return {r.left, r.top, r.right, r.bottom}; }

// Esc and the window's close box end the sheet as Cancel: the gate values
// Prev sent are sent back, the safety values and the area come back from
// when the sheet opened, and the edit being typed is not applied.
TEST_F(IISafetyPageAppTest, EscAndTheCloseBoxCancel) {
    Start();
    FindControl<QPushButton>(bar_, kIdIIPower)->click();
    ASSERT_TRUE(bar_->PowerOn());
    running_->Store([](KdxSettings& s) {
        s.IIPowerEnable = 1;
        s.IIPowerBase = 3;
        s.Rate[0] = 20;
        s.Area[0] = 1;
        s.AreaRect[0] = RECT{4, 4, 20, 20};
    });
    const std::pair<const char*, std::function<void(CKDXIIOptionsDlg&, QLineEdit*)>> ways[] = {
        {"Esc",
         [](CKDXIIOptionsDlg&, QLineEdit* focused) {
             QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
             QCoreApplication::sendEvent(focused, &esc);  // the edit passes it on to the sheet
         }},
        {"close box", [](CKDXIIOptionsDlg& d, QLineEdit*) { d.close(); }},
    };
    for (const auto& [name, closeSheet] : ways) {
        SCOPED_TRACE(name);
        ASSERT_EQ(scripted::Camera(1).PropertyValue(CP_II_GATE_WIDTH), 1500);
        OnGatingPage([&](CKDXIIOptionsDlg& d) {
            // A new width previewed on the camera.
            auto* width = FindControl<QLineEdit>(&d, kIdGateWidth);
            EXPECT_EQ(width->text(), "1500");
            Focus(width);
            Type(width, "3000");
            PressEnter(width);
            FindControl<QPushButton>(&d, kIdIIOptPrev)->click();
            EXPECT_EQ(scripted::Camera(1).PropertyValue(CP_II_GATE_WIDTH), 3000);

            // A new edge stored, a new rate previewed, a base being typed.
            d.Sheet()->TabBar()->setCurrentIndex(2);
            auto* left = FindControl<QLineEdit>(&d, kIdSafetyLeft);
            EXPECT_EQ(left->text(), "4");
            Type(left, "10");
            Leave(left);
            EXPECT_EQ(StoredArea().left, 10);
            auto* rate = FindControl<QLineEdit>(&d, kIdSafetyAreaRate);
            Type(rate, "60");
            Leave(rate);
            FindControl<QPushButton>(&d, kIdIIOptPrev)->click();
            EXPECT_EQ(running_->app.GetSettings().Rate[0], 60);
            auto* base = FindControl<QLineEdit>(&d, kIdSafetyBase);
            Focus(base);
            Type(base, "40");

            closeSheet(d, base);
            EXPECT_FALSE(d.isVisible());
            Leave(base);  // and should the focus leave it only now
            return d.result();
        });
        ASSERT_EQ(running_->runner->Runs().size(), name == std::string("Esc") ? 1u : 2u);
        EXPECT_EQ(scripted::Camera(1).PropertyValue(CP_II_GATE_WIDTH), 1500);
        EXPECT_EQ(bar_->Logic().width, 1500u);
        const KdxSettings s = running_->app.GetSettings();
        EXPECT_EQ(Edges(s.AreaRect[0]), Edges(RECT{4, 4, 20, 20}));
        EXPECT_EQ(s.Rate[0], 20);
        EXPECT_EQ(s.IIPowerBase, 3);
    }
}

// Cancel with edits typed but not left: the sheet's hiding takes the focus
// from the edit being typed, and nothing of what was typed is stored over
// the settings Cancel restored.
TEST_F(IISafetyPageAppTest, CancelAppliesNoTypedEdit) {
    Start();
    running_->Store([](KdxSettings& s) {
        s.IIPowerEnable = 1;
        s.IIPowerBase = 3;
        s.Rate[0] = 20;
        s.Area[0] = 1;
        s.IIPowerSelectLine = 1;  // a full-height band 8 pixels wide
        s.IIPowerLineWidth = 8;
        s.AreaRect[0] = RECT{4, 0, 12, 32};
    });
    OnSafetyPage([this](CKDXIIOptionsDlg& d) {
        auto* lineWidth = FindControl<QLineEdit>(&d, kIdSafetyLineWidth);
        EXPECT_TRUE(lineWidth->isEnabled());
        EXPECT_EQ(lineWidth->text(), "8");
        Type(FindControl<QLineEdit>(&d, kIdSafetyBase), "30");
        Type(FindControl<QLineEdit>(&d, kIdSafetyAreaRate), "70");
        Type(FindControl<QLineEdit>(&d, kIdSafetyFactor1), "9");
        Focus(lineWidth);
        Type(lineWidth, "16");
        FindControl<QPushButton>(&d, IDCANCEL)->click();
        EXPECT_FALSE(d.isVisible());
        EXPECT_FALSE(lineWidth->hasFocus());
        for (int id : {kIdSafetyBase, kIdSafetyAreaRate, kIdSafetyFactor1, kIdSafetyLineWidth})
            Leave(FindControl<QLineEdit>(&d, id));
        return d.result();
    });
    ASSERT_EQ(running_->runner->Runs().size(), 1u);
    const KdxSettings s = running_->app.GetSettings();
    EXPECT_EQ(Edges(s.AreaRect[0]), Edges(RECT{4, 0, 12, 32}));
    EXPECT_EQ(s.IIPowerLineWidth, 8);
    EXPECT_EQ(s.IIPowerBase, 3);
    EXPECT_EQ(s.Rate[0], 20);
}

// OK takes what is being typed, as if the edit had been left first: a gate
// width beyond its range is clamped before it reaches the camera, and the
// safety values typed last are stored.
TEST_F(IISafetyPageAppTest, OkAppliesEditsBeingTyped) {
    Start();
    FindControl<QPushButton>(bar_, kIdIIPower)->click();
    ASSERT_TRUE(bar_->PowerOn());
    running_->Store([](KdxSettings& s) {
        s.IIPowerEnable = 1;
        s.IIPowerBase = 3;
        s.Rate[0] = 20;
        s.Area[0] = 1;
        s.IIPowerSelectLine = 1;
        s.IIPowerLineWidth = 8;
        s.AreaRect[0] = RECT{4, 0, 12, 32};
    });
    std::string shownWidth;
    OnSafetyPage([&](CKDXIIOptionsDlg& d) {
        Type(FindControl<QLineEdit>(&d, kIdSafetyBase), "30");
        Type(FindControl<QLineEdit>(&d, kIdSafetyAreaRate), "70");
        Type(FindControl<QLineEdit>(&d, kIdSafetyLineWidth), "16");
        d.Sheet()->TabBar()->setCurrentIndex(0);
        auto* width = FindControl<QLineEdit>(&d, kIdGateWidth);
        Focus(width);
        Type(width, "20000");  // the cycle is 10000 ns
        FindControl<QPushButton>(&d, IDOK)->click();
        EXPECT_FALSE(d.isVisible());
        shownWidth = width->text().toStdString();
        return d.result();
    });
    ASSERT_EQ(running_->runner->Runs().size(), 1u);
    EXPECT_NE(shownWidth, "20000");
    const int32_t sent = scripted::Camera(1).PropertyValue(CP_II_GATE_WIDTH);
    EXPECT_EQ(std::to_string(sent), shownWidth);
    EXPECT_LT(sent, 10000);
    EXPECT_EQ(bar_->Logic().width, static_cast<uint32_t>(sent));
    const KdxSettings s = running_->app.GetSettings();
    EXPECT_EQ(s.IIPowerBase, 30);
    EXPECT_EQ(s.Rate[0], 70);
    EXPECT_EQ(s.IIPowerLineWidth, 16);
    EXPECT_EQ(Edges(s.AreaRect[0]), Edges(RECT{4, 0, 20, 32}));
}

}  // namespace
