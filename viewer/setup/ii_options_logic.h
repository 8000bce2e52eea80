// The I.I. options sheet's rules: one working copy of every I.I. value of
// the shown camera, edited by the GATING, DELAY and SAFETY2 pages; Load,
// Save and Prev over ".iicf" files and the camera; OK sending the changed
// values to the camera and into the I.I. bar, Cancel putting the camera
// back to the bar's values. The pages' windows (ii_options_dlg.h) show
// this state and pass the user's actions in.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "viewer/setup/ii_config_file.h"
#include "viewer/setup/ii_control_bar_logic.h"

namespace kdx::viewer {

class FileDialogService;

// Control ids of the sheet and its pages.
enum IIOptionsControl : int {
    kIdIIOptLoad = 1314,
    kIdIIOptSave = 1316,
    kIdIIOptPrev = 1319,
    // GATING
    kIdGatePeriod = 1334,
    kIdGatePeriodUnit = 1313,
    kIdGateChart = 1336,
    kIdGateWidth = 1331,
    kIdGateWidthSpin = 1339,
    kIdGateWidthUnit = 1309,
    kIdGateCycle = 1332,
    kIdGateCycleSpin = 1340,
    kIdGateCycleUnit = 1342,
    kIdGateTimes = 1338,
    kIdGateTimesSpin = 1308,
    kIdGateWidthLegend = 1311,
    kIdGateCycleLegend = 1345,
    // DELAY
    kIdDelayChart = 1337,
    kIdDelay = 1333,
    kIdDelaySpin = 1307,
    kIdDelayUnit = 1310,
    kIdDelayPeriod = 1335,
    kIdDelayPeriodUnit = 1344,
    kIdDelayLegend = 1312,
    // SAFETY2
    kIdProtectionLevel = 1476,
    kIdFocusTimeOut = 1294,
};

// The pages, in sheet order.
enum class IIOptionsPage { Gating = 0, Delay = 1, Safety = 2, Safety2 = 3 };
constexpr int kIIOptionsPageCount = 4;
// The pages remembered as the one to open next.
constexpr int kIIOptionsRememberedPages = 3;

// Units of the time edits: ns, us, ms.
uint32_t IIUnitFactor(int unit);

// What the sheet needs of the viewer beyond the bar's.
class IIOptionsHost {
public:
    virtual ~IIOptionsHost() = default;
    virtual bool FrameWithII() = 0;
    virtual bool MultiDisplay() const = 0;
    virtual int ShownCamera() const = 0;
    // False when the camera does not exist.
    virtual bool ReadCameraParams(int camera, CAMERA_PARAMS& params) = 0;
    virtual bool ReadCameraParamsEx(int camera, CAMERA_PARAMS_EX& ex) = 0;
    // To the shown camera, or to every camera in a multi-camera display.
    virtual void Apply(int id, int value) = 0;
    virtual KdxSettings Settings() const = 0;
    virtual FocusModeTimeOut FocusMode() const = 0;
    virtual void SetFocusModeEnable(int32_t enable) = 0;
    virtual MessageBoxService& Boxes() = 0;
    virtual FileDialogService& Files() = 0;

    // --- the safety area ---
    virtual void SetSettings(const KdxSettings& settings) = 0;
    // The cameras the shown frame's views belong to: the shown one, or
    // every camera of a multi-camera display.
    virtual std::vector<int> FrameCameras() const = 0;
    // The camera's sensor size (width << 16 | height) and read-out position.
    virtual uint32_t Resolution(int camera) = 0;
    virtual void SensorPosition(int camera, uint32_t& x, uint32_t& y) = 0;
    // The area over camera n's view, drawn when `shown`.
    virtual void SetViewSafetyArea(int camera, const RECT& area, bool shown) = 0;
    // Typed edges stored by the camera window in sensor coordinates.
    virtual void ApplySafetyArea(int left, int top, int right, int bottom) = 0;
    // The stored area of camera n moved to its current read-out window.
    virtual void FitSafetyAreaToSensor(int camera, int width, int height, int sx, int sy) = 0;
};

class IISafetyPageLogic;

// A line of a timing chart in the chart's own pixels.
struct IIChartLine {
    enum Pen { Black, Dotted, Red, Green, Blue } pen;
    int x1, y1, x2, y2;
    bool operator==(const IIChartLine&) const = default;
};

// The charts for a chart area of `left`, `top`, `right` (pixels) at the
// given period and gate values (ns).
std::vector<IIChartLine> GatingChart(int left, int top, int right, uint32_t period, uint32_t width, uint32_t cycle,
                                     int32_t times);
std::vector<IIChartLine> DelayChart(int left, int top, int right, uint32_t period, uint32_t delay);

class IIOptionsSheetLogic {
public:
    IIOptionsSheetLogic(IIOptionsHost& host, IIControlBarLogic& bar);

