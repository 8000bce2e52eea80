// A window that owns recordings in tests: a window id bound to a sink that
// records every message posted to it.
#pragma once

#include <memory>

#include "platform/window_messages.h"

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

}  // namespace zvctest
