/*
 * Keeps two mutex-guarded tables, one of PCI functions by device node and one of loaded driver
 * modules by name, and translates between bus addresses and program memory. A function must be
 * announced before a caller can find its node by text path and then reach its configuration space
 * through that node. The memory services keep no table here: locked buffers and contiguous blocks
 * belong to the returned object, while a linear mapping is ended through UnmapLinear.
 */
#include "platform/kernel/vxd_services.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <memory>
#include <mutex>

#include "platform/module_loader.h"
#include "platform/process_windows.h"

namespace kdx::kernel {

namespace {

// The size test must come first, since this form of std::equal reads as many characters of b as a
// has.
bool SameText(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // The casts matter because tolower is undefined for a negative char.
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

struct PciFunction {
    std::string hardwareId;
    std::string instance;
    std::shared_ptr<PciConfigSpace> config;
};

struct ConfigManager {
    std::mutex mutex;
    // Node numbers only go up, so the map's key order is the order of arrival.
    std::map<DEVNODE, PciFunction> nodes;  // in order of arrival
    // Starts at 1 because 0 is what CM_Locate_DevNode stores when nothing matches.
    DEVNODE next = 1;
};

// The configuration manager lives to the very end of the process: boards
// the device layer keeps in statics of its own leave it during static
// destruction, whatever the order.
ConfigManager& Manager() {
    // release() leaves the object without an owner, so no destructor is run for it at exit.
    static ConfigManager* const manager = std::make_unique<ConfigManager>().release();
    return *manager;
}

// Hands out a shared reference, so the register access itself runs outside the lock and the
// configuration space survives a removal of its node meanwhile. Null for an unknown node.
std::shared_ptr<PciConfigSpace> ConfigOf(DEVNODE node) {
    auto& m = Manager();
    std::lock_guard lock(m.mutex);
    auto it = m.nodes.find(node);
    return it == m.nodes.end() ? nullptr : it->second.config;
}

bool ValidConfigAccess(uint32_t offset, uint32_t size) {
    // Testing offset < 256 first keeps the unsigned subtraction from wrapping. Offset 254 passes
    // with size 2, but fails with size 4 because only 2 bytes remain.
    return (size == 1 || size == 2 || size == 4) && offset < 256 && 256 - offset >= size && offset % size == 0;
}

// A board's registers as a program sees them through its mapping.
class BusWindow : public WindowAccess {
public:
    BusWindow(std::shared_ptr<RegisterSpace> space, uint32_t base) : space_(std::move(space)), base_(base) {}
    uint32_t Read32(uint32_t offset) override { return space_->Read32(base_ + offset); }
    void Write32(uint32_t offset, uint32_t value) override { space_->Write32(base_ + offset, value); }
    uint8_t Read8(uint32_t offset) override { return space_->Read8(base_ + offset); }
    void Write8(uint32_t offset, uint8_t value) override { space_->Write8(base_ + offset, value); }
    void Write16(uint32_t offset, uint16_t value) override { space_->Write16(base_ + offset, value); }

private:
    // Shared ownership keeps the registers alive for as long as the window object exists.
    std::shared_ptr<RegisterSpace> space_;
    uint32_t base_;
};

}  // namespace

uint32_t CM_Get_Version() { return 0x40A; }

DEVNODE VxdAddPciFunction(const std::string& hardwareId, const std::string& instance,
                          std::shared_ptr<PciConfigSpace> config) {
    auto& m = Manager();
    std::lock_guard lock(m.mutex);
    const DEVNODE node = m.next++;
    m.nodes[node] = PciFunction{hardwareId, instance, std::move(config)};
    return node;
}

void VxdRemovePciFunction(DEVNODE node) {
    auto& m = Manager();
    std::lock_guard lock(m.mutex);
    m.nodes.erase(node);
}

std::vector<std::string> VxdEnumerateHardwareKey(const std::string& keyPath) {
    std::vector<std::string> keys;
    auto& m = Manager();
    std::lock_guard lock(m.mutex);
    for (const auto& [node, f] : m.nodes)
        if (SameText("ENUM\\" + f.hardwareId, keyPath)) keys.push_back(f.instance);
    return keys;
}

CONFIGRET CM_Locate_DevNode(DEVNODE& node, const std::string& deviceId) {
    auto& m = Manager();
    std::lock_guard lock(m.mutex);
    for (const auto& [n, f] : m.nodes) {
        // With duplicate paths the earliest added node wins, as the walk goes up by node number.
        if (SameText(f.hardwareId + "\\" + f.instance, deviceId)) {
            node = n;
            return CR_SUCCESS;
        }
    }
    node = 0;
    return CR_NO_SUCH_DEVNODE;
}

CONFIGRET CM_Read_PCI_Config(DEVNODE node, uint32_t offset, uint32_t size, uint32_t& value) {
    auto config = ConfigOf(node);
    if (!config) return CR_INVALID_DEVNODE;
    // A refused access returns before value is written, so the caller's variable keeps its old
    // content.
    if (!ValidConfigAccess(offset, size)) return CR_FAILURE;
    value = config->ReadConfig(offset, size);
    return CR_SUCCESS;
}

CONFIGRET CM_Write_PCI_Config(DEVNODE node, uint32_t offset, uint32_t size, uint32_t value) {
    auto config = ConfigOf(node);
    if (!config) return CR_INVALID_DEVNODE;
    if (!ValidConfigAccess(offset, size)) return CR_FAILURE;
    config->WriteConfig(offset, size, value);
    return CR_SUCCESS;
}

namespace {
struct LoadedVxd {
    HMODULE handle = nullptr;
    VxdControlProc proc = nullptr;
};
std::mutex g_vxdMutex;
std::map<std::string, LoadedVxd> g_vxds;
}  // namespace

bool LoadDynamicVxd(const std::string& module, const char* controlProcName, std::string& error) {
    // Held through the control procedure's call as well, so that procedure must not load or unload
    // a VxD itself: the mutex is not recursive.
    std::lock_guard lock(g_vxdMutex);
    error.clear();
    if (g_vxds.count(module)) return true;
    HMODULE handle = LoadLibraryA(module.c_str());
    if (!handle) {
        error = "cannot load " + module;
        return false;
    }
    auto proc = reinterpret_cast<VxdControlProc>(GetProcAddress(handle, controlProcName));
    if (!proc) {
        error = module + " has no control procedure";
    } else if (proc(Sys_Dynamic_Device_Init) != 0) {
        error = module + " refused its initialisation";
    } else {
        g_vxds[module] = LoadedVxd{handle, proc};
        return true;
    }
    // Reached only when the procedure is missing or refused; the module was never entered in the
    // table, so its handle is released here.
    FreeLibrary(handle);
    return false;
}

void UnloadDynamicVxd(const std::string& module) {
    std::lock_guard lock(g_vxdMutex);
    auto it = g_vxds.find(module);
    if (it == g_vxds.end()) return;
    // The exit message has to precede FreeLibrary, because the procedure's code lies in the
    // module. Its answer is ignored.
    it->second.proc(Sys_Dynamic_Device_Exit);
    FreeLibrary(it->second.handle);
    g_vxds.erase(it);
}

uint64_t MapPhysToLinear(PHYSICAL_ADDRESS physical, uint32_t length) {
    uint32_t offset = 0, windowLength = 0;
    auto space = HardwareBus::Instance().FindWindow(physical, length, offset, windowLength);
    if (!space) return 0;
    // The offset found by FindWindow becomes the base added to each access: with base 0x1000, a
    // read at 0x10 reaches register 0x1010.
    return MapWindowIntoProcess(std::make_shared<BusWindow>(std::move(space), offset), length);
}

void UnmapLinear(uint64_t linear) { UnmapWindowFromProcess(linear); }

// Walks the pages and joins neighbours on the bus. With 4096-byte pages, 0x300 bytes starting at
// page offset 0xF00 split into 0x100 and 0x200; if the second page follows the first on the bus,
// they become one region of 0x300.
PageLock::PageLock(std::unique_ptr<Mdl> mdl) : mdl_(std::move(mdl)) {
    uint32_t remaining = mdl_->ByteCount();
    uint32_t offset = mdl_->ByteOffset();
    for (uint32_t i = 0; i < mdl_->PageCount() && remaining > 0; ++i) {
        const uint32_t n = std::min(remaining, PAGE_SIZE - offset);
        const PHYSICAL_ADDRESS address = mdl_->PageBusAddress(i) + offset;
        if (!regions_.empty() && regions_.back().address + regions_.back().length == address)
            regions_.back().length += n;
        else
            regions_.push_back(PhysicalRegion{address, n});
        remaining -= n;
        // Only the first page can start part-way in.
        offset = 0;
    }
}

std::unique_ptr<PageLock> LockLinearRegions(uint64_t address, uint32_t length, uint32_t maxRegions) {
    auto mdl = Mdl::Allocate(address, length);
    if (!mdl) return nullptr;
    if (!NT_SUCCESS(mdl->ProbeAndLock(KPROCESSOR_MODE::UserMode, LOCK_OPERATION::IoModifyAccess))) return nullptr;
    auto lock = std::make_unique<PageLock>(std::move(mdl));
    // Counted after joining, so a buffer of many pages still fits one region when they are
    // adjacent. Returning null destroys the lock and its Mdl.
    if (lock->Regions().size() > maxRegions) return nullptr;
    return lock;
}

ContiguousMemory::ContiguousMemory(std::vector<uint8_t> storage, uint8_t* aligned, uint32_t pages,
                                   PHYSICAL_ADDRESS physical)
    : storage_(std::move(storage)), aligned_(aligned), pages_(pages), physical_(physical) {}

// The body runs before the members are destroyed, so the bus mapping is gone before the storage is
// freed.
ContiguousMemory::~ContiguousMemory() { HardwareBus::Instance().Unmap(physical_, pages_); }

std::unique_ptr<ContiguousMemory> PageAllocateContiguous(uint32_t bytes) {
    if (bytes == 0) return nullptr;
    const uint32_t pages = (bytes + PAGE_SIZE - 1) / PAGE_SIZE;
    // One page more than needed leaves room to move the start up to a page boundary.
    std::vector<uint8_t> storage(size_t{pages + 1} * PAGE_SIZE, 0);
    const uintptr_t raw = reinterpret_cast<uintptr_t>(storage.data());
    // The outer remainder turns a full-page skip into 0 when the storage is already aligned. With
    // 4096-byte pages, an address ending in 0x010 skips 4080 bytes.
    auto* aligned = storage.data() + ((PAGE_SIZE - raw % PAGE_SIZE) % PAGE_SIZE);
    const PHYSICAL_ADDRESS physical = HardwareBus::Instance().MapContiguous(aligned, pages);
    // The end may equal 4 GB exactly, since it is one past the last byte.
    if (physical == 0 || physical + PHYSICAL_ADDRESS{pages} * PAGE_SIZE > 0x100000000ull) {
        if (physical) HardwareBus::Instance().Unmap(physical, pages);
        return nullptr;
    }
    // Moving the vector keeps its buffer in place, so the aligned pointer stays valid.
    return std::make_unique<ContiguousMemory>(std::move(storage), aligned, pages, physical);
}

}  // namespace kdx::kernel
