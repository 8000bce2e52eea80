/*
 * Answers which record rates, image sizes, shutters, trigger modes and gain levels a camera
 * offers, from constants compiled in. Rate limits and size lists are combined once, on the first
 * capability query, into a set of tables; each query then picks one by kind, firmware and settings
 * and returns a view of it. FindRateRecord searches such a view and relies on its rates rising.
 * The kinds 33/34 shutter functions build on each other: row and column give a speed, the speed
 * gives clocks, and the clocks give microseconds.
 */
#include "modules/camera_logic/capability_tables.h"

#include <algorithm>
#include <initializer_list>
#include <vector>

#include "modules/camera_logic/camera_settings.h"

namespace {

// Width goes in the upper 16 bits and height in the lower, so 1024x512 becomes 0x04000200. A
// height above 65535 would spill into the width.
constexpr uint32_t Size(uint32_t w, uint32_t h) { return w << 16 | h; }

// A record rate and the largest width and height the sensor reads out at
// that rate; the record offers every size of its family within both. From
// 6000 frames/s on, windows higher than wide are no longer read out.
constexpr uint32_t kFirstRateWithoutTallWindows = 6000;
struct RateLimit {
    uint32_t rate;
    uint32_t maxWidth;
    uint32_t maxHeight;
};

// Sizes of model line 1, largest first. The first firmware offers 64x32 as
// its smallest size; later firmware 128x16, and from 200 on also 1024x768.
const std::vector<uint32_t>& Line1Sizes(bool late, bool with768) {
    static const auto build = [](bool l, bool w) {
        std::vector<uint32_t> s = {Size(1024, 1024)};
        if (w) s.push_back(Size(1024, 768));
        for (uint32_t v : {Size(1024, 512), Size(1024, 256), Size(1024, 128), Size(512, 1024), Size(512, 512),
                           Size(512, 256), Size(512, 128), Size(512, 64), Size(256, 512), Size(256, 256),
                           Size(256, 128), Size(256, 64), Size(256, 32), Size(128, 256), Size(128, 32)})
            s.push_back(v);
        s.push_back(l ? Size(128, 16) : Size(64, 32));
        return s;
    };
    // The three lists are built on the first call and live until the program ends, so the returned
    // reference stays valid. With `late` false, `with768` has no effect.
    static const std::vector<uint32_t> early = build(false, false), b = build(true, false), c = build(true, true);
    return !late ? early : with768 ? c : b;
}

// Rows must stay in rising rate order, because the finished tables inherit it and the rate search
// depends on it.
constexpr RateLimit kLine1Limits[] = {
    {50, 1024, 1024},    {60, 1024, 1024},   {125, 1024, 1024},  {250, 1024, 1024},   {500, 1024, 1024},
    {1000, 1024, 1024},  {2000, 1024, 1024}, {3000, 512, 1024},  {4000, 512, 1024},   {6000, 512, 512},
    {8000, 512, 256},    {10000, 256, 256},  {12500, 256, 256},  {15000, 256, 128},   {20000, 256, 128},
    {24000, 256, 64},    {30000, 256, 64},   {40000, 256, 32},   {50000, 256, 32},    {87600, 128, 32},
    {100000, 128, 32},   {120000, 128, 16},
};

// Serves both as the size list of the kinds 33/34 tables and as the list IsFixedSize accepts, so
// an entry added here changes both.
constexpr uint32_t kFixedSizes[] = {
    Size(1024, 1024), Size(1024, 512), Size(1024, 256), Size(1024, 128), Size(640, 480), Size(512, 1024),
    Size(512, 512),   Size(512, 384),  Size(512, 256),  Size(512, 128),  Size(512, 64),  Size(320, 240),
    Size(256, 512),   Size(256, 256),  Size(256, 128),  Size(256, 64),   Size(256, 32),  Size(128, 256),
    Size(128, 128),   Size(128, 64),   Size(128, 48),   Size(128, 32),   Size(128, 16),
};

constexpr RateLimit kLine3Limits[] = {
    {50, 1024, 1024},   {60, 1024, 1024},   {125, 1024, 1024},  {250, 1024, 1024},  {500, 1024, 1024},
    {1000, 1024, 1024}, {1500, 1024, 1024}, {3000, 1024, 1024}, {5000, 1024, 512},  {6000, 1024, 512},
    {9000, 512, 512},   {10000, 512, 512},  {12000, 512, 384},  {15000, 512, 256},  {20000, 512, 256},
    {28000, 512, 128},  {30000, 512, 128},  {36000, 256, 128},  {50000, 256, 128},  {60000, 256, 64},
    {75000, 256, 64},   {100000, 128, 64},  {125000, 128, 48},  {150000, 128, 48},  {180000, 128, 32},
    {210000, 128, 32},  {250000, 128, 16},
};

const std::vector<uint32_t>& Line2Sizes() {
    static const std::vector<uint32_t> sizes = [] {
        std::vector<uint32_t> s;
        // Every width is paired with every height, 20 sizes in all, including tall ones such as
        // 64x512; MakeRecord drops those a rate cannot take.
        for (uint32_t w : {512u, 256u, 128u, 64u})
            for (uint32_t h : {512u, 256u, 128u, 64u, 32u}) s.push_back(Size(w, h));
        return s;
    }();
    return sizes;
}

// From 2000 up, the height halves whenever the rate doubles, so rate times height stays at
// 1,024,000.
constexpr RateLimit kLine2Limits[] = {
    {60, 512, 512},   {125, 512, 512},  {250, 512, 512},  {500, 512, 512},    {1000, 512, 512},
    {2000, 512, 512}, {4000, 512, 256}, {8000, 512, 128}, {16000, 512, 64},   {32000, 512, 32},
};

RateCapability MakeRecord(const RateLimit& limit, const std::vector<uint32_t>& sizes) {
    RateCapability r{};
    r.recordRate = limit.rate;
    // Sizes keep the order of the list. For the limit {6000, 512, 512}, 512x512 and 512x256 pass,
    // while 256x512 fits both maxima but is dropped as taller than wide; at 4000 it is still
    // offered. The count check keeps writes inside the 128 entries of the record.
    for (uint32_t s : sizes) {
        const uint32_t w = s >> 16, h = s & 0xFFFF;
        const bool tall = h > w;
        if (w <= limit.maxWidth && h <= limit.maxHeight && !(tall && limit.rate >= kFirstRateWithoutTallWindows) &&
            r.resolutionCount < 128)
            r.resolutions[r.resolutionCount++] = s;
    }
    return r;
}

// A table from the rates it holds, each rate's limit taken from `limits`.
template <size_t N>
std::vector<RateCapability> MakeTable(const RateLimit (&limits)[N], const std::vector<uint32_t>& sizes,
                                      std::initializer_list<uint32_t> rates) {
    std::vector<RateCapability> table;
    // Walking the limits rather than `rates` makes the result rise by rate however the caller
    // orders its list: 50 named last still becomes the first record. A rate without a row in
    // `limits` is left out silently, so a new rate needs a limit row as well.
    for (const RateLimit& l : limits)
        if (std::find(rates.begin(), rates.end(), l.rate) != rates.end()) table.push_back(MakeRecord(l, sizes));
    return table;
}

// These are macros because an initializer list cannot be joined to another; as plain text they
// expand inside the braces and further rates can follow them.
#define R20_RATES 60, 125, 250, 500, 1000, 2000, 3000, 4000, 6000, 8000, 10000, 15000, 20000, 24000, 30000, \
                  40000, 50000, 87600, 100000
#define R33_RATES 60, 125, 250, 500, 1500, 3000, 5000, 6000, 9000, 10000, 12000, 15000, 20000, 28000, 30000, \
                  36000, 50000, 60000, 75000, 100000
#define R33_FAST_RATES 125000, 150000, 180000, 210000, 250000

// The indexes are a contract with CapabilityTable, which picks by number. In r33 each odd entry is
// its even neighbour plus rate 50; in r20 only entry 3 has that rate.
struct Tables {
    std::vector<RateCapability> r20[4], r33[6], r22a, r22b;
    Tables() {
        const std::vector<uint32_t> fixed(std::begin(kFixedSizes), std::end(kFixedSizes));
        r20[0] = MakeTable(kLine1Limits, Line1Sizes(false, false), {R20_RATES});
        r20[1] = MakeTable(kLine1Limits, Line1Sizes(true, false), {R20_RATES, 120000});
        r20[2] = MakeTable(kLine1Limits, Line1Sizes(true, true), {R20_RATES, 120000, 12500});
        r20[3] = MakeTable(kLine1Limits, Line1Sizes(true, true), {R20_RATES, 120000, 12500, 50});
        r33[0] = MakeTable(kLine3Limits, fixed, {R33_RATES, R33_FAST_RATES});
        r33[1] = MakeTable(kLine3Limits, fixed, {R33_RATES, R33_FAST_RATES, 50});
        r33[2] = MakeTable(kLine3Limits, fixed, {R33_RATES, R33_FAST_RATES, 1000});
        r33[3] = MakeTable(kLine3Limits, fixed, {R33_RATES, R33_FAST_RATES, 1000, 50});
        // Entries 4 and 5 leave out the fast rates, so their highest is 100000 instead of 250000.
        r33[4] = MakeTable(kLine3Limits, fixed, {R33_RATES, 1000});
        r33[5] = MakeTable(kLine3Limits, fixed, {R33_RATES, 1000, 50});
        r22a = MakeTable(kLine2Limits, Line2Sizes(), {60, 125, 250, 500, 1000, 2000, 4000, 8000, 16000, 32000});
        r22b = MakeTable(kLine2Limits, Line2Sizes(), {60, 125, 250, 500, 1000, 2000});
    }
};

const Tables& AllTables() {
    // Built on the first call, with initialisation that is thread-safe by the language, and never
    // changed afterwards. The spans and record pointers handed out therefore stay valid for the
    // rest of the program.
    static const Tables tables;
    return tables;
}

constexpr uint32_t kKind22Shutters[] = {
    60,    125,   250,   500,   1000,  2000,  2500,   3000,   3500,   4000,   4500,   5000,   5500,   6000,   6500,
    7000,  7500,  8000,  8500,  9000,  9500,  10000,  11000,  12000,  13000,  14000,  15000,  16000,  17000,  18000,
    19500, 21000, 22000, 23500, 25500, 27000, 29500,  32000,  34000,  36500,  39000,  42000,  45500,  49500,  54500,
    57500, 60500, 64000, 68000, 72500, 77500, 83500,  90500,  99000,  109000, 121000, 136000, 155500, 181500,
    217500, 272000,
};
static_assert(std::size(kKind22Shutters) == 61);

// Rows 0-27 of the kinds 33/34 shutter table: the same in every column.
constexpr uint32_t kCommonShutterRows[28] = {
    60,   100,  200,  300,  400,  500,   600,   700,   800,   900,   1000,  1500,  2000,  2500,
    3000, 4000, 5000, 6000, 7000, 8000,  9000,  10000, 15000, 20000, 25000, 30000, 35000, 40000,
};
// Rows 28-38 per column: each column's calibration moves the fast rows a
// little around their nominal values.
constexpr uint32_t kCalibratedShutterRows[11][kShutterColumns] = {
    {45000, 45000, 44000, 45000, 46000, 45000, 45000, 45000},
    {50000, 51000, 50000, 49000, 50000, 50000, 50000, 50000},
    {55000, 56000, 55000, 54000, 56000, 55000, 55000, 55000},
    {60000, 61000, 60000, 59000, 61000, 60000, 60000, 60000},
    {70000, 71000, 70000, 69000, 71000, 70000, 70000, 70000},
    {80000, 81000, 80000, 79000, 81000, 80000, 80000, 80000},
    {91000, 92000, 91000, 90000, 92000, 91000, 91000, 91000},
    {104000, 101000, 101000, 99000, 102000, 100000, 100000, 100000},
    {150000, 152000, 151000, 148000, 153000, 150000, 150000, 150000},
    {200000, 204000, 202000, 197000, 205000, 200000, 200000, 200000},
    {250000, 256000, 252000, 246000, 258000, 250000, 250000, 250000},
};

// The codes are not in numeric order (0x4000000 comes before 0x3000000), so a search must not
// assume sorting.
constexpr uint32_t kTriggerCodes[] = {0,         0x1000000, 0x2000000, 0x4000000, 0x3000000, 0x5000000,
                                      0x6000000, 0x7000000, 0x8000001, 0x8000002, 0x8000003};
constexpr uint32_t kGainLevels[] = {0, 2, 3, 4};

struct NamedKind {
    uint32_t rawKind;
    const char* name;
};
constexpr NamedKind kModelNames[] = {
    {20, "QUILLOX-RUR 120KC"},
    {21, "QUILLOX-RUR 120K"},
    {22, "QUILLOX-LYN 32KC"},
    {23, "QUILLOX-LYN 32K"},
    {26, "QUILLOX-ORX 120KC"},
    {27, "QUILLOX-ORX 120K"},
    {28, "QUILLOX-Brenta512 32KC"},
    {29, "QUILLOX-Brenta512 32K"},
    {30, "QUILLOX-RUR 120K I2 VORSETH Univ. Ver."},
    {31, "QUILLOX-RUR 120K I2"},
    {32, "QUILLOX-ORX 120k I2"},
    {35, "QUILLOX-LYN-3K 32K"},
    {36, "QUILLOX-LYN-3K 32KC"},
    {39, "QUILLOX-Brenta512-3K 32K"},
    {40, "QUILLOX-Brenta512-3K 32KC"},
    {47, "QUILLOX-LYN 2K I2"},
    {48, "QUILLOX-Brenta512 2K I2"},
};

}  // namespace

