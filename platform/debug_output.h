// The debugger output: one process-wide sink for the trace lines modules
// write. Nothing is shown by default (as with no debugger attached); a
// program or a test installs a sink to see the lines, and KDX_DEBUG_OUTPUT=1
// in the environment sends them to standard error.
#pragma once

#include <functional>
#include <string>

#include "platform/platform_api.h"

KDX_PLATFORM_API_BEGIN

namespace kdx {

using DebugOutputSink = std::function<void(const std::string& line)>;

// Replaces the sink (an empty function restores the default); returns the
// previous one.
DebugOutputSink SetDebugOutputSink(DebugOutputSink sink);

}  // namespace kdx

void OutputDebugStringA(const char* text);

KDX_PLATFORM_API_END
