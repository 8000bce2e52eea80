// What the Detailed Setup sheet and its pages work through: the camera
// window's frame (every setting is applied through it), the application
// behind it (the cameras, message boxes) and the file choosers. The camera
// window that opens the sheet hands them over; no Qt here.
#pragma once

#include <functional>
#include <string>

#include "platform/win_types.h"

class CZvcDataFromCamera;

namespace kdx::viewer {

class CKDXCameraFrame;
class CameraWindowHost;
class FileDialogService;
class TimerService;

struct SetupContext {
    CKDXCameraFrame* frame = nullptr;
    CameraWindowHost* host = nullptr;
    // The file choosers of the pages' file buttons; none: they do nothing.
    FileDialogService* files = nullptr;
    // The camera wait box: shown modally with its title and message while
    // the camera works through a long operation, returning when it has
    // finished. None: the page does not wait.
    std::function<void(const std::string& title, const std::string& message, CZvcDataFromCamera* camera,
                       int cameraNo)>
        waitForCamera = nullptr;
    // Window timers of the pages; none: each page runs its own.
    TimerService* timers = nullptr;

    int CameraCount() const;
    // Camera n (1-based) of the application, or null.
    CZvcDataFromCamera* Camera(int n) const;
    // The apply rule of every page handler: camera number 0 applies to all
    // cameras of the frame, any other to that camera. FALSE without a frame.
    BOOL Apply(int cameraNo, int id, int value, void* pointer = nullptr) const;
    bool MultiDisplay() const;
    // False while camera n's pane in the frame says that it stopped
    // answering; true without a frame.
    bool Answers(int n) const;
};

}  // namespace kdx::viewer
