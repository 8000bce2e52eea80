// Test pieces for viewer windows in the running viewer: opening a recording
// through File > Open and checking which frame of the scripted recording a
// window's view shows.
#pragma once

#include <cstring>
#include <filesystem>
#include <vector>

#include <QCoreApplication>
#include <QImage>

#include "recording_container/tests/support/test_recording.h"
#include "viewer/playback/viewer_frame.h"
#include "viewer/playback/zoom_view.h"
#include "viewer/shell/file_dialog_service.h"
#include "viewer/shell/main_frame.h"

namespace kdx::viewer::test {

// Opens `path` through File > Open of the main window; the new viewer
// window, or null when it closed again.
inline CKDXViewerFrameWnd* OpenThroughFileMenu(CMainFrame& main, ScriptedFileDialogs& dialogs,
                                               const std::filesystem::path& path) {
    dialogs.Answer(path.string());
    const int before = main.GetViewerCount();
    if (!main.Router().Execute(cmd::kViewerOpen)) return nullptr;
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (main.GetViewerCount() == before) return nullptr;
    return dynamic_cast<CKDXViewerFrameWnd*>(main.GetViewerFrame(main.GetViewerCount()));
}

// Whether the view shows frame n of the scripted 8-bit recording of
// width x height, row by row.
inline bool ShowsTestFrame(const CKDXViewerFrameWnd* viewer, int n, int width, int height) {
    const QImage image = viewer->View()->Image();
    if (image.width() != width || image.height() != height) return false;
    std::vector<BYTE> expected(static_cast<size_t>(width) * static_cast<size_t>(height));
    zvctest::TestRecording::FillFrame(expected.data(), n, width, height, 8);
    // The grabbed image and the frame's buffer are both top row first.
    for (int y = 0; y < height; ++y)
        if (std::memcmp(image.constScanLine(y), expected.data() + static_cast<size_t>(y) * static_cast<size_t>(width),
                        static_cast<size_t>(width)) != 0)
            return false;
    return true;
}

}  // namespace kdx::viewer::test
