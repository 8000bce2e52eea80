// The rules of the TRVA Graph Setup dialog, the modal settings of one Graph
// Window: a list of the window's channels (the analog channels, or the
// digital trace of each series that has one) with visibility, colour, pen
// style, width and a linear Y conversion per row; the time and Y ranges with
// automatic scaling, the time unit, the centred cursor and the legend
// columns. Nothing reaches the window before OK. The Y-unit conversion
// dialog's rules (UnitConvertLogic) live here too.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/win_types.h"
#include "viewer/shell/kdx_settings.h"

class CKDXGraphSeries;
class CZvcData;
class GraphSeriesHost;

namespace kdx::viewer {

class GraphWindowLogic;

// The two user Y units and the unit in use, as the conversion dialog edits
// them.
struct UnitConvertState {
    int unit = 0;  // 0 V, 1 mV, 2 user unit 1, 3 user unit 2
    float slope = 1.0f;
    float intercept = 0.0f;
    std::string unitText;
    std::array<float, 2> userSlope{1.0f, 1.0f};
    std::array<float, 2> userIntercept{0.0f, 0.0f};
    std::array<std::string, 2> userUnitText{"V", "V"};
    POINT anchor{};
};

// The conversion dialog's rules: a unit chosen in the combo brings its
// slope, intercept and text; the edits change the user unit chosen.
class UnitConvertLogic {
public:
    static constexpr int kTemplateId = 286;
    static constexpr int IDC_UNIT = 1433;
    static constexpr int IDC_TEXT = 1447;
    static constexpr int IDC_SLOPE = 1434;
    static constexpr int IDC_INTERCEPT = 1444;

    explicit UnitConvertLogic(UnitConvertState& state) : state_(state) {}
    void OnUnitChanged(int unit);
    // The edits left with a user unit chosen.
    void OnTextLeft(const std::string& text);
    void OnSlopeLeft(float slope);
    void OnInterceptLeft(float intercept);
    bool UserUnit() const { return state_.unit == 2 || state_.unit == 3; }
    // Where the dialog goes: centred below the anchor, 50 pixels clear of
    // the desktop's bottom, inside its left and right edges.
    static POINT Place(POINT anchor, int width, int height, const RECT& desktop);

private:
    UnitConvertState& state_;
};

// One list row: channel `channel` of series `series`.
struct SetupRow {
    int series = 0;
    int channel = 0;
    bool checked = false;
    bool selected = false;
    int width = 1;
    uint32_t colour = 0;
    int style = 0;
    float slope = 1.0f;
    float intercept = 0.0f;
};

// The dialog's controls as the rules need them.
class TrvaGraphSetupView {
public:
    virtual ~TrvaGraphSetupView() = default;
    virtual void SetTitle(const std::string& title) = 0;
    virtual double GetValue(int id) const = 0;
    virtual void SetValue(int id, double value) = 0;
    virtual bool IsChecked(int id) const = 0;
    virtual void SetChecked(int id, bool on) = 0;
    virtual void Enable(int id, bool on) = 0;
    virtual void SetComboSelection(int id, int index) = 0;
    // The list again from the rows (texts, checks, selection, columns).
    virtual void ShowRows() = 0;
    // The line style menu at a point of the dialog; the command chosen or 0.
    virtual int RunLineStyleMenu(POINT at) = 0;
    // The common colour dialog; false when cancelled.
    virtual bool ChooseColour(uint32_t* colour) = 0;
    // The conversion dialog over `state`: IDOK or IDCANCEL.
    virtual int RunUnitConvert(UnitConvertState& state) = 0;
    // Where the Line Style and Conversion factor buttons are.
    virtual RECT ControlRect(int id) const = 0;
};

// The settings record, read at start and stored back on OK.
struct GraphSetupSettings {
    std::function<KdxSettings()> get;
    std::function<void(const KdxSettings&)> set;
};

class TrvaGraphSetupLogic {
public:
    static constexpr int kTemplateId = 1306;
    static constexpr int IDC_ANALOG = 1448;
    static constexpr int IDC_DIGITAL = 1449;
    static constexpr int IDC_LINE_STYLE = 1439;
    static constexpr int IDC_CONVERSION = 1440;
    static constexpr int IDC_SELECT_ALL = 1453;
    static constexpr int IDC_LIST = 1362;
    static constexpr int IDC_T_MIN = 1406;
    static constexpr int IDC_T_MAX = 1407;
    static constexpr int IDC_T_AUTO = 1415;
    static constexpr int IDC_Y_MIN = 1408;
    static constexpr int IDC_Y_MAX = 1409;
    static constexpr int IDC_Y_AUTO = 1416;
    static constexpr int IDC_T_UNIT = 1432;
    static constexpr int IDC_CENTER = 1294;
    static constexpr int IDC_LEGENDS = 1456;
    static constexpr int IDC_Y_CURRENT = 1454;
    static constexpr int IDC_Y_AXIS_MIN = 1124;
    static constexpr int IDC_Y_AXIS_MAX = 1450;
    static constexpr int IDC_T_AXIS_MIN = 1451;
    static constexpr int IDC_T_AXIS_MAX = 1452;
    // Menu commands: colour, pen style and width + index.
    static constexpr int kColourCommand = 0xB100;
    static constexpr int kStyleCommand = 0xB200;
    static constexpr int kWidthCommand = 0xB300;
    static constexpr int kMoreColour = 10;
    // List columns.
    enum Column { kSelect, kDevice, kChannel, kLineStyle, kYUnit, kSlope, kIntercept, kColumns };

