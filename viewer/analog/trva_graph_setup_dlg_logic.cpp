/*
 * Keeps a working copy of a graph window's units, ranges and display flags, with one row for each
 * listed channel, and writes it back in OnOK. SetFromWindow comes first, then OnInitDialog fills
 * the view; after that the handlers change the copy and refresh the view. The time range is held
 * in whole frames and the Y range as integers multiplied by yScale_, and both are converted for
 * display. The conversion dialog edits a separate UnitConvertState, whose slope and intercept are
 * copied to rows when it is confirmed. OnOK matches rows to channels by position, so it relies on
 * the order FillRows made.
 */
#include "viewer/analog/trva_graph_setup_dlg_logic.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "recording_container/zvc_data.h"
#include "viewer/analog/graph_series.h"
#include "viewer/analog/graph_window_logic.h"
#include "viewer/shell/ui_labels.h"
#include "viewer/shell/ui_services.h"

namespace kdx::viewer {

namespace {

constexpr size_t kUnitTextMax = 19;  // characters a user unit text keeps
constexpr int kDigitalChannel = 4;   // the channel a series' digital trace is set through

// Red is the low byte, as in a Windows COLORREF: Rgb(0, 200, 0) is 0xC800.
constexpr uint32_t Rgb(int r, int g, int b) {
    return static_cast<uint32_t>(r) | static_cast<uint32_t>(g) << 8 | static_cast<uint32_t>(b) << 16;
}

// Row colours for a window that was never initialised.
constexpr std::array<uint32_t, 9> kDefaultRowColours = {Rgb(230, 0, 30),   Rgb(0, 200, 0),   Rgb(0, 130, 255),
                                                        Rgb(0, 200, 200),  Rgb(255, 0, 255), Rgb(128, 0, 255),
                                                        Rgb(225, 225, 0),  Rgb(150, 0, 0),   Rgb(0, 64, 0)};

std::string Clip(const std::string& text) { return text.substr(0, std::min(text.size(), kUnitTextMax)); }

// The length is bounded by the field, so text that fills it without a terminator is still read
// within its limits.
std::string Clip(const char* text, size_t room) { return Clip(std::string(text, strnlen(text, room))); }

// Zeroes the whole field first, so no tail of an older, longer text remains, and copies at most
// room - 1 bytes to keep a terminator: a field of 10 takes 9.
void Store(char* field, size_t room, const std::string& text) {
    const std::string clipped = Clip(text);
    std::memset(field, 0, room);
    std::memcpy(field, clipped.data(), std::min(clipped.size(), room - 1));
}

// Truncates toward zero, kept within a billion either way so that the frame
// arithmetic after it cannot overflow.
int TruncInt(double v) {
    // std::clamp would pass NaN on, and converting that to int is undefined.
    if (std::isnan(v)) return 0;
    return static_cast<int>(std::clamp(std::trunc(v), -1e9, 1e9));
}

// Six decimals, so 1 reads 1.000000. The largest float has 39 digits before the point and still
// fits the buffer.
std::string FloatText(float v) {
    char text[64];
    std::snprintf(text, sizeof text, "%f", static_cast<double>(v));
    return text;
}

}  // namespace

// ---- Conversion dialog ----

void UnitConvertLogic::OnUnitChanged(int unit) {
    // The fixed units overwrite the current slope, intercept and text, but not the user slots, so
    // the user1 and user2 values return when picked again.
    if (unit == 1) {
        state_.unit = 1;
        // With Y = slope * X + intercept, 0.25 V becomes 250 mV.
        state_.slope = 1000.0f;
        state_.intercept = 0.0f;
        state_.unitText = "mV";
    } else if (unit == 2 || unit == 3) {
        // Units 2 and 3 use slots 0 and 1.
        const size_t u = static_cast<size_t>(unit - 2);
        state_.unit = unit;
        state_.slope = state_.userSlope[u];
        state_.intercept = state_.userIntercept[u];
        state_.unitText = state_.userUnitText[u];
    } else {
        // Also reached for a number outside 0 to 3, such as the -1 a combo reports without a
        // selection.
        state_.unit = 0;
        state_.slope = 1.0f;
        state_.intercept = 0.0f;
        state_.unitText = "V";
    }
}

void UnitConvertLogic::OnTextLeft(const std::string& text) {
    // For a fixed unit the index unit - 2 below would be negative.
    if (!UserUnit()) return;
    state_.unitText = Clip(text);
    // Stored in the unit's slot as well as in the current value, so it survives a change to
    // another unit and back. The slope and intercept are kept the same way.
    state_.userUnitText[static_cast<size_t>(state_.unit - 2)] = state_.unitText;
}

void UnitConvertLogic::OnSlopeLeft(float slope) {
    if (!UserUnit()) return;
    state_.slope = slope;
    state_.userSlope[static_cast<size_t>(state_.unit - 2)] = slope;
}

void UnitConvertLogic::OnInterceptLeft(float intercept) {
    if (!UserUnit()) return;
    state_.intercept = intercept;
    state_.userIntercept[static_cast<size_t>(state_.unit - 2)] = intercept;
}

// Centres the dialog under the anchor, then moves it onto the desktop with 50 pixels free at the
// bottom. For anchor (1900, 1000), size 330 x 190 and a 1920 x 1080 desktop, x starts at 1735 and
// y at 1000; the bottom rule gives y 840 and the right rule x 1580.
POINT UnitConvertLogic::Place(POINT anchor, int width, int height, const RECT& desktop) {
    POINT at{anchor.x - width / 2, anchor.y};
    if (at.y + height > desktop.bottom - 50) at.y = desktop.bottom - 50 - height;
    if (at.x < desktop.left) at.x = desktop.left;
    if (at.x + width > desktop.right) at.x = desktop.right - width - 10;
    return at;
}

// ---- The setup dialog ----

const std::array<uint32_t, 10>& TrvaGraphSetupLogic::ColourTable() {
    // In the order of the colour menu. Blue comes before green here but after it in
    // kDefaultRowColours, so an index into one table does not fit the other.
    static constexpr std::array<uint32_t, 10> kTable = {Rgb(230, 0, 30),  Rgb(0, 130, 255), Rgb(0, 200, 0),
                                                        Rgb(0, 200, 200), Rgb(255, 0, 255), Rgb(128, 0, 255),
                                                        Rgb(225, 225, 0), Rgb(150, 0, 0),   Rgb(0, 64, 0),
                                                        Rgb(0, 0, 0)};
    return kTable;
}

TrvaGraphSetupLogic::TrvaGraphSetupLogic(TrvaGraphSetupView& view, GraphSeriesHost& host,
                                         GraphSetupSettings settings)
    : view_(view), host_(host), settings_(std::move(settings)) {}

void TrvaGraphSetupLogic::SetFromWindow(GraphWindowLogic& window) {
    // Kept as a pointer, since OnOK writes through it; the window must outlive this object.
    window_ = &window;
    windowNumber_ = window.WindowNumber();
    tUnit_ = window.tUnit;
    yUnit_ = window.yUnit;
    currentUserUnit_ = Clip(window.GetUserYUnit());
    tFactor_ = window.tFactor;
    // This and yScale_ are used as divisors, so they are kept at 1 or more.
    samplesPerFrame_ = std::max(window.SamplesPerFrame(), 1);
    yScale_ = std::max(window.YScale(), 1);
    followCursor_ = window.followCursor;
    legendsOn_ = window.legendsOn;
    showTMin_ = window.showTMin;
    showTMax_ = window.showTMax;
    showYMin_ = window.showYMin;
    showYMax_ = window.showYMax;
    showYCurrent_ = window.showYCurrent;
    // Copies the pointers and not the series, so what OnOK sets on them is seen by the window.
    series_.assign(window.SeriesArray(), window.SeriesArray() + window.SeriesCount());
}

// The first series stands for the whole window wherever frames are converted to times. Null
// without a window or series.
CZvcData* TrvaGraphSetupLogic::FirstSeriesData() {
    if (!window_ || series_.empty()) return nullptr;
    return GraphSourceData(host_, window_->CameraSource(), series_.front()->GetSourceNumber());
}

int TrvaGraphSetupLogic::FirstSeriesRate() {
    if (!window_ || series_.empty()) return 0;
    return GraphSourceRecordRate(host_, window_->CameraSource(), series_.front()->GetSourceNumber());
}

void TrvaGraphSetupLogic::OnInitDialog() {
    char title[128];
    std::snprintf(title, sizeof title, "%s %s (%s %02d)", UiLabel(UI_GRAPH), UiLabel(UI_SETUP), UiLabel(UI_WINDOW_NO),
                  windowNumber_);
    view_.SetTitle(title);
    rows_.clear();
    // Reset before the early returns, so that the ranges are defined even when nothing is loaded.
    tMinFrames_ = tMaxFrames_ = yMinValue_ = yMaxValue_ = 0;
    if (!window_) return;
    tAuto_ = window_->tAuto;
    yAuto_ = window_->yAuto;
    view_.SetChecked(IDC_T_AUTO, tAuto_);
    view_.SetChecked(IDC_Y_AUTO, yAuto_);
    // With automatic time the range is the first series' area, otherwise the one stored in the
    // window. Both are in samples: at 100 samples per frame, sample 250 falls to frame 2.
    if (tAuto_ && !series_.empty()) {
        tMinFrames_ = series_.front()->GetAreaStartSample() / samplesPerFrame_;
        tMaxFrames_ = series_.front()->GetAreaEndSample() / samplesPerFrame_;
    } else {
        tMinFrames_ = window_->TMin() / samplesPerFrame_;
        tMaxFrames_ = window_->TMax() / samplesPerFrame_;
    }
    yMinValue_ = window_->YMin();
    yMaxValue_ = window_->YMax();
    analogMode_ = window_->analogMode;
    sourceData_ = FirstSeriesData();
    // Without source data for the first series the row list stays empty.
    if (!sourceData_) return;
    ShowTimeEdits();
    view_.SetValue(IDC_Y_MIN, static_cast<double>(yMinValue_) / yScale_);
    view_.SetValue(IDC_Y_MAX, static_cast<double>(yMaxValue_) / yScale_);
    // The getter is optional; without it the user units keep the values units_ already has.
    if (settings_.get) {
        const KdxSettings s = settings_.get();
        units_.userUnitText = {Clip(s.YUnitCharUser1, sizeof s.YUnitCharUser1),
                               Clip(s.YUnitCharUser2, sizeof s.YUnitCharUser2)};
        units_.userSlope = {s.YCoefficientUser1, s.YCoefficientUser2};
        units_.userIntercept = {s.YInterceptUser1, s.YInterceptUser2};
    }
    view_.SetComboSelection(IDC_T_UNIT, tUnit_);
    FillRows(false);
    view_.SetChecked(IDC_CENTER, followCursor_);
    view_.SetChecked(IDC_LEGENDS, legendsOn_);
    view_.SetChecked(IDC_Y_AXIS_MIN, showYMin_);
    view_.SetChecked(IDC_Y_AXIS_MAX, showYMax_);
    view_.SetChecked(IDC_T_AXIS_MIN, showTMin_);
    view_.SetChecked(IDC_T_AXIS_MAX, showTMax_);
    view_.SetChecked(IDC_Y_CURRENT, showYCurrent_);
    // FillRows has already done this, but the legends box was set only afterwards and decides
    // which axis boxes are open. In digital mode this call also clears the two Y axis boxes just
    // set.
    EnableControls();
}

void TrvaGraphSetupLogic::FillRows(bool fromRadio) {
    // The rows are read from the series anew, so a change of mode drops the selection and any row
    // edits that OnOK has not yet written.
    rows_.clear();
    const bool initialised = window_ && window_->Initialised();
    for (size_t i = 0; i < series_.size(); ++i) {
        CKDXGraphSeries& s = *series_[i];
        auto add = [&](int channel, bool visible, bool analog) {
            SetupRow row;
            row.series = static_cast<int>(i);
            row.channel = channel;
            // The number of rows so far picks the default colour, modulo 9, so the tenth row takes
            // the first colour again.
            row.colour = initialised ? s.GetChannelColor(channel)
                                     : kDefaultRowColours[rows_.size() % kDefaultRowColours.size()];
            row.style = s.GetLineStyle(channel);
            row.width = s.GetLineWidth(channel);
            if (analog) {
                row.slope = s.GetSlope(channel);
                row.intercept = s.GetIntercept(channel);
            }
            row.checked = visible;
            rows_.push_back(row);
        };
        if (analogMode_) {
            // After a click on a mode button channels 0 to 3 start checked; when the dialog opens,
            // the series' own visibility decides.
            for (int j = 0; j < s.GetAnalogChannelCount(); ++j)
                add(j, fromRadio ? j < 4 : s.IsChannelVisible(j) != 0, true);
        } else if (s.GetDigitalChannelCount() > 0) {
            // One row stands for a series' whole digital trace; series without digital channels
            // get none.
            add(kDigitalChannel, fromRadio || s.IsDigitalVisible(), false);
        }
    }
    if (analogMode_) {
        view_.SetValue(IDC_Y_MIN, static_cast<double>(yMinValue_) / yScale_);
        view_.SetValue(IDC_Y_MAX, static_cast<double>(yMaxValue_) / yScale_);
    } else {
        // Only the edits show 0 and 1. yMinValue_ and yMaxValue_ keep the analog range, which
        // returns with analog mode.
        view_.SetValue(IDC_Y_MIN, 0.0);
        view_.SetValue(IDC_Y_MAX, 1.0);
    }
    ShowYUnitColumns();
    EnableControls();
}

std::string TrvaGraphSetupLogic::CellText(int row, int column) const {
    if (row < 0 || row >= static_cast<int>(rows_.size())) return {};
    const SetupRow& r = rows_[static_cast<size_t>(row)];
    const CKDXGraphSeries* s =
        r.series >= 0 && r.series < static_cast<int>(series_.size()) ? series_[static_cast<size_t>(r.series)] : nullptr;
    switch (column) {
        case kSelect: return std::string(UiLabel(UI_ON)) + "/" + UiLabel(UI_OFF);
        case kDevice: return s ? s->GetSeriesName() : "";
        case kChannel: return s ? s->GetChannelName(r.channel) : "";
        default: break;
    }
    // The line style cell has no text in either mode, as the view draws its sample. The columns
    // after it are filled in analog mode only.
    if (!analogMode_) return {};
    switch (column) {
        case kYUnit:
            // There is one Y unit for the window, so the rows all show the same text, while slope
            // and intercept belong to the row.
            if (yUnit_ == 1) return "[mV]";
            if (yUnit_ == 2) return "[" + units_.userUnitText[0] + "]";
            if (yUnit_ == 3) return "[" + units_.userUnitText[1] + "]";
            return "[V]";
        case kSlope: return FloatText(r.slope);
        case kIntercept: return FloatText(r.intercept);
        default: return {};
    }
}

// Sets the two mode buttons and redraws the whole list; the view hides the unit columns in digital
// mode. Called after any change to the rows.
void TrvaGraphSetupLogic::ShowYUnitColumns() {
    view_.SetChecked(IDC_ANALOG, analogMode_);
    view_.SetChecked(IDC_DIGITAL, !analogMode_);
    view_.ShowRows();
}

bool TrvaGraphSetupLogic::AnySelected() const {
    return std::any_of(rows_.begin(), rows_.end(), [](const SetupRow& r) { return r.selected; });
}

// Works everything out from the boxes in the view and the selection in rows_, so it has to run
// after either changes.
void TrvaGraphSetupLogic::EnableControls() {
    const bool tAuto = view_.IsChecked(IDC_T_AUTO);
    view_.Enable(IDC_T_MIN, !tAuto);
    view_.Enable(IDC_T_MAX, !tAuto);
    const bool selected = AnySelected();
    if (analogMode_) {
        const bool yAuto = view_.IsChecked(IDC_Y_AUTO);
        view_.Enable(IDC_Y_AUTO, true);
        view_.Enable(IDC_CONVERSION, selected);
        view_.Enable(IDC_Y_MIN, !yAuto);
        view_.Enable(IDC_Y_MAX, !yAuto);
    } else {
        for (int id : {IDC_Y_MIN, IDC_Y_MAX, IDC_Y_AUTO, IDC_CONVERSION}) view_.Enable(id, false);
        // Cleared and not just disabled, because OnOK reads the boxes and would otherwise store
        // them as on.
        view_.SetChecked(IDC_Y_AXIS_MIN, false);
        view_.SetChecked(IDC_Y_AXIS_MAX, false);
    }
    const bool legends = view_.IsChecked(IDC_LEGENDS);
    for (int id : {IDC_Y_CURRENT, IDC_T_AXIS_MIN, IDC_T_AXIS_MAX}) view_.Enable(id, legends);
    view_.Enable(IDC_Y_AXIS_MIN, legends && analogMode_);
    view_.Enable(IDC_Y_AXIS_MAX, legends && analogMode_);
    view_.Enable(IDC_LINE_STYLE, selected);
}

// ---- Ranges ----

double TrvaGraphSetupLogic::AreaTime(bool start) {
    // The other time units can be shown only through the source data.
    if (!sourceData_) return 0.0;
    const FRAME_PARAMS inner = sourceData_->GetInnerFrame();
    // The time functions take inner frames, while the edited range is in display frames. A display
    // set is made from the recording, its area is replaced by the edited range, and the result is
    // converted back.
    FRAME_PARAMS display = sourceData_->GetDisplayFrame(inner, 0);
    display.AreaStart = tMinFrames_;
    display.AreaEnd = tMaxFrames_;
    FRAME_PARAMS back = sourceData_->DisplayFrameToInnerFrame(display, 0);
    // Puts the recording's own trigger frame back in place of the converted one before the times
    // are worked out.
    back.Trigger = inner.Trigger;
    return start ? sourceData_->GetDisplayAreaStartTime(back, tUnit_, 0)
                 : sourceData_->GetDisplayAreaEndTime(back, tUnit_, 0);
}

void TrvaGraphSetupLogic::ShowTimeEdits() {
    // Frames need only the factor; other units go through AreaTime.
    if (tUnit_ == 0) {
        view_.SetValue(IDC_T_MIN, tMinFrames_ * tFactor_);
        view_.SetValue(IDC_T_MAX, tMaxFrames_ * tFactor_);
    } else {
        view_.SetValue(IDC_T_MIN, AreaTime(true));
        view_.SetValue(IDC_T_MAX, AreaTime(false));
    }
}

void TrvaGraphSetupLogic::OnTimeEditLeft(int id) {
    double t = view_.GetValue(id);
    // Display numbering has no frame 0, so anything strictly between -1 and 1 becomes frame 1.
    if (tUnit_ == 0 && t > -1.0 && t < 1.0) t = 1.0;
    // Guards the divisions below against a zero factor.
    const double factor = tFactor_ != 0.0 ? tFactor_ : 1.0;
    int n = 0;
    if (tUnit_ == 0) {
        n = TruncInt(t / factor);
    } else {
        const double q = t / factor;
        // A positive time goes up to the next frame, a negative one toward zero: 12.3 gives 13 and
        // -12.3 gives -12.
        n = t > 0 ? TruncInt(q + 1.0) : TruncInt(q);
    }
    const int s = sourceData_ ? std::max(static_cast<int>(sourceData_->GetMovieParams().SkipRate), 1) : 1;
    // Rounds away from zero to whole skip steps. With s = 4, 10 becomes 14 and then 3, 8 stays and
    // gives 2, and -10 becomes -14 and then -3.
    if (n % s != 0) n = t > 0 ? n + s : n - s;
    n /= s;
    if (id == IDC_T_MIN) {
        // The limits may meet but not cross: a minimum typed above the maximum becomes the
        // maximum.
        tMinFrames_ = std::min(n, tMaxFrames_);
    } else {
        tMaxFrames_ = std::max(n, tMinFrames_);
    }
    // Writes the accepted frame back, so the edit shows the rounded and limited value and not the
    // typed one.
    if (tUnit_ == 0) view_.SetValue(id, (id == IDC_T_MIN ? tMinFrames_ : tMaxFrames_) * tFactor_);
    else view_.SetValue(id, AreaTime(id == IDC_T_MIN));
}

void TrvaGraphSetupLogic::OnYEditLeft(int id) {
    if (id == IDC_Y_MIN) {
        // The limits stay at least one scaled step apart. With yScale_ 1000 and a maximum of 5000,
        // a typed minimum of 7 becomes 4999 and shows as 4.999.
        yMinValue_ = std::min(TruncInt(view_.GetValue(id) * yScale_), yMaxValue_ - 1);
        view_.SetValue(id, static_cast<double>(yMinValue_) / yScale_);
    } else {
        yMaxValue_ = std::max(TruncInt(view_.GetValue(id) * yScale_), yMinValue_ + 1);
        view_.SetValue(id, static_cast<double>(yMaxValue_) / yScale_);
    }
}

void TrvaGraphSetupLogic::OnTUnitChanged(int selection) {
    tUnit_ = selection;
    int unit = selection;
    double factor = 1.0;
    // The unit and the factor are both taken from this call's results. The range stays in frames,
    // so only its display has to be worked out again.
    if (!GraphTimeFactor(selection, FirstSeriesRate(), &unit, &factor)) return;
    tUnit_ = unit;
    tFactor_ = factor;
    ShowTimeEdits();
}

// ---- Rows ----

void TrvaGraphSetupLogic::OnModeClicked(bool analog) {
    analogMode_ = analog ? 1 : 0;
    FillRows(true);
}

void TrvaGraphSetupLogic::OnSelectAll() {
    // Marked here directly, because the view does not report the selection that ShowRows sets.
    for (SetupRow& r : rows_) r.selected = true;
    view_.ShowRows();
    EnableControls();
}

void TrvaGraphSetupLogic::OnSelectionChanged(const std::vector<bool>& selected) {
    // A row without a flag counts as not selected.
    for (size_t i = 0; i < rows_.size(); ++i) rows_[i].selected = i < selected.size() && selected[i];
    EnableControls();
}

void TrvaGraphSetupLogic::OnRowCheckChanged(int row, bool checked) {
    if (row < 0 || row >= static_cast<int>(rows_.size())) return;
    rows_[static_cast<size_t>(row)].checked = checked;
    int selected = 0;
    for (const SetupRow& r : rows_) selected += r.selected ? 1 : 0;
    // Toggling one of several selected rows sets them all alike; a row outside the selection
    // changes alone. The propagating_ flag keeps a nested call from spreading the change again.
    if (!propagating_ && selected > 1 && rows_[static_cast<size_t>(row)].selected) {
        propagating_ = true;
        for (SetupRow& r : rows_)
            if (r.selected) r.checked = checked;
        propagating_ = false;
    }
    EnableControls();
    ShowYUnitColumns();
}

void TrvaGraphSetupLogic::OnLineStyleButton() {
    const RECT r = view_.ControlRect(IDC_LINE_STYLE);
    const int command = view_.RunLineStyleMenu(POINT{r.left, r.bottom});
    // 0 means that the menu was dismissed.
    if (command) OnCommand(command);
}

void TrvaGraphSetupLogic::OnRowRightClick(int row, int column, POINT cellBottomLeft, POINT cellBottomCentre) {
    // The commands act on the selected rows and not on the one clicked, so without a selection
    // nothing opens.
    if (!AnySelected() || row < 0 || row >= static_cast<int>(rows_.size())) return;
    if (column == kLineStyle) {
        const int command = view_.RunLineStyleMenu(cellBottomLeft);
        if (command) OnCommand(command);
    } else if (analogMode_ && (column == kYUnit || column == kSlope || column == kIntercept)) {
        // Set before the call, so that the dialog opens under the cell and not under the button.
        units_.anchor = cellBottomCentre;
        OnConversionButton();
    }
}

bool TrvaGraphSetupLogic::OnCommand(int id) {
    // The low byte is the position within the group, which holds only while the base commands have
    // a zero low byte.
    const int index = id & 0xFF;
    if (id >= kColourCommand && id <= kColourCommand + kMoreColour) {
        uint32_t colour = 0;
        if (index == kMoreColour) {
            // The chooser starts from the colour of the first selected row.
            for (const SetupRow& r : rows_)
                if (r.selected) {
                    colour = r.colour;
                    break;
                }
            // A cancelled choice still counts as handled, with the rows unchanged.
            if (!view_.ChooseColour(&colour)) return true;
        } else {
            colour = ColourTable()[static_cast<size_t>(index)];
        }
        for (SetupRow& r : rows_)
            if (r.selected) r.colour = colour;
    } else if (id >= kStyleCommand && id < kStyleCommand + 5) {
        for (SetupRow& r : rows_)
            if (r.selected) r.style = index;
    } else if (id >= kWidthCommand && id < kWidthCommand + 4) {
        for (SetupRow& r : rows_)
            if (r.selected) r.width = index + 1;
    } else {
        return false;
    }
    ShowYUnitColumns();
    return true;
}

void TrvaGraphSetupLogic::OnConversionButton() {
    // (0, 0) means that no cell has set an anchor, so the dialog goes under the middle of the
    // button.
    if (units_.anchor.x == 0 && units_.anchor.y == 0) {
        const RECT r = view_.ControlRect(IDC_CONVERSION);
        units_.anchor = POINT{(r.left + r.right) / 2, r.bottom};
    }
    // A copy, because the dialog writes into it even when it is cancelled; units_ changes only
    // after OK.
    UnitConvertState state = units_;
    state.unit = yUnit_;
    state.unitText = currentUserUnit_;
    int selected = 0;
    const SetupRow* one = nullptr;
    for (const SetupRow& r : rows_)
        if (r.selected) {
            ++selected;
            one = &r;
        }
    // A single selected row supplies the starting slope and intercept; with none or several
    // selected, the first row does.
    const SetupRow* source = selected == 1 ? one : (rows_.empty() ? nullptr : &rows_.front());
    if (source) {
        state.slope = source->slope;
        state.intercept = source->intercept;
    }
    // Cleared before the early return, so that the next press of the button does not reuse a
    // cell's position.
    units_.anchor = POINT{};
    if (view_.RunUnitConvert(state) != IDOK) return;
    yUnit_ = state.unit;
    currentUserUnit_ = Clip(state.unitText);
    const bool user = state.unit == 2 || state.unit == 3;
    for (SetupRow& r : rows_) {
        // A fixed unit goes to all rows, a user unit only to the selected ones: [mV] gives each
        // row slope 1000, while user1 leaves unselected rows as they were.
        if (user && !r.selected) continue;
        r.slope = state.slope;
        r.intercept = state.intercept;
    }
    units_.userSlope = state.userSlope;
    units_.userIntercept = state.userIntercept;
    units_.userUnitText = {Clip(state.userUnitText[0]), Clip(state.userUnitText[1])};
    ShowYUnitColumns();
}

// ---- OK ----

void TrvaGraphSetupLogic::OnOK() {
    if (!window_) return;
    GraphWindowLogic& w = *window_;
    w.analogMode = analogMode_;
    w.tAuto = view_.IsChecked(IDC_T_AUTO) ? 1 : 0;
    w.yAuto = view_.IsChecked(IDC_Y_AUTO) ? 1 : 0;
    followCursor_ = view_.IsChecked(IDC_CENTER);
    legendsOn_ = view_.IsChecked(IDC_LEGENDS);
    showYMin_ = view_.IsChecked(IDC_Y_AXIS_MIN);
    showYMax_ = view_.IsChecked(IDC_Y_AXIS_MAX);
    showTMin_ = view_.IsChecked(IDC_T_AXIS_MIN);
    showTMax_ = view_.IsChecked(IDC_T_AXIS_MAX);
    showYCurrent_ = view_.IsChecked(IDC_Y_CURRENT);
    // Frame 0 does not exist in display numbering, so an unset limit is written as 1.
    if (tMinFrames_ == 0) tMinFrames_ = 1;
    if (tMaxFrames_ == 0) tMaxFrames_ = 1;
    // Back from frames to samples, the reverse of the division in OnInitDialog: 3 frames at 100
    // samples are 300.
    w.SetTMin(samplesPerFrame_ * tMinFrames_);
    w.SetTMax(samplesPerFrame_ * tMaxFrames_);
    w.SetYMin(yMinValue_);
    w.SetYMax(yMaxValue_);
    for (CKDXGraphSeries* s : series_) {
        s->SetTUnit(tUnit_);
        s->SetYUnit(yUnit_);
        s->SetTFactor(tFactor_);
    }
    // Rows were made series by series in list order.
    size_t k = 0;
    for (CKDXGraphSeries* s : series_) {
        if (analogMode_) {
            // The test on k covers a list shorter than the channels, as when OnInitDialog returned
            // before filling it.
            for (int j = 0; j < s->GetAnalogChannelCount() && k < rows_.size(); ++j, ++k) {
                const SetupRow& r = rows_[k];
                s->SetChannelVisible(r.checked, j);
                s->SetChannelColor(r.colour, j);
                s->SetLineWidth(r.width, j);
                s->SetLineStyle(r.style, j);
                s->SetSlope(r.slope, j);
                s->SetIntercept(r.intercept, j);
            }
            // The window shows one mode at a time, so the digital trace goes off here and the
            // analog channels go off in the other branch.
            s->SetDigitalVisible(0);
        } else {
            if (s->GetDigitalChannelCount() > 0 && k < rows_.size()) {
                const SetupRow& r = rows_[k++];
                s->SetDigitalVisible(r.checked);
                s->SetChannelColor(r.colour, kDigitalChannel);
                s->SetLineWidth(r.width, kDigitalChannel);
                s->SetLineStyle(r.style, kDigitalChannel);
            }
            for (int j = 0; j < s->GetAnalogChannelCount(); ++j) s->SetChannelVisible(0, j);
        }
    }
    w.SetTUnit(tUnit_);
    w.tFactor = tFactor_;
    w.SetYUnit(yUnit_);
    w.SetUserYUnit(currentUserUnit_);
    w.followCursor = followCursor_;
    w.legendsOn = legendsOn_;
    w.showTMin = showTMin_;
    w.showTMax = showTMax_;
    w.showYMin = showYMin_;
    w.showYMax = showYMax_;
    w.showYCurrent = showYCurrent_;
    // Reads the current settings, changes the six user unit fields and writes the whole set back,
    // so the other settings keep their values. Both functions are needed for that.
    if (settings_.get && settings_.set) {
        KdxSettings s = settings_.get();
        Store(s.YUnitCharUser1, sizeof s.YUnitCharUser1, units_.userUnitText[0]);
        Store(s.YUnitCharUser2, sizeof s.YUnitCharUser2, units_.userUnitText[1]);
        s.YCoefficientUser1 = units_.userSlope[0];
        s.YCoefficientUser2 = units_.userSlope[1];
        s.YInterceptUser1 = units_.userIntercept[0];
        s.YInterceptUser2 = units_.userIntercept[1];
        settings_.set(s);
    }
}

}  // namespace kdx::viewer
