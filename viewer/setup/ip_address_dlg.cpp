/*
 * Builds the address register window and keeps it in step with an IpAddressRegisterModel, which
 * holds the state and decides what is enabled. A user action goes from a control's signal to a
 * model method, and Refresh then redraws the lists, radio buttons and enabled states from the
 * model. The number edits work differently: InitDialog fills them once and OnOk reads them back.
 * SetValues has to come before Run, because Run copies the model into the controls, and GetValues
 * reads the model afterwards. Refresh looks controls up by id in controls_, so a control must be
 * entered there through Add to follow the model.
 */
#include "viewer/setup/ip_address_dlg.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "viewer/shell/control_id.h"
#include "viewer/shell/kit_edit.h"
#include "viewer/shell/kit_list_view.h"
#include "viewer/shell/kit_updown.h"
#include "viewer/shell/qt_ui_services.h"
#include "viewer/shell/ui_services.h"

namespace kdx::viewer {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

constexpr int kIdOk = 1;
constexpr int kIdCancel = 2;
constexpr int kIdHiddenTimeout = 1482;

// toInt gives 0 for an empty edit or text that is not a number. For the device count and the
// time-out the model replaces that 0 when it saves: it writes 1 device and 3000 ms.
int EditValue(const QLineEdit* edit) { return edit->text().toInt(); }

}  // namespace

// Puts the control's enabled state under Refresh and hands back the typed pointer. Ids must be
// unique, since a second control with the same id would take the first one's place in the map.
template <class T>
T* CKDXIpAddressDlg::Add(T* control, int id) {
    controls_[id] = SetControlId(control, id);
    return control;
}

