/*
 * Wraps AeDialogLogic in widgets: the values live in the logic's settings, and the controls are a
 * copy that is pulled in before a rule runs and pushed back after it. The constructor builds the
 * controls once, while OnInitDialog loads the settings and fills the shutter list, so the camera
 * number must be set before it. A spin click then makes a read, step and write round trip. OK,
 * CANCEL and the drag button hand over to the logic and end the showing.
 */
#include "viewer/camera/ae_dialog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include "recording_container/zvc_data_from_camera.h"

#include "viewer/shell/control_id.h"
#include "viewer/shell/kit_edit.h"
#include "viewer/shell/kit_updown.h"

namespace kdx::viewer {

namespace {

enum : int {
    kIdWidth = 1460,
    kIdHeight = 1461,
    kIdX = 1462,
    kIdY = 1463,
    kIdDrag = 1464,
    kIdWidthSpin = 1465,
    kIdHeightSpin = 1466,
    kIdValue = 1467,
    kIdRange = 1468,
    kIdXSpin = 1469,
    kIdYSpin = 1470,
    kIdValueSpin = 1471,
    kIdRangeSpin = 1472,
    kIdShutterList = 1473,
    kIdOnOff = 1294,
};

// Ties an edit and its spin to the field the logic steps and the settings member shown, so
// reading, writing and stepping need no code per field.
struct FieldControls {
    int edit;
    int spin;
    AeField field;
    int AeSettings::*member;
};

// The order must match the labels in the constructor, which are picked by row: the third entry, X,
// gets "POSITION X :".
constexpr FieldControls kFields[] = {
    {kIdWidth, kIdWidthSpin, AeField::Width, &AeSettings::width},
    {kIdHeight, kIdHeightSpin, AeField::Height, &AeSettings::height},
    {kIdX, kIdXSpin, AeField::X, &AeSettings::x},
    {kIdY, kIdYSpin, AeField::Y, &AeSettings::y},
    {kIdValue, kIdValueSpin, AeField::Value, &AeSettings::value},
    {kIdRange, kIdRangeSpin, AeField::Range, &AeSettings::range},
};

}  // namespace

CKDXAutoExposureDlg::CKDXAutoExposureDlg(Services services, QWidget* parent)
    : QDialog(parent), services_(std::move(services)) {
    SetControlId(this, kTemplateId);
    setWindowTitle("Auto Exposure");
    auto* grid = new QGridLayout(this);
    const char* labels[] = {"AREA", "x", "POSITION X :", "Y :", "Value :", "Range :"};
    int row = 0;
    for (const FieldControls& f : kFields) {
        grid->addWidget(new QLabel(labels[row], this), row, 0);
        auto* edit = SetControlId(new ApplyEdit(this), f.edit);
        edit->SetDigitsOnly(true);
        grid->addWidget(edit, row, 1);
        auto* spin = SetControlId(new UpDownControl(this), f.spin);
        spin->SetRange32(-1000000, 1000000);
        spin->setFixedWidth(20);
        // The step goes through the dialog's rules, never the spin's own.
        spin->SetOnDeltaPos([this, field = f.field](int32_t, int32_t delta) {
            // Typed numbers are pulled in first, so the step starts from what the edits show;
            // otherwise WriteControls would overwrite them with older settings. Only the sign of
            // delta counts, as the logic knows the step sizes.
            ReadControls();
            logic_.Spin(field, delta > 0);
            WriteControls();
            return true;
        });
        grid->addWidget(spin, row, 2);
        ++row;
    }
    auto* drag = SetControlId(new QPushButton("Dragging with mouse", this), kIdDrag);
    connect(drag, &QPushButton::clicked, this, [this] { DragWithMouse(); });
    grid->addWidget(drag, row++, 0, 1, 3);
    grid->addWidget(SetControlId(new QCheckBox("Auto Exposure", this), kIdOnOff), row++, 0, 1, 3);
    grid->addWidget(new QLabel("Shutter Limit(sec)", this), row++, 0, 1, 3);
    grid->addWidget(SetControlId(new QListWidget(this), kIdShutterList), row++, 0, 1, 3);
    auto* ok = SetControlId(new QPushButton("OK", this), 1);
    auto* cancel = SetControlId(new QPushButton("CANCEL", this), 2);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    grid->addWidget(ok, row, 0);
    grid->addWidget(cancel, row, 1);
}

// A missing service or recording reaches Init as null, which gives 0 unless a dragged area is
// being kept. The controls are filled in either case, from whatever the settings then hold.
int CKDXAutoExposureDlg::OnInitDialog() {
    CZvcDataFromCamera* recording = services_.getCamera ? services_.getCamera(logic_.CameraNo()) : nullptr;
    int result = 0;
    {
        // The live thread copies the same camera records meanwhile.
        CZvcDataFromCamera::LockedCamera camera =
            recording ? recording->LockCamera() : CZvcDataFromCamera::LockedCamera();
        result = logic_.Init(camera ? &*camera : nullptr);
    }
    auto* list = FindControl<QListWidget>(this, kIdShutterList);
    // Row i of the list box stands for ShutterList()[i], which lets row numbers pass unchanged
    // between the widget and the logic. A limit that is not in the list gives row -1, so nothing
    // is selected.
    list->clear();
    for (int v : logic_.ShutterList()) list->addItem(QString("1/%1").arg(v));
    list->setCurrentRow(logic_.LimitEntry());
    WriteControls();
    return result;
}

// The shutter limit is left out here: it is a list row, which StartDrag and Ok turn into a value.
void CKDXAutoExposureDlg::ReadControls() {
    AeSettings& s = logic_.Settings();
    for (const FieldControls& f : kFields) s.*f.member = FindControl<ApplyEdit>(this, f.edit)->GetInt();
    s.on = FindControl<QCheckBox>(this, kIdOnOff)->isChecked() ? 1 : 0;
}

void CKDXAutoExposureDlg::WriteControls() {
    const AeSettings& s = logic_.Settings();
    for (const FieldControls& f : kFields) FindControl<ApplyEdit>(this, f.edit)->SetInt(s.*f.member);
    FindControl<QCheckBox>(this, kIdOnOff)->setChecked(s.on != 0);
}

int CKDXAutoExposureDlg::SelectedEntry() const {
    return FindControl<QListWidget>(this, kIdShutterList)->currentRow();
}

// Reading the controls first carries typed values over to the next showing, since Init skips the
// camera after a drag. While the dialog is visible, close() reaches reject() through Qt's close
// event, so the flags are cleared here; the settings stay, and SetAreaFromRect raises the mouse
// flag again once the rectangle arrives.
void CKDXAutoExposureDlg::DragWithMouse() {
    ReadControls();
    if (services_.applyPath) logic_.StartDrag(SelectedEntry(), *services_.applyPath);
    close();
}

void CKDXAutoExposureDlg::accept() {
    ReadControls();
    if (services_.applyPath) {
        logic_.Ok(SelectedEntry(), *services_.applyPath);
    } else {
        // Without an apply path nothing can be sent, but the flags must still be cleared so that
        // the next showing reads the camera.
        logic_.Cancel();
    }
    QDialog::accept();
}

void CKDXAutoExposureDlg::reject() {
    logic_.Cancel();
    QDialog::reject();
}

}  // namespace kdx::viewer
