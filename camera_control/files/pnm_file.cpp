// PBM/PGM/PPM reader and writer.
#include "camera_control/files/pnm_file.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "camera_control/files/image_file_support.h"

using namespace kdx::imagefile;

namespace {

// The file's bytes with a read position: header numbers, text samples
// and binary rows.
class PnmScanner {
public:
    explicit PnmScanner(std::vector<uint8_t> bytes) : data_(std::move(bytes)) {}

    // Moves past the first 'P' or 'p' followed by a digit 1 to 6 and
    // returns that digit, or 0 when the file holds none.
    int FindMagic() {
        for (; pos_ + 1 < data_.size(); ++pos_) {
            const uint8_t c = data_[pos_], d = data_[pos_ + 1];
            if ((c == 'P' || c == 'p') && d >= '1' && d <= '6') {
                pos_ += 2;
                return d - '0';
            }
        }
        return 0;
    }

    // Skips blanks, tabs, line ends and comments from '#' to the line end.
    void SkipSpace() {
        while (pos_ < data_.size()) {
            const uint8_t c = data_[pos_];
            if (c == '#') {
                while (pos_ < data_.size() && data_[pos_] != '\n' && data_[pos_] != '\r') ++pos_;
            } else if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f') {
                ++pos_;
            } else {
                return;
            }
        }
    }

    // A decimal number of at most nine digits; false when there is none.
    bool Number(int32_t& value) {
        SkipSpace();
        int digits = 0;
        int64_t v = 0;
        while (pos_ < data_.size() && data_[pos_] >= '0' && data_[pos_] <= '9') {
            if (++digits > 9) return false;
            v = v * 10 + (data_[pos_++] - '0');
        }
        value = static_cast<int32_t>(v);
        return digits > 0;
    }

    // One PBM text pixel: '0' or '1', with or without space between.
    bool Bit(int& value) {
        SkipSpace();
        if (pos_ >= data_.size() || (data_[pos_] != '0' && data_[pos_] != '1')) return false;
        value = data_[pos_++] - '0';
        return true;
    }

    // The single white-space character that ends a header.
    void SkipOneSpace() {
        if (pos_ < data_.size()) ++pos_;
    }

    // Whether the next character is white space (or the data ended).
    bool AtSpaceOrEnd() const {
        if (pos_ >= data_.size()) return true;
        const uint8_t c = data_[pos_];
        return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
    }

    // Text bitmap pixels from here on, counted up to `limit`.
    uint64_t CountBits(uint64_t limit) {
        uint64_t n = 0;
        int bit;
        while (n < limit && Bit(bit)) ++n;
        return n;
    }

    size_t Position() const { return pos_; }
    void Seek(size_t pos) { pos_ = pos < data_.size() ? pos : data_.size(); }
    size_t Remaining() const { return data_.size() - pos_; }

    const uint8_t* Take(size_t n) {
        if (data_.size() - pos_ < n) return nullptr;
        const uint8_t* p = data_.data() + pos_;
        pos_ += n;
        return p;
    }

private:
    std::vector<uint8_t> data_;
    size_t pos_ = 0;
};

// Largest file read: a text PPM of the largest picture, at four
// characters a sample, with room to spare.
constexpr size_t kMaxFileBytes = 16 * static_cast<size_t>(CImageData::kMaxImageBytes);

