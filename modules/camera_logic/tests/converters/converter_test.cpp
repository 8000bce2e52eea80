// The raw and monochrome converters: level correction, column crosstalk,
// defect correction, edge enhancement, expansion of a reduced live frame
// and orientation, on small frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "modules/camera_logic/mono_converters.h"
#include "modules/camera_logic/orientation.h"
#include "modules/camera_logic/raw_converters.h"
#include "modules/camera_logic/tone_lut.h"

namespace {

// One camera's converter inputs with every correction off: no black
// level, unity gains, no crosstalk, no defects, identity tone tables.
struct Converter {
    // The constructor only sets values. The pointers into them are filled in by Context() at each
    // run, so a test may change settings, tables or defects at any time before it converts.
    explicit Converter(uint32_t kind, uint32_t w, uint32_t h) : width(w), height(h), raw(size_t{w} * h, 0) {
        ctx.kind = kind;
        settings.BlackLevelCorrection = 0;
        settings.GainCorrection = 0;
        settings.KindDefaultGains = 0;
        settings.CrosstalkCorrection = 0;
        settings.ColorSensor = 0;
        // A gain is a fraction of 512: 512 leaves the level as it is, 1024 doubles it.
        std::fill(std::begin(settings.ChannelGain), std::end(settings.ChannelGain), uint16_t{512});
        shading.assign(kSensorTableEntries, 0);
        pixelGain.assign(kSensorTableEntries, 512);
        reference.assign(kSensorTableEntries, 997);
        std::fill(std::begin(unity), std::end(unity), uint16_t{512});
        // The default gain of the kind, seen only once a test sets KindDefaultGains. On a raw
        // value of 512 it gives itself as the level, for example 512 * 712 / 512 = 712.
        const uint16_t own = (kind == 33 || kind == 34) ? 997 : (kind == 22 || kind == 23) ? 512 : 712;
        std::fill(std::begin(kindGains), std::end(kindGains), own);
        tone8.assign(kToneEntries, 0);
        tone10.assign(kToneEntries, 0);
        // The tone tables are indexed by level + 1024, so that negative levels have entries too.
        // Levels below 0 take the value of 0 and levels above 1023 that of 1023. Entry 1424 is
        // level 400 and holds 100 in the 8-bit table and 25600 in the 16-bit one.
        for (int i = 0; i < static_cast<int>(kToneEntries); ++i) {
            const int v = std::clamp(i - 1024, 0, 1023);
            tone8[i] = static_cast<uint8_t>(v >> 2);
            tone10[i] = static_cast<uint16_t>(v << 6);
        }
        work.Allocate();
    }
    // Rebuilds every pointer for each run, since adding a defect may move the vector's storage.
    // The result points into this object, so it must not outlive it or be kept across a change of
    // the tables' or the defect list's size. Defect correction is on exactly when the list holds
    // an entry, and the reference gains are given to kinds 33 and 34 alone.
    ConverterContext Context() {
        ctx.settings = &settings;
        ctx.shading = shading.data();
        ctx.pixelGain = pixelGain.data();
        ctx.referenceGain = (ctx.kind == 33 || ctx.kind == 34) ? reference.data() : nullptr;
        ctx.unityGains = unity;
        ctx.kindGains = kindGains;
        ctx.defectCorrection = !defects.empty();
        ctx.defects = defects.data();
        ctx.defectCount = static_cast<uint32_t>(defects.size());
        ctx.toneTable8 = tone8.data();
        ctx.toneTable10 = tone10.data();
        ctx.work = &work;
        return ctx;
    }
    // Sensor column of image column 0. Kinds 33 and 34 take it from the context, where a test may
    // place the window; the other kinds have it computed from the frame width. Tests need it to
    // address the sensor tables and the defect list, which count in sensor positions.
    uint32_t OriginX() const {
        return (ctx.kind == 33 || ctx.kind == 34) ? ctx.originX : CentredOrigin(ctx.kind, width);
    }
    uint32_t OriginY() const {
        return (ctx.kind == 33 || ctx.kind == 34) ? ctx.originY : CentredOrigin(ctx.kind, height);
    }
    void Fill(uint16_t v) { std::fill(raw.begin(), raw.end(), v); }
    uint16_t& Raw(uint32_t x, uint32_t y) { return raw[size_t{y} * width + x]; }
    // A defect at image position (x, y).
    void Defect(uint32_t x, uint32_t y) { defects.push_back((x + OriginX()) | (y + OriginY()) << 16); }