// The monitor standard, sensor variant and head code must be filled in before the call, since they
// steer the choice. Kind 33 with firmware 110, variant 1 and monitor standard 1 gets r33[5]. A
// kind without a table gets an empty span, in which FindRateRecord finds nothing.
std::span<const RateCapability> CapabilityTable(uint32_t kind, uint32_t firmware, const CameraSettings& s) {
    const Tables& t = AllTables();
    const bool video = s.MonitorStandard == 1;
    switch (kind) {
    case 20:
    case 21:
        // Up to firmware 199 the monitor standard makes no difference here; rate 50 starts with
        // 200.
        if (firmware <= 100) return t.r20[0];
        if (firmware <= 199) return t.r20[1];
        return t.r20[video ? 3 : 2];
    case 33:
    case 34:
        if (firmware < 108) return t.r33[video ? 1 : 0];
        if (s.SensorVariant != 1) return t.r33[video ? 3 : 2];
        return t.r33[video ? 5 : 4];
    case 22:
    case 23:
        return (s.HeadCode == 47 || s.HeadCode == 48) ? t.r22b : t.r22a;
    default:
        return {};
    }
}

const RateCapability* FindRateRecord(std::span<const RateCapability> table, uint32_t rate) {
    // The first record at or above the wanted rate wins, so a rate between two entries is rounded
    // up: 700 finds 1000 in a kind 20 table. A rate above the last record gives null, which
    // callers must test for.
    for (const RateCapability& r : table)
        if (r.recordRate >= rate) return &r;
    return nullptr;
}

