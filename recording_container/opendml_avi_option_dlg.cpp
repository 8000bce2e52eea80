// Logic of the AVI 2.0 option window and its flat entry point.
#include "recording_container/opendml_avi_option_dlg.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/ui_services.h"
#include "recording_container/avi_codec_registry.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

using namespace zvc::avi;

// A KDX_NO_MEDIA_LAYER that is set but empty also answers 0, since only the exact text "0" is let
// through. Otherwise libavcodec must offer both the MJPEG and the MPEG-4 encoder; one of them
// missing is enough for 0.
int IsDirectX81OrLater() {
    if (const char* off = std::getenv("KDX_NO_MEDIA_LAYER"); off != nullptr && std::strcmp(off, "0") != 0) {
        return 0;
    }
    return avcodec_find_encoder(AV_CODEC_ID_MJPEG) != nullptr &&
                   avcodec_find_encoder(AV_CODEC_ID_MPEG4) != nullptr
               ? 1
               : 0;
}

kdx::ModalDialogSetup COpenDMLAviOptionDlg::Template() {
    using C = kdx::DialogControlSetup;
    kdx::ModalDialogSetup setup;
    setup.templateId = IDD;
    setup.caption = "AVI Option (AVI 2.0)";
    setup.size = SIZE{203, 85};
    setup.fontName = "MS Sans Serif";
    setup.fontPoints = 9;
    // Each rectangle is left, top, left + width, top + height: OK runs from 138 to 194 across and
    // from 7 to 21 down. The two labels share the id -1 because no handler addresses them.
    setup.controls = {
        {IDOK, C::DefaultButton, "OK", RECT{138, 7, 138 + 56, 7 + 14}},
        {IDCANCEL, C::Button, "CANCEL", RECT{138, 27, 138 + 56, 27 + 14}},
        {IDC_CONFIGURE, C::Button, "Configure", RECT{138, 47, 138 + 56, 47 + 13}},
        {IDC_ABOUT, C::Button, "About", RECT{138, 65, 138 + 56, 65 + 13}},
        {-1, C::Static, "Codec", RECT{7, 7, 7 + 128, 7 + 8}},
        {IDC_CODEC, C::DropDownList, "", RECT{7, 19, 7 + 128, 19 + 51}},
        {-1, C::Static, "Quality", RECT{7, 46, 7 + 60, 46 + 8}},
        {IDC_QUALITY, C::HScrollBar, "", RECT{7, 57, 7 + 128, 57 + 9}},
        {IDC_QUALITY_VALUE, C::ReadOnlyEdit, "", RECT{97, 46, 97 + 21, 46 + 12}},
    };
    return setup;
}

int COpenDMLAviOptionDlg::DoModal() {
    auto services = kdx::GetUiServices();
    // The flat entry point compares the result with IDOK only, so -1 has the same effect there as
    // Cancel.
    if (!services) return -1;
    return services->RunModalDialog(0, Template(), *this);
}

void COpenDMLAviOptionDlg::OnInitDialog(kdx::DialogControls& controls) {
    mediaLayer_ = IsDirectX81OrLater() != 0;
    // Kept before UpdateCodecControls writes m_state, so that coming back to this entry can start
    // from the state the window was given. previousIndex_ starts at the same entry, so choosing it
    // again does not reset the quality.
    openedIndex_ = m_codecIndex;
    openedState_ = m_state;
    previousIndex_ = m_codecIndex;
    if (!mediaLayer_) {
        // Only good for OK or CANCEL.
        controls.ShowControl(IDC_QUALITY_VALUE, false);
        controls.EnableControl(IDC_QUALITY, false);
        controls.EnableControl(IDC_CONFIGURE, false);
        controls.EnableControl(IDC_ABOUT, false);
        controls.EnableControl(IDC_CODEC, false);
        // The list stays empty and codec_ unbound, so OnCommand finds no codec to act on and OK
        // hands back the codec number, quality and state that were passed in.
        return;
    }
    m_stateSize = 4;
    std::vector<std::string> names;
    // The list is filled in registry order, so a list position is also the codec number and needs
    // no mapping in OnCommand.
    for (int i = 0; i < AviCodecCount(); ++i) names.emplace_back(AviCodecAt(i)->name);
    controls.SetListItems(IDC_CODEC, names);
    controls.SetCurSel(IDC_CODEC, m_codecIndex);
    controls.SetScrollRange(IDC_QUALITY, 0, 100);
    UpdateCodecControls(controls);
}

