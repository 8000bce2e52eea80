// The value lists and names of the network cameras: record rates, shutter
// speeds, frame sizes, variable-mode rates and state, model and head names.
// Lists answer their count and write into the caller's block (room for 62
// entries; 73 for the variable-mode rates).
#pragma once

#include <cstdint>

struct EthModuleState;

int HandleEthGetRecordRateList(EthModuleState& module, int slot, uint32_t* rates);
int HandleEthGetShutterSpeedList(EthModuleState& module, int slot, uint32_t* shutters);
int HandleEthGetResolutionList(EthModuleState& module, int slot, uint32_t* sizes);
int HandleEthGetVariableRateList(EthModuleState& module, int slot, int32_t* rates);
int HandleEthGetVariableCamMode(EthModuleState& module, int slot, int32_t* state, int32_t* entry);
// The model name of the camera's raw kind with its terminator into text: 1,
// or 0 (text untouched) for a raw kind without a name.
int HandleEthGetDeviceName(EthModuleState& module, int slot, char* text);
// The name of the head kind that property 76 reports for `head`: 1, or 0
// when the property answers -1.
int HandleEthGetHeadName(EthModuleState& module, int slot, int32_t head, char* text);