bool ReadWholeFile(const char* path, std::vector<uint8_t>& out) {
    File file = OpenForReading(path);
    if (!file) return false;
    uint8_t chunk[65536];
    size_t n;
    try {
        while ((n = std::fread(chunk, 1, sizeof chunk, file.get())) > 0) {
            if (out.size() + n > kMaxFileBytes) return false;
            out.insert(out.end(), chunk, chunk + n);
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    return !std::ferror(file.get());
}

// A standard PBM has no maximum value after its size, but bitmaps written
// the way grey and colour maps are carry one (a line "1"). Just after the
// height: true when such a number is there, that is when the picture's data
// do not fit the image exactly as they stand but do once the number is
// passed over. The read position is left where it was.
bool BitmapHasMaximumValue(PnmScanner& in, int variant, uint64_t pixels, uint64_t rasterBytes) {
    const size_t start = in.Position();
    int32_t value = 0;
    bool present = false;
    if (variant == 4) {
        // Standard: one white-space character, then the packed rows.
        if (in.Remaining() != rasterBytes + 1 && in.Number(value) && value >= 1 && in.AtSpaceOrEnd()) {
            in.SkipOneSpace();
            present = in.Remaining() >= rasterBytes;
        }
    } else {
        const bool exact = in.CountBits(pixels + 1) == pixels;
        in.Seek(start);
        if (!exact && in.Number(value) && value >= 1 && in.AtSpaceOrEnd())
            present = in.CountBits(pixels) == pixels;
    }
    in.Seek(start);
    return present;
}

bool ReadRaster(PnmScanner& in, int variant, uint32_t w, uint32_t h, uint8_t maxValue, BYTE* rows,
                uint64_t stride) {
    for (uint32_t y = 0; y < h; ++y) {
        BYTE* row = rows + uint64_t{y} * stride;
        std::memset(row, 0, static_cast<size_t>(stride));
        switch (variant) {
            case 1:
                for (uint32_t x = 0; x < w; ++x) {
                    int bit;
                    if (!in.Bit(bit)) return false;
                    row[x] = bit ? 0 : 255;
                }
                break;
            case 4: {
                const uint8_t* packed = in.Take((w + 7) / 8);
                if (!packed) return false;
                for (uint32_t x = 0; x < w; ++x)
                    row[x] = (packed[x / 8] & (0x80u >> (x % 8))) ? 0 : 255;
                break;
            }
            case 2:
            case 3: {
                const uint32_t samples = variant == 2 ? w : 3 * w;
                for (uint32_t i = 0; i < samples; ++i) {
                    int32_t v;
                    if (!in.Number(v) || v > maxValue) return false;
                    // Text PPM samples come red, green, blue.
                    const uint32_t at = variant == 2 ? i : (i / 3) * 3 + 2 - i % 3;
                    row[at] = static_cast<BYTE>(v);
                }
                break;
            }
            case 5: {
                const uint8_t* p = in.Take(w);
                if (!p) return false;
                std::memcpy(row, p, w);
                break;
            }
            case 6: {
                const uint8_t* p = in.Take(size_t{3} * w);
                if (!p) return false;
                for (uint32_t x = 0; x < w; ++x, p += 3) {
                    row[3 * x] = p[2];
                    row[3 * x + 1] = p[1];
                    row[3 * x + 2] = p[0];
                }
                break;
            }
        }
    }
    return true;
}

}  // namespace

int ReadPnmToDib(const char* path, BYTE* buffer, BITMAPINFO* bmi, ImageBufferRequest* request) {
    if (!bmi) return 0;
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(path, bytes)) return 0;
    PnmScanner in(std::move(bytes));
    const int variant = in.FindMagic();
    if (variant == 0) return 0;
    const bool bitmap = variant == 1 || variant == 4;
    int32_t width = 0, height = 0, maxValue = 1;
    if (!in.Number(width) || !in.Number(height)) return 0;
    if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide) return 0;
    const uint64_t pixels = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
    const uint64_t packedBytes = static_cast<uint64_t>((width + 7) / 8) * static_cast<uint64_t>(height);
    // A PBM has a maximum value only when its writer added one.
    if ((!bitmap || BitmapHasMaximumValue(in, variant, pixels, packedBytes)) && !in.Number(maxValue)) return 0;
    if (maxValue < 1 || maxValue > 255) return 0;
    in.SkipOneSpace();

    const int bitCount = (variant == 3 || variant == 6) ? 24 : 8;
    const uint64_t stride = DibRowBytes(static_cast<uint64_t>(width), static_cast<uint64_t>(bitCount));
    const uint64_t imageBytes = stride * static_cast<uint64_t>(height);
    if (imageBytes > static_cast<uint64_t>(CImageData::kMaxImageBytes)) return 0;
    void* target = buffer;
    if (!EnsureReaderBuffer(request, imageBytes, &target, 8)) return 0;
    if (!ReadRaster(in, variant, static_cast<uint32_t>(width), static_cast<uint32_t>(height),
                    static_cast<uint8_t>(maxValue), static_cast<BYTE*>(target), stride))
        return 0;

    DescribePicture(bmi->bmiHeader, width, height, bitCount, bitCount == 8 ? 256 : 0);
    FillGreyRamp(bmi);
    return 1;
}

