// Scripted user-interface services for tests: every call is logged as one
// line of text, progress windows press Stop or Cancel when their bar
// reaches a chosen position, and questions take their answers from a
// script. Install with kdx::ScopedUiServices.
#pragma once

#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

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
    std::map<HWND, bool> disabled_;
    WindowState window_;
    int created_ = 0;
    int dispatches_ = 0;
};

}  // namespace kdx::testing
