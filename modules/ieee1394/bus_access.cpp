/*
 * Reads and writes camera registers and blocks over IEEE 1394 by sending control requests to the
 * bus driver. Each access opens the slot's device path for itself, lets a legacy camera become
 * ready, sends its request with a bounded number of tries and closes the handle again. Isochronous
 * reception instead keeps one handle in the slot: OpenListenHandle, StartIsoListen, StopIsoListen,
 * CloseListenHandle. Results are mostly 1 for success, -1 for failure and 0 when the path does not
 * open.
 */
#include "modules/ieee1394/bus_access.h"

#include <cstring>
#include <vector>

#include "modules/camera_logic/camera_kind.h"
#include "modules/camera_logic/wait_ms.h"

namespace {

namespace io = ieee1394_ioctl;

// Byte order of the request fields (address, sizes, speed): 0x12345678 becomes 78 56 34 12.
void PutLe32(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}

// Byte order of register values on the bus: 0x12345678 becomes 12 34 56 78.
void PutBe32(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v >> 24);
    p[1] = static_cast<uint8_t>(v >> 16);
    p[2] = static_cast<uint8_t>(v >> 8);
    p[3] = static_cast<uint8_t>(v);
}

uint32_t GetBe32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// Sharing is needed because register accesses open the same path while the slot's listen handle is
// still open. A failed open gives a handle that tests false.
kdx::DeviceHandle OpenPath(const CameraSlot& slot) {
    return kdx::DeviceHandle(CreateFileA(slot.devicePath, GENERIC_READ | GENERIC_WRITE,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                         FILE_FLAG_OVERLAPPED, nullptr));
}

// Sends a request, up to `tries` times. Where the answer is used, a request
// that succeeds with fewer bytes than asked for counts as a failed try: the
// rest of the buffer would hold stale bytes.
enum class Answer { Unused, Needed };

// Tries follow each other without a pause, and the first success ends them. After false, the
// output buffer may hold part of a failed answer and must not be used.
bool Send(HANDLE h, DWORD code, const void* in, DWORD inSize, void* out, DWORD outSize, int tries,
          Answer answer = Answer::Unused) {
    for (int i = 0; i < tries; ++i) {
        DWORD returned = 0;
        if (DeviceIoControl(h, code, in, inSize, out, outSize, &returned, nullptr) &&
            (answer == Answer::Unused || returned == outSize))
            return true;
    }
    return false;
}

// The ready wait of legacy cameras before a register or block access:
// polls while the ready register reads 0. A ready register that cannot be
// read (five failed tries) ends the wait like a ready camera, and the
// access itself is tried. False only when the camera stays not ready up to
// the bound.
bool LegacyReady(const CameraSlot& slot, HANDLE h) {
    if (IsNewGenerationKind(slot.kind)) return true;
    for (int poll = 0; poll < kLegacyReadyPolls; ++poll) {
        // The -1 of an unreadable register is not 0 either, so it ends the wait here.
        if (WaitLegacyReady(h) != 0) return true;
        WaitMilliseconds(1);
    }
    return false;
}

// Reads the four bus bytes of a register: 1, -1 on failure, 0 when the
// path does not open.
int ReadBusQuadlet(const CameraSlot& slot, uint32_t address, uint8_t (&bytes)[4]) {
    kdx::DeviceHandle h = OpenPath(slot);
    if (!h) return 0;
    if (!LegacyReady(slot, h.Get())) return -1;
    uint8_t in[4];
    PutLe32(in, address);
    return Send(h.Get(), io::kReadQuadlet, in, 4, bytes, 4, io::kTries, Answer::Needed) ? 1 : -1;
}

// The request is the little-endian address followed by the four bus bytes as given. Returns as
// ReadBusQuadlet does.
int WriteBusQuadlet(const CameraSlot& slot, uint32_t address, const uint8_t (&bytes)[4]) {
    kdx::DeviceHandle h = OpenPath(slot);
    if (!h) return 0;
    if (!LegacyReady(slot, h.Get())) return -1;
    uint8_t in[8];
    PutLe32(in, address);
    std::memcpy(in + 4, bytes, 4);
    return Send(h.Get(), io::kWriteQuadlet, in, 8, nullptr, 0, io::kTries) ? 1 : -1;
}

}  // namespace

