// Automatic download after recording is switched per camera class: the
// PCI-board cameras, the Brenta line and all other cameras, chosen by the
// device type of the cameras.
#pragma once

#include <cstdint>

struct KdxSettings;

namespace kdx::viewer {

enum class AutoDownloadClass { PciSeries, BrentaSeries, Other };

AutoDownloadClass AutoDownloadCameraClass(uint32_t deviceType);
// The automatic-download word of the class of `deviceType` in the settings.
int32_t AutoDownloadClassWord(const KdxSettings& settings, uint32_t deviceType);
// Automatic download is on for these cameras: the class word AND the
// automatic-download switch.
bool AutoDownloadOn(const KdxSettings& settings, uint32_t deviceType);
// The same after the Auto Download Setup command, where the camera heads of
// device types 20-23, 33 and 34 also count as the Brenta line: either of
// their two class words switches them on.
bool AutoDownloadOnAfterSetup(const KdxSettings& settings, uint32_t deviceType);

}  // namespace kdx::viewer
