// CKDXPropCameraSetupJ8Lut: the Adjust page of the J8 and LYN cameras: two
// user white balances, and a user table the camera can store ("Write").
#pragma once

#include "viewer/setup/prop_setup_lut_adjust.h"

namespace kdx::viewer {

class CKDXPropCameraSetupJ8Lut : public LutAdjustPage {
public:
    static constexpr int kTemplateId = 224;

    explicit CKDXPropCameraSetupJ8Lut(const SetupContext& ctx, QWidget* parent = nullptr)
        : LutAdjustPage({kTemplateId, 2, true}, ctx, parent) {}
};

}  // namespace kdx::viewer