int WriteDibToPnm(const char* path, const BYTE* bits, const BITMAPINFO* bmi, int text) {
    if (!path || !bits || !bmi) return 0;
    const BITMAPINFOHEADER& h = bmi->bmiHeader;
    const int bitCount = h.biBitCount;
    int variant;
    switch (bitCount) {
        case 1: variant = text ? 1 : 4; break;
        case 8: variant = text ? 2 : 5; break;
        case 24: variant = text ? 3 : 6; break;
        default: return 0;
    }
    if (h.biWidth <= 0 || h.biHeight <= 0) return 0;
    const uint32_t w = static_cast<uint32_t>(h.biWidth);
    const uint32_t hgt = static_cast<uint32_t>(h.biHeight);
    const uint64_t stride = DibRowBytes(w, static_cast<uint64_t>(bitCount));

    std::string out;
    char line[96];
    try {
        std::snprintf(line, sizeof line, "P%d\n", variant);
        out += line;
        if (text)
            std::snprintf(line, sizeof line, "# Talvern %dBit ASCII Image (* Change Line / Pixel)\n",
                          bitCount);
        else
            std::snprintf(line, sizeof line, "# Talvern %dBit Binary Image\n", bitCount);
        out += line;
        std::snprintf(line, sizeof line, "%u %u\n", w, hgt);
        out += line;
        // A PBM carries no maximum value: the next number is a pixel.
        if (bitCount != 1) out += "255\n";

        // In text PBM and PGM files the values run on across row ends,
        // eight to a line.
        unsigned column = 0;
        auto putValue = [&](unsigned v) {
            std::snprintf(line, sizeof line, "%u", v);
            out += line;
            out += (++column % 8 == 0) ? '\n' : '\t';
        };
        for (uint32_t y = 0; y < hgt; ++y) {
            const BYTE* row = bits + uint64_t{hgt - 1 - y} * stride;  // top row first
            switch (variant) {
                case 1:
                    for (uint32_t x = 0; x < w; ++x) putValue((row[x / 8] >> (7 - x % 8)) & 1u);
                    break;
                case 2:
                    for (uint32_t x = 0; x < w; ++x) putValue(row[x]);
                    break;
                case 3:
                    for (uint32_t x = 0; x < w; ++x) {
                        const BYTE* p = row + 3 * x;
                        std::snprintf(line, sizeof line, "%u\t%u\t%u\n", p[2], p[1], p[0]);
                        out += line;
                    }
                    break;
                case 4:
                    out.append(reinterpret_cast<const char*>(row), (w + 7) / 8);
                    break;
                case 5:
                    out.append(reinterpret_cast<const char*>(row), w);
                    break;
                case 6:
                    for (uint32_t x = 0; x < w; ++x) {
                        const BYTE* p = row + 3 * x;
                        const char rgb[3] = {static_cast<char>(p[2]), static_cast<char>(p[1]),
                                             static_cast<char>(p[0])};
                        out.append(rgb, 3);
                    }
                    break;
            }
        }
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return WriteWholeFile(path, out.data(), out.size()) ? 1 : 0;
}
