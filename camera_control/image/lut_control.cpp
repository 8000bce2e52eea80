#include "camera_control/image/lut_control.h"

#include <algorithm>
#include <cmath>
#include <cstring>

CLutControl::CLutControl() {
    for (auto& table : tables_) table.assign(kMaxLevel, 0);
    level_ = 256;
    colorMode_ = 1;
    useAlpha_ = 1;
    ResetTable(kAllTables);
    useAlpha_ = 0;
    autoUpdate_ = 1;
}

CLutControl::~CLutControl() = default;

void CLutControl::SetLevel(int level) {
    if (level < 2 || level > kMaxLevel) return;
    level_ = level;
}

template <class Fn>
void CLutControl::ForEachAddressed(int index, Fn fn) {
    if (!colorMode_) {
        fn(kGreyTable);
        return;
    }
    if (index >= 0 && index < kTables) {
        fn(index);
    } else if (index == kAllTables) {
        fn(0);
        fn(1);
        fn(2);
        if (useAlpha_) fn(3);
    }
}

int CLutControl::SlotOf(int index) const {
    if (!colorMode_) return kGreyTable;
    if (index >= 0 && index < kTables) return index;
    return 0;
}

void CLutControl::ResetTable(int index) {
    ForEachAddressed(index, [this](int n) {
        gamma_[n] = 1.0;
        contrast_[n] = 0;
        brightness_[n] = 0;
        Recompute(n);
    });
}

void CLutControl::SetContrast(int value, int index) {
    ForEachAddressed(index, [&](int n) {
        contrast_[n] = value;
        if (autoUpdate_) Recompute(n);
    });
}

void CLutControl::SetBrightness(int value, int index) {
    // In grey mode a brightness change always takes effect at once.
    ForEachAddressed(index, [&](int n) {
        brightness_[n] = value;
        if (autoUpdate_ || !colorMode_) Recompute(n);
    });
}

void CLutControl::SetGamma(double gamma, int index) {
    ForEachAddressed(index, [&](int n) {
        gamma_[n] = gamma;
        if (autoUpdate_) Recompute(n);
    });
}

int CLutControl::GetContrast(int index) const { return contrast_[SlotOf(index)]; }
int CLutControl::GetBrightness(int index) const { return brightness_[SlotOf(index)]; }
double CLutControl::GetGamma(int index) const { return gamma_[SlotOf(index)]; }

void CLutControl::SetTable(const int* source, int index) {
    if (!source) return;
    const size_t count = static_cast<size_t>(level_);
    if (colorMode_ && index == kAllTables) {
        const int tables = 3 + (useAlpha_ ? 1 : 0);
        for (int n = 0; n < tables; ++n)
            std::memcpy(tables_[n].data(), source + n * count, count * sizeof(int));
        return;
    }
    ForEachAddressed(index,
                     [&](int n) { std::memcpy(tables_[n].data(), source, count * sizeof(int)); });
}

int* CLutControl::GetTable(int index) {
    return const_cast<int*>(static_cast<const CLutControl*>(this)->GetTable(index));
}

const int* CLutControl::GetTable(int index) const {
    if (!colorMode_) return tables_[kGreyTable].data();
    if (index == kAllTables) return tables_[0].data();
    if (index >= 0 && index < kTables) return tables_[index].data();
    return nullptr;
}

void CLutControl::UpdateTable(int index) {
    ForEachAddressed(index, [this](int n) { Recompute(n); });
}

void CLutControl::Recompute(int n) {
    UpdateTable(tables_[n].data(), contrast_[n], brightness_[n], gamma_[n]);
}

void CLutControl::UpdateTable(int* values, int contrast, int brightness, double gamma) const {
    if (!values) return;
    const int levels = level_;
    const double top = levels - 1;
    const double half = levels * 0.5;

    // Contrast turns the line about the middle level. A contrast of half
    // the level or more would leave no span to divide by; the span is kept
    // at one level at least, which makes the line a step at the middle.
    double slope;
    if (contrast < 0) {
        slope = (half + contrast) / half;
    } else {
        double span = half - contrast;
        if (span < 1.0) span = 1.0;
        slope = half / span;
    }

    for (int i = 0; i < levels; ++i) {
        double v = std::trunc((i - half) * slope + brightness + half);
        v = std::clamp(v, 0.0, top);
        // The power curve keeps 0 and the top level fixed; anything above
        // the top (or not a number, from an unusual gamma) becomes the top.
        double g = std::trunc(top * std::pow(v / top, gamma));
        if (!(g < top)) g = top;
        if (g < 0) g = 0;
        values[i] = static_cast<int>(g);
    }
}
