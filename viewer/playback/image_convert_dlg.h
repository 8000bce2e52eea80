// The Image dialog (template 301): rotation and mirroring of the recording
// shown in the active viewer window, or in every viewer window with "Apply
// All View". Each click takes effect at once; OK keeps the modes, Cancel
// gives every viewer the mode it had when the dialog opened. Controls carry
// their ids as objectName.
#pragma once

#include <array>

#include <QDialog>

class CMainFrame;
class QCheckBox;
class QRadioButton;

namespace kdx::viewer {

class CKDXViewerFrameWnd;

class CKDXImageConvertDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int kNormal = 1174;
    static constexpr int kVerticalMirror = 1175;
    static constexpr int kHorizontalMirror = 1176;
    static constexpr int kRotate90 = 1177;
    static constexpr int kRotate180 = 1178;
    static constexpr int kRotate270 = 1179;
    static constexpr int kApplyAll = 1294;
    static constexpr int kOk = 1;
    static constexpr int kCancel = 2;
    static constexpr int kMaxViewers = 64;

    // Acts on `frame`, or on the main window's active viewer window when
    // null; `applyAll` is the starting state of "Apply All View".
    explicit CKDXImageConvertDlg(CMainFrame& main, CKDXViewerFrameWnd* frame = nullptr, int applyAll = 0);

    int GetApplyAll() const { return applyAll_; }
    int GetWindowNo() const { return windowNo_; }

    ~CKDXImageConvertDlg() override;

    void reject() override;

private:
    void OnInitDialog();
    void OnConvert();
    // Gives the viewer its mode and shows its current frame again unless
    // it plays.
    static void Apply(CKDXViewerFrameWnd& viewer, int mode);
    CKDXViewerFrameWnd* Viewer(int n) const;

    CMainFrame& main_;
    CKDXViewerFrameWnd* frame_;
    int applyAll_;
    int windowNo_ = 0;
    std::array<int, kMaxViewers> remembered_{};
    QRadioButton* normal_;
    QRadioButton* rotate90_;
    QRadioButton* rotate180_;
    QRadioButton* rotate270_;
    QCheckBox* horizontal_;
    QCheckBox* vertical_;
    QCheckBox* applyAllBox_;
};

}  // namespace kdx::viewer
