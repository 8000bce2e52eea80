// "KDX Camera Setup File" (template 199): asks whether to load or to save a
// camera setup file. The choice is 0 (nothing: Close, Escape or the caption
// bar), 1 load or 2 save; the caller then asks for the file.
#pragma once

#include <QDialog>

namespace kdx::viewer {

class CKDXCameraSetupFileDlg : public QDialog {
public:
    static constexpr int kTemplateId = 199;
    enum Choice : int { kNothing = 0, kLoad = 1, kSave = 2 };

    explicit CKDXCameraSetupFileDlg(QWidget* parent = nullptr);

    int Choice() const { return choice_; }

private:
    void Choose(int choice);

    int choice_ = kNothing;
};

}  // namespace kdx::viewer
