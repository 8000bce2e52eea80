/*
 * Builds the four-page I.I. options dialog and moves values between its widgets and two logic
 * objects, logic_ for the gate, delay and protection values and safety_ for the safety page. A
 * user's change goes into the logic first, and a Show method then writes the logic's state back
 * into the widgets. During those writes filling_ or a signal blocker keeps the signals they cause
 * from being taken for input. InitDialog has to run before the pages fill themselves, and once OK
 * or Cancel has set closing_ the edits apply nothing more.
 */
#include "viewer/setup/ii_options_dlg.h"

#include <array>
#include <functional>
#include <utility>
#include <vector>

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "viewer/shell/control_id.h"
#include "viewer/shell/kit_edit.h"
#include "viewer/shell/kit_property_sheet.h"
#include "viewer/shell/kit_updown.h"
#include "viewer/shell/ui_labels.h"
#include "viewer/shell/ui_services.h"

namespace kdx::viewer {

namespace {

// A page that tells the sheet when it is shown.
class IIOptionsPageWidget : public PropertyPage {
public:
    explicit IIOptionsPageWidget(std::function<void()> onShown) : onShown_(std::move(onShown)) {}
    bool OnSetActive() override {
        onShown_();
        return true;
    }

private:
    std::function<void()> onShown_;
};

// The item order is the unit code: the handlers store the combo index directly as the unit, and
// the Show methods select by it, so the items must stay in step with IIUnitFactor.
QComboBox* UnitCombo(QWidget* parent, int id) {
    auto* combo = SetControlId(new QComboBox(parent), id);
    combo->addItems({"ns", "us", "ms"});
    return combo;
}

// With digits only, toUInt in the handlers meets no sign or letters; an emptied edit reads as 0.
ApplyEdit* NumberEdit(QWidget* parent, int id) {
    auto* edit = SetControlId(new ApplyEdit(parent), id);
    edit->SetDigitsOnly(true);
    return edit;
}

// The colours passed in have to match the pens of IIChartWidget::paintEvent, since the legend is
// the key to the chart's lines.
QLabel* Legend(QWidget* parent, int id, const char* colour) {
    auto* legend = SetControlId(new QLabel(parent), id);
    legend->setFixedSize(16, 8);
    legend->setStyleSheet(QString("background-color: %1;").arg(colour));
    return legend;
}

// The edge edits in the order of the page's members.
constexpr std::array<IIAreaEdge, 4> kEdges{IIAreaEdge::Left, IIAreaEdge::Right, IIAreaEdge::Top, IIAreaEdge::Bottom};

// Spin boxes hold a signed int, so a value above 2147483647 is held there; a plain cast of
// 4294967295 would give -1.
int32_t ToSpin(uint32_t value) { return static_cast<int32_t>(std::min<uint32_t>(value, INT32_MAX)); }

}  // namespace

void IIChartWidget::SetLines(std::vector<IIChartLine> lines) {
    lines_ = std::move(lines);
    update();
}

void IIChartWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    for (const IIChartLine& l : lines_) {
        // Each line starts from a fresh black pen of width 1, so a style or colour does not carry
        // over to the next; where lines cross, the later one is on top.
        QPen pen(Qt::black, 1);
        switch (l.pen) {
        case IIChartLine::Dotted: pen.setStyle(Qt::DotLine); break;
        case IIChartLine::Red: pen.setColor(QColor(255, 0, 0)); break;
        case IIChartLine::Green: pen.setColor(QColor(0, 255, 0)); break;
        case IIChartLine::Blue: pen.setColor(QColor(0, 0, 255)); break;
        case IIChartLine::Black: break;
        }
        painter.setPen(pen);
        painter.drawLine(l.x1, l.y1, l.x2, l.y2);
    }
}