    // Stores the camera and fills the working copy from the bar and the
    // application.
    void AddPages(int camera);
    void SetStartPage(int page);
    int StartPage() const { return startPage_; }
    // The sheet's window is set up; false when there is no camera frame
    // with an intensifier (the pages then stay unfilled).
    bool InitDialog();
    // Keeps the page active at closing as the page to open next.
    void NoteActivePage(int page);

    const CKDXIIConfigFile& Copy() const { return copy_; }
    int Camera() const { return camera_; }
    bool PrevEnabled() const { return prevEnabled_; }
    void EnablePrev() { prevEnabled_ = true; }

    // --- GATING and DELAY pages ---
    // Opening: the period from the record rate, the minimum width from the
    // camera.
    void OpenGating();
    void OpenDelay();
    void OpenSafety2();
    bool GatingOpened() const { return gatingOpened_; }
    bool DelayOpened() const { return delayOpened_; }
    bool Safety2Opened() const { return safety2Opened_; }
    uint32_t Period() const { return period_; }

    struct Range {
        uint32_t low = 0, high = 0;
    };
    Range WidthRange() const;  // ns
    Range CycleRange() const;
    Range TimesRange() const;  // pulses
    Range DelayRange() const;
    // A value in a display unit (integer division); its range likewise.
    static uint32_t InUnit(uint32_t ns, int unit) { return ns / IIUnitFactor(unit); }

    // The edits, as typed (display units).
    int widthUnit = 0, cycleUnit = 0, delayUnit = 0, gatingPeriodUnit = 0, delayPeriodUnit = 0;
    void SetWidthDisplay(uint32_t value) { widthDisplay_ = value; }
    void SetCycleDisplay(uint32_t value) { cycleDisplay_ = value; }
    void SetTimesDisplay(uint32_t value) { timesDisplay_ = value; }
    void SetDelayDisplay(uint32_t value) { delayDisplay_ = value; }
    uint32_t WidthDisplay() const { return widthDisplay_; }
    uint32_t CycleDisplay() const { return cycleDisplay_; }
    uint32_t TimesDisplay() const { return timesDisplay_; }
    uint32_t DelayDisplay() const { return delayDisplay_; }
    // The displays recomputed from the working copy.
    void RefreshDisplays();
    // Focus loss or Enter on an edit: held to its range, taken into the copy,
    // and the neighbours that depend on it validated after it.
    void ValidateWidth();
    void ValidateCycle();
    void ValidateTimes();
    void ValidateDelay();

    // --- SAFETY2 page ---
    int32_t ProtectionLevel() const { return protection_; }
    int32_t FocusSwitch() const { return focusSwitch_; }
    void SelectProtection(int index);
    void SetFocusSwitch(bool on);

    // The SAFETY page, when the sheet has one; its values go to the
    // settings with the others once it has been opened.
    void AttachSafety(IISafetyPageLogic* safety) { safety_ = safety; }
    IISafetyPageLogic* Safety() const { return safety_; }
    CKDXIIConfigFile& MutableCopy() { return copy_; }
    // A mouse pick the SAFETY page closed the sheet for: 0 none, 1 area,
    // 2 band.
    int PendingPick() const { return pendingPick_; }
    void SetPendingPick(int pick) { pendingPick_ = pick; }
    bool IsPowered() { return Powered(); }

    // --- the sheet's buttons ---
    bool LoadConfig();
    bool SaveConfig();
    void Prev();
    void ApplyToCamera();
    void CommitToBar();
    void Revert();
    void Ok();
    void Cancel();

private:
    bool GateDiffersFromBar() const;
    void SendGate();
    void FillConfig(CKDXIIConfigFile& file);
    bool TakeConfig(const CKDXIIConfigFile& file);
    bool Powered();

    IIOptionsHost& host_;
    IIControlBarLogic& bar_;
    CKDXIIConfigFile copy_;
    int camera_ = 1;
    int startPage_ = 0;
    int activePage_ = 0;
    bool prevEnabled_ = false;
    bool gatingOpened_ = false, delayOpened_ = false, safety2Opened_ = false;
    uint32_t period_ = 0;
    uint32_t minWidth_ = 0;
    uint32_t widthDisplay_ = 0, cycleDisplay_ = 0, timesDisplay_ = 0, delayDisplay_ = 0;
    int32_t protection_ = -1;
    int32_t focusSwitch_ = 1;
    IISafetyPageLogic* safety_ = nullptr;
    int pendingPick_ = 0;
};

}  // namespace kdx::viewer
