// Module start-up: the SigPCI boards are found by their device interface,
// opened, reset and identified from register 0 and the EEPROM identity
// (memory modules from word 6), each camera is opened, and the devices are
// numbered by the boards' device ids. Also the re-initialisation of a board
// after a resume from suspend.
#include <cstdio>
#include <numeric>

#include "drivers/pci_rho/board_interfaces.h"
#include "modules/pci_rho/access/pci_board_access.h"
#include "modules/pci_rho/access/power_resume.h"
#include "modules/pci_sig/sig_module.h"
#include "platform/clock.h"
#include "platform/held_flag.h"
#include "platform/module_state.h"

namespace qlox_sig {

namespace {

constexpr uint32_t kBridgeLocalConfiguration = 0x94;
constexpr uint32_t kLocalConfigurationBits = 0xBC0;

// The memory modules of EEPROM word 6: one size code per non-zero nibble.
void DecodeMemory(CameraSlot& slot, uint16_t word6) {
    slot.MemoryUnit = 0;
    slot.DDRDimm = 0;
    for (int n = 0; n < 4; ++n) {
        const int code = (word6 >> (4 * n)) & 15;
        if (code == 0) continue;
        ++slot.MemoryUnit;
        slot.DDRDimm = code;
    }
    slot.memoryBlocks = slot.MemoryUnit * 8;
}

}  // namespace

namespace {

// Made at load, freed by the unload hook: a process that exits with the
// module loaded runs that hook after its statics are gone.
constinit kdx::ModuleState<SigModule> g_module;

}  // namespace

SigModule& Module() { return g_module.Get(); }

int32_t SigModule::ReadReg(int camera, uint32_t offset) const {
    return qlox_pci::BoardRegRead(Handle(camera), QXB_IOCTL_READ_BOARD32, offset);
}

int32_t SigModule::WriteReg(int camera, uint32_t offset, uint32_t value) const {
    return qlox_pci::BoardRegWrite(Handle(camera), QXB_IOCTL_WRITE_BOARD32, offset, value);
}

void BoardPause(uint32_t ms) { kdx::Clock::Instance().SleepMs(ms); }

int32_t FromBcd(uint32_t word) {
    int32_t value = 0, scale = 1;
    for (int n = 0; n < 4; ++n, scale *= 10) value += static_cast<int32_t>((word >> (4 * n)) & 15) * scale;
    return value;
}

// The busy flag is held by another thread: its waits pause in real time.
FrameBusy::FrameBusy() {
    SigModule& m = Module();
    kdx::WaitWhileFlagSet(m.propertyWaiting);
    kdx::TakeFlag(m.busy);
}
FrameBusy::~FrameBusy() { Module().busy.store(false); }

PropertyBusy::PropertyBusy() {
    SigModule& m = Module();
    kdx::TakeFlag(m.busy, [&m] { m.propertyWaiting.store(true); });
}
PropertyBusy::~PropertyBusy() {
    Module().propertyWaiting.store(false);
    Module().busy.store(false);
}

std::array<int, kMaxBoards> OrderCameras(const std::vector<int>& deviceIds, const std::vector<bool>& opened) {
    // Device d reaches the board of rank d - 1 by DeviceID, equal ids in
    // board order; the boards that did not open follow past the count.
    std::vector<int> boards(deviceIds.size());
    std::iota(boards.begin(), boards.end(), 0);
    std::stable_sort(boards.begin(), boards.end(),
                     [&](int x, int y) { return deviceIds[static_cast<size_t>(x)] < deviceIds[static_cast<size_t>(y)]; });
    std::array<int, kMaxBoards> order{};
    size_t n = 0;
    for (int pass = 0; pass < 2; ++pass)
        for (int board : boards) {
            const bool ok = opened[static_cast<size_t>(board)];
            if (ok == (pass == 0) && n < order.size()) order[n++] = board;
        }
    return order;
}

int MinDeviceId() {
    SigModule& m = Module();
    int smallest = 999;
    for (int i = 1; i <= m.boardCount; ++i) smallest = std::min(smallest, m.Slot(i).DeviceID);
    return smallest;
}

int ReadEepromIdentity(int camera, uint16_t* words) {
    HANDLE handle = Module().Handle(camera);
    for (int i = 0; i < kEepromIdentityWords; ++i)
        qlox_pci::ReadEepromWord(handle, kEepromIdentityAddress + 2 * static_cast<uint32_t>(i), &words[i]);
    return 1;
}

void AttachModule() {
    SigModule& m = Module();
    qlox_pci::InstallPowerResumeHook({ResumeBoard, [] { return Module().boardCount; }});
    for (auto& h : m.handles) h.Reset();
    for (auto& slot : m.slots) slot = CameraSlot();
    m.boardCount = 0;
    m.order.fill(0);

    for (int n = 0; n < kMaxBoards; ++n) {
        std::string path;
        if (!qlox_pci::GetBoardDevicePath(qlox_pci::kSigBoardInterface, path, n)) break;
        std::printf("OPEN DEVICE NAME:%s\n", path.c_str());
        kdx::DeviceHandle handle(CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                             FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!handle) break;
        m.Slot(n + 1).devicePath = path;
        m.handles[static_cast<size_t>(n)] = std::move(handle);
        m.boardCount = n + 1;
    }
    if (m.boardCount == 0) return;

    std::vector<int> deviceIds;
    std::vector<bool> opened;
    for (int i = 1; i <= m.boardCount; ++i) {
        CameraSlot& slot = m.Slot(i);
        HANDLE handle = m.Handle(i);
        m.WriteReg(i, reg::kReset, 0);
        BoardPause(70);
        const int32_t local = qlox_pci::BoardRegRead(handle, QXB_IOCTL_READ_PLX32, kBridgeLocalConfiguration);
        BoardPause(33);
        qlox_pci::BoardRegWrite(handle, QXB_IOCTL_WRITE_PLX32, kBridgeLocalConfiguration,
                                static_cast<uint32_t>(local) | kLocalConfigurationBits);
        BoardPause(33);
        uint16_t identity[kEepromIdentityWords] = {};
        ReadEepromIdentity(i, identity);
        slot.eepromId01 = static_cast<uint32_t>(identity[0]) | static_cast<uint32_t>(identity[1]) << 16;
        slot.eepromWord2 = identity[2];
        slot.deviceVersion = identity[8];
        const uint32_t r0 = static_cast<uint32_t>(m.ReadReg(i, reg::kCommand));
        BoardPause(33);
        slot.DeviceID = static_cast<int>((r0 >> 8) & 7);
        slot.slaveCapable = !(r0 & (1u << 11));
        DecodeMemory(slot, identity[6]);
        uint32_t modules = 0;
        for (int k = 0; k < slot.MemoryUnit; ++k) modules |= static_cast<uint32_t>(slot.DDRDimm) << (4 * k);
        m.WriteReg(i, reg::kMemoryModules, modules);
        slot.HardWareType = (r0 >> 24) == static_cast<uint32_t>(kColourKind) ? kColourKind : kMonochromeKind;
        deviceIds.push_back(slot.DeviceID);
        opened.push_back(OpenPciCamera(i) == 1);
    }
    if (m.work.empty()) m.work.assign(kWorkBufferBytes / 2, 0);
    m.order = OrderCameras(deviceIds, opened);
    for (bool ok : opened)
        if (!ok) --m.boardCount;
}

void DetachModule() {
    SigModule& m = Module();
    qlox_pci::RemovePowerResumeHook();
    for (auto& h : m.handles) h.Reset();
    // Cameras are not closed or saved here; their buffers go with the module.
    g_module.Reset();
}

void ResumeBoard(int camera) {
    SigModule& m = Module();
    if (m.Handle(camera) == INVALID_HANDLE_VALUE) return;
    CameraSlot& slot = m.Slot(camera);
    m.WriteReg(camera, reg::kReset, 0);
    BoardPause(70);
    m.WriteReg(camera, reg::kRate, static_cast<uint32_t>(slot.live.FrameRate));
    BoardPause(1);
    m.WriteReg(camera, reg::kControl, slot.RegAccessCamera2);
    BoardPause(33);
    SetCameraMode(camera, slot.liveOn ? 1 : 0);
}

}  // namespace qlox_sig
