// The frame read: the live frame, or a recorded frame of the current
// partition found from its trigger mode, trigger address and wrapped flag,
// is brought from the board's memory into the camera's transfer buffer by
// the board's read-out and the bridge's chain DMA, then converted into the
// caller's buffer.
#include "driver_api/driver_proc.h"
#include "image_core/orientation.h"
#include "modules/pci2/pci2_module.h"
#include "modules/pci_rho/access/rom_keeper.h"
#include "platform/clock.h"
#include "platform/held_flag.h"

namespace qlox_pci2 {

namespace {

constexpr uint32_t kReadBusyBit = 1u << 9;
constexpr uint32_t kReadLive = 8;
constexpr uint32_t kReadRecorded = 32;
constexpr uint32_t kLiveDone = 16;
constexpr uint32_t kRecordedDone = 64;
constexpr uint64_t kBusyRetryMs = 100;  // after this the live wait writes 0 before each look
constexpr uint64_t kLiveWaitLimitMs = 1000;

uint64_t NowMs() { return kdx::Clock::Instance().NowMs(); }

// The memory address of frame `frame` (1-based) of the current partition,
// with the partition's settings copy; 0 for a trigger mode the table does
// not know.
uint32_t RecordedAddress(CameraSlot& slot, int frame) {
    PartitionRecord& p = slot.Current();
    const LiveInfo& s = p.live;
    const auto w = static_cast<uint32_t>(s.FrameWidth), h = static_cast<uint32_t>(s.FrameHeight);
    p.frameUnits = w * h / 2;
    uint32_t blocksBefore = 0;
    for (int i = 1; i < slot.CurrentPartition; ++i)
        blocksBefore += static_cast<uint32_t>(slot.partitions[static_cast<size_t>(i - 1)].BlockSize);
    const uint32_t base = blocksBefore << kBlockShift;
    const uint32_t perBlock = FramesPerBlock(s.FrameWidth, s.FrameHeight);
    if (perBlock == 0 || p.frameUnits == 0) return base;
    const int64_t f = frame - 1;
    auto indexOf = [&](uint32_t address) {
        const uint32_t at = address - base;
        return int64_t{at >> kBlockShift} * perBlock + (at & kOffsetMask) / p.frameUnits;
    };
    int64_t index = 0;
    switch (slot.live.TriggerMode & static_cast<int>(0xFF000000u)) {
    case TRIGGER_START:
    case TRIGGER_RANDOM:
        index = f;
        break;
    case TRIGGER_CENTER:
    case TRIGGER_MANUAL: {
        const int64_t t = indexOf(p.MemoryTriggerAddress);
        const int64_t u = f + t - s.MaxFrame;
        index = (p.wrapped ? u >= 0 : u > 0) ? u : f + t;
        break;
    }
    case TRIGGER_END: {
        const int64_t t = indexOf(p.MemoryTriggerAddress) - 1;
        const int64_t u = f + t - s.MaxFrame;
        index = u >= 0 ? u : f + t;
        break;
    }
    default:
        return 0;
    }
    // Memory addresses are 32 bits wide: the index wraps as the board's does.
    const auto i = static_cast<uint32_t>(index);
    return base + ((i / perBlock) << kBlockShift) + (i % perBlock) * (w / 2) * h;
}

// Writes register 4 and says whether the write went through.
bool Control(Pci2Module& m, int camera, uint32_t value) { return m.WriteReg(camera, reg::kStatus, value) == 1; }

bool ReadBusy(Pci2Module& m, int camera) {
    return (static_cast<uint32_t>(m.ReadReg(camera, reg::kStatus)) & kReadBusyBit) != 0;
}

}  // namespace

int ReadBoardMemory(int camera, uint32_t address) {
    Pci2Module& m = Module();
    CameraSlot& slot = m.Slot(camera);
    HANDLE handle = m.Handle(camera);
    if (handle == INVALID_HANDLE_VALUE || !handle) return -1;
    const bool live = address == kLiveFrameAddress;
    if (live) {
        if (slot.state == 0) return -1;
        if (!Control(m, camera, 0) || !Control(m, camera, kReadLive)) return -1;
        BoardPause(1);
        BoardPause(33);
        // The board copies the frame into its output stage; past 100 ms it is
        // nudged with a 0 before every look, and past the limit given up.
        const uint64_t since = NowMs();
        while (ReadBusy(m, camera)) {
            const uint64_t waited = NowMs() - since;
            if (waited > kLiveWaitLimitMs) {
                Control(m, camera, 0);
                return -1;
            }
            if (waited > kBusyRetryMs && !Control(m, camera, 0)) return -1;
        }
        if (!Control(m, camera, 0)) return -1;
    } else {
        if (slot.state != 0) return -1;
        if (m.WriteReg(camera, reg::kEndAddress, address) != 1) return -1;
        BoardPause(2);
        if (!Control(m, camera, 0) || !Control(m, camera, kReadRecorded)) return -1;
        BoardPause(1);
        const uint64_t since = NowMs();
        while (ReadBusy(m, camera) && NowMs() - since <= kBusyRetryMs) {
        }
        if (!Control(m, camera, 0)) return -1;
    }
    const int dma = qlox_pci::StartDmaAndWait(handle);
    if (!Control(m, camera, live ? kLiveDone : kRecordedDone)) return -1;
    if (!Control(m, camera, 0)) return -1;
    return dma == -1 ? -1 : dma;
}

int TransferPciFrame(int camera, int frame, int raw, uint8_t* buffer) {
    Pci2Module& m = Module();
    CameraSlot& slot = m.Slot(camera);
    if (!buffer) return -1;
    // A property call that waits for the board goes first.
    kdx::WaitWhileFlagSet(m.propertyWaiting);
    std::unique_lock<std::recursive_mutex> lock(m.boardLock);
    const uint32_t address = slot.state == 0 ? RecordedAddress(slot, frame) : kLiveFrameAddress;
    // The settings are copied under the lock: a property call may change
    // them while the frame is being converted.
    const LiveInfo settings = slot.state == 0 ? slot.Current().live : slot.live;
    if (ReadBoardMemory(camera, address) == -1) return -1;
    lock.unlock();
    // A frame whose orientation the converters do not know is left out:
    // the caller's buffer stays as it was.
    if (OrientationTransformOf(settings.ImageProcessMode) == OrientTransform::Unknown &&
        !(raw && (slot.HardWareType & 1)))
        return 1;
    return ConvertFrame(slot, settings, raw != 0, buffer) ? 1 : -1;
}

}  // namespace qlox_pci2

namespace qlox_pci2 {

int NotifyRomKeeper(int device, int camera, int raw, const uint8_t* buffer) {
    const HWND window = qlox_pci::FindRomKeeper("Pci2RomKeeper");
    if (!window) return 0;
    CameraSlot& slot = Module().Slot(camera);
    const bool colour = (slot.HardWareType & 1) != 0;
    // The copy announces a full 512 x 480 frame: it is sent only when the
    // caller's buffer holds one, not for a smaller resolution and not for
    // the one-byte mosaic of a colour head's raw read.
    const LiveInfo& settings = slot.state == 0 ? slot.Current().live : slot.live;
    const bool fullFrame = settings.FrameWidth == 512 && settings.FrameHeight == 480 && !(raw && colour);
    return qlox_pci::SendToRomKeeper(window, device, fullFrame ? buffer : nullptr, colour ? 0xB4000u : 0x3C000u);
}

}  // namespace qlox_pci2
