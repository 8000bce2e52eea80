// The option window of AVI 2.0 saves (template 3000, "AVI Option (AVI
// 2.0)"): the codec list 3000, the quality scroll bar 3001 with its
// read-only position edit 1290, and the codec's Configure (3002) and About
// (3003) buttons. The window itself is the program's (a user-interface
// service); this is its logic.
#pragma once

#include <cstdint>

#include "platform/modal_dialog.h"
#include "platform/win_types.h"

// The media layer the AVI 2.0 save and its option window need: 1 when the
// codec library and its encoders are there, else 0. Setting the
// environment variable KDX_NO_MEDIA_LAYER (to anything but "0") makes it
// answer 0, as on a system without the layer.
int IsDirectX81OrLater();

// Runs the option window modally with codec number `codecNo`, `quality`
// and the 4-byte codec state at `state`. OK writes the window's codec
// number, quality and state to the outputs; Cancel (or a window that
// cannot be shown) writes the inputs back. `parent` is not used: the
// window has no explicit parent.
extern "C" void zvcShowOpenDMLAviOptionDlg(HWND parent, int codecNo, double quality,
                                           const unsigned char* state, int* codecNoOut,
                                           double* qualityOut, unsigned char* stateOut);

class COpenDMLAviOptionDlg : public kdx::DialogLogic {
public:
    static constexpr int IDD = 3000;
    static constexpr int IDC_CODEC = 3000;
    static constexpr int IDC_QUALITY = 3001;
    static constexpr int IDC_QUALITY_VALUE = 1290;
    static constexpr int IDC_CONFIGURE = 3002;
    static constexpr int IDC_ABOUT = 3003;

    COpenDMLAviOptionDlg() = default;

    // Shows the window through the installed services: IDOK, IDCANCEL,
    // or -1 when no services can show it.
    int DoModal();
    static kdx::ModalDialogSetup Template();

    // kdx::DialogLogic
    void OnInitDialog(kdx::DialogControls& controls) override;
    void OnCommand(int id, int notification, kdx::DialogControls& controls) override;
    void OnHScroll(int id, int code, int position, kdx::DialogControls& controls) override;
    void OnOK(kdx::DialogControls& controls) override;
    void OnCancel(kdx::DialogControls& controls) override;

    // Dialog fields, set before DoModal and read after it.
    int m_codecIndex = 0;
    int m_qualityPos = 0;
    double m_quality = 1.0;
    int m_stateSize = 0;
    uint32_t m_state = 0;
    int m_keyFrameRate = 0;
    int m_pFramesPerKey = 0;

private:
    // The codec bound for the selected entry: its index (-1: none), and
    // what was put on it.
    struct BoundCodec {
        int index = -1;
        double quality = 1.0;
        uint32_t state = 0;
    };

    void UpdateCodecControls(kdx::DialogControls& controls);
    bool ReadProperties();
    void ReleaseCodec();

    bool mediaLayer_ = false;
    int previousIndex_ = 0;
    // The entry and state the window was opened with: binding that entry
    // again starts from that state, as a codec keeps its configuration.
    int openedIndex_ = 0;
    uint32_t openedState_ = 0;
    BoundCodec codec_;
};
