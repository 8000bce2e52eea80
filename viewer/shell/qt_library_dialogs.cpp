#include "viewer/shell/qt_library_dialogs.h"

#include <algorithm>
#include <map>

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>

#include "platform/ui_services.h"
#include "viewer/shell/control_id.h"

namespace kdx::viewer {

namespace {

// Dialog units of a 9-point font, in pixels.
constexpr int kUnitX = 3, kUnitY = 2;

QRect Pixels(const RECT& r) {
    return QRect(r.left * kUnitX / 2, r.top * kUnitY, (r.right - r.left) * kUnitX / 2, (r.bottom - r.top) * kUnitY);
}

// The controls of a template dialog, by id, for the library's logic.
class TemplateControls : public kdx::DialogControls {
public:
    explicit TemplateControls(QDialog& dialog) : dialog_(dialog) {}

    void EnableControl(int id, bool enable) override {
        if (auto* w = FindControl<QWidget>(&dialog_, id)) w->setEnabled(enable);
    }
    void ShowControl(int id, bool show) override {
        if (auto* w = FindControl<QWidget>(&dialog_, id)) w->setVisible(show);
    }
    void SetControlText(int id, const std::string& text) override {
        const QString t = QString::fromStdString(text);
        if (auto* e = FindControl<QLineEdit>(&dialog_, id)) e->setText(t);
        else if (auto* l = FindControl<QLabel>(&dialog_, id)) l->setText(t);
        else if (auto* b = FindControl<QPushButton>(&dialog_, id)) b->setText(t);
    }
    void SetListItems(int id, const std::vector<std::string>& items) override {
        auto* c = FindControl<QComboBox>(&dialog_, id);
        if (!c) return;
        const QSignalBlocker quiet(c);
        c->clear();
        for (const auto& item : items) c->addItem(QString::fromStdString(item));
        c->setCurrentIndex(-1);
    }
    void SetCurSel(int id, int index) override {
        auto* c = FindControl<QComboBox>(&dialog_, id);
        if (!c) return;
        const QSignalBlocker quiet(c);
        c->setCurrentIndex(index >= 0 && index < c->count() ? index : -1);
    }
    int GetCurSel(int id) const override {
        auto* c = FindControl<QComboBox>(&dialog_, id);
        return c ? c->currentIndex() : -1;
    }
    void SetScrollRange(int id, int low, int high) override {
        if (auto* s = FindControl<QScrollBar>(&dialog_, id)) s->setRange(low, high);
    }
    void SetScrollPos(int id, int position) override {
        auto* s = FindControl<QScrollBar>(&dialog_, id);
        if (!s) return;
        // The bar moves only where the logic puts it, also in the middle
        // of the action that asked.
        const QSignalBlocker quiet(s);
        s->setSliderPosition(position);
        s->setValue(position);
    }
    int GetScrollPos(int id) const override {
        auto* s = FindControl<QScrollBar>(&dialog_, id);
        return s ? s->value() : 0;
    }
    std::string GetControlText(int id) const override {
        auto* e = FindControl<QLineEdit>(&dialog_, id);
        return e ? e->text().toStdString() : std::string();
    }
    void SetCheck(int id, bool checked) override {
        if (auto* b = FindControl<QCheckBox>(&dialog_, id)) {
            const QSignalBlocker quiet(b);
            b->setChecked(checked);
        }
    }
    bool GetCheck(int id) const override {
        auto* b = FindControl<QCheckBox>(&dialog_, id);
        return b && b->isChecked();
    }

private:
    QDialog& dialog_;
};

int ScrollCode(int action) {
    switch (action) {
        case QAbstractSlider::SliderSingleStepSub: return SB_LINELEFT;
        case QAbstractSlider::SliderSingleStepAdd: return SB_LINERIGHT;
        case QAbstractSlider::SliderPageStepSub: return SB_PAGELEFT;
        case QAbstractSlider::SliderPageStepAdd: return SB_PAGERIGHT;
        case QAbstractSlider::SliderMove: return SB_THUMBTRACK;
        default: return -1;
    }
}

}  // namespace

int RunTemplateDialog(QWidget* parent, const kdx::ModalDialogSetup& setup, kdx::DialogLogic& logic) {
    QDialog dialog(parent);
    dialog.setWindowTitle(QString::fromStdString(setup.caption));
    dialog.setFixedSize(setup.size.cx * kUnitX / 2, setup.size.cy * kUnitY);
    TemplateControls controls(dialog);
    bool ended = false;
    auto end = [&](int answer) {
        if (ended) return;
        ended = true;
        if (answer == IDOK) {
            logic.OnOK(controls);
            dialog.accept();
        } else {
            logic.OnCancel(controls);
            dialog.reject();
        }
    };
    using C = kdx::DialogControlSetup;
    for (const C& c : setup.controls) {
        const QString text = QString::fromStdString(c.text);
        QWidget* widget = nullptr;
        const int id = c.id;
        switch (c.kind) {
            case C::Button:
            case C::DefaultButton: {
                auto* b = new QPushButton(text, &dialog);
                b->setAutoDefault(false);
                b->setDefault(c.kind == C::DefaultButton);
                QObject::connect(b, &QPushButton::clicked, &dialog, [&, id] {
                    if (id == IDOK || id == IDCANCEL) end(id);
                    else logic.OnCommand(id, 0, controls);
                });
                widget = b;
                break;
            }
            case C::Static: widget = new QLabel(text, &dialog); break;
            case C::DropDownList: {
                auto* combo = new QComboBox(&dialog);
                QObject::connect(combo, &QComboBox::activated, &dialog,
                                 [&, id](int) { logic.OnCommand(id, CBN_SELCHANGE, controls); });
                widget = combo;
                break;
            }
            case C::HScrollBar: {
                auto* bar = new QScrollBar(Qt::Horizontal, &dialog);
                bar->setTracking(true);
                QObject::connect(bar, &QAbstractSlider::actionTriggered, &dialog, [&, bar, id](int action) {
                    const int code = ScrollCode(action);
                    const int asked = bar->sliderPosition();
                    // The logic decides where the bar goes: until it does,
                    // the bar stays put.
                    bar->setSliderPosition(bar->value());
                    if (code >= 0) logic.OnHScroll(id, code, asked, controls);
                });
                QObject::connect(bar, &QAbstractSlider::sliderReleased, &dialog, [&, bar, id] {
                    logic.OnHScroll(id, SB_THUMBPOSITION, bar->value(), controls);
                    logic.OnHScroll(id, SB_ENDSCROLL, bar->value(), controls);
                });
                widget = bar;
                break;
            }
            case C::ReadOnlyEdit: {
                auto* edit = new QLineEdit(text, &dialog);
                edit->setReadOnly(true);
                widget = edit;
                break;
            }
            case C::Edit: {
                // The user's typing: first the change, then the update.
                auto* edit = new QLineEdit(text, &dialog);
                QObject::connect(edit, &QLineEdit::textEdited, &dialog, [&, id](const QString&) {
                    logic.OnCommand(id, EN_CHANGE, controls);
                    logic.OnCommand(id, EN_UPDATE, controls);
                });
                widget = edit;
                break;
            }
            case C::CheckBox: {
                auto* box = new QCheckBox(text, &dialog);
                QObject::connect(box, &QCheckBox::clicked, &dialog,
                                 [&, id] { logic.OnCommand(id, BN_CLICKED, controls); });
                widget = box;
                break;
            }
        }
        if (id >= 0) SetControlId(widget, id);
        QRect at = Pixels(c.bounds);
        // A drop-down list's template height is that of the list when it is
        // dropped down; the closed box is as high as its text needs.
        if (c.kind == C::DropDownList) at.setHeight(widget->sizeHint().height());
        widget->setGeometry(at);
    }
    // Escape and the close box are the dialog's CANCEL.
    QObject::connect(&dialog, &QDialog::rejected, &dialog, [&] { end(IDCANCEL); });
    logic.OnInitDialog(controls);
    dialog.exec();
    return dialog.result() == QDialog::Accepted ? IDOK : IDCANCEL;
}

int RunAviCompressOptions(QWidget* parent, const std::vector<kdx::AviCodecChoice>& codecs,
                          AVICOMPRESSOPTIONS& options) {
    QDialog dialog(parent);
    dialog.setWindowTitle("Video Compression");
    auto* form = new QFormLayout(&dialog);
    auto* codec = SetControlId(new QComboBox(&dialog), kAviOptionsCodecId);
    auto* quality = SetControlId(new QSpinBox(&dialog), kAviOptionsQualityId);
    auto* keyFrames = SetControlId(new QSpinBox(&dialog), kAviOptionsKeyFrameId);
    quality->setRange(0, 100);
    keyFrames->setRange(0, 9999);
    for (const auto& c : codecs) codec->addItem(QString::fromStdString(c.name));
    form->addRow("Compressor:", codec);
    form->addRow("Quality:", quality);
    form->addRow("Key frame every:", keyFrames);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    SetControlId(buttons->button(QDialogButtonBox::Ok), IDOK);
    SetControlId(buttons->button(QDialogButtonBox::Cancel), IDCANCEL);
    form->addRow(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);

    // A codec shows its own settings: the options' when it is theirs, else
    // its defaults.
    auto show = [&](int index) {
        if (index < 0 || index >= static_cast<int>(codecs.size())) return;
        const auto& c = codecs[static_cast<size_t>(index)];
        const bool theirs = c.fourCC == options.fccHandler;
        const DWORD q = theirs && options.dwQuality <= 10000 ? options.dwQuality : c.defaultQuality;
        quality->setValue(static_cast<int>(q / 100));
        keyFrames->setValue(static_cast<int>(theirs ? options.dwKeyFrameEvery : c.defaultKeyFrameRate));
        quality->setEnabled(c.takesQuality);
        keyFrames->setEnabled(c.takesKeyFrameRate);
    };
    QObject::connect(codec, &QComboBox::currentIndexChanged, &dialog, show);
    const auto it = std::find_if(codecs.begin(), codecs.end(),
                                 [&](const kdx::AviCodecChoice& c) { return c.fourCC == options.fccHandler; });
    codec->setCurrentIndex(it == codecs.end() ? 0 : static_cast<int>(it - codecs.begin()));
    show(codec->currentIndex());

    if (dialog.exec() != QDialog::Accepted) return IDCANCEL;
    const int index = codec->currentIndex();
    if (index < 0 || index >= static_cast<int>(codecs.size())) return IDCANCEL;
    const auto& c = codecs[static_cast<size_t>(index)];
    options.fccHandler = c.fourCC;
    options.dwQuality = c.takesQuality ? static_cast<DWORD>(quality->value()) * 100 : 0;
    options.dwKeyFrameEvery = c.takesKeyFrameRate ? static_cast<DWORD>(keyFrames->value()) : 0;
    return IDOK;
}

int RunCodecConfigure(QWidget* parent, const std::string& codecName, uint32_t& keyFrameInterval) {
    QDialog dialog(parent);
    dialog.setWindowTitle(QString::fromStdString(codecName));
    auto* form = new QFormLayout(&dialog);
    auto* interval = SetControlId(new QSpinBox(&dialog), kCodecIntervalId);
    interval->setRange(1, 9999);
    interval->setValue(static_cast<int>(std::clamp<uint32_t>(keyFrameInterval, 1, 9999)));
    form->addRow("Key frame interval:", interval);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    SetControlId(buttons->button(QDialogButtonBox::Ok), IDOK);
    SetControlId(buttons->button(QDialogButtonBox::Cancel), IDCANCEL);
    form->addRow(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    if (dialog.exec() != QDialog::Accepted) return IDCANCEL;
    keyFrameInterval = static_cast<uint32_t>(interval->value());
    return IDOK;
}

}  // namespace kdx::viewer
