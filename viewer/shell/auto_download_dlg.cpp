/*
 * Builds two dialogs whose state lives in their models. The setup dialog copies the model's state
 * into its boxes once and then only reports toggles back. In the check dialog a user action
 * generally goes to the model first, and Refresh then copies the state of every registered control
 * back, so one action can change several controls. The signals used there are ones Qt emits for
 * user actions, which keeps Refresh from feeding its own changes back to the model.
 */
#include "viewer/shell/auto_download_dlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "viewer/shell/control_id.h"

namespace kdx::viewer {
namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

constexpr int kIdOk = 1;
constexpr int kIdStop = 2;

}  // namespace

// Toggles change only the model. A caller gets the result by calling StoreInto, so a cancelled
// dialog need not touch its settings.
CKDXAutoDownloadSetupDlg::CKDXAutoDownloadSetupDlg(uint32_t deviceType, const KdxSettings& settings,
                                                   QWidget* parent)
    : QDialog(parent), model_(deviceType, settings) {
    setObjectName("192");
    setWindowTitle("Auto Download Setup");
    auto* layout = new QVBoxLayout(this);
    for (auto [id, label] : {std::pair{kIdSetupPci, "PCI"}, std::pair{kIdSetupBrenta, "Brenta"},
                             std::pair{kIdSetupOther, "Other"}}) {
        const AutoDownloadControl& c = model_.Control(id);
        auto* box = SetControlId(new QCheckBox(Q(c.text), this), id);
        box->setToolTip(label);
        // Set before the connection below is made, so the initial state is not reported back as a
        // user's toggle.
        box->setChecked(c.checked);
        box->setEnabled(c.enabled);
        box->setVisible(c.shown);
        connect(box, &QCheckBox::toggled, this, [this, id](bool on) { model_.SetCheck(id, on); });
        layout->addWidget(box);
    }
    auto* ok = SetControlId(new QPushButton("OK", this), kIdOk);
    auto* cancel = SetControlId(new QPushButton("Cancel", this), kIdStop);
    ok->setDefault(true);
    layout->addWidget(ok);
    layout->addWidget(cancel);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Registers a control under its id for the shared wiring and for Refresh. Ids must be unique, as a
// second control with the same id would replace the first in the map, and the model is asked for
// the state of each one.
template <class T>
T* CKDXAutoDownloadCheckDlg::Add(T* control, int id) {
    controls_[id] = SetControlId(control, id);
    return control;
}

CKDXAutoDownloadCheckDlg::CKDXAutoDownloadCheckDlg(AutoDownloadCheckHost& host, QWidget* parent)
    : QDialog(parent), model_(host) {
    setObjectName(QStringLiteral("223"));
    setWindowTitle("Auto Download Check");
    auto* grid = new QGridLayout(this);
    // Controls placed with plain row share a line; the last one on the line uses row++ to move on.
    int row = 0;
    auto* cameras = Add(new QComboBox(this), kIdCameraList);
    grid->addWidget(cameras, row++, 0, 1, 3);
    grid->addWidget(Add(new QLineEdit(this), kIdSavePath), row, 0, 1, 2);
    grid->addWidget(Add(new QPushButton("Brows...", this), kIdBrowse), row++, 2);
    auto* caption = Add(new QLineEdit(this), kIdCaption);
    caption->setMaxLength(64);
    grid->addWidget(Add(new QCheckBox("Add caption", this), kIdAddCaption), row, 0);
    grid->addWidget(caption, row, 1);
    grid->addWidget(Add(new QPushButton("Edit", this), kIdEditCaption), row++, 2);
    grid->addWidget(Add(new QCheckBox("Add sequence number", this), kIdFileSequence), row++, 0);
    grid->addWidget(Add(new QCheckBox("Create sub folder", this), kIdCreateSubfolder), row, 0);
    grid->addWidget(Add(new QLineEdit(this), kIdSubfolderName), row++, 1);
    grid->addWidget(Add(new QCheckBox("Same as filename", this), kIdSameAsFilename), row, 0);
    grid->addWidget(Add(new QCheckBox("Add sequence number", this), kIdSubfolderSequence), row++, 1);
    auto* formats = Add(new QComboBox(this), kIdFormatList);
    // Entries follow the table's order, because the model is given, and gives back, a list
    // position rather than the code.
    for (const AutoDownloadFormat& f : kAutoDownloadFormats) formats->addItem(f.text, f.code);
    grid->addWidget(formats, row, 0);
    grid->addWidget(Add(new QPushButton("Option", this), kIdOption), row, 1);
    grid->addWidget(Add(new QCheckBox("Bayer save", this), kIdBayerSave), row++, 2);
    grid->addWidget(Add(new QCheckBox("Info Save", this), kIdInfoSave), row, 0);
    grid->addWidget(Add(new QPushButton("Edit Info", this), kIdEditInfo), row++, 1);
    grid->addWidget(Add(new QCheckBox("Skip Save", this), kIdSkipSave), row, 0);
    auto* skip = Add(new QLineEdit(this), kIdSkipCount);
    grid->addWidget(skip, row++, 1);
    // OK and Stop bypass Add, so the loop below does not route them to the model's Click and
    // Refresh leaves their state alone.
    auto* ok = SetControlId(new QPushButton("OK", this), kIdOk);
    auto* stop = SetControlId(new QPushButton("Stop", this), kIdStop);
    ok->setDefault(true);
    grid->addWidget(ok, row, 1);
    grid->addWidget(stop, row, 2);

    // Wires controls by kind. The two combo boxes match no branch and are connected separately
    // below, as is the skip count.
    for (auto& [id, widget] : controls_) {
        const int controlId = id;
        if (auto* box = qobject_cast<QCheckBox*>(widget)) {
            // The box has already flipped itself when clicked arrives. Refresh then sets it to the
            // model's state, which undoes a click the model did not take.
            connect(box, &QCheckBox::clicked, this, [this, controlId] {
                model_.Click(controlId);
                Refresh();
            });
        } else if (auto* button = qobject_cast<QPushButton*>(widget)) {
            connect(button, &QPushButton::clicked, this, [this, controlId] {
                model_.Click(controlId);
                Refresh();
            });
        } else if (auto* edit = qobject_cast<QLineEdit*>(widget); edit && controlId != kIdSkipCount) {
            connect(edit, &QLineEdit::textEdited, this, [this, controlId, edit](const QString& text) {
                // Refresh may replace the text, which moves the caret to the end. The caret is put
                // back only if the text is still what the user typed; after a change by the model
                // the old position may no longer fit.
                const int caret = edit->cursorPosition();
                model_.EditText(controlId, text.toStdString());
                Refresh();
                if (edit->text() == text) edit->setCursorPosition(caret);
            });
        }
    }
    // No Refresh while typing, so a half-entered number is not rewritten under the user. The text
    // is settled on editingFinished, which comes with Enter or loss of focus.
    connect(skip, &QLineEdit::textEdited, this,
            [this](const QString& text) { model_.SetSkipCountText(text.toStdString()); });
    connect(skip, &QLineEdit::editingFinished, this, [this, skip] {
        model_.SkipCountDone(skip->text().toStdString());
        Refresh();
    });
    connect(cameras, &QComboBox::activated, this, [this](int index) {
        model_.SelectCamera(index);
        Refresh();
    });
    connect(formats, &QComboBox::activated, this, [this](int index) {
        model_.SelectFormat(index);
        Refresh();
    });
    connect(ok, &QPushButton::clicked, this, [this] {
        // Any result but 1 keeps the dialog open, and the Refresh that follows shows whatever the
        // model changed.
        if (model_.Ok() == 1) accept();
        Refresh();
    });
    connect(stop, &QPushButton::clicked, this, &QDialog::reject);

    // The model is opened before its camera entries are read, and the list is filled before
    // Refresh, which needs the entries there to select one.
    model_.Open();
    for (const std::string& entry : model_.CameraEntries()) cameras->addItem(Q(entry));
    Refresh();
}

void CKDXAutoDownloadCheckDlg::Refresh() {
    for (auto& [id, widget] : controls_) {
        const AutoDownloadControl& c = model_.Control(id);
        // Lasts for one pass of the loop. The combo selections after the loop are set unblocked,
        // but setCurrentIndex does not emit activated, so the model is not called.
        const QSignalBlocker block(widget);
        widget->setEnabled(c.enabled);
        widget->setVisible(c.shown);
        if (auto* box = qobject_cast<QCheckBox*>(widget)) box->setChecked(c.checked);
        // Text is set only when it differs, since setText would move the caret even for equal
        // text.
        if (auto* edit = qobject_cast<QLineEdit*>(widget); edit && edit->text() != Q(c.text))
            edit->setText(Q(c.text));
    }
    auto* cameras = static_cast<QComboBox*>(controls_[kIdCameraList]);
    // The model counts cameras from 1 and the list from 0: camera 1 is entry 0, and a selection of
    // 0 becomes -1, which shows no entry.
    cameras->setCurrentIndex(model_.SelectedCamera() - 1);
    static_cast<QComboBox*>(controls_[kIdFormatList])->setCurrentIndex(model_.SelectedFormatIndex());
}

// An empty title leaves the present one in place. The result is that of exec: 1 when accepted, 0
// when rejected.
int CKDXAutoDownloadCheckDlg::DoModalWithTitle(const std::string& title) {
    if (!title.empty()) setWindowTitle(Q(title));
    return exec();
}

}  // namespace kdx::viewer
