// Scripted user-interface services for tests: every call is logged as one
// line of text, progress windows press Stop or Cancel when their bar
// reaches a chosen position, and questions take their answers from a
// script. Install with kdx::ScopedUiServices.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/testing/scripted_dialog_controls.h"
#include "platform/ui_services.h"

namespace kdx::testing {

class ScriptedUiServices : public UiServices {
public:
    // --- Script ---
    // The next progress windows press Stop / Cancel when their bar is set
    // to `position` (after the position is shown). -1 presses nothing.
    void PressStopAt(int position);
    void PressCancelAt(int position);
    // The next CreateProgressWindow calls fail.
    void FailCreation(bool fail);
    // Answers of the next questions, in order; IDNO once they run out.
    void AnswerQuestions(std::vector<int> answers);
    // The next modal dialog: after OnInitDialog the script acts on the
    // logic and its controls and returns the button that ends it (IDOK or
    // IDCANCEL, which then reach OnOK / OnCancel). Without a script a
    // dialog is cancelled at once.
    using DialogScript = std::function<int(DialogLogic&, ScriptedDialogControls&)>;
    void ScriptDialog(DialogScript script);
    // The next AVI compression options dialog answers `answer`; on IDOK
    // it writes `chosen` into the options.
    void AnswerAviCompressOptions(int answer, AVICOMPRESSOPTIONS chosen = {});
    // The next codec configuration dialogs answer `answer` and, on IDOK,
    // set the key-frame interval to `interval`.
    void AnswerCodecConfigure(int answer, uint32_t interval = 0);

    // --- What happened ---
    std::vector<std::string> Log() const;
    void ClearLog();
    // Text of a control of the progress window shown now (empty when none
    // is shown), and how often that control was written.
    std::string ControlText(int id) const;
    int ControlWrites(int id) const;
    bool IsWindowShown() const;
    int WindowsCreated() const;
    // The last bar range and position.
    int RangeLow() const;
    int RangeHigh() const;
    int Position() const;
    bool IsControlVisible(int id) const;
    POINT ControlPosition(int id) const;
    // Number of DispatchWaitingMessages calls.
    int Dispatches() const;

    // --- UiServices ---
    std::unique_ptr<ProgressWindow> CreateProgressWindow(const ProgressWindowSetup& setup,
                                                         ProgressWindowEvents& events) override;
    bool IsWindowEnabled(HWND hwnd) override;
    void EnableWindow(HWND hwnd, bool enable) override;
    void DispatchWaitingMessages() override;
    int MessageBox(HWND owner, const std::string& text, const std::string& caption,
                   UINT style) override;
    int RunModalDialog(HWND parent, const ModalDialogSetup& setup, DialogLogic& logic) override;
    int AviCompressOptionsDialog(HWND parent, const std::vector<AviCodecChoice>& codecs,
                                 AVICOMPRESSOPTIONS& options) override;
    int CodecConfigureDialog(HWND parent, const std::string& codecName,
                             uint32_t& keyFrameInterval) override;
    void CodecAboutBox(HWND parent, const std::string& codecName, const std::string& text) override;
    // The setup of the last modal dialog and the codecs the last options
    // dialog listed.
    ModalDialogSetup LastDialogSetup() const;
    std::vector<AviCodecChoice> LastCodecChoices() const;

    // Client area of the scripted window, in pixels.
    static constexpr SIZE kClientSize{275, 132};

private:
    class Window;
    friend class Window;

    struct WindowState {
        bool shown = false;
        int low = 0, high = 0, pos = 0;
        std::map<int, std::string> texts;
        std::map<int, int> writes;
        std::map<int, bool> visible;
        std::map<int, POINT> positions;
    };

    void Append(std::string line);

    mutable std::mutex mutex_;
    std::vector<std::string> log_;
    int stopAt_ = -1;
    int cancelAt_ = -1;
    bool failCreation_ = false;
    std::deque<int> answers_;
    DialogScript dialogScript_;
    int aviOptionsAnswer_ = IDCANCEL;
    AVICOMPRESSOPTIONS aviOptionsChosen_{};
    int configureAnswer_ = IDCANCEL;
    uint32_t configureInterval_ = 0;
    ModalDialogSetup lastSetup_;
    std::vector<AviCodecChoice> lastChoices_;
    std::map<HWND, bool> disabled_;
    WindowState window_;
    int created_ = 0;
    int dispatches_ = 0;
};

}  // namespace kdx::testing