    static const std::array<uint32_t, 10>& ColourTable();

    TrvaGraphSetupLogic(TrvaGraphSetupView& view, GraphSeriesHost& host, GraphSetupSettings settings);

    // What the Graph Window copies in before the dialog runs.
    void SetFromWindow(GraphWindowLogic& window);

    void OnInitDialog();
    void OnTimeEditLeft(int id);
    void OnYEditLeft(int id);
    // Auto Scaling boxes, legend boxes: the controls are enabled again.
    void OnCheckClicked() { EnableControls(); }
    void OnModeClicked(bool analog);
    void OnTUnitChanged(int selection);
    void OnSelectAll();
    // The user changed a row's check mark, or the selection.
    void OnRowCheckChanged(int row, bool checked);
    void OnSelectionChanged(const std::vector<bool>& selected);
    void OnLineStyleButton();
    void OnConversionButton();
    // A right click on a cell: the line style menu or the conversion.
    void OnRowRightClick(int row, int column, POINT cellBottomLeft, POINT cellBottomCentre);
    // A menu command; false for commands that are not the menu's.
    bool OnCommand(int id);
    void OnOK();

    // ---- For the widget and tests ----
    const std::vector<SetupRow>& Rows() const { return rows_; }
    std::string CellText(int row, int column) const;
    BOOL AnalogMode() const { return analogMode_; }
    int TMinFrames() const { return tMinFrames_; }
    int TMaxFrames() const { return tMaxFrames_; }
    int YMinValue() const { return yMinValue_; }
    int YMaxValue() const { return yMaxValue_; }
    int TUnit() const { return tUnit_; }
    double TFactor() const { return tFactor_; }
    int YUnit() const { return yUnit_; }
    const std::string& CurrentUserUnit() const { return currentUserUnit_; }
    const UnitConvertState& Units() const { return units_; }

private:
    void FillRows(bool fromRadio);
    void ShowYUnitColumns();
    void EnableControls();
    bool AnySelected() const;
    void ShowTimeEdits();
    double AreaTime(bool start);
    CZvcData* FirstSeriesData();
    int FirstSeriesRate();

    TrvaGraphSetupView& view_;
    GraphSeriesHost& host_;
    GraphSetupSettings settings_;
    GraphWindowLogic* window_ = nullptr;
    std::vector<CKDXGraphSeries*> series_;
    CZvcData* sourceData_ = nullptr;

    int windowNumber_ = 0;
    int tUnit_ = 0, yUnit_ = 0;
    double tFactor_ = 1.0;
    int samplesPerFrame_ = 10, yScale_ = 100;
    BOOL analogMode_ = 1;
    BOOL followCursor_ = 0, legendsOn_ = 1;
    BOOL showTMin_ = 0, showTMax_ = 0, showYMin_ = 0, showYMax_ = 0, showYCurrent_ = 1;
    BOOL tAuto_ = 1, yAuto_ = 1;
    std::string currentUserUnit_;
    UnitConvertState units_;
    int tMinFrames_ = 0, tMaxFrames_ = 0, yMinValue_ = 0, yMaxValue_ = 0;
    std::vector<SetupRow> rows_;
    bool propagating_ = false;
};

}  // namespace kdx::viewer
