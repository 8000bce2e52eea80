/*
 * Shows the graph setup form and the Y-unit conversion form, passes user input to their logic
 * objects and draws what those hold. Widget signals call the logic's handlers, and the setup logic
 * answers through the view methods, which find controls by id. The filling_ flag marks changes
 * made by the program, so that handlers testing it do not take them for user input. Text typed
 * into the range edits is tracked in dirty_ and reaches the logic when the edit is left or OK is
 * pressed. The setup logic gets its window in the constructor, but its controls are filled on the
 * first show.
 */
#include "viewer/analog/trva_graph_setup_dlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QTableWidget>

#include "viewer/shell/control_id.h"
#include "viewer/shell/qt_ui_services.h"
#include "viewer/shell/ui_labels.h"
#include "viewer/shell/ui_services.h"

namespace kdx::viewer {

namespace {

using L = TrvaGraphSetupLogic;

// At most seven significant digits, without trailing zeros: 0.5f shows as 0.5 and 1000 as 1000.
QString Number(double v) { return QString::number(v, 'g', 7); }

// Parses in the C locale, so the decimal sign is a point on every system, as in the text Number
// writes. An empty edit or text that is not a number counts as 0.
double ValueOf(const QLineEdit* edit) {
    bool ok = false;
    const double v = QLocale::c().toDouble(edit->text().trimmed(), &ok);
    return ok ? v : 0.0;
}

// Red is the lowest byte: 0x1E00E6 gives red 230, green 0, blue 30. ChooseColour packs a colour in
// the same order.
QColor ColourOf(uint32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

// The numbers are the positions in the style list of RunLineStyleMenu, so both must keep the same
// order. Any other number draws solid.
Qt::PenStyle PenStyleOf(int style) {
    switch (style) {
        case 1: return Qt::DashLine;
        case 2: return Qt::DotLine;
        case 3: return Qt::DashDotLine;
        case 4: return Qt::DashDotDotLine;
        default: return Qt::SolidLine;
    }
}

// Draws the row's pen through the middle of its "Line Style" cell.
class LineSampleDelegate : public QStyledItemDelegate {
public:
    LineSampleDelegate(const TrvaGraphSetupDlg& dialog, QObject* parent)
        : QStyledItemDelegate(parent), dialog_(dialog) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        // The base paints first, so that background and selection lie under the sample line.
        QStyledItemDelegate::paint(painter, option, index);
        const SetupRow* row = dialog_.Row(index.row());
        if (!row) return;
        painter->save();
        QPen pen(ColourOf(row->colour));
        // A pen width below zero is not valid in Qt, and a row without a proper width should still
        // show a line.
        pen.setWidth(std::max(row->width, 1));
        pen.setStyle(PenStyleOf(row->style));
        painter->setPen(pen);
        const int y = option.rect.center().y();
        painter->drawLine(option.rect.left() + 4, y, option.rect.right() - 4, y);
        painter->restore();
    }

private:
    // Read at each paint, so the sample follows the logic's current rows and there is no copy to
    // refresh.
    const TrvaGraphSetupDlg& dialog_;
};

// Hands the control back with its own type, so that one expression can create, identify and lay it
// out. The id set here is what FindControl looks for later.
template <typename T>
T* Place(T* control, int id, int x, int y, int w, int h) {
    SetControlId(control, id)->setGeometry(x, y, w, h);
    return control;
}

}  // namespace

// ---- Conversion dialog ----

UnitConvertDlg::UnitConvertDlg(UnitConvertState& state, QWidget* parent)
    : QDialog(parent), state_(state), logic_(state) {
    using U = UnitConvertLogic;
    setObjectName(QString::number(U::kTemplateId));
    setWindowTitle(QStringLiteral("Y Unit"));
    setFixedSize(330, 190);
    auto* unit = Place(new QComboBox(this), U::IDC_UNIT, 10, 10, 120, 24);
    // The position of each entry is the unit number that OnUnitChanged and state_.unit use, so the
    // order must not change.
    unit->addItems({"[V]", "[mV]", "user1", "user2"});
    auto* group = new QGroupBox(QStringLiteral("User"), this);
    group->setGeometry(10, 40, 310, 100);
    (new QLabel(QStringLiteral("Y   =   A(Slope)X   +    B (Intercept)"), group))->setGeometry(10, 20, 290, 20);
    auto* textLabel = new QLabel(QStringLiteral("Y  Unit"), group);
    textLabel->setGeometry(10, 45, 50, 20);
    auto* text = Place(new QLineEdit(group), U::IDC_TEXT, 60, 45, 60, 22);
    // The logic's Clip keeps 19 bytes, so ASCII text that fits here is stored whole.
    text->setMaxLength(19);
    auto* slope = Place(new QLineEdit(group), U::IDC_SLOPE, 140, 45, 70, 22);
    auto* intercept = Place(new QLineEdit(group), U::IDC_INTERCEPT, 230, 45, 70, 22);
    auto* ok = Place(new QPushButton(QStringLiteral("OK"), this), IDOK, 150, 150, 80, 28);
    auto* cancel = Place(new QPushButton(QStringLiteral("Cancel"), this), IDCANCEL, 240, 150, 80, 28);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(unit, &QComboBox::currentIndexChanged, this, [this](int i) {
        // The constructor's ShowValues moves the combo to the saved unit. Without this test
        // OnUnitChanged would then replace the slope and intercept that came with the state by the
        // unit's stored ones.
        if (filling_) return;
        logic_.OnUnitChanged(i);
        ShowValues();
    });
    // editingFinished comes on Enter or loss of focus, so the state takes finished values and not
    // each keystroke.
    connect(text, &QLineEdit::editingFinished, this, [this, text] { logic_.OnTextLeft(text->text().toStdString()); });
    connect(slope, &QLineEdit::editingFinished, this,
            [this, slope] { logic_.OnSlopeLeft(static_cast<float>(ValueOf(slope))); });
    connect(intercept, &QLineEdit::editingFinished, this,
            [this, intercept] { logic_.OnInterceptLeft(static_cast<float>(ValueOf(intercept))); });
    // Must come after all controls are placed, since it finds them by id.
    ShowValues();
}

void UnitConvertDlg::ShowValues() {
    using U = UnitConvertLogic;
    filling_ = true;
    // A unit outside 0 to 3 shows as the nearest entry, while the state keeps its own value
    // because filling_ holds the handler back.
    FindControl<QComboBox>(this, U::IDC_UNIT)->setCurrentIndex(std::clamp(state_.unit, 0, 3));
    FindControl<QLineEdit>(this, U::IDC_TEXT)->setText(QString::fromStdString(state_.unitText));
    FindControl<QLineEdit>(this, U::IDC_SLOPE)->setText(Number(state_.slope));
    FindControl<QLineEdit>(this, U::IDC_INTERCEPT)->setText(Number(state_.intercept));
    // The three edits are open only for a user unit; the logic ignores input from them otherwise.
    for (int id : {U::IDC_TEXT, U::IDC_SLOPE, U::IDC_INTERCEPT}) FindControl<QWidget>(this, id)->setEnabled(logic_.UserUnit());
    filling_ = false;
}

void UnitConvertDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect d = screen->availableGeometry();
    // QRect's right and bottom are the last pixels inside, while RECT's lie one past them, hence
    // the + 1: a screen 1920 wide from 0 has right() 1919 and a RECT right of 1920.
    const POINT at = UnitConvertLogic::Place(state_.anchor, width(), height(),
                                             RECT{d.left(), d.top(), d.right() + 1, d.bottom() + 1});
    move(at.x, at.y);
}

