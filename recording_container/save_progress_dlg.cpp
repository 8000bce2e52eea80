/*
 * Runs a progress window supplied by the user-interface services and keeps its owner disabled for
 * as long as the window is up. Create builds the window and shows the low end of the range;
 * SetPos, called repeatedly by the running operation, first handles waiting messages, through
 * which Stop and Cancel presses arrive as flags, and then redraws. Handling messages can close the
 * window, so window_ is tested afresh before it is used. DestroyWindow, also run by the destructor
 * and at the start of Create, undoes both steps.
 */
#include "recording_container/save_progress_dlg.h"

#include <cstdio>

#include "platform/locale.h"

CSaveProgressDlg::~CSaveProgressDlg() { DestroyWindow(); }

int CSaveProgressDlg::Create(HWND parent) {
    DestroyWindow();
    auto services = kdx::GetUiServices();
    owner_ = parent;
    // An owner that is already disabled is left alone and not recorded, so closing this window
    // never enables a window that something else disabled.
    if (services && parent && services->IsWindowEnabled(parent)) {
        services->EnableWindow(parent, false);
        ownerDisabled_ = 1;
    }
    if (services) {
        kdx::ProgressWindowSetup setup;
        setup.parent = parent;
        setup.title = title_;
        setup.cancelText = IsFrenchLocale(GetUserDefaultLCID()) ? "Annuler" : "Cancel";
        window_ = services->CreateProgressWindow(setup, *this);
    }
    if (!window_) {
        ReenableOwner();
        return 0;
    }
    // The window starts at the low end of its range, with no percentage yet.
    position_ = low_;
    window_->SetRange(low_, high_);
    window_->SetPos(low_);
    window_->SetControlText(kIdPercentText, " 0 %");
    return 1;
}

void CSaveProgressDlg::ReenableOwner() {
    if (!ownerDisabled_) return;
    ownerDisabled_ = 0;
    if (auto services = kdx::GetUiServices()) services->EnableWindow(owner_, true);
}

void CSaveProgressDlg::DestroyWindow() {
    if (!window_) return;
    // The owner is enabled while the window still exists, so it can take the activation when the
    // window goes.
    ReenableOwner();
    window_.reset();
}

void CSaveProgressDlg::SetRange(int low, int high) {
    low_ = low;
    high_ = high;
    if (window_) window_->SetRange(low, high);
}

int CSaveProgressDlg::SetPos(int position) {
    if (auto services = kdx::GetUiServices()) services->DispatchWaitingMessages();
    const int previous = position_;
    position_ = position;
    if (!window_) return previous;  // closed while the messages were handled
    window_->SetPos(position);

    const int span = high_ - low_;
    // Integer division rounds down, and an empty range gives 0 instead of dividing by zero. With
    // the range 1 to 200, position 50 gives 49 * 100 / 199 = 24, shown as 24% and (50/200).
    const int percent = span != 0 ? (position - low_) * 100 / span : 0;
    char text[64];
    std::snprintf(text, sizeof text, "%d%c\t(%d/%d)", percent, '%', position - low_ + 1,
                  span + 1);
    if (window_->GetControlText(kIdPercentText) != text)
        window_->SetControlText(kIdPercentText, text);
    return previous;
}

void CSaveProgressDlg::HideCancelButton() {
    if (!window_) return;
    window_->ShowControl(kIdCancel, false);
    const SIZE client = window_->ClientSize();
    window_->MoveControl(kIdStop, client.cx / 2 - 44, client.cy - 30);
}
