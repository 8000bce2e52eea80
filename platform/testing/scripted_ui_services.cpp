/*
 * Lets tests run code that talks to the user without a screen: the test sets answers first, the
 * code under test makes its calls, and the test reads back a log and the recorded window state.
 * One mutex guards script and record. The progress window handed out writes into that same record,
 * so the services must outlive it, and the record describes one window at a time. The mutex is not
 * recursive, so button events, dialog logic and message handlers run with it released and may call
 * back in.
 */
#include "platform/testing/scripted_ui_services.h"

#include <utility>

#include "platform/thread_messages.h"

namespace kdx::testing {

// The window a scripted CreateProgressWindow hands out: it writes its state
// into the services' record and presses the scripted buttons.
class ScriptedUiServices::Window : public ProgressWindow {
public:
    // The button positions are copied here, so PressStopAt and PressCancelAt change windows
    // created later and not one already open.
    Window(ScriptedUiServices& owner, ProgressWindowEvents& events, int stopAt, int cancelAt)
        : owner_(owner), events_(events), stopAt_(stopAt), cancelAt_(cancelAt) {}

    ~Window() override {
        std::lock_guard<std::mutex> lock(owner_.mutex_);
        // From here on the text, range and visibility queries give their defaults; the log and the
        // count of created windows stay.
        owner_.window_ = WindowState{};
        owner_.log_.push_back("destroy");
    }

    void SetRange(int low, int high) override {
        std::lock_guard<std::mutex> lock(owner_.mutex_);
        owner_.window_.low = low;
        owner_.window_.high = high;
        owner_.log_.push_back("range " + std::to_string(low) + " " + std::to_string(high));
    }

    // A button is pressed on the exact position: with a stop at 5, going from 4 to 6 presses
    // nothing, and setting 5 twice presses twice. With equal positions Stop comes before Cancel.
    // OnStop must not destroy the window, as cancelAt_ is read after it.
    void SetPos(int position) override {
        {
            // The lock ends with this block, because a button handler may set a control text or
            // query the services, which locks the same mutex.
            std::lock_guard<std::mutex> lock(owner_.mutex_);
            owner_.window_.pos = position;
            owner_.log_.push_back("pos " + std::to_string(position));
        }
        // The user presses a button once the bar shows the position.
        if (position == stopAt_) events_.OnStop();
        if (position == cancelAt_) events_.OnCancel();
    }

    void SetControlText(int id, const std::string& text) override {
        std::lock_guard<std::mutex> lock(owner_.mutex_);
        owner_.window_.texts[id] = text;
        // Counts calls and not changes, so writing the same text again still adds one.
        ++owner_.window_.writes[id];
        owner_.log_.push_back("text " + std::to_string(id) + " " + text);
    }

    std::string GetControlText(int id) const override {
        std::lock_guard<std::mutex> lock(owner_.mutex_);
        auto it = owner_.window_.texts.find(id);
        return it == owner_.window_.texts.end() ? std::string() : it->second;
    }

    void ShowControl(int id, bool show) override {
        std::lock_guard<std::mutex> lock(owner_.mutex_);
        owner_.window_.visible[id] = show;
        owner_.log_.push_back((show ? "show " : "hide ") + std::to_string(id));
    }

    void MoveControl(int id, int x, int y) override {
        std::lock_guard<std::mutex> lock(owner_.mutex_);
        owner_.window_.positions[id] = POINT{x, y};
        owner_.log_.push_back("move " + std::to_string(id) + " " + std::to_string(x) + " " +
                              std::to_string(y));
    }

    SIZE ClientSize() const override { return kClientSize; }

private:
    ScriptedUiServices& owner_;
    ProgressWindowEvents& events_;
    int stopAt_;
    int cancelAt_;
};

void ScriptedUiServices::PressStopAt(int position) {
    std::lock_guard<std::mutex> lock(mutex_);
    stopAt_ = position;
}

void ScriptedUiServices::PressCancelAt(int position) {
    std::lock_guard<std::mutex> lock(mutex_);
    cancelAt_ = position;
}

// Stays in force until it is set back; creations in between return null.
void ScriptedUiServices::FailCreation(bool fail) {
    std::lock_guard<std::mutex> lock(mutex_);
    failCreation_ = fail;
}

void ScriptedUiServices::AnswerQuestions(std::vector<int> answers) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Replaces answers not yet used instead of adding to them.
    answers_.assign(answers.begin(), answers.end());
}

