// Drawing into a window's client area. The image code draws through this
// small interface: the client size, a clip rectangle, and a stretch of a
// bottom-up DIB with nearest-neighbour sampling. The viewer implements it
// on its widgets; MemoryDrawSurface is a headless one that keeps the
// pixels in memory, for tests and for rendering off screen.
//
// A window id is bound to its surface by whoever owns the window; the
// image code looks the surface up by id when it draws, and finds nothing
// once the window is gone.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/win_types.h"

#include "platform/platform_api.h"

KDX_PLATFORM_API_BEGIN

namespace kdx {

class DrawSurface {
public:
    virtual ~DrawSurface();

    // Size of the client area in pixels.
    virtual void GetClientSize(int32_t& width, int32_t& height) const = 0;
    // Limits every later drawing to the rectangle (right and bottom
    // exclusive) until ClearClipRect.
    virtual void SetClipRect(const RECT& clip) = 0;
    virtual void ClearClipRect() = 0;
    // Draws the source rectangle of a bottom-up DIB (8-bit with palette or
    // 24-bit blue, green, red; rows padded to 4 bytes) into the destination
    // rectangle, each destination pixel taking the nearest source pixel.
    // srcY counts rows from the bottom of the DIB, as for a bottom-up DIB.
    // Returns the number of destination rows drawn, 0 when nothing could be.
    virtual int StretchDib(int32_t dstX, int32_t dstY, int32_t dstWidth, int32_t dstHeight,
                           int32_t srcX, int32_t srcY, int32_t srcWidth, int32_t srcHeight,
                           const void* bits, const BITMAPINFO* info) = 0;
    // The colour (0x00RRGGBB) shown at a client point; false when the
    // surface cannot read it back or the point lies outside.
    virtual bool ReadPixel(int32_t x, int32_t y, uint32_t& rgb) const;
    // Where the client area's top left corner lies on the screen.
    virtual POINT ScreenOrigin() const;
};

// Window id -> surface. Binding an id that is bound already replaces the
// surface.
void BindDrawSurface(HWND window, std::shared_ptr<DrawSurface> surface);
void UnbindDrawSurface(HWND window);
std::shared_ptr<DrawSurface> FindDrawSurface(HWND window);

// Headless surface: 32-bit pixels 0x00RRGGBB, top row first.
class MemoryDrawSurface : public DrawSurface {
public:
    MemoryDrawSurface(int32_t width, int32_t height, uint32_t background = 0);

    void GetClientSize(int32_t& width, int32_t& height) const override;
    void SetClipRect(const RECT& clip) override;
    void ClearClipRect() override;
    int StretchDib(int32_t dstX, int32_t dstY, int32_t dstWidth, int32_t dstHeight, int32_t srcX,
                   int32_t srcY, int32_t srcWidth, int32_t srcHeight, const void* bits,
                   const BITMAPINFO* info) override;
    bool ReadPixel(int32_t x, int32_t y, uint32_t& rgb) const override;
    POINT ScreenOrigin() const override { return origin_; }
    void SetScreenOrigin(POINT origin) { origin_ = origin; }

    uint32_t Pixel(int32_t x, int32_t y) const;
    void Fill(uint32_t colour);
    const std::vector<uint32_t>& Pixels() const { return pixels_; }
    // The clip rectangle in force during the last stretch (the whole
    // surface when none was set).
    RECT LastClip() const { return lastClip_; }
    int StretchCount() const { return stretchCount_; }

private:
    RECT Bounds() const;

    int32_t width_;
    int32_t height_;
    std::vector<uint32_t> pixels_;
    bool clipped_ = false;
    RECT clip_{};
    RECT lastClip_{};
    int stretchCount_ = 0;
    POINT origin_{0, 0};
};

}  // namespace kdx

KDX_PLATFORM_API_END
