/*
 * Fills settings records in place: the identity from a camera reply, the values a camera starts
 * with at open, and those that stand in for a missing stored record. The tone blocks all start
 * from one neutral block.
 */
#include "modules/camera_logic/camera_settings.h"

LutParams NeutralLutParams() {
    LutParams p{};
    for (int c = 0; c < 3; ++c) {
        p.gain[c] = 1.0f;
        p.gamma[c] = 1.0f;
    }
    return p;
}

void FillPresetLutParams(LutParams (&presets)[kPresetLutCount]) {
    // Resetting all five first clears earlier contents, so each later line changes one property
    // and preset 0 stays neutral.
    for (auto& p : presets) p = NeutralLutParams();
    for (int c = 0; c < 3; ++c) {
        presets[1].gamma[c] = 0.7f;
        presets[2].gain[c] = 2.0f;
        presets[3].gain[c] = 4.0f;
        presets[4].extra[c] = 1;
    }
}

void ResetToOpenDefaults(CameraSettings& s) {
    s.CameraState = 0;
    s.Partition = 1;
    s.GainCorrection = 1;
    s.BlackLevelCorrection = 1;
    s.CrosstalkCorrection = 1;
    s.KindDefaultGains = 1;
    s.TriggerFrames = 1;
    s.RandomFrames = 1;
    s.RandomManualFrames = 1;
    s.RandomTimes = 2560;
    s.TrvaEnable = 0;
    s.IrigEnable = 0;
    s.StateByte2 = 0;
    s.StateByte1 = 0;
    s.ColorTempIndex = 1;
    for (auto& w : s.ColorBalance) w = 16;
    FillPresetLutParams(s.PresetLutParams);
}

void TakeIdentity(CameraSettings& s, uint32_t a, uint32_t b) {
    s.RawKind = a;
    // The shift binds before the mask: b = 0x01020100 gives variant 1, partition flag 2, monitor
    // standard 1 and colour 0.
    s.SensorVariant = b >> 24 & 0xFF;
    s.PartitionFlag = b >> 16 & 0xFF;
    s.MonitorStandard = b >> 8 & 0xFF;
    s.ColorSensor = b & 0xFF;
}

void ApplyStoredDefaults(CameraSettings& s) {
    s.ieee1394_speed = 400;
    s.ImageProcessMode = 0;
    s.LiveResokutionMode = 0;
    s.ChromaMode = 0;
    s.SensorBitshift = 0;
    s.LutMode = 0;
    s.FreeUserLut = 0;
    s.LutParams = NeutralLutParams();
}
