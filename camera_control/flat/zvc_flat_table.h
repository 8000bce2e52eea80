// The device table behind the flat camera interface, shared by its source
// files: one camera object and one image object per device number.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "camera_control/camera/camera_control.h"
#include "camera_control/image/image_data.h"
#include "camera_control/flat/zvc_flat.h"

namespace kdx::zvc::flat {

// The process-wide table: entry n-1 belongs to device number n; empty
// entries are null.
struct ZvcDeviceTable {
    std::array<std::unique_ptr<CCameraControl>, kZvcMaxDevices> cameras;
    std::array<std::unique_ptr<CImageData>, kZvcMaxDevices> images;
    int count = 0;         // devices found by the last zvcInit
    bool constructed = false;
    bool initialised = false;
};

ZvcDeviceTable& Table();

// One device of the table.
struct FlatDevice {
    CCameraControl* camera = nullptr;
    CImageData* image = nullptr;
};

// Looks a caller's device number up: 1 with `out` filled; -1 when the table
// is not initialised; -5 when the number is outside 1 .. count.
int FindDevice(int device, FlatDevice& out);

// Writes a resolution ((width << 16) + height) into the image object's
// description, keeping its bit count.
void DescribeResolution(CImageData& image, uint32_t resolution);

}  // namespace kdx::zvc::flat