CKDXIIOptionsDlg::CKDXIIOptionsDlg(IIOptionsHost& host, IIControlBarLogic& bar, QWidget* parent)
    : QDialog(parent), logic_(host, bar), safety_(host, bar, logic_) {
    // The two logic objects refer to each other: safety_ was built with logic_, and logic_ can
    // only learn of safety_ here, once both exist.
    logic_.AttachSafety(&safety_);
    setWindowTitle("I.I. Options");
    auto* layout = new QVBoxLayout(this);
    sheet_ = new PropertySheet(false, this);
    layout->addWidget(sheet_);
    // The pages fill themselves when shown, once the sheet is set up.
    auto* gating = new IIOptionsPageWidget([this] { if (initialised_) ShowGating(); });
    auto* delay = new IIOptionsPageWidget([this] { if (initialised_) ShowDelay(); });
    auto* safety = new IIOptionsPageWidget([this] { if (initialised_) ShowSafety(); });
    auto* safety2 = new IIOptionsPageWidget([this] { if (initialised_) ShowSafety2(); });
    BuildGating(gating);
    BuildDelay(delay);
    BuildSafety(safety);
    BuildSafety2(safety2);
    // The order of the pages fixes their indexes. ShowPage's cases 0 to 3 and the
    // IIOptionsPage::Safety test below depend on it, so a page inserted here has to be added there
    // too.
    sheet_->AddPage(gating, "GATING");
    sheet_->AddPage(delay, "DELAY");
    sheet_->AddPage(safety, "SAFETY");
    sheet_->AddPage(safety2, "SAFETY2");

    auto* buttons = new QHBoxLayout;
    auto* load = SetControlId(new QPushButton("Load", this), kIdIIOptLoad);
    auto* save = SetControlId(new QPushButton("Save", this), kIdIIOptSave);
    prev_ = SetControlId(new QPushButton("Prev", this), kIdIIOptPrev);
    auto* ok = SetControlId(new QPushButton("OK", this), IDOK);
    auto* cancel = SetControlId(new QPushButton("Cancel", this), IDCANCEL);
    for (QPushButton* b : {prev_, save, load, ok, cancel}) {
        // Push buttons in a QDialog are auto-default otherwise, and Enter in an edit, which is
        // meant to apply that edit, could also click one of them.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    layout->addLayout(buttons);

    // Load, Save and Prev belong to the active page.
    const auto onSafety = [this] { return sheet_->GetActiveIndex() == static_cast<int>(IIOptionsPage::Safety); };
    connect(load, &QPushButton::clicked, this, [this, onSafety] {
        if (onSafety()) {
            // Edge text still waiting in the edits goes into safety_ first, so the page's own
            // Load, Save and Prev start from what is on the screen.
            ReadEdges();
            safety_.Load();
        } else if (logic_.LoadConfig()) {
            logic_.ApplyToCamera();
        }
        ShowPage(sheet_->GetActiveIndex());
    });
    connect(save, &QPushButton::clicked, this, [this, onSafety] {
        if (onSafety()) {
            ReadEdges();
            safety_.Save();
        } else {
            logic_.SaveConfig();
        }
        RefreshButtons();
    });
    connect(prev_, &QPushButton::clicked, this, [this, onSafety] {
        if (onSafety()) {
            ReadEdges();
            safety_.Prev();
        } else {
            logic_.Prev();
        }
        RefreshButtons();
    });
    connect(ok, &QPushButton::clicked, this, [this] {
        // Runs before done, because hiding the dialog takes the focus from the edit being typed in
        // and closing_ must already be set by then.
        OnOk();
        done(IDOK);
    });
    connect(cancel, &QPushButton::clicked, this, &CKDXIIOptionsDlg::reject);
}

void CKDXIIOptionsDlg::OnApplied(QLineEdit* edit, std::function<void(const QString&)> onApply) {
    // Once OK or Cancel has run, the edit losing the focus as the sheet
    // hides applies nothing: OK has taken what was typed, and Cancel has
    // put the camera and the settings back.
    connect(static_cast<ApplyEdit*>(edit), &ApplyEdit::applied, this,
            [this, edit, onApply = std::move(onApply)](const QString& text) {
                if (closing_) return;
                // Marks the text as taken, so ApplyTypedEdits does not apply it a second time at
                // OK.
                edit->setModified(false);
                onApply(text);
            });
}

void CKDXIIOptionsDlg::ApplyTypedEdits() {
    // The texts are collected before any is applied, because a handler can refresh the whole page
    // and a refresh clears the modified flag of the edits it rewrites.
    std::vector<std::pair<ApplyEdit*, QString>> typed;
    // isModified is true only for text the user typed, since setText resets it. The search reaches
    // the edits of hidden pages as well; disabled ones are left out.
    for (ApplyEdit* edit : findChildren<ApplyEdit*>())
        if (edit->isEnabled() && edit->isModified()) typed.emplace_back(edit, edit->text());
    for (auto& [edit, text] : typed) {
        // Applying one edit shows the page again, which may have put the
        // page's value over another edit's typed text.
        if (edit->text() != text) edit->setText(text);
        emit edit->applied(text);
    }
}

// closing_ keeps logic_.Cancel from running a second time when a close follows a path that has
// already run it.
void CKDXIIOptionsDlg::reject() {
    // Esc and the window's close box take the Cancel button's path.
    if (!closing_) OnCancel();
    done(IDCANCEL);
}

void CKDXIIOptionsDlg::BuildGating(PropertyPage* page) {
    auto* grid = new QGridLayout(page);
    grid->addWidget(new QLabel("1V Term(1/fps) = ", page), 0, 0);
    period_ = SetControlId(new QLineEdit(page), kIdGatePeriod);
    period_->setReadOnly(true);
    periodUnit_ = UnitCombo(page, kIdGatePeriodUnit);
    grid->addWidget(period_, 0, 1);
    grid->addWidget(periodUnit_, 0, 2);
    gatingChart_ = SetControlId(new IIChartWidget(page), kIdGateChart);
    gatingChart_->setMinimumSize(300, 130);
    grid->addWidget(gatingChart_, 1, 0, 1, 4);
    auto row = [&](int r, const char* label, QLineEdit*& edit, int editId, UpDownControl*& spin, int spinId,
                   QComboBox** unit, int unitId) {
        grid->addWidget(new QLabel(label, page), r, 0);
        edit = NumberEdit(page, editId);
        spin = SetControlId(new UpDownControl(page), spinId);
        grid->addWidget(edit, r, 1);
        grid->addWidget(spin, r, 2);
        if (unit) {
            *unit = UnitCombo(page, unitId);
            grid->addWidget(*unit, r, 3);
        }
    };
    row(2, "WIDTH", width_, kIdGateWidth, widthSpin_, kIdGateWidthSpin, &widthUnit_, kIdGateWidthUnit);
    row(3, "CYCLE", cycle_, kIdGateCycle, cycleSpin_, kIdGateCycleSpin, &cycleUnit_, kIdGateCycleUnit);
    row(4, "TIME", times_, kIdGateTimes, timesSpin_, kIdGateTimesSpin, nullptr, 0);
    grid->addWidget(Legend(page, kIdGateWidthLegend, "rgb(255, 0, 0)"), 5, 0);
    grid->addWidget(Legend(page, kIdGateCycleLegend, "rgb(0, 0, 255)"), 5, 1);

    // Typing enables Prev and shows the other two values again from the
    // working copy; focus loss or Enter validates.
    auto typed = [this](QLineEdit* edit, void (IIOptionsSheetLogic::*set)(uint32_t)) {
        connect(edit, &QLineEdit::textChanged, this, [this, edit, set](const QString& text) {
            // textChanged also fires for setText, so without this test ShowGating would feed its
            // own numbers back as typed input and call itself again.
            if (filling_) return;
            (logic_.*set)(text.toUInt());
            logic_.EnablePrev();
            ShowGating();
            (void)edit;
        });
    };
    typed(width_, &IIOptionsSheetLogic::SetWidthDisplay);
    typed(cycle_, &IIOptionsSheetLogic::SetCycleDisplay);
    typed(times_, &IIOptionsSheetLogic::SetTimesDisplay);
    // The Validate methods run here and not at every key, so that a number can pass through
    // out-of-range stages while it is typed; the page then shows what the check left.
    auto validate = [this](QLineEdit* edit, void (IIOptionsSheetLogic::*check)()) {
        OnApplied(edit, [this, check](const QString&) {
            (logic_.*check)();
            ShowGating();
        });
    };
    validate(width_, &IIOptionsSheetLogic::ValidateWidth);
    validate(cycle_, &IIOptionsSheetLogic::ValidateCycle);
    validate(times_, &IIOptionsSheetLogic::ValidateTimes);
    auto unitChanged = [this](QComboBox* combo, int IIOptionsSheetLogic::*unit) {
        connect(combo, &QComboBox::activated, this, [this, unit](int index) {
            logic_.*unit = index;
            logic_.RefreshDisplays();
            ShowGating();
        });
    };
    unitChanged(widthUnit_, &IIOptionsSheetLogic::widthUnit);
    unitChanged(cycleUnit_, &IIOptionsSheetLogic::cycleUnit);
    unitChanged(periodUnit_, &IIOptionsSheetLogic::gatingPeriodUnit);
    for (auto [spin, edit] : {std::pair{widthSpin_, width_}, {cycleSpin_, cycle_}, {timesSpin_, times_}}) {
        // The lambda below captures this plain pointer, because C++17 does not let a lambda
        // capture a structured binding.
        QLineEdit* target = edit;
        connect(spin, &QSpinBox::valueChanged, this, [this, target](int value) {
            if (filling_) return;
            // Goes the same way as typing: setText reaches the logic through textChanged, and
            // applied then runs the check.
            target->setText(QString::number(value));
            emit static_cast<ApplyEdit*>(target)->applied(target->text());
        });
    }
}

void CKDXIIOptionsDlg::BuildDelay(PropertyPage* page) {
    auto* grid = new QGridLayout(page);
    auto* labels = new QVBoxLayout;
    for (const char* text : {"REC Sig.", "V Term", "GATE"}) labels->addWidget(new QLabel(text, page));
    grid->addLayout(labels, 0, 0);
    delayChart_ = SetControlId(new IIChartWidget(page), kIdDelayChart);
    delayChart_->setMinimumSize(300, 130);
    grid->addWidget(delayChart_, 0, 1, 1, 3);
    grid->addWidget(new QLabel("DELAY", page), 1, 0);
    delay_ = NumberEdit(page, kIdDelay);
    delaySpin_ = SetControlId(new UpDownControl(page), kIdDelaySpin);
    delayUnit_ = UnitCombo(page, kIdDelayUnit);
    grid->addWidget(delay_, 1, 1);
    grid->addWidget(delaySpin_, 1, 2);
    grid->addWidget(delayUnit_, 1, 3);
    grid->addWidget(new QLabel("1V Term(1/fps) = ", page), 2, 0);
    delayPeriod_ = SetControlId(new QLineEdit(page), kIdDelayPeriod);
    delayPeriod_->setReadOnly(true);
    delayPeriodUnit_ = UnitCombo(page, kIdDelayPeriodUnit);
    grid->addWidget(delayPeriod_, 2, 1);
    grid->addWidget(delayPeriodUnit_, 2, 3);
    grid->addWidget(Legend(page, kIdDelayLegend, "rgb(0, 255, 0)"), 3, 0);

    connect(delay_, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (filling_) return;
        logic_.SetDelayDisplay(text.toUInt());
        logic_.EnablePrev();
        // Only Prev is brought up to date while typing; the delay chart waits for ShowDelay, when
        // the edit is applied.
        RefreshButtons();
    });
    OnApplied(delay_, [this](const QString&) {
        logic_.ValidateDelay();
        ShowDelay();
    });
    connect(delayUnit_, &QComboBox::activated, this, [this](int index) {
        logic_.delayUnit = index;
        logic_.RefreshDisplays();
        ShowDelay();
    });
    connect(delayPeriodUnit_, &QComboBox::activated, this, [this](int index) {
        // Concerns only the read-only period, which ShowDelay works out itself, so the delay
        // displays need no refresh.
        logic_.delayPeriodUnit = index;
        ShowDelay();
    });
    connect(delaySpin_, &QSpinBox::valueChanged, this, [this](int value) {
        if (filling_) return;
        delay_->setText(QString::number(value));
        emit static_cast<ApplyEdit*>(delay_)->applied(delay_->text());
    });
}

