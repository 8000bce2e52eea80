/*
 * Turns what a board leaves in the module's single image buffer into pictures for callers and into
 * BMP files. GetBmpImage sends the read command and refills that buffer; Samples then gives one
 * byte a pixel, unpacking where the board type needs it. Colour frames go on through Demosaic and
 * the gain tables, and Place writes the result in the board's orientation, a step the BMP path
 * leaves out. FrameFits must come before the samples are touched, since the later loops take the
 * record's sizes unchecked.
 */
#include "modules/pci_early/frame_output.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "image_core/orientation.h"
#include "modules/pci_early/board_access.h"
#include "modules/pci_early/camera_commands.h"
#include "platform/clock.h"
#include "platform/held_flag.h"
#include "platform/replace_file.h"

namespace early {

namespace {

constexpr uint32_t kBmpDataOffset = 14 + 40 + 1024;

// Bytes of the grey header's image: rows padded to 4 bytes.
uint32_t ImageSize(int w, int h) { return static_cast<uint32_t>((w + 3) / 4 * 4 * h); }

// A positive biHeight means bottom-up rows by the bitmap convention: the first row in memory is
// the lowest line shown.
void FillGreyInfo(GreyBitmapInfo& info, int w, int h) {
    info.header = {};
    info.header.biSize = 40;
    info.header.biWidth = w;
    info.header.biHeight = h;
    info.header.biPlanes = 1;
    info.header.biBitCount = 8;
    info.header.biCompression = BI_RGB;
    info.header.biSizeImage = ImageSize(w, h);
    info.header.biXPelsPerMeter = 96;
    info.header.biYPelsPerMeter = 96;
    for (int i = 0; i < 256; ++i) info.palette[i] = RGBQUAD{uint8_t(i), uint8_t(i), uint8_t(i), 0};
}

// A record whose size fits the image buffer and the reconstruction: the
// seven resolutions do; a size from elsewhere is checked here.
bool FrameFits(const BoardFrameInfo& r) {
    // Demosaic reads the second line and column from either edge, so a side below 2 would index
    // outside the samples.
    if (r.Width < 2 || r.Height < 2 || r.Width > 4096 || r.Height > 4096) return false;
    // Tests both the padded picture and the lines as transferred, RowBytes each; the 64-bit
    // product cannot wrap past the limit.
    return uint64_t(ImageSize(r.Width, r.Height)) <= kImageBufferBytes &&
           uint64_t(r.Height) * uint64_t(std::max(r.RowBytes, 0)) <= kImageBufferBytes;
}

// The samples of the last frame, one byte a pixel, W x H: the image buffer
// itself, or for the packed three-pixel transfer its unpacked copy.
const uint8_t* Samples(const BoardFrameInfo& r, std::vector<uint8_t>& unpacked) {
    const uint8_t* image = Module().image.memory.data();
    if (r.HardWareType != 100) return image;
    // Sized to the padded image because Place and SaveBmpFile may copy ImageSize bytes: 6 x 4
    // pixels need 24 bytes but get 32. The lines themselves stay W bytes apart.
    unpacked.assign(std::max<size_t>(size_t(r.Width) * r.Height, ImageSize(r.Width, r.Height)), 0);
    for (int y = 0; y < r.Height; ++y) {
        const uint8_t* line = image + size_t(y) * r.RowBytes;
        uint8_t* out = unpacked.data() + size_t(y) * r.Width;
        for (int x = 0; x < r.Width; ++x) {
            // Each little-endian 32-bit word carries three samples 10 bits apart, and the low 8
            // bits of each field are kept. Pixel x = 4 comes from the second word shifted by 10,
            // so from bits 10 to 17.
            const uint8_t* word = line + 4 * (x / 3);
            const uint32_t w = uint32_t{word[0]} | uint32_t{word[1]} << 8 | uint32_t{word[2]} << 16 |
                               uint32_t{word[3]} << 24;
            out[x] = static_cast<uint8_t>(w >> (10 * (x % 3)));
        }
    }
    return unpacked.data();
}

// Gain tables in sixteenths: T[i] = min(255, (i x g) >> 4).
void BuildTable(uint8_t table[256], int gain) {
    // Gain 16 leaves a sample unchanged. With gain 20 a sample of 100 gives 2000 >> 4 = 125, and
    // from 205 up the result is held at 255.
    for (int i = 0; i < 256; ++i) table[i] = static_cast<uint8_t>(std::min(255, (i * gain) >> 4));
}

void ColourGains(const BoardFrameInfo& r, int& red, int& green, int& blue) {
    switch (r.ColorTempreture) {
    case 1: red = 16; green = 18; blue = 21; break;
    // User gains are factors, turned into sixteenths with the fraction cut off: 1.5 becomes 24.
    case 2:
        red = static_cast<int>(r.UserCalibColorRed * 16);
        green = static_cast<int>(r.UserCalibColorGreen * 16);
        blue = static_cast<int>(r.UserCalibColorBlue * 16);
        break;
    default: red = 20; green = 18; blue = 19; break;  // mode 0, and any mode without gains of its own
    }
}

// Bilinear reconstruction of the B G / G R mosaic (blue at even lines and
// columns) into B, G, R triples, W x H, unoriented.
void Demosaic(const uint8_t* s, int w, int h, std::vector<uint8_t>& bgr) {
    bgr.assign(size_t(w) * h * 3, 0);
    auto at = [&](int y, int x) { return int{s[size_t(y) * w + x]}; };
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            int B = 0, G = 0, R = 0;
            const bool evenLine = y % 2 == 0, evenColumn = x % 2 == 0;
            const bool top = y == 0, bottom = y == h - 1, left = x == 0, right = x == w - 1;
            // Inside the picture a missing colour is the mean of its two or four nearest
            // neighbours, rounded down. Blue and red pixels find green at the sides and each other
            // on the diagonals; green pixels find them in pairs, across and up and down.
            if (!top && !bottom && !left && !right) {
                const int sides = at(y - 1, x) + at(y + 1, x) + at(y, x - 1) + at(y, x + 1);
                const int diagonals = at(y - 1, x - 1) + at(y - 1, x + 1) + at(y + 1, x - 1) + at(y + 1, x + 1);
                const int across = (at(y, x - 1) + at(y, x + 1)) >> 1, upDown = (at(y - 1, x) + at(y + 1, x)) >> 1;
                if (evenLine && evenColumn) { B = at(y, x); G = sides >> 2; R = diagonals >> 2; }
                else if (!evenLine && !evenColumn) { R = at(y, x); G = sides >> 2; B = diagonals >> 2; }
                else if (evenLine) { G = at(y, x); B = across; R = upDown; }
                else { G = at(y, x); R = across; B = upDown; }
            } else if (top) {
                if (left) { B = at(0, 0); G = at(1, 0); R = at(1, 1); }
                else if (right) { B = at(0, w - 2); G = at(0, w - 1); R = at(1, w - 1); }
                else if (!evenColumn) { B = (at(0, x - 1) + at(0, x + 1)) >> 1; G = at(0, x); R = at(1, x); }
                else { B = at(0, x); G = (at(1, x) + at(0, x - 1) + at(0, x + 1)) / 3; R = (at(1, x - 1) + at(1, x + 1)) >> 1; }
            } else if (bottom) {
                // The last line is taken as a green-red one and the line above as blue-green,
                // which holds for an even height.
                const int l = h - 1, p = h - 2;
                if (left) { B = at(p, 0); G = (at(l, 0) + at(p, 1)) >> 1; R = at(l, 1); }
                else if (right) { B = at(p, w - 2); G = (at(l, w - 2) + at(p, w - 1)) >> 1; R = at(l, w - 1); }
                else if (!evenColumn) { B = (at(p, x - 1) + at(p, x + 1)) >> 1; G = (at(l, x - 1) + at(l, x + 1) + at(p, x)) / 3; R = at(l, x); }
                else { B = at(p, x); G = at(l, x); R = (at(l, x - 1) + at(l, x + 1)) >> 1; }
            } else if (!evenLine) {
                // Only the first and last columns get here, away from the corners, so the lines
                // above and below exist.
                if (left) { B = (at(y - 1, 0) + at(y + 1, 0)) >> 1; G = at(y, 0); R = at(y, 1); }
                else { B = (at(y - 1, w - 2) + at(y + 1, w - 2)) >> 1; G = (at(y - 1, w - 1) + at(y + 1, w - 1) + at(y, w - 2)) / 3; R = at(y, w - 1); }
            } else {
                if (left) { B = at(y, 0); G = (at(y, 1) + at(y - 1, 0) + at(y + 1, 0)) / 3; R = (at(y - 1, 1) + at(y + 1, 1)) >> 1; }
                else { B = at(y, w - 2); G = at(y, w - 1); R = (at(y - 1, w - 1) + at(y + 1, w - 1)) >> 1; }
            }
            uint8_t* px = bgr.data() + (size_t(y) * w + x) * 3;
            px[0] = static_cast<uint8_t>(B);
            px[1] = static_cast<uint8_t>(G);
            px[2] = static_cast<uint8_t>(R);
        }
    }
}

