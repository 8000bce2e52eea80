/*
 * Passes trace lines to the installed sink or, with none installed, to standard error when the
 * environment asks for it.
 */
#include "platform/debug_output.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace {

std::mutex g_sinkMutex;
kdx::DebugOutputSink g_sink;

}  // namespace

namespace kdx {

DebugOutputSink SetDebugOutputSink(DebugOutputSink sink) {
    std::lock_guard<std::mutex> lock(g_sinkMutex);
    DebugOutputSink previous = std::move(g_sink);
    g_sink = std::move(sink);
    return previous;
}

}  // namespace kdx

void OutputDebugStringA(const char* text) {
    if (!text) return;
    // Held while the sink runs, so the sink must not trace or replace itself.
    std::lock_guard<std::mutex> lock(g_sinkMutex);
    if (g_sink) {
        g_sink(text);
        return;
    }
    static const bool toStderr = [] {
        const char* v = std::getenv("KDX_DEBUG_OUTPUT");
        return v && *v && *v != '0';
    }();
    if (toStderr) std::fputs(text, stderr);
}
