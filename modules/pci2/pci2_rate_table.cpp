/*
 * Supplies the fixed table of what each record rate allows, and the helpers that turn a requested
 * number into a table rate, find its record and cap the rate by board class. The table is built on
 * first use and shared by reference afterwards, so pointers to its records stay valid while the
 * module's statics live. The lookup matches exactly; a free value has to go through NormaliseRate
 * first, and a result without a record still gives null.
 */
#include "modules/pci2/pci2_rate_table.h"

#include <cstddef>

namespace qlox_pci2 {

namespace {

// Width goes in the high half, as in LiveInfo's Resolution, so entries can be compared with stored
// sizes directly.
constexpr uint32_t R(uint32_t w, uint32_t h) { return w << 16 | h; }

}  // namespace

const std::vector<RateCapability>& RateCapabilities() {
    static const std::vector<RateCapability> table = [] {
        // Sizes run from largest to smallest, so a faster rate drops entries from the front: 1000
        // frames/s starts at 256x240, and 10000 keeps 128x32 alone.
        const std::vector<uint32_t> all{R(512, 480), R(512, 240), R(256, 240), R(256, 120),
                                        R(128, 120), R(128, 80),  R(128, 32)};
        const std::vector<ShutterCount> common{{250, 0x11B00}, {500, 0x8E00}, {1000, 0x4700}, {2000, 0x2400},
                                               {3000, 0x1800}, {5000, 0xE00}, {10000, 0x700}, {24000, 0x300},
                                               {35000, 0x200}, {70000, 0x100}};
        // Puts a rate's own shutters before the common list and skips the common entries they
        // replace. At 500 frames/s, skip 2 drops 250 and 500, and the head supplies 500 with its
        // own count.
        auto from = [&](std::vector<ShutterCount> head, std::size_t skip) {
            head.insert(head.end(), common.begin() + static_cast<long>(skip), common.end());
            return head;
        };
        const std::vector<ShutterCount> fast1000{{1000, 0x8000}, {2000, 0x4200}, {3000, 0x2C00},
                                                 {5000, 0x1A00}, {11000, 0xC00}, {22000, 0x600},
                                                 {44000, 0x300}, {66000, 0x200}, {132000, 0x100}};
        const std::vector<ShutterCount> fast3000{{3000, 0x4600}, {5000, 0x2E00}, {10000, 0x1700}, {20000, 0xC00},
                                                 {40000, 0x600}, {60000, 0x400}, {115000, 0x200}, {230000, 0x100}};
        std::vector<RateCapability> t;
        t.push_back({30, 0x12, from({{30, 0x94400}, {60, 0x4A300}, {125, 0x23A00}}, 0), all});
        t.push_back({60, 0x11, from({{60, 0x4A100}, {125, 0x23A00}}, 0), all});
        t.push_back({125, 0x10, from({{125, 0x23700}}, 0), all});
        t.push_back({250, 0x00, from({}, 0), all});
        t.push_back({500, 0x01, from({{500, 0x8C00}}, 2), {all.begin() + 1, all.end()}});
        t.push_back({1000, 0x02, fast1000, {all.begin() + 2, all.end()}});
        t.push_back({2000, 0x03, {fast1000.begin() + 1, fast1000.end()}, {all.begin() + 3, all.end()}});
        // The first shutter of every record equals its rate and has a count of its own: 1/2000 is
        // 0x4200 at 1000 frames/s but 0x3E00 here. The change is made to the record's copy, so
        // fast1000 keeps its value.
        t.back().shutters[0].count = 0x3E00;
        t.push_back({3000, 0x04, fast3000, {all.begin() + 4, all.end()}});
        t.push_back({5000, 0x05, {fast3000.begin() + 1, fast3000.end()}, {all.begin() + 5, all.end()}});
        t.back().shutters[0].count = 0x2800;
        t.push_back({10000, 0x06, {fast3000.begin() + 2, fast3000.end()}, {all.begin() + 6, all.end()}});
        t.back().shutters[0].count = 0x1100;
        return t;
    }();
    return table;
}

// Rounds up to the next table rate, so 45 becomes 60 and 3001 becomes 5000. Values from 2 to 29
// and above 10000 pass unchanged.
int32_t NormaliseRate(int32_t v) {
    if (v == 1) return 30;
    if (v >= 31 && v <= 59) return 60;
    if (v >= 61 && v <= 124) return 125;
    if (v >= 126 && v <= 249) return 250;
    if (v >= 251 && v <= 499) return 500;
    if (v >= 501 && v <= 999) return 1000;
    if (v >= 1001 && v <= 1999) return 2000;
    if (v >= 2001 && v <= 2999) return 3000;
    if (v >= 3001 && v <= 4999) return 5000;
    if (v >= 5001 && v <= 9999) return 10000;
    return v;
}

const RateCapability* RecordOfRate(int32_t rate) {
    for (const RateCapability& c : RateCapabilities())
        if (c.rate == rate) return &c;
    return nullptr;
}

// The class is the low byte of identity word 6, stored by TakeIdentity. Classes other than 1 to 3
// get the table's top rate.
int32_t MaxRecordRate(int maxfrateType) {
    switch (maxfrateType) {
    case 1: return 2000;
    case 2: return 1000;
    case 3: return 500;
    default: return 10000;
    }
}

}  // namespace qlox_pci2
