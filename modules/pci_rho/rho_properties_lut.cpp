// The properties that the LUT code and the head data serve (sensor bit
// shift, LUT mode, the head's identity values), and the LUT refresh after
// a colour-balance change. Until that code is part of the module these
// answer "not supported" and leave the tables as they are.
#include "driver_api/driver_proc.h"
#include "modules/pci_rho/rho_properties.h"

namespace qlox_rho {

int GetLutProperty(int /*camera*/, int32_t /*id*/, int32_t /*b*/) { return DP_RESULT_UNSUPPORTED; }

int SetLutProperty(int /*camera*/, int32_t /*id*/, int32_t /*value*/) { return DP_RESULT_UNSUPPORTED; }

void RecomputeCameraLut(int /*camera*/) {}

}  // namespace qlox_rho
