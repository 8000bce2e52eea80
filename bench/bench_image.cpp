// Image core hot paths on 1024 x 1024 frames: Bayer demosaic, the 16-bit to
// 8-bit conversion, display copies with and without look-up tables, and the
// orientation workers of the camera modules.
//
// Peers run in the same program so every figure reads as a ratio: memcpy
// and a read + write pass (the memory limit), a plain table loop, and,
// when built with OpenCV (KDX_BENCH_OPENCV), its bilinear Bayer conversion
// and cv::LUT. The product never links OpenCV.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#ifdef KDX_BENCH_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

#include "camera_control/image/image_data.h"
#ifdef KDX_BENCH_ONE_THREAD
#include "camera_control/image/bayer_demosaic.h"
#endif
#include "camera_control/tests/image/image_test_support.h"
#include "image_core/orientation.h"

namespace {

constexpr int kSide = 1024;

// The image object as the image tests see it: demosaic and 16-bit flag
// open, and a picture description of a given size and bit count.
using BenchImage = TestImage;

// --- Peers ---

// Copies a 1024 x 1024 frame of `bytes` bytes a pixel.
void BM_PeerMemcpy(benchmark::State& state) {
    const size_t bytes = size_t{kSide} * kSide * static_cast<size_t>(state.range(0));
    std::vector<uint8_t> src(bytes, 1), dst(bytes);
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data(), bytes);
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}
BENCHMARK(BM_PeerMemcpy)->Arg(1)->Arg(2)->Arg(6)->Unit(benchmark::kMicrosecond);

// The memory limit of the 16-bit to 8-bit step: read 16-bit samples, write
// as many bytes (a cast, which the compiler turns into a pack).
void BM_PeerReadWrite16to8(benchmark::State& state) {
    const size_t samples = size_t{kSide} * kSide * static_cast<size_t>(state.range(0) / 8);
    std::vector<uint16_t> src(samples, 7);
    std::vector<uint8_t> dst(samples);
    for (auto _ : state) {
        const uint16_t* __restrict in = src.data();
        uint8_t* __restrict out = dst.data();
        for (size_t i = 0; i < samples; ++i) out[i] = static_cast<uint8_t>(in[i]);
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(samples));
}
BENCHMARK(BM_PeerReadWrite16to8)->Arg(8)->Arg(24)->Unit(benchmark::kMicrosecond);

// A plain 16-bit table loop over the frame's samples (channels as arg).
void BM_PeerTable16(benchmark::State& state) {
    const size_t samples = size_t{kSide} * kSide * static_cast<size_t>(state.range(0));
    std::vector<uint16_t> src(samples), dst(samples), table(65536);
    for (size_t i = 0; i < samples; ++i) src[i] = static_cast<uint16_t>((i * 13) & 0xFFF);
    for (size_t i = 0; i < table.size(); ++i) table[i] = static_cast<uint16_t>(65535 - i);
    for (auto _ : state) {
        const uint16_t* __restrict in = src.data();
        uint16_t* __restrict out = dst.data();
        const uint16_t* __restrict t = table.data();
        for (size_t i = 0; i < samples; ++i) out[i] = t[in[i]];
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(samples) * 2);
}
BENCHMARK(BM_PeerTable16)->Arg(1)->Arg(3)->Unit(benchmark::kMicrosecond);

// A plain 8-bit table loop over the frame's bytes (channels as arg).
void BM_PeerTable8(benchmark::State& state) {
    const size_t samples = size_t{kSide} * kSide * static_cast<size_t>(state.range(0));
    std::vector<uint8_t> src(samples), dst(samples), table(256);
    for (size_t i = 0; i < samples; ++i) src[i] = static_cast<uint8_t>(i * 7);
    for (size_t i = 0; i < table.size(); ++i) table[i] = static_cast<uint8_t>(255 - i);
    for (auto _ : state) {
        const uint8_t* __restrict in = src.data();
        uint8_t* __restrict out = dst.data();
        const uint8_t* __restrict t = table.data();
        for (size_t i = 0; i < samples; ++i) out[i] = t[in[i]];
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(samples));
}
BENCHMARK(BM_PeerTable8)->Arg(1)->Arg(3)->Unit(benchmark::kMicrosecond);

