// The viewer's forms of the user-interface services the libraries call
// (platform/ui_services.h): their progress window is a Qt dialog made of the
// same parts as the set-up progress dialog, their question box goes through
// the viewer's message-box service, and their window ids reach the widgets
// the viewer registers for them.
#pragma once

#include <map>
#include <memory>

#include <QPointer>

#include "platform/ui_services.h"
#include "viewer/shell/ui_services.h"

class QWidget;

namespace kdx::viewer {

class QtPlatformUiServices : public kdx::UiServices {
public:
    explicit QtPlatformUiServices(std::shared_ptr<MessageBoxService> messageBoxes);

    // The widget behind a window id (the main window, a camera window). An
    // id without a widget counts as enabled and parents nothing.
    void RegisterWindow(HWND hwnd, QWidget* widget);
    void UnregisterWindow(HWND hwnd);
    // The message-box service the questions go through from now on; called
    // on the user-interface thread, the only one that shows them.
    void SetMessageBoxes(std::shared_ptr<MessageBoxService> messageBoxes);

    std::unique_ptr<kdx::ProgressWindow> CreateProgressWindow(const kdx::ProgressWindowSetup& setup,
                                                              kdx::ProgressWindowEvents& events) override;
    bool IsWindowEnabled(HWND hwnd) override;
    void EnableWindow(HWND hwnd, bool enable) override;
    void DispatchWaitingMessages() override;
    int MessageBox(HWND owner, const std::string& text, const std::string& caption, UINT style) override;
    // The library's dialogs, modal over the owner's window; -1 (not shown)
    // off the user-interface thread.
    int RunModalDialog(HWND parent, const kdx::ModalDialogSetup& setup, kdx::DialogLogic& logic) override;
    int AviCompressOptionsDialog(HWND parent, const std::vector<kdx::AviCodecChoice>& codecs,
                                 AVICOMPRESSOPTIONS& options) override;
    int CodecConfigureDialog(HWND parent, const std::string& codecName, uint32_t& keyFrameInterval) override;
    void CodecAboutBox(HWND parent, const std::string& codecName, const std::string& text) override;

private:
    // Only the user-interface thread touches widgets; for any other thread
    // the window is null.
    QWidget* TopLevelOf(HWND hwnd) const;

    std::shared_ptr<MessageBoxService> messageBoxes_;
    std::map<HWND, QPointer<QWidget>> windows_;
};

}  // namespace kdx::viewer