    // One converter over a copy of the raw frame (the crosstalk paths write
    // into it).
    template <class Pixel>
    std::vector<Pixel> Run(void (*convert)(const ConverterContext&, uint32_t, uint32_t, uint16_t*, Pixel*)) {
        std::vector<Pixel> out(raw.size());
        auto copy = raw;
        convert(Context(), width, height, copy.data(), out.data());
        return out;
    }
    std::vector<uint8_t> Raw8() { return Run(ConvertRawBayer8); }
    std::vector<uint16_t> Raw16() { return Run(ConvertRawBayer16); }
    std::vector<uint8_t> Mono8() { return Run(ConvertMono8); }
    std::vector<uint16_t> Mono16() { return Run(ConvertMono16); }
    // The corrected 10-bit values (raw 16-bit output shifted back).
    std::vector<int> Values() {
        // The raw 16-bit output is limited to ten bits before its shift by 6, so these values lie
        // in 0 to 1023 and cannot show a level beyond that range.
        auto out = Raw16();
        std::vector<int> values(out.size());
        std::transform(out.begin(), out.end(), values.begin(), [](uint16_t v) { return v >> 6; });
        return values;
    }

    uint32_t width, height;
    std::vector<uint16_t> raw;
    ConverterContext ctx;
    CameraSettings settings;
    // One entry per sensor pixel, not per image pixel: the entry for image pixel (x, y) is found
    // through OriginX() and OriginY().
    std::vector<uint16_t> shading, pixelGain, reference;
    uint16_t unity[64], kindGains[64];
    // Sensor positions, the column in the low 16 bits and the row in the high 16 bits.
    std::vector<uint32_t> defects;
    std::vector<uint8_t> tone8;
    std::vector<uint16_t> tone10;
    ConverterWorkBuffers work;
};

TEST(Converters, WithEveryCorrectionOffRawOutputIsTheShiftedValue) {
    for (uint32_t kind : {20u, 22u, 33u}) {
        Converter c(kind, 64, 32);
        // 37 is odd, so the 2048 pixels run through every ten-bit value.
        for (size_t i = 0; i < c.raw.size(); ++i) c.raw[i] = static_cast<uint16_t>((i * 37) & 1023);
        c.raw[5] = 1023;
        auto out8 = c.Raw8();
        auto out16 = c.Raw16();
        for (size_t i = 0; i < c.raw.size(); ++i) {
            ASSERT_EQ(out8[i], c.raw[i] >> 2) << "kind " << kind << " pixel " << i;
            ASSERT_EQ(out16[i], c.raw[i] << 6) << "kind " << kind << " pixel " << i;
        }
        // The largest output is 1023 * 64 = 65472, not 65535: the shift leaves the low six bits
        // zero.
        EXPECT_EQ(out16[5], 65472);
    }
}

TEST(Converters, BlackLevelBelowTheRawValueGivesZero) {
    Converter c(20, 32, 16);
    c.settings.BlackLevelCorrection = 1;
    c.Fill(100);
    // The shading table has 1024 entries per sensor row for this kind, whatever the frame width.
    const size_t origin = size_t{c.OriginY()} * 1024 + c.OriginX();
    c.shading[origin] = 300;     // pixel (0, 0)
    c.shading[origin + 1] = 40;  // pixel (1, 0)
    auto out = c.Raw16();
    // 100 - 300 is negative and is limited to 0; the next pixel gives 100 - 40 = 60, and the third
    // has no black level.
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], 60 << 6);
    EXPECT_EQ(out[2], 100 << 6);
}

TEST(Converters, ExtremeBlackLevelAndGainGiveZeroNotAWrappedLevel) {
    // Tables come from the camera and from files: a black level far above
    // the raw value times the largest per-pixel gain must stay negative.
    // In 32 bits (1023 - 65535) x 65535 wraps to a large positive level.
    struct Case {
        uint32_t kind;
        // Entries per row of the sensor tables; kind 22 has rows of 512, so a fixed 1024 would
        // change the wrong pixel.
        uint32_t pitch;
    } cases[] = {{20, 1024}, {33, 1024}, {22, 512}};
    for (const auto& k : cases) {
        Converter c(k.kind, 32, 16);
        c.settings.BlackLevelCorrection = 1;
        c.settings.GainCorrection = 1;
        c.settings.PixelGain = 1;
        c.Fill(1023);
        const size_t origin = size_t{c.OriginY()} * k.pitch + c.OriginX();
        c.shading[origin] = 65535;
        c.pixelGain[origin] = 65535;
        // The true product is -4227793920; kept in 32 bits it would become +67173376 and show as
        // full white instead of 0.
        EXPECT_EQ(c.Raw16()[0], 0) << "kind " << k.kind;
        EXPECT_EQ(c.Raw8()[0], 0) << "kind " << k.kind;
        if (k.kind == 22) {
            // Kinds 22 and 23 look the level up unlimited: the lowest entry.
            c.tone10[0] = 0x1111;
            // The identity table holds 0 both at entry 0 and at entry 1024 (level 0). The marker
            // tells them apart: it appears only if the level stays far negative and the index is
            // held at the first entry.
            EXPECT_EQ(c.Mono16()[0], 0x1111);
        }
    }
}

