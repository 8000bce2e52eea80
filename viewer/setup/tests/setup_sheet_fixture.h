// The real Detailed Setup sheet behind the camera window's apply path: the
// camera window offscreen over scripted cameras, the sheet installed as its
// Detailed Setup service, and its modal run scripted.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QApplication>
#include <QTabBar>

#include "viewer/camera/tests/support/camera_apply_fixture.h"
#include "viewer/setup/more_setup_dlg.h"
#include "viewer/setup/prop_camera_setup.h"
#include "viewer/shell/control_id.h"
#include "viewer/shell/kit_combo.h"
#include "viewer/shell/kit_property_sheet.h"
#include "viewer/shell/qt_ui_services.h"

namespace kdx::viewer::test {

class SetupSheetTest : public CameraApplyTest {
protected:
    void TearDown() override {
        factory_.reset();
        CameraApplyTest::TearDown();
    }
    // Opens the cameras and puts the real sheet behind the frame.
    template <class SetUp>
    void OpenCameras(int count, SetUp setUp) {
        OpenScripted(count, setUp);
        factory_ = std::make_unique<MoreSetupFactory>(Context(), modal_, &area_);
        services_.detailedSetup = factory_.get();
        Frame().SetApplyServices(services_);
    }
    // What the camera window hands the sheet, with page timers that fire
    // when a test says so.
    SetupContext Context() { return SetupContext{&Frame(), host_.get(), nullptr, nullptr, &pageTimers_}; }
    // Opens the sheet as the camera window does (camera 0: all cameras);
    // `script` works the shown sheet and gives its result.
    void RunSheet(int camera, std::function<int(CKDXMoreSetupDlg&)> script) {
        modal_.Then([script = std::move(script)](QDialog& d) { return script(static_cast<CKDXMoreSetupDlg&>(d)); });
        if (camera == 0) Frame().ApplyCameraParameterAll(0, 0);
        else Frame().ApplyCameraParameter(camera, 0, 0);
        Pump();
    }
    template <class T>
    static T* Control(QWidget* root, int id) {
        T* control = FindControl<T>(root, id);
        EXPECT_TRUE(control) << "control " << id;
        return control;
    }
    // Picks the entry carrying `data` as the user does.
    static void Choose(QWidget* root, int id, int data) {
        auto* combo = Control<DataComboBox>(root, id);
        if (!combo) return;
        const int item = combo->FindItemData(data);
        ASSERT_GE(item, 0) << "entry " << data;
        combo->setCurrentIndex(item);
        emit combo->activated(item);
    }
    static void Click(QWidget* root, int id) {
        if (auto* b = Control<QAbstractButton>(root, id)) b->click();
    }
    static std::vector<std::string> Titles(CKDXMoreSetupDlg& d) {
        std::vector<std::string> out;
        for (int i = 0; i < d.GetPageCount(); ++i)
            out.push_back(d.Sheet()->TabBar()->tabText(i).toStdString());
        return out;
    }
    std::vector<std::string> BoxTexts() const {
        std::vector<std::string> out;
        for (const auto& b : host_->boxes.Boxes()) out.push_back(b.text);
        return out;
    }

    ScriptedModalRunner modal_;
    ManualTimers pageTimers_;
    std::unique_ptr<MoreSetupFactory> factory_;
};

}  // namespace kdx::viewer::test
