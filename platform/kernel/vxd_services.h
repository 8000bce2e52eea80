// The services of the Windows 9x virtual machine manager that a virtual
// device driver (VxD) of a PCI board uses: the configuration manager (its
// version, device nodes found by their enumerator path in the hardware
// branch of the registry, PCI configuration reads and writes), mapping a
// board's physical register window to a linear address the calling program
// can use, locking a program's buffer into physical regions, and physically
// contiguous system memory below 4 GB.
//
// Simulated PCI functions are announced here by the device layer (the
// simulated hardware host) with their configuration space; their register
// windows sit on the HardwareBus as every board's do.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/kernel/hardware_bus.h"
#include "platform/kernel/mdl.h"

namespace kdx::kernel {

// --- configuration manager ---

using DEVNODE = uint32_t;
using CONFIGRET = uint32_t;
constexpr CONFIGRET CR_SUCCESS = 0x00;
constexpr CONFIGRET CR_INVALID_DEVNODE = 0x05;
constexpr CONFIGRET CR_FAILURE = 0x13;
constexpr CONFIGRET CR_NO_SUCH_DEVNODE = 0x0D;

// The configuration space of a PCI function (offsets and sizes of 1, 2 or 4
// bytes, little-endian).
class PciConfigSpace {
public:
    virtual ~PciConfigSpace() = default;
    virtual uint32_t ReadConfig(uint32_t offset, uint32_t size) = 0;
    virtual void WriteConfig(uint32_t offset, uint32_t size, uint32_t value) = 0;
};

// The version the configuration manager reports (0x40A: Windows 98).
uint32_t CM_Get_Version();

// Device layer: a PCI function appears under "ENUM\<hardwareId>\<instance>"
// of the hardware branch, hardwareId as "PCI\VEN_xxxx&DEV_xxxx&SUBSYS_...".
// Answers its device node.
DEVNODE VxdAddPciFunction(const std::string& hardwareId, const std::string& instance,
                          std::shared_ptr<PciConfigSpace> config);
void VxdRemovePciFunction(DEVNODE node);

// The subkeys of a key of the hardware branch ("ENUM\PCI\VEN_...&DEV_..."),
// in the order they were made; none for a key that does not exist.
std::vector<std::string> VxdEnumerateHardwareKey(const std::string& keyPath);

// Finds the device node of "<hardwareId without ENUM\>\<instance>".
CONFIGRET CM_Locate_DevNode(DEVNODE& node, const std::string& deviceId);
// PCI configuration access through the node's enumerator; size 1, 2 or 4.
CONFIGRET CM_Read_PCI_Config(DEVNODE node, uint32_t offset, uint32_t size, uint32_t& value);
CONFIGRET CM_Write_PCI_Config(DEVNODE node, uint32_t offset, uint32_t size, uint32_t value);

// --- dynamically loaded virtual devices ---

// System control messages a VxD's control procedure is sent.
constexpr uint32_t Device_Init = 0x01;
constexpr uint32_t System_Exit = 0x05;
constexpr uint32_t Sys_Dynamic_Device_Init = 0x1B;
constexpr uint32_t Sys_Dynamic_Device_Exit = 0x1C;
constexpr uint32_t W32_DeviceIoControl = 0x23;
// A control procedure answers 0 for success (carry clear), else failure.
using VxdControlProc = uint32_t (*)(uint32_t message);

// Loads a VxD module (once; a loaded one answers true) and sends its
// control procedure, exported as `controlProcName`, the dynamic
// initialisation. False (with the reason) when the module is missing or its
// initialisation fails; the module then stays unloaded.
bool LoadDynamicVxd(const std::string& module, const char* controlProcName, std::string& error);
// Sends the dynamic exit and unloads the module.
void UnloadDynamicVxd(const std::string& module);

// --- memory ---

// Maps `length` bytes of bus memory at `physical` to a linear address that
// ring 0 and every program can use (platform/process_windows.h); 0 when no
// board decodes the range.
uint64_t MapPhysToLinear(PHYSICAL_ADDRESS physical, uint32_t length);
void UnmapLinear(uint64_t linear);

// One physically contiguous run of a locked buffer.
struct PhysicalRegion {
    PHYSICAL_ADDRESS address = 0;
    uint32_t length = 0;
};

// A program's buffer locked into physical regions (the page lock record).
class PageLock {
public:
    explicit PageLock(std::unique_ptr<Mdl> mdl);
    const std::vector<PhysicalRegion>& Regions() const { return regions_; }

private:
    std::unique_ptr<Mdl> mdl_;
    std::vector<PhysicalRegion> regions_;
};

// Locks [address, address + length) of the program for a bus master's
// access; null when a page is not accessible, or when the buffer needs more
// than `maxRegions` regions.
std::unique_ptr<PageLock> LockLinearRegions(uint64_t address, uint32_t length, uint32_t maxRegions);

// Fixed system memory, physically contiguous below 4 GB, whole pages.
class ContiguousMemory {
public:
    ContiguousMemory(std::vector<uint8_t> storage, uint8_t* aligned, uint32_t pages, PHYSICAL_ADDRESS physical);
    ~ContiguousMemory();
    ContiguousMemory(const ContiguousMemory&) = delete;
    ContiguousMemory& operator=(const ContiguousMemory&) = delete;

    uint8_t* Linear() const { return aligned_; }
    PHYSICAL_ADDRESS Physical() const { return physical_; }
    uint32_t Bytes() const { return pages_ * PAGE_SIZE; }

private:
    std::vector<uint8_t> storage_;
    uint8_t* aligned_;
    uint32_t pages_;
    PHYSICAL_ADDRESS physical_;
};

// Null when the bus has no contiguous room.
std::unique_ptr<ContiguousMemory> PageAllocateContiguous(uint32_t bytes);

}  // namespace kdx::kernel
