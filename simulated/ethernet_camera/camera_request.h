// The simulated network camera's side of the command connection: what the
// host sends it, taken from the front of the received byte stream. Every
// length comes from the host and is checked before it is used.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "modules/ethernet/net/eth_wire.h"

namespace kdx::sim {

// The longest request the camera takes: a command and a look-up-table
// upload of three 1024-entry tables, with room to spare.
constexpr uint32_t kMaxCameraRequestBytes = 9 + 16384;

struct CameraRequest {
    enum class Kind : uint8_t {
        kNeedMore,  // the stream holds no whole request yet
        kBad,       // the stream cannot be a request: the camera drops the connection
        kControl,   // a control message (check, setting, ...)
        kCommand,   // a command header and its request bytes
    };
    Kind kind = Kind::kNeedMore;
    eth::EthMessage header;
    eth::EthCommandRequest command;  // kCommand: the first nine request bytes
    std::vector<uint8_t> payload;     // kCommand: the request bytes after them
};

// Takes one request from the front of `stream`; `used` is the number of
// bytes it took (0 unless kControl or kCommand).
CameraRequest ParseCameraRequest(std::span<const uint8_t> stream, size_t& used);

}  // namespace kdx::sim
