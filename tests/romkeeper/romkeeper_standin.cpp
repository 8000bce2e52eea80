// A stand-in for the EEPROM service tool: a program with one top-level
// window, titled by its argument, that takes frame copies by WM_COPYDATA.
// It prints "ready" once the window can be found, then one line a copy,
// "copy <dwData> <cbData> <hash>" (the hash is FNV-1a of the bytes, in
// hex), and ends on SIGTERM or SIGINT.
#include <signal.h>

#include <cstdint>
#include <cstdio>
#include <memory>

#include "platform/top_level_windows.h"
#include "platform/window_messages.h"
#include "tests/romkeeper/tool_copies.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <window title>\n", argv[0]);
        return 2;
    }
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTERM);
    sigaddset(&stop, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);

    auto sink = std::make_shared<kdx::RecordingMessageSink>();
    sink->SetSendHandler([](HWND, UINT msg, WPARAM, LPARAM lParam) -> LRESULT {
        if (msg != WM_COPYDATA) return 0;
        const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        std::printf("%s\n", kdx::test::ToolCopyLine(data->dwData, data->lpData, data->cbData).c_str());
        std::fflush(stdout);
        return 1;
    });
    kdx::WindowBinding window(sink);
    {
        kdx::TopLevelWindow topLevel(window.Hwnd(), argv[1]);
        if (!topLevel.Published()) {
            std::fprintf(stderr, "the window cannot be published\n");
            return 1;
        }
        std::printf("ready\n");
        std::fflush(stdout);
        int signal = 0;
        sigwait(&stop, &signal);
        window.Release();
    }
    return 0;
}
