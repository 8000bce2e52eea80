// Module start-up: the boards are found by their device interface, opened,
// reset and identified from their status register and EEPROM identity, each
// camera is opened, and the cameras are numbered by the boards' device ids.
// Also the re-initialisation of a board after a resume from suspend.
#include <algorithm>
#include <cstdio>

#include "modules/pci_rho/access/power_resume.h"
#include "modules/pci_rho/rho_module.h"
#include "platform/clock.h"
#include "platform/module_state.h"

namespace qlox_rho {

namespace {

constexpr uint32_t kBridgeLocalConfiguration = 0x94;
constexpr uint32_t kLocalConfigurationBits = 0xBC0;

}  // namespace

namespace {

// Made at load, freed by the unload hook: a process that exits with the
// module loaded runs that hook after its statics are gone.
constinit kdx::ModuleState<RhoModule> g_module;

}  // namespace

RhoModule& Module() { return g_module.Get(); }

void BoardPause(uint32_t ms) { kdx::Clock::Instance().SleepMs(ms); }

BoardIdentity DecodeBoardStatus(uint32_t status) {
    BoardIdentity id;
    id.DeviceID = static_cast<int>((status >> 8) & 7);
    id.externalSync = !(status & (1u << 11));
    id.MaxfrateType = static_cast<int>((status >> 12) & 15);
    id.MemoryUnit = (status & 0xF0) == 0 ? 1 : 2;
    id.HardWareType = (status >> 24) == static_cast<uint32_t>(kColourKind) ? kColourKind : kMonochromeKind;
    return id;
}

std::array<int, 16> OrderCameras(const std::vector<int>& deviceIds, const std::vector<bool>& opened) {
    const size_t count = deviceIds.size();
    std::vector<int> rank(count, 0);
    for (size_t j = 0; j < count; ++j)
        for (size_t k = 0; k < count; ++k)
            if (k != j && deviceIds[k] < deviceIds[j]) ++rank[j];
    // Equal device ids take distinct ranks in discovery order.
    for (size_t j = 1; j < count; ++j)
        for (size_t k = 0; k < j; ++k)
            if (rank[j] == rank[k]) ++rank[j];
    // Device d reaches the board of rank d - 1, boards that did not open
    // left out (they follow past the count).
    std::vector<int> byRank(count, 0);
    for (size_t j = 0; j < count; ++j) byRank[j] = static_cast<int>(j);
    std::stable_sort(byRank.begin(), byRank.end(), [&rank](int x, int y) {
        return rank[static_cast<size_t>(x)] < rank[static_cast<size_t>(y)];
    });
    std::array<int, 16> order{};
    size_t n = 0;
    for (int pass = 0; pass < 2; ++pass)
        for (size_t r = 0; r < count; ++r) {
            const int board = byRank[r];
            const bool ok = static_cast<size_t>(board) < opened.size() && opened[static_cast<size_t>(board)];
            if (ok == (pass == 0) && n < order.size()) order[n++] = board;
        }
    return order;
}

int ReadEepromIdentity(int camera, uint16_t* words) {
    HANDLE handle = Module().Handle(camera);
    for (int i = 0; i < kEepromIdentityWords; ++i)
        qlox_pci::ReadEepromWord(handle, kEepromIdentityAddress + 2 * static_cast<uint32_t>(i), &words[i]);
    return 1;
}

int GetMinDeviceId() {
    RhoModule& m = Module();
    int smallest = 999;
    for (int i = 1; i <= m.boardCount; ++i) smallest = std::min(smallest, m.Slot(i).DeviceID);
    return smallest;
}

void AttachModule() {
    RhoModule& m = Module();
    qlox_pci::InstallPowerResumeHook({ResumeBoard, [] { return Module().boardCount; }});
    m.cameraOrder.fill(0);
    m.boards.CloseAll();
    m.boardCount = 0;
    for (auto& slot : m.slots) slot = CameraSlot();

    for (int n = 0; n < kMaxBoards; ++n) {
        std::string path;
        if (!qlox_pci::GetBoardDevicePath(qlox_pci::kRhoInterface, path, n)) break;
        std::printf("OPEN DEVICE NAME:%s\n", path.c_str());
        kdx::DeviceHandle handle(CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                             FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!handle) break;
        m.Slot(n + 1).devicePath = path;
        m.boards.SetHandle(n + 1, std::move(handle));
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
        const BoardIdentity id = DecodeBoardStatus(static_cast<uint32_t>(m.ReadReg(i, reg::kCommand)));
        BoardPause(33);
        slot.DeviceID = id.DeviceID;
        slot.externalSync = id.externalSync;
        slot.MaxfrateType = id.MaxfrateType;
        slot.MemoryUnit = id.MemoryUnit;
        slot.HardWareType = id.HardWareType;
        slot.deviceVersion = identity[8];
        slot.maxPartitions = kMaxPartitions;
        if (m.workBuffer.empty()) m.workBuffer.assign(kWorkBufferBytes, 0);
        deviceIds.push_back(slot.DeviceID);
        opened.push_back(OpenPciCamera(i) == 1);
    }
    m.cameraOrder = OrderCameras(deviceIds, opened);
    for (bool ok : opened)
        if (!ok) --m.boardCount;
}

void DetachModule() {
    RhoModule& m = Module();
    qlox_pci::RemovePowerResumeHook();
    m.boards.CloseAll();
    // Camera buffers go with the module; cameras are not closed or saved here.
    g_module.Reset();
}

void ResumeBoard(int board) {
    RhoModule& m = Module();
    if (m.Handle(board) == INVALID_HANDLE_VALUE) return;
    CameraSlot& slot = m.Slot(board);
    m.WriteReg(board, reg::kReset, 0);
    BoardPause(70);
    m.WriteReg(board, reg::kMode, slot.settings.RegAccessCamera1);
    BoardPause(33);
    m.WriteReg(board, reg::kControl, slot.settings.RegAccessCamera2);
    BoardPause(33);
    SetPciCameraMode(board, slot.state != 0 ? 1 : 0);
}

}  // namespace qlox_rho