// One poll, not a wait; LegacyReady does the repeating. It returns the first bus byte, the top
// byte of the register, so 0x01000000 gives 1 and 0x00000001 still gives 0. It takes an open
// handle so that the poll shares the one of the access that follows.
int WaitLegacyReady(HANDLE device) {
    uint8_t in[4], out[4] = {};
    PutLe32(in, ieee1394_reg::kLegacyReady);
    if (!Send(device, io::kReadQuadlet, in, 4, out, 4, io::kTries, Answer::Needed)) return -1;
    return out[0];
}

// The 64-bit result keeps a register of 0xFFFFFFFF apart from the failure value -1. A path that
// does not open is also -1, since 0 is a valid reading.
int64_t ReadQuadlet(const CameraSlot& slot, uint32_t address) {
    uint8_t bytes[4];
    if (ReadBusQuadlet(slot, address, bytes) != 1) return -1;
    return GetBe32(bytes);
}

// The first bus byte is the top one: a register of 0x12345678 gives 0x12.
int ReadQuadletByte(const CameraSlot& slot, uint32_t address) {
    uint8_t bytes[4];
    if (ReadBusQuadlet(slot, address, bytes) != 1) return -1;
    return bytes[0];
}

int WriteQuadlet(const CameraSlot& slot, uint32_t address, uint32_t value) {
    uint8_t bytes[4];
    PutBe32(bytes, value);
    return WriteBusQuadlet(slot, address, bytes);
}

// The low eight bits go into the top byte and the other three bytes are overwritten with 0: value
// 0x1FF writes FF 00 00 00. Unlike WriteQuadlet, a path that does not open gives -1.
int WriteQuadletByte(const CameraSlot& slot, uint32_t address, uint32_t value) {
    const uint8_t bytes[4] = {static_cast<uint8_t>(value), 0, 0, 0};
    int r = WriteBusQuadlet(slot, address, bytes);
    return r == 0 ? -1 : r;
}

// A null buffer is accepted only with length 0. An answer shorter than the length is a failed try,
// so 1 means the whole buffer was filled.
int ReadBlock(const CameraSlot& slot, uint32_t address, uint32_t packetSize, uint32_t length, void* buffer) {
    if (length && !buffer) return -1;
    kdx::DeviceHandle h = OpenPath(slot);
    if (!h) return 0;
    int result = -1;
    if (LegacyReady(slot, h.Get())) {
        uint8_t in[12];
        PutLe32(in, address);
        PutLe32(in + 4, packetSize);
        PutLe32(in + 8, length);
        result = Send(h.Get(), io::kReadBlock, in, 12, buffer, length, io::kTries, Answer::Needed) ? 1 : -1;
    }
    // The handle is closed before the pause, so it is not held during it. Legacy cameras get the
    // 10 ms after a failed read as well.
    h.Reset();
    if (!IsNewGenerationKind(slot.kind)) Sleep(10);
    return result;
}

int WriteBlock(const CameraSlot& slot, uint32_t address, uint32_t packetSize, uint32_t length, const void* data) {
    // One request carries at most 4,132 data bytes; a longer block would
    // overrun the request record.
    if (length > io::kWriteBlockMaxData || (length && !data)) return -1;
    kdx::DeviceHandle h = OpenPath(slot);
    if (!h) return 0;
    if (!LegacyReady(slot, h.Get())) return -1;
    // The driver is sent the full fixed-size record whatever the length. Data start at byte 12, so
    // a block of 100 bytes fills bytes 12 to 111 and the rest stays zero.
    std::vector<uint8_t> record(io::kWriteBlockRecordSize, 0);
    PutLe32(record.data(), address);
    PutLe32(record.data() + 4, packetSize);
    PutLe32(record.data() + 8, length);
    if (length) std::memcpy(record.data() + 12, data, length);
    return Send(h.Get(), io::kWriteBlock, record.data(), io::kWriteBlockRecordSize, nullptr, 0, io::kTries) ? 1 : -1;
}

