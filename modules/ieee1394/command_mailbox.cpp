/*
 * Exchanges commands and replies with a camera through polled registers. A command is written in
 * two parts and released by the go flag; a reply is read in two parts once its flag is non-zero,
 * and the flag is then cleared. Sending runs both halves with a short pause between them and
 * checks the reply against the command.
 */
#include "modules/ieee1394/command_mailbox.h"

#include "modules/ieee1394/bus_access.h"
#include "modules/camera_logic/wait_ms.h"

namespace {

// Waits for the go flag to read 0: true when it does within the polls.
bool GoFlagClear(const CameraSlot& slot) {
    for (int pauses = 0;; ++pauses) {
        int64_t flag = ReadQuadlet(slot, mailbox::kGoFlag);
        // The 64-bit result keeps a failed read (-1) apart from a register value with its top bit
        // set.
        if (flag < 0) return false;
        if (flag == 0) return true;
        if (pauses >= mailbox::kGoPolls) return false;
        WaitMilliseconds(1);
    }
}

}  // namespace

int IssueCameraCommand(const CameraSlot& slot, const CameraCommand& command) {
    // A command the camera has not yet taken must not be overwritten.
    if (!GoFlagClear(slot)) return 0;
    const uint32_t code = command.code & 0xFFFF;
    // The ten bytes are laid out high byte first and split after eight: b = 0x11223344 puts 11 22
    // at the end of this block and 0x33440000 in the low register.
    const uint8_t block[8] = {
        static_cast<uint8_t>(code >> 8),       static_cast<uint8_t>(code),
        static_cast<uint8_t>(command.a >> 24), static_cast<uint8_t>(command.a >> 16),
        static_cast<uint8_t>(command.a >> 8),  static_cast<uint8_t>(command.a),
        static_cast<uint8_t>(command.b >> 24), static_cast<uint8_t>(command.b >> 16)};
    if (WriteBlock(slot, mailbox::kCommand, 8, 8, block) != 1) return 0;
    if (WriteQuadlet(slot, mailbox::kCommandLow, command.b << 16) != 1) return 0;
    // Raised last, when the whole command is in place; the wait after it confirms that the camera
    // took it.
    if (WriteQuadlet(slot, mailbox::kGoFlag, mailbox::kGoValue) != 1) return 0;
    return GoFlagClear(slot) ? 1 : 0;
}

int ReceiveCommandReply(const CameraSlot& slot, CameraCommand& reply) {
    for (int pauses = 0;; ++pauses) {
        int64_t flag = ReadQuadlet(slot, mailbox::kReplyFlag);
        if (flag < 0) return 0;
        if (flag != 0) break;
        if (pauses >= mailbox::kReplyPolls) return 0;
        WaitMilliseconds(1);
    }
    uint8_t block[8];
    if (ReadBlock(slot, mailbox::kReply, 8, 8, block) != 1) return 0;
    int64_t low = ReadQuadlet(slot, mailbox::kReplyLow);
    if (low < 0) return 0;
    CameraCommand r;
    r.code = uint32_t(block[0]) << 8 | block[1];
    r.a = uint32_t(block[2]) << 24 | uint32_t(block[3]) << 16 | uint32_t(block[4]) << 8 | block[5];
    r.b = (uint32_t(block[6]) << 24 | uint32_t(block[7]) << 16) | (static_cast<uint32_t>(low) >> 16);
    // Cleared only after both parts are read; the caller's record is filled only if this succeeds
    // too.
    if (WriteQuadlet(slot, mailbox::kReplyFlag, 0) != 1) return 0;
    reply = r;
    return 1;
}

int SendCameraCommand(const CameraSlot& slot, CameraCommand& command) {
    if (!IssueCameraCommand(slot, command)) return 0;
    WaitMilliseconds(mailbox::kReplyPauseMs);
    // A separate record keeps the command intact for the comparison and for a failed receive.
    CameraCommand reply;
    if (!ReceiveCommandReply(slot, reply)) return 0;
    return AcceptReply(command, reply) ? 1 : 0;
}
