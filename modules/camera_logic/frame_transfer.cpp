#include "modules/camera_logic/frame_transfer.h"

#include <algorithm>

#include "driver_api/driver_proc.h"
#include "modules/camera_logic/camera_module.h"
#include "modules/camera_logic/frame_command.h"
#include "modules/camera_logic/frame_output.h"
#include "modules/camera_logic/pixel_unpack.h"
#include "modules/camera_logic/wait_ms.h"
#include "platform/clock.h"

// Reads a frame under the module mutex without leaving anything pending
// and hands it out as raw 16-bit Bayer data.
int ReadRawFrame16(CameraModule& m, int slot, uint32_t frame, void* buffer) {
    ModuleLock lock(m);
    if (!lock.Owns()) return -1;
    if (m.transport.FinishPendingTransfer(slot) == -1) return -1;
    if (!buffer || !PrepareFrameWindow(m, slot)) return -1;
    CameraCommand command;
    if (!BuildFrameCommand(m.settings[slot], frame, kRequestFrame, command, m.description.frameBlockOutsideRandom))
        return -1;
    const uint32_t count = FramePixelCount(m, slot, frame);
    if (m.transport.ReceiveFrame(slot, frame, command, PackedBytes10(count), false) != 1) return -1;
    UnpackReceivedFrame(m, slot, count);
    const DWORD start = GetTickCount();
    const bool converted = ConvertRaw16IntoCaller(m, slot, buffer);
    m.timing.Write(kConversionTimeOffset, 41, GetTickCount() - start);
    return converted ? 1 : DP_RESULT_UNSUPPORTED;
}

namespace {

int TransferRecords(CameraModule& m, int slot, int32_t frame, int32_t count, void* buffer, bool pause) {
    const FrameRecordRules& rules = m.description.frameRecords;
    // Counts the transfer cannot hold are refused before the camera is
    // asked, where the module says so.
    if (rules.refuseBeyondLimit && (count < 0 || static_cast<uint32_t>(count) > rules.limit)) return -1;
    ModuleLock lock(m);
    if (!lock.Owns()) return -1;
    CameraTransport& t = m.transport;
    if (t.FinishPendingTransfer(slot) == -1) return -1;
    if (!buffer) return -1;
    CameraCommand select;
    if (!BuildFrameCommand(m.settings[slot], static_cast<uint32_t>(frame), kRequestRecords, select)) return -1;
    if (t.SendCameraCommand(slot, select) != 1) return -1;
    const uint32_t k = count <= 0 ? 1 : std::min<uint32_t>(static_cast<uint32_t>(count), rules.limit);
    const uint32_t asked = std::max(k, rules.fewestAsked);
    const uint32_t bytes = asked * kFrameRecordBytes;
    // A block larger than the caller's records goes through the receive
    // buffer, and only when it fits there.
    const bool staged = asked > k;
    if (staged && bytes > m.receiveBuffer.size()) return -1;
    void* target = staged ? m.receiveBuffer.data() : buffer;
    CameraCommand records{CC_DELIVER_FRAME_DATA, asked, 0};
    if (rules.dataAfterReply) {
        if (t.SendCameraCommand(slot, records) != 1) return -1;
        if (pause && rules.waitBeforeData) WaitMilliseconds(asked / 5 + 33);
        if (t.ReadBlock(slot, kCameraDataArea, kFrameRecordBytes, bytes, target) != 1) return -1;
        if (staged) std::copy_n(m.receiveBuffer.data(), k * kFrameRecordBytes, static_cast<uint8_t*>(buffer));
        return 1;
    }
    if (staged) return -1;  // the block comes before the reply only on wires without a receive buffer
    if (t.IssueCameraCommand(slot, records) != 1) return -1;
    if (pause && rules.waitBeforeData) WaitMilliseconds(k / 5 + 33);
    const int result = t.ReadBlock(slot, kCameraDataArea, kFrameRecordBytes, bytes, buffer);
    CameraCommand reply;
    if (t.ReceiveCommandReply(slot, reply) != 1) return -1;
    return result;
}

}  // namespace

int HandleTransferFrame(CameraModule& m, int slot, int32_t frame, int32_t rawFlag, void* buffer, int bits) {
    ModuleLock lock(m);
    if (!lock.Owns()) return -1;
    if (m.transport.FinishPendingTransfer(slot) == -1) return -1;
    if (!buffer || !PrepareFrameWindow(m, slot)) return -1;
    const uint32_t f = static_cast<uint32_t>(frame);
    // The live image is always read afresh; recorded frames use the
    // read-ahead when it is on: the frame asked for may have arrived
    // already, and the next one is asked for before answering.
    const bool readAhead = f != 0 && m.readAhead;
    const CameraSettings& s = m.settings[slot];
    CameraCommand command, next;
    const uint32_t block = m.description.frameBlockOutsideRandom;
    if (!BuildFrameCommand(s, f, kRequestFrame, command, block)) return -1;
    if (readAhead && !BuildFrameCommand(s, f + 1, kRequestFrame, next, block)) return -1;
    const uint32_t count = FramePixelCount(m, slot, f);
    const uint32_t bytes = PackedBytes10(count);
    if (m.transport.ReceiveFrame(slot, f, command, bytes, readAhead) != 1) return -1;
    UnpackReceivedFrame(m, slot, count);
    const DWORD start = GetTickCount();
    const bool converted = ConvertIntoCaller(m, slot, rawFlag, bits, buffer);
    m.timing.Write(kConversionTimeOffset, 41, GetTickCount() - start);
    if (!converted) return DP_RESULT_UNSUPPORTED;
    if (readAhead) return m.transport.StartReadAhead(slot, f + 1, next, bytes) == 1 ? 1 : -1;
    return 1;
}

int HandleTransferFrameWithGain(CameraModule& m, int slot, int32_t frame, int32_t, void* buffer, int) {
    // The switches are swapped under the module lock, so frame reads of
    // other threads never see them off and two gain reads never overlap.
    ModuleLock lock(m);
    if (!lock.Owns()) return -1;
    CameraSettings& s = m.settings[slot];
    const uint32_t gain = s.GainCorrection, crosstalk = s.CrosstalkCorrection, defaults = s.KindDefaultGains;
    s.GainCorrection = 0;
    if (m.description.converters.gainReadClearsCrosstalk) s.CrosstalkCorrection = 0;
    s.KindDefaultGains = 1;
    const int result = ReadRawFrame16(m, slot, static_cast<uint32_t>(frame), buffer);
    s.GainCorrection = gain;
    s.CrosstalkCorrection = crosstalk;
    s.KindDefaultGains = defaults;
    return result;
}

int HandleTransferTrva(CameraModule& m, int slot, int32_t frame, int32_t count, void* buffer) {
    return TransferRecords(m, slot, frame, count, buffer, true);
}

int HandleTransferIrig(CameraModule& m, int slot, int32_t frame, int32_t count, void* buffer) {
    return TransferRecords(m, slot, frame, count, buffer, false);
}