// ---- The setup dialog ----

TrvaGraphSetupDlg::TrvaGraphSetupDlg(GraphWindowLogic& window, GraphSeriesHost& host, GraphSetupSettings settings,
                                     ModalRunner& modal, QWidget* parent)
    : QDialog(parent), logic_(*this, host, std::move(settings)), modal_(modal) {
    setObjectName(QString::number(L::kTemplateId));
    setFixedSize(764, 536);
    // Only copies values from the window. The logic must not call the view here, as no control
    // exists yet; filling them waits for showEvent.
    logic_.SetFromWindow(window);

    auto* analog = Place(new QRadioButton(QStringLiteral("Analog"), this), L::IDC_ANALOG, 10, 10, 80, 22);
    auto* digital = Place(new QRadioButton(QStringLiteral("Digital"), this), L::IDC_DIGITAL, 100, 10, 80, 22);
    connect(analog, &QRadioButton::clicked, this, [this] { if (!filling_) logic_.OnModeClicked(true); });
    connect(digital, &QRadioButton::clicked, this, [this] { if (!filling_) logic_.OnModeClicked(false); });
    auto* lineStyle = Place(new QPushButton(QStringLiteral("Line Style"), this), L::IDC_LINE_STYLE, 380, 8, 110, 26);
    auto* conversion =
        Place(new QPushButton(QStringLiteral("Conversion factor"), this), L::IDC_CONVERSION, 500, 8, 140, 26);
    auto* selectAll = Place(new QPushButton(QStringLiteral("Select All"), this), L::IDC_SELECT_ALL, 650, 8, 100, 26);
    connect(lineStyle, &QPushButton::clicked, this, [this] { logic_.OnLineStyleButton(); });
    connect(conversion, &QPushButton::clicked, this, [this] { logic_.OnConversionButton(); });
    connect(selectAll, &QPushButton::clicked, this, [this] { logic_.OnSelectAll(); });

    list_ = Place(new QTableWidget(0, L::kColumns, this), L::IDC_LIST, 10, 40, 744, 260);
    // The order must be that of the column constants, as CellText fills the cells by constant and
    // not by heading.
    const UiLabelId headings[L::kColumns] = {UI_SELECT, UI_DEVICE, UI_CHANNEL, UI_LINE_STYLE,
                                             UI_Y_UNIT, UI_SLOPE,  UI_INTERCEPT};
    QStringList labels;
    for (UiLabelId h : headings) labels << QString::fromUtf8(UiLabel(h));
    list_->setHorizontalHeaderLabels(labels);
    for (int c = 0; c < L::kColumns; ++c) list_->setColumnWidth(c, 80);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Stops text editing only; the check boxes in the select column still toggle.
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setShowGrid(true);
    list_->setStyleSheet(QStringLiteral("QTableWidget { background: white; }"));
    list_->verticalHeader()->hide();
    // The view does not take ownership of a column delegate, so the list is made its parent to
    // have it deleted.
    list_->setItemDelegateForColumn(L::kLineStyle, new LineSampleDelegate(*this, list_));
    list_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(list_, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        // itemChanged also reports text changes and ShowRows' own writes; only a check mark
        // toggled by the user may pass.
        if (filling_ || item->column() != L::kSelect) return;
        logic_.OnRowCheckChanged(item->row(), item->checkState() == Qt::Checked);
    });
    connect(list_, &QTableWidget::itemSelectionChanged, this, [this] {
        if (filling_) return;
        // The logic wants one flag for each row, so rows that are not selected must be present as
        // false.
        std::vector<bool> selected(static_cast<size_t>(list_->rowCount()), false);
        for (const QModelIndex& i : list_->selectionModel()->selectedRows()) selected[static_cast<size_t>(i.row())] = true;
        logic_.OnSelectionChanged(selected);
    });
    connect(list_, &QTableWidget::customContextMenuRequested, this, [this](const QPoint& at) { OnListContextMenu(at); });

    auto* time = new QGroupBox(QStringLiteral("T"), this);
    time->setGeometry(10, 310, 250, 110);
    auto* yAxis = new QGroupBox(QStringLiteral("Y"), this);
    yAxis->setGeometry(270, 310, 200, 110);
    struct Edit {
        QWidget* parent;
        int id;
        const char* label;
        int y;
    };
    for (const Edit& e : {Edit{time, L::IDC_T_MIN, "Min", 20}, Edit{time, L::IDC_T_MAX, "Max", 50},
                          Edit{yAxis, L::IDC_Y_MIN, "Min", 20}, Edit{yAxis, L::IDC_Y_MAX, "Max", 50}}) {
        (new QLabel(QString::fromLatin1(e.label), e.parent))->setGeometry(10, e.y, 35, 22);
        auto* edit = Place(new QLineEdit(e.parent), e.id, 50, e.y, 100, 22);
        const int id = e.id;
        // textEdited comes from typing and not from setText, so a value written by SetValue does
        // not mark the edit.
        connect(edit, &QLineEdit::textEdited, this, [this, id] { dirty_[id] = true; });
        connect(edit, &QLineEdit::editingFinished, this, [this, id] {
            // Leaving an edit without typing also ends here. Reading back its text, rounded to
            // seven digits, could shift the range, so untouched edits are skipped.
            if (!dirty_[id]) return;
            dirty_[id] = false;
            if (id == L::IDC_T_MIN || id == L::IDC_T_MAX) logic_.OnTimeEditLeft(id);
            else logic_.OnYEditLeft(id);
        });
    }
    auto* tUnit = Place(new QComboBox(time), L::IDC_T_UNIT, 160, 20, 85, 24);
    // The position is the time unit number; the logic treats 0 as frames.
    tUnit->addItems({"frame", "sec", "msec", "micro-sec"});
    connect(tUnit, &QComboBox::currentIndexChanged, this, [this](int i) { if (!filling_) logic_.OnTUnitChanged(i); });
    Place(new QCheckBox(QStringLiteral("Auto Scaling"), time), L::IDC_T_AUTO, 10, 80, 120, 22);
    Place(new QCheckBox(QStringLiteral("Auto Scaling"), yAxis), L::IDC_Y_AUTO, 10, 80, 120, 22);

    auto* bar = new QGroupBox(QStringLiteral("Current Bar"), this);
    bar->setGeometry(480, 310, 120, 60);
    // Has no handler, because no other control depends on it; OnOK reads its state.
    Place(new QCheckBox(QStringLiteral("Center"), bar), L::IDC_CENTER, 10, 25, 100, 22);
    auto* legends = new QGroupBox(QStringLiteral("Legends"), this);
    legends->setGeometry(10, 430, 590, 60);
    struct Box {
        int id;
        const char* text;
        int x;
    };
    for (const Box& b : {Box{L::IDC_LEGENDS, "On/Off", 10}, Box{L::IDC_Y_CURRENT, "Y Current", 90},
                         Box{L::IDC_Y_AXIS_MIN, "Y Axis Min", 190}, Box{L::IDC_Y_AXIS_MAX, "Y Axis Max", 290},
                         Box{L::IDC_T_AXIS_MIN, "T Axis Min", 390}, Box{L::IDC_T_AXIS_MAX, "T Axis Max", 490}})
        Place(new QCheckBox(QString::fromLatin1(b.text), legends), b.id, b.x, 25, 95, 22);
    // One handler serves all of these boxes without being told which was clicked; OnOK reads each
    // box from its control.
    for (int id : {L::IDC_T_AUTO, L::IDC_Y_AUTO, L::IDC_LEGENDS, L::IDC_Y_CURRENT, L::IDC_Y_AXIS_MIN, L::IDC_Y_AXIS_MAX,
                   L::IDC_T_AXIS_MIN, L::IDC_T_AXIS_MAX})
        connect(FindControl<QCheckBox>(this, id), &QCheckBox::clicked, this,
                [this] { if (!filling_) logic_.OnCheckClicked(); });

    auto* ok = Place(new QPushButton(QStringLiteral("OK"), this), IDOK, 580, 500, 80, 28);
    auto* cancel = Place(new QPushButton(QString::fromUtf8(UiLabel(UI_CANCEL)), this), IDCANCEL, 670, 500, 80, 28);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, [this] { OnOk(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// The pointer leads into the logic's row vector and becomes invalid when FillRows rebuilds it, so
// use it at once and do not keep it.
const SetupRow* TrvaGraphSetupDlg::Row(int row) const {
    const std::vector<SetupRow>& rows = logic_.Rows();
    return row >= 0 && row < static_cast<int>(rows.size()) ? &rows[static_cast<size_t>(row)] : nullptr;
}

void TrvaGraphSetupDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A second show, after the dialog was hidden, must not reset what the user has changed.
    if (initDone_) return;
    initDone_ = true;
    // Keeps the handlers quiet for the whole fill. The view methods called inside restore this
    // value instead of clearing it.
    filling_ = true;
    logic_.OnInitDialog();
    filling_ = false;
}

void TrvaGraphSetupDlg::SetTitle(const std::string& title) { setWindowTitle(QString::fromStdString(title)); }

double TrvaGraphSetupDlg::GetValue(int id) const { return ValueOf(FindControl<QLineEdit>(this, id)); }

void TrvaGraphSetupDlg::SetValue(int id, double value) {
    FindControl<QLineEdit>(this, id)->setText(Number(value));
    // The edit now shows the logic's own value, so no typed text is left to pass on.
    dirty_[id] = false;
}

bool TrvaGraphSetupDlg::IsChecked(int id) const {
    const auto* button = FindControl<QAbstractButton>(this, id);
    return button && button->isChecked();
}

void TrvaGraphSetupDlg::SetChecked(int id, bool on) {
    // Saved and restored, so that a call made during OnInitDialog leaves the flag on for the rest
    // of the fill.
    const bool was = filling_;
    filling_ = true;
    FindControl<QAbstractButton>(this, id)->setChecked(on);
    filling_ = was;
}

void TrvaGraphSetupDlg::Enable(int id, bool on) { FindControl<QWidget>(this, id)->setEnabled(on); }

void TrvaGraphSetupDlg::SetComboSelection(int id, int index) {
    const bool was = filling_;
    filling_ = true;
    FindControl<QComboBox>(this, id)->setCurrentIndex(index);
    filling_ = was;
}

// Items are updated in place: this runs from the list's own item-changed
// notification too, whose item must outlive it.
void TrvaGraphSetupDlg::ShowRows() {
    const bool was = filling_;
    filling_ = true;
    const std::vector<SetupRow>& rows = logic_.Rows();
    // Drops surplus rows with their items and adds rows whose cells have no item yet; those are
    // made below.
    list_->setRowCount(static_cast<int>(rows.size()));
    const bool analog = logic_.AnalogMode();
    // The unit, slope and intercept columns apply to analog rows only.
    for (int c = L::kYUnit; c < L::kColumns; ++c) list_->setColumnHidden(c, !analog);
    QItemSelection selection;
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        for (int c = 0; c < L::kColumns; ++c) {
            QTableWidgetItem* item = list_->item(r, c);
            if (!item) {
                item = new QTableWidgetItem;
                if (c == L::kSelect) item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
                list_->setItem(r, c, item);
            }
            item->setText(QString::fromStdString(logic_.CellText(r, c)));
            if (c == L::kSelect) item->setCheckState(rows[static_cast<size_t>(r)].checked ? Qt::Checked : Qt::Unchecked);
        }
        if (rows[static_cast<size_t>(r)].selected)
            selection.select(list_->model()->index(r, 0), list_->model()->index(r, L::kColumns - 1));
    }
    // Replaces the table's selection with the logic's in one step. filling_ keeps the resulting
    // signal from reporting it back.
    list_->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // A new colour, width or style changes no item, so the line samples need this repaint.
    list_->viewport()->update();
    filling_ = was;
}

