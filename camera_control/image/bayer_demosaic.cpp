#include "camera_control/image/bayer_demosaic.h"

#include <algorithm>
#include <cstddef>

BayerPattern BayerPatternOf(int cameraType) {
    switch (cameraType) {
        case 20:
        case 34:
        case 42: return BayerPattern::RGGB;
        case 18:
        case 22: return BayerPattern::GRBG;
        default: return BayerPattern::None;
    }
}

namespace {

// The colour of a pixel's filter site. A G site lies in a row with R sites
// or in a row with B sites.
enum Site { kSiteR, kSiteGinR, kSiteGinB, kSiteB };

Site SiteOf(BayerPattern pattern, uint32_t x, uint32_t y) {
    const bool oddX = x & 1, oddY = y & 1;
    if (pattern == BayerPattern::RGGB)
        return !oddY ? (!oddX ? kSiteR : kSiteGinR) : (!oddX ? kSiteGinB : kSiteB);
    return !oddY ? (!oddX ? kSiteGinR : kSiteR) : (!oddX ? kSiteB : kSiteGinB);
}

// Mean of n samples with the fraction dropped.
inline int Mean(int sum, int n) {
    switch (n) {
        case 1: return sum;
        case 2: return sum >> 1;
        case 3: return sum / 3;
        case 4: return sum >> 2;
        default: return 0;
    }
}

template <class T>
struct Job {
    BayerPattern pattern;
    uint32_t w, h;
    const T* mosaic;
    T* out;
    const T* red;
    const T* green;
    const T* blue;
    int tableMax;   // last valid table index
    int maxValue;   // clamp of the sharpening, edge and matrix steps
    int sharpness;  // 3 ... 10, or 0 for none
};

template <class T>
inline T Look(const T* table, int v, int tableMax) {
    return table[v < tableMax ? v : tableMax];
}

template <class T>
inline void Emit(const Job<T>& job, T* o, int r, int g, int b, bool inner) {
    if (inner && job.sharpness) {
        // Each channel is pushed away from the others by 1 / (a - 1) of the
        // difference; a flat area stays as it is.
        const int a = job.sharpness;
        const int rs = (a * r - g) / (a - 1);
        const int bs = (a * b - g) / (a - 1);
        const int gs = (a * g - r - b) / (a - 2);
        r = std::clamp(rs, 0, job.maxValue);
        b = std::clamp(bs, 0, job.maxValue);
        g = std::clamp(gs, 0, job.maxValue);
    }
    o[0] = Look(job.blue, b, job.tableMax);
    o[1] = Look(job.green, g, job.tableMax);
    o[2] = Look(job.red, r, job.tableMax);
}

// Estimates of a border pixel: the neighbours of the inner rule as far as
// they lie inside the image, with the border exceptions of each pattern.
template <class T>
void EmitBorder(const Job<T>& job, uint32_t x, uint32_t y) {
    const int64_t w = job.w, h = job.h;
    const T* m = job.mosaic;
    auto sample = [&](int64_t xx, int64_t yy) { return int{m[yy * w + xx]}; };
    auto add = [&](int64_t xx, int64_t yy, int& sum, int& n) {
        if (xx >= 0 && yy >= 0 && xx < w && yy < h) {
            sum += sample(xx, yy);
            ++n;
        }
    };
    const int own = sample(x, y);
    int hs = 0, hn = 0, vs = 0, vn = 0, ds = 0, dn = 0;
    add(int64_t{x} - 1, y, hs, hn);
    add(int64_t{x} + 1, y, hs, hn);
    add(x, int64_t{y} - 1, vs, vn);
    add(x, int64_t{y} + 1, vs, vn);
    add(int64_t{x} - 1, int64_t{y} - 1, ds, dn);
    add(int64_t{x} + 1, int64_t{y} - 1, ds, dn);
    add(int64_t{x} - 1, int64_t{y} + 1, ds, dn);
    add(int64_t{x} + 1, int64_t{y} + 1, ds, dn);

    const Site site = SiteOf(job.pattern, x, y);
    int r = 0, g = 0, b = 0;
    switch (site) {
        case kSiteR:
            r = own;
            g = Mean(hs + vs, hn + vn);
            b = Mean(ds, dn);
            break;
        case kSiteB:
            b = own;
            g = Mean(hs + vs, hn + vn);
            r = Mean(ds, dn);
            break;
        case kSiteGinR:
            r = Mean(hs, hn);
            g = own;
            b = Mean(vs, vn);
            break;
        case kSiteGinB:
            r = Mean(vs, vn);
            g = own;
            b = Mean(hs, hn);
            break;
    }

    if (w >= 2 && h >= 2) {
        if (job.pattern == BayerPattern::RGGB) {
            if (x == w - 1 && y == 0 && site == kSiteGinR) g = (own + sample(w - 2, 1)) >> 1;
            if (x == w - 1 && y == h - 1 && site == kSiteB) g = (own + sample(w - 2, h - 2)) >> 1;
        } else if ((x == 0 || x == w - 1) && y >= 1 && y <= h - 2) {
            const int64_t xi = x == 0 ? 1 : w - 2;  // the inner side
            if (site == kSiteGinR || site == kSiteGinB)
                g = (own + sample(xi, int64_t{y} - 1) + sample(xi, int64_t{y} + 1)) / 3;
            else
                g = sample(xi, y);
        }
    }
    Emit(job, job.out + (size_t{y} * job.w + x) * 3, r, g, b, false);
}

// One inner pixel of a known site: all eight neighbours exist.
template <class T, Site S>
inline void EmitInner(const Job<T>& job, const T* row, const T* up, const T* down, uint32_t x,
                      T* o) {
    int r, g, b;
    if constexpr (S == kSiteR) {
        r = row[x];
        g = (up[x] + down[x] + row[x - 1] + row[x + 1]) >> 2;
        b = (up[x - 1] + up[x + 1] + down[x - 1] + down[x + 1]) >> 2;
    } else if constexpr (S == kSiteB) {
        b = row[x];
        g = (up[x] + down[x] + row[x - 1] + row[x + 1]) >> 2;
        r = (up[x - 1] + up[x + 1] + down[x - 1] + down[x + 1]) >> 2;
    } else if constexpr (S == kSiteGinR) {
        r = (row[x - 1] + row[x + 1]) >> 1;
        g = row[x];
        b = (up[x] + down[x]) >> 1;
    } else {
        r = (up[x] + down[x]) >> 1;
        g = row[x];
        b = (row[x - 1] + row[x + 1]) >> 1;
    }
    Emit(job, o, r, g, b, true);
}

// Inner columns 1 ... w - 2 of row y, two at a time: column 1 has site A,
// column 2 site B, and so on.
template <class T, Site A, Site B>
void InnerRow(const Job<T>& job, uint32_t y) {
    const T* row = job.mosaic + size_t{y} * job.w;
    const T* up = row - job.w;
    const T* down = row + job.w;
    T* o = job.out + size_t{y} * job.w * 3;
    const uint32_t last = job.w - 2;
    uint32_t x = 1;
    for (; x + 1 <= last; x += 2) {
        EmitInner<T, A>(job, row, up, down, x, o + size_t{x} * 3);
        EmitInner<T, B>(job, row, up, down, x + 1, o + size_t{x + 1} * 3);
    }
    if (x <= last) EmitInner<T, A>(job, row, up, down, x, o + size_t{x} * 3);
}

template <class T>
void Interpolate(const Job<T>& job) {
    const uint32_t w = job.w, h = job.h;
    // Inner rows: the site of every pixel follows from its place in the walk.
    if (w >= 3 && h >= 3) {
        for (uint32_t y = 1; y + 1 < h; ++y) {
            const bool odd = y & 1;
            if (job.pattern == BayerPattern::RGGB) {
                if (odd)
                    InnerRow<T, kSiteB, kSiteGinB>(job, y);
                else
                    InnerRow<T, kSiteGinR, kSiteR>(job, y);
            } else {
                if (odd)
                    InnerRow<T, kSiteGinB, kSiteB>(job, y);
                else
                    InnerRow<T, kSiteR, kSiteGinR>(job, y);
            }
        }
    }
    // First and last rows, then first and last columns.
    for (uint32_t x = 0; x < w; ++x) {
        EmitBorder(job, x, 0);
        if (h > 1) EmitBorder(job, x, h - 1);
    }
    for (uint32_t y = 1; y + 1 < h; ++y) {
        EmitBorder(job, 0, y);
        if (w > 1) EmitBorder(job, w - 1, y);
    }
}

template <class T>
void EnhanceEdges(T* out, uint32_t w, uint32_t h, int edgeLevel, int maxValue,
                  BayerWorkPlanes& planes) {
    const size_t n = size_t{w} * h;
    if (planes.luma.size() < n) planes.luma.resize(n);
    if (planes.edge.size() < n) planes.edge.resize(n);
    int32_t* y = planes.luma.data();
    int32_t* e = planes.edge.data();
    for (size_t i = 0; i < n; ++i) {
        const T* p = out + i * 3;
        y[i] = (151 * int{p[1]} + 77 * int{p[2]} + 28 * int{p[0]}) >> 8;
    }
    const int shift = edgeLevel == 1 ? 2 : edgeLevel == 2 ? 1 : 0;
    std::fill(e, e + n, 0);
    for (uint32_t yy = 1; yy + 1 < h; ++yy) {
        for (uint32_t x = 1; x + 1 < w; ++x) {
            const size_t i = size_t{yy} * w + x;
            e[i] = (4 * y[i] - y[i - w] - y[i + 1] - y[i + w] - y[i - 1]) >> shift;
        }
    }
    for (size_t i = 0; i < n; ++i) {
        T* p = out + i * 3;
        for (int k = 0; k < 3; ++k)
            p[k] = static_cast<T>(std::clamp(int{p[k]} + e[i], 0, maxValue));
    }
}

// Matrix in units of 1/256; the off-diagonal terms are magnitudes to
// subtract.
template <class T>
void ApplyMatrix(T* out, size_t pixels, const int* m, int maxValue, int64_t limit) {
    auto f = [&](int64_t v) -> T {
        if (v < 0) return 0;
        if (v < limit) return static_cast<T>(v >> 8);
        return static_cast<T>(maxValue);
    };
    for (size_t i = 0; i < pixels; ++i) {
        T* p = out + i * 3;
        const int64_t b = p[0], g = p[1], r = p[2];
        const T r2 = f(int64_t{m[0]} * r - int64_t{m[1]} * g - int64_t{m[2]} * b);
        const T g2 = f(int64_t{m[4]} * g - int64_t{m[3]} * r - int64_t{m[5]} * b);
        const T b2 = f(int64_t{m[8]} * b - int64_t{m[6]} * r - int64_t{m[7]} * g);
        p[0] = b2;
        p[1] = g2;
        p[2] = r2;
    }
}

template <class T>
void Run(int cameraType, int sharpness, int edgeLevel, uint32_t w, uint32_t h, const T* mosaic,
         T* output, const T* red, const T* green, const T* blue, int tableEntries, int maxValue,
         int64_t matrixLimit, const int* matrix, BayerWorkPlanes& planes) {
    const BayerPattern pattern = BayerPatternOf(cameraType);
    if (pattern != BayerPattern::None) {
        // A missing table reads as the identity.
        std::vector<T> identity;
        if (!red || !green || !blue) {
            identity.resize(static_cast<size_t>(tableEntries));
            for (int i = 0; i < tableEntries; ++i) identity[i] = static_cast<T>(i);
        }
        Job<T> job{pattern,
                   w,
                   h,
                   mosaic,
                   output,
                   red ? red : identity.data(),
                   green ? green : identity.data(),
                   blue ? blue : identity.data(),
                   tableEntries - 1,
                   maxValue,
                   (sharpness >= 3 && sharpness <= 10) ? sharpness : 0};
        Interpolate(job);
    }
    if (edgeLevel > 0) EnhanceEdges(output, w, h, edgeLevel, maxValue, planes);
    if (pattern == BayerPattern::RGGB && matrix && matrix[0] != -1)
        ApplyMatrix(output, size_t{w} * h, matrix, maxValue, matrixLimit);
}

}  // namespace

