// Driver and device objects, requests and device stacks: what a function
// driver of a PCI board works with. A driver module exports its entry
// (KDX_DRIVER_ENTRY), which fills the driver object's dispatch table; the
// PnP manager (pnp_manager.h) calls its AddDevice for each board it finds
// and sends it the PnP, power and system-control requests; the I/O manager
// turns CreateFile, CloseHandle and DeviceIoControl on the device interfaces
// the driver registers into create, close and buffered device-control
// requests. Every request here completes before its dispatch routine
// returns.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/device_registry.h"
#include "platform/kernel/hardware_bus.h"
#include "platform/kernel/mdl.h"
#include "platform/kernel/nt_status.h"

namespace kdx::kernel {

class DeviceObject;
class DriverObject;
class DeviceNode;

enum class IrpMajor : uint8_t { Create, Close, DeviceControl, Pnp, Power, SystemControl };
constexpr size_t kIrpMajorCount = 6;

// Minor functions of PnP requests.
namespace pnp_minor {
constexpr uint8_t IRP_MN_START_DEVICE = 0x00;
constexpr uint8_t IRP_MN_QUERY_REMOVE_DEVICE = 0x01;
constexpr uint8_t IRP_MN_REMOVE_DEVICE = 0x02;
constexpr uint8_t IRP_MN_CANCEL_REMOVE_DEVICE = 0x03;
constexpr uint8_t IRP_MN_STOP_DEVICE = 0x04;
constexpr uint8_t IRP_MN_QUERY_STOP_DEVICE = 0x05;
constexpr uint8_t IRP_MN_CANCEL_STOP_DEVICE = 0x06;
constexpr uint8_t IRP_MN_QUERY_DEVICE_RELATIONS = 0x07;
constexpr uint8_t IRP_MN_SURPRISE_REMOVAL = 0x17;
}  // namespace pnp_minor

// Minor functions of power requests.
namespace power_minor {
constexpr uint8_t IRP_MN_WAIT_WAKE = 0x00;
constexpr uint8_t IRP_MN_POWER_SEQUENCE = 0x01;
constexpr uint8_t IRP_MN_SET_POWER = 0x02;
constexpr uint8_t IRP_MN_QUERY_POWER = 0x03;
}  // namespace power_minor

// A power request's subject: the system's state (S0 working .. S5 off) or
// the device's (D0 on .. D3 off).
struct PowerParameters {
    bool systemPower = false;
    uint32_t state = 1;
};

// Hardware resources of a board.
enum class CmResourceType : uint8_t { Port, Interrupt, Memory };
struct CmResource {
    CmResourceType type = CmResourceType::Memory;
    PHYSICAL_ADDRESS start = 0;  // memory and port
    uint32_t length = 0;
    uint32_t level = 0;  // interrupt
    uint32_t vector = 0;
    uint64_t affinity = 0;
};
using CmResourceList = std::vector<CmResource>;

struct Irp {
    IrpMajor major = IrpMajor::Create;
    uint8_t minor = 0;
    NTSTATUS status = STATUS_SUCCESS;
    uint64_t information = 0;  // bytes of output for device control
    uint64_t fileId = 0;
    KPROCESSOR_MODE requestorMode = KPROCESSOR_MODE::UserMode;
    // Buffered device control: one system buffer of the larger of the two
    // lengths, holding the input on the way in and the output on the way out.
    uint32_t ioControlCode = 0;
    uint32_t inputLength = 0;
    uint32_t outputLength = 0;
    std::vector<uint8_t> systemBuffer;
    // PnP start: the resources as assigned on the bus (raw) and as the
    // processor sees them (translated); the same on this machine.
    const CmResourceList* allocatedResources = nullptr;
    const CmResourceList* allocatedResourcesTranslated = nullptr;
    PowerParameters power;
};

using DispatchRoutine = NTSTATUS (*)(DeviceObject& device, Irp& irp);
using AddDeviceRoutine = NTSTATUS (*)(DriverObject& driver, DeviceObject& physicalDevice);
using UnloadRoutine = void (*)(DriverObject& driver);
using IoDpcRoutine = void (*)(DeviceObject& device, Irp* irp, void* context);

class DriverObject {
public:
    explicit DriverObject(std::string name) : name_(std::move(name)) {}
    DriverObject(const DriverObject&) = delete;
    DriverObject& operator=(const DriverObject&) = delete;

    std::array<DispatchRoutine, kIrpMajorCount> MajorFunction{};
    AddDeviceRoutine AddDevice = nullptr;
    UnloadRoutine DriverUnload = nullptr;

