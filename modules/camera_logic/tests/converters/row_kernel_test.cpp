// The fast paths of the frame converters against their reference paths, on
// random frames of odd sizes: the unpacking along every path the processor
// offers against the byte-wise unpacking, and the per-frame row kernels
// (portable and SIMD) against the per-pixel level and crosstalk stages, for
// every kind, correction switch, gain source and output mapping.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "modules/camera_logic/frame_pipeline.h"
#include "modules/camera_logic/pixel_unpack.h"
#include "modules/camera_logic/tone_lut.h"

namespace {

TEST(RowKernels, EveryUnpackPathMatchesTheBytewiseUnpacking) {
    std::mt19937 rng(7);
    const UnpackPath paths[] = {UnpackPath::Portable, UnpackPath::Ssse3, UnpackPath::Avx2};
    // Counts around the step sizes; streams cut short of the count, exact,
    // and with bytes to spare.
    for (size_t count : {1u, 3u, 4u, 7u, 8u, 15u, 17u, 31u, 33u, 63u, 101u, 1021u}) {
        for (int cut : {-7, -1, 0, 3, 40}) {
            const size_t bytes = static_cast<size_t>(std::max<int64_t>(0, int64_t(PackedBytes10(count + 3)) + cut));
            std::vector<uint8_t> stream(bytes);
            for (auto& b : stream) b = static_cast<uint8_t>(rng());
            for (size_t room : {count, count + 3, count + 9}) {
                std::vector<uint16_t> want(room + 4, 0xABCD);
                const size_t n = UnpackPixels10With(UnpackPath::Bytewise, stream, count,
                                                    std::span<uint16_t>(want).first(room));
                for (UnpackPath path : paths) {
                    if (!UnpackPathAvailable(path)) continue;
                    std::vector<uint16_t> got(room + 4, 0xABCD);
                    EXPECT_EQ(UnpackPixels10With(path, stream, count, std::span<uint16_t>(got).first(room)), n);
                    EXPECT_EQ(got, want) << "path " << int(path) << " count " << count << " cut " << cut;
                }
                std::vector<uint16_t> fastest(room + 4, 0xABCD);
                EXPECT_EQ(UnpackPixels10(stream, count, std::span<uint16_t>(fastest).first(room)), n);
                EXPECT_EQ(fastest, want);
            }
        }
    }
}

// One frame's converter inputs with random tables.
struct RandomFrame {
    RandomFrame(uint32_t kind, uint32_t w, uint32_t h, std::mt19937& rng) : width(w), height(h) {
        auto fill = [&rng](auto& v, uint32_t lo, uint32_t hi) {
            std::uniform_int_distribution<uint32_t> d(lo, hi);
            for (auto& e : v) e = static_cast<std::remove_reference_t<decltype(e)>>(d(rng));
        };
        raw.resize(size_t{w} * h);
        fill(raw, 0, 1023);
        // A few raw values above ten bits, as a corrupt stream may give.
        for (int i = 0; i < 5; ++i) raw[rng() % raw.size()] = static_cast<uint16_t>(rng());
        shading.resize(kSensorTableEntries);
        fill(shading, 0, 120);
        for (int i = 0; i < 200; ++i) shading[rng() % shading.size()] = static_cast<uint16_t>(rng());
        pixelGain.resize(kSensorTableEntries);
        fill(pixelGain, 300, 900);
        // Every 211th sensor entry: a gain of 2^15 and above over a black
        // level far above any raw value, a product that needs 64 bits (the
        // rows holding one must not take the 32-bit steps).
        for (size_t i = 0; i < pixelGain.size(); i += 211) {
            pixelGain[i] = static_cast<uint16_t>(0x8000 | rng());
            shading[i] = static_cast<uint16_t>(0xFFFF - rng() % 64);
        }
        reference.resize(kSensorTableEntries);
        fill(reference, 400, 1200);
        tone8.resize(kToneEntries);
        fill(tone8, 0, 255);
        tone10.resize(kToneEntries);
        fill(tone10, 0, 65535);
        std::fill(std::begin(unity), std::end(unity), uint16_t{512});
        std::fill(std::begin(kindGains), std::end(kindGains), uint16_t{712});
        work.Allocate();
        ctx.kind = kind;
        ctx.settings = &settings;
        ctx.shading = shading.data();
        ctx.pixelGain = pixelGain.data();
        ctx.referenceGain = reference.data();
        ctx.unityGains = unity;
        ctx.kindGains = kindGains;
        ctx.toneTable8 = tone8.data();
        ctx.toneTable10 = tone10.data();
        ctx.work = &work;
        if (kind == 33 || kind == 34) {
            ctx.originX = (1024 - w) / 2;
            ctx.originY = (1024 - h) / 3;
        }
    }
    // Converts a copy of the raw frame; returns the output and the raw
    // frame as the converter left it (the crosstalk stage writes it back).
    template <class Pixel>
    std::pair<std::vector<Pixel>, std::vector<uint16_t>> Run(PipelineRoute route, OutputMapping mapping) {
        std::vector<uint16_t> r = raw;
        std::vector<Pixel> out(raw.size(), 0x5A);
        RunFramePipelineAlong(route, ctx, width, height, r.data(), out.data(), mapping);
        return {out, r};
    }

