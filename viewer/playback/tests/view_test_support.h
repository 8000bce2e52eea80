// Test pieces for the image views: bitmaps, mouse events and a recording
// window stand-in that keeps every message a view sends it.
#pragma once

#include <array>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QMouseEvent>
#include <QWidget>

#include "platform/win_types.h"
#include "viewer/camera/view_messages.h"
#include "viewer/playback/dib_resize.h"
#include "viewer/playback/image_view_host.h"

namespace kdx::viewer::test {

// A bottom-up bitmap of width x height; colour(x, y) gives 0x00RRGGBB (the
// grey value for 8 bits per pixel).
struct TestDib {
    TestDib(int width, int height, int bitCount, const std::function<uint32_t(int, int)>& colour) {
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = static_cast<WORD>(bitCount);
        const size_t stride = DibStride(width, bitCount);
        bits.assign(stride * static_cast<size_t>(height), 0xEE);  // padding shows
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                BYTE* p = bits.data() + static_cast<size_t>(height - 1 - y) * stride +
                          static_cast<size_t>(x) * static_cast<size_t>(bitCount / 8);
                const uint32_t c = colour(x, y);
                if (bitCount == 8) {
                    p[0] = static_cast<BYTE>(c);
                } else {
                    p[0] = static_cast<BYTE>(c);
                    p[1] = static_cast<BYTE>(c >> 8);
                    p[2] = static_cast<BYTE>(c >> 16);
                }
            }
    }
    BITMAPINFO info{};
    std::vector<BYTE> bits;
};

inline void Mouse(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons,
                  Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QMouseEvent event(type, QPointF(at), QPointF(w->mapToGlobal(at)), button, buttons, modifiers);
    QCoreApplication::sendEvent(w, &event);
}
inline void Press(QWidget* w, QPoint at, Qt::MouseButton b = Qt::LeftButton) {
    Mouse(w, QEvent::MouseButtonPress, at, b, b);
}
inline void Drag(QWidget* w, QPoint at) { Mouse(w, QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton); }
inline void Hover(QWidget* w, QPoint at) { Mouse(w, QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton); }
inline void Release(QWidget* w, QPoint at) {
    Mouse(w, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
}

// One message a view sent, with what its lParam pointed to copied out.
struct SentMessage {
    UINT msg = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    std::array<int, 4> data{};
};

// The window around a view: keeps each message and answers 1.
class RecordingFrame {
public:
    LRESULT operator()(UINT msg, WPARAM wParam, LPARAM lParam) {
        SentMessage m{msg, wParam, lParam, {}};
        if (lParam && (msg == WM_KDX_ZOOM_RESULT || msg == WM_KDX_VIEW_DRAG || msg == WM_KDX_VIEW_CLICK ||
                       msg == WM_KDX_VIEW_DBLCLK)) {
            const size_t bytes = msg == WM_KDX_ZOOM_RESULT ? 4 * sizeof(int) : sizeof(POINT);
            std::memcpy(m.data.data(), reinterpret_cast<const void*>(lParam), bytes);
        }
        sent.push_back(m);
        return 1;
    }
    std::vector<SentMessage> Of(UINT msg) const {
        std::vector<SentMessage> out;
        for (const SentMessage& m : sent)
            if (m.msg == msg) out.push_back(m);
        return out;
    }
    std::vector<SentMessage> sent;
};

// The view's window without recordings.
class StandInHost : public ImageViewHost {
public:
    CZvcData* GetRecording(int) override { return nullptr; }
    int GetCameraCount() const override { return cameras; }
    KdxSettings GetSettings() const override { return settings; }
    void SetStatusText(const std::string& text) override { status = text; }
    int cameras = 2;
    KdxSettings settings;
    std::string status;
};

}  // namespace kdx::viewer::test
