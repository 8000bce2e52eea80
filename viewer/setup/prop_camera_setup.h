// CKDXPropCameraSetup: the base of every Detailed Setup page. It knows the
// camera the page works on (one camera by number, 0 = all cameras of the
// camera window), keeps the last-active mark with which the sheet reopens
// on the page shown last, and applies every handler's setting through the
// camera window (the apply rule).
#pragma once

#include <cstdint>
#include <functional>

#include "viewer/setup/setup_context.h"
#include "viewer/shell/kit_property_sheet.h"

class CZvcDataFromCamera;

namespace kdx::viewer {

class CKDXPropCameraSetup : public PropertyPage {
    Q_OBJECT
public:
    CKDXPropCameraSetup(int templateId, const SetupContext& ctx, QWidget* parent = nullptr);

    int TemplateId() const { return templateId_; }
    // Fills the page from the camera; 0 before the page was shown or
    // without a camera.
    virtual int Init(CZvcDataFromCamera* camera, int cameraNo) = 0;

    bool OnSetActive() override;
    bool OnKillActive() override;
    bool OnApply() override;
    // The sibling query of the sheet: a page that is not active takes
    // `mark` as its last-active mark.
    void OnQuerySiblings(int mark);

    int IsShown() const { return shown_; }
    int GetLastActive() const { return lastActive_; }
    int IsActive() const { return active_; }
    int IsChanged() const { return changed_; }
    int GetCameraNo() const { return cameraNo_; }

    // The apply rule, also for the shared blocks a page holds: one camera
    // or all, then the page is modified and (unless `markChanged` is false)
    // changed.
    void ApplyParam(int id, int value, void* pointer = nullptr, bool markChanged = true);
    const SetupContext& Context() const { return ctx_; }
    CZvcDataFromCamera* CameraData() const { return camera_; }
    void SetChanged(int changed) { changed_ = changed; }
    // Applies with the camera window switched to snapshot view, running
    // `during` (if any) before the window's view mode is set back.
    void ApplyInSnapshotView(int id, int value, const std::function<void()>& during = {});
    // Reads a camera value through an extra command of the page's camera;
    // false (and 0 in `value`) when the camera refuses it or there is none.
    bool ReadExtra(uint32_t code, int* value) const;

protected:
    // Init's common start: false when the page may not be filled yet.
    bool BeginInit(CZvcDataFromCamera* camera, int cameraNo);

private:
    int templateId_;
    SetupContext ctx_;
    int shown_ = 0;
    int lastActive_ = 0;
    int active_ = 0;
    int changed_ = 0;
    int cameraNo_ = 0;
    CZvcDataFromCamera* camera_ = nullptr;
};

}  // namespace kdx::viewer