// The widgets come first and the connections last, because the lambdas and the controls_ lookups
// below need the controls to exist. The model is still uninitialised here, so the edit handlers do
// nothing until InitDialog has run. modal and boxes are kept as references and must outlive the
// dialog.
CKDXIpAddressDlg::CKDXIpAddressDlg(const std::string& appDirectory, ModalRunner& modal, MessageBoxService& boxes,
                                   QWidget* parent)
    : QDialog(parent), model_(appDirectory), modal_(modal), boxes_(boxes) {
    setWindowTitle("IP Address Register");
    auto* layout = new QVBoxLayout(this);

    auto* modes = new QHBoxLayout;
    auto* autoRadio = Add(new QRadioButton("Auto detection", this), kIdIpAutoDetect);
    auto* selectRadio = Add(new QRadioButton("Select IP-address", this), kIdIpSelect);
    modes->addWidget(autoRadio);
    modes->addWidget(selectRadio);
    layout->addLayout(modes);

    auto* group100 = Add(new QGroupBox("100Base-TX", this), kIdIpGroup100);
    auto* grid100 = new QGridLayout(group100);
    // Held in a local first because the member is a plain QLineEdit pointer, through which
    // SetDigitsOnly cannot be reached.
    auto* maxDevices = new ApplyEdit(group100);
    maxDevices->SetDigitsOnly(true);
    maxDevices_ = Add(maxDevices, kIdIpMaxDevice);
    maxDevicesSpin_ = Add(new UpDownControl(group100), kIdIpMaxDeviceSpin);
    // The same limits as ClampMaxDevicesEdit; change both together, or the arrows and the typed
    // value will disagree.
    maxDevicesSpin_->SetRange32(1, kMaxNetAddresses);
    auto* timeout = new ApplyEdit(group100);
    timeout->SetDigitsOnly(true);
    timeout_ = Add(timeout, kIdIpTimeout);
    timeoutSpin_ = Add(new UpDownControl(group100), kIdIpTimeoutSpin);
    // Seconds, with the limits ClampTimeoutEdit applies to typed text.
    timeoutSpin_->SetRange32(3, 30);
    grid100->addWidget(Add(new QLabel("Max device", group100), kIdIpMaxDeviceLabel), 0, 0);
    grid100->addWidget(maxDevices_, 0, 1);
    grid100->addWidget(maxDevicesSpin_, 0, 2);
    grid100->addWidget(Add(new QLabel("Search timeout", group100), kIdIpTimeoutLabel), 1, 0);
    grid100->addWidget(timeout_, 1, 1);
    grid100->addWidget(timeoutSpin_, 1, 2);
    grid100->addWidget(Add(new QLabel("sec", group100), kIdIpTimeoutUnit), 1, 3);
    layout->addWidget(group100);

    auto* group1000 = Add(new QGroupBox("1000Base-T", this), kIdIpGroup1000);
    auto* base = new QHBoxLayout(group1000);
    base->addWidget(Add(new QLabel("IP Address", group1000), kIdIpBaseLabel));
    for (int i = 0; i < 3; ++i) {
        auto* octet = new ApplyEdit(group1000);
        octet->SetDigitsOnly(true);
        // Three digits still let 256 to 999 through; the model's Ok brings those down to 255.
        octet->setMaxLength(3);
        // Relies on the three octet ids being consecutive: 1485, 1486 and 1487.
        octets_[i] = Add(octet, kIdIpBaseOctet1 + i);
        base->addWidget(octets_[i]);
    }
    base->addWidget(Add(new QLabel("XXX", group1000), kIdIpBaseFourth));
    layout->addWidget(group1000);

    auto* lists = new QGridLayout;
    used_ = Add(new QListWidget(this), kIdIpUsedList);
    auto* arrows = new QVBoxLayout;
    arrows->addWidget(Add(new QPushButton("===>", this), kIdIpToList));
    arrows->addWidget(Add(new QPushButton("<===", this), kIdIpFromList));
    register_ = Add(new DataListView(this), kIdIpRegister);
    register_->setSelectionBehavior(QAbstractItemView::SelectRows);
    register_->InsertColumn("ID", 36);
    register_->InsertColumn("IP address", 160);
    lists->addWidget(used_, 1, 0, 3, 1);
    lists->addLayout(arrows, 1, 1, 3, 1);
    lists->addWidget(Add(new QLabel("IP-address List", this), kIdIpListLabel), 0, 2);
    lists->addWidget(register_, 1, 2, 3, 1);
    ipControl_ = Add(new QLineEdit(this), kIdIpAddress);
    lists->addWidget(ipControl_, 4, 2);
    auto* rowButtons = new QHBoxLayout;
    rowButtons->addWidget(Add(new QPushButton("Add", this), kIdIpAdd));
    rowButtons->addWidget(Add(new QPushButton("Set", this), kIdIpSet));
    rowButtons->addWidget(Add(new QPushButton("Delete", this), kIdIpDelete));
    lists->addLayout(rowButtons, 5, 2);
    layout->addLayout(lists);

    auto* link = new QGroupBox("1000Base-T", this);
    auto* linkGrid = new QGridLayout(link);
    auto* packetGroup = new QGroupBox("Packet Size", link);
    auto* packetGrid = new QGridLayout(packetGroup);
    // Qt makes radio buttons with the same parent exclusive. The parent packetGroup therefore
    // keeps these three apart from the detection mode pair, whose parent is the dialog.
    packetGrid->addWidget(Add(new QRadioButton("Safety Size (722)", packetGroup), kIdIpPacketSafety), 0, 0);
    packetGrid->addWidget(Add(new QRadioButton("Auto Size", packetGroup), kIdIpPacketAuto), 1, 0);
    packetGrid->addWidget(Add(new QRadioButton("User-determined Size", packetGroup), kIdIpPacketUser), 2, 0);
    packetSize_ = Add(new ApplyEdit(packetGroup), kIdIpPacketSize);
    packetGrid->addWidget(packetSize_, 2, 1);
    linkGrid->addWidget(packetGroup, 0, 0, 1, 2);
    sendPort_ = Add(new ApplyEdit(link), kIdIpSendPort);
    receivePort_ = Add(new ApplyEdit(link), kIdIpReceivePort);
    linkGrid->addWidget(new QLabel("Send Port", link), 1, 0);
    linkGrid->addWidget(sendPort_, 1, 1);
    linkGrid->addWidget(new QLabel("Receive Port", link), 2, 0);
    linkGrid->addWidget(receivePort_, 2, 1);
    // A time-out edit that takes no part: kept hidden and disabled.
    auto* hidden = SetControlId(new QLineEdit(link), kIdHiddenTimeout);
    hidden->setEnabled(false);
    hidden->setVisible(false);
    layout->addWidget(link);

    auto* buttons = new QHBoxLayout;
    // OK and Cancel skip Add, so Refresh never changes their enabled state.
    auto* ok = SetControlId(new QPushButton("OK", this), kIdOk);
    auto* cancel = SetControlId(new QPushButton("Cancel", this), kIdCancel);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    // Enter pressed anywhere but on OK (say while an ID is being edited)
    // must not close the dialog: no button is the default.
    for (QPushButton* b : findChildren<QPushButton*>()) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }

    // clicked is emitted for the user's clicks but not for setChecked, so Refresh can set the
    // radio buttons without coming back here.
    connect(autoRadio, &QRadioButton::clicked, this, [this] {
        model_.SelectMode(true);
        Refresh();
    });
    connect(selectRadio, &QRadioButton::clicked, this, [this] {
        model_.SelectMode(false);
        Refresh();
    });
    // Empty text is let through so that the user can clear the edit before typing a new number.
    // When the value is out of range, setText runs this handler again with the corrected number,
    // which then passes unchanged. The spin control is blocked while it follows, because its own
    // handler would write to the edit once more.
    connect(maxDevices_, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (!model_.Initialised() || text.isEmpty()) return;
        const int32_t value = model_.ClampMaxDevicesEdit(text.toInt());
        if (value != text.toInt()) maxDevices_->setText(QString::number(value));
        const QSignalBlocker block(maxDevicesSpin_);
        maxDevicesSpin_->SetPos32(value);
    });
    connect(timeout_, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (!model_.Initialised() || text.isEmpty()) return;
        const int32_t value = model_.ClampTimeoutEdit(text.toInt());
        if (value != text.toInt()) timeout_->setText(QString::number(value));
        const QSignalBlocker block(timeoutSpin_);
        timeoutSpin_->SetPos32(value);
    });
    // The arrows change only the edit; its handler then does the clamping and sets the spin
    // control with signals blocked, which ends the round trip.
    connect(maxDevicesSpin_, &QSpinBox::valueChanged, this,
            [this](int value) { maxDevices_->setText(QString::number(value)); });
    connect(timeoutSpin_, &QSpinBox::valueChanged, this, [this](int value) { timeout_->setText(QString::number(value)); });
    // An empty selection is ignored, so the model keeps its marked row when the user clears the
    // highlight.
    connect(register_, &QTreeWidget::itemSelectionChanged, this, [this] {
        const int row = register_->GetSelectedRow();
        if (row < 0) return;
        model_.SelectRow(row);
        Refresh();
    });
    connect(register_, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* item, int) { register_->EditLabel(register_->indexOfTopLevelItem(item)); });
    // The end of an ID edit is never taken: IDs do not change by editing.
    register_->SetOnEndLabelEdit([this](int, std::optional<QString>) { model_.EndLabelEdit(); });
    register_->SetOnColumnClick([this](int column) {
        model_.SortByColumn(column);
        Refresh();
    });
    connect(used_, &QListWidget::currentRowChanged, this, [this](int row) { model_.SelectUsed(row); });
    // Wires a button to a model method that has no arguments. The cast is unchecked and the lookup
    // would insert a null for an unknown id, so the id must belong to a push button already passed
    // to Add.
    auto button = [this](int id, void (IpAddressRegisterModel::*action)(), bool takesIp) {
        connect(static_cast<QPushButton*>(controls_[id]), &QPushButton::clicked, this, [this, action, takesIp] {
            if (takesIp) TakeIpControl();
            (model_.*action)();
            Refresh();
        });
    };
    // Set needs the typed address, so TakeIpControl runs before it. The other three work on the
    // current rows and leave the typed text alone until Refresh replaces it.
    button(kIdIpSet, &IpAddressRegisterModel::Set, true);
    button(kIdIpDelete, &IpAddressRegisterModel::Delete, false);
    button(kIdIpFromList, &IpAddressRegisterModel::TakeIntoUse, false);
    button(kIdIpToList, &IpAddressRegisterModel::RemoveFromUse, false);
    // Kept apart from the helper because label editing has to start after Refresh: the new row is
    // not in the list view until Refresh has rebuilt it.
    connect(static_cast<QPushButton*>(controls_[kIdIpAdd]), &QPushButton::clicked, this, [this] {
        TakeIpControl();
        model_.Add();
        Refresh();
        if (model_.EditingRow() >= 0) register_->EditLabel(model_.EditingRow());
    });
    // Refresh is needed here because the packet size edit is enabled for the User choice alone.
    for (auto [id, choice] : {std::pair{kIdIpPacketSafety, PacketChoice::Safety},
                              std::pair{kIdIpPacketAuto, PacketChoice::Auto},
                              std::pair{kIdIpPacketUser, PacketChoice::User}}) {
        connect(static_cast<QRadioButton*>(controls_[id]), &QRadioButton::clicked, this, [this, choice] {
            model_.SelectPacket(choice);
            Refresh();
        });
    }
    connect(ok, &QPushButton::clicked, this, [this] { OnOk(); });
    // Cancel writes neither the files nor the registry; that happens in the model's Ok.
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// The sign of net.maxDevices carries the mode: 5 means automatic detection of up to 5 devices, -5
// means the address list is used and 5 is remembered.
void CKDXIpAddressDlg::SetValues(const NetDetectionSettings& net) {
    model_.SetUseIpAddressList(net.addresses.data(), net.addressCount);
    model_.SetAutoDetect(net.maxDevices);
    model_.timeoutMs = net.timeoutMs;
    model_.baseAddress = net.baseAddress;
}

