/*
 * Turns the property rows' reads and writes into camera commands and keeps the slot's frame window
 * in step with the replies. The word helpers all end in Exchange, while the two frame helpers go
 * straight to the transport and size the transfer with PackedBytes10. A new frame size has to be
 * stored before the origins are refreshed, because a centred origin is computed from the stored
 * width and height.
 */
#include <algorithm>

#include "modules/camera_logic/lut_handlers.h"
#include "modules/camera_logic/pixel_unpack.h"
#include "modules/camera_logic/property_handlers_common.h"
#include "modules/camera_logic/wait_ms.h"

namespace property_detail {

PropertyContext::PropertyContext(CameraModule& module, int slotNumber)
    : m(module),
      slot(slotNumber),
      cs(module.Slot(slotNumber)),
      s(module.settings[slotNumber]),
      cache(module.propertyCache[slotNumber]) {}

bool PropertyContext::Exchange(uint32_t code, uint32_t a, uint32_t b, CameraCommand& reply) {
    // The same object carries the request out and the reply back, so its words count as an answer
    // only when true is returned.
    reply = CameraCommand{code, a, b};
    return m.transport.SendCameraCommand(slot, reply) == 1;
}

// Partition 3 in playback gives 0x03000000.
uint32_t PropertyContext::ReadArgument() const { return s.CameraState == kStatePlayback ? s.Partition << 24 : 0; }

bool PropertyContext::Read(uint32_t code, CameraCommand& reply) { return Exchange(code, 0, ReadArgument(), reply); }

int PropertyContext::ReadA(uint32_t code) {
    CameraCommand r;
    // A reply word of 0xFFFFFFFF also comes out as -1, so a caller that must tell it from a
    // failure needs Read or Exchange.
    return Read(code, r) ? static_cast<int32_t>(r.a) : -1;
}

int PropertyContext::Write(uint32_t code, uint32_t a, uint32_t b) {
    CameraCommand r;
    return Exchange(code, a, b, r) ? 0 : -1;
}

int PropertyContext::WriteReplyA(uint32_t code, uint32_t a, uint32_t b) {
    CameraCommand r;
    return Exchange(code, a, b, r) ? static_cast<int32_t>(r.a) : -1;
}

void PropertyContext::RestoreBusSpeed() {
    if (!m.description.appliesBusSpeed) return;
    if (s.ieee1394_speed != 400) {
        s.ieee1394_speed = 400;
        m.transport.SetBusSpeed(slot, 400);
    }
}

void PropertyContext::SettleFrameFormat() {
    if (m.description.pauses.afterFrameFormat) WaitMilliseconds(m.description.pauses.afterFrameFormat);
}

int PropertyContext::DrainPushedFrame(uint32_t pixels) {
    const uint32_t bytes = PackedBytes10(pixels);
    // The size is checked before the read so that the block cannot overrun the receive buffer;
    // 1024 x 1024 pixels need 1310720 bytes.
    if (bytes == 0 || bytes > m.receiveBuffer.size()) return -1;
    return m.transport.ReadBlock(slot, kCameraDataArea, 0, bytes, m.receiveBuffer.data()) == 1 ? 1 : -1;
}

int PropertyContext::ReceiveReplyFrame(uint32_t code, uint32_t a, uint32_t b, uint32_t pixels) {
    const CameraCommand command{code, a, b};
    return m.transport.ReceiveFrame(slot, 0, command, PackedBytes10(pixels), false) == 1 ? 1 : -1;
}

void PropertyContext::RecomputeLut() { ComputeLut(m, slot, static_cast<int32_t>(s.LutMode)); }

namespace {

uint32_t SensorSide(const PropertyContext& p) { return p.Line2() ? 512 : 1024; }

// Command 73: origin x in the high half, origin y in the low half.
uint32_t ReadOriginWord(PropertyContext& p) {
    CameraCommand r;
    return p.Exchange(CC_READOUT_ORIGIN, 0, 0, r) ? r.a : 0xFFFFFFFFu;
}

// A width of 512 on a 1024 sensor starts at 256. The first test keeps the unsigned difference from
// wrapping when the frame is as large as the sensor or larger.
uint32_t Centred(uint32_t side, uint32_t size) { return size >= side ? 0 : (side - size) / 2; }

}  // namespace

void RefreshOriginX(PropertyContext& p) {
    if (p.Line3())
        p.cs.originX = ReadOriginWord(p) >> 16;
    else
        p.cs.originX = Centred(SensorSide(p), p.cs.width);
}

void RefreshOriginY(PropertyContext& p) {
    if (p.Line3())
        p.cs.originY = ReadOriginWord(p) & 0xFFFF;
    else
        p.cs.originY = Centred(SensorSide(p), p.cs.height);
}

void RefreshOrigins(PropertyContext& p) {
    if (p.Line3()) {
        // One exchange serves both halves, so x and y come from the same reply.
        const uint32_t word = ReadOriginWord(p);
        p.cs.originX = word >> 16;
        p.cs.originY = word & 0xFFFF;
    } else {
        RefreshOriginX(p);
        RefreshOriginY(p);
    }
}

bool ReadResolution(PropertyContext& p, uint32_t& size) {
    CameraCommand r;
    if (!p.Read(CC_RESOLUTION, r)) return false;
    size = r.a;
    p.cs.width = r.a >> 16;
    p.cs.height = r.a & 0xFFFF;
    RefreshOrigins(p);
    return true;
}

void RefreshChannelGain1(PropertyContext& p, uint32_t bias, uint16_t fallback) {
    CameraCommand r;
    // The sum is formed in 64 bits so that a large reply cannot wrap: 0xFFFFFFFF with a bias of 1
    // ends at 1024, where a 32-bit sum would be 0 and end at 1.
    if (p.Exchange(CC_CHANNEL_GAIN, 1, 0, r))
        p.s.ChannelGain[0] = static_cast<uint16_t>(std::clamp<uint64_t>(uint64_t(r.a) + bias, 1, 1024));
    else
        p.s.ChannelGain[0] = fallback;
}

}  // namespace property_detail
