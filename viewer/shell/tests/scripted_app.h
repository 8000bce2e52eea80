// A started viewer whose modal dialogs and message boxes are answered by
// scripts; it is ended when the object goes.
#pragma once

#include <functional>
#include <memory>

#include "viewer/shell/kdx_app.h"
#include "viewer/shell/main_frame.h"
#include "viewer/shell/qt_ui_services.h"
#include "viewer/shell/ui_services.h"

namespace kdx::test {

class ScriptedApp {
public:
    ScriptedApp() : app(argc_, argv_) {
        started = app.Start();
        if (!started) return;
        frame = app.GetMainFrame();
        frame->SetModalRunner(runner);
        app.SetMessageBoxes(boxes);
    }
    ~ScriptedApp() {
        if (started) app.ExitInstance();
    }
    ScriptedApp(const ScriptedApp&) = delete;
    ScriptedApp& operator=(const ScriptedApp&) = delete;

    // Changes the application's settings record.
    void Store(const std::function<void(KdxSettings&)>& edit) {
        KdxSettings settings = app.GetSettings();
        edit(settings);
        app.SetSettings(settings);
    }

    std::shared_ptr<viewer::ScriptedModalRunner> runner = std::make_shared<viewer::ScriptedModalRunner>();
    std::shared_ptr<viewer::ScriptedMessageBox> boxes = std::make_shared<viewer::ScriptedMessageBox>();
    CKDXApp app;
    bool started = false;
    CMainFrame* frame = nullptr;

private:
    inline static int argc_ = 1;
    inline static char name_[] = "KDX";
    inline static char* argv_[] = {name_, nullptr};
};

}  // namespace kdx::test