void DemosaicBayer8(int cameraType, int sharpness, int edgeLevel, uint32_t width, uint32_t height,
                    const uint8_t* mosaic, uint8_t* output, const uint8_t* redTable,
                    const uint8_t* greenTable, const uint8_t* blueTable, const int* matrix,
                    BayerWorkPlanes& planes) {
    if (!mosaic || !output || width == 0 || height == 0) return;
    Run<uint8_t>(cameraType, sharpness, edgeLevel, width, height, mosaic, output, redTable,
                 greenTable, blueTable, 256, 255, 65536, matrix, planes);
}

void DemosaicBayer16(int cameraType, int sharpness, int edgeLevel, uint32_t width, uint32_t height,
                     const uint16_t* mosaic, uint16_t* output, int bits, int noShift,
                     const uint16_t* redTable, const uint16_t* greenTable,
                     const uint16_t* blueTable, const int* matrix, BayerWorkPlanes& planes) {
    if (!mosaic || !output || width == 0 || height == 0) return;
    // Tables have 2^bits entries, so a depth outside 1 ... 16 has no table
    // to index and no shift to make.
    if (bits < 1 || bits > 16) return;
    const size_t pixels = size_t{width} * height;
    const int shift = noShift ? 0 : 16 - bits;
    std::vector<uint16_t> shifted;
    const uint16_t* source = mosaic;
    if (shift) {
        shifted.resize(pixels);
        for (size_t i = 0; i < pixels; ++i) shifted[i] = static_cast<uint16_t>(mosaic[i] >> shift);
        source = shifted.data();
    }
    Run<uint16_t>(cameraType, sharpness, edgeLevel, width, height, source, output, redTable,
                  greenTable, blueTable, 1 << bits, 1023, 262144, matrix, planes);
    if (shift) {
        for (size_t i = 0; i < pixels * 3; ++i)
            output[i] = static_cast<uint16_t>(output[i] << shift);
    }
}
