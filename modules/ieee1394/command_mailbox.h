// The command mailbox of a new-generation camera: a ten-byte command in the
// camera's command registers, a go flag the camera clears when it has taken
// the command, and a ten-byte reply behind a reply flag.
#pragma once

#include <cstdint>

#include "modules/camera_logic/camera_command.h"
#include "modules/ieee1394/camera_slot.h"

namespace mailbox {
constexpr uint32_t kCommand = 0xF0000800;  // code (2), a (4), b (4), 0 (2)
constexpr uint32_t kCommandLow = 0xF0000808;
constexpr uint32_t kGoFlag = 0xF000081C;
constexpr uint32_t kReply = 0xF0000820;
constexpr uint32_t kReplyLow = 0xF0000828;
constexpr uint32_t kReplyFlag = 0xF000083C;
constexpr uint32_t kGoValue = 0x01000000;
constexpr int kGoPolls = 5000;      // 1 ms apart
constexpr int kReplyPolls = 10000;  // 1 ms apart
constexpr uint32_t kReplyPauseMs = 4;
}  // namespace mailbox

// 1 when the camera took the command, 0 on failure. No reply is read.
int IssueCameraCommand(const CameraSlot& slot, const CameraCommand& command);
// 1 with the reply in `reply`, 0 on failure.
int ReceiveCommandReply(const CameraSlot& slot, CameraCommand& reply);
// 1 when a reply with the proper code arrived (the record then holds it),
// 0 otherwise (the record keeps the command).
int SendCameraCommand(const CameraSlot& slot, CameraCommand& command);
