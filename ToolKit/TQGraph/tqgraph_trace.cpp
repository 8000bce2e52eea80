/*
 * Writes one formatted line to the debugger output; text too long for the fixed buffers is cut
 * short, not written past their end.
 */
#include "ToolKit/TQGraph/tqgraph_trace.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/debug_output.h"

void TQGraphTraceAt(const char* file, int line, const char* format, ...) {
    char message[512] = "";
    if (format) {
        va_list args;
        va_start(args, format);
        std::vsnprintf(message, sizeof message, format, args);
        va_end(args);
    }

    const char* name = file ? file : "";
    // dir/a.cpp becomes a.cpp; a path without a slash stays whole.
    if (const char* slash = std::strrchr(name, '/')) name = slash + 1;
    char text[1024];
    std::snprintf(text, sizeof text, "%s(%d):%s", name, line, message);
    OutputDebugStringA(text);
}
