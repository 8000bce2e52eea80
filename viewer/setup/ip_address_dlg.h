// The "IP Address Register" dialog (template 256): the register of
// network-camera addresses, the addresses in use, automatic detection and
// the Gigabit-Ethernet packet settings. Its rules live in
// ip_address_register.h; this window shows that model and passes the
// user's actions in. Controls carry their ids.
#pragma once

#include <map>
#include <memory>
#include <string>

#include <QDialog>

#include "viewer/setup/ip_address_register.h"
#include "viewer/shell/configuration_model.h"

class QLineEdit;
class QListWidget;

namespace kdx::viewer {

class DataListView;
class MessageBoxService;
class ModalRunner;
class UpDownControl;

class CKDXIpAddressDlg : public QDialog, public IpAddressRegister {
    Q_OBJECT
public:
    CKDXIpAddressDlg(const std::string& appDirectory, ModalRunner& modal, MessageBoxService& boxes,
                     QWidget* parent = nullptr);

    IpAddressRegisterModel& Model() { return model_; }

    // As the Configuration dialog runs it.
    void LoadAddressBook() override { model_.LoadIpAddressList(); }
    void SetValues(const NetDetectionSettings& net) override;
    bool Run() override;
    NetDetectionSettings GetValues() const override;

    // The dialog's initialisation: the model's first states into the controls.
    void InitDialog();

private:
    template <class T>
    T* Add(T* control, int id);
    void Refresh();
    void OnOk();
    void TakeIpControl();

    IpAddressRegisterModel model_;
    ModalRunner& modal_;
    MessageBoxService& boxes_;
    std::map<int, QWidget*> controls_;
    DataListView* register_ = nullptr;
    QListWidget* used_ = nullptr;
    QLineEdit* ipControl_ = nullptr;
    QLineEdit* maxDevices_ = nullptr;
    QLineEdit* timeout_ = nullptr;
    UpDownControl* maxDevicesSpin_ = nullptr;
    UpDownControl* timeoutSpin_ = nullptr;
    QLineEdit* octets_[3] = {};
    QLineEdit* packetSize_ = nullptr;
    QLineEdit* sendPort_ = nullptr;
    QLineEdit* receivePort_ = nullptr;
};

// The factory the main frame hands the Configuration dialog.
std::unique_ptr<IpAddressRegister> MakeIpAddressRegister(const std::string& appDirectory, ModalRunner& modal,
                                                         MessageBoxService& boxes, QWidget* parent);

}  // namespace kdx::viewer
