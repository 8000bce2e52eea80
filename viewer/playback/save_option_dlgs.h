// The option dialogs of the save formats: JPEG quality, PNG compression
// priority and bit depth, TIFF compression and bit depth, and the RAWW
// arrangement of 10-bit data in 16-bit words. The caller sets the public
// members, runs the dialog modally and reads the members back, whatever
// the dialog's result. JPEG and PNG members follow their controls at once;
// TIFF and RAWW store only on OK. Controls carry their ids as objectName.
#pragma once

#include <QDialog>

class QCheckBox;
class QLabel;
class QRadioButton;

namespace kdx::viewer {

class DataComboBox;
class ScrollSlider;

// A dialog that reads its members into its controls when first shown.
class SaveOptionDialog : public QDialog {
    Q_OBJECT
public:
    using QDialog::QDialog;

protected:
    void showEvent(QShowEvent* event) override;
    virtual void OnInitDialog() = 0;

private:
    bool initialised_ = false;
};

// Template 167, "JPEG Option".
class CKDXJpegOptionDlg : public SaveOptionDialog {
    Q_OBJECT
public:
    static constexpr int kQualityText = 1082;
    static constexpr int kQualitySlider = 1080;

    explicit CKDXJpegOptionDlg(QWidget* parent = nullptr);
    int quality = 0;  // 0-100

protected:
    void OnInitDialog() override;

private:
    QLabel* number_;
    ScrollSlider* slider_;
};

// Template 236, "PNG Option".
class CKDXPngOptionDlg : public SaveOptionDialog {
    Q_OBJECT
public:
    static constexpr int kPriority = 1214;
    static constexpr int kDepth8 = 1211;
    static constexpr int kDepth16 = 1212;

    explicit CKDXPngOptionDlg(QWidget* parent = nullptr);
    int priority = 0;  // 0 Normal, 1 Speed, 2 Size
    int depth = 8;     // 8 or 16

protected:
    void OnInitDialog() override;

private:
    DataComboBox* list_;
    QRadioButton* depth8_;
    QRadioButton* depth16_;
};

// Template 168, "TIFF Option".
class CKDXTiffOptionDlg : public SaveOptionDialog {
    Q_OBJECT
public:
    static constexpr int kPackBits = 1081;
    static constexpr int kDepth8 = 1458;
    static constexpr int kDepth16 = 1459;

    explicit CKDXTiffOptionDlg(QWidget* parent = nullptr);
    int compression = 0;  // 0 none, 1 PackBits
    int depth = 8;        // 8 or 16

    void accept() override;

protected:
    void OnInitDialog() override;

private:
    QCheckBox* packBits_;
    QRadioButton* depth8_;
    QRadioButton* depth16_;
};

// Template 240, "RAWW Option".
class CKDXRawwOptionDlg : public SaveOptionDialog {
    Q_OBJECT
public:
    static constexpr int kHigher = 1222;
    static constexpr int kLower = 1221;

    explicit CKDXRawwOptionDlg(QWidget* parent = nullptr);
    int side = 0;  // 0 higher bits, 1 lower bits

    void accept() override;

protected:
    void OnInitDialog() override;

private:
    QRadioButton* higher_;
    QRadioButton* lower_;
};

}  // namespace kdx::viewer