TEST(Converters, KindDefaultGainsScaleTheLevel) {
    struct Case {
        uint32_t kind;
        uint16_t rawValue;
        // The level is raw * gain / 512, limited to 1023. For kind 33, 526 is the first raw value
        // to pass the limit: 526 * 997 / 512 is 1024, while 525 gives 1022.
        int expected;
    } cases[] = {{20, 512, 712}, {21, 512, 712}, {33, 512, 997}, {33, 526, 1023}, {33, 1000, 1023}, {22, 512, 512}};
    for (const auto& k : cases) {
        Converter c(k.kind, 32, 16);
        c.settings.KindDefaultGains = 1;
        c.Fill(k.rawValue);
        EXPECT_EQ(c.Values()[0], k.expected) << "kind " << k.kind << " raw " << k.rawValue;
    }
}

TEST(Converters, ChannelGainsFollowColumnAndRowParity) {
    Converter c(20, 64, 16);
    c.settings.GainCorrection = 1;
    // Each entry has its own gain, and on a raw value of 512 the level equals the gain, so the
    // output names the entry used. The largest, 512 + 8 * 63 = 1016, stays below the limit. The
    // entries checked below follow column modulo 32, plus 32 on odd rows.
    for (int i = 0; i < 64; ++i) c.settings.ChannelGain[i] = static_cast<uint16_t>(512 + 8 * i);
    c.Fill(512);
    auto v = c.Values();
    EXPECT_EQ(v[33], 512 + 8 * 1) << "row 0, column 33: entry 1";
    EXPECT_EQ(v[64 + 33], 512 + 8 * 33) << "row 1, column 33: entry 33";
    EXPECT_EQ(v[64 + 2], 512 + 8 * 34);

    // Kinds 22 and 23: entry 0 for every pixel.
    Converter d(22, 64, 16);
    d.settings.GainCorrection = 1;
    std::copy(std::begin(c.settings.ChannelGain), std::end(c.settings.ChannelGain), d.settings.ChannelGain);
    d.Fill(512);
    auto w = d.Values();
    // Entry 0 is 512, the unity gain, so any other entry would show as a larger value.
    EXPECT_TRUE(std::all_of(w.begin(), w.end(), [](int x) { return x == 512; }));

    // The per-pixel table wins when both switches are on.
    c.settings.PixelGain = 1;
    // Pixel (3, 0) is doubled to 1024 and limited to 1023. Pixel 4 keeps the table's 512; its
    // channel gain would have given 544.
    c.pixelGain[size_t{c.OriginY()} * 1024 + c.OriginX() + 3] = 1024;
    auto p = c.Values();
    EXPECT_EQ(p[3], 1023);
    EXPECT_EQ(p[4], 512);
}

TEST(Converters, LineTwoMonochromeLooksUpTheUnlimitedLevel) {
    Converter c(22, 32, 16);
    c.settings.KindDefaultGains = 0;
    c.settings.GainCorrection = 1;
    std::fill(std::begin(c.settings.ChannelGain), std::end(c.settings.ChannelGain), uint16_t{1024});
    c.Fill(900);                     // level 1800
    // Level 1800 is looked up at entry 2824, where the identity table holds the same value as for
    // 1023. Without the marker a limited lookup would give the same output.
    c.tone10[1800 + 1024] = 0x1234;  // a value no limited level reaches
    EXPECT_EQ(c.Mono16()[0], 0x1234);
    EXPECT_EQ(c.Raw16()[0], 1023 << 6) << "the raw output is limited";
}

