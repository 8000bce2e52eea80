// The workers that turn a camera setting into the board's mode word
// (register 8), control word (register 28) and resolution (register 12).
#pragma once

#include <cstdint>

namespace qlox_rho {

// Writes a changed mode word three times, 1 ms apart, with the load strobe
// (bit 31) set in the middle write; 1 when all three were taken, else -1.
int StrobedModeWrite(int camera, uint32_t word);

int SetPciRecordRate(int camera, int32_t rate);
int SetPciShutterSpeed(int camera, int32_t shutter);
int SetPciTriggerMode(int camera, int32_t code);
int SetPciColorTemperature(int camera, int32_t value);
int GetPciColorTemperature(int camera);
void SetPciSyncMode(int camera, int32_t mode);
void ResumeExternalSync(int camera, int type);
int SetPciExternalOut(int camera, int32_t output, int32_t value);
int GetPciExternalOut(int camera, int32_t output);
int SetPciResetTrigger(int camera, int32_t value);

}  // namespace qlox_rho
