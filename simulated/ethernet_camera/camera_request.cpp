#include "simulated/ethernet_camera/camera_request.h"

namespace kdx::sim {

using namespace kdx::eth;

CameraRequest ParseCameraRequest(std::span<const uint8_t> stream, size_t& used) {
    used = 0;
    CameraRequest request;
    size_t headerBytes = 0;
    if (DecodeEthMessage(stream, request.header, headerBytes) != 0) {
        request.kind = CameraRequest::Kind::kBad;
        return request;
    }
    if (headerBytes == 0) return request;  // more bytes needed
    const EthMessage& h = request.header;
    if (h.Kind == kEthKindControl) {
        request.kind = CameraRequest::Kind::kControl;
        used = headerBytes;
        return request;
    }
    // A command header carries the request length, the capacity and the
    // flags; the request holds at least the command itself.
    if (h.Kind != kEthKindCommand || h.Length < 16 || h.Code < kEthCommandBytes || h.Code > kMaxCameraRequestBytes) {
        request.kind = CameraRequest::Kind::kBad;
        return request;
    }
    if (stream.size() - headerBytes < h.Code) return request;
    const uint8_t* body = stream.data() + headerBytes;
    request.kind = CameraRequest::Kind::kCommand;
    request.command = DecodeEthCommand(body);
    request.payload.assign(body + kEthCommandBytes, body + h.Code);
    used = headerBytes + h.Code;
    return request;
}

}  // namespace kdx::sim
