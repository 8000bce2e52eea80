// Per-channel scaling of exported samples: value x slope + intercept, by
// position in sampling order, with the unit text of scaled values.
#pragma once

#include <array>
#include <cstring>

#include "viewer/analog/analog_records.h"

struct AnalogScaling {
    int scalingSet = 0;
    std::array<float, kAnalogMaxChannels> slope{};
    std::array<float, kAnalogMaxChannels> intercept{};
    char unit[20] = "V";
    int scalingCount = 0;

    AnalogScaling() { Reset(); }
    void Reset() {
        slope.fill(1.0f);
        intercept.fill(0.0f);
        std::memset(unit, 0, sizeof unit);
        std::memcpy(unit, "V", 2);
        scalingSet = 0;
    }
    // count pairs (at most 32) and 20 bytes of unit text.
    void Set(int count, const float* slopes, const float* intercepts, const char* unitText) {
        const int n = count < 0 ? 0 : count > kAnalogMaxChannels ? kAnalogMaxChannels : count;
        for (int i = 0; i < n; ++i) {
            slope[static_cast<size_t>(i)] = slopes[i];
            intercept[static_cast<size_t>(i)] = intercepts[i];
        }
        if (unitText) {
            std::memset(unit, 0, sizeof unit);
            std::memcpy(unit, unitText, strnlen(unitText, sizeof unit - 1));
        }
        scalingSet = 1;
        scalingCount = n;
    }
};

// The scaling set for an export serves that one export: it is reset when
// the export ends, whichever way it ends.
class OneExportScaling {
public:
    explicit OneExportScaling(AnalogScaling& scaling) : scaling_(scaling) {}
    ~OneExportScaling() { scaling_.Reset(); }
    OneExportScaling(const OneExportScaling&) = delete;
    OneExportScaling& operator=(const OneExportScaling&) = delete;

private:
    AnalogScaling& scaling_;
};
