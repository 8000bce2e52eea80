// Send and receive states of a connection.
#pragma once

#include <cstdint>

namespace kdx::dint {

enum SendState : int32_t {
    kSendFailed = -4,
    kSendClosed = -3,
    kSendIdle = 0,
    kSendSending = 10,
    kSendWaiting = 12,
    kSendAnswered = 14,
    kSendResendAsked = 15,
    kSendKeepAliveOpen = 16,
    kSendLinkLost = 17,
};

enum ReceiveState : int32_t {
    kReceiveFailed = -4,
    kReceiveClosed = -3,
    kReceiveClosing = -2,
    kReceiveIdle = 0,
    kReceiveLinkLost = 17,
    kReceiveArriving = 110,
    kReceiveResendAsked = 115,
    kReceiveReinitialising = 121,
};

// Library modes: 0 plays the camera's side, 11 is the host placing blocks
// straight into the ring, 1 is a host that drops datagrams of unknown
// handles; every other value is a host staging blocks per window.
constexpr uint32_t kModeDevice = 0;
constexpr uint32_t kModeStrictHost = 1;
constexpr uint32_t kModeDirectHost = 11;

}  // namespace kdx::dint
