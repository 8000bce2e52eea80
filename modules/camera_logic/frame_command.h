// The camera commands that select a frame or its data records, and the
// sizes of the per-frame data records (TRVA and IRIG): 400 bytes a frame,
// read from the camera's data area.
#pragma once

#include <cstdint>

#include "modules/camera_logic/camera_command.h"
#include "modules/camera_logic/camera_settings.h"

constexpr uint32_t kFrameRecordBytes = 400;
// The most records one transfer reads (what one block read carries); a
// module's description may set fewer.
constexpr uint32_t kMaxFrameRecords = 10000;

// Request bits of b: the frame itself, or its data records.
constexpr uint32_t kRequestFrame = 0x10000;
constexpr uint32_t kRequestRecords = 0x20000;

// The camera command that selects device frame f: 183 for the live image
// (f = 0) when `requestBits` asks for the frame itself, else 178 with the
// frame number and event block remapped in the random trigger modes. b
// carries the partition, the block field and `requestBits`; outside the
// random modes the block field is `blockOutsideRandom`. False when a random
// trigger mode has no frames per event (the remapping would divide by
// zero).
bool BuildFrameCommand(const CameraSettings& settings, uint32_t frame, uint32_t requestBits, CameraCommand& command,
                       uint32_t blockOutsideRandom = 0);