#ifdef KDX_BENCH_OPENCV
// OpenCV's bilinear Bayer conversion on one thread and on its own pool;
// args: bytes a sample (1 or 2), threads (1, or 0 for OpenCV's default).
void BM_PeerOpenCvBayer(benchmark::State& state) {
    const int depth = state.range(0) == 1 ? CV_8UC1 : CV_16UC1;
    cv::Mat mosaic(kSide, kSide, depth), out;
    cv::randu(mosaic, 0, state.range(0) == 1 ? 255 : 1023);
    const int threads = cv::getNumThreads();
    cv::setNumThreads(static_cast<int>(state.range(1)) == 1 ? 1 : -1);
    for (auto _ : state) {
        cv::cvtColor(mosaic, out, cv::COLOR_BayerBG2BGR);
        benchmark::DoNotOptimize(out.data);
    }
    cv::setNumThreads(threads);
    state.SetBytesProcessed(int64_t(state.iterations()) * kSide * kSide * state.range(0));
}
BENCHMARK(BM_PeerOpenCvBayer)->Args({1, 1})->Args({1, 0})->Args({2, 1})->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PeerOpenCvLut(benchmark::State& state) {
    cv::Mat src(kSide, kSide, state.range(0) == 1 ? CV_8UC1 : CV_8UC3), out;
    cv::randu(src, 0, 255);
    cv::Mat table(1, 256, CV_8UC1);
    for (int i = 0; i < 256; ++i) table.at<uint8_t>(i) = static_cast<uint8_t>(255 - i);
    cv::setNumThreads(1);
    for (auto _ : state) {
        cv::LUT(src, table, out);
        benchmark::DoNotOptimize(out.data);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kSide * kSide * state.range(0));
}
BENCHMARK(BM_PeerOpenCvLut)->Arg(1)->Arg(3)->Unit(benchmark::kMicrosecond);
#endif

// --- The product ---

// The demosaic's inputs: a 1024 x 1024 mosaic of 8-bit or of 10-bit
// samples (in the top bits), identity tables, and the output frame.
template <class T>
struct DemosaicFrame {
    DemosaicFrame() : mosaic(size_t{kSide} * kSide), out(mosaic.size() * 3), table(sizeof(T) == 1 ? 256 : 1024) {
        for (size_t i = 0; i < mosaic.size(); ++i)
            mosaic[i] = sizeof(T) == 1 ? static_cast<T>(i * 31 + i / kSide) : static_cast<T>((i * 31 % 1024) << 6);
        for (size_t i = 0; i < table.size(); ++i) table[i] = static_cast<T>(i);
    }
    std::vector<T> mosaic, out, table;
};

// The demosaic cases, each run with and without row bands.
void DemosaicArgs8(benchmark::internal::Benchmark* b) {
    b->Args({0, 0, 0})->Args({0, 0, 1})->Args({5, 0, 1})->Args({5, 2, 1});
    b->Unit(benchmark::kMillisecond)->UseRealTime();
}
void DemosaicArgs16(benchmark::internal::Benchmark* b) {
    b->Args({0, 0})->Args({5, 2})->Unit(benchmark::kMillisecond)->UseRealTime();
}

// Bayer demosaic, 8-bit, identity tables: args sharpness, edge level,
// colour matrix (1) or none (0; the same work as OpenCV's bilinear).
void BM_Demosaic8(benchmark::State& state) {
    BenchImage image;
    if (state.range(2)) image.SetColorMatrix(300, 20, 24, 30, 290, 4, 6, 40, 302);
    DemosaicFrame<uint8_t> f;
    const int sharpness = static_cast<int>(state.range(0));
    const int edge = static_cast<int>(state.range(1));
    for (auto _ : state) {
        image.BayerToRGB8to24bit(20, sharpness, edge, kSide, kSide, f.mosaic.data(), f.out.data(), f.table.data(),
                                 f.table.data(), f.table.data());
        benchmark::DoNotOptimize(f.out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.mosaic.size()));
}
BENCHMARK(BM_Demosaic8)->Apply(DemosaicArgs8);

void BM_Demosaic16(benchmark::State& state) {
    BenchImage image;
    DemosaicFrame<uint16_t> f;
    const int sharpness = static_cast<int>(state.range(0));
    const int edge = static_cast<int>(state.range(1));
    for (auto _ : state) {
        image.BayerToRGB16to48bit(20, sharpness, edge, kSide, kSide, f.mosaic.data(), f.out.data(), 10, 0,
                                  f.table.data(), f.table.data(), f.table.data());
        benchmark::DoNotOptimize(f.out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.mosaic.size()) * 2);
}
BENCHMARK(BM_Demosaic16)->Apply(DemosaicArgs16);

#ifdef KDX_BENCH_ONE_THREAD
// The demosaic as above, on the calling thread alone (no row bands), to
// set beside OpenCV's bilinear conversion on one thread. Args as above.
constexpr int kBenchMatrix[9] = {300, 20, 24, 30, 290, 4, 6, 40, 302};

void BM_Demosaic8OneThread(benchmark::State& state) {
    DemosaicFrame<uint8_t> f;
    BayerWorkPlanes planes;
    const int* matrix = state.range(2) ? kBenchMatrix : nullptr;
    for (auto _ : state) {
        DemosaicBayer8Along(DemosaicRoute::FastSimd, 20, static_cast<int>(state.range(0)),
                            static_cast<int>(state.range(1)), kSide, kSide, f.mosaic.data(), f.out.data(),
                            f.table.data(), f.table.data(), f.table.data(), matrix, planes, 1);
        benchmark::DoNotOptimize(f.out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.mosaic.size()));
}
BENCHMARK(BM_Demosaic8OneThread)->Apply(DemosaicArgs8);

