/*
 * Offers Load, Save and Close, stores the pressed button's choice and ends the dialog, leaving the
 * file work to the caller.
 */
#include "viewer/camera/camera_setup_file_dlg.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "viewer/shell/control_id.h"

namespace kdx::viewer {

CKDXCameraSetupFileDlg::CKDXCameraSetupFileDlg(QWidget* parent) : QDialog(parent) {
    SetControlId(this, kTemplateId);
    setWindowTitle("KDX Camera Setup File");
    auto* layout = new QVBoxLayout(this);
    auto* group = SetControlId(new QGroupBox("KDX Camera Setup File", this), 1167);
    auto* buttons = new QHBoxLayout(group);
    auto* load = SetControlId(new QPushButton("Load", group), 1136);
    auto* save = SetControlId(new QPushButton("Save", group), 1137);
    buttons->addWidget(load);
    buttons->addWidget(save);
    layout->addWidget(group);
    auto* close = SetControlId(new QPushButton("Close", this), 1);
    layout->addWidget(close);
    connect(load, &QPushButton::clicked, this, [this] { Choose(kLoad); });
    connect(save, &QPushButton::clicked, this, [this] { Choose(kSave); });
    connect(close, &QPushButton::clicked, this, [this] { Choose(kNothing); });
}

// Close is accepted just like Load and Save, so the dialog's result code does not tell them apart:
// read Choice() after the run. Escape bypasses this method and leaves choice_ at its initial
// kNothing.
void CKDXCameraSetupFileDlg::Choose(int choice) {
    choice_ = choice;
    accept();
}

}  // namespace kdx::viewer