    const std::string& Name() const { return name_; }
    DispatchRoutine Dispatch(IrpMajor major) const { return MajorFunction[static_cast<size_t>(major)]; }
    size_t DeviceCount() const { return devices_.size(); }

private:
    friend NTSTATUS CreateDeviceObject(DriverObject&, std::shared_ptr<void>, uint32_t, bool, DeviceObject*&);
    friend void IoDeleteDevice(DeviceObject&);
    std::string name_;
    std::vector<std::unique_ptr<DeviceObject>> devices_;
};

constexpr uint32_t FILE_DEVICE_UNKNOWN = 0x22;
constexpr uint32_t DO_BUFFERED_IO = 0x4;
constexpr uint32_t DO_DEVICE_INITIALIZING = 0x80;
constexpr uint32_t DO_POWER_PAGABLE = 0x2000;

class DeviceObject {
public:
    DeviceObject(DriverObject& driver, std::shared_ptr<void> extension, uint32_t type, bool exclusive)
        : driver_(driver), extension_(std::move(extension)), type_(type), exclusive_(exclusive) {}
    DeviceObject(const DeviceObject&) = delete;
    DeviceObject& operator=(const DeviceObject&) = delete;

    DriverObject& Driver() const { return driver_; }
    template <class T>
    T& Extension() const {
        return *static_cast<T*>(extension_.get());
    }
    uint32_t Type() const { return type_; }
    bool Exclusive() const { return exclusive_; }
    uint32_t Flags = DO_DEVICE_INITIALIZING;

    // The device attached on top of this one (null at the top of the stack).
    DeviceObject* AttachedDevice() const { return attachedDevice_; }
    // The PnP device node of a physical device object (null for others).
    DeviceNode* Node() const { return node_; }

private:
    friend DeviceObject* IoAttachDeviceToDeviceStack(DeviceObject&, DeviceObject&);
    friend void IoDetachDevice(DeviceObject&);
    friend void IoInitializeDpcRequest(DeviceObject&, IoDpcRoutine);
    friend void IoRequestDpc(DeviceObject&, Irp*, void*);
    friend class DeviceNode;
    DriverObject& driver_;
    std::shared_ptr<void> extension_;
    uint32_t type_;
    bool exclusive_;
    DeviceObject* attachedDevice_ = nullptr;
    DeviceNode* node_ = nullptr;
    Dpc dpc_;
};

NTSTATUS CreateDeviceObject(DriverObject& driver, std::shared_ptr<void> extension, uint32_t type, bool exclusive,
                            DeviceObject*& device);

// IoCreateDevice with a device extension of type T (value-initialised).
template <class T>
NTSTATUS IoCreateDevice(DriverObject& driver, uint32_t deviceType, bool exclusive, DeviceObject*& device) {
    return CreateDeviceObject(driver, std::make_shared<T>(), deviceType, exclusive, device);
}
// Deletes a device object of its driver; its deferred call is flushed first.
void IoDeleteDevice(DeviceObject& device);
// Attaches `source` on top of the stack that holds `target`; answers the
// device it was attached to (null when target's stack is gone).
DeviceObject* IoAttachDeviceToDeviceStack(DeviceObject& source, DeviceObject& target);
void IoDetachDevice(DeviceObject& lower);

// Sends a request to a device's driver and answers the status it
// completed with (the same is left in irp.status).
NTSTATUS IoCallDriver(DeviceObject& device, Irp& irp);
// Passes a request down and answers the status the lower drivers gave.
inline NTSTATUS IoForwardIrpSynchronously(DeviceObject& lower, Irp& irp) { return IoCallDriver(lower, irp); }
inline NTSTATUS PoCallDriver(DeviceObject& lower, Irp& irp) { return IoCallDriver(lower, irp); }
inline void PoStartNextPowerIrp(Irp&) {}

// The device's deferred call for its service routine.
void IoInitializeDpcRequest(DeviceObject& device, IoDpcRoutine routine);
void IoRequestDpc(DeviceObject& device, Irp* irp, void* context);

// Registers a device interface of `interfaceClass` on a physical device
// object; `symbolicLink` receives its device path. The interface is
// openable once enabled.
NTSTATUS IoRegisterDeviceInterface(DeviceObject& physicalDevice, const GUID& interfaceClass,
                                   std::string& symbolicLink);
NTSTATUS IoSetDeviceInterfaceState(const std::string& symbolicLink, bool enable);

// A driver module's entry point, found by name when the PnP manager loads it.
using DriverEntryFn = NTSTATUS (*)(DriverObject& driver, const char* registryPath);
constexpr const char* kDriverEntryName = "DriverEntry";

}  // namespace kdx::kernel

#define KDX_DRIVER_ENTRY                                                                             \
    extern "C" __attribute__((visibility("default"))) kdx::kernel::NTSTATUS DriverEntry(            \
        kdx::kernel::DriverObject& driver, const char* registryPath)
