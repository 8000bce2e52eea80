/*
 * Keeps a process-wide map from window ids to drawing surfaces and implements a surface that
 * scales bottom-up DIBs into a top-down pixel array in memory. Lookups hand out shared ownership,
 * so a surface found just before its window is unbound lives until the caller drops it. The mutex
 * covers the map only, so threads sharing one surface must order their calls themselves. A stretch
 * cuts the surface's bounds by the clip, then maps each remaining destination pixel back to a
 * source pixel.
 */
#include "platform/draw_surface.h"

#include <algorithm>
#include <map>
#include <mutex>

namespace kdx {

DrawSurface::~DrawSurface() = default;

bool DrawSurface::ReadPixel(int32_t, int32_t, uint32_t&) const { return false; }

POINT DrawSurface::ScreenOrigin() const { return POINT{0, 0}; }

namespace {

// The process's window ids and their surfaces.
struct SurfaceTable {
    std::mutex mutex;
    std::map<HWND, std::shared_ptr<DrawSurface>> surfaces;
};

// Built on first use, so binding works even during static initialisation.
SurfaceTable& Table() {
    static SurfaceTable table;
    return table;
}

}  // namespace

void BindDrawSurface(HWND window, std::shared_ptr<DrawSurface> surface) {
    auto& table = Table();
    std::lock_guard<std::mutex> lock(table.mutex);
    // A null surface unbinds, so the map holds no null entries and a null lookup means unbound.
    if (surface)
        table.surfaces[window] = std::move(surface);
    else
        table.surfaces.erase(window);
}

void UnbindDrawSurface(HWND window) {
    auto& table = Table();
    std::lock_guard<std::mutex> lock(table.mutex);
    table.surfaces.erase(window);
}

std::shared_ptr<DrawSurface> FindDrawSurface(HWND window) {
    auto& table = Table();
    std::lock_guard<std::mutex> lock(table.mutex);
    auto it = table.surfaces.find(window);
    return it == table.surfaces.end() ? nullptr : it->second;
}

// The sizes are clamped before pixels_ is built from them, which relies on their declaration
// order; a negative size gives an empty surface instead of a huge allocation.
MemoryDrawSurface::MemoryDrawSurface(int32_t width, int32_t height, uint32_t background)
    : width_(std::max(width, 0)),
      height_(std::max(height, 0)),
      pixels_(static_cast<size_t>(width_) * static_cast<size_t>(height_), background) {
    lastClip_ = Bounds();
}

void MemoryDrawSurface::GetClientSize(int32_t& width, int32_t& height) const {
    width = width_;
    height = height_;
}

void MemoryDrawSurface::SetClipRect(const RECT& clip) {
    clip_ = clip;
    clipped_ = true;
}

void MemoryDrawSurface::ClearClipRect() { clipped_ = false; }

RECT MemoryDrawSurface::Bounds() const { return RECT{0, 0, width_, height_}; }

// Outside points give 0, the same as black; ReadPixel tells the two apart.
uint32_t MemoryDrawSurface::Pixel(int32_t x, int32_t y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
    return pixels_[static_cast<size_t>(y) * width_ + x];
}

bool MemoryDrawSurface::ReadPixel(int32_t x, int32_t y, uint32_t& rgb) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return false;
    rgb = pixels_[static_cast<size_t>(y) * width_ + x];
    return true;
}

// Ignores the clip rectangle, which only StretchDib applies.
void MemoryDrawSurface::Fill(uint32_t colour) { std::fill(pixels_.begin(), pixels_.end(), colour); }

int MemoryDrawSurface::StretchDib(int32_t dstX, int32_t dstY, int32_t dstWidth, int32_t dstHeight,
                                  int32_t srcX, int32_t srcY, int32_t srcWidth, int32_t srcHeight,
                                  const void* bits, const BITMAPINFO* info) {
    // Counted, and the clip recorded below, before the arguments are checked, so refused calls
    // show up too.
    ++stretchCount_;
    RECT area = Bounds();
    if (clipped_) {
        // A clip outside the surface leaves left past right (120 to 100 for a clip starting at 120
        // on a width of 100), and the loops then draw nothing.
        area.left = std::max(area.left, clip_.left);
        area.top = std::max(area.top, clip_.top);
        area.right = std::min(area.right, clip_.right);
        area.bottom = std::min(area.bottom, clip_.bottom);
    }
    lastClip_ = area;
    if (!bits || !info) return 0;
    const BITMAPINFOHEADER& h = info->bmiHeader;
    if (h.biBitCount != 8 && h.biBitCount != 24) return 0;
    if (h.biWidth <= 0 || h.biHeight <= 0) return 0;
    if (dstWidth <= 0 || dstHeight <= 0 || srcWidth <= 0 || srcHeight <= 0) return 0;

    const int64_t dibWidth = h.biWidth;
    const int64_t dibHeight = h.biHeight;
    const size_t stride = DibStride(static_cast<uint32_t>(h.biWidth), h.biBitCount);
    const auto* data = static_cast<const uint8_t*>(bits);
    const RGBQUAD* palette = info->bmiColors;
    // An 8-bit DIB carries biClrUsed palette entries, 256 when it says 0;
    // an index past them draws black.
    const uint32_t colours = (h.biClrUsed != 0 && h.biClrUsed < 256) ? h.biClrUsed : 256;

    int rows = 0;
    // Starts at the clipped edge while j still counts from dstY, so clipping cuts the image
    // without shifting it. The 64-bit sums cannot overflow near the int32_t limits.
    for (int64_t y = std::max<int64_t>(area.top, dstY);
         y < std::min<int64_t>(area.bottom, int64_t{dstY} + dstHeight); ++y) {
        // Destination row j shows source row j * srcHeight / dstHeight of
        // the rectangle, counted from its top; the DIB counts from the
        // bottom, so the rectangle's top row is srcY + srcHeight - 1.
        const int64_t j = y - dstY;
        const int64_t fromTop = j * srcHeight / dstHeight;
        // With srcY 0, srcHeight 2 and dstHeight 4, j = 0, 1, 2, 3 gives fromTop 0, 0, 1, 1 and
        // dibRow 1, 1, 0, 0.
        const int64_t dibRow = int64_t{srcY} + srcHeight - 1 - fromTop;
        // Rows outside the DIB leave the destination as it was and are not counted in the result.
        if (dibRow < 0 || dibRow >= dibHeight) continue;
        const uint8_t* row = data + static_cast<size_t>(dibRow) * stride;
        uint32_t* out = &pixels_[static_cast<size_t>(y) * width_];
        for (int64_t x = std::max<int64_t>(area.left, dstX);
             x < std::min<int64_t>(area.right, int64_t{dstX} + dstWidth); ++x) {
            const int64_t sx = int64_t{srcX} + (x - dstX) * srcWidth / dstWidth;
            if (sx < 0 || sx >= dibWidth) continue;
            uint32_t colour;
            if (h.biBitCount == 8) {
                const uint8_t index = row[sx];
                if (index < colours) {
                    const RGBQUAD& q = palette[index];
                    colour = (uint32_t{q.rgbRed} << 16) | (uint32_t{q.rgbGreen} << 8) | q.rgbBlue;
                } else {
                    colour = 0;
                }
            } else {
                const uint8_t* p = row + sx * 3;
                colour = (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | p[0];
            }
            out[x] = colour;
        }
        ++rows;
    }
    return rows;
}

}  // namespace kdx
