// CKDXPropCameraSetupRhoPCILut: the Adjust page of the RhoPCI and SigPCI
// cameras: one user white balance, and a user table that lives in the
// camera only while it runs (no "Write").
#pragma once

#include "viewer/setup/prop_setup_lut_adjust.h"

namespace kdx::viewer {

class CKDXPropCameraSetupRhoPCILut : public LutAdjustPage {
public:
    static constexpr int kTemplateId = 254;

    explicit CKDXPropCameraSetupRhoPCILut(const SetupContext& ctx, QWidget* parent = nullptr)
        : LutAdjustPage({kTemplateId, 1, false}, ctx, parent) {}
};

}  // namespace kdx::viewer
