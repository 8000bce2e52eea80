// The variable-setting dialogs' rules without widgets. A camera with a
// variable-resolution mode records a rectangle of its 1024 x 1024 sensor
// (width a multiple of 128, height of 16, X of 64, Y of 8) at a rate that
// depends on the rectangle's size, and keeps up to 20 such settings
// (channels). "From Record Rate" picks the rate first and limits the size by
// it; "From Resolution" sets the size first and offers the rates the camera
// allows for it. Both store the edited setting into a channel, load a
// channel into the camera, erase one, centre the area and take a rectangle
// dragged on the image.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "platform/win_types.h"
#include "recording_container/zvc_data_from_camera.h"

class CCameraControl;

namespace kdx::viewer {

class CameraPopupPath;
class MessageBoxService;

class VariableSettingLogic {
public:
    enum class Kind { Rate, Resolution };
    enum class Field { Width, Height, X, Y };

    static constexpr int kSensor = 1024;
    static constexpr int kChannels = 20;
    static constexpr int kRateCapacity = 128;

    struct Channel {
        int rate = 0;
        int width = 0;
        int height = 0;
        int x = 0;
        int y = 0;
    };
    struct Area {
        int width = 128;
        int height = 16;
        int x = 0;
        int y = 0;
    };

    explicit VariableSettingLogic(Kind kind) : kind_(kind) {}

    // 0 = every camera of the camera window; the channels shown are camera
    // 1's then.
    void SetCameraNo(int cameraNo) { cameraNo_ = cameraNo; }
    int CameraNo() const { return cameraNo_; }
    int ShownCameraNo() const { return cameraNo_ > 0 ? cameraNo_ : 1; }

    // Reads the rates, the channels and the variable mode; false without a
    // camera (the dialog stays empty). Keeps the area and the rate.
    bool Init(CameraPopupPath& path);
    bool HasCamera() const { return hasCamera_; }

    // Record-rate dialog: a rate of the list chosen (index into Rates()).
    void ChooseRate(int index, CameraPopupPath& path);
    // One spin step of a field, up (a step added) or down.
    void Spin(Field field, bool up, CameraPopupPath& path);
    void SetOpticalCentred(bool on);
    // The area from a rectangle dragged on the image (image pixels).
    void SetAreaFromRect(int left, int top, int right, int bottom);

    // The buttons, by the controls' current state. `rateSelected`: the
    // resolution dialog's rate list has a selection.
    bool SetToListEnabled(bool rateSelected) const;
    bool EditsEnabled() const { return kind_ == Kind::Resolution || rate_ != 0; }
    bool EraseEnabled() const { return variableMode_ != 1; }

    // "Set to List" into the channel of `row` (-1: channel 1) with the rate
    // of the list entry `rateIndex` (resolution dialog); false when the
    // user declined to overwrite.
    bool SetToList(int row, int rateIndex, MessageBoxService& boxes, CameraPopupPath& path);
    // "Select": loads the channel into the camera(s); the dialog then ends.
    void Select(int row, CameraPopupPath& path);
    // "Erase": asks, then erases the channel in the camera(s); the rows are
    // read again either way.
    void Erase(int row, MessageBoxService& boxes, CameraPopupPath& path);
    // "Dragging with mouse": the camera window takes the area tool; the
    // dialog then closes.
    void StartDrag(CameraPopupPath& path);
    void End() { active_ = false; }

    // What the area tool asks while the user drags (record-rate dialog).
    int GetMaxWidth(int height, int* maxHeight, CameraPopupPath& path) const;
    int GetMaxHeight(int width, int* maxWidth, CameraPopupPath& path) const;

    Kind GetKind() const { return kind_; }
    const Area& GetArea() const { return area_; }
    int Rate() const { return rate_; }
    bool OpticalCentred() const { return centred_; }
    bool Active() const { return active_; }
    int VariableMode() const { return variableMode_; }
    // The rate list up to its first 0.
    std::vector<int> Rates() const;
    const std::array<Channel, kChannels>& Channels() const { return channels_; }

    // Centred position of a size on the sensor.
    static int Centred(int size) { return (kSensor - size) / 2; }
    // A position on its grid, kept on the sensor with the size.
    static int Align(int pos, int grid, int size);

private:
    CZvcDataFromCamera::LockedCamera ShownControl(CameraPopupPath& path) const;
    int MaxSide(bool width, int other, int* otherMax, CameraPopupPath& path) const;
    void FillRates(CCameraControl& camera);
    void FillChannels(CCameraControl& camera);
    void ReadMode(CCameraControl& camera);
    void Refill(CameraPopupPath& path);
    void PlaceX();
    void PlaceY();
    int ChannelOf(int row) const { return row >= 0 && row < kChannels ? row + 1 : 1; }
    // The cameras an operation goes to: this one, or every camera.
    template <class Each>
    void ForCameras(CameraPopupPath& path, Each each);

    Kind kind_;
    int cameraNo_ = 1;
    bool hasCamera_ = false;
    std::array<int, kRateCapacity> rates_{};
    int variableMode_ = 0;
    bool active_ = false;
    int rate_ = 0;
    Area area_;
    bool centred_ = false;
    std::array<Channel, kChannels> channels_{};
};

}  // namespace kdx::viewer