TEST(Converters, ColumnCrosstalkOfLineOne) {
    Converter c(20, 1024, 16);
    c.settings.CrosstalkCorrection = 1;
    c.Fill(500);
    auto flat = c.Values();
    EXPECT_TRUE(std::all_of(flat.begin(), flat.end(), [](int v) { return v == 500; }));

    // A step of 500 at column 100. The 32 columns after it still see 100 at 32 columns to their
    // left and gain 500 >> 4 = 31, giving 631; from column 132 on both values are 600 and nothing
    // changes.
    for (uint32_t y = 0; y < 16; ++y)
        for (uint32_t x = 0; x < 1024; ++x) c.Raw(x, y) = x < 100 ? 100 : 600;
    auto step = c.Values();
    for (uint32_t x = 100; x < 132; ++x) ASSERT_EQ(step[x], 631) << x;
    EXPECT_EQ(step[99], 100);
    EXPECT_EQ(step[132], 600);
    EXPECT_EQ(step[1023], 600);

    // The last 32 columns of a full-width row look 64 columns left, by an
    // eighth.
    for (uint32_t x = 0; x < 1024; ++x) c.Raw(x, 0) = x < 960 ? 200 : 600;
    auto edge = c.Values();
    // Column 980 is compared with column 948 and gains 25. Column 1000 lies in the last 32 and is
    // compared with column 936, gaining 50; 32 columns to its left it would find 600 and stay
    // unchanged.
    EXPECT_EQ(edge[980], 600 + (400 >> 4));
    EXPECT_EQ(edge[1000], 600 + (400 >> 3));

    // 64 columns or fewer: no correction.
    Converter narrow(20, 64, 16);
    narrow.settings.CrosstalkCorrection = 1;
    for (uint32_t x = 0; x < 64; ++x) narrow.Raw(x, 0) = x < 40 ? 100 : 600;
    // In a wider frame this pixel would see the 100 at column 8 and become 631.
    EXPECT_EQ(narrow.Values()[40], 600);
}

TEST(Converters, ColumnCrosstalkOfLineThreeRuleA) {
    struct Case {
        uint16_t a, b;
        int expected;
    } cases[] = {
        {100, 700, 718}, {700, 500, 475}, {300, 700, 700}, {159, 581, 581 + (422 >> 5)}, {601, 441, 441 + (-160 >> 3)}};
    // a stands 32 columns left of b. A rise adds a thirty-second (600 >> 5 = 18, so 718), a fall
    // takes off an eighth (-200 >> 3 = -25, so 475), and the step from 300 to 700 is left alone.
    for (const auto& k : cases) {
        Converter c(33, 256, 16);
        c.settings.CrosstalkCorrection = 1;
        // At origin 0 a window of 256 columns stays clear of the sensor's last columns, which
        // follow rule B.
        c.ctx.originX = 0;
        c.ctx.originY = 0;
        c.Fill(0);
        c.Raw(8, 0) = k.a;
        c.Raw(40, 0) = k.b;
        EXPECT_EQ(c.Values()[40], k.expected) << k.a << " -> " << k.b;
    }
}

TEST(Converters, ColumnCrosstalkOfLineThreeRuleBAtTheSensorEdge) {
    // The window reaches column 992: its last 32 pixels use rule B.
    for (bool colour : {false, true}) {
        Converter c(33, 128, 16);
        c.settings.CrosstalkCorrection = 1;
        c.settings.ColorSensor = colour ? 1 : 0;
        // Image column 96 is sensor column 992, so the pixel checked at column 100 is sensor
        // column 996, inside the last 32.
        c.ctx.originX = 896;
        c.ctx.originY = 0;
        c.Fill(0);
        c.Raw(36, 0) = 300;   // p = r(x - 64)
        c.Raw(68, 0) = 200;   // m = r(x - 32)
        c.Raw(100, 0) = 500;  // b
        // Worked through, mono gives 500 + 12 = 512, then 312 >> 5 = 9 more, 521. Colour gives 500
        // + 12 + 25 = 537, then 337 >> 4 = 21 more, 558.
        int t;
        if (colour) {
            t = 500 + (200 >> 4) + (200 >> 3);
            t = t + ((t - 200) >> 4);
        } else {
            t = 500 + (200 >> 4);
            t = t + ((t - 200) >> 5);
        }
        EXPECT_EQ(c.Values()[100], t) << (colour ? "colour" : "mono");
    }
}