// Returns a copy, so the caller can go through it while other threads go on logging.
std::vector<std::string> ScriptedUiServices::Log() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return log_;
}

void ScriptedUiServices::ClearLog() {
    std::lock_guard<std::mutex> lock(mutex_);
    log_.clear();
}

std::string ScriptedUiServices::ControlText(int id) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = window_.texts.find(id);
    return it == window_.texts.end() ? std::string() : it->second;
}

int ScriptedUiServices::ControlWrites(int id) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = window_.writes.find(id);
    return it == window_.writes.end() ? 0 : it->second;
}

bool ScriptedUiServices::IsWindowShown() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return window_.shown;
}

// Failed attempts are not counted, and destroying a window does not lower the number.
int ScriptedUiServices::WindowsCreated() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return created_;
}

int ScriptedUiServices::RangeLow() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return window_.low;
}

int ScriptedUiServices::RangeHigh() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return window_.high;
}

int ScriptedUiServices::Position() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return window_.pos;
}

bool ScriptedUiServices::IsControlVisible(int id) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = window_.visible.find(id);
    // A control never shown or hidden on its own follows the window: visible while it is open,
    // hidden once it is gone.
    return it == window_.visible.end() ? window_.shown : it->second;
}

POINT ScriptedUiServices::ControlPosition(int id) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = window_.positions.find(id);
    // {-1, -1} marks a control that has not been moved in the present window.
    return it == window_.positions.end() ? POINT{-1, -1} : it->second;
}

int ScriptedUiServices::Dispatches() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return dispatches_;
}

// Takes the lock itself, so the caller must not hold mutex_.
void ScriptedUiServices::Append(std::string line) {
    std::lock_guard<std::mutex> lock(mutex_);
    log_.push_back(std::move(line));
}

std::unique_ptr<ProgressWindow> ScriptedUiServices::CreateProgressWindow(
    const ProgressWindowSetup& setup, ProgressWindowEvents& events) {
    std::lock_guard<std::mutex> lock(mutex_);
    log_.push_back("create parent=" + std::to_string(setup.parent) + " title=" + setup.title +
                   " stop=" + setup.stopText + " cancel=" + setup.cancelText);
    // The attempt is logged before this check, so a failure leaves two lines, with the record and
    // the count as they were.
    if (failCreation_) {
        log_.push_back("create failed");
        return nullptr;
    }
    ++created_;
    window_ = WindowState{};
    window_.shown = true;
    // Building the window under the lock works because its constructor takes none; its destructor
    // does, so it must not run while mutex_ is held.
    return std::make_unique<Window>(*this, events, stopAt_, cancelAt_);
}

bool ScriptedUiServices::IsWindowEnabled(HWND hwnd) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = disabled_.find(hwnd);
    // A handle never passed to EnableWindow counts as enabled.
    return it == disabled_.end() || !it->second;
}

void ScriptedUiServices::EnableWindow(HWND hwnd, bool enable) {
    std::lock_guard<std::mutex> lock(mutex_);
    disabled_[hwnd] = !enable;
    log_.push_back((enable ? "enable " : "disable ") + std::to_string(hwnd));
}

void ScriptedUiServices::DispatchWaitingMessages() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ++dispatches_;
        log_.push_back("dispatch");
    }
    // Thread messages have no window to go to; window messages reach their
    // window's handler.
    MSG msg;
    // Runs until the queue is empty, so messages a handler posts to this thread meanwhile are
    // handled in the same call.
    while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
}

