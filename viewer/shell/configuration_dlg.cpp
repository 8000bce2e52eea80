/*
 * Builds the Configuration dialog in code and ties each control to a field of the settings copy
 * inside model_. Controls are first set from the copy and then connected, so later changes go
 * straight into it. Options that need a restart go through model_ methods that also raise its
 * changed flag, while the others write the field directly. Closing with OK lets the model show its
 * restart message. The caller reads the result through Model(), and after Cancel it has to ignore
 * that copy.
 */
#include "viewer/shell/configuration_dlg.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "viewer/shell/kit_combo.h"
#include "viewer/shell/ui_services.h"

namespace kdx::viewer {

namespace {

// Each row carries its entry's value as item data, so handlers can store the value without knowing
// the table. The row index equals the table index, which the model's Select methods rely on.
DataComboBox* MakeCombo(QWidget* parent, int id, std::span<const ComboEntry> entries) {
    auto* combo = new DataComboBox(parent);
    combo->setObjectName(QString::number(id));
    for (const ComboEntry& entry : entries) combo->AddString(QString::fromLatin1(entry.text), entry.value);
    return combo;
}

QPushButton* MakeButton(QWidget* parent, int id, const char* label) {
    auto* button = new QPushButton(QString::fromLatin1(label), parent);
    button->setObjectName(QString::number(id));
    return button;
}

}  // namespace

CKDXConfigurationDlg::CKDXConfigurationDlg(const KdxSettings& settings, const NetDetectionSettings& net,
                                           Services services, QWidget* parent)
    : QDialog(parent), model_(settings, net), services_(std::move(services)) {
    setObjectName(QStringLiteral("163"));
    setWindowTitle(QStringLiteral("Configuration"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    layout->addLayout(form);
    // A reference into the model_ member, so the field addresses kept by the check and radio
    // handlers stay valid as long as the dialog.
    KdxSettings& s = model_.Settings();

    DataComboBox* device = MakeCombo(this, 1045, CameraDeviceEntries());
    device->SetCurSel(model_.CameraDeviceIndex());
    // activated is raised by user picks, not by SetCurSel, so showing the stored device does not
    // count as a change.
    connect(device, &QComboBox::activated, this, [this](int index) { model_.SelectCameraDevice(index); });
    form->addRow(QStringLiteral("Camera Device Distinction"), device);

    AddCheck(1078, "Live Display at Start up", s.OnLive);
    // Labels and stored values are paired by position: "PC Window" stores 1 in MemoryPlayMode.
    AddRadios({{1056, "Video Monitor"},
               {1057, "PC Window"},
               {1059, "On PC Window (lower 512x512)"},
               {1060, "On PC Window (lower 1024x512mono && 512x512color)"}},
              s.MemoryPlayMode, {0, 1, 2, 3});
    AddRadios({{1139, "Ready && Start"}, {1138, "Direct Start"}}, s.DirectStart, {0, 1});

    DataComboBox* border = MakeCombo(this, 1046, AviBorderEntries());
    border->SetCurSel(model_.AviDivideIndex());
    // Only a pick replaces the stored border (a stored 1 or 3 stays).
    connect(border, &QComboBox::activated, this, [this](int index) { model_.SelectAviDivide(index); });
    form->addRow(QStringLiteral("Border size"), border);
    AddCheck(1176, "Ask whether to overwrite each time", s.SaveOverWriteCheck);

    DataComboBox* rate = MakeCombo(this, 1047, AviFrameRateEntries());
    // The result is not checked and nothing is written back, so a stored rate that is not in the
    // list stays in the copy until the user picks another.
    rate->SelectItemData(s.AviFrameRate);
    connect(rate, &QComboBox::activated, this, [this, rate](int index) {
        model_.Settings().AviFrameRate = static_cast<int32_t>(rate->GetItemData(index));
    });
    form->addRow(QStringLiteral("Play Rate"), rate);
    AddCheck(1177, "Verify existence of sequential files", s.VerifyExistOpenFile);

    QPushButton* normal = MakeButton(this, 1271, "Normal Color");
    QPushButton* lock = MakeButton(this, 1272, "Lock Color");
    // The field is looked up in the model at the click, and ChooseColor writes to it only when a
    // colour was chosen.
    connect(normal, &QPushButton::clicked, this, [this] { ChooseColor(model_.Settings().CursorColorNormal); });
    connect(lock, &QPushButton::clicked, this, [this] { ChooseColor(model_.Settings().CursorColorLock); });
    layout->addWidget(normal);
    layout->addWidget(lock);

    AddCheck(1178, "Changed into a color", s.RawBayerFileColorOpen);
    AddRadios({{1291, "Start From No1"}, {1290, "Displayed Frame Number"}}, s.DisplayedFrameNumberSave, {0, 1});
    // The values run against the order of the buttons here: "Group" stores 1 and "Individual"
    // stores 0.
    AddRadios({{1295, "Group"}, {1296, "Individual"}}, s.PartitionPackageDownload, {1, 0});
    AddCheck(1326, "Ask whether to I.I. power on", s.IIPowerDialog);
    AddRadios({{1297, "Type1"}, {1298, "Type2"}}, s.ShutterInfoMode, {1, 2});
    AddCheck(1079, "Change to Playback mode", s.RecordedFunc);
    AddCheck(1294, "Show sandglass", s.SignalOfTriggerWaiting);

    DataComboBox* zoom = MakeCombo(this, 1495, SandglassZoomEntries());
    // A rate that is not in the list falls back to the first entry, and the next line stores it at
    // once: a stored 110 becomes 100 even if the user touches nothing. The interpolation combo
    // below does the same.
    if (!zoom->SelectItemData(s.SignalOfTriggerWaitingZoomRate)) zoom->SetCurSel(0);
    s.SignalOfTriggerWaitingZoomRate = static_cast<int32_t>(zoom->GetItemData(zoom->GetCurSel()));
    connect(zoom, &QComboBox::activated, this, [this, zoom](int index) {
        model_.Settings().SignalOfTriggerWaitingZoomRate = static_cast<int32_t>(zoom->GetItemData(index));
    });
    zoom->setEnabled(s.SignalOfTriggerWaiting != 0);
    // Finds the check box by its object name, so the AddCheck call for 1294 has to come before
    // this line. The line above sets the state for the opening, this connection keeps it in step
    // afterwards.
    connect(findChild<QCheckBox*>(QStringLiteral("1294")), &QCheckBox::toggled, zoom, &QWidget::setEnabled);
    form->addRow(QStringLiteral("Zoom rate"), zoom);
    QPushButton* reset = MakeButton(this, 1497, "Reset Position");
    connect(reset, &QPushButton::clicked, this,
            [this] { model_.Settings().SignalOfTriggerWaitingPosition = POINT{-10000, -10000}; });
    layout->addWidget(reset);

    DataComboBox* interpolation = MakeCombo(this, 1496, InterpolationEntries());
    if (!interpolation->SelectItemData(s.ResizeInterpolation)) interpolation->SetCurSel(0);
    s.ResizeInterpolation = static_cast<int32_t>(interpolation->GetItemData(interpolation->GetCurSel()));
    connect(interpolation, &QComboBox::activated, this, [this, interpolation](int index) {
        model_.Settings().ResizeInterpolation = static_cast<int32_t>(interpolation->GetItemData(index));
    });
    form->addRow(QStringLiteral("Resize Interpolation"), interpolation);

    QPushButton* ipSetup = MakeButton(this, 1270, "Setup");
    // An empty std::function converts to false, which leaves the button disabled.
    ipSetup->setEnabled(static_cast<bool>(services_.makeIpRegister));
    connect(ipSetup, &QPushButton::clicked, this, [this] {
        if (!services_.makeIpRegister) return;
        // The factory may return null, and then nothing happens. Otherwise the register lives just
        // for this one run, and the model takes over its values on OK.
        if (std::unique_ptr<IpAddressRegister> dialog = services_.makeIpRegister())
            model_.RunIpAddressRegister(*dialog);
    });
    layout->addWidget(ipSetup);

    QPushButton* ok = MakeButton(this, IDOK, "OK");
    QPushButton* cancel = MakeButton(this, IDCANCEL, "Cancel");
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    layout->addWidget(ok);
    layout->addWidget(cancel);
}

// Keeps the address of field in the handler, so field must belong to model_ and not to a local
// copy.
void CKDXConfigurationDlg::AddCheck(int id, const char* label, int32_t& field) {
    auto* check = new QCheckBox(QString::fromLatin1(label), this);
    check->setObjectName(QString::number(id));
    check->setChecked(field != 0);
    // layout() is the outer column, so check boxes and radio buttons stand below the form rows,
    // whatever the order of the calls in the constructor.
    layout()->addWidget(check);
    int32_t* target = &field;
    connect(check, &QCheckBox::toggled, this, [this, target](bool on) {
        // Live display at start-up is read at the next start only.
        if (target == &model_.Settings().OnLive)
            model_.SetOnLive(on);
        else
            *target = on ? 1 : 0;
    });
}

// ids and values are walked together, so values needs at least as many items as ids.
void CKDXConfigurationDlg::AddRadios(std::initializer_list<std::pair<int, const char*>> ids, int32_t& field,
                                     std::initializer_list<int32_t> values) {
    // The radio buttons all share the dialog as parent and would exclude one another across sets;
    // a group of their own limits that to one option.
    auto* group = new QButtonGroup(this);
    auto value = values.begin();
    for (const auto& [id, label] : ids) {
        auto* radio = new QRadioButton(QString::fromLatin1(label), this);
        radio->setObjectName(QString::number(id));
        group->addButton(radio);
        // A stored value that matches none of the values leaves the whole set unchecked and the
        // field as it was.
        radio->setChecked(field == *value);
        layout()->addWidget(radio);
        int32_t* target = &field;
        // The value is copied into the lambda because the initializer list is gone after the call.
        // A change toggles two buttons, and just the one switched on writes.
        connect(radio, &QRadioButton::toggled, this, [target, v = *value](bool on) {
            if (on) *target = v;
        });
        ++value;
    }
}

void CKDXConfigurationDlg::ChooseColor(int32_t& field) {
    if (!services_.chooseColor) return;
    // The chooser works on a local colour, so a cancelled choice cannot alter the field.
    int32_t colour = field;
    if (services_.chooseColor(colour)) field = colour;
}

void CKDXConfigurationDlg::accept() {
    // Without a message box service the dialog closes with OK and tells nothing about a restart.
    if (services_.boxes) model_.ConfirmOk(*services_.boxes);
    QDialog::accept();
}

}  // namespace kdx::viewer
