/*
 * Keeps the state that camera setup pages share and passes their settings on. Showing a page sets
 * its marks and clears the last-active mark of its siblings. Only after a first showing does
 * BeginInit accept a camera; ApplyParam and ReadExtra then work with the number and camera it
 * stored.
 */
#include "viewer/setup/prop_camera_setup.h"

#include "recording_container/zvc_data_from_camera.h"
#include "viewer/camera/camera_frame.h"

namespace kdx::viewer {

CKDXPropCameraSetup::CKDXPropCameraSetup(int templateId, const SetupContext& ctx, QWidget* parent)
    : PropertyPage(parent), templateId_(templateId), ctx_(ctx) {
    setObjectName(QString::number(templateId));
}

bool CKDXPropCameraSetup::OnSetActive() {
    shown_ = 1;
    lastActive_ = 1;
    active_ = 1;
    // A sibling clears its mark only while inactive, so the page being left must have had
    // OnKillActive first for a single mark to remain.
    if (PropertySheet* sheet = Sheet())
        for (int i = 0; i < sheet->GetPageCount(); ++i)
            if (auto* page = dynamic_cast<CKDXPropCameraSetup*>(sheet->GetPage(i)); page && page != this)
                page->OnQuerySiblings(0);
    return PropertyPage::OnSetActive();
}

bool CKDXPropCameraSetup::OnKillActive() {
    // lastActive_ is left alone, so the mark outlasts deactivation until a sibling is shown.
    active_ = 0;
    return PropertyPage::OnKillActive();
}

bool CKDXPropCameraSetup::OnApply() {
    SetModified(false);
    changed_ = 0;
    return PropertyPage::OnApply();
}

void CKDXPropCameraSetup::OnQuerySiblings(int mark) {
    if (!active_) lastActive_ = mark;
}

bool CKDXPropCameraSetup::BeginInit(CZvcDataFromCamera* camera, int cameraNo) {
    // A refused call keeps the camera and number of the last accepted one.
    if (!shown_ || !camera) return false;
    camera_ = camera;
    cameraNo_ = cameraNo;
    return true;
}

void CKDXPropCameraSetup::ApplyInSnapshotView(int id, int value, const std::function<void()>& during) {
    CKDXCameraFrame* frame = ctx_.frame;
    const int viewMode = frame ? frame->GetViewMode() : 0;
    if (frame) frame->SetViewMode(kViewSnapshot);
    ApplyParam(id, value);
    if (during) during();
    if (frame) frame->SetViewMode(viewMode);
}

bool CKDXPropCameraSetup::ReadExtra(uint32_t code, int* value) const {
    int read = 0;
    const bool ok = camera_ && camera_->ExtraCommand(code, reinterpret_cast<uintptr_t>(&read)) != 0;
    *value = ok ? read : 0;
    return ok;
}

void CKDXPropCameraSetup::ApplyParam(int id, int value, void* pointer, bool markChanged) {
    ctx_.Apply(cameraNo_, id, value, pointer);
    SetModified(true);
    if (markChanged) changed_ = 1;
}

}  // namespace kdx::viewer