void CKDXIIOptionsDlg::BuildSafety(PropertyPage* page) {
    auto* grid = new QGridLayout(page);
    // Each control made through this helper is entered in safetyControls_ under its id, and
    // ShowSafety goes through that map to enable and fill them. A control added to the grid
    // directly would miss both. The into argument selects an inner grid for the controls of the
    // group boxes.
    auto add = [&](QWidget* w, int id, int row, int column, int span = 1, QGridLayout* into = nullptr) {
        safetyControls_[id] = SetControlId(w, id);
        (into ? into : grid)->addWidget(w, row, column, 1, span);
        return w;
    };
    auto* enable = static_cast<QCheckBox*>(add(new QCheckBox("Enable I.I. Safety Function", page), kIdSafetyEnable, 0, 0, 3));
    grid->addWidget(new QLabel("Base Level", page), 1, 0);
    auto* base = static_cast<QLineEdit*>(add(new ApplyEdit(page), kIdSafetyBase, 1, 1));
    baseSlider_ = static_cast<QSlider*>(add(new QSlider(Qt::Horizontal, page), kIdSafetyBaseSlider, 1, 2, 2));
    baseSlider_->setRange(-64, 64);
    baseSlider_->setTickInterval(16);
    baseSlider_->setTickPosition(QSlider::TicksBelow);
    grid->addWidget(new QLabel("Area Rate", page), 2, 0);
    auto* rate = static_cast<QLineEdit*>(add(new ApplyEdit(page), kIdSafetyAreaRate, 2, 1));
    grid->addWidget(new QLabel("%", page), 2, 2);
    auto* lock = static_cast<QCheckBox*>(add(new QCheckBox("Value lock", page), kIdSafetyLock, 3, 0));
    const char* volts[] = {"2.0V", "3.0V", "4.0V", "4.6V"};
    for (int i = 0; i < 4; ++i) {
        grid->addWidget(new QLabel(volts[i], page), 4, i);
        // Needs the four factor ids to follow one another: i = 3 gives kIdSafetyFactor1 + 3, the
        // edit under 4.6V. ShowSafety counts the same way.
        auto* factor = static_cast<QLineEdit*>(add(new ApplyEdit(page), kIdSafetyFactor1 + i, 5, i));
        OnApplied(factor, [this, factor, i](const QString& text) {
            if (!safety_.SetFactorText(i, text.toStdString())) factor->setText(QString::number(safety_.factors[static_cast<size_t>(i)]));
            RefreshButtons();
        });
    }
    // The area: a rectangle, or a band chosen in "Change from Line".
    auto* areaGroup = new QGroupBox("Safety Area", page);
    grid->addWidget(areaGroup, 6, 0, 1, 4);
    auto* area = new QGridLayout(areaGroup);
    auto* areaSpec = static_cast<QCheckBox*>(
        add(new QCheckBox("Specified Area", areaGroup), kIdSafetyAreaSpec, 0, 0, 2, area));
    auto* display = static_cast<QCheckBox*>(
        add(new QCheckBox("Display Area", areaGroup), kIdSafetyAreaDisplay, 0, 2, 2, area));
    auto* change = static_cast<QPushButton*>(
        add(new QPushButton("Change with mouse", areaGroup), kIdSafetyChangeMouse, 1, 0, 2, area));
    auto* move = static_cast<QPushButton*>(
        add(new QPushButton("Move with mouse", areaGroup), kIdSafetyMoveMouse, 1, 2, 2, area));
    auto* lineGroup = new QGroupBox("Change from Line", areaGroup);
    area->addWidget(lineGroup, 2, 0, 1, 4);
    auto* lineGrid = new QGridLayout(lineGroup);
    auto* line = static_cast<QComboBox*>(add(new QComboBox(lineGroup), kIdSafetySelectLine, 0, 0, 2, lineGrid));
    // Each item's data equals its position. SelectLine gets the data while ShowSafety selects by
    // position, so the two must stay equal.
    line->addItem("No", 0);
    line->addItem("Vertical", 1);
    line->addItem("Horizontal", 2);
    lineGrid->addWidget(new QLabel("line width", lineGroup), 0, 2);
    auto* width = static_cast<QLineEdit*>(add(new ApplyEdit(lineGroup), kIdSafetyLineWidth, 0, 3, 1, lineGrid));
    // Same order as kEdges and names: index i picks the id pair, the label, the edit and the edge
    // together.
    const std::pair<int, int> edges[] = {{kIdSafetyLeft, kIdSafetyLeftSpin},
                                         {kIdSafetyRight, kIdSafetyRightSpin},
                                         {kIdSafetyTop, kIdSafetyTopSpin},
                                         {kIdSafetyBottom, kIdSafetyBottomSpin}};
    const char* names[] = {"Left", "Right", "Top", "Bottom"};
    for (size_t i = 0; i < kEdges.size(); ++i) {
        const int row = 3 + static_cast<int>(i);
        area->addWidget(new QLabel(names[i], areaGroup), row, 0);
        auto* edit = static_cast<ApplyEdit*>(add(new ApplyEdit(areaGroup), edges[i].first, row, 1, 1, area));
        edit->SetDigitsOnly(true);
        edgeEdits_[i] = edit;
        auto* spin = static_cast<UpDownControl*>(add(new UpDownControl(areaGroup), edges[i].second, row, 2, 1, area));
        spin->SetRange32(-1000000, 1000000);
        const IIAreaEdge kind = kEdges[i];
        // Only the step is used; the spin's own position, the first argument, is ignored, and
        // StepEdge moves the edge held in safety_.
        spin->SetOnDeltaPos([this, kind](int32_t, int32_t delta) {
            safety_.StepEdge(kind, delta);
            ShowSafety();
            return true;  // the edges show the page's values, not the spin's
        });
        // A typed edge applies on Enter and when the edit loses the focus.
        OnApplied(edit, [this, i](const QString&) {
            if (!safety_.Opened()) return;
            ReadEdge(i);
            ShowSafety();
        });
    }
    // clicked comes only from the user, unlike toggled, so setChecked in ShowSafety does not lead
    // back here. Each box then shows the whole page again, because a switch can change which
    // controls Enabled allows.
    connect(enable, &QCheckBox::clicked, this, [this](bool on) { safety_.SetCheck(kIdSafetyEnable, on); ShowSafety(); });
    connect(lock, &QCheckBox::clicked, this, [this](bool on) { safety_.SetCheck(kIdSafetyLock, on); ShowSafety(); });
    connect(areaSpec, &QCheckBox::clicked, this, [this](bool on) { safety_.SetCheck(kIdSafetyAreaSpec, on); ShowSafety(); });
    connect(display, &QCheckBox::clicked, this, [this](bool on) { safety_.SetCheck(kIdSafetyAreaDisplay, on); ShowSafety(); });
    connect(baseSlider_, &QSlider::valueChanged, this, [this](int value) {
        if (filling_) return;
        safety_.SetBase(value);
        ShowSafety();
    });
    OnApplied(base, [this](const QString& text) {
        safety_.SetBase(text.toInt());
        ShowSafety();
    });
    OnApplied(rate, [this, rate](const QString& text) {
        if (!safety_.SetAreaRateText(text.toStdString())) rate->setText(QString::number(safety_.areaRate));
        RefreshButtons();
    });
    OnApplied(width, [this, width](const QString& text) {
        if (!safety_.SetLineWidthText(text.toStdString())) width->setText(QString::number(safety_.lineWidth));
        ShowSafety();
    });
    connect(line, &QComboBox::activated, this, [this, line](int index) {
        safety_.SelectLine(line->itemData(index).toInt());
        ShowSafety();
    });
    // A pick on the live image closes the sheet; the camera window opens it
    // again when the pick ends.
    for (auto [button, moveBand] : {std::pair{change, false}, std::pair{move, true}}) {
        const bool m = moveBand;
        connect(button, &QPushButton::clicked, this, [this, m] {
            // The pick is requested while the page is still open, and only then does the dialog
            // close by the Cancel path; done carries the same result as Cancel.
            safety_.PickWithMouse(m);
            OnCancel();
            done(IDCANCEL);
        });
    }
}

