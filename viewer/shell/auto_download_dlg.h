// The automatic-download dialogs' windows (templates 192 and 223). Their
// rules live in auto_download_dlg_logic.h; these forms show the model's
// control states and pass the user's actions in. Controls carry their ids.
#pragma once

#include <map>
#include <string>

#include <QDialog>

#include "viewer/shell/auto_download_dlg_logic.h"

class QWidget;

namespace kdx::viewer {

class CKDXAutoDownloadSetupDlg : public QDialog {
    Q_OBJECT
public:
    CKDXAutoDownloadSetupDlg(uint32_t deviceType, const KdxSettings& settings, QWidget* parent = nullptr);
    // OK: the three check states.
    void StoreInto(KdxSettings& settings) const { model_.StoreInto(settings); }

private:
    AutoDownloadSetupModel model_;
};

class CKDXAutoDownloadCheckDlg : public QDialog {
    Q_OBJECT
public:
    explicit CKDXAutoDownloadCheckDlg(AutoDownloadCheckHost& host, QWidget* parent = nullptr);
    AutoDownloadCheckModel& Model() { return model_; }
    // Runs the dialog, with this window title when it is not empty.
    int DoModalWithTitle(const std::string& title);
    // Shows the model's states in the controls.
    void Refresh();

private:
    template <class T>
    T* Add(T* control, int id);

    AutoDownloadCheckModel model_;
    std::map<int, QWidget*> controls_;
};

}  // namespace kdx::viewer
