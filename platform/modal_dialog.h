// A modal dialog whose rules live in the libraries and whose widgets live
// in the program: the library hands the user-interface services a logic
// object, the services make the window and its controls (found by id),
// call the logic on each user action and end the window with the answer
// the logic gives. Tests drive the same logic through scripted controls.
#pragma once

#include <string>
#include <vector>

#include "platform/win_types.h"

#include "platform/platform_api.h"

KDX_PLATFORM_API_BEGIN

// Scroll-bar request codes, in the system's numbering.
constexpr int SB_LINELEFT = 0;
constexpr int SB_LINERIGHT = 1;
constexpr int SB_PAGELEFT = 2;
constexpr int SB_PAGERIGHT = 3;
constexpr int SB_THUMBPOSITION = 4;
constexpr int SB_THUMBTRACK = 5;
constexpr int SB_ENDSCROLL = 8;

// Notification of a drop-down list whose selection changed.
constexpr int CBN_SELCHANGE = 1;
// Notifications of a button that was clicked and of an edit whose text is
// about to be shown changed (update) or has changed (change).
constexpr int BN_CLICKED = 0;
constexpr int EN_CHANGE = 0x0300;
constexpr int EN_UPDATE = 0x0400;

namespace kdx {

// The controls of a shown dialog, by id.
class DialogControls {
public:
    virtual ~DialogControls() = default;
    virtual void EnableControl(int id, bool enable) = 0;
    virtual void ShowControl(int id, bool show) = 0;
    virtual void SetControlText(int id, const std::string& text) = 0;
    // Drop-down lists: the items and the selected one (-1: none).
    virtual void SetListItems(int id, const std::vector<std::string>& items) = 0;
    virtual void SetCurSel(int id, int index) = 0;
    virtual int GetCurSel(int id) const = 0;
    // Scroll bars: range and thumb position.
    virtual void SetScrollRange(int id, int low, int high) = 0;
    virtual void SetScrollPos(int id, int position) = 0;
    virtual int GetScrollPos(int id) const = 0;
    // Edits and check boxes (dialogs without them need not serve these).
    virtual std::string GetControlText(int id) const { return {}; }
    virtual void SetCheck(int id, bool checked) {}
    virtual bool GetCheck(int id) const { return false; }
};

// The rules of one dialog. The services call OnInitDialog once the
// controls exist, then the handlers as the user acts; OK (1) and CANCEL (2)
// end the dialog with IDOK / IDCANCEL after OnOK / OnCancel.
class DialogLogic {
public:
    virtual ~DialogLogic() = default;
    virtual void OnInitDialog(DialogControls& controls) = 0;
    // A button or a list notification of control `id`.
    virtual void OnCommand(int id, int notification, DialogControls& controls) = 0;
    // A horizontal scroll bar request.
    virtual void OnHScroll(int id, int code, int position, DialogControls& controls) = 0;
    virtual void OnOK(DialogControls& controls) = 0;
    virtual void OnCancel(DialogControls& controls) = 0;
};

// What the window looks like: template id, caption, size in dialog units
// and the controls to make (the widget side lays them out).
struct DialogControlSetup {
    enum Kind { Button, DefaultButton, Static, DropDownList, HScrollBar, ReadOnlyEdit, Edit, CheckBox };
    int id;
    Kind kind;
    std::string text;
    RECT bounds;  // left, top, right, bottom in dialog units
};

struct ModalDialogSetup {
    int templateId = 0;
    std::string caption;
    SIZE size{};  // dialog units
    std::string fontName;
    int fontPoints = 0;
    std::vector<DialogControlSetup> controls;
};

// One compressor the options dialog of an AVI save offers.
struct AviCodecChoice {
    std::string name;
    DWORD fourCC = 0;
    bool takesQuality = false;
    bool takesKeyFrameRate = false;
    DWORD defaultQuality = 0;  // 0-10000
    DWORD defaultKeyFrameRate = 0;
};

}  // namespace kdx

KDX_PLATFORM_API_END
