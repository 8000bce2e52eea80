// A window that owns recordings in tests: a window id bound to a sink that
// records every message posted to it.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/window_messages.h"
#include "recording_container/zvc_messages.h"

namespace zvctest {

class OwnerWindow {
public:
    OwnerWindow() : sink_(std::make_shared<kdx::RecordingMessageSink>()), binding_(sink_) {}

    HWND Hwnd() const { return binding_.Hwnd(); }
    kdx::RecordingMessageSink& Sink() { return *sink_; }
    // Messages posted so far, oldest first.
    std::vector<MSG> Posted() const { return sink_->Posted(); }

private:
    std::shared_ptr<kdx::RecordingMessageSink> sink_;
    kdx::WindowBinding binding_;
};

// The error codes posted to the window (WM_ZVC_ERROR), oldest first.
inline std::vector<int> PostedErrors(const OwnerWindow& owner) {
    std::vector<int> codes;
    for (const MSG& m : owner.Posted())
        if (m.message == WM_ZVC_ERROR) codes.push_back(static_cast<int>(static_cast<intptr_t>(m.wParam)));
    return codes;
}

}  // namespace zvctest