std::span<const uint32_t> Kind22ShutterTable() { return kKind22Shutters; }

uint32_t Kind33Shutter(int row, uint32_t column) {
    // Columns wrap round instead of failing, whereas a row outside the table gives 0, which the
    // clock calculation tests before it divides.
    column %= kShutterColumns;
    if (row < 0 || row >= kShutterRows) return 0;
    if (row < 28) return kCommonShutterRows[row];
    if (row < 39) return kCalibratedShutterRows[row - 28][column];
    return row == 39 ? 500000 : 1000000;
}

// Row 0 returns a fixed count instead of the 1,049,864 the formula would give for 1/60 s. Row 1
// (1/100 s) gives 630,000 - 136 = 629,864. The subtraction is unsigned, so a speed in rows 1-38
// must not exceed 463,235, or the period drops below 136 and the result wraps; the fastest there,
// 258,000, leaves 108.
uint32_t Kind33ShutterClocks(int row, uint32_t column) {
    const uint32_t shutter = Kind33Shutter(row, column);
    if (shutter == 0) return 0;
    // The camera's exposure at 63 MHz; rows 0-38 leave 136 clocks for the
    // read-out of the frame, the two fastest rows run the whole period.
    if (row == 0) return 1058670;
    const uint32_t period = 63000000u / shutter;
    return row >= 39 ? period : period - 136;
}

