// The fast paths of the colour converters against their per-pixel
// reference, on random frames of odd sizes: the mosaic row kernels
// (portable and SIMD) and the demosaic rows, for every kind, correction
// switch, gain source, colour contrast, edge level and colour matrix, both
// output depths; and the demosaic rows alone on mosaics with values above
// ten bits.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "modules/camera_logic/colour_converters.h"
#include "modules/camera_logic/colour_converters_demosaic.h"
#include "modules/camera_logic/tone_lut.h"

namespace {

template <class T>
void FillRandom(std::vector<T>& v, std::mt19937& rng, uint32_t lo, uint32_t hi) {
    std::uniform_int_distribution<uint32_t> d(lo, hi);
    for (auto& e : v) e = static_cast<T>(d(rng));
}

// One colour camera's converter inputs with random tables and defects.
struct RandomColourFrame {
    RandomColourFrame(uint32_t kind, uint32_t w, uint32_t h, std::mt19937& rng) : width(w), height(h) {
        raw.resize(size_t{w} * h);
        FillRandom(raw, rng, 0, 1023);
        // A few raw values above ten bits, as a corrupt stream may give.
        for (int i = 0; i < 5; ++i) raw[rng() % raw.size()] = static_cast<uint16_t>(rng());
        shading.resize(kSensorTableEntries);
        FillRandom(shading, rng, 0, 120);
        for (int i = 0; i < 200; ++i) shading[rng() % shading.size()] = static_cast<uint16_t>(rng());
        pixelGain.resize(kSensorTableEntries);
        FillRandom(pixelGain, rng, 300, 900);
        // Every 211th sensor entry: a gain of 2^15 and above over a black
        // level far above any raw value, a product that needs 64 bits (the
        // rows holding one must not take the 32-bit steps).
        for (size_t i = 0; i < pixelGain.size(); i += 211) {
            pixelGain[i] = static_cast<uint16_t>(0x8000 | rng());
            shading[i] = static_cast<uint16_t>(0xFFFF - rng() % 64);
        }
        reference.resize(kSensorTableEntries);
        FillRandom(reference, rng, 400, 1200);
        for (int c = 0; c < 3; ++c) {
            tone8[c].resize(kToneEntries);
            FillRandom(tone8[c], rng, 0, 255);
            tone10[c].resize(kToneEntries);
            FillRandom(tone10[c], rng, 0, 65535);
        }
        for (int i = 0; i < 40; ++i) defects.push_back((rng() % 1024) | (rng() % 1024) << 16);
        std::sort(defects.begin(), defects.end());
        std::fill(std::begin(unity), std::end(unity), uint16_t{512});
        std::fill(std::begin(kindGains), std::end(kindGains), uint16_t{712});
        work.Allocate();
        settings.ColorSensor = 1;
        cc.base.kind = kind;
        cc.base.settings = &settings;
        cc.base.shading = shading.data();
        cc.base.pixelGain = pixelGain.data();
        cc.base.referenceGain = reference.data();
        cc.base.unityGains = unity;
        cc.base.kindGains = kindGains;
        cc.base.defects = defects.data();
        cc.base.defectCount = static_cast<uint32_t>(defects.size());
        cc.base.work = &work;
        for (int c = 0; c < 3; ++c) {
            cc.toneTable8[c] = tone8[c].data();
            cc.toneTable10[c] = tone10[c].data();
        }
        if (kind == 33 || kind == 34) {
            cc.base.originX = (1024 - w) / 2;
            cc.base.originY = (1024 - h) / 3;
        }
    }
    // Converts a copy of the raw frame; returns the output and the mosaic
    // as the converter left it.
    template <class Pixel>
    std::pair<std::vector<Pixel>, std::vector<uint16_t>> Run(PipelineRoute route) {
        std::vector<uint16_t> r = raw;
        std::vector<Pixel> out(raw.size() * 3, 0x5A);
        if constexpr (sizeof(Pixel) == 1)
            ConvertColor8Along(route, cc, width, height, r.data(), out.data());
        else
            ConvertColor16Along(route, cc, width, height, r.data(), out.data());
        return {out, r};
    }