// Places W x H pixels of `bytes` bytes each, turned or mirrored by the
// orientation mode, into `out` (the shared rotate/mirror kernel). With no
// orientation lines are W x bytes with no padding (8-bit: the padded image
// size copied as it is); oriented lines are padded to 4 bytes.
void Place(int mode, const uint8_t* src, int w, int h, int bytes, uint8_t* out) {
    const OrientTransform t = OrientationTransformOf(mode);
    if (t == OrientTransform::None || t == OrientTransform::Unknown) {
        std::memcpy(out, src, bytes == 1 ? ImageSize(w, h) : size_t(w) * h * 3);
        return;
    }
    const size_t lineLength = TransformTransposes(t) ? size_t(h) : size_t(w);
    // One-byte lines are padded only when the turn swaps the sides: a height of 10 then gives a
    // stride of 12, while a mirrored line keeps W. Three-byte lines are padded either way, 10
    // pixels taking 30 bytes in a stride of 32.
    const size_t stride = bytes == 1 ? (TransformTransposes(t) ? (lineLength + 3) / 4 * 4 : lineLength)
                                     : (lineLength * 3 + 3) / 4 * 4;
    OrientPicture(t, uint32_t(w), uint32_t(h), 8 * bytes, src, size_t(w) * bytes, out, stride);
}

}  // namespace

