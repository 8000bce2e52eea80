// Each camera's settings kept in the registry between sessions, tied to
// the board they were made on.
#pragma once

namespace qlox_rho {

// The stored settings of a camera, when the board's identification still
// matches and the set is complete: 1 and the camera's records hold them;
// else 0 and the records are as they were.
int LoadPciCameraSettings(int camera);
// Stores the camera's settings under the current user.
void SavePciCameraSettings(int camera);

}  // namespace qlox_rho