    uint32_t width, height;
    std::vector<uint16_t> raw, shading, pixelGain, reference;
    std::vector<uint8_t> tone8[3];
    std::vector<uint16_t> tone10[3];
    std::vector<uint32_t> defects;
    uint16_t unity[64], kindGains[64];
    CameraSettings settings;
    ConverterWorkBuffers work;
    ColourConverterContext cc;
};

TEST(ColourRoutes, EveryRouteMatchesThePerPixelStages) {
    std::mt19937 rng(23);
    struct Case {
        uint32_t black, gain, pixelGain, kindDefault, crosstalk, wideGains, rowStep, defects;
    };
    const Case cases[] = {
        {0, 0, 0, 0, 0, 0, 0, 0}, {1, 0, 0, 0, 0, 0, 0, 1}, {0, 0, 0, 1, 1, 0, 0, 0}, {1, 1, 0, 0, 1, 0, 0, 1},
        {1, 1, 0, 0, 1, 1, 0, 0}, {1, 1, 1, 0, 0, 0, 2, 1}, {1, 1, 1, 0, 1, 0, 0, 0}, {0, 1, 0, 0, 0, 0, 4, 0},
    };
    // Colour contrast, edge level, colour matrix.
    struct Stage {
        uint32_t chroma, edge, matrix;
    };
    const Stage stages[] = {{0, 0, 0}, {3, 0, 1}, {7, 1, 0}, {0, 2, 1}, {40, 3, 0}};
    struct Size {
        uint32_t w, h;
    };
    const Size sizes[] = {{1, 1}, {2, 2}, {3, 3}, {5, 4}, {17, 5}, {65, 3}, {97, 9}, {333, 7}, {1024, 4}};
    for (uint32_t kind : {20u, 21u, 22u, 23u, 33u, 34u}) {
        for (const Size& size : sizes) {
            if ((kind == 22 || kind == 23) && size.w > 512) continue;
            RandomColourFrame f(kind, size.w, size.h, rng);
            for (const Case& c : cases) {
                f.settings.BlackLevelCorrection = c.black;
                f.settings.GainCorrection = c.gain;
                f.settings.PixelGain = c.pixelGain;
                f.settings.KindDefaultGains = c.kindDefault;
                f.settings.CrosstalkCorrection = c.crosstalk;
                f.settings.LiveResokutionMode = c.rowStep;
                f.cc.base.defectCorrection = c.defects != 0;
                for (int i = 0; i < 64; ++i)
                    f.settings.ChannelGain[i] = c.wideGains ? static_cast<uint16_t>(rng())
                                                            : static_cast<uint16_t>(300 + rng() % 900);
                for (const Stage& st : stages) {
                    f.settings.ChromaMode = st.chroma;
                    f.settings.EdgeEnhancement = st.edge;
                    f.settings.ColorMatrixEnable = st.matrix;
                    for (int i = 0; i < 9; ++i) f.settings.ColorMatrix[i] = static_cast<int32_t>(rng() % 600);
                    SCOPED_TRACE(testing::Message() << "kind " << kind << " " << size.w << "x" << size.h << " case "
                                                    << (&c - cases) << " stage " << (&st - stages));
                    const auto want8 = f.Run<uint8_t>(PipelineRoute::General);
                    const auto want16 = f.Run<uint16_t>(PipelineRoute::General);
                    for (PipelineRoute route : {PipelineRoute::RowKernels, PipelineRoute::RowKernelsSimd}) {
                        EXPECT_EQ(f.Run<uint8_t>(route), want8) << "route " << int(route);
                        EXPECT_EQ(f.Run<uint16_t>(route), want16) << "route " << int(route);
                    }
                }
            }
        }
    }
}

// Mosaic values up to 65535 (the converters limit theirs to ten bits, the
// demosaic itself does not): the sums and the tone-table limits must hold.
TEST(ColourRoutes, DemosaicRowsMatchThePerPixelRulesOnSixteenBitMosaics) {
    std::mt19937 rng(5);
    std::vector<uint8_t> t8[3];
    std::vector<uint16_t> t16[3];
    for (int c = 0; c < 3; ++c) {
        t8[c].resize(kToneEntries);
        FillRandom(t8[c], rng, 0, 255);
        t16[c].resize(kToneEntries);
        FillRandom(t16[c], rng, 0, 65535);
    }
    const ColourToneTables<uint8_t> tones8{t8[0].data(), t8[1].data(), t8[2].data()};
    const ColourToneTables<uint16_t> tones16{t16[0].data(), t16[1].data(), t16[2].data()};
    // Rows wider than the converters' frames take the per-pixel rules.
    for (uint32_t width : {3u, 4u, 9u, 10u, 11u, 18u, 19u, 31u, 1023u, 1024u, 1100u}) {
        for (uint32_t maxValue : {1023u, 2500u, 65535u}) {
            const uint32_t rows = 5;
            std::vector<uint16_t> mosaic(size_t{width} * rows);
            FillRandom(mosaic, rng, 0, maxValue);
            for (BayerLayout layout : {BayerLayout::GreenFirst, BayerLayout::RedFirst}) {
                for (uint32_t chroma : {0u, 3u, 9u}) {
                    SCOPED_TRACE(testing::Message() << "width " << width << " max " << maxValue << " layout "
                                                    << int(layout) << " chroma " << chroma);
                    std::vector<uint8_t> want8(mosaic.size() * 3), got8(want8.size());
                    std::vector<uint16_t> want16(mosaic.size() * 3), got16(want16.size());
                    DemosaicToTones(mosaic.data(), width, rows, layout, chroma, tones8, want8.data(),
                                    DemosaicRowPath::PerPixel);
                    DemosaicToTones(mosaic.data(), width, rows, layout, chroma, tones16, want16.data(),
                                    DemosaicRowPath::PerPixel);
                    for (DemosaicRowPath path : {DemosaicRowPath::Rows, DemosaicRowPath::RowsSimd}) {
                        DemosaicToTones(mosaic.data(), width, rows, layout, chroma, tones8, got8.data(), path);
                        DemosaicToTones(mosaic.data(), width, rows, layout, chroma, tones16, got16.data(), path);
                        EXPECT_EQ(got8, want8) << "path " << int(path);
                        EXPECT_EQ(got16, want16) << "path " << int(path);
                    }
                }
            }
        }
    }
}

}  // namespace