// Each entry carries its group's base command plus its position, and the chosen sum goes to
// OnCommand. The result is 0 when the menu is dismissed. The position is in dialog coordinates.
int TrvaGraphSetupDlg::RunLineStyleMenu(POINT at) {
    QMenu menu(this);
    QMenu* colours = menu.addMenu(QString::fromUtf8(UiLabel(UI_COLOR)));
    // The first ten follow the order of the logic's ColourTable, which OnCommand indexes by
    // position. The eleventh lies past that table and stands for a free choice of colour.
    const UiLabelId colourNames[11] = {UI_RED,    UI_BLUE,   UI_GREEN,    UI_CYAN,       UI_MAGENTA,   UI_PURPLE,
                                       UI_YELLOW, UI_DARK_RED, UI_DARK_GREEN, UI_BLACK, UI_MORE_COLOR};
    for (int i = 0; i < 11; ++i)
        colours->addAction(QString::fromUtf8(UiLabel(colourNames[i])))->setData(L::kColourCommand + i);
    QMenu* styles = menu.addMenu(QString::fromUtf8(UiLabel(UI_STYLE)));
    const char* styleNames[5] = {"SOLID", "DASH", "DOT", "DASH-DOT", "DASH-DOUBLE-DOT"};
    for (int i = 0; i < 5; ++i) styles->addAction(QString::fromLatin1(styleNames[i]))->setData(L::kStyleCommand + i);
    QMenu* widths = menu.addMenu(QString::fromUtf8(UiLabel(UI_WIDTH)));
    // The label is one more than the position in the command; OnCommand adds the one back.
    for (int i = 0; i < 4; ++i) widths->addAction(QString::number(i + 1))->setData(L::kWidthCommand + i);
    QAction* chosen = menu.exec(mapToGlobal(QPoint(at.x, at.y)));
    return chosen ? chosen->data().toInt() : 0;
}

