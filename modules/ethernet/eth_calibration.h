// The calibration exchanges that the open and the properties call: the
// camera's reference frame (defect pixels and shading values) and the
// upload of the camera's 8-bit tone tables.
#pragma once

struct EthModuleState;

// Command 185: the 1024 x 1024 reference frame as the reply block. Pixels
// with bit 9 set become the defect list (at most 1024, x | y << 16; kinds
// 22 and 23 over the centred 512 x 512 window in window coordinates), the
// values the shading table. 1, or -1 (list and table unchanged) when the
// exchange fails or the module mutex is not free.
int ReadEthDefectMap(EthModuleState& module, int slot);
// Command 187 with the 8-bit camera tables of inputs 0-1023 (red, green and
// blue for a colour sensor, red alone otherwise): 1 or -1.
int UploadEthLut(EthModuleState& module, int slot);