uint32_t Kind33ShutterMicroseconds(int row, uint32_t column) {
    const uint32_t clocks = Kind33ShutterClocks(row, column);
    // Adds back the 136 read-out clocks, so the result is the whole period: row 1 gives 630,000 /
    // 63 = 10,000. Rows 39 and up had nothing taken off; row 39 gives 126 / 63 = 2. Fractions are
    // cut.
    return row >= 39 ? clocks / 63 : (clocks + 136) / 63;
}

// The test keeps the unsigned subtraction from wrapping at 64 clocks or fewer. 694 clocks give 630
// / 63 = 10, and anything below 127 gives 0.
uint32_t ClocksToMicroseconds(uint32_t clocks) { return clocks > 64 ? (clocks - 64) / 63 : 0; }

std::span<const uint32_t> FixedSizeList() { return kFixedSizes; }

// Both sides must match exactly: 640x480 is found, 480x640 is not.
bool IsFixedSize(uint32_t size) {
    return std::find(std::begin(kFixedSizes), std::end(kFixedSizes), size) != std::end(kFixedSizes);
}

std::span<const uint32_t> TriggerModeCodes() { return kTriggerCodes; }
std::span<const uint32_t> GainLevels() { return kGainLevels; }

const char* ModelName(uint32_t rawKind, uint32_t sensorVariant) {
    // These four kinds are settled first because their name also depends on the sensor variant;
    // the name table is keyed by raw kind alone. Any variant other than 1 counts as the 250K
    // model. A kind found in neither place gives null, so callers must test before using the text.
    switch (rawKind) {
    case 33:
    case 37:
        return sensorVariant == 1 ? "QUILLOX-ORX RS 100K" : "QUILLOX-ORX RS 250K";
    case 34:
    case 38:
        return sensorVariant == 1 ? "QUILLOX-ORX RS 100KC" : "QUILLOX-ORX RS 250KC";
    default:
        break;
    }
    for (const NamedKind& n : kModelNames)
        if (n.rawKind == rawKind) return n.name;
    return nullptr;
}