TEST(Converters, DefectsTakeTheMeanOfTheirGoodNeighbours) {
    Converter c(20, 64, 32);
    c.settings.CrosstalkCorrection = 0;
    // The factor 4 cancels the shift to 8 bits, so output pixel (x, y) reads x + 2 * y exactly.
    // The largest raw value is 500, well inside ten bits.
    for (uint32_t y = 0; y < 32; ++y)
        for (uint32_t x = 0; x < 64; ++x) c.Raw(x, y) = static_cast<uint16_t>(4 * (x + 2 * y));
    c.Defect(0, 0);    // corner: two neighbours inside
    c.Defect(20, 10);  // two adjacent defects exclude each other
    c.Defect(21, 10);
    c.defects.push_back((c.OriginX() - 1) | (c.OriginY() + 5) << 16);  // left of the window
    c.defects.push_back((c.OriginX() + 5) | (c.OriginY() - 1) << 16);  // above it
    auto out = c.Mono8();
    auto at = [&](uint32_t x, uint32_t y) { return static_cast<int>(out[y * 64 + x]); };
    auto v = [](uint32_t x, uint32_t y) { return static_cast<int>(x + 2 * y); };
    EXPECT_EQ(at(0, 0), (v(1, 0) + v(0, 1)) / 2);
    // (39 + 38 + 42) / 3 = 39; counting the other defect's 41 as a fourth neighbour would give 40.
    EXPECT_EQ(at(20, 10), (v(19, 10) + v(20, 9) + v(20, 11)) / 3);
    EXPECT_EQ(at(21, 10), (v(22, 10) + v(21, 9) + v(21, 11)) / 3);
    // Pixel (63, 4) lies just before (0, 5) in memory. An entry one column left of the window, if
    // not skipped, would land on it.
    EXPECT_EQ(at(63, 4), v(63, 4)) << "entries outside the window change nothing";
    EXPECT_EQ(at(5, 0), v(5, 0));
}

TEST(Converters, DefectEchoThirtyTwoOrSixtyFourColumnsRight) {
    struct Case {
        uint32_t column;
        // The echo lies 32 columns right of the defect, or 64 for the defect at column 930.
        // Defects from column 960 on have none, even where 32 columns further right is still
        // inside the row.
        int echoColumn;  // -1: no echo
    } cases[] = {{100, 132}, {930, 994}, {960, -1}, {990, -1}, {991, -1}, {1000, -1}};
    for (const auto& k : cases) {
        Converter c(20, 1024, 16);
        c.Fill(400);
        c.Raw(k.column, 5) = 1000;
        if (k.echoColumn >= 0) c.Raw(k.echoColumn, 5) = 1000;
        for (uint32_t x = 0; x < 1024; ++x) {
            if (x != k.column && static_cast<int>(x) != k.echoColumn) {
                ASSERT_EQ(c.Raw(x, 5), 400);
            }
        }
        c.Defect(k.column, 5);
        auto out = c.Mono8();
        // With defect and echo both raised to 1000, the defect must come out as its neighbours'
        // 400, which is 100 in 8 bits.
        EXPECT_EQ(out[5 * 1024 + k.column], 100) << k.column;
        for (uint32_t x = k.column + 1; x < 1024; ++x) c.Raw(x, 5) = 1000;  // any echo would be seen
        auto bright = c.Mono8();
        int corrected = -1;
        // Everything right of the defect is now 1000, or 250 in 8 bits, while the rows above and
        // below hold 400. A corrected pixel takes in those rows and drops below 250, which gives
        // away its column.
        for (uint32_t x = k.column + 1; x < 1024; ++x)
            if (bright[5 * 1024 + x] != 250) corrected = static_cast<int>(x);
        EXPECT_EQ(corrected, k.echoColumn) << "defect at " << k.column;
    }
}

TEST(Converters, BayerDefectRuleKeepsToTheSameColour) {
    struct Case {
        uint32_t kind;
        // Offsets of the neighbours averaged on a colour sensor: two pixels away along row and
        // column for kind 20, the diagonal ones for kind 22.
        std::vector<std::pair<int, int>> neighbours;
    } cases[] = {
        {20, {{-2, 0}, {2, 0}, {0, -2}, {0, 2}}},
        {22, {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}}},
    };
    for (const auto& k : cases) {
        Converter c(k.kind, 32, 32);
        c.settings.ColorSensor = 1;
        c.Fill(0);
        int sum = 0;
        for (auto [dx, dy] : k.neighbours) {
            // Each neighbour gets a different multiple of 4, so a missing or wrong one shifts the
            // mean and the division to 8 bits loses nothing. Both kinds come to 500 / 4 = 125; all
            // other pixels are 0.
            c.Raw(10 + dx, 10 + dy) = static_cast<uint16_t>(100 + 40 * (dx + 3 * dy + 10));
            sum += c.Raw(10 + dx, 10 + dy) >> 2;
        }
        c.Raw(10, 10) = 1023;
        c.Defect(10, 10);
        EXPECT_EQ(c.Raw8()[10 * 32 + 10], sum / 4) << "kind " << k.kind;
    }
}