void COpenDMLAviOptionDlg::OnCommand(int id, int notification, kdx::DialogControls& controls) {
    if (id == IDC_CODEC && notification == CBN_SELCHANGE) {
        const int index = controls.GetCurSel(IDC_CODEC);
        // 1.0 lies outside the range ReadProperties keeps, so a newly chosen codec gets its own
        // default quality. Choosing the same entry again leaves the user's quality alone.
        if (index != previousIndex_) m_quality = 1.0;
        previousIndex_ = index;
        m_codecIndex = index;
        UpdateCodecControls(controls);
        return;
    }
    // Entry 0 is never bound and an unbound codec has index -1, so both end here without a
    // Configure or About window.
    const AviCodecInfo* info = codec_.index > 0 ? AviCodecAt(codec_.index) : nullptr;
    if (info == nullptr) return;
    auto services = kdx::GetUiServices();
    if (!services) return;
    if (id == IDC_CONFIGURE && (info->caps & kAviCodecConfigure) != 0) {
        uint32_t interval = static_cast<uint32_t>(AviCodecKeyFrameRate(codec_.index, codec_.state));
        // The codec's state is 4 bytes, so it is always kept.
        if (services->CodecConfigureDialog(0, info->name, interval) == IDOK) {
            // The interval itself becomes the codec's state word. m_state is set along with it
            // because that field is what the caller receives; any answer but OK changes neither.
            codec_.state = interval;
            m_state = interval;
            m_keyFrameRate = AviCodecKeyFrameRate(codec_.index, interval);
        }
    } else if (id == IDC_ABOUT && (info->caps & kAviCodecAbout) != 0) {
        services->CodecAboutBox(0, info->name, info->about);
    }
}

void COpenDMLAviOptionDlg::OnHScroll(int id, int code, int position, kdx::DialogControls& controls) {
    if (id != IDC_QUALITY) return;
    // Line and page steps count from the bar's present position, while the thumb codes bring their
    // own. Other codes keep the position and just write it back.
    int pos = controls.GetScrollPos(IDC_QUALITY);
    switch (code) {
        case SB_LINELEFT: pos -= 1; break;
        case SB_LINERIGHT: pos += 1; break;
        case SB_PAGELEFT: pos -= 10; break;
        case SB_PAGERIGHT: pos += 10; break;
        case SB_THUMBPOSITION:
        case SB_THUMBTRACK: pos = position; break;
        default: break;
    }
    // A page step right from 95 gives 105 and is held at 100; a line step left from 0 stays at 0.
    pos = std::clamp(pos, 0, 100);
    controls.SetScrollPos(IDC_QUALITY, pos);
    m_qualityPos = pos;
    controls.SetControlText(IDC_QUALITY_VALUE, std::to_string(pos));
    m_quality = pos / 100.0;
    // The bound codec follows the bar, so a position of 37 puts 0.37 on it as well as in
    // m_quality.
    if (codec_.index > 0) codec_.quality = m_quality;
}

// OK and Cancel both only drop the binding. The dialog fields keep the user's changes either way;
// the entry point decides by the result of DoModal whether to use them.
void COpenDMLAviOptionDlg::OnOK(kdx::DialogControls&) { ReleaseCodec(); }

void COpenDMLAviOptionDlg::OnCancel(kdx::DialogControls&) { ReleaseCodec(); }

void COpenDMLAviOptionDlg::ReleaseCodec() { codec_ = BoundCodec{}; }

