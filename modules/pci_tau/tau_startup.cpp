// Module start-up: the TauPCI boards are found by their device interface,
// opened, reset and identified from board register 0 and the EEPROM
// identity, each camera is opened, and the boards are ranked by their ID
// switch. Also the shut-down, the re-initialisation after a resume from
// suspend, and the EEPROM identity of the board-service messages.
#include <cstdio>

#include "drivers/pci_rho/board_interfaces.h"
#include "modules/pci_rho/access/power_resume.h"
#include "modules/pci_tau/tau_module.h"
#include "platform/clock.h"
#include "platform/module_state.h"

namespace qlox_tau {

namespace {

constexpr uint32_t kBridgeLocalConfiguration = 0x94;
constexpr uint32_t kLocalConfigurationBits = 0xBC0;
constexpr DWORD kDeleteOnClose = 0x04000000;  // FILE_FLAG_DELETE_ON_CLOSE

int32_t MemoryUnitOf(uint32_t code) {
    switch (code) {
    case 6: return 3;
    case 10: return 2;
    case 14: return 1;
    default: return 0;
    }
}

uint32_t SerialOf(const uint16_t* words) { return words[4] | static_cast<uint32_t>(words[5] & 0xFF) << 16; }

}  // namespace

namespace {

// Made at load, freed by the unload hook: a process that exits with the
// module loaded runs that hook after its statics are gone.
constinit kdx::ModuleState<TauModule> g_module;

}  // namespace

TauModule& Module() { return g_module.Get(); }

void BoardPause(uint32_t ms) { kdx::Clock::Instance().SleepMs(ms); }

std::array<int, kMaxBoards> RankBoards(const std::vector<int32_t>& deviceIds) {
    std::array<int, kMaxBoards> rank{};
    const size_t count = std::min<size_t>(deviceIds.size(), kMaxBoards);
    for (size_t i = 0; i < count; ++i)
        for (size_t j = 0; j < count; ++j)
            if (j != i && deviceIds[j] < deviceIds[i]) ++rank[i];
    // Equal IDs take increasing ranks in board order.
    for (size_t i = 1; i < count; ++i)
        for (size_t k = 0; k < i; ++k)
            if (rank[i] == rank[k]) ++rank[i];
    return rank;
}

int CameraOfDevice(const TauModule& m, int device) {
    if (device == 0) return 1;
    if (device < 0 || device > m.boardCount) return 0;
    // Device d is the board of rank d - 1.
    for (int i = 0; i < m.boardCount; ++i)
        if (m.order[static_cast<size_t>(i)] == device - 1) return i + 1;
    return 0;
}

int ReadEepromIdentity(int camera, uint16_t* words) {
    HANDLE handle = Module().Handle(camera);
    for (int i = 0; i < kEepromIdentityWords; ++i)
        qlox_pci::ReadEepromWord(handle, kEepromIdentityAddress + 2 * static_cast<uint32_t>(i), &words[i]);
    return 1;
}

int WriteEepromIdentity(int camera, const uint16_t* words) {
    HANDLE handle = Module().Handle(camera);
    for (int i = 0; i < kEepromIdentityWords; ++i)
        qlox_pci::WriteEepromWord(handle, kEepromIdentityAddress + 2 * static_cast<uint32_t>(i), words[i]);
    Module().Slot(camera).serialNumber = SerialOf(words);
    return 1;
}

void AttachModule() {
    TauModule& m = Module();
    qlox_pci::InstallPowerResumeHook({ResumeBoard, [] { return Module().boardCount; }});
    m.boards.CloseAll();
    m.boardCount = 0;
    m.attachFailed = false;
    for (auto& slot : m.slots) slot.open = false;

    while (m.boardCount < kMaxBoards) {
        std::string path;
        if (!qlox_pci::GetBoardDevicePath(qlox_pci::kTauBoardInterface, path, m.boardCount)) break;
        m.Slot(m.boardCount + 1).devicePath = path;
        std::printf("OPEN DEVICE NAME:%s\n", path.c_str());
        kdx::DeviceHandle handle(CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                             kDeleteOnClose | FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!handle) break;
        m.boards.SetHandle(m.boardCount + 1, std::move(handle));
        ++m.boardCount;
    }
    if (m.boardCount == 0) return;

    std::vector<int32_t> deviceIds;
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
        slot.serialNumber = SerialOf(identity);
        const uint32_t r0 = static_cast<uint32_t>(m.ReadReg(i, reg::kCommand));
        BoardPause(33);
        slot.deviceVersion = static_cast<int32_t>((r0 >> 16) & 0xFF);
        slot.DeviceID = static_cast<int32_t>((r0 >> 8) & 3);
        slot.slaveCapable = !(r0 & (1u << 10));
        slot.MaxfrateType = static_cast<int32_t>((r0 >> 13) & 3);
        slot.MemoryUnit = MemoryUnitOf((r0 >> 4) & 0xF);
        switch (r0 >> 24) {
        case 12: slot.HardWareType = kColourKind; break;
        case 13: slot.HardWareType = kMonochromeKind; break;
        default:
            // A board of unknown type: the module refuses to load.
            m.attachFailed = true;
            return;
        }
        slot.maxPartitions = kMaxPartitions;
        deviceIds.push_back(slot.DeviceID);
        OpenPciCamera(i);
    }
    m.order = RankBoards(deviceIds);
}

void DetachModule() {
    TauModule& m = Module();
    m.boards.CloseAll();
    qlox_pci::RemovePowerResumeHook();
    // Cameras are not closed here: only DP_CLOSE saves their settings.
    g_module.Reset();
}

void ResumeBoard(int camera) {
    TauModule& m = Module();
    if (m.Handle(camera) == INVALID_HANDLE_VALUE) return;
    CameraSlot& slot = m.Slot(camera);
    m.WriteReg(camera, reg::kReset, 0);
    BoardPause(70);
    m.WriteReg(camera, reg::kCameraControl, slot.RegAccessCamera);
    BoardPause(33);
    m.WriteReg(camera, reg::kBoardControl, slot.RegAccessBoard);
    BoardPause(33);
    SetPciCameraMode(camera, slot.state == 0 ? 0 : 1);
}

}  // namespace qlox_tau
