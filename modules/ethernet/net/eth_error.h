// Result codes of the Ethernet network layer: operation << 24 | component
// << 8 | kind, 0 for success. The three parts name where a failure came
// from (which step, which kind of object, what went wrong).
#pragma once

#include <cstdint>
#include <string>

namespace kdx::eth {

using EthErrorCode = uint32_t;

// Fills bits 24 to 31 of a code. The numbers are repeated in the name table of eth_error.cpp, so a
// change here must be made there as well.
enum class EthOperation : uint8_t {
    kNone = 0,
    kNetworkInit = 0x01,
    kNetworkSendUdp = 0x02,
    kNetworkAccept = 0x03,
    kNetworkRecvUdp = 0x04,
    kSocketSend = 0x11,
    kSocketRecv = 0x12,
    kIoControl = 0x21,
    kCameraIo = 0x31,
    kCameraInit = 0x32,
    kCameraTerm = 0x33,
    kCameraConnect = 0x34,
    kCameraGetProperty = 0x35,
    kCameraCheck = 0x36,
    kCommandCheck = 0x41,
    kCommandSetting = 0x42,
    kCommandCommand = 0x43,
    kCommandGreet = 0x44,
    kUdpCommandEnd = 0x45,  // end of a UDP transfer; has no name of its own
    kInit = 0x51,
    kTerm = 0x52,
    kIoControlLib = 0x53,
    kErrorString = 0x54,
    kGetProperty = 0x55,
};

// Fills bits 8 to 15 of a code; bits 16 to 23 stay zero in codes built by MakeEthError.
enum class EthComponent : uint8_t {
    kNone = 0,
    kNetwork = 1,
    kSocket = 2,
    kLib = 3,
    kEvent = 4,
    kThread = 5,
    kCommand = 6,
    kCamera = 7,
    kDriver = 8,
};

// Fills the low eight bits of a code. The same kind recurs under many operations, so a kind alone
// does not tell which step failed.
enum class EthKind : uint8_t {
    kNone = 0,
    kInit = 0x01,
    kTerm = 0x02,
    kSocket = 0x03,
    kBind = 0x04,
    kListen = 0x05,
    kAccept = 0x06,
    kSelect = 0x07,
    kRecv = 0x08,
    kSend = 0x09,
    kSendTo = 0x0A,
    kSetSockOpt = 0x0B,
    kConnect = 0x0C,
    kForceClose = 0x0D,
    kRecvFrom = 0x0E,
    kGetPhase = 0x11,
    kGetType = 0x12,
    kGetDetail = 0x13,
    kNoBuffer = 0x14,
    kNoEnoughBuffer = 0x15,
    kMiss = 0x16,
    kInvalidIndex = 0x21,
    kInvalidSize = 0x22,
    kInvalidValue = 0x23,
    kInvalidState = 0x24,
    kTimeout = 0x31,
    kAbandoned = 0x32,
    kCreate = 0x33,
    kClose = 0x34,
    kWrite = 0x35,
    kRead = 0x36,
    kOpen = 0x37,
};

// Each part is widened to 32 bits before it is shifted, and the enums' 8-bit base type keeps the
// parts from overlapping. For example 0x12, 6 and 0x23 become 0x12000000 | 0x600 | 0x23 =
// 0x12000623. Three kNone values give 0, which reads as success, so a failure needs at least one
// part that is not kNone.
constexpr EthErrorCode MakeEthError(EthOperation op, EthComponent component, EthKind kind) {
    return uint32_t(op) << 24 | uint32_t(component) << 8 | uint32_t(kind);
}

// Undoes one part of MakeEthError: 0x32000431 >> 8 leaves 4 in the low byte, which is kEvent. A
// number without an enumerator is cast as it is, not rejected.
constexpr EthComponent EthErrorComponent(EthErrorCode code) { return EthComponent((code >> 8) & 0xFF); }
// For 0x32000431 this gives 0x31, kTimeout. It matches the time-out of any operation, so compare
// the whole code where the step matters.
constexpr EthKind EthErrorKind(EthErrorCode code) { return EthKind(code & 0xFF); }

// "OPERATION, COMPONENT, KIND" from the layer's three name tables (an
// unnamed number gives an empty name), for diagnostics.
std::string EthErrorText(EthErrorCode code);

// The codes the layer and its callers test for.
namespace eth_error {
using O = EthOperation;
using C = EthComponent;
using K = EthKind;
// EthLayerInit also returns this for a null config, not only for a size it does not take.
constexpr EthErrorCode kInitSize = MakeEthError(O::kInit, C::kLib, K::kInvalidSize);                 // 0x51000322
// EthLayerCameraInfo tests the index before the size, so a call with both wrong gets this code and
// not kInfoSize.
constexpr EthErrorCode kInfoIndex = MakeEthError(O::kGetProperty, C::kLib, K::kInvalidIndex);        // 0x55000321
constexpr EthErrorCode kInfoSize = MakeEthError(O::kCameraGetProperty, C::kLib, K::kInvalidSize);    // 0x35000322
// Shared by EthLayerRequest and EthLayerRunCamera: the index names no camera in the list.
constexpr EthErrorCode kRequestIndex = MakeEthError(O::kIoControl, C::kLib, K::kInvalidIndex);       // 0x21000321
// EthLayerRunCamera returns this for a camera that is already connected or ready; that camera is
// left running.
constexpr EthErrorCode kRunState = MakeEthError(O::kIoControl, C::kLib, K::kInvalidState);           // 0x21000324
// EthLayerFindCamera's answer for an address that is not listed. EthLayerAddCamera takes it as the
// cue to look for the camera, not as a failure.
constexpr EthErrorCode kFindNone = MakeEthError(O::kCameraCheck, C::kLib, K::kInvalidValue);         // 0x36000323
constexpr EthErrorCode kGreetingSocket = MakeEthError(O::kNetworkSendUdp, C::kSocket, K::kSocket);   // 0x02000203
// Comes to 0x0200020B; it differs from the codes beside it only in the kind byte.
constexpr EthErrorCode kGreetingOption = MakeEthError(O::kNetworkSendUdp, C::kSocket, K::kSetSockOpt);
constexpr EthErrorCode kGreetingSend = MakeEthError(O::kNetworkSendUdp, C::kSocket, K::kSendTo);
constexpr EthErrorCode kHelloSocket = MakeEthError(O::kNetworkAccept, C::kSocket, K::kSocket);       // 0x03000203
constexpr EthErrorCode kHelloBind = MakeEthError(O::kNetworkAccept, C::kSocket, K::kBind);
constexpr EthErrorCode kHelloListen = MakeEthError(O::kNetworkAccept, C::kSocket, K::kListen);
// The five hello codes share operation 0x03 and component 2, so the kind byte alone tells the
// step: 0x07 here, 0x06 for the accept below.
constexpr EthErrorCode kHelloSelect = MakeEthError(O::kNetworkAccept, C::kSocket, K::kSelect);
constexpr EthErrorCode kHelloAccept = MakeEthError(O::kNetworkAccept, C::kSocket, K::kAccept);
constexpr EthErrorCode kStartTimeout = MakeEthError(O::kCameraInit, C::kEvent, K::kTimeout);         // 0x32000431
// Comes to 0x32000432, one above kStartTimeout, since the kinds kTimeout and kAbandoned are
// neighbours.
constexpr EthErrorCode kStartAbandoned = MakeEthError(O::kCameraInit, C::kEvent, K::kAbandoned);
constexpr EthErrorCode kStartEvent = MakeEthError(O::kCameraInit, C::kEvent, K::kCreate);
constexpr EthErrorCode kStartThread = MakeEthError(O::kCameraInit, C::kThread, K::kCreate);          // 0x32000533
constexpr EthErrorCode kConnect = MakeEthError(O::kCameraConnect, C::kSocket, K::kConnect);          // 0x3400020C
// Differs from kConnect in the kind alone, 0x37 against 0x0C.
constexpr EthErrorCode kConnectOpen = MakeEthError(O::kCameraConnect, C::kSocket, K::kOpen);         // 0x34000237
constexpr EthErrorCode kRequestState = MakeEthError(O::kCameraIo, C::kCamera, K::kInvalidState);     // 0x31000724
constexpr EthErrorCode kRequestEvents = MakeEthError(O::kCameraIo, C::kEvent, K::kInvalidValue);     // 0x31000423
constexpr EthErrorCode kRequestTimeout = MakeEthError(O::kCameraIo, C::kEvent, K::kTimeout);         // 0x31000431
constexpr EthErrorCode kRequestAbandoned = MakeEthError(O::kCameraIo, C::kEvent, K::kAbandoned);
constexpr EthErrorCode kPieceOutside = MakeEthError(O::kCameraIo, C::kCommand, K::kInvalidSize);     // 0x31000622
constexpr EthErrorCode kNoPendingReply = MakeEthError(O::kCameraIo, C::kCommand, K::kInvalidValue);  // 0x31000623
// Has the same component and kind as kNoPendingReply; only the operation byte, 0x12 against 0x31,
// keeps the two apart.
constexpr EthErrorCode kRecvMagic = MakeEthError(O::kSocketRecv, C::kCommand, K::kInvalidValue);     // 0x12000623
constexpr EthErrorCode kRecvLength = MakeEthError(O::kSocketRecv, C::kCommand, K::kInvalidSize);     // 0x12000622
// The peer ended the connection before the expected bytes were complete, as RecvExact reports with
// kClosed.
constexpr EthErrorCode kRecvClosed = MakeEthError(O::kSocketRecv, C::kSocket, K::kForceClose);       // 0x1200020D
// Also covers a passed deadline: RecvEthMessage maps every receive failure other than a close to
// this code.
constexpr EthErrorCode kRecvFailed = MakeEthError(O::kSocketRecv, C::kSocket, K::kRecv);             // 0x12000208
// Some bytes of the message may already have gone out, because SendAll does not report how far it
// came.
constexpr EthErrorCode kSendFailed = MakeEthError(O::kSocketSend, C::kSocket, K::kSend);             // 0x11000209
constexpr EthErrorCode kGreetInvalid = MakeEthError(O::kCommandGreet, C::kCommand, K::kInvalidValue);  // 0x44000623
constexpr EthErrorCode kGreetRefused = MakeEthError(O::kCommandGreet, C::kDriver, K::kOpen);         // 0x44000837
constexpr EthErrorCode kSettingInvalid = MakeEthError(O::kCommandSetting, C::kCommand, K::kInvalidValue);  // 0x42000623
constexpr EthErrorCode kCommandNoSocket = MakeEthError(O::kCommandCommand, C::kSocket, K::kInvalidValue);  // 0x43000223
constexpr EthErrorCode kCommandSend = MakeEthError(O::kCommandCommand, C::kSocket, K::kSend);        // 0x43000209
constexpr EthErrorCode kCommandRecv = MakeEthError(O::kCommandCommand, C::kSocket, K::kRecv);        // 0x43000208
constexpr EthErrorCode kReplyKind = MakeEthError(O::kCommandCommand, C::kCommand, K::kInvalidValue);  // 0x43000623
constexpr EthErrorCode kReplyTooLong = MakeEthError(O::kCommandCommand, C::kCommand, K::kInvalidSize);  // 0x43000622
// In the three UDP codes the operation is 0x45, which has no row in the name table, so
// EthErrorText gives ", EVENT, TIMEOUT" for this one.
constexpr EthErrorCode kUdpTimeout = MakeEthError(O::kUdpCommandEnd, C::kEvent, K::kTimeout);        // 0x45000431
constexpr EthErrorCode kUdpAbandoned = MakeEthError(O::kUdpCommandEnd, C::kEvent, K::kAbandoned);    // 0x45000432
constexpr EthErrorCode kUdpMiss = MakeEthError(O::kUdpCommandEnd, C::kCommand, K::kMiss);            // 0x45000616
}  // namespace eth_error

}  // namespace kdx::eth