    uint32_t width, height;
    std::vector<uint16_t> raw, shading, pixelGain, reference, tone10;
    std::vector<uint8_t> tone8;
    uint16_t unity[64], kindGains[64];
    CameraSettings settings;
    ConverterWorkBuffers work;
    ConverterContext ctx;
};

TEST(RowKernels, EveryRowKernelMatchesThePerPixelStages) {
    std::mt19937 rng(11);
    enum Gains { Unity, Narrow, Wide };
    struct Case {
        uint32_t black, gain, pixelGain, kindDefault, crosstalk;
        Gains channels;
        uint32_t rowStep;
    };
    const Case cases[] = {
        {0, 0, 0, 0, 0, Unity, 0}, {1, 0, 0, 0, 0, Unity, 0},  {0, 0, 0, 1, 0, Unity, 0},
        {0, 1, 0, 0, 0, Narrow, 0}, {1, 1, 0, 0, 1, Narrow, 0}, {1, 1, 0, 0, 1, Wide, 0},
        {1, 1, 1, 0, 0, Narrow, 0}, {1, 1, 1, 0, 1, Narrow, 2}, {0, 1, 0, 0, 1, Unity, 0},
        {1, 0, 0, 1, 1, Unity, 4}, {1, 1, 0, 0, 0, Wide, 0},
    };
    const OutputMapping mappings[] = {OutputMapping::Shift8, OutputMapping::Shift16, OutputMapping::Tone8,
                                      OutputMapping::Tone10};
    struct Size {
        uint32_t w, h;
    };
    const Size sizes[] = {{1, 1}, {7, 5}, {65, 3}, {97, 9}, {333, 7}, {1024, 4}};
    for (uint32_t kind : {20u, 21u, 22u, 23u, 33u, 34u}) {
        for (const Size& size : sizes) {
            if ((kind == 22 || kind == 23) && size.w > 512) continue;
            RandomFrame f(kind, size.w, size.h, rng);
            for (const Case& c : cases) {
                f.settings.BlackLevelCorrection = c.black;
                f.settings.GainCorrection = c.gain;
                f.settings.PixelGain = c.pixelGain;
                f.settings.KindDefaultGains = c.kindDefault;
                f.settings.CrosstalkCorrection = c.crosstalk;
                f.settings.LiveResokutionMode = c.rowStep;
                for (int i = 0; i < 64; ++i)
                    f.settings.ChannelGain[i] = c.channels == Unity    ? 512
                                                : c.channels == Narrow ? static_cast<uint16_t>(300 + rng() % 900)
                                                                       : static_cast<uint16_t>(rng());
                for (uint32_t colour : {0u, 1u}) {
                    f.settings.ColorSensor = colour;
                    for (OutputMapping m : mappings) {
                        SCOPED_TRACE(testing::Message() << "kind " << kind << " " << size.w << "x" << size.h
                                                        << " case " << (&c - cases) << " colour " << colour
                                                        << " mapping " << int(m));
                        const bool eight = m == OutputMapping::Shift8 || m == OutputMapping::Tone8;
                        for (PipelineRoute route : {PipelineRoute::RowKernels, PipelineRoute::RowKernelsSimd}) {
                            if (eight) {
                                EXPECT_EQ(f.Run<uint8_t>(route, m), f.Run<uint8_t>(PipelineRoute::General, m));
                            } else {
                                EXPECT_EQ(f.Run<uint16_t>(route, m), f.Run<uint16_t>(PipelineRoute::General, m));
                            }
                        }
                    }
                }
            }
        }
    }
}

// The row kernels hold a row in buffers of the largest frame side: a frame
// wider or higher than that, or empty, is refused along every route, the
// output and the raw frame left as they were.
TEST(RowKernels, FramesOutsideTheLargestSideAreLeftAlongEveryRoute) {
    std::mt19937 rng(13);
    struct Size {
        uint32_t w, h;
    };
    for (const Size size : {Size{kMaxFrameSide + 1, 2}, Size{2 * kMaxFrameSide, 1}, Size{96, kMaxFrameSide + 1}}) {
        RandomFrame f(20, size.w, size.h, rng);
        f.settings.BlackLevelCorrection = 1;
        f.settings.CrosstalkCorrection = 1;
        for (uint32_t colour : {0u, 1u}) {
            f.settings.ColorSensor = colour;
            for (PipelineRoute route : {PipelineRoute::General, PipelineRoute::RowKernels, PipelineRoute::RowKernelsSimd}) {
                SCOPED_TRACE(testing::Message() << size.w << "x" << size.h << " colour " << colour << " route "
                                                << int(route));
                const auto [out16, raw16] = f.Run<uint16_t>(route, OutputMapping::Shift16);
                EXPECT_EQ(out16, std::vector<uint16_t>(f.raw.size(), 0x5A));
                EXPECT_EQ(raw16, f.raw);
                const auto [out8, raw8] = f.Run<uint8_t>(route, OutputMapping::Tone8);
                EXPECT_EQ(out8, std::vector<uint8_t>(f.raw.size(), 0x5A));
                EXPECT_EQ(raw8, f.raw);
            }
        }
    }
    // An empty frame (the output buffer has room for one pixel).
    RandomFrame f(20, 1, 1, rng);
    for (PipelineRoute route : {PipelineRoute::General, PipelineRoute::RowKernels, PipelineRoute::RowKernelsSimd}) {
        std::vector<uint16_t> r = f.raw;
        std::vector<uint16_t> out(1, 0x5A);
        RunFramePipelineAlong(route, f.ctx, 0, 1, r.data(), out.data(), OutputMapping::Shift16);
        RunFramePipelineAlong(route, f.ctx, 1, 0, r.data(), out.data(), OutputMapping::Shift16);
        EXPECT_EQ(out[0], 0x5A);
        EXPECT_EQ(r, f.raw);
    }
}

}  // namespace
