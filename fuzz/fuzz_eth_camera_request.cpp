// The simulated network camera's parser of what the host sends on the
// command connection (the parser kdx-simcam serves with): the input is the
// byte stream. Every request taken uses up bytes of the stream and no more
// than there are; a command holds its nine command bytes and a payload
// within the camera's limit.
#include <cstddef>
#include <cstdint>
#include <span>

#include "fuzz_support.h"
#include "simulated/ethernet_camera/camera_request.h"

using kdx::sim::CameraRequest;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::span<const uint8_t> stream(data, size);
    for (;;) {
        size_t used = 0;
        const CameraRequest r = kdx::sim::ParseCameraRequest(stream, used);
        if (r.kind == CameraRequest::Kind::kNeedMore || r.kind == CameraRequest::Kind::kBad) {
            KDX_FUZZ_CHECK(used == 0);
            break;
        }
        KDX_FUZZ_CHECK(used >= 8 && used <= stream.size());
        if (r.kind == CameraRequest::Kind::kCommand) {
            KDX_FUZZ_CHECK(r.header.Code >= kdx::eth::kEthCommandBytes);
            KDX_FUZZ_CHECK(r.header.Code <= kdx::sim::kMaxCameraRequestBytes);
            KDX_FUZZ_CHECK(r.payload.size() + kdx::eth::kEthCommandBytes == r.header.Code);
            KDX_FUZZ_CHECK(used == 8 + r.header.Length + r.header.Code);
        } else {
            KDX_FUZZ_CHECK(used == 8 + r.header.Length);
        }
        stream = stream.subspan(used);
    }
    return 0;
}