// The index b is used unchecked; TransferPciFrame and SaveBmpFile test it with BoardReady first.
int GetBmpImage(int b, GreyBitmapInfo* info, const uint8_t** pixels, int frame) {
    EarlyModule& m = Module();
    Record command{};
    command[0] = frame == -1 ? 190 : 184;
    // The ring position follows the command byte, high byte first: 300 is sent as 0, 0, 1, 44.
    if (frame != -1) {
        const auto p = static_cast<uint32_t>(frame);
        command[1] = uint8_t(p >> 24);
        command[2] = uint8_t(p >> 16);
        command[3] = uint8_t(p >> 8);
        command[4] = uint8_t(p);
    }
    ReadBoardImage(b, command.data());
    const BoardFrameInfo& r = m.boards[b];
    if (info) FillGreyInfo(*info, r.Width, r.Height);
    // The caller borrows the shared buffer: the next read refills it, and packed samples are
    // handed out still packed.
    if (pixels) *pixels = m.image.memory.data();
    return 1;
}

// Works on the frame already in the image buffer, so the wanted frame must have been read just
// before. A size that differs from the record's leaves out untouched.
void ReconstructColorImage(int b, int width, int height, uint8_t* out) {
    EarlyModule& m = Module();
    const BoardFrameInfo& r = m.boards[b];
    if (!out || width != r.Width || height != r.Height || !FrameFits(r)) return;
    int red = 0, green = 0, blue = 0;
    ColourGains(r, red, green, blue);
    uint8_t tr[256], tg[256], tb[256];
    BuildTable(tr, red);
    BuildTable(tg, green);
    BuildTable(tb, blue);
    std::vector<uint8_t> unpacked, bgr;
    Demosaic(Samples(r, unpacked), width, height, bgr);
    for (size_t i = 0; i < bgr.size(); i += 3) {
        bgr[i] = tb[bgr[i]];
        bgr[i + 1] = tg[bgr[i + 1]];
        bgr[i + 2] = tr[bgr[i + 2]];
    }
    Place(r.ImageProcessMode, bgr.data(), width, height, 3, out);
}