TEST(Converters, EdgeEnhancementSharpensSinglePixelsAndLeavesFlatAreas) {
    Converter c(21, 16, 16);
    c.settings.EdgeEnhancement = 1;
    c.Fill(400);
    auto flat = c.Mono8();
    EXPECT_TRUE(std::all_of(flat.begin(), flat.end(), [](uint8_t v) { return v == 100; }));
    c.Fill(0);
    c.Raw(5, 5) = 400;
    auto spot = c.Mono8();
    // The pixel's own 100 plus the sharpened difference (4 * 400) >> 2 = 400, which is another 100
    // in 8 bits. The difference at its neighbours is negative and they stay at 0.
    EXPECT_EQ(spot[5 * 16 + 5], 200);
    EXPECT_EQ(spot[4 * 16 + 5], 0);
    EXPECT_EQ(spot[5 * 16 + 6], 0);
    // The border keeps its values.
    c.Raw(0, 5) = 400;
    // Sharpened like an inner pixel it would come out brighter than its plain 100.
    EXPECT_EQ(c.Mono8()[5 * 16], 100);
    // 16 bits: the sharpened 10-bit difference on top of the value.
    c.Raw(0, 5) = 0;
    auto spot16 = c.Mono16();
    // 400 * 64 + 400 * 64 = 51200, still inside 16 bits.
    EXPECT_EQ(spot16[5 * 16 + 5], ((4 * 400) >> 2) * 64 + (400 << 6));
    // Kinds 22 and 23 have no edge enhancement.
    Converter d(22, 16, 16);
    d.settings.EdgeEnhancement = 1;
    d.Fill(0);
    d.Raw(5, 5) = 400;
    EXPECT_EQ(d.Mono8()[5 * 16 + 5], 100);
}

TEST(Converters, ReducedLiveFrameIsShownRowByRowTwiceExceptInPlayback) {
    Converter c(21, 32, 16);
    // Only the first 8 of the 16 raw rows are filled; the rest stay 0 from the constructor.
    c.settings.LiveResokutionMode = 2;
    // 8 processed rows, row i holding 10 * i.
    for (uint32_t i = 0; i < 8; ++i)
        for (uint32_t x = 0; x < 32; ++x) c.Raw(x, i) = static_cast<uint16_t>(40 * i);
    auto out = c.Mono8();
    // Output rows 2 and 3 both show processed row 1, value 10, and rows 14 and 15 show row 7,
    // value 70.
    for (uint32_t y = 0; y < 16; ++y) ASSERT_EQ(out[y * 32 + 7], 10 * (y / 2)) << y;

    c.settings.CameraState = kPlaybackCameraState;
    auto full = c.Mono8();
    for (uint32_t y = 0; y < 8; ++y) ASSERT_EQ(full[y * 32 + 7], 10 * y) << y;
    // Row 8 was never filled, so a 0 here shows that playback takes the raw rows one to one.
    EXPECT_EQ(full[8 * 32 + 7], 0);
}

TEST(Converters, OrientationWritesThroughTheWorkBufferUnlessItIsTheIdentity) {
    Converter c(21, 32, 16);
    // 7 is odd and there are only 512 pixels, so all values differ and a single misplaced pixel
    // fails the comparison.
    for (size_t i = 0; i < c.raw.size(); ++i) c.raw[i] = static_cast<uint16_t>((i * 7) & 1023);
    auto straight = c.Mono16();
    c.settings.ImageProcessMode = ORIENT_NONE_ALT;
    EXPECT_EQ(c.Mono16(), straight);
    c.settings.ImageProcessMode = ORIENT_ROTATE90;
    // The turned frame is 16 wide and 32 high and holds as many pixels as the straight one, so the
    // converter's output buffer has the right size for both.
    std::vector<uint16_t> turned(straight.size());
    OrientImage(ORIENT_ROTATE90, 32, 16, straight.data(), turned.data(), 16);
    EXPECT_EQ(c.Mono16(), turned);
}

}  // namespace