// True only when OnOk closed the dialog with IDOK; a refused OK leaves it open and Run does not
// return.
bool CKDXIpAddressDlg::Run() {
    InitDialog();
    return modal_.RunModal(*this) == IDOK;
}

// The inverse of SetValues, including the signed device count.
NetDetectionSettings CKDXIpAddressDlg::GetValues() const {
    NetDetectionSettings net;
    net.maxDevices = model_.GetAutoDetect();
    net.timeoutMs = model_.timeoutMs;
    const std::vector<uint32_t> used = model_.GetUseIpAddressList();
    // Bounds the copy below to the space in net.addresses; entries past addressCount keep their
    // initial values.
    net.addressCount = static_cast<int32_t>(std::min<size_t>(used.size(), kMaxNetAddresses));
    std::copy_n(used.begin(), net.addressCount, net.addresses.begin());
    net.baseAddress = model_.baseAddress;
    return net;
}

// The model goes first because its InitDialog reads the link settings shown below; Refresh goes
// last because it shows the resulting states.
void CKDXIpAddressDlg::InitDialog() {
    model_.InitDialog();
    {
        // The model already counts as initialised, so without these blockers the handlers would
        // correct the stored values on display. A time-out of 2500 ms is shown as 2, not raised to
        // 3.
        const QSignalBlocker a(maxDevices_), b(timeout_), c(maxDevicesSpin_), d(timeoutSpin_);
        maxDevices_->setText(QString::number(model_.MaxDevices()));
        maxDevicesSpin_->SetPos32(model_.MaxDevices());
        timeout_->setText(QString::number(model_.timeoutMs / 1000));
        timeoutSpin_->SetPos32(model_.timeoutMs / 1000);
    }
    // Takes the top three bytes with shifts of 24, 16 and 8: 0xC0A80000 shows as 192, 168 and 0.
    // The lowest byte has no edit, only the XXX label.
    for (int i = 0; i < 3; ++i) octets_[i]->setText(QString::number((model_.baseAddress >> (24 - 8 * i)) & 0xFF));
    packetSize_->setText(QString::number(model_.Link().packetSize));
    sendPort_->setText(QString::number(model_.Link().sendPort));
    receivePort_->setText(QString::number(model_.Link().receivePort));
    Refresh();
}

