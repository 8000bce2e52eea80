/*
 * Works out which windows and shutter speeds the camera can run, in counts of the shutter clock.
 * FramePeriod turns a rate into a count budget and ReadOutTime gives what a window costs;
 * RateResolutions and LargestHeight keep a window only while its cost is strictly below the
 * budget. At rate 2000 and width 1024 the budget is 9855, height 512 costs 9577 and height 528
 * costs 9873, so 512 is the largest and 278 counts remain.
 */
#include "modules/pci_sig/sig_rate_tables.h"

#include <algorithm>
#include <cmath>

namespace qlox_sig {

namespace {

// The nominal shutter speeds (1/s) of the widest window; narrower windows
// read out faster and reach further.
constexpr std::array<int32_t, 44> kNominal{
    60,     125,    250,    500,    1000,   1200,   1500,   1800,   2000,   2500,   2700,
    3000,   3600,   3750,   4500,   5000,   5400,   6000,   7500,   9000,   10000,  15000,
    18000,  22500,  27000,  30000,  36500,  45000,  54000,  67500,  73000,  90000,  109500,
    120000, 150000, 180000, 219000, 250000, 300000, 365000, 438000, 500000, 547500, 657000};

ShutterList Build(int32_t width) {
    ShutterList list;
    const int32_t lineFactor = width / 32 + 5;
    for (int32_t s : kNominal) {
        // The open time is a whole number of lines plus the fixed part.
        const int32_t lines = std::max<int32_t>((kShutterClock / s - 87 + lineFactor / 2) / lineFactor, 1);
        // At width 1024 the line factor is 37: speed 60 gives 8876 lines and 328499 counts,
        // achieving 60, while 657000 is raised to one line, 124 counts, and achieves 158952.
        const int32_t counts = lines * lineFactor + 87;
        list.nominal.push_back(s);
        list.achieved.push_back(static_cast<int32_t>(std::lround(static_cast<double>(kShutterClock) / counts)));
    }
    return list;
}

}  // namespace

int32_t ReadOutTime(int32_t width, int32_t height) {
    return static_cast<int32_t>((width / 32.0 + 5.0) * height / 2.0 + 105.0);
}

int32_t FramePeriod(int32_t rate) {
    if (rate <= 0) return 0;
    return static_cast<int32_t>((1.0 / rate) * kShutterClock);
}

std::vector<int32_t> RateResolutions(int32_t rate) {
    std::vector<int32_t> list;
    const int32_t period = FramePeriod(rate);
    for (int32_t w : {1024, 512, 256, 128})
        for (int32_t h : kHeights)
            if (ReadOutTime(w, h) < period) list.push_back(w << 16 | h);
    return list;
}

int32_t LargestHeight(int32_t rate, int32_t width) {
    const int32_t period = FramePeriod(rate);
    // Height 16 is returned without a test, even for a rate of zero or less, whose period is 0.
    int32_t h = 16;
    while (h + 16 <= 1024 && ReadOutTime(width, h + 16) < period) h += 16;
    return h;
}

int32_t ExternalBlankCounts(int32_t rate, int32_t width) {
    return std::max(kMargin, FramePeriod(rate) - ReadOutTime(width, LargestHeight(rate, width)));
}

int WidthIndex(int32_t width) {
    for (size_t i = 0; i < kWidths.size(); ++i)
        if (kWidths[i] == width) return static_cast<int>(i);
    return -1;
}

bool IsStandardResolution(int32_t width, int32_t height) {
    return (width == 1024 || width == 512 || width == 256 || width == 128) &&
           std::find(kHeights.begin(), kHeights.end(), height) != kHeights.end();
}

const ShutterList& ShutterListOf(int32_t width) {
    // Built once on first use, in kWidths order, so returned references stay valid; an unlisted
    // width gets the 1024 list.
    static const std::array<ShutterList, 8> lists = [] {
        std::array<ShutterList, 8> all;
        for (size_t i = 0; i < kWidths.size(); ++i) all[i] = Build(kWidths[i]);
        return all;
    }();
    const int i = WidthIndex(width);
    return lists[static_cast<size_t>(i < 0 ? 0 : i)];
}

}  // namespace qlox_sig
