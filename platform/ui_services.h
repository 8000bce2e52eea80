// User-interface services that the libraries need from the program: a
// progress window that a long operation shows while it runs on the
// user-interface thread, a question box, and the enabling of windows.
// The libraries describe what they want; the program draws it. The viewer
// installs an implementation on its widgets, tests install a scripted one.
//
// With no services installed no progress window is made, a question is
// answered No (or OK when it has only that button), and every window counts
// as enabled.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/modal_dialog.h"
#include "platform/win_types.h"

#include "platform/platform_api.h"

KDX_PLATFORM_API_BEGIN

// Message box styles and answers, in the system's numbering.
constexpr UINT MB_OK = 0x00000000;
constexpr UINT MB_YESNO = 0x00000004;
constexpr UINT MB_ICONEXCLAMATION = 0x00000030;
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

namespace kdx {

// What the progress window reports back: its Stop button (the dialog's OK,
// control 1) and its Cancel button (control 2, also the Escape key and the
// close box). Neither closes the window; its owner does.
class ProgressWindowEvents {
public:
    virtual ~ProgressWindowEvents() = default;
    virtual void OnStop() = 0;
    virtual void OnCancel() = 0;
};

// How a progress window is made: its parent window, its title and the
// text of its Cancel button (by the user's language). The window shows a
// static text (32002), the percentage text (32003), a progress bar (32000),
// Stop (1) and Cancel (2); it is visible once made.
struct ProgressWindowSetup {
    HWND parent = 0;
    std::string title;
    std::string stopText = "Stop";
    std::string cancelText = "Cancel";
};

// One shown progress window; destroying the object destroys the window.
class ProgressWindow {
public:
    virtual ~ProgressWindow() = default;
    // The bar's range and position.
    virtual void SetRange(int low, int high) = 0;
    virtual void SetPos(int position) = 0;
    // Text of a static control, by id.
    virtual void SetControlText(int id, const std::string& text) = 0;
    virtual std::string GetControlText(int id) const = 0;
    // Shows or hides a control, and moves one to a point of the client
    // area (pixels).
    virtual void ShowControl(int id, bool show) = 0;
    virtual void MoveControl(int id, int x, int y) = 0;
    virtual SIZE ClientSize() const = 0;
};

class UiServices {
public:
    virtual ~UiServices() = default;

    // Makes and shows a progress window that reports its buttons to
    // `events` (which outlives the window); null when it cannot be made.
    virtual std::unique_ptr<ProgressWindow> CreateProgressWindow(const ProgressWindowSetup& setup,
                                                                 ProgressWindowEvents& events) = 0;

    // Enabling of the top-level window that holds hwnd (hwnd itself when it
    // is one); a disabled window takes no mouse or keyboard input.
    virtual bool IsWindowEnabled(HWND hwnd) = 0;
    virtual void EnableWindow(HWND hwnd, bool enable) = 0;

    // Handles every message waiting for the calling thread (painting,
    // timers, posted notifications), without waiting for new ones.
    virtual void DispatchWaitingMessages() = 0;

    // A modal message box owned by `owner` (0: none): IDYES / IDNO for
    // MB_YESNO, IDOK otherwise.
    virtual int MessageBox(HWND owner, const std::string& text, const std::string& caption,
                           UINT style) = 0;

    // Runs a dialog made from `setup`, driven by `logic`, modally over
    // `parent`: IDOK or IDCANCEL, -1 when it cannot be shown.
    virtual int RunModalDialog(HWND parent, const ModalDialogSetup& setup, DialogLogic& logic);

    // The compression options dialog of an AVI save: lists `codecs` and
    // edits `options` (handler, quality 0-10000, key-frame rate) in place
    // on OK. IDOK or IDCANCEL (options untouched), -1 when it cannot be
    // shown.
    virtual int AviCompressOptionsDialog(HWND parent, const std::vector<AviCodecChoice>& codecs,
                                         AVICOMPRESSOPTIONS& options);

    // A codec's configuration dialog, editing its key-frame interval:
    // IDOK (interval changed), IDCANCEL, -1 when it cannot be shown.
    virtual int CodecConfigureDialog(HWND parent, const std::string& codecName,
                                     uint32_t& keyFrameInterval);
    // A codec's About box.
    virtual void CodecAboutBox(HWND parent, const std::string& codecName, const std::string& text);
};

// The process-wide services: installing replaces the previous ones (null
// removes them). A caller holds the returned pointer for as long as it
// uses the services, so a later install does not pull them away mid-call.
void InstallUiServices(std::shared_ptr<UiServices> services);
std::shared_ptr<UiServices> GetUiServices();

// Installs services for the lifetime of the object and restores the
// previous ones afterwards.
class ScopedUiServices {
public:
    explicit ScopedUiServices(std::shared_ptr<UiServices> services);
    ~ScopedUiServices();
    ScopedUiServices(const ScopedUiServices&) = delete;
    ScopedUiServices& operator=(const ScopedUiServices&) = delete;

private:
    std::shared_ptr<UiServices> previous_;
};

}  // namespace kdx

// The calls in the system's spelling, through the installed services.
int MessageBox(HWND owner, const char* text, const char* caption, UINT style);
BOOL EnableWindow(HWND hwnd, BOOL enable);
BOOL IsWindowEnabled(HWND hwnd);

KDX_PLATFORM_API_END