int TransferPciFrame(int device, int frame, int raw, uint8_t* buffer) {
    EarlyModule& m = Module();
    // The wait comes before the lock is taken, so the lock is not held while the flag stays set.
    kdx::WaitWhileFlagSet(m.propertyWaiting);
    // The lock is held from the board's record until the frame is copied
    // out: all boards share the one image buffer and its length, and
    // another camera's frame read would refill them under a copy made after
    // the lock was let go.
    PropertyLock lock(false);
    const int b = device - 1;
    if (!BoardReady(b) || !buffer) return 1;
    BoardFrameInfo& r = m.boards[b];
    int position = -1;
    if (frame != 0) {
        // Frame 1 is the trigger frame itself. With the trigger at 95 in a ring of 100, frame 10
        // gives 104 and wraps to 4.
        position = frame + r.TriggerPosition - 1;
        if (r.MemoryFrames > 0 && position >= r.MemoryFrames) position -= r.MemoryFrames;
    }
    UpdateImageGeometry(b);
    GetBmpImage(b, nullptr, nullptr, position);
    if (!FrameFits(r)) return 1;
    if (r.ColorSensor == 1 && raw == 0) {
        ReconstructColorImage(b, r.Width, r.Height, buffer);
        return 1;
    }
    std::vector<uint8_t> unpacked;
    Place(r.ImageProcessMode, Samples(r, unpacked), r.Width, r.Height, 1, buffer);
    return 1;
}

int SaveBmpFile(int b, const char* path, int n) {
    EarlyModule& m = Module();
    if (!BoardReady(b) || !path) return -3;
    BoardFrameInfo& r = m.boards[b];
    if (n < 0) return -3;
    if (r.TriggerPosition == -1) return -11;
    // Frame n counts from AreaStart around the ring. With the area from 90 to 20 in a ring of 100,
    // n = 15 gives 105, wraps to 5 and is accepted; n = 31 wraps to 21, past the end, and is
    // refused.
    int p = r.AreaStart + n;
    bool wrapped = false;
    if (r.MemoryFrames > 0 && p >= r.MemoryFrames) {
        p -= r.MemoryFrames;
        wrapped = true;
    }
    // An unbroken area needs no wrap, so a wrapped position lies outside it however small its
    // number.
    if (r.AreaStart <= r.AreaEnd) {
        if (wrapped || p > r.AreaEnd) return -3;
    } else if (wrapped && p > r.AreaEnd) {
        return -3;
    }
    // Also keeps a position of -1 from reaching GetBmpImage, where it would ask for the live
    // picture.
    if (p < 0 || (r.MemoryFrames > 0 && p >= r.MemoryFrames)) return -3;
    UpdateImageGeometry(b);
    GetBmpImage(b, nullptr, nullptr, p);
    if (!FrameFits(r)) return -3;

    GreyBitmapInfo info{};
    FillGreyInfo(info, r.Width, r.Height);
    const uint32_t imageSize = info.header.biSizeImage;
    std::vector<uint8_t> file(kBmpDataOffset + imageSize, 0);
    BITMAPFILEHEADER fh{};
    fh.bfType = BITMAP_FILE_TYPE;
    fh.bfSize = kBmpDataOffset + imageSize;
    fh.bfOffBits = kBmpDataOffset;
    std::memcpy(file.data(), &fh, sizeof fh);
    std::memcpy(file.data() + 14, &info, sizeof info - sizeof info.palette);
    std::memcpy(file.data() + 54, info.palette, sizeof info.palette);
    std::vector<uint8_t> unpacked;
    const uint8_t* samples = Samples(r, unpacked);
    const size_t available = r.HardWareType == 100 ? unpacked.size() : kImageBufferBytes;
    std::memcpy(file.data() + kBmpDataOffset, samples, std::min<size_t>(imageSize, available));
    return kdx::ReplaceFileContents(path, file.data(), file.size()) ? 1 : -7;
}

}  // namespace early