void CKDXIIOptionsDlg::ShowSafety() {
    // Opened on the first showing and not again while it stays open, so later refreshes keep the
    // user's values. When Open does not succeed the widgets are left untouched.
    if (!safety_.Opened()) safety_.Open();
    if (!safety_.Opened()) return;
    filling_ = true;
    for (auto& [id, widget] : safetyControls_) widget->setEnabled(safety_.Enabled(id));
    auto check = [&](int id, int32_t value) { static_cast<QCheckBox*>(safetyControls_[id])->setChecked(value != 0); };
    auto text = [&](int id, const QString& value) {
        auto* edit = static_cast<QLineEdit*>(safetyControls_[id]);
        // The edit with the focus keeps its text, so a refresh does not overwrite what is being
        // typed; ReadEdge writes the corrected edge itself for that reason.
        if (!edit->hasFocus()) edit->setText(value);
    };
    check(kIdSafetyEnable, safety_.enable);
    check(kIdSafetyLock, safety_.lock);
    check(kIdSafetyAreaSpec, safety_.areaSpec);
    check(kIdSafetyAreaDisplay, safety_.display);
    text(kIdSafetyBase, QString::number(safety_.base));
    // Without filling_ this would fire valueChanged and call SetBase and ShowSafety again from
    // inside the refresh.
    baseSlider_->setValue(safety_.base);
    text(kIdSafetyAreaRate, QString::number(safety_.areaRate));
    for (int i = 0; i < 4; ++i) text(kIdSafetyFactor1 + i, QString::number(safety_.factors[static_cast<size_t>(i)]));
    static_cast<QComboBox*>(safetyControls_[kIdSafetySelectLine])->setCurrentIndex(safety_.selectLine);
    text(kIdSafetyLineWidth, QString::number(safety_.lineWidth));
    text(kIdSafetyLeft, QString::number(safety_.left));
    text(kIdSafetyRight, QString::number(safety_.right));
    text(kIdSafetyTop, QString::number(safety_.top));
    text(kIdSafetyBottom, QString::number(safety_.bottom));
    filling_ = false;
    RefreshButtons();
}

