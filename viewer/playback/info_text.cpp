/*
 * Turns camera parameters, frame times and LUT settings into the texts and rows of the information
 * panes. LayoutOfInfoMode gives the pane sizes and InfoPaneRows the rows that fill them, so a row
 * added in one must be counted in the other. The rate of a reduced two-stage recording depends on
 * the frame shown; InfoPaneRows therefore only reserves its row, and TwoStageRateText supplies the
 * text for a given frame. The functions keep no state between calls.
 */
#include "viewer/playback/info_text.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "viewer/shell/ui_labels.h"

namespace kdx::viewer {

namespace {

template <class... Args>
std::string Format(const char* format, Args... args) {
    // snprintf cuts longer texts at 127 characters and still ends them with a zero.
    char text[128];
    std::snprintf(text, sizeof text, format, args...);
    return text;
}

const char* Label(UiLabelId id) { return UiLabelTable[id]; }

bool IsESync(const CAMERA_PARAMS& cp) { return cp.ExternalSyncMode == 3 || cp.ExternalSyncMode == 4; }

std::string RateRow(const CAMERA_PARAMS& cp) {
    if (IsESync(cp)) {
        // With external sync, a rate of 1 is shown as no sync and not as one frame per second.
        if (cp.RecordRate == 1) return "No Sync (E-Sync)";
        return Format("%d %s (E-Sync)", cp.RecordRate, Label(UI_FPS));
    }
    return Format("%d %s", cp.RecordRate, Label(UI_FPS));
}

// The first case that fits wins: auto exposure, then microseconds, then a fraction of a second,
// then the frame-long shutter.
InfoRow ShutterRow(int row, int mode, const CAMERA_PARAMS& cp, const CAMERA_PARAMS_EX& cpx, int shutterInfoMode) {
    if (cpx.HaveAutoExposure && cpx.AutoExposure) return InfoRow{row, "Auto Exposure", kAutoExposureColour};
    const bool micro = (mode == 2 || cpx.HaveShutterSpeedType2) && shutterInfoMode == 2 && cpx.ShutterSpeedType2 != -1;
    if (micro) return InfoRow{row, Format("%d usec", cpx.ShutterSpeedType2)};
    // A speed equal to the record rate means the shutter is open for the whole frame. At rate
    // 1000, a speed of 5000 gives "1/5000 sec", while 1000, or 0 for no value, falls through to
    // the frame text. Outside file mode the camera must also offer at least two speeds.
    const bool fraction = cp.ShutterSpeed != cp.RecordRate && cp.ShutterSpeed != 0 &&
                          (mode == 2 || cp.ShutterSpeedCount >= 2);
    if (fraction) return InfoRow{row, Format("1/%d sec", cp.ShutterSpeed)};
    return InfoRow{row, Format("1/%s sec", Label(UI_FRAME))};
}

std::string TriggerRow(const CAMERA_PARAMS& cp) {
    const char* random = Label(UI_TRIGGER_RANDOM);
    switch (cp.TriggerMode) {
        case 0: return Label(UI_TRIGGER_START);
        case 0x1000000: return Label(UI_TRIGGER_CENTER);
        case 0x2000000: return Label(UI_TRIGGER_END);
        case 0x3000000: return Format("%s %d", random, cp.RandomTriggerNumber);
        // Shows the frames that remain after the trigger position: MaxFrame 1000 with position 300
        // gives 700.
        case 0x4000000: return Format("%s %d", Label(UI_TRIGGER_MANUAL), cp.MaxFrame - cp.ManualTriggerPosition);
        case 0x5000000: return Format("%s-R %d", random, cp.RandomTriggerNumber);
        case 0x6000000: return Format("%s-C %d", random, cp.RandomTriggerNumber);
        case 0x7000000:
            // The first number is what is left after the manual position: 100 frames with position
            // 30 read "70 100".
            return Format("%s-M %d %d", random, cp.RandomTriggerNumber - cp.RandomManualPosition,
                          cp.RandomTriggerNumber);
        case 0x8000000: return Format("%s 1/1", Label(UI_TWOSTAGE));
        case 0x8000001: return Format("%s 1/2", Label(UI_TWOSTAGE));
        case 0x8000002: return Format("%s 1/4", Label(UI_TWOSTAGE));
        case 0x8000003: return Format("%s 1/8", Label(UI_TWOSTAGE));
        default: return "Unknown";
    }
}

}  // namespace

bool ShowsPartitionRow(const CAMERA_PARAMS_EX& cpx) { return cpx.HavePartition && cpx.PartitionBlockCount > 1; }

InfoPaneLayout LayoutOfInfoMode(int mode, bool partitionRow, bool irigTime, int triggerMode) {
    const int k = partitionRow ? 1 : 0;
    const int i = irigTime ? 1 : 0;
    // "+hh:mm:ss.uuuuuu" takes 16 characters; 20 leave room for an event number of two digits, as
    // in "(12)". Only the plain random mode gets the wider pane, not its R, C and M variants.
    const int timeColumns = triggerMode == kTriggerRandom ? 20 : 16;
    switch (mode) {
        // Live mode writes a heading, rate, shutter, resolution, trigger and frame count, which
        // makes 6 rows. With both partition and IRIG rows there are 8, numbered 0 to 7, so the LUT
        // text goes to row 8 and its pane needs 9.
        case 0: return InfoPaneLayout{6 + k + i, 18, 7 + k + i, 22, 6 + k + i, 0, true};
        case 1: return InfoPaneLayout{8 + k, 22, 9 + k, 22, 8 + k, timeColumns, true};
        case 2: return InfoPaneLayout{9, 30, 10, 22, 9, timeColumns, true};
        default: return InfoPaneLayout{};
    }
}

bool IsTwoStageReduced(int triggerMode) {
    // The range leaves out 0x8000000, the 1/1 setting, because its rate is not reduced and the
    // plain rate row is right for it.
    return triggerMode >= kTriggerTwoStageHalf && triggerMode <= kTriggerTwoStageEighth;
}

std::vector<InfoRow> InfoPaneRows(int mode, const CAMERA_PARAMS& cp, const CAMERA_PARAMS_EX& cpx, bool irigTime,
                                  int shutterInfoMode, int* twoStageRow) {
    std::vector<InfoRow> rows;
    // Set before any return, so the caller gets -1 for an unknown mode as well.
    if (twoStageRow) *twoStageRow = -1;
    const bool k = ShowsPartitionRow(cpx);
    const std::string partition = Format("P-%03d", cpx.Partition);
    int next = 0;
    if (mode == 0) {
        rows.push_back(InfoRow{0, "Live Info.", kHeadingColour, true});
        next = 1;
        if (k) rows.push_back(InfoRow{next++, partition});
    } else if (mode == 1 || mode == 2) {
        rows.push_back(InfoRow{0, irigTime ? "IRIG Time" : "Current Time", kTimeHeadingColour, true});
        // Row 1 is left unwritten between the two headings, so the numbered rows go on from 3.
        rows.push_back(InfoRow{2, mode == 1 ? Label(UI_MEMORY_INFO) : "File Info.", kHeadingColour, true});
        next = 3;
        if (mode == 1 && k) rows.push_back(InfoRow{next++, partition});
        if (mode == 2) {
            // The extra zero byte ends the name even when DeviceName fills its whole length
            // without one.
            char name[kDeviceNameLength + 1] = {};
            std::memcpy(name, cp.DeviceName, kDeviceNameLength);
            rows.push_back(InfoRow{next++, Format("%s", name)});
        }
    } else {
        return rows;
    }
    if (mode != 0 && IsTwoStageReduced(cp.TriggerMode)) {
        if (twoStageRow) *twoStageRow = next;
        // The row is skipped but still counted, so the rows below keep their places. In mode 1
        // without a partition row the rate belongs in row 3 and the shutter stays in row 4.
        ++next;
    } else {
        rows.push_back(InfoRow{next++, RateRow(cp)});
    }
    rows.push_back(ShutterRow(next++, mode, cp, cpx, shutterInfoMode));
    // Width is in the upper 16 bits and height in the lower: 0x04000300 gives "1024 x 768". The
    // unsigned type keeps a set top bit from being shifted in as a sign.
    const uint32_t resolution = static_cast<uint32_t>(cp.Resolution);
    rows.push_back(InfoRow{next++, Format("%d x %d", static_cast<int>(resolution >> 16),
                                          static_cast<int>(resolution & 0xFFFF))});
    rows.push_back(InfoRow{next++, TriggerRow(cp)});
    rows.push_back(InfoRow{next++, Format("%d %s", cp.MaxFrame, Label(UI_FRAMES))});
    if (mode == 0 && irigTime)
        rows.push_back(InfoRow{next++, Format("%s %s", Label(UI_IRIG), Label(UI_SUPPORTED)), kTimeHeadingColour});
    return rows;
}

bool TwoStageFullRate(int a, int b, int t, int c) {
    // The window includes its start but not its end: t = 100, a = -10, b = 20 covers frames 90 to
    // 119.
    if (a < b) return t + a <= c && c < t + b;
    // Here b is not above a. An end of -1 leaves the window open, so a = 5 with t = 100 gives the
    // full rate from frame 105 on; with any other b it holds at every frame.
    if (a > 0) return b != -1 || c >= t + a;
    // Only a and b both -1 give the reduced rate throughout.
    return b != -1 || a != b;
}

std::string TwoStageRateText(const CAMERA_PARAMS& cp, int triggerFrame, int currentFrame) {
    // Any mode other than half and eighth is shown as a quarter, so callers should check
    // IsTwoStageReduced first.
    const char* divisor = cp.TriggerMode == kTriggerTwoStageHalf ? "2"
                          : cp.TriggerMode == kTriggerTwoStageEighth ? "8"
                                                                     : "4";
    if (IsESync(cp) && cp.RecordRate == 1) return "No Sync (E-Sync)";
    const char* suffix = IsESync(cp) ? " (E-Sync)" : "";
    const int a = cp.TwoStageTriggerInfo[0];
    const int b = cp.TwoStageTriggerInfo[1];
    if (TwoStageFullRate(a, b, triggerFrame, currentFrame))
        return Format("%d %s%s (1/1)", cp.RecordRate, Label(UI_FPS), suffix);
    return Format("%d %s%s (1/%s)", cp.RecordRate, Label(UI_FPS), suffix, divisor);
}

std::string FrameTimeText(double t, bool random, int frame, int frameStep, int triggerFrame, int randomFrames) {
    // Infinity and NaN have no integer value, so they are shown as zero time before the casts
    // below.
    if (!std::isfinite(t)) t = 0.0;
    // The sign is split off first so that each field is computed from a positive number: -3661.25
    // becomes "-01:01:01.250000".
    const double magnitude = std::fabs(t);
    const long long s = static_cast<long long>(magnitude);
    const int micro = static_cast<int>((magnitude - static_cast<double>(s)) * 1000000.0 + 0.5);
    const char sign = t < 0 ? '-' : '+';
    const int h = static_cast<int>(s / 3600);
    const int m = static_cast<int>((s / 60) % 60);
    const int sec = static_cast<int>(s % 60);
    // A zero frame count per event would divide by zero: no event number.
    if (random && randomFrames != 0) {
        // Events count from 1: frame 250 at step 1, trigger frame 0 and 100 frames per event gives
        // 250 / 100 + 1 = 3. The product is formed in 64 bits so that large frame numbers do not
        // overflow.
        const long long e = (static_cast<long long>(frame) * frameStep - triggerFrame) / randomFrames + 1;
        return Format("%c%02d:%02d:%02d.%06d(%lld)", sign, h, m, sec, micro, e);
    }
    return Format("%c%02d:%02d:%02d.%06d", sign, h, m, sec, micro);
}

std::string IrigTimeText(const IRIGLIB_TIMECODE& tc) {
    return Format("%03d/%02d:%02d:%02d.%06d", tc.dayOfYear, tc.hour, tc.minute, tc.second, tc.microseconds);
}

std::string LutValueText(int contrast, int brightness, double gamma) {
    // Gamma is compared exactly, so even a slight departure from 1.0 brings the text up. Contrast
    // 10, brightness 0 and gamma 0.45 read "LUT:010,000,0.45".
    if (contrast == 0 && brightness == 0 && gamma == 1.0) return std::string();
    return Format("LUT:%03d,%03d,%g", contrast, brightness, gamma);
}

// The low byte is red, so planes 0, 1 and 2 are red, green and blue; any other plane number gives
// white.
COLORREF LutPlaneColour(int plane) {
    switch (plane) {
        case 0: return 0x0000FF;
        case 1: return 0x00FF00;
        case 2: return 0xFF0000;
        default: return 0xFFFFFF;
    }
}

}  // namespace kdx::viewer
