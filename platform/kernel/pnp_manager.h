// The PnP manager and the I/O manager's side of device interfaces.
//
// The device layer (the simulated hardware host) reports each board it
// plugs into the bus: the PnP manager loads the board's driver module once
// (LoadLibraryA, then its DriverEntry), makes the board's device node with
// a physical device object that carries the board's resources, calls the
// driver's AddDevice and sends the start request with the resources.
//
// Device interfaces the driver enables are registered in the process's
// DeviceRegistry, so CreateFile, DeviceIoControl and CloseHandle on their
// paths reach the top of the board's device stack as create, buffered
// device-control and close requests; the system error code the caller sees
// is the translation of the status the driver completed with.
//
// Removal follows the PnP manager's rules: a surprise removal is sent at
// once and disables the interfaces, but the remove request comes only once
// the last handle is closed and no request is in flight; an orderly remove
// is vetoed while handles are open or when the driver refuses the query.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/kernel/device_object.h"
#include "platform/module_loader.h"

namespace kdx::kernel {

class KernelDeviceFile;

class DeviceNode : public std::enable_shared_from_this<DeviceNode> {
public:
    DeviceNode(std::string instanceId, CmResourceList resources);
    ~DeviceNode();
    DeviceNode(const DeviceNode&) = delete;
    DeviceNode& operator=(const DeviceNode&) = delete;

    const std::string& InstanceId() const { return instanceId_; }
    const CmResourceList& Resources() const { return resources_; }
    DeviceObject& PhysicalDevice() { return *pdo_; }

    // The status of the last start request (STATUS_PENDING before one).
    NTSTATUS StartStatus() const;
    bool Started() const;
    // Removed: the remove request has been sent.
    bool Removed() const;
    uint32_t OpenHandles() const;
    // Device paths of the interfaces registered on this node.
    std::vector<std::string> InterfacePaths() const;

    // The board vanished: surprise removal now, remove after the last close.
    void SurpriseRemove();
    // Query stop, then stop and start again with the same resources (a
    // rebalance); false (and cancel stop) when the driver refuses.
    bool RequestStop();
    // Query remove, then remove; false (and cancel remove) when handles are
    // open or the driver refuses.
    bool RequestRemove();
    // Power and system-control requests, sent to the top of the stack.
    NTSTATUS SetPower(const PowerParameters& power);
    NTSTATUS QueryPower(const PowerParameters& power);
    NTSTATUS SystemControl(uint8_t minor);

private:
    friend class PnpManager;
    friend class KernelDeviceFile;
    friend NTSTATUS IoRegisterDeviceInterface(DeviceObject&, const GUID&, std::string&);
    friend NTSTATUS IoSetDeviceInterfaceState(const std::string&, bool);

    DeviceObject* TopLocked() const;
    NTSTATUS SendToTop(Irp& irp);
    NTSTATUS SendPnp(uint8_t minor);
    NTSTATUS Start();
    void SendRemove(std::unique_lock<std::mutex>& lock);
    // Request bookkeeping of the I/O manager.
    bool BeginRequest(DeviceObject*& top);
    void EndRequest();

    const std::string instanceId_;
    const CmResourceList resources_;
    std::unique_ptr<DeviceObject> pdo_;
    std::shared_ptr<KernelDeviceFile> file_;
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    NTSTATUS startStatus_ = STATUS_PENDING;
    bool surpriseRemoved_ = false;
    bool removed_ = false;
    uint32_t openHandles_ = 0;
    uint32_t activeRequests_ = 0;
    struct Interface {
        GUID interfaceClass;
        std::string path;
        bool enabled = false;
    };
    std::vector<Interface> interfaces_;
};

class PnpManager {
public:
    static PnpManager& Instance();

    // Loads a driver module once and runs its DriverEntry; null (with the
    // reason) when the module or its entry is missing or the entry fails.
    DriverObject* LoadDriver(const std::string& module, std::string& error);

    // A board appears: its node, the driver's AddDevice, the start request.
    // Null when the driver cannot be loaded or refuses the device; a node
    // whose start failed is kept (StartStatus tells).
    std::shared_ptr<DeviceNode> AddBoard(const std::string& driverModule, const std::string& instanceId,
                                         CmResourceList resources, std::string& error);

    std::shared_ptr<DeviceNode> FindNodeByInterface(const std::string& path);

private:
    PnpManager() = default;
    struct LoadedDriver {
        HMODULE module = nullptr;
        std::unique_ptr<DriverObject> driver;
    };
    std::mutex mutex_;
    std::map<std::string, LoadedDriver> drivers_;
    std::vector<std::shared_ptr<DeviceNode>> nodes_;
};

}  // namespace kdx::kernel