void CKDXIIOptionsDlg::ReadEdge(size_t i) {
    ApplyEdit* edit = edgeEdits_[i];
    const IIAreaEdge kind = kEdges[i];
    // A text that is no number gets the edge back; one out of range shows
    // the clamped edge, also while the edit keeps the focus after Enter.
    safety_.SetEdgeText(kind, edit->text().toStdString());
    const QString shown = QString::number(safety_.Edge(kind));
    if (edit->text() != shown) edit->setText(shown);
}

void CKDXIIOptionsDlg::ReadEdges() {
    if (!safety_.Opened()) return;
    bool read = false;
    for (size_t i = 0; i < kEdges.size(); ++i) {
        ApplyEdit* edit = edgeEdits_[i];
        // An edit that shows the stored edge is skipped, and with nothing to read the page is not
        // shown again.
        if (!edit->isEnabled() || edit->text() == QString::number(safety_.Edge(kEdges[i]))) continue;
        ReadEdge(i);
        read = true;
    }
    if (read) ShowSafety();
}

void CKDXIIOptionsDlg::BuildSafety2(PropertyPage* page) {
    auto* grid = new QGridLayout(page);
    grid->addWidget(new QLabel("H/W Protection Level", page), 0, 0);
    protection_ = SetControlId(new QComboBox(page), kIdProtectionLevel);
    protection_->addItems({"1", "2", "3", "4", "5"});
    grid->addWidget(protection_, 0, 1);
    focus_ = SetControlId(new QCheckBox("Focus Mode Time Out", page), kIdFocusTimeOut);
    grid->addWidget(focus_, 1, 0, 1, 2);
    // The list position goes to the logic, 0 for the entry "1"; ShowSafety2 subtracts 1 from the
    // level to find it again.
    connect(protection_, &QComboBox::activated, this, [this](int index) {
        logic_.SelectProtection(index);
        RefreshButtons();
    });
    connect(focus_, &QCheckBox::clicked, this, [this](bool on) {
        logic_.SetFocusSwitch(on);
        RefreshButtons();
    });
}