int ScriptedUiServices::MessageBox(HWND owner, const std::string& text, const std::string& caption,
                                   UINT style) {
    std::lock_guard<std::mutex> lock(mutex_);
    log_.push_back("question owner=" + std::to_string(owner) + " caption=" + caption +
                   " style=" + std::to_string(style) + " text=" + text);
    // The low four bits of the style give the button set, the rest are flags such as icons:
    // MB_YESNO with MB_ICONQUESTION is 0x24, and 0x24 & 0xF is 4, MB_YESNO. Other boxes get IDOK
    // and use up no scripted answer.
    if ((style & 0xF) != MB_YESNO) return IDOK;
    if (answers_.empty()) return IDNO;
    const int answer = answers_.front();
    answers_.pop_front();
    return answer;
}

void ScriptedUiServices::ScriptDialog(DialogScript script) {
    std::lock_guard<std::mutex> lock(mutex_);
    dialogScript_ = std::move(script);
}

// The answer is not used up: later options dialogs get it too, until it is set again.
void ScriptedUiServices::AnswerAviCompressOptions(int answer, AVICOMPRESSOPTIONS chosen) {
    std::lock_guard<std::mutex> lock(mutex_);
    aviOptionsAnswer_ = answer;
    aviOptionsChosen_ = chosen;
}

void ScriptedUiServices::AnswerCodecConfigure(int answer, uint32_t interval) {
    std::lock_guard<std::mutex> lock(mutex_);
    configureAnswer_ = answer;
    configureInterval_ = interval;
}

// Plays the dialog on the calling thread in a fixed order: OnInitDialog, the script, then OnOK or
// OnCancel. They share one controls object, which is gone when the call returns.
int ScriptedUiServices::RunModalDialog(HWND parent, const ModalDialogSetup& setup,
                                       DialogLogic& logic) {
    DialogScript script;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        log_.push_back("dialog " + std::to_string(setup.templateId) + " " + setup.caption);
        lastSetup_ = setup;
        script = std::move(dialogScript_);
        // A script serves one dialog. A moved-from std::function has an unspecified value, so the
        // slot is emptied explicitly, before the script runs and perhaps sets one for a nested
        // dialog.
        dialogScript_ = nullptr;
    }
    // The script runs unlocked: the logic may call the other services.
    ScriptedDialogControls controls;
    logic.OnInitDialog(controls);
    const int answer = script ? script(logic, controls) : IDCANCEL;
    if (answer == IDOK) {
        logic.OnOK(controls);
    } else {
        logic.OnCancel(controls);
    }
    // Answers other than IDOK count as cancel: a script returning IDYES reaches OnCancel, and the
    // caller gets IDCANCEL.
    return answer == IDOK ? IDOK : IDCANCEL;
}

int ScriptedUiServices::AviCompressOptionsDialog(HWND parent,
                                                 const std::vector<AviCodecChoice>& codecs,
                                                 AVICOMPRESSOPTIONS& options) {
    std::lock_guard<std::mutex> lock(mutex_);
    log_.push_back("avi options");
    lastChoices_ = codecs;
    // On other answers the caller's options stay untouched; the codec list is recorded either way.
    if (aviOptionsAnswer_ == IDOK) options = aviOptionsChosen_;
    return aviOptionsAnswer_;
}

int ScriptedUiServices::CodecConfigureDialog(HWND parent, const std::string& codecName,
                                             uint32_t& keyFrameInterval) {
    std::lock_guard<std::mutex> lock(mutex_);
    log_.push_back("configure " + codecName);
    if (configureAnswer_ == IDOK) keyFrameInterval = configureInterval_;
    return configureAnswer_;
}

void ScriptedUiServices::CodecAboutBox(HWND parent, const std::string& codecName,
                                       const std::string& text) {
    std::lock_guard<std::mutex> lock(mutex_);
    // The text is not logged, so a test can check which codec was asked about but not what the box
    // said.
    log_.push_back("about " + codecName);
}

ModalDialogSetup ScriptedUiServices::LastDialogSetup() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return lastSetup_;
}

std::vector<AviCodecChoice> ScriptedUiServices::LastCodecChoices() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return lastChoices_;
}

}  // namespace kdx::testing