// A false result leaves *colour as it was, and OnCommand then changes no row. A chooser that has
// been set replaces the Qt dialog entirely.
bool TrvaGraphSetupDlg::ChooseColour(uint32_t* colour) {
    if (chooseColour_) return chooseColour_(colour);
    const QColor chosen = QColorDialog::getColor(ColourOf(*colour), this);
    if (!chosen.isValid()) return false;
    *colour = static_cast<uint32_t>(chosen.red()) | static_cast<uint32_t>(chosen.green()) << 8 |
              static_cast<uint32_t>(chosen.blue()) << 16;
    return true;
}

// The conversion dialog writes into state while the user edits, so state may be changed even after
// Cancel. The caller has to pass a copy.
int TrvaGraphSetupDlg::RunUnitConvert(UnitConvertState& state) {
    // The anchor arrives in dialog coordinates, but UnitConvertDlg places itself against the
    // screen.
    const QPoint global = mapToGlobal(QPoint(state.anchor.x, state.anchor.y));
    state.anchor = POINT{global.x(), global.y()};
    UnitConvertDlg dialog(state, this);
    if (modal_.RunModal(dialog) != IDOK || dialog.result() != QDialog::Accepted) return IDCANCEL;
    return IDOK;
}

// geometry() is relative to the control's parent, so the result is in dialog coordinates only for
// direct children of the dialog, as the line style and conversion buttons are.
RECT TrvaGraphSetupDlg::ControlRect(int id) const {
    const QRect r = FindControl<QWidget>(this, id)->geometry();
    return RECT{r.left(), r.top(), r.right() + 1, r.bottom() + 1};
}