void CKDXIIOptionsDlg::SetStartPage(int page) {
    logic_.SetStartPage(page);
    // Before InitDialog the page is only noted, and InitDialog opens on it; afterwards the switch
    // happens at once.
    if (initialised_) sheet_->SetActivePage(logic_.StartPage());
}

void CKDXIIOptionsDlg::InitDialog() {
    // Cleared for each opening, since a previous OK or Cancel leaves it set and the edits would
    // then apply nothing.
    closing_ = false;
    if (!logic_.InitDialog()) return;
    // Cancel in the user's language ("Annuler" in French).
    if (auto* cancel = FindControl<QPushButton>(this, IDCANCEL)) cancel->setText(QString::fromUtf8(UiLabel(UI_CANCEL)));
    // Has to be set before SetActivePage, because the pages' callbacks do nothing until then.
    initialised_ = true;
    sheet_->SetActivePage(logic_.StartPage());
    // Fills the start page directly, so its contents do not depend on SetActivePage activating it
    // anew.
    ShowPage(logic_.StartPage());
}

void CKDXIIOptionsDlg::ShowPage(int index) {
    switch (index) {
    case 0: ShowGating(); break;
    case 1: ShowDelay(); break;
    case 2: ShowSafety(); break;
    case 3: ShowSafety2(); break;
    default: break;
    }
}

