// Look-up tables through which an image's samples pass on the way to the
// screen and into 8-bit files: one table per colour channel (red, green,
// blue) and a fourth that is the alpha table in colour mode and the only
// table in grey mode. Each table is computed from contrast, brightness and
// gamma, or set directly by the caller.
#pragma once

#include <cstdint>
#include <vector>
#include "camera_control/zvclib_api.h"

class ZVCLIB_API CLutControl {
public:
    // Largest number of entries a table holds.
    static constexpr int kMaxLevel = 65536;
    // Index that addresses every table at once.
    static constexpr int kAllTables = 4;

    CLutControl();
    virtual ~CLutControl();

    void SetColorMode(int color) { colorMode_ = color; }
    int GetColorMode() const { return colorMode_; }
    void SetUseAlphaPlane(int use) { useAlpha_ = use; }
    int GetUseAlphaPlane() const { return useAlpha_; }
    // Levels outside 2 ... 65536 do not fit the tables (or leave no span
    // for the gamma curve) and are refused: the level stays as it was.
    void SetLevel(int level);
    int GetLevel() const { return level_; }
    void SetAutoUpdateTable(int on) { autoUpdate_ = on; }
    int GetAutoUpdateTable() const { return autoUpdate_; }

    void ResetTable(int index);
    void SetContrast(int value, int index);
    void SetBrightness(int value, int index);
    void SetGamma(double gamma, int index);
    int GetContrast(int index) const;
    int GetBrightness(int index) const;
    double GetGamma(int index) const;

    // Copies `level` entries into each addressed table; index 4 in colour
    // mode takes (3 + alpha switch) tables of `level` entries, one after
    // the other (red, green, blue, alpha).
    void SetTable(const int* source, int index);
    // Grey mode: table 3; colour mode: table 0 for index 4, else table
    // `index`. Null for an index outside 0 ... 4 in colour mode.
    int* GetTable(int index);
    const int* GetTable(int index) const;

    void UpdateTable(int index);
    // Fills entries 0 ... level - 1 of `values` from the given parameters
    // without reading or changing the object's own.
    void UpdateTable(int* values, int contrast, int brightness, double gamma) const;

private:
    static constexpr int kTables = 4;
    static constexpr int kGreyTable = 3;

    // Calls fn(n) for every table the index addresses.
    template <class Fn>
    void ForEachAddressed(int index, Fn fn);
    // The parameter slot a getter reads.
    int SlotOf(int index) const;
    void Recompute(int n);

    int level_ = 256;
    int colorMode_ = 1;
    int useAlpha_ = 0;
    std::vector<int> tables_[kTables];
    double gamma_[kTables] = {1.0, 1.0, 1.0, 1.0};
    int contrast_[kTables] = {0, 0, 0, 0};
    int brightness_[kTables] = {0, 0, 0, 0};
    int autoUpdate_ = 1;
};
