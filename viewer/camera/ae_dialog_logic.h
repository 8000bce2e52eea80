// The Auto Exposure dialog's state and rules, without widgets: the area
// (width, height, position on the sensor), the target value and range, the
// longest shutter time auto exposure may use and the on/off switch; read
// from the camera, stepped by the spin buttons, set from a mouse-dragged
// rectangle, and handed on OK to the camera window's apply path.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/win_types.h"

class CCameraControl;

namespace kdx::viewer {

// The camera window's apply path as the dialog uses it: one camera or,
// when the window shows all cameras, every camera.
class AeApplyPath {
public:
    virtual ~AeApplyPath() = default;
    virtual bool IsMultiDisplay() const = 0;
    virtual BOOL ApplyCameraParameter(int camera, int id, int value) = 0;
    virtual BOOL ApplyCameraParameterAll(int id, int value) = 0;
    // The window's auto-exposure area tool (mouse tool 15) collects the
    // next dragged rectangle.
    virtual void EnterAreaTool() = 0;
};

// Parameter ids of the apply path.
enum AeParamId : int {
    kAeParamOnOff = 64,
    kAeParamWidth = 65,
    kAeParamHeight = 66,
    kAeParamX = 67,
    kAeParamY = 68,
    kAeParamValue = 69,
    kAeParamRange = 70,
    kAeParamSendArea = 71,
    kAeParamShutterLimit = 72,
};

struct AeSettings {
    int width = 128;
    int height = 16;
    int x = 0;
    int y = 0;
    int value = 0;
    int range = 0;
    int on = 0;
    int limit = 0;
    bool operator==(const AeSettings&) const = default;
};

// The fields the spin buttons step.
enum class AeField { Width, Height, X, Y, Value, Range };

class AeDialogLogic {
public:
    static constexpr int kShutterListCapacity = 256;

    void SetCameraNo(int cameraNo) { cameraNo_ = cameraNo; }
    // 1-based; 0 stands for camera 1.
    int CameraNo() const { return cameraNo_ > 0 ? cameraNo_ : 1; }

    // Reads the settings from the camera (null: nothing to read). 1 on
    // success, 0 when an extended-command read fails. After a mouse drag the
    // dragged area is kept and nothing is read.
    int Init(CCameraControl* camera);

    // One spin step, up (true) or down, kept within the rules of the field.
    void Spin(AeField field, bool up);

    // The area from a rectangle dragged on the image (image coordinates).
    void SetAreaFromRect(const RECT& rect);

    // Drag button: the selected list entry becomes the shutter limit and the
    // window's area tool starts; the caller closes the dialog.
    void StartDrag(int selectedEntry, AeApplyPath& path);

    // OK: `selectedEntry` is the list box selection (-1: none, which takes
    // the first entry). Applies the nine settings when any changed, then
    // clears the drag and initialised flags. Returns how many were applied.
    int Ok(int selectedEntry, AeApplyPath& path);
    void Cancel();

    AeSettings& Settings() { return settings_; }
    const AeSettings& Settings() const { return settings_; }
    const AeSettings& Originals() const { return originals_; }
    const std::vector<int>& ShutterList() const { return shutterList_; }
    // The list entry holding the shutter limit, or -1.
    int LimitEntry() const;

    void GetImageSize(int& width, int& height) const {
        width = imageWidth_;
        height = imageHeight_;
    }
    void GetImageOffset(int& x, int& y) const {
        x = offsetX_;
        y = offsetY_;
    }
    bool MouseSet() const { return mouseSet_; }
    bool Initialised() const { return initialised_; }

private:
    int ReadCamera(CCameraControl& camera);
    int EntryValue(int entry) const;

    int cameraNo_ = 0;
    AeSettings settings_;
    AeSettings originals_;
    int imageWidth_ = 0;
    int imageHeight_ = 0;
    int offsetX_ = 0;
    int offsetY_ = 0;
    std::vector<int> shutterList_;
    bool mouseSet_ = false;
    bool initialised_ = false;
};

}  // namespace kdx::viewer