void CKDXIIOptionsDlg::ShowGating() {
    if (!logic_.GatingOpened()) logic_.OpenGating();
    if (!logic_.GatingOpened()) return;
    filling_ = true;
    const auto w = logic_.WidthRange(), c = logic_.CycleRange(), t = logic_.TimesRange();
    // The limits are divided by the factor of the unit shown, so that the spin and the edit beside
    // it count in the same steps.
    const uint32_t wf = IIUnitFactor(logic_.widthUnit), cf = IIUnitFactor(logic_.cycleUnit);
    auto put = [](QLineEdit* edit, uint32_t value) {
        // An edit in use is rewritten only when its number differs from the logic's, so "007" can
        // stand while the value is 7. This matters because ShowGating runs at each keystroke.
        if (!edit->hasFocus() || edit->text().toUInt() != value) {
            const int caret = edit->cursorPosition();
            edit->setText(QString::number(value));
            // setText moves the caret to the end, so it is put back, held to the new length: caret
            // 5 in "12345" becomes 3 when "999" replaces it.
            edit->setCursorPosition(std::min(caret, static_cast<int>(edit->text().size())));
        }
    };
    put(width_, logic_.WidthDisplay());
    put(cycle_, logic_.CycleDisplay());
    put(times_, logic_.TimesDisplay());
    period_->setText(QString::number(IIOptionsSheetLogic::InUnit(logic_.Period(), logic_.gatingPeriodUnit)));
    // The range goes in before the position, since a spin box holds its value within the range in
    // force; a new unit would otherwise cut the new value to the old limits.
    widthSpin_->SetRange32(ToSpin(w.low / wf), ToSpin(w.high / wf));
    widthSpin_->SetPos32(ToSpin(logic_.WidthDisplay()));
    cycleSpin_->SetRange32(ToSpin(c.low / cf), ToSpin(c.high / cf));
    cycleSpin_->SetPos32(ToSpin(logic_.CycleDisplay()));
    timesSpin_->SetRange32(ToSpin(t.low), ToSpin(t.high));
    timesSpin_->SetPos32(ToSpin(logic_.TimesDisplay()));
    widthUnit_->setCurrentIndex(logic_.widthUnit);
    cycleUnit_->setCurrentIndex(logic_.cycleUnit);
    periodUnit_->setCurrentIndex(logic_.gatingPeriodUnit);
    const QRect r = gatingChart_->rect();
    const auto& copy = logic_.Copy();
    // Drawn from the working copy, not from the shown numbers, which depend on the chosen unit,
    // and laid out for the chart's present size.
    gatingChart_->SetLines(GatingChart(r.left(), r.top(), r.right(), logic_.Period(),
                                       static_cast<uint32_t>(copy.width), static_cast<uint32_t>(copy.cycle),
                                       copy.times));
    filling_ = false;
    RefreshButtons();
}

