// The graph toolkit's debugger trace: "file(line):message" lines, where
// file is the calling source file's name. Update and Draw report their
// durations through it.
#pragma once

#if defined(__GNUC__)
#define TQGRAPH_PRINTF_FORMAT(f, a) __attribute__((format(printf, f, a)))
#else
#define TQGRAPH_PRINTF_FORMAT(f, a)
#endif

void TQGraphTraceAt(const char* file, int line, const char* format, ...)
    TQGRAPH_PRINTF_FORMAT(3, 4);

#define TQGraphTrace(...) TQGraphTraceAt(__FILE__, __LINE__, __VA_ARGS__)
