// The process-wide object tables behind the flat exports: up to 64 camera
// objects and 64 image objects, each table with its current selection.
// Slots are filled by CameraControl and ImageData and stay filled while the
// library is loaded; the selections are shared by every caller of the
// process (no locks: a caller that drives several cameras from several
// threads keeps each selection together with the calls that follow it).
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "camera_control/camera/camera_control.h"
#include "camera_control/image/image_data.h"

namespace kdx::vb {

inline constexpr int kTableSlots = 64;

// What a camera export answers when the current camera slot is empty, and
// an image export when the current image slot is empty.
inline constexpr int kNoCamera = -1;
inline constexpr int kNoImage = 0;

struct ObjectTables {
    std::array<std::unique_ptr<CCameraControl>, kTableSlots> cameras;
    std::array<std::unique_ptr<CImageData>, kTableSlots> images;
    int currentCamera = 0;  // 0-based slot
    int currentImage = 0;
    int attachCount = 0;
    uint8_t initialised = 0;
};

ObjectTables& Tables();

// The object in the current slot, or null when that slot is empty.
CCameraControl* CurrentCamera();
CImageData* CurrentImage();

// Library load and unload (the process attach and detach of the library):
// the first attach clears both tables and selections; the last detach
// clears the selections and deletes the objects, which gives their module
// references back (no camera is closed: that is ExitCameraControl's work).
void ProcessAttach();
void ProcessDetach();

}  // namespace kdx::vb
