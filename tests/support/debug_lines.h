// The lines written to the debugger output while it lives, kept for a test
// to look through; the earlier sink is put back when it goes.
#pragma once

#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/debug_output.h"

namespace kdx::test {

class DebugLines {
public:
    DebugLines() {
        previous_ = kdx::SetDebugOutputSink([this](const std::string& line) {
            std::lock_guard<std::mutex> lock(mutex_);
            lines_.push_back(line);
        });
    }
    ~DebugLines() { kdx::SetDebugOutputSink(std::move(previous_)); }
    DebugLines(const DebugLines&) = delete;
    DebugLines& operator=(const DebugLines&) = delete;
    // True when a line holds `text`.
    bool Holds(const std::string& text) const {
        std::lock_guard<std::mutex> lock(mutex_);
        for (const std::string& line : lines_)
            if (line.find(text) != std::string::npos) return true;
        return false;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
    kdx::DebugOutputSink previous_;
};

}  // namespace kdx::test
