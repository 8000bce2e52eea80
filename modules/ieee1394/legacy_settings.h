// The one persistent setting of a legacy camera, its image orientation,
// kept with the camera's kind under HKEY_CURRENT_USER
// SOFTWARE\Talvern\Qlox1394\cam<slot> ("HardWareType", "ImageProcessMode").
#pragma once

struct CameraSlot;

// 1 when a stored orientation for this kind of camera was taken into
// legacyImageProcessMode, else 0 (nothing stored, or stored for another
// kind: then nothing is deleted and the slot is left as it was).
int LegacyLoadSettings(CameraSlot& slot, int slotNumber);

// Writes the kind and orientation; always 1.
int LegacySaveSettings(const CameraSlot& slot, int slotNumber);
