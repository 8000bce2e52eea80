// The SAFETY page of the I.I. options sheet: the intensifier's power-safety
// values (switch, base level, four brightness factors, bright-pixel rate)
// and the safety area, a rectangle or a full-height or full-width band of
// the sensor, typed, stepped or picked with the mouse on the live image.
// The values live in the settings record; the camera takes them when the
// power-safety parameters are applied.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "viewer/setup/ii_options_logic.h"

namespace kdx::viewer {

enum IISafetyControl : int {
    kIdSafetyEnable = 1295,
    kIdSafetyBase = 1352,
    kIdSafetyBaseSlider = 1351,
    kIdSafetyAreaRate = 1418,
    kIdSafetyLock = 1294,
    kIdSafetyFactor1 = 1347,  // .. 1350
    kIdSafetyAreaSpec = 1124,
    kIdSafetyAreaDisplay = 1420,
    kIdSafetyChangeMouse = 1419,
    kIdSafetyMoveMouse = 1430,
    kIdSafetySelectLine = 1431,
    kIdSafetyLineWidth = 1429,
    kIdSafetyLeft = 1425,
    kIdSafetyLeftSpin = 1433,
    kIdSafetyRight = 1426,
    kIdSafetyRightSpin = 1435,
    kIdSafetyTop = 1427,
    kIdSafetyTopSpin = 1434,
    kIdSafetyBottom = 1428,
    kIdSafetyBottomSpin = 1436,
};

enum class IIAreaEdge { Left, Right, Top, Bottom };

class IISafetyPageLogic {
public:
    IISafetyPageLogic(IIOptionsHost& host, IIControlBarLogic& bar, IIOptionsSheetLogic& sheet);

    // Opening: from the settings, or after a mouse pick from the values
    // stashed before it.
    void Open();
    bool Opened() const { return opened_; }
    bool Enabled(int id) const;

    // The page's values.
    std::array<double, 4> factors{};
    int32_t base = 0, lock = 0, enable = 0, areaRate = 1, areaSpec = 0, display = 0;
    int32_t selectLine = 0, lineWidth = 0;
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    uint32_t SensorWidth() const { return width_; }
    uint32_t SensorHeight() const { return height_; }

    // The user's changes. A check box, the slider or a base edit.
    void SetCheck(int id, bool on);
    void SetBase(int32_t value);
    // A factor (0..3) or the area rate as typed; false (value kept) when it
    // does not read or lies outside 1..100 for the rate.
    bool SetFactorText(int index, const std::string& text);
    bool SetAreaRateText(const std::string& text);
    void SelectLine(int mode);
    // A line width that reads as a positive number fitting the sensor in the
    // band's direction; false (width kept) otherwise.
    bool SetLineWidthText(const std::string& text);
    // A spin step of one edge, or an edge as typed. Both keep the edges in
    // order and inside the sensor (a band moves whole); a typed text that
    // is not a number is refused (false, edges kept), one equal to the edge
    // changes nothing.
    void StepEdge(IIAreaEdge edge, int delta);
    bool SetEdgeText(IIAreaEdge edge, const std::string& text);
    int32_t Edge(IIAreaEdge edge) const;

    // Mouse picks: the page's values stashed in the bar, the pick pending,
    // the sheet to close (it tells the camera window which tool to start).
    void PickWithMouse(bool move);

    // The page's buttons and the sheet's.
    void Prev();
    void Save();
    void Load();
    void HandEdgesToCamera();
    // Into and out of the settings and the working copy.
    void WriteSettings();
    void RestoreSettings();
    void ToCopy();
    void FromCopy();

private:
    void ApplyBand();
    void SetEdge(IIAreaEdge edge, int64_t value);
    void StoreRect();
    void ShowAreaFlag();
    size_t Index() const { return static_cast<size_t>(sheet_.Camera() - 1); }

    IIOptionsHost& host_;
    IIControlBarLogic& bar_;
    IIOptionsSheetLogic& sheet_;
    bool opened_ = false;
    uint32_t width_ = 0, height_ = 0;
};

}  // namespace kdx::viewer
