/*
 * Four option dialogs are built in code, and each moves its values between public members and
 * controls. A constructor only creates and lays out controls; the first show calls OnInitDialog,
 * which loads the members, so a caller may set them any time before that. JPEG and PNG then update
 * members from signal handlers, while TIFF and RAWW read their controls back in accept(). The OK
 * button leads to accept() in all four.
 */
#include "viewer/playback/save_option_dlgs.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "viewer/shell/control_id.h"
#include "viewer/shell/kit_combo.h"
#include "viewer/shell/kit_slider.h"

namespace kdx::viewer {
namespace {

// Checks one of two radio buttons, or none; the pair stays exclusive for
// the user's clicks.
void CheckPair(QRadioButton* a, QRadioButton* b, bool checkA, bool checkB) {
    // Qt refuses to uncheck the checked button of an auto-exclusive group, so exclusivity is
    // lifted on both before either state is set. Otherwise a call with both flags false could
    // leave an old choice checked.
    a->setAutoExclusive(false);
    b->setAutoExclusive(false);
    a->setChecked(checkA);
    b->setChecked(checkB);
    a->setAutoExclusive(true);
    b->setAutoExclusive(true);
}

// QDialog::accept is virtual, so this one connection also reaches the overrides in the TIFF and
// RAWW dialogs, which store their values there.
void AddOk(QDialog* dialog, QLayout* layout) {
    auto* ok = SetControlId(new QPushButton(QStringLiteral("OK"), dialog), 1);
    ok->setDefault(true);
    layout->addWidget(ok);
    QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
}

}  // namespace

// Loading waits for the first show because a constructor could not reach the derived OnInitDialog.
// The flag keeps a later show from overwriting the user's choices and from connecting the signal
// handlers a second time.
void SaveOptionDialog::showEvent(QShowEvent* event) {
    if (!initialised_) {
        initialised_ = true;
        OnInitDialog();
    }
    QDialog::showEvent(event);
}

// ---- JPEG ----

CKDXJpegOptionDlg::CKDXJpegOptionDlg(QWidget* parent) : SaveOptionDialog(parent) {
    setObjectName(QStringLiteral("167"));
    setWindowTitle(QStringLiteral("JPEG Option"));
    auto* layout = new QGridLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Compression quality"), this), 0, 0);
    number_ = SetControlId(new QLabel(QStringLiteral("100"), this), kQualityText);
    layout->addWidget(number_, 0, 1);
    layout->addWidget(new QLabel(QStringLiteral("%"), this), 0, 2);
    slider_ = SetControlId(new ScrollSlider(Qt::Horizontal, this), kQualitySlider);
    layout->addWidget(slider_, 1, 0, 1, 3);
    layout->addWidget(new QLabel(QStringLiteral("Low"), this), 2, 0);
    layout->addWidget(new QLabel(QStringLiteral("High"), this), 2, 2, Qt::AlignRight);
    auto* buttons = new QVBoxLayout;
    AddOk(this, buttons);
    layout->addLayout(buttons, 0, 3, 3, 1);
}

void CKDXJpegOptionDlg::OnInitDialog() {
    // The range comes before the value: a new QSlider ends at 99, so a quality of 100 set first
    // would be cut to 99.
    slider_->setRange(0, 100);
    slider_->setPageStep(5);
    slider_->setTickInterval(10);
    slider_->setTickPosition(QSlider::TicksBelow);
    slider_->setValue(quality);
    // The handler below is not connected yet, so the first number is written by hand.
    number_->setText(QString::number(quality));
    // Every move of the slider is the quality at once.
    connect(slider_, &QSlider::valueChanged, this, [this](int value) {
        quality = value;
        number_->setText(QString::number(value));
    });
}

// ---- PNG ----

CKDXPngOptionDlg::CKDXPngOptionDlg(QWidget* parent) : SaveOptionDialog(parent) {
    setObjectName(QStringLiteral("236"));
    setWindowTitle(QStringLiteral("PNG Option"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Compress Priority"), this));
    list_ = SetControlId(new DataComboBox(this), kPriority);
    layout->addWidget(list_);
    layout->addWidget(new QLabel(QStringLiteral("Bit Depth"), this));
    depth8_ = SetControlId(new QRadioButton(QStringLiteral("8Bit"), this), kDepth8);
    depth16_ = SetControlId(new QRadioButton(QStringLiteral("16Bit"), this), kDepth16);
    layout->addWidget(depth8_);
    layout->addWidget(depth16_);
    AddOk(this, layout);
}

void CKDXPngOptionDlg::OnInitDialog() {
    int data = 0;
    // Each label carries its priority as item data, counted up from 0: Normal 0, Speed 1, Size 2.
    for (const char* label : {" Normal", " Speed", " Size"}) list_->AddString(QString::fromLatin1(label), data++);
    // A priority outside 0 to 2 selects nothing, and the member keeps its value until the user
    // picks an entry.
    list_->SetCurSel(priority >= 0 && priority <= 2 ? priority : -1);
    // Any depth other than 8 shows as 16Bit; the member itself changes only on a click.
    CheckPair(depth8_, depth16_, depth == 8, depth != 8);
    connect(list_, &QComboBox::currentIndexChanged, this, [this](int index) {
        // Qt reports index -1 when the selection is cleared; that has no item data and leaves the
        // priority alone.
        if (index >= 0) priority = static_cast<int>(list_->GetItemData(index));
    });
    // clicked, unlike toggled, is not emitted by setChecked, so only a button press changes the
    // depth.
    connect(depth8_, &QRadioButton::clicked, this, [this] { depth = 8; });
    connect(depth16_, &QRadioButton::clicked, this, [this] { depth = 16; });
}

// ---- TIFF ----

CKDXTiffOptionDlg::CKDXTiffOptionDlg(QWidget* parent) : SaveOptionDialog(parent) {
    setObjectName(QStringLiteral("168"));
    setWindowTitle(QStringLiteral("TIFF Option"));
    auto* layout = new QVBoxLayout(this);
    packBits_ = SetControlId(new QCheckBox(QStringLiteral("Pack Bits Compress"), this), kPackBits);
    layout->addWidget(packBits_);
    layout->addWidget(new QLabel(QStringLiteral("Bit Depth"), this));
    depth8_ = SetControlId(new QRadioButton(QStringLiteral("8Bit"), this), kDepth8);
    depth16_ = SetControlId(new QRadioButton(QStringLiteral("16Bit"), this), kDepth16);
    layout->addWidget(depth8_);
    layout->addWidget(depth16_);
    AddOk(this, layout);
}

void CKDXTiffOptionDlg::OnInitDialog() {
    packBits_->setChecked(compression != 0);
    // Unlike PNG, a depth that is neither 8 nor 16 leaves both buttons unchecked.
    CheckPair(depth8_, depth16_, depth == 8, depth == 16);
}

// Members are stored before the base call ends the dialog. Cancel goes through reject() instead,
// so the caller then reads back what it set.
void CKDXTiffOptionDlg::accept() {
    compression = packBits_->isChecked() ? 1 : 0;
    // With neither button checked, OK stores 8.
    depth = depth16_->isChecked() ? 16 : 8;
    QDialog::accept();
}

// ---- RAWW ----

CKDXRawwOptionDlg::CKDXRawwOptionDlg(QWidget* parent) : SaveOptionDialog(parent) {
    setObjectName(QStringLiteral("240"));
    setWindowTitle(QStringLiteral("RAWW Option"));
    auto* layout = new QGridLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Arrangement 10bit in 16bit"), this), 0, 0, 1, 2);
    higher_ = SetControlId(new QRadioButton(QStringLiteral("Higher bits"), this), kHigher);
    lower_ = SetControlId(new QRadioButton(QStringLiteral("Lower bits"), this), kLower);
    layout->addWidget(higher_, 1, 0);
    layout->addWidget(lower_, 1, 1);
    layout->addWidget(new QLabel(QStringLiteral("( 65535 - 0 )"), this), 2, 0);
    layout->addWidget(new QLabel(QStringLiteral("( 1023 - 0 )"), this), 2, 1);
    auto* buttons = new QVBoxLayout;
    AddOk(this, buttons);
    layout->addLayout(buttons, 0, 2, 3, 1);
}

void CKDXRawwOptionDlg::OnInitDialog() {
    // A side other than 0 or 1 checks neither button; OK without a choice then stores 1.
    CheckPair(higher_, lower_, side == 0, side == 1);
}

void CKDXRawwOptionDlg::accept() {
    side = higher_->isChecked() ? 0 : 1;
    QDialog::accept();
}

}  // namespace kdx::viewer
