// Loading and saving the settings record in the registry, under
// HKEY_CURRENT_USER\Software\Talvern\KDX and its sections. Missing values take
// their defaults; nothing is reported. A save that cannot be written says so
// to its caller.
#pragma once

#include "viewer/shell/kdx_settings.h"

namespace kdx::viewer {

// The values the application keeps beside the record and loads and saves
// with it.
struct KdxAppStoredValues {
    int32_t FileFormat = 9;
    FocusModeTimeOut focusModeTimeOut;
};

// The profile root of the viewer and the machine-wide key of the automatic
// download defaults.
inline constexpr const char* kKdxProfileKey = "Software\\Talvern\\KDX";
inline constexpr const char* kKdxMachineAutoDownloadKey = "SOFTWARE\\Talvern\\Kdx\\Special\\AutoDownload";

// Fills the record and the values beside it from the registry. Each
// automatic-download class word missing for the user is taken from the
// machine-wide key, else 0. A binary value of another size or type counts
// as missing; the font's face name is always terminated. An empty save
// folder becomes the current directory. Always 1.
int LoadKdxSettings(KdxSettings& settings, KdxAppStoredValues& stored);

// Writes them back. The per-camera values are written for cameras
// 1..cameraCount only; the registry keeps what it holds for the others.
// Keys that cannot be created are skipped. 1 when everything written
// reached the registry file, 0 when a write failed (a full disk, say): the
// caller tells the user.
int SaveKdxSettings(const KdxSettings& settings, const KdxAppStoredValues& stored, int cameraCount);

// The interpolation choice as the registry holds it (0, 1, 2) and the
// interpolation code of the record (1, 2, 4).
int32_t InterpolationCodeFromIndex(int32_t index);
int32_t InterpolationIndexFromCode(int32_t code);

}  // namespace kdx::viewer