void CKDXIIOptionsDlg::ShowDelay() {
    if (!logic_.DelayOpened()) logic_.OpenDelay();
    if (!logic_.DelayOpened()) return;
    filling_ = true;
    const auto d = logic_.DelayRange();
    const uint32_t f = IIUnitFactor(logic_.delayUnit);
    // No caret handling is needed here as in ShowGating, because typing does not call ShowDelay.
    if (!delay_->hasFocus() || delay_->text().toUInt() != logic_.DelayDisplay())
        delay_->setText(QString::number(logic_.DelayDisplay()));
    delaySpin_->SetRange32(ToSpin(d.low / f), ToSpin(d.high / f));
    delaySpin_->SetPos32(ToSpin(logic_.DelayDisplay()));
    delayUnit_->setCurrentIndex(logic_.delayUnit);
    delayPeriodUnit_->setCurrentIndex(logic_.delayPeriodUnit);
    delayPeriod_->setText(QString::number(IIOptionsSheetLogic::InUnit(logic_.Period(), logic_.delayPeriodUnit)));
    const QRect r = delayChart_->rect();
    delayChart_->SetLines(
        DelayChart(r.left(), r.top(), r.right(), logic_.Period(), static_cast<uint32_t>(logic_.Copy().delay)));
    filling_ = false;
    RefreshButtons();
}

void CKDXIIOptionsDlg::ShowSafety2() {
    if (!logic_.Safety2Opened()) logic_.OpenSafety2();
    if (!logic_.Safety2Opened()) return;
    // The blockers last until the method returns and silence the two widgets while they are
    // filled, in place of filling_.
    const QSignalBlocker a(protection_), b(focus_);
    const int32_t level = logic_.ProtectionLevel();
    protection_->setEnabled(level > 0);
    // Levels count from 1 and the list from 0: level 3 selects index 2, and a level of 7 is held
    // to 5, index 4. At 0 or below the list is disabled and keeps its selection.
    if (level > 0) protection_->setCurrentIndex(std::min(level, 5) - 1);
    focus_->setChecked(logic_.FocusSwitch() != 0);
    RefreshButtons();
}

void CKDXIIOptionsDlg::RefreshButtons() { prev_->setEnabled(logic_.PrevEnabled()); }

void CKDXIIOptionsDlg::OnOk() {
    ApplyTypedEdits();  // an edit still being typed counts, as if it were left
    ReadEdges();        // the typed edges go to the camera window
    // Set only after the typed edits have been applied, as OnApplied's handler returns at once
    // when it finds closing_ set.
    closing_ = true;
    logic_.NoteActivePage(sheet_->GetActiveIndex());
    logic_.Ok();
}

void CKDXIIOptionsDlg::OnCancel() {
    // Set first and without ApplyTypedEdits, so text still being typed is dropped.
    closing_ = true;
    logic_.NoteActivePage(sheet_->GetActiveIndex());
    logic_.Cancel();
}

}  // namespace kdx::viewer
