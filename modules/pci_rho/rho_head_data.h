// What a RhoPCI camera head tells about itself and what the module keeps
// per head: identity numbers and model name, the head's defect list, and
// the per-pixel gain (flat-field) table with its data file.
#pragma once

#include <cstdint>
#include <string>

namespace qlox_rho {

struct CameraSlot;

// rho_model_name.cpp. Identity numbers from the board EEPROM read now
// (source 0) or from the head table (source 1); any other source gives 0.
int GetModelCode(int camera, int32_t source);
int GetIdentityCode1(int camera, int32_t source);
int GetIdentityCode2(int camera, int32_t source);
int GetIdentityValue4(int camera, int32_t source);
// Properties 65-68 (read only): the identity numbers with b = source; -2
// for any other property.
bool IsHeadIdentityProperty(int32_t id);
int GetHeadIdentityProperty(int camera, int32_t id, int32_t source, bool set);
// The model name into `name` (at most 32 bytes with its zero): 1, or -1
// for a colour kind other than 18 and 19 or no buffer.
int GetPciModelName(int camera, char* name);

// rho_defects.cpp. The head's defect list: its count and entries (row << 16
// | column) out, and a new list that is also sent to the head.
int GetDefectPixelList(int camera, int32_t* count, uint32_t* entries);
int SetDefectPixelList(int camera, int32_t count, const uint32_t* entries);

// rho_pixel_gain.cpp.
// "PixelGainData_RhoPCI_<model><identity 1><identity 2>.gdf" of the head.
std::string PixelGainFileName(int camera);
// At open: the table set to gain 1.0, then the camera's file from the
// current directory read into it; pixel gain is switched off without one.
void LoadPciPixelGain(int camera);
// The table for a frame of width x height values (the live window centred
// on the 512 x 512 sensor) into `table` (0x100000 gains, 512 = 1.0, the
// sensor's row by row in the first 512 x 512).
// False, with nothing written, for a window the sensor does not hold.
bool ComputePciPixelGain(uint32_t width, uint32_t height, const uint16_t* frame, uint16_t* table);
// Step one of every conversion: the window words of the transfer buffer
// multiplied by their sensor pixel's gain, when the camera's switch is on.
// The caller holds the work-buffer lock.
void ApplyPixelGain(CameraSlot& slot, uint32_t width, uint32_t height);
// DP_CREATE_PIXEL_GAIN, DP_GET_PIXEL_GAIN_PARAM, DP_SET_PIXEL_GAIN_PARAM.
int CreatePciPixelGain(int camera, uint16_t* frame);
int GetPciPixelGainParam(int camera, uint16_t* out);
int SetPciPixelGainParam(int camera, const uint16_t* table);

}  // namespace qlox_rho
