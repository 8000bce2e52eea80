// The state of the set-up progress dialog (CKDXSetupProgressDlg) without its
// window: range, step, position, the percentage text, the button switches and
// the cancel request its owner polls.
#pragma once

#include <string>

namespace kdx::viewer {

// "%d%%" of (pos - lower) * 100 / (upper - lower); 100 stays 100, any other
// value is taken modulo 100. An empty range (upper == lower) gives "0%".
std::string ProgressPercentText(int pos, int lower, int upper);

class SetupProgressState {
public:
    // templateId 0 stands for the default template 124.
    explicit SetupProgressState(int templateId = 0) : templateId_(templateId == 0 ? 124 : templateId) {}

    int TemplateId() const { return templateId_; }

    std::string caption;
    int stopEnabled = 1;    // button 1 "Stop" at creation
    int cancelEnabled = 1;  // button 2 "Cancel" at creation

    void SetRange(int lower, int upper) {
        lower_ = lower;
        upper_ = upper;
    }
    int Lower() const { return lower_; }
    int Upper() const { return upper_; }
    int Step() const { return step_; }
    int Pos() const { return pos_; }

    // Moves to `pos` and returns the previous position. *textChanged tells
    // whether the percentage text differs from the one shown.
    int SetPos(int pos, bool* textChanged = nullptr);
    // The percentage text shown (static 1004).
    const std::string& PercentText() const { return percentText_; }

    // Cancel sets the request; Stop (OK) does nothing by itself.
    void OnCancel() { cancelRequested_ = true; }
    void OnOK() {}
    bool CancelRequested() const { return cancelRequested_; }

private:
    int templateId_;
    int lower_ = 0;
    int upper_ = 100;
    int step_ = 10;
    int pos_ = 0;
    bool cancelRequested_ = false;
    std::string percentText_ = " 0 %";
};

}  // namespace kdx::viewer
