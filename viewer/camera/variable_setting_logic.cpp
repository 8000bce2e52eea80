/*
 * Keeps the edited area and rate within the sensor and the camera's limits, and moves settings
 * between the dialog and the camera's channels. Init loads the rates, channels and mode and sets
 * hasCamera_, without which Spin, SetToList, Select and Erase do nothing. Reads come from the one
 * shown camera through ShownControl, while writes go through ForCameras to one camera or to all of
 * them. After a write the channels are read back, so the table shows what the camera holds. The
 * rate list ends at its first 0, which FillRates uses to cut off rates too fast for the area.
 */
#include "viewer/camera/variable_setting_logic.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "camera_control/camera/camera_control.h"
#include "recording_container/zvc_data_from_camera.h"
#include "viewer/camera/camera_popup_path.h"
#include "viewer/shell/ui_services.h"

namespace kdx::viewer {

namespace {

// The steps are also the smallest sizes. Each grid is half its step, so a centred area lies on the
// grid without further rounding: a width of 384 gives (1024 - 384) / 2 = 320, which is 5 * 64.
constexpr int kWidthStep = 128;
constexpr int kHeightStep = 16;
constexpr int kXGrid = 64;
constexpr int kYGrid = 8;
constexpr int kEraseCommand = 87;

// Rounds up to the next multiple of step.
int RoundUp(int value, int step) { return (value + step - 1) / step * step; }

}  // namespace

// Rounds down to the grid, then pulls the area back inside the sensor. Position 1000 with grid 64
// and size 256 becomes 960, and as 960 + 256 passes 1024 the result is 768. That is still on the
// grid because the size is a multiple of it. A negative position ends at 0.
int VariableSettingLogic::Align(int pos, int grid, int size) {
    pos = pos / grid * grid;
    if (pos + size > kSensor) pos = kSensor - size;
    return std::max(pos, 0);
}

// The result is empty when there is no such camera, so callers test it before use.
CZvcDataFromCamera::LockedCamera VariableSettingLogic::ShownControl(CameraPopupPath& path) const {
    CZvcDataFromCamera* camera = path.Camera(ShownCameraNo());
    return camera ? camera->LockCamera() : CZvcDataFromCamera::LockedCamera();
}

// Camera numbers start at 1, and a number without a camera is passed over.
template <class Each>
void VariableSettingLogic::ForCameras(CameraPopupPath& path, Each each) {
    if (cameraNo_ > 0) {
        if (CZvcDataFromCamera* c = path.Camera(cameraNo_)) each(cameraNo_, *c);
        return;
    }
    for (int n = 1; n <= path.CameraCount(); ++n)
        if (CZvcDataFromCamera* c = path.Camera(n)) each(n, *c);
}

void VariableSettingLogic::FillRates(CCameraControl& camera) {
    rates_.fill(0);
    // One entry is kept for the closing 0.
    camera.GetVariableRateList(rates_.data(), kRateCapacity - 1);
    // Rates() stops at the first 0, so this filter relies on the camera listing its rates from
    // slow to fast. With a limit of 500, a list of 125, 250, 500, 1000 keeps the first three. If
    // the camera reports no limit, maxRate stays 0 and the list comes out empty.
    if (kind_ == Kind::Resolution && area_.width != 0 && area_.height != 0) {
        int maxRate = 0;
        camera.GetVariableMaxFrameRate(area_.width, area_.height, &maxRate);
        for (int& r : rates_)
            if (r > maxRate) r = 0;
    }
}

std::vector<int> VariableSettingLogic::Rates() const {
    std::vector<int> out;
    for (int r : rates_) {
        if (r == 0) break;
        out.push_back(r);
    }
    return out;
}

void VariableSettingLogic::FillChannels(CCameraControl& camera) {
    for (int i = 0; i < kChannels; ++i) {
        Channel c;
        // The camera counts channels from 1, the array from 0. A fresh Channel is used each time,
        // so values the camera does not fill in stay 0, which means an empty channel.
        camera.GetVariableSetting(i + 1, &c.rate, &c.width, &c.height, &c.x, &c.y);
        channels_[static_cast<size_t>(i)] = c;
    }
}

void VariableSettingLogic::ReadMode(CCameraControl& camera) {
    int first = 0, mode = 0;
    camera.GetVariableCamMode(&first, &mode);
    // Only the first value is kept; 1 turns the Erase button off.
    variableMode_ = first;
}

void VariableSettingLogic::Refill(CameraPopupPath& path) {
    if (CZvcDataFromCamera::LockedCamera camera = ShownControl(path)) FillChannels(*camera);
}

bool VariableSettingLogic::Init(CameraPopupPath& path) {
    CZvcDataFromCamera::LockedCamera camera = ShownControl(path);
    hasCamera_ = static_cast<bool>(camera);
    // The earlier rates and channels stay in memory, and hasCamera_ now blocks the editing and
    // channel operations.
    if (!camera) return false;
    FillRates(*camera);
    FillChannels(*camera);
    ReadMode(*camera);
    // SetAreaFromRect ignores centring, so an area dragged since the last run is centred again
    // here.
    if (centred_) SetOpticalCentred(true);
    active_ = true;
    return true;
}

void VariableSettingLogic::ChooseRate(int index, CameraPopupPath& path) {
    const std::vector<int> rates = Rates();
    CZvcDataFromCamera::LockedCamera camera = ShownControl(path);
    // The index is checked against the list as shown, up to its first 0, not against the whole
    // array.
    if (!camera || index < 0 || index >= static_cast<int>(rates.size())) return;
    rate_ = rates[static_cast<size_t>(index)];
    int width = 0, height = 0;
    // Takes the largest area for the rate. A limit of 1024 x 512 goes to (0, 0), or with centring
    // to (0, 256).
    camera->GetVariableMaxResolution(rate_, &width, &height);
    area_.width = width;
    area_.height = height;
    area_.x = centred_ ? Centred(area_.width) : 0;
    area_.y = centred_ ? Centred(area_.height) : 0;
}

void VariableSettingLogic::PlaceX() { area_.x = centred_ ? Centred(area_.width) : Align(area_.x, kXGrid, area_.width); }
void VariableSettingLogic::PlaceY() { area_.y = centred_ ? Centred(area_.height) : Align(area_.y, kYGrid, area_.height); }

void VariableSettingLogic::Spin(Field field, bool up, CameraPopupPath& path) {
    if (!hasCamera_) return;
    CZvcDataFromCamera::LockedCamera camera = ShownControl(path);
    switch (field) {
    case Field::Width: {
        area_.width += up ? kWidthStep : -kWidthStep;
        int high = kSensor;
        if (kind_ == Kind::Rate) {
            // Starts at the smallest width, so without a rate, a height or a camera the width
            // cannot grow. If the camera allows 768, stepping up from 768 gives 896 and is cut
            // back to 768.
            int max = kWidthStep;
            if (rate_ != 0 && area_.height != 0 && camera) camera->GetVariableMaxWidth(rate_, area_.height, &max);
            high = std::min(kSensor, max);
        } else if (area_.height == 0) {
            high = kWidthStep;
        }
        // std::clamp needs its upper bound to be no lower than its lower one, so a camera limit
        // under one step is raised to it. The new width may push the area off the sensor or off
        // centre, hence PlaceX next.
        area_.width = std::clamp(area_.width, kWidthStep, std::max(high, kWidthStep));
        PlaceX();
        break;
    }
    case Field::Height: {
        area_.height += up ? kHeightStep : -kHeightStep;
        int high = kSensor;
        // Same scheme as for the width, with the roles of the two sides exchanged.
        if (kind_ == Kind::Rate) {
            int max = kHeightStep;
            if (rate_ != 0 && area_.width != 0 && camera) camera->GetVariableMaxHeight(rate_, area_.width, &max);
            high = std::min(kSensor, max);
        } else if (area_.width == 0) {
            high = kHeightStep;
        }
        area_.height = std::clamp(area_.height, kHeightStep, std::max(high, kHeightStep));
        PlaceY();
        break;
    }
    case Field::X:
        // While centred, the position follows from the size alone and its spins have no effect.
        if (centred_) return;
        area_.x = Align(area_.x + (up ? kXGrid : -kXGrid), kXGrid, area_.width);
        break;
    case Field::Y:
        if (centred_) return;
        area_.y = Align(area_.y + (up ? kYGrid : -kYGrid), kYGrid, area_.height);
        break;
    }
    // Needs the size after clamping, since the fastest allowed rate is worked out from it.
    if (kind_ == Kind::Resolution && (field == Field::Width || field == Field::Height) && camera) FillRates(*camera);
}

void VariableSettingLogic::SetOpticalCentred(bool on) {
    centred_ = on;
    // Switching centring off leaves the area where it is.
    if (!on) return;
    area_.x = Centred(area_.width);
    area_.y = Centred(area_.height);
}

// Accepts corners in any order and rounds sizes up and positions down. A drag from (700, 300) to
// (500, 90) measures 200 x 210 and becomes 256 x 224 at (448, 88).
void VariableSettingLogic::SetAreaFromRect(int left, int top, int right, int bottom) {
    int width = std::abs(right - left);
    int height = std::abs(bottom - top);
    int x = std::min(left, right);
    int y = std::min(top, bottom);
    width = std::min(RoundUp(std::max(width, kWidthStep), kWidthStep), kSensor);
    height = std::min(RoundUp(std::max(height, kHeightStep), kHeightStep), kSensor);
    x = std::max(x / kXGrid * kXGrid, 0);
    y = std::max(y / kYGrid * kYGrid, 0);
    area_ = Area{width, height, x, y};
}

bool VariableSettingLogic::SetToListEnabled(bool rateSelected) const {
    if (kind_ == Kind::Rate) return rate_ != 0 && area_.width != 0 && area_.height != 0;
    return area_.width != 0 && area_.height != 0 && rateSelected;
}

bool VariableSettingLogic::SetToList(int row, int rateIndex, MessageBoxService& boxes, CameraPopupPath& path) {
    if (!hasCamera_) return false;
    const int channel = ChannelOf(row);
    const auto& shown = channels_[static_cast<size_t>(channel - 1)];
    // A channel counts as empty when rate, width and height are all 0; its position is not looked
    // at.
    if ((shown.rate != 0 || shown.width != 0 || shown.height != 0) &&
        boxes.Show("Do you want to overwrite?", "KDX", MB_OKCANCEL) != IDOK)
        return false;
    int rate = rate_;
    if (kind_ == Kind::Resolution) {
        const std::vector<int> rates = Rates();
        // The rate comes from the list entry, and an index outside the list gives 0.
        rate = rateIndex >= 0 && rateIndex < static_cast<int>(rates.size()) ? rates[static_cast<size_t>(rateIndex)] : 0;
    }
    ForCameras(path, [&](int, CZvcDataFromCamera& c) {
        if (CZvcDataFromCamera::LockedCamera control = c.LockCamera())
            control->SetVariableSetting(channel, rate, area_.width, area_.height, area_.x, area_.y);
    });
    Refill(path);
    return true;
}

void VariableSettingLogic::Select(int row, CameraPopupPath& path) {
    if (!hasCamera_) return;
    const int channel = ChannelOf(row);
    ForCameras(path, [&](int n, CZvcDataFromCamera& c) {
        c.LoadVariableSetting(channel);
        // With a single camera this refresh is left to the caller.
        if (cameraNo_ == 0) path.RefreshInfo(n);
    });
    // Set here without asking the camera, so Erase is disabled until ReadMode runs again.
    variableMode_ = 1;
    active_ = false;
}

void VariableSettingLogic::Erase(int row, MessageBoxService& boxes, CameraPopupPath& path) {
    if (!hasCamera_) return;
    const int channel = ChannelOf(row);
    char text[64];
    std::snprintf(text, sizeof text, cameraNo_ > 0 ? "Channel No.%d Erase." : "Channel No.%d Erase (All Camera).",
                  channel);
    if (boxes.Show(text, "KDX", MB_OKCANCEL) == IDOK) {
        ForCameras(path, [&](int, CZvcDataFromCamera& c) {
            c.ExtraCommand(kEraseCommand, static_cast<uintptr_t>(channel));
        });
    }
    // Runs after a refusal too. The mode is read along with the channels because the Erase button
    // depends on it.
    if (CZvcDataFromCamera::LockedCamera camera = ShownControl(path)) {
        FillChannels(*camera);
        ReadMode(*camera);
    }
}

void VariableSettingLogic::StartDrag(CameraPopupPath& path) {
    active_ = false;
    if (kind_ == Kind::Rate) path.BeginVariableRateArea(1);
    else path.BeginVariableResolutionArea(1);
}

// The largest side the camera allows at the chosen rate for the other side
// `other`, within the sensor, and the other side's largest value for it in
// turn. No rate: the whole sensor; no camera: the least area.
int VariableSettingLogic::MaxSide(bool width, int other, int* otherMax, CameraPopupPath& path) const {
    using Limit = int (CCameraControl::*)(int, int, int*);
    // Pointers to members let one body serve both directions: side queries the wanted dimension,
    // back the other one.
    const Limit side = width ? &CCameraControl::GetVariableMaxWidth : &CCameraControl::GetVariableMaxHeight;
    const Limit back = width ? &CCameraControl::GetVariableMaxHeight : &CCameraControl::GetVariableMaxWidth;
    const int least = width ? kWidthStep : kHeightStep;
    int value = kSensor, otherValue = kSensor;
    if (rate_ != 0) {
        if (CZvcDataFromCamera::LockedCamera camera = ShownControl(path)) {
            ((*camera).*side)(rate_, other, &value);
            // Clamped before the second query, so the camera is asked about a size within the
            // sensor and at least one step. If it allows a width of 768, the other value is the
            // largest height for 768, not for the width being dragged.
            value = std::clamp(value, least, kSensor);
            ((*camera).*back)(rate_, value, &otherValue);
        } else {
            value = least;
            otherValue = width ? kHeightStep : kWidthStep;
        }
    }
    // Callers that need only the one side may pass null.
    if (otherMax) *otherMax = otherValue;
    return value;
}

int VariableSettingLogic::GetMaxWidth(int height, int* maxHeight, CameraPopupPath& path) const {
    return MaxSide(true, height, maxHeight, path);
}

int VariableSettingLogic::GetMaxHeight(int width, int* maxWidth, CameraPopupPath& path) const {
    return MaxSide(false, width, maxWidth, path);
}

}  // namespace kdx::viewer
