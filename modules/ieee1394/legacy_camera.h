// The older IEEE 1394 cameras (kind-10 and kind-11 families). They have no
// command mailbox: every setting is a control register of the camera, the
// frame memory is read as plain blocks and so is the per-frame data. These
// are the handlers of the module's legacy routing table; results are those
// of DriverProc (1 success, -1 failure or time-out, -2 not served).
#pragma once

#include <cstdint>

// Camera kinds of the two families.
constexpr uint32_t kLegacyKind101 = 101;  // reports half the image height
constexpr uint32_t kLegacyKind10Color = 0x100000A;
constexpr uint32_t kLegacyKind267 = 267;
constexpr uint32_t kLegacyKind11Color = 0x100000B;
constexpr uint32_t kLegacyKind11ColorB = 0x100010B;

constexpr bool IsLegacy10Family(uint32_t k) { return k == 10 || k == kLegacyKind101 || k == kLegacyKind10Color; }
constexpr bool IsLegacy11Family(uint32_t k) {
    return k == 11 || k == kLegacyKind267 || k == kLegacyKind11Color || k == kLegacyKind11ColorB;
}
// The colour cameras of the kind-11 family, whose frames are a mosaic.
constexpr bool IsLegacy11Color(uint32_t k) { return k == kLegacyKind11Color || k == kLegacyKind11ColorB; }
constexpr bool IsLegacyColor(uint32_t k) { return k == kLegacyKind10Color || IsLegacy11Color(k); }

// Control registers of the legacy cameras.
namespace legacy_reg {
constexpr uint32_t kModel = 0xF0F00704;
constexpr uint32_t kFrameCount = 0xF0F00708;
constexpr uint32_t kLive = 0xF0F00710;
constexpr uint32_t kRecordReady = 0xF0F00714;
constexpr uint32_t kRecord = 0xF0F00718;
constexpr uint32_t kPlayback = 0xF0F0071C;
constexpr uint32_t kPlayRate = 0xF0F00720;
constexpr uint32_t kRecordRate = 0xF0F00724;
constexpr uint32_t kTriggerMode = 0xF0F00728;
constexpr uint32_t kCurrentFrame = 0xF0F0072C;
constexpr uint32_t kColourGains = 0xF0F00734;
constexpr uint32_t kSession = 0xF0F0073C;
constexpr uint32_t kExternalSync = 0xF0F00740;
constexpr uint32_t kTimeData = 0xF0F00744;  // TRVA bit 0, IRIG bit 1
constexpr uint32_t kOptionByte = 0xF0F00748;
constexpr uint32_t kBlockMode = 0xF0F00754;
constexpr uint32_t kBlockStart = 0xF0F00758;
constexpr uint32_t kBlockEnd = 0xF0F0075C;
constexpr uint32_t kMonitorOut = 0xF0F00760;
constexpr uint32_t kExternalOut = 0xF0F00764;
constexpr uint32_t kRecordDate = 0xF0F00768;
constexpr uint32_t kRecordTime = 0xF0F0076C;
constexpr uint32_t kShutter = 0xF0F0081C;
constexpr uint32_t kGamma = 0xF0F00820;
constexpr uint32_t kGainLevel = 0xF0F00824;
constexpr uint32_t kDefectCommit = 0xF0F00828;
constexpr uint32_t kDefectDialogue = 0xF0F0082C;
constexpr uint32_t kDefectWrite = 0xF0F00830;
constexpr uint32_t kDefectRead = 0xF0F00834;
constexpr uint32_t kSerial = 0xF0F00838;
constexpr uint32_t kResolution = 0xF100000C;
constexpr uint32_t kFrameMemory = 0xE0000000;
constexpr uint32_t kTrvaRecord = 0xE0400000;
constexpr uint32_t kIrigRecord = 0xE040003C;
}  // namespace legacy_reg

constexpr uint32_t kLegacyFrameBufferSize = 1024 * 1024;
constexpr uint32_t kLegacyFramePacket = 2048;
constexpr uint32_t kLegacyTrvaSize = 60;
constexpr uint32_t kLegacyIrigSize = 12;
constexpr uint32_t kLegacyMaxDefects = 1024;
// Reads of a resolution register that still reports a zero width or height
// before the read is given up.
constexpr int kLegacyResolutionReads = 100;

// Open and close (legacy_camera.cpp).
int LegacyOpenCamera(int slot);
int LegacyCloseCamera(int slot);
int LegacyGetDeviceName(int slot, char* buffer);
int LegacySetFrameRegister(int slot, int32_t frame);

// Properties (legacy_properties.cpp).
int LegacyGetProperty(int slot, int32_t id, int32_t extra);
int LegacySetProperty(int slot, int32_t id, int32_t value, int32_t extra);
// Fills the slot's R, G and B channel tables from a colour-gain register value.
void LegacyBuildChannelTables(int slot, uint32_t gains);

// Capability lists and defect list (legacy_lists.cpp).
int LegacyGetRecordRateList(int slot, uint32_t* buffer);
int LegacyGetShutterSpeedList(int slot, uint32_t* buffer);
int LegacyGetResolutionList(int slot, uint32_t* buffer);
int LegacyGetTriggerModeList(int slot, uint32_t* buffer);
int LegacyGetGainLevelList(int slot, uint32_t* buffer);
int LegacyGetGammaList(int slot, uint32_t* buffer);
int LegacyGetDefectPixelList(int slot, int32_t* count, uint32_t* buffer);
int LegacySetDefectPixelList(int slot, int32_t count, const uint32_t* entries);
// The resolution (width << 16) + height the kind-10 family uses at a record
// rate; 0 when the family's table has no record of that rate.
uint32_t LegacyKind10Resolution(uint32_t kind, uint32_t rate);

// Transfers (legacy_transfer.cpp).
int LegacyTransferFrame(int slot, int32_t frame, int32_t rawFlag, void* buffer);
int LegacyTransferTrva(int slot, int32_t frame, void* buffer);
int LegacyTransferIrig(int slot, int32_t frame, void* buffer);
