// The window both progress dialogs of the viewer are made of: a progress
// bar, a percentage text, a note line, Stop and Cancel. Each control has the
// id its owner gives it; Stop and Cancel (and Escape or the close box, which
// count as Cancel) only report, the owner decides when the window goes.
#pragma once

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

namespace kdx::viewer {

struct ProgressControlIds {
    int bar;
    int percent;
    int note;
};

class ProgressDialogBase : public QDialog {
    Q_OBJECT
public:
    ProgressDialogBase(const ProgressControlIds& ids, const QString& percentText, const QString& stopText,
                       const QString& cancelText, QWidget* parent = nullptr);

protected:
    virtual void OnStopClicked() {}
    virtual void OnCancelClicked() {}
    void reject() override;  // Escape and the close box: as Cancel

    QProgressBar* bar_;
    QLabel* percent_;
    QLabel* note_;
    QPushButton* stop_;
    QPushButton* cancel_;
};

}  // namespace kdx::viewer
