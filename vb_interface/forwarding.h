// How the exports forward to the current objects: run a member on the
// current camera or image, or give the empty-slot answer; and the common
// shapes of camera getters and setters.
#pragma once

#include "vb_interface/object_tables.h"

namespace kdx::vb {

// Runs f on the current camera, or answers kNoCamera when the slot is
// empty. Pointer arguments that the member takes as references are checked
// by the caller with AllGiven first.
template <class F>
int OnCamera(F&& f) {
    CCameraControl* camera = CurrentCamera();
    return camera != nullptr ? f(*camera) : kNoCamera;
}

template <class F>
int OnImage(F&& f) {
    CImageData* image = CurrentImage();
    return image != nullptr ? f(*image) : kNoImage;
}

// True when none of the pointers is null: a null reference argument would
// be written through.
template <class... P>
bool AllGiven(const P*... p) {
    return ((p != nullptr) && ...);
}

// A camera getter of one int: Member(int&).
template <int (CCameraControl::*Member)(int&)>
int GetInt(int* out) {
    if (!AllGiven(out)) return kNoCamera;
    return OnCamera([&](CCameraControl& c) { return (c.*Member)(*out); });
}

// A camera setter of one int.
template <int (CCameraControl::*Member)(int)>
int SetInt(int value) {
    return OnCamera([&](CCameraControl& c) { return (c.*Member)(value); });
}

// A camera operation without arguments.
template <int (CCameraControl::*Member)()>
int Run() {
    return OnCamera([](CCameraControl& c) { return (c.*Member)(); });
}

}  // namespace kdx::vb