void BM_Demosaic16OneThread(benchmark::State& state) {
    DemosaicFrame<uint16_t> f;
    BayerWorkPlanes planes;
    for (auto _ : state) {
        DemosaicBayer16Along(DemosaicRoute::FastSimd, 20, static_cast<int>(state.range(0)),
                             static_cast<int>(state.range(1)), kSide, kSide, f.mosaic.data(), f.out.data(), 10, 0,
                             f.table.data(), f.table.data(), f.table.data(), nullptr, planes, 1);
        benchmark::DoNotOptimize(f.out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.mosaic.size()) * 2);
}
BENCHMARK(BM_Demosaic16OneThread)->Apply(DemosaicArgs16);
#endif

// A 1024 x 1024 picture with its 16-bit samples; arg: bit count 8 or 24.
void Prepare(BenchImage& image, int bitCount) {
    const int bytes = kSide * kSide * (bitCount / 8);
    image.Init(bytes);
    image.Describe(kSide, kSide, bitCount);
    uint16_t* deep = image.Get16BitImageBuff();
    BYTE* pixels = image.GetImageBuff();
    for (int i = 0; i < bytes; ++i) {
        deep[i] = static_cast<uint16_t>((i * 13) & 0xFFF);
        pixels[i] = static_cast<BYTE>(i * 7);
    }
    image.Set16BitFlag(1);
}

void BM_Convert16to8(benchmark::State& state) {
    BenchImage image;
    Prepare(image, static_cast<int>(state.range(0)));
    for (auto _ : state) {
        image.Convert16to8BitImage(4, 1);
        benchmark::DoNotOptimize(image.GetImageBuff());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * image.GetImageBufferSize());
}
BENCHMARK(BM_Convert16to8)->Arg(8)->Arg(24)->Unit(benchmark::kMicrosecond);

// Display copy of the 8-bit picture; args: bit count, use LUT.
void BM_WindowsImage(benchmark::State& state) {
    BenchImage image;
    Prepare(image, static_cast<int>(state.range(0)));
    image.SetUseLut(static_cast<int>(state.range(1)));
    image.SetLutContrast(20, 4);
    for (auto _ : state) benchmark::DoNotOptimize(image.GetWindowsImage());
    state.SetBytesProcessed(int64_t(state.iterations()) * image.GetImageBufferSize());
}
BENCHMARK(BM_WindowsImage)
    ->Args({8, 0})
    ->Args({8, 1})
    ->Args({24, 0})
    ->Args({24, 1})
    ->Unit(benchmark::kMicrosecond);

// Display copy of the 16-bit picture through 65536-level tables.
void BM_Windows16BitImage(benchmark::State& state) {
    BenchImage image;
    Prepare(image, static_cast<int>(state.range(0)));
    image.SetUseLut(static_cast<int>(state.range(1)));
    image.SetLutContrast(20, 4);
    image.SetLutGamma(0.8, 4);
    for (auto _ : state) benchmark::DoNotOptimize(image.GetWindows16BitImage());
    state.SetBytesProcessed(int64_t(state.iterations()) * image.Get16BitBufferSize());
}
BENCHMARK(BM_Windows16BitImage)
    ->Args({8, 0})
    ->Args({8, 1})
    ->Args({24, 1})
    ->Unit(benchmark::kMicrosecond);

// The camera modules' orientation workers; args: code, bits per pixel.
void BM_OrientImage(benchmark::State& state) {
    const int code = static_cast<int>(state.range(0));
    const int bits = static_cast<int>(state.range(1));
    const size_t bytes = size_t{kSide} * kSide * bits / 8;
    std::vector<uint8_t> src(bytes), dst(bytes);
    for (size_t i = 0; i < bytes; ++i) src[i] = static_cast<uint8_t>(i);
    for (auto _ : state) {
        OrientImage(code, kSide, kSide, src.data(), dst.data(), bits);
        benchmark::DoNotOptimize(dst.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}
BENCHMARK(BM_OrientImage)
    ->ArgsProduct({{1, 2, 4, 8, 9, 10, 12}, {8, 16, 24, 48}})
    ->Unit(benchmark::kMicrosecond);

// The image object's own row-by-row transforms, in place; arg: code.
void BM_GeometricConvertion(benchmark::State& state) {
    BenchImage image;
    Prepare(image, 24);
    image.Set16BitFlag(0);
    const int code = static_cast<int>(state.range(0));
    for (auto _ : state) {
        image.GeometricConvertion(code);
        benchmark::DoNotOptimize(image.GetImageBuff());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * image.GetImageBufferSize());
}
BENCHMARK(BM_GeometricConvertion)->Arg(1)->Arg(2)->Arg(8)->Unit(benchmark::kMillisecond);

}  // namespace
