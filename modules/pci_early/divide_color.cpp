/*
 * Keeps four coefficient matrices in the module state and runs a filter over the image buffer that
 * all boards share. Matrices come in from the caller or from a file and go out the same two ways;
 * the filter reads them afresh at each run, so a change counts from the next run. A new module
 * state holds only zeros, which give the filter a divisor of 0, so matrices must be set or loaded
 * before it changes a sample.
 */
#include "modules/pci_early/divide_color.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "modules/pci_early/early_module.h"
#include "platform/replace_file.h"

namespace early {

namespace {
constexpr size_t kMatrixBytes = 9 * sizeof(int32_t);
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
}  // namespace

// A null pointer leaves its matrix as it was, so one matrix can be replaced alone; any other must
// point to nine values.
void SetDivideColorMatrix(const int32_t* m1, const int32_t* m2, const int32_t* m3, const int32_t* m4) {
    const int32_t* in[4] = {m1, m2, m3, m4};
    for (int i = 0; i < 4; ++i)
        if (in[i]) std::memcpy(Module().divideMatrices[i], in[i], kMatrixBytes);
}

void GetDivideColorMatrix(int32_t* m1, int32_t* m2, int32_t* m3, int32_t* m4) {
    int32_t* out[4] = {m1, m2, m3, m4};
    for (int i = 0; i < 4; ++i)
        if (out[i]) std::memcpy(out[i], Module().divideMatrices[i], kMatrixBytes);
}

int LoadDivideColorMatrix(const char* path) {
    auto& m = Module().divideMatrices;
    std::unique_ptr<std::FILE, FileCloser> file(path ? std::fopen(path, "rb") : nullptr);
    if (!file) {
        // The pass-through filter.
        std::memset(m, 0, sizeof m);
        // Index 4 is the centre of the matrix: with 1 there and 0 beside it the divisor is 1 and
        // each sample comes out unchanged.
        m[0][4] = 1;
        for (int i = 1; i < 4; ++i) std::memcpy(m[i], m[0], kMatrixBytes);
        return 0;
    }
    for (auto& matrix : m) {
        uint8_t bytes[kMatrixBytes];
        const size_t n = std::fread(bytes, 1, sizeof bytes, file.get());
        for (size_t k = 0; k < 9; ++k) {
            // Only whole values are taken: a 42-byte file fills the first matrix, gives the second
            // one value from its last 6 bytes, and leaves the others alone.
            if (4 * k + 4 > n) break;  // a short file leaves the rest as it was
            matrix[k] = static_cast<int32_t>(uint32_t{bytes[4 * k]} | uint32_t{bytes[4 * k + 1]} << 8 |
                                             uint32_t{bytes[4 * k + 2]} << 16 | uint32_t{bytes[4 * k + 3]} << 24);
        }
    }
    return 0;
}

int SaveDivideColorMatrix(const char* path) {
    if (!path) return 0;
    std::vector<uint8_t> bytes;
    for (const auto& matrix : Module().divideMatrices)
        for (int32_t v : matrix)
            for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
    kdx::ReplaceFileContents(path, bytes.data(), bytes.size());
    return 0;
}

int DivideColor(int width, int height) {
    EarlyModule& m = Module();
    const int64_t a = m.divideMatrices[0][1], c = m.divideMatrices[0][4];
    // Dividing by the sum of the three taps keeps flat areas at their level. With a = 1 and c = 2,
    // d is 4, and the samples 10, 20, 50 give (60 * 1 + 20 * 2) / 4 = 25 in the middle.
    const int64_t d = c + 2 * a;
    if (d == 0 || width < 1 || height < 1 || int64_t{width} * height > kImageBufferBytes || m.image.memory.empty())
        return 0;
    uint8_t* image = m.image.memory.data();
    // Results go to a separate buffer because each sample needs its left neighbour unfiltered; the
    // end samples have one neighbour only and are copied.
    std::vector<uint8_t> work(size_t(width) * height);
    for (int y = 0; y < height; ++y) {
        const uint8_t* in = image + size_t(y) * width;
        uint8_t* out = work.data() + size_t(y) * width;
        out[0] = in[0];
        out[width - 1] = in[width - 1];
        for (int x = 1; x < width - 1; ++x)
            out[x] = static_cast<uint8_t>(std::clamp<int64_t>(((in[x - 1] + in[x + 1]) * a + in[x] * c) / d, 0, 255));
    }
    std::memcpy(image, work.data(), work.size());
    return width * height;
}

}  // namespace early
