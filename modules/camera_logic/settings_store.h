// The persistent part of a camera's settings: HKEY_CURRENT_USER
// SOFTWARE\Talvern\<module key>\cam<slot>, written when the camera is closed
// and read back when it is opened. A record written by an older module
// revision, or for other camera firmware, is deleted at open and the
// defaults apply.
#pragma once

#include <cstdint>
#include <string>

#include "modules/camera_logic/camera_settings.h"

struct SettingsStoreConfig {
    std::string moduleKey;      // "Qlox1394", "QloxOpt", ...
    uint32_t revision;          // written as "DllRevision"
    uint32_t minimumRevision;   // a stored record below this is discarded
    bool busSpeedValue = true;  // "IEEE1394Speed" is part of the record
};

// The registry path of a slot's record below HKEY_CURRENT_USER.
std::string CameraSettingsKeyPath(const SettingsStoreConfig& config, int slot);

// Writes the record; always 1 (registry write failures go unnoticed, as a
// closing camera has nowhere to report them).
int SaveCameraSettings(const SettingsStoreConfig& config, int slot, uint32_t hardwareType,
                       uint32_t firmwareVersion, const CameraSettings& settings);

// 1 when a stored record was taken into `settings`, 0 when there was none
// or it was discarded. Values read are checked (StoredSettingsAreSound) so a
// bad stored value never reaches the converters.
int LoadCameraSettings(const SettingsStoreConfig& config, int slot, uint32_t firmwareVersion,
                       CameraSettings& settings);

// Puts every stored field with a value outside its range back to its
// default: ChromaMode 0 or 3-10, live-resolution divisor 0, 1, 2, 4 or 8,
// contrast within +-511, gains and gammas finite and above 0, orientation a
// code of the orientation table. Answers the number of fields reset.
int SanitizeStoredSettings(CameraSettings& settings);
