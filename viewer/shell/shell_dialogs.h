// Two small dialogs of the shell: Special Setup (trigger symbol in AVI
// files, template 183) and Device Information (the attached cameras,
// template 176). Controls carry their ids as objectName.
#pragma once

#include <cstdint>
#include <functional>

#include <QDialog>

class CZvcDataFromCamera;

namespace kdx::viewer {

class CKDXSpecialSetupDlg : public QDialog {
    Q_OBJECT
public:
    explicit CKDXSpecialSetupDlg(int triggerSymbolOnAvi, QWidget* parent = nullptr);
    int TriggerSymbolOnAvi() const { return value_; }
    // OK reads check box 1107.
    void accept() override;

private:
    int value_;
};

// About KDX: the program's name and version.
class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    explicit CAboutDlg(QWidget* parent = nullptr);

protected:
    // Wide enough for its title, in the language it shows in.
    void showEvent(QShowEvent* event) override;
};

class CKDXDeviceInfoDlg : public QDialog {
    Q_OBJECT
public:
    // cameraOf(n) gives camera n of 1..count (null ends the list).
    CKDXDeviceInfoDlg(int count, const std::function<CZvcDataFromCamera*(int)>& cameraOf, uint32_t deviceType,
                      QWidget* parent = nullptr);
};

}  // namespace kdx::viewer
