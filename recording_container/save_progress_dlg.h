// CSaveProgressDlg: the modeless progress window of a recording's long
// operations (saves, downloads, exports, file loads). It shows a title, a
// bar, a percentage with a frame count, Stop and Cancel; it disables its
// owner window while it is up and hands the thread's waiting messages on
// each time the position moves, so the user-interface thread that runs the
// operation keeps painting.
//
// This class is the dialog's logic; the window itself comes from the
// installed user-interface services (kdx::UiServices). Without services no
// window is made and Create answers 0.
#pragma once

#include <memory>
#include <string>

#include "platform/ui_services.h"
#include "platform/win_types.h"

class CSaveProgressDlg : public kdx::ProgressWindowEvents {
public:
    // Control ids of the dialog.
    static constexpr int kIdStop = 1;           // the dialog's OK
    static constexpr int kIdCancel = 2;
    static constexpr int kIdProgressBar = 32000;
    static constexpr int kIdTitleText = 32002;  // not written here
    static constexpr int kIdPercentText = 32003;

    CSaveProgressDlg() = default;
    ~CSaveProgressDlg() override;
    CSaveProgressDlg(const CSaveProgressDlg&) = delete;
    CSaveProgressDlg& operator=(const CSaveProgressDlg&) = delete;

    // Disables the owner (the top-level `parent`) when it is enabled and
    // makes the window; 1 when made, 0 (with the owner enabled again) when
    // not.
    int Create(HWND parent);
    // Enables the owner again (when this dialog disabled it) and destroys
    // the window; nothing when no window exists.
    void DestroyWindow();
    bool IsWindowMade() const { return window_ != nullptr; }

    void SetRange(int low, int high);
    // Hands on the waiting messages, then moves the bar and rewrites the
    // percentage when its text changes. Returns the previous position.
    int SetPos(int position);
    // Hides Cancel and moves Stop to the bottom centre, so Stop is the
    // only button.
    void HideCancelButton();

    // Stop and Cancel presses; the owner reads and clears the flags.
    void OnStop() override { stop_ = 1; }
    void OnCancel() override { cancel_ = 1; }

    int cancel_ = 0;
    int stop_ = 0;
    std::string title_;  // set by the owner before Create

private:
    void ReenableOwner();

    std::unique_ptr<kdx::ProgressWindow> window_;
    int low_ = 0;
    int high_ = 100;
    int position_ = 0;
    int ownerDisabled_ = 0;
    HWND owner_ = 0;
};