// Sent once, without the ready wait and without checking the answer's size.
int SetBusSpeed(const CameraSlot& slot, uint32_t speed) {
    kdx::DeviceHandle h = OpenPath(slot);
    if (!h) return 0;
    uint8_t in[12] = {}, out[12] = {};
    PutLe32(in, speed);
    return Send(h.Get(), io::kSetSpeed, in, 12, out, 12, 1) ? 1 : -1;
}

// An open handle is refused rather than replaced, which would leak it. The slot owns the new
// handle until CloseListenHandle; a failed open is -1 here, not 0.
int OpenListenHandle(CameraSlot& slot) {
    if (slot.listenHandle != INVALID_HANDLE_VALUE) return -1;
    kdx::DeviceHandle h = OpenPath(slot);
    if (!h) return -1;
    slot.listenHandle = h.Release();
    return 1;
}

int CloseListenHandle(CameraSlot& slot) {
    if (slot.listenHandle == INVALID_HANDLE_VALUE) return -1;
    CloseHandle(slot.listenHandle);  // cancels a listen still waiting
    // Marks the slot as closed, so a second call returns -1 instead of closing a stale handle.
    slot.listenHandle = INVALID_HANDLE_VALUE;
    return 1;
}

// The driver fills the buffer after this returns, so the buffer and the slot must outlive the
// request. A later failure in here does not withdraw the request. 0 means no listen handle or a
// path that does not open.
int StartIsoListen(CameraSlot& slot, std::span<uint8_t> receiveBuffer, uint32_t byteCount, uint32_t packetSize,
                   uint32_t& info1, uint32_t& info2) {
    if (slot.listenHandle == INVALID_HANDLE_VALUE) return 0;
    if (byteCount > receiveBuffer.size()) return -1;
    uint8_t in[12] = {};
    PutLe32(in, packetSize);
    DWORD returned = 0;
    // The driver leaves the request pending: its immediate answer is not
    // looked at.
    DeviceIoControl(slot.listenHandle, io::kListenStart, in, 12, receiveBuffer.data(), byteCount, &returned,
                    &slot.listenOverlapped);
    // The listen handle is busy with the pending request, so its details are asked for through a
    // second one.
    kdx::DeviceHandle h = OpenPath(slot);
    if (!h) return 0;
    uint8_t out[12] = {};
    if (!Send(h.Get(), io::kListenInfo, in, 12, out, 12, io::kTries, Answer::Needed)) return -1;
    auto le = [&out](int i) {
        return uint32_t(out[4 * i]) | uint32_t(out[4 * i + 1]) << 8 | uint32_t(out[4 * i + 2]) << 16 |
               uint32_t(out[4 * i + 3]) << 24;
    };
    // Both values are stored even when the first word is 0 and the call returns -1.
    info1 = le(1);
    info2 = le(2);
    return le(0) != 0 ? 1 : -1;
}

// Waits a bounded time for the data, then sends the stop whether or not they came. The result is 1
// only if bytes arrived and the stop succeeded, so the received count can be above 0 beside a
// result of -1 or 0.
int StopIsoListen(CameraSlot& slot, uint32_t* received) {
    bool ok = false;
    DWORD bytes = 0;
    // Without an event or a request there is nothing to wait for, and the reception counts as 0
    // bytes.
    if (slot.listenOverlapped.hEvent && slot.listenOverlapped.request &&
        WaitForSingleObject(slot.listenOverlapped.hEvent, kIsoCompletionWaitMs) == WAIT_OBJECT_0) {
        ok = GetOverlappedResult(slot.listenHandle, &slot.listenOverlapped, &bytes, TRUE) && bytes > 0;
    }
    if (received) *received = ok ? bytes : 0;
    kdx::DeviceHandle h = OpenPath(slot);
    if (!h) return 0;
    uint8_t in[12] = {}, out[12] = {};
    PutLe32(in, kIsoStopValue);
    bool stopped = Send(h.Get(), io::kListenStop, in, 12, out, 12, 1);
    return ok && stopped ? 1 : -1;
}
