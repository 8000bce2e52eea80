// The per-camera settings record of the camera modules, and the tone
// parameter block inside it. One record per camera slot; every handler reads
// it and most update it. Some of it persists in the registry (see
// settings_store.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "driver_api/lut_params.h"

// The neutral block: brightness and contrast 0, gain and gamma 1.0.
LutParams NeutralLutParams();

// The five preset blocks every camera gets at open.
constexpr int kPresetLutCount = 5;
void FillPresetLutParams(LutParams (&presets)[kPresetLutCount]);

struct CameraSettings {
    uint32_t RawKind = 0;          // a of the identify reply (command 16)
    uint32_t SensorVariant = 0;    // identify b bits 24-31
    uint32_t PartitionFlag = 0;    // identify b bits 16-23
    uint32_t MonitorStandard = 0;  // identify b bits 8-15
    uint32_t ColorSensor = 0;      // identify b bits 0-7
    uint32_t ieee1394_speed = 400;
    uint32_t CameraState = 0;  // bits 24-31 of the command-18 reply a
    uint32_t Partition = 1;
    uint32_t TriggerMode = 0;
    uint32_t TriggerFrames = 1;
    uint32_t RandomFrames = 1;
    uint32_t RandomManualFrames = 1;
    uint32_t RandomTimes = 2560;  // events << 8
    uint32_t TwoStageInfo[3] = {};
    uint32_t ExternalSyncMode = 0;
    uint32_t TrvaEnable = 0;
    uint32_t IrigEnable = 0;
    uint32_t StateByte2 = 0;
    uint32_t StateByte1 = 0;
    uint32_t LiveResokutionMode = 0;  // live resolution divisor 0, 1, 2, 4 or 8
    uint32_t ChromaMode = 0;
    uint32_t ImageProcessMode = 0;  // OrientationMode of the image
    uint32_t StartupValue = 0;      // a of command 54 at open, given back at close
    uint16_t ChannelGain[64] = {};  // 0-31 even rows, 32-63 odd rows
    uint32_t ColorTempIndex = 1;
    uint32_t ColorBalance[9] = {};
    uint32_t LutMode = 0;
    uint32_t FreeUserLut = 0;
    // The member below shares its name with its type, so the type is named
    // from the global scope inside this record.
    ::LutParams PresetLutParams[kPresetLutCount] = {};
    ::LutParams LutParams = {};  // the camera's current tone parameters
    uint32_t SensorBitshift = 0;
    uint32_t GainCorrection = 1;
    uint32_t BlackLevelCorrection = 1;
    uint32_t CrosstalkCorrection = 1;
    uint32_t KindDefaultGains = 1;
    uint32_t HeadCode = 0;  // raw kind of an image-intensifier head (30-32) or of 47/48
    uint32_t IIState = 1;
    uint32_t PixelGain = 0;
    int32_t CameraID = 1;
    int32_t HeadInfo = 1;
    uint32_t EdgeEnhancement = 0;
    uint32_t ColorMatrixEnable = 0;
    uint32_t VariableModeState[2] = {};
    int32_t ColorMatrix[9] = {};
    uint32_t AeState[5] = {};
    uint32_t ColorMatrixPreset = 0;
};

// The record as OpenCamera leaves it before the stored settings are read:
// every field at its open default (see the field comments).
void ResetToOpenDefaults(CameraSettings& settings);
// The defaults of the stored fields, used when no stored record is taken.
void ApplyStoredDefaults(CameraSettings& settings);
// The identity answer (command 16): raw kind in a; model variant, memory
// size, monitor standard and colour flag in the four bytes of b.
void TakeIdentity(CameraSettings& settings, uint32_t a, uint32_t b);