// Copies the typed address into the model, which does not follow the edit by itself. Blank or
// unreadable text becomes nullopt, and Add and Set store that as address 0.
void CKDXIpAddressDlg::TakeIpControl() {
    uint32_t address = 0;
    const std::string text = ipControl_->text().toStdString();
    if (text.empty() || !ParseIpAddressLine(text, &address))
        model_.SetIpControl(std::nullopt);
    else
        model_.SetIpControl(address);
}

void CKDXIpAddressDlg::Refresh() {
    for (auto& [id, widget] : controls_) widget->setEnabled(model_.Enabled(id));
    // Qt does not let the checked button of an exclusive pair be unchecked directly. Whichever of
    // these two calls passes true makes the switch and clears the other button.
    static_cast<QRadioButton*>(controls_[kIdIpAutoDetect])->setChecked(model_.AutoDetect());
    static_cast<QRadioButton*>(controls_[kIdIpSelect])->setChecked(!model_.AutoDetect());
    const int packetId = model_.Packet() == PacketChoice::Safety ? kIdIpPacketSafety
                         : model_.Packet() == PacketChoice::User ? kIdIpPacketUser
                                                                 : kIdIpPacketAuto;
    static_cast<QRadioButton*>(controls_[packetId])->setChecked(true);

    {
        // Clearing and reselecting would emit itemSelectionChanged, whose handler calls Refresh
        // again; the blocker prevents that recursion.
        const QSignalBlocker block(register_);
        register_->clear();
        const auto& rows = model_.Rows();
        for (size_t i = 0; i < rows.size(); ++i) {
            const int row = register_->InsertItem(static_cast<int>(i), Q(rows[i].id), rows[i].address);
            register_->SetItemText(row, 1, Q(rows[i].text));
        }
        // The register reads grey while automatic detection is on.
        const QColor text = model_.AutoDetect() ? QColor(128, 128, 128) : QColor(0, 0, 0);
        for (int i = 0; i < register_->topLevelItemCount(); ++i)
            for (int c = 0; c < 2; ++c) register_->topLevelItem(i)->setForeground(c, text);
        // A mark of -1 means no row is marked, and the rebuilt list stays without a selection.
        if (model_.SelectionMark() >= 0) register_->SelectRow(model_.SelectionMark());
    }
    {
        // Without the blocker, clear would report row -1 to SelectUsed and the model would lose
        // its current entry before it is restored below.
        const QSignalBlocker block(used_);
        used_->clear();
        for (const auto& u : model_.Used()) {
            auto* item = new QListWidgetItem(Q(u.text), used_);
            item->setData(Qt::UserRole, static_cast<qulonglong>(u.address));
        }
        used_->setCurrentRow(model_.UsedCurrent());
    }
    // Replaces whatever is in the edit with the model's address. Typed text therefore survives an
    // action only if TakeIpControl took it first.
    const auto ip = model_.IpControl();
    ipControl_->setText(ip ? Q(FormatIpAddress(*ip)) : QString());
}

// The packet choice comes from the model, since the radio buttons store it there at each click;
// the numbers are read from the edits now. When Ok returns false it has already shown its message,
// and the dialog stays open with the entries intact.
void CKDXIpAddressDlg::OnOk() {
    IpDialogEntries entries;
    entries.maxDevices = EditValue(maxDevices_);
    entries.timeoutSeconds = EditValue(timeout_);
    for (int i = 0; i < 3; ++i) entries.baseOctets[i] = EditValue(octets_[i]);
    entries.packet = model_.Packet();
    entries.userPacketSize = EditValue(packetSize_);
    entries.sendPort = EditValue(sendPort_);
    entries.receivePort = EditValue(receivePort_);
    if (model_.Ok(entries, boxes_)) done(IDOK);
}

// The caller owns the dialog through the returned pointer. With a non-null parent, release it
// before the parent is destroyed, because a Qt parent deletes its children too.
std::unique_ptr<IpAddressRegister> MakeIpAddressRegister(const std::string& appDirectory, ModalRunner& modal,
                                                         MessageBoxService& boxes, QWidget* parent) {
    return std::make_unique<CKDXIpAddressDlg>(appDirectory, modal, boxes, parent);
}

}  // namespace kdx::viewer
