/*
 * Keeps a working copy of the auto exposure settings beside the values read from the camera, and
 * compares the two on OK to decide whether anything is sent. Init fills both; spin steps and
 * dragged rectangles change the working copy alone. The mouse flag steers the cycle: once a
 * rectangle is set, Init keeps the area and skips the camera until Ok or Cancel clears the flag.
 * Positions are sensor coordinates, so the image begins at its offset and not at 0.
 */
#include "viewer/camera/ae_dialog_logic.h"

#include <algorithm>
#include <cstdlib>

#include "camera_control/camera/camera_control.h"

namespace kdx::viewer {

namespace {

constexpr int kWidthStep = 128;
constexpr int kHeightStep = 16;
constexpr int kXStep = 64;
constexpr int kYStep = 8;
// Caps dragged sizes only. It is a multiple of both size steps, so a capped size still lies on the
// step grid.
constexpr int kAreaMax = 1024;

// Adding step - 1 lifts a partial step to the next one: 130 at step 128 gives 257 / 128 * 128 =
// 256, while 128 stays 128.
int RoundUp(int v, int step) { return (v + step - 1) / step * step; }

// An area's width or height stepped: within the image, one step back when
// the area would leave it, at least one step.
void StepExtent(int& size, int position, int offset, int image, int step, bool up) {
    size = std::min(size + (up ? step : -step), image);
    // Subtracting the offset turns the sensor position into one within the image. With image 1024,
    // offset 128, position 640 and size 512, a step up gives 640; 640 + 640 - 128 = 1152 is too
    // far, so the size returns to 512.
    if (position + size - offset > image) size -= step;
    size = std::max(size, step);
}

// An area's position stepped: one step back when the area would leave the
// image, never before the image's offset.
void StepPosition(int& position, int size, int offset, int image, int step, bool up) {
    position += up ? step : -step;
    if (position + size - offset > image) position -= step;
    // The offset is applied last and so wins over the step back: at offset 64, a step down from 64
    // gives 0 and ends at 64 again.
    position = std::max(position, offset);
}

}  // namespace

int AeDialogLogic::Init(CCameraControl* camera) {
    if (mouseSet_) {
        // The area came from a drag: keep it, and the list read before.
        initialised_ = true;
        return 1;
    }
    // Tested after the mouse flag, so a dragged area is kept even when there is no camera to read.
    if (!camera) return 0;
    const int result = ReadCamera(*camera);
    if (result == 1) initialised_ = true;
    return result;
}

int AeDialogLogic::ReadCamera(CCameraControl& camera) {
    int on = 0;
    if (camera.ExtraCommand(96, reinterpret_cast<uintptr_t>(&on)) != ZVC_SUCCESS) return 0;
    settings_.on = on;
    camera.GetAutoExposureArea(&settings_.width, &settings_.height, &settings_.x, &settings_.y);
    camera.GetAutoExposureParam(&settings_.value, &settings_.range);
    // Copied before the fitting below, so an area that had to be fitted differs from its original
    // and is sent on OK even if the user changes nothing.
    originals_ = settings_;

    CAMERA_PARAMS params{};
    camera.GetCameraParams(params);
    // The width sits in the high 16 bits and the height in the low ones: 0x04000300 is 1024 x 768.
    // The unsigned cast keeps a set top bit from making the width negative.
    imageWidth_ = static_cast<int>(static_cast<uint32_t>(params.Resolution) >> 16);
    imageHeight_ = static_cast<int>(static_cast<uint32_t>(params.Resolution) & 0xFFFFu);
    settings_.width = std::min(settings_.width, imageWidth_);
    settings_.height = std::min(settings_.height, imageHeight_);

    uint32_t sensorX = 0;
    uint32_t sensorY = 0;
    camera.GetVSensorPosition(&sensorX, &sensorY);
    offsetX_ = static_cast<int>(sensorX);
    offsetY_ = static_cast<int>(sensorY);
    // The size was cut to the image first, so an area moved to the offset is sure to fit. With
    // offset 128 and image 1024, x 700 and width 512 end at 1212, past 1152, so x becomes 128.
    if (settings_.x < offsetX_ || settings_.x + settings_.width > offsetX_ + imageWidth_) settings_.x = offsetX_;
    if (settings_.y < offsetY_ || settings_.y + settings_.height > offsetY_ + imageHeight_) settings_.y = offsetY_;

    // The list ends at its first 0, or after its 256 entries when no end
    // mark comes.
    std::vector<int> list(kShutterListCapacity, 0);
    int count = 0;
    camera.GetShutterSpeedAEList(list.data(), kShutterListCapacity, count);
    shutterList_.clear();
    for (int v : list) {
        if (v == 0) break;
        shutterList_.push_back(v);
    }

    int limit = 0;
    // A failure here comes after the area, parameters and list were taken over; only the limit
    // keeps its old value.
    if (camera.ExtraCommand(98, reinterpret_cast<uintptr_t>(&limit)) != ZVC_SUCCESS) return 0;
    // originals_ was copied before the limit was read, so both need it, or Ok would see a change
    // that nobody made.
    settings_.limit = originals_.limit = limit;
    return 1;
}

void AeDialogLogic::Spin(AeField field, bool up) {
    AeSettings& s = settings_;
    switch (field) {
    case AeField::Width:
        StepExtent(s.width, s.x, offsetX_, imageWidth_, kWidthStep, up);
        break;
    case AeField::Height:
        StepExtent(s.height, s.y, offsetY_, imageHeight_, kHeightStep, up);
        break;
    case AeField::X:
        StepPosition(s.x, s.width, offsetX_, imageWidth_, kXStep, up);
        break;
    case AeField::Y:
        StepPosition(s.y, s.height, offsetY_, imageHeight_, kYStep, up);
        break;
    case AeField::Value:
        s.value = std::clamp(s.value + (up ? 1 : -1), 0, 255);
        break;
    case AeField::Range:
        s.range = std::clamp(s.range + (up ? 1 : -1), 0, 255);
        break;
    }
}

// The corners may come in either order. Sizes round up and positions round down: left 300, right
// 100, top 50, bottom 90 gives width 200 to 256, height 40 to 48, x 100 to 64 and y 50 to 48,
// before the offset is added.
void AeDialogLogic::SetAreaFromRect(const RECT& rect) {
    int width = std::abs(static_cast<int>(rect.right) - static_cast<int>(rect.left));
    int height = std::abs(static_cast<int>(rect.bottom) - static_cast<int>(rect.top));
    int x = std::min(rect.left, rect.right);
    int y = std::min(rect.top, rect.bottom);
    settings_.width = std::min(RoundUp(std::max(width, kWidthStep), kWidthStep), kAreaMax);
    settings_.height = std::min(RoundUp(std::max(height, kHeightStep), kHeightStep), kAreaMax);
    settings_.x = std::max(x, 0) / kXStep * kXStep + offsetX_;
    settings_.y = std::max(y, 0) / kYStep * kYStep + offsetY_;
    mouseSet_ = true;
}

// With an empty list the current limit stays; a row outside the list, such as -1 for no selection,
// takes the first entry.
int AeDialogLogic::EntryValue(int entry) const {
    if (shutterList_.empty()) return settings_.limit;
    if (entry < 0 || entry >= static_cast<int>(shutterList_.size())) entry = 0;
    return shutterList_[entry];
}

int AeDialogLogic::LimitEntry() const {
    auto it = std::find(shutterList_.begin(), shutterList_.end(), settings_.limit);
    return it == shutterList_.end() ? -1 : static_cast<int>(it - shutterList_.begin());
}

void AeDialogLogic::StartDrag(int selectedEntry, AeApplyPath& path) {
    // Stored now because the list box is refilled at the next showing, and its row is found again
    // from this value.
    settings_.limit = EntryValue(selectedEntry);
    path.EnterAreaTool();
}

int AeDialogLogic::Ok(int selectedEntry, AeApplyPath& path) {
    settings_.limit = EntryValue(selectedEntry);
    int applied = 0;
    // The limit is compared too, so it must be set from the list row before this test.
    if (!(settings_ == originals_)) {
        const AeSettings& s = settings_;
        // The window keeps the area and parameters (65-70) and sends them
        // together on 71; then the shutter limit, then the switch.
        const std::pair<int, int> order[] = {
            {kAeParamWidth, s.width},  {kAeParamHeight, s.height}, {kAeParamX, s.x},
            {kAeParamY, s.y},          {kAeParamValue, s.value},   {kAeParamRange, s.range},
            {kAeParamSendArea, 0},     {kAeParamShutterLimit, s.limit}, {kAeParamOnOff, s.on},
        };
        const bool all = path.IsMultiDisplay();
        for (const auto& [id, value] : order) {
            if (all)
                path.ApplyCameraParameterAll(id, value);
            else
                path.ApplyCameraParameter(CameraNo(), id, value);
            // Counts the calls made, whatever they returned.
            ++applied;
        }
    }
    Cancel();
    return applied;
}

// The settings are not rolled back; with the mouse flag down, the next Init reads them from the
// camera again.
void AeDialogLogic::Cancel() {
    mouseSet_ = false;
    initialised_ = false;
}

}  // namespace kdx::viewer
