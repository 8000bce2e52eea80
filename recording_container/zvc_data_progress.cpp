// The wrappers through which a recording drives its progress dialog.
#include "recording_container/zvc_data.h"

void CZvcData::ShowProgressDlg(int show, int range, const char* caption) {
    if (range < 1) return;
    if (show) {
        if (!progressShown_) {
            progressDlg_->title_ = caption ? caption : "";
            if (!progressDlg_->Create(GetOwnerHwnd())) return;
            progressShown_ = 1;
        }
        // A dialog already shown keeps its title.
        progressRange_ = range;
        progressDlg_->SetRange(0, range);
        progressDlg_->cancel_ = 0;
        progressDlg_->stop_ = 0;
    } else if (progressShown_) {
        progressDlg_->DestroyWindow();
        progressShown_ = 0;
    }
}

void CZvcData::UpdateProgressDlg(int position) {
    if (progressRange_ > 0 && position >= 0 && position <= progressRange_ && progressShown_)
        progressDlg_->SetPos(position);
}

int CZvcData::CancelCheckProgressDlg() const {
    return progressShown_ ? progressDlg_->cancel_ : 0;
}

int CZvcData::ClickCheckProgressDlg() const {
    if (!progressShown_) return -1;
    // Cancel wins over Stop when both were pressed.
    if (progressDlg_->cancel_) return 1;
    if (progressDlg_->stop_) return 2;
    return 0;
}

int CZvcData::SetCancelButtonProgressDlg() {
    if (!progressShown_) return 0;
    progressDlg_->HideCancelButton();
    return 1;
}