// Passes on text whose edit has not reported being left, as when OK is triggered while the focus
// stays in it.
void TrvaGraphSetupDlg::FlushEdits() {
    // The handlers call SetValue, which writes to dirty_ during this loop; a std::map keeps its
    // iterators valid through that.
    for (auto& [id, dirty] : dirty_) {
        if (!dirty) continue;
        dirty = false;
        if (id == L::IDC_T_MIN || id == L::IDC_T_MAX) logic_.OnTimeEditLeft(id);
        else logic_.OnYEditLeft(id);
    }
}

void TrvaGraphSetupDlg::OnOk() {
    // Must come before OnOK, which writes the ranges to the window; a value flushed later would be
    // lost.
    FlushEdits();
    logic_.OnOK();
    accept();
}

void TrvaGraphSetupDlg::OnListContextMenu(const QPoint& at) {
    const QModelIndex index = list_->indexAt(at);
    if (!index.isValid()) return;
    // The table reports viewport coordinates, while the logic and its menus work in dialog
    // coordinates. Two points are passed: the style menu opens at the cell's left corner, and the
    // conversion dialog is centred under the cell.
    const QRect cell = list_->visualRect(index);
    const QPoint bottomLeft = list_->viewport()->mapTo(this, cell.bottomLeft());
    const QPoint bottomCentre = list_->viewport()->mapTo(this, QPoint(cell.center().x(), cell.bottom()));
    logic_.OnRowRightClick(index.row(), index.column(), POINT{bottomLeft.x(), bottomLeft.y()},
                           POINT{bottomCentre.x(), bottomCentre.y()});
}

// The window and its series change only through OnOk, so Cancel leaves them as they were. Both
// must outlive the call.
int RunTrvaGraphSetup(GraphWindowLogic& window, GraphSeriesHost& host, GraphSetupSettings settings,
                      ModalRunner& modal, QWidget* parent) {
    TrvaGraphSetupDlg dialog(window, host, std::move(settings), modal, parent);
    // The runner's answer alone is not enough; the dialog itself must also have been accepted.
    if (modal.RunModal(dialog) != IDOK || dialog.result() != QDialog::Accepted) return IDCANCEL;
    return IDOK;
}

}  // namespace kdx::viewer
