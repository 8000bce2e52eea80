// The Information Save dialog (template 278) and its preview pane
// (template 280): chooses the text burnt into saved images and shows the
// target recording's current frame rendered with it. The rules live in
// InformationSaveLogic; controls carry their ids as objectName.
#pragma once

#include <functional>
#include <memory>

#include <QAbstractScrollArea>
#include <QDialog>

#include "viewer/playback/information_save_logic.h"

class QCheckBox;

namespace kdx::viewer {

class DataComboBox;

class CKDXInformationPreviewWnd : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit CKDXInformationPreviewWnd(QWidget* parent = nullptr);
    // The picture shown (not owned); a new size scrolls back to 0.
    void SetImage(const BITMAPINFO* info, const BYTE* bits);
    void SetFit(bool fit) { fit_ = fit; }
    bool Fit() const { return fit_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void UpdateBars();
    QImage Picture() const;

    const BITMAPINFO* info_ = nullptr;
    const BYTE* bits_ = nullptr;
    bool fit_ = true;
    int width_ = 0;
    int height_ = 0;
};

class CKDXInformationSaveDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int kDisplayPosition = 1376;
    static constexpr int kDataDisplayed = 1377;
    static constexpr int kColumns = 1393;
    static constexpr int kFullSize = 1388;
    static constexpr int kFit = 1389;
    static constexpr int kFont = 1440;
    static constexpr int kPreviewFrame = 1407;

    // `chooseFont` runs the font dialog on the font; true when one was chosen.
    CKDXInformationSaveDlg(InformationSaveHost& host, QWidget* parent = nullptr,
                           std::function<bool(LOGFONTA&)> chooseFont = {});
    ~CKDXInformationSaveDlg() override;

    InformationSaveLogic& Logic() { return logic_; }
    CKDXInformationPreviewWnd* Preview() { return preview_; }

    void accept() override;
    void reject() override;

private:
    void OnInitDialog();
    void Show(bool erase);
    void OnFont();

    InformationSaveLogic logic_;
    std::function<bool(LOGFONTA&)> chooseFont_;
    DataComboBox* position_;
    DataComboBox* data_;
    DataComboBox* columns_;
    CKDXInformationPreviewWnd* preview_;
};

}  // namespace kdx::viewer
