// Module start-up: the boards are found by their device interface, opened,
// reset and identified from their status register and EEPROM identity, each
// camera is opened, and devices are numbered by the boards' device ids.
// Also the shut-down, the re-initialisation after a resume from suspend and
// the EEPROM identity of the service tool.
#include <algorithm>
#include <cstdio>

#include "modules/pci2/pci2_module.h"
#include "modules/pci_rho/access/power_resume.h"
#include "platform/clock.h"
#include "platform/module_state.h"

namespace qlox_pci2 {

namespace {

constexpr uint32_t kBridgeLocalConfiguration = 0x94;
constexpr uint32_t kLocalConfigurationBits = 0xBC0;

// The high byte holds the unit count: 0x0200 gives 2, while 0 or anything above 3 gives 4. The
// result is never 0, which FramesABlock needs for its division.
int MemoryUnitOf(uint16_t word6) {
    const int unit = word6 >> 8;
    return unit >= 1 && unit <= 3 ? unit : 4;
}

// The board information the identity words carry.
void TakeIdentity(CameraSlot& slot, const uint16_t* words) {
    // Word 6 carries two values: 0x0201 means rate class 1 and two memory units. The hardware kind
    // is left to the callers.
    slot.deviceVersion = words[8];
    slot.boardConfiguration = words[9];
    slot.MaxfrateType = words[6] & 0xFF;
    slot.MemoryUnit = MemoryUnitOf(words[6]);
    slot.maxPartitions = kMaxPartitions;
}

}  // namespace

namespace {

// Made at load, freed by the unload hook: a process that exits with the
// module loaded runs that hook after its statics are gone.
constinit kdx::ModuleState<Pci2Module> g_module;

}  // namespace

Pci2Module& Module() { return g_module.Get(); }

void BoardPause(uint32_t ms) { kdx::Clock::Instance().SleepMs(ms); }

HANDLE Pci2Module::Handle(int camera) const {
    // Camera numbers start at 1 while the handle array starts at 0. A number out of range yields
    // the invalid handle instead of an access past the array.
    if (camera < 1 || camera > kMaxBoards) return INVALID_HANDLE_VALUE;
    return handles[static_cast<size_t>(camera - 1)].Get();
}

int32_t Pci2Module::ReadReg(int camera, uint32_t offset) const {
    return qlox_pci::BoardRegRead(Handle(camera), QXB_IOCTL_READ_BOARD32, offset);
}

int32_t Pci2Module::WriteReg(int camera, uint32_t offset, uint32_t value) const {
    return qlox_pci::BoardRegWrite(Handle(camera), QXB_IOCTL_WRITE_BOARD32, offset, value);
}

// Ranks each board by how many others have a smaller device id, then separates equal ids by the
// order in which they were found. Ids 3, 1, 3 rank 1, 0, 2, so the order is 1, 0, 2: the first
// device is the second board found. Entries are zero-based, and those past the board count stay 0.
std::array<int, kMaxBoards> OrderBoards(const std::vector<int>& deviceIds) {
    const size_t count = std::min(deviceIds.size(), size_t{kMaxBoards});
    std::array<int, kMaxBoards> rank{};
    for (size_t i = 0; i < count; ++i)
        for (size_t j = 0; j < count; ++j)
            if (j != i && deviceIds[j] < deviceIds[i]) ++rank[i];
    for (size_t i = 1; i < count; ++i)
        for (size_t j = 0; j < i; ++j)
            if (rank[i] == rank[j]) ++rank[i];
    // Device n reaches the board whose rank is n - 1.
    std::array<int, kMaxBoards> order{};
    for (size_t i = 0; i < count; ++i) order[static_cast<size_t>(rank[i])] = static_cast<int>(i);
    return order;
}

// Words lie two bytes apart from the identity address, so word 7 is read at offset 14. The
// caller's array needs room for kEepromIdentityWords entries.
int ReadEepromIdentity(int camera, uint16_t* words) {
    HANDLE handle = Module().Handle(camera);
    for (int i = 0; i < kEepromIdentityWords; ++i)
        qlox_pci::ReadEepromWord(handle, kEepromIdentityAddress + 2 * static_cast<uint32_t>(i), &words[i]);
    return 1;
}

int WriteEepromIdentity(int camera, const uint16_t* words) {
    Pci2Module& m = Module();
    HANDLE handle = m.Handle(camera);
    for (int i = 0; i < kEepromIdentityWords; ++i)
        qlox_pci::WriteEepromWord(handle, kEepromIdentityAddress + 2 * static_cast<uint32_t>(i), words[i]);
    // The slot takes the new identity at once, without a reload. The layout goes back to one
    // partition over all blocks, because the old block list was checked against the former memory
    // size.
    CameraSlot& slot = m.Slot(camera);
    TakeIdentity(slot, words);
    slot.HardWareType = kMonochromeKind;
    slot.NumberOfPartition = slot.CurrentPartition = 1;
    slot.partitions[0].BlockSize = slot.TotalBlocks();
    return 1;
}

int SmallestDeviceId() {
    Pci2Module& m = Module();
    // Device ids come from three status bits, so they are at most 7 and 999 is returned only when
    // no board was found.
    int smallest = 999;
    for (int i = 1; i <= m.boardCount; ++i) smallest = std::min(smallest, m.Slot(i).DeviceID);
    return smallest;
}

// Runs in two passes: the first opens the boards and counts them, the second resets and identifies
// each one and opens its camera. The device order can be worked out only after the second pass has
// collected every id.
void AttachModule() {
    Pci2Module& m = Module();
    qlox_pci::InstallPowerResumeHook({ResumeBoard, [] { return Module().boardCount; }});
    for (auto& h : m.handles) h.Reset();
    for (auto& slot : m.slots) slot = CameraSlot();
    m.boardCount = 0;
    m.order.fill(0);

    // The board count doubles as the index of the next interface to ask for. The search ends at
    // the first one that has no path or cannot be opened, so boards behind it are not reached.
    while (m.boardCount < kMaxBoards) {
        std::string path;
        if (!qlox_pci::GetBoardDevicePath(qlox_pci::kPci2BoardInterface, path, m.boardCount)) break;
        std::printf("OPEN DEVICE NAME:%s\n", path.c_str());
        // Share mode 0 asks for exclusive use, so a board that another handle holds open ends the
        // search.
        kdx::DeviceHandle handle(CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                             FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!handle) break;
        // The handle sits at the zero-based index and the slot is one higher. The count rises
        // last, so it covers only boards with both in place.
        m.handles[static_cast<size_t>(m.boardCount)] = std::move(handle);
        m.Slot(m.boardCount + 1).devicePath = path;
        ++m.boardCount;
    }
    if (m.boardCount == 0) return;

    std::vector<int> deviceIds;
    for (int i = 1; i <= m.boardCount; ++i) {
        CameraSlot& slot = m.Slot(i);
        HANDLE handle = m.Handle(i);
        m.WriteReg(i, reg::kReset, 0);
        BoardPause(70);
        // The bridge register is read first and the bits are added to it, which keeps its other
        // settings.
        const int32_t local = qlox_pci::BoardRegRead(handle, QXB_IOCTL_READ_PLX32, kBridgeLocalConfiguration);
        BoardPause(33);
        qlox_pci::BoardRegWrite(handle, QXB_IOCTL_WRITE_PLX32, kBridgeLocalConfiguration,
                                static_cast<uint32_t>(local) | kLocalConfigurationBits);
        BoardPause(33);
        uint16_t identity[kEepromIdentityWords] = {};
        ReadEepromIdentity(i, identity);
        const auto status = static_cast<uint32_t>(m.ReadReg(i, reg::kCommand));
        BoardPause(33);
        // Bits 8 to 10 are the device id, and a set bit 11 means the board cannot be a slave. A
        // status of 0x0D00 gives id 5 without slave support.
        slot.DeviceID = static_cast<int>((status >> 8) & 7);
        slot.slaveCapable = (status & (1u << 11)) ? 0 : 1;
        TakeIdentity(slot, identity);
        // The kind and the slave capability must be in the slot before the camera is opened,
        // because LoadPciCameraSettings checks stored settings against them.
        slot.HardWareType = (identity[7] & 0xFF) == 16 ? kColourKind : kMonochromeKind;
        deviceIds.push_back(slot.DeviceID);
        OpenPciCamera(i);
    }
    m.order = OrderBoards(deviceIds);
    m.workBuffer.assign(kWorkBufferBytes, 0);
    m.colourBuffer.assign(kColourBufferBytes, 0);
}

void DetachModule() {
    Pci2Module& m = Module();
    // The hook goes first, since ResumeBoard works through the handles and the module state
    // released below.
    qlox_pci::RemovePowerResumeHook();
    for (auto& h : m.handles) h.Reset();
    // Cameras are not closed here: only DP_CLOSE saves their settings; the
    // buffers go with the module.
    g_module.Reset();
}

// The board is reset, so its control and mode words are written again from the copies kept in the
// slot, and the camera mode is set after them. Playback resumes as mode 0, and any other state as
// mode 1.
void ResumeBoard(int camera) {
    Pci2Module& m = Module();
    if (m.Handle(camera) == INVALID_HANDLE_VALUE) return;
    CameraSlot& slot = m.Slot(camera);
    m.WriteReg(camera, reg::kReset, 0);
    BoardPause(70);
    m.WriteReg(camera, reg::kControl, slot.RegAccessCamera1);
    BoardPause(33);
    m.WriteReg(camera, reg::kMode, slot.RegAccessCamera2);
    BoardPause(33);
    SetPci2CameraMode(camera, slot.state == 0 ? 0 : 1);
}

}  // namespace qlox_pci2