// Reads what the bound codec offers into the dialog fields and returns whether it has a quality
// setting. codec_.index must name a registered codec, as the entry is not checked for null here;
// UpdateCodecControls binds one first.
bool COpenDMLAviOptionDlg::ReadProperties() {
    const AviCodecInfo* info = AviCodecAt(codec_.index);
    m_keyFrameRate = (info->caps & kAviCodecKeyFrame) != 0 ? AviCodecKeyFrameRate(codec_.index, codec_.state) : 0;
    m_pFramesPerKey = (info->caps & kAviCodecPFrames) != 0 ? info->defaultPFrames : 0;
    if ((info->caps & kAviCodecQuality) == 0) return false;
    // A quality from 0.0 up to (not including) 1.0 stays; anything else,
    // the initial 1.0 among it, becomes the codec's default.
    if (!(m_quality >= 0.0 && m_quality < 1.0)) m_quality = info->defaultQuality;
    codec_.quality = m_quality;
    return true;
}

// Binds the selected codec afresh and sets the controls to what it can do. It runs when the window
// opens and after each change in the codec list, once m_codecIndex is set.
void COpenDMLAviOptionDlg::UpdateCodecControls(kdx::DialogControls& controls) {
    ReleaseCodec();
    const AviCodecInfo* info = m_codecIndex > 0 ? AviCodecAt(m_codecIndex) : nullptr;
    // With entry 0 or an unknown number nothing is bound, and m_state and m_quality keep the
    // values they had.
    if (info == nullptr) {
        controls.EnableControl(IDC_QUALITY, false);
        controls.ShowControl(IDC_QUALITY_VALUE, false);
        controls.EnableControl(IDC_CONFIGURE, false);
        controls.EnableControl(IDC_ABOUT, false);
        return;
    }
    codec_.index = m_codecIndex;
    // Back on the opening entry, the codec starts from the state passed in, not from a Configure
    // made in between. An opening state of 0 counts as none and gives the default.
    codec_.state = m_codecIndex == openedIndex_ && openedState_ != 0 ? openedState_
                                                                      : AviCodecDefaultState(m_codecIndex);
    const bool showQuality = ReadProperties();
    if (showQuality) {
        // The cast cuts the fraction off: a quality of 0.755 shows as 75. m_quality itself stays
        // 0.755 until the bar is moved.
        m_qualityPos = static_cast<int>(m_quality * 100);
        controls.SetScrollPos(IDC_QUALITY, m_qualityPos);
        controls.SetControlText(IDC_QUALITY_VALUE, std::to_string(m_qualityPos));
    }
    controls.EnableControl(IDC_QUALITY, showQuality);
    controls.ShowControl(IDC_QUALITY_VALUE, showQuality);
    controls.EnableControl(IDC_CONFIGURE, (info->caps & kAviCodecConfigure) != 0);
    controls.EnableControl(IDC_ABOUT, (info->caps & kAviCodecAbout) != 0);
    // The codec's state, 4 bytes at most.
    m_state = codec_.state;
}

// The state crosses this interface as 4 raw bytes in the machine's own byte order, copied with
// memcpy so the caller's buffer needs no alignment. A null `state` counts as 0, and each output
// may be null.
extern "C" void zvcShowOpenDMLAviOptionDlg(HWND, int codecNo, double quality,
                                           const unsigned char* state, int* codecNoOut,
                                           double* qualityOut, unsigned char* stateOut) {
    uint32_t stateWord = 0;
    if (state != nullptr) std::memcpy(&stateWord, state, sizeof stateWord);
    COpenDMLAviOptionDlg dlg;
    dlg.m_codecIndex = codecNo;
    dlg.m_quality = quality;
    dlg.m_state = stateWord;
    if (dlg.DoModal() == IDOK) {
        codecNo = dlg.m_codecIndex;
        quality = dlg.m_quality;
        stateWord = dlg.m_state;
    }
    if (codecNoOut != nullptr) *codecNoOut = codecNo;
    if (qualityOut != nullptr) *qualityOut = quality;
    if (stateOut != nullptr) std::memcpy(stateOut, &stateWord, sizeof stateWord);
}
