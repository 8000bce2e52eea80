/*
 * Takes boards from plug-in to removal and passes file calls on to their drivers. A board gets a
 * node with a stack of device objects, and the interfaces its driver enables put the node's
 * KernelDeviceFile into the DeviceRegistry, whose calls become requests for the top of that stack.
 * Requests are counted under the node's mutex_, but drivers are called with it released, because
 * the interface functions they may call lock it again. The remove request waits for the count to
 * reach zero and then shuts out new requests. Where both locks are held, the manager's is taken
 * before the node's.
 */
#include "platform/kernel/pnp_manager.h"

#include <algorithm>
#include <cctype>
#include <new>

namespace kdx::kernel {

// The I/O manager's face of a device node in the device registry.
class KernelDeviceFile : public Device {
public:
    // The node owns this object through file_, so the link back is weak; a strong one would keep
    // both alive for good. Once the node is gone, lock() gives null and the call ends early.
    explicit KernelDeviceFile(std::weak_ptr<DeviceNode> node) : node_(std::move(node)) {}

    bool Exclusive() const override {
        auto node = node_.lock();
        if (!node) return false;
        std::lock_guard<std::mutex> lock(node->mutex_);
        DeviceObject* top = node->TopLocked();
        return top && top->Exclusive();
    }

    uint32_t OnOpen(uint64_t fileId) override {
        auto node = node_.lock();
        DeviceObject* top = nullptr;
        if (!node || !node->BeginRequest(top)) return NtStatusToWin32(STATUS_DELETE_PENDING);
        Irp irp;
        irp.major = IrpMajor::Create;
        irp.fileId = fileId;
        NTSTATUS status = IoCallDriver(*top, irp);
        std::unique_lock<std::mutex> lock(node->mutex_);
        // Only a create that the driver accepted counts as a handle. Counting it and ending the
        // request under one lock means no other thread sees the create finished with its handle
        // missing.
        if (NT_SUCCESS(status)) ++node->openHandles_;
        --node->activeRequests_;
        node->cv_.notify_all();
        return NtStatusToWin32(status);
    }

    void OnClose(uint64_t fileId) override {
        auto node = node_.lock();
        DeviceObject* top = nullptr;
        if (!node || !node->BeginRequest(top)) return;
        Irp irp;
        irp.major = IrpMajor::Close;
        irp.fileId = fileId;
        IoCallDriver(*top, irp);
        std::unique_lock<std::mutex> lock(node->mutex_);
        if (node->openHandles_ > 0) --node->openHandles_;
        // This close must stop counting before SendRemove below, which waits for activeRequests_
        // to reach zero and would otherwise wait for its own caller.
        --node->activeRequests_;
        node->cv_.notify_all();
        if (node->surpriseRemoved_ && node->openHandles_ == 0 && !node->removed_) node->SendRemove(lock);
    }

    uint32_t Control(uint64_t fileId, uint32_t code, std::span<const uint8_t> in, std::span<uint8_t> out,
                     uint32_t& returned) override {
        returned = 0;
        auto node = node_.lock();
        DeviceObject* top = nullptr;
        if (!node || !node->BeginRequest(top)) return NtStatusToWin32(STATUS_DELETE_PENDING);
        Irp irp;
        irp.major = IrpMajor::DeviceControl;
        irp.fileId = fileId;
        irp.ioControlCode = code;
        irp.inputLength = static_cast<uint32_t>(in.size());
        irp.outputLength = static_cast<uint32_t>(out.size());
        // One buffer serves both directions, so it takes the larger size. With 8 bytes in and 32
        // out it holds 32: the input, then 24 zeros.
        irp.systemBuffer.assign(std::max(in.size(), out.size()), 0);
        std::copy(in.begin(), in.end(), irp.systemBuffer.begin());
        NTSTATUS status = IoCallDriver(*top, irp);
        node->EndRequest();
        if (NT_SUCCESS(status)) {
            // The count the driver reports is cut to what both buffers hold: with information at
            // 100 and 32 bytes in each buffer, 32 are copied and reported. A failed request leaves
            // returned at 0 and out untouched.
            const size_t n = std::min<uint64_t>({irp.information, out.size(), irp.systemBuffer.size()});
            std::copy_n(irp.systemBuffer.begin(), n, out.begin());
            returned = static_cast<uint32_t>(n);
        }
        return NtStatusToWin32(status);
    }

private:
    std::weak_ptr<DeviceNode> node_;
};

namespace {

// The bus driver's answers for the physical device objects it made.
NTSTATUS BusDispatchPnp(DeviceObject&, Irp& irp) {
    switch (irp.minor) {
    case pnp_minor::IRP_MN_START_DEVICE:
    case pnp_minor::IRP_MN_QUERY_REMOVE_DEVICE:
    case pnp_minor::IRP_MN_REMOVE_DEVICE:
    case pnp_minor::IRP_MN_CANCEL_REMOVE_DEVICE:
    case pnp_minor::IRP_MN_STOP_DEVICE:
    case pnp_minor::IRP_MN_QUERY_STOP_DEVICE:
    case pnp_minor::IRP_MN_CANCEL_STOP_DEVICE:
    case pnp_minor::IRP_MN_SURPRISE_REMOVAL:
        return STATUS_SUCCESS;
    default:
        // Other minor codes keep the status they arrived with. SendPnp sets it to
        // STATUS_NOT_SUPPORTED, so a request that nobody handled is not taken for a success.
        return irp.status;
    }
}

NTSTATUS BusDispatchPower(DeviceObject&, Irp&) { return STATUS_SUCCESS; }
NTSTATUS BusDispatchUnchanged(DeviceObject&, Irp& irp) { return irp.status; }
NTSTATUS BusDispatchRefused(DeviceObject&, Irp&) { return STATUS_INVALID_DEVICE_REQUEST; }

DriverObject& BusDriver() {
    static DriverObject driver("pci");
    return driver;
}

void InitBusDriver() {
    // The initialiser of a local static runs once, even when several threads make their first node
    // together. The DeviceNode constructor calls this before it makes a physical device object, so
    // the dispatch table is filled by then.
    static bool done = [] {
        DriverObject& d = BusDriver();
        d.MajorFunction[static_cast<size_t>(IrpMajor::Create)] = BusDispatchRefused;
        d.MajorFunction[static_cast<size_t>(IrpMajor::Close)] = BusDispatchRefused;
        d.MajorFunction[static_cast<size_t>(IrpMajor::DeviceControl)] = BusDispatchRefused;
        d.MajorFunction[static_cast<size_t>(IrpMajor::Pnp)] = BusDispatchPnp;
        d.MajorFunction[static_cast<size_t>(IrpMajor::Power)] = BusDispatchPower;
        d.MajorFunction[static_cast<size_t>(IrpMajor::SystemControl)] = BusDispatchUnchanged;
        return true;
    }();
    (void)done;
}

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

// ---- DeviceNode ----

DeviceNode::DeviceNode(std::string instanceId, CmResourceList resources)
    : instanceId_(std::move(instanceId)), resources_(std::move(resources)) {
    InitBusDriver();
    pdo_ = std::make_unique<DeviceObject>(BusDriver(), nullptr, 0x1B /* bus extender */, false);
    pdo_->node_ = this;
}

DeviceNode::~DeviceNode() {
    for (const Interface& i : interfaces_)
        if (i.enabled) DeviceRegistry::Instance().Unregister(i.path);
}

// The caller holds mutex_. With nothing attached the answer is the physical device object itself,
// so it is not null.
DeviceObject* DeviceNode::TopLocked() const {
    DeviceObject* top = pdo_.get();
    while (top->AttachedDevice()) top = top->AttachedDevice();
    return top;
}

NTSTATUS DeviceNode::StartStatus() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return startStatus_;
}

bool DeviceNode::Started() const {
    std::lock_guard<std::mutex> lock(mutex_);
    // STATUS_PENDING is 0x103, a positive value that NT_SUCCESS accepts, so a node not yet started
    // has to be ruled out by name.
    return NT_SUCCESS(startStatus_) && startStatus_ != STATUS_PENDING && !surpriseRemoved_ && !removed_;
}

bool DeviceNode::Removed() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return removed_;
}

uint32_t DeviceNode::OpenHandles() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return openHandles_;
}

std::vector<std::string> DeviceNode::InterfacePaths() const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::string> paths;
    for (const Interface& i : interfaces_) paths.push_back(i.path);
    return paths;
}

// Picks the top of the stack and counts the request in one locked step, so a remove cannot slip in
// between. A true result needs one matching decrement and notify, or SendRemove waits forever. A
// surprise removal alone does not refuse requests: its own request and the closes of open handles
// still have to pass.
bool DeviceNode::BeginRequest(DeviceObject*& top) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (removed_) return false;
    top = TopLocked();
    ++activeRequests_;
    return true;
}

void DeviceNode::EndRequest() {
    std::lock_guard<std::mutex> lock(mutex_);
    --activeRequests_;
    cv_.notify_all();
}

NTSTATUS DeviceNode::SendToTop(Irp& irp) {
    DeviceObject* top = nullptr;
    if (!BeginRequest(top)) return STATUS_DELETE_PENDING;
    NTSTATUS status = IoCallDriver(*top, irp);
    EndRequest();
    return status;
}

NTSTATUS DeviceNode::SendPnp(uint8_t minor) {
    Irp irp;
    irp.major = IrpMajor::Pnp;
    irp.minor = minor;
    irp.status = STATUS_NOT_SUPPORTED;
    return SendToTop(irp);
}

NTSTATUS DeviceNode::Start() {
    Irp irp;
    irp.major = IrpMajor::Pnp;
    irp.minor = pnp_minor::IRP_MN_START_DEVICE;
    irp.status = STATUS_NOT_SUPPORTED;
    irp.allocatedResources = &resources_;
    irp.allocatedResourcesTranslated = &resources_;
    NTSTATUS status = SendToTop(irp);
    std::lock_guard<std::mutex> lock(mutex_);
    startStatus_ = status;
    return status;
}

void DeviceNode::SendRemove(std::unique_lock<std::mutex>& lock) {
    // The wait gives up the lock, so another thread may have finished the removal by the time it
    // returns. The check of removed_ after it keeps the remove request to one per node.
    cv_.wait(lock, [&] { return activeRequests_ == 0; });
    if (removed_) return;
    DeviceObject* top = TopLocked();
    removed_ = true;  // no request starts from here on
    lock.unlock();
    Irp irp;
    irp.major = IrpMajor::Pnp;
    irp.minor = pnp_minor::IRP_MN_REMOVE_DEVICE;
    irp.status = STATUS_NOT_SUPPORTED;
    // Sent straight to the stack, as SendToTop is refused once removed_ is set. The lock is
    // released for the call and taken again afterwards, so the caller gets it back held.
    IoCallDriver(*top, irp);
    lock.lock();
    for (Interface& i : interfaces_) {
        if (i.enabled) DeviceRegistry::Instance().Unregister(i.path);
        i.enabled = false;
    }
}

void DeviceNode::SurpriseRemove() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (surpriseRemoved_ || removed_) return;
        // Set before the driver hears of it: a second call returns early, and
        // IoSetDeviceInterfaceState enables nothing more on this node.
        surpriseRemoved_ = true;
    }
    SendPnp(pnp_minor::IRP_MN_SURPRISE_REMOVAL);
    std::unique_lock<std::mutex> lock(mutex_);
    for (Interface& i : interfaces_) {
        if (i.enabled) DeviceRegistry::Instance().Unregister(i.path);
        i.enabled = false;
    }
    // With handles open, OnClose sends the remove after the last one. If that close came while the
    // surprise request was running, both threads reach SendRemove, and the later one returns at
    // its removed_ check.
    if (openHandles_ == 0) SendRemove(lock);
}

bool DeviceNode::RequestStop() {
    if (!NT_SUCCESS(SendPnp(pnp_minor::IRP_MN_QUERY_STOP_DEVICE))) {
        SendPnp(pnp_minor::IRP_MN_CANCEL_STOP_DEVICE);
        return false;
    }
    SendPnp(pnp_minor::IRP_MN_STOP_DEVICE);
    // A true result says that the driver agreed to stop; whether the restart worked is left in
    // startStatus_.
    Start();
    return true;
}

bool DeviceNode::RequestRemove() {
    {
        // The lock covers this check alone, since SendPnp takes mutex_ itself and a std::mutex
        // cannot be locked twice by one thread.
        std::lock_guard<std::mutex> lock(mutex_);
        if (removed_ || openHandles_ > 0) return false;
    }
    if (!NT_SUCCESS(SendPnp(pnp_minor::IRP_MN_QUERY_REMOVE_DEVICE))) {
        SendPnp(pnp_minor::IRP_MN_CANCEL_REMOVE_DEVICE);
        return false;
    }
    std::unique_lock<std::mutex> lock(mutex_);
    if (openHandles_ > 0) return false;
    SendRemove(lock);
    return true;
}

NTSTATUS DeviceNode::SetPower(const PowerParameters& power) {
    Irp irp;
    irp.major = IrpMajor::Power;
    irp.minor = power_minor::IRP_MN_SET_POWER;
    irp.power = power;
    return SendToTop(irp);
}

NTSTATUS DeviceNode::QueryPower(const PowerParameters& power) {
    Irp irp;
    irp.major = IrpMajor::Power;
    irp.minor = power_minor::IRP_MN_QUERY_POWER;
    irp.power = power;
    return SendToTop(irp);
}

NTSTATUS DeviceNode::SystemControl(uint8_t minor) {
    Irp irp;
    irp.major = IrpMajor::SystemControl;
    irp.minor = minor;
    irp.status = STATUS_NOT_SUPPORTED;
    return SendToTop(irp);
}

// ---- device interfaces ----

NTSTATUS IoRegisterDeviceInterface(DeviceObject& physicalDevice, const GUID& interfaceClass,
                                   std::string& symbolicLink) {
    DeviceNode* node = physicalDevice.Node();
    if (!node) return STATUS_INVALID_PARAMETER;
    std::lock_guard<std::mutex> lock(node->mutex_);
    for (const auto& i : node->interfaces_) {
        // A node has one path per class: registering a class again gives back the first path and
        // leaves its enabled state alone.
        if (i.interfaceClass == interfaceClass) {
            symbolicLink = i.path;
            return STATUS_SUCCESS;
        }
    }
    // An instance id of AB1 gives \\?\pci#ab1# followed by the class GUID in lower case. The
    // interface starts disabled and enters the registry only through IoSetDeviceInterfaceState.
    symbolicLink = "\\\\?\\pci#" + Lower(node->instanceId_) + "#" + Lower(GuidToString(interfaceClass));
    node->interfaces_.push_back(DeviceNode::Interface{interfaceClass, symbolicLink, false});
    return STATUS_SUCCESS;
}

NTSTATUS IoSetDeviceInterfaceState(const std::string& symbolicLink, bool enable) {
    auto node = PnpManager::Instance().FindNodeByInterface(symbolicLink);
    if (!node) return STATUS_INVALID_PARAMETER;
    std::lock_guard<std::mutex> lock(node->mutex_);
    for (auto& i : node->interfaces_) {
        if (i.path != symbolicLink) continue;
        if (enable && !i.enabled) {
            if (node->surpriseRemoved_ || node->removed_) return STATUS_DELETE_PENDING;
            if (!DeviceRegistry::Instance().Register(i.interfaceClass, i.path, node->file_))
                return STATUS_UNSUCCESSFUL;
            i.enabled = true;
        } else if (!enable && i.enabled) {
            DeviceRegistry::Instance().Unregister(i.path);
            i.enabled = false;
        }
        return STATUS_SUCCESS;
    }
    return STATUS_INVALID_PARAMETER;
}

// ---- PnpManager ----

PnpManager& PnpManager::Instance() {
    // Never torn down: loaded drivers and their devices live as long as the
    // process, as kernel drivers do.
    alignas(PnpManager) static unsigned char storage[sizeof(PnpManager)];
    static PnpManager* manager = ::new (storage) PnpManager();
    return *manager;
}

DriverObject* PnpManager::LoadDriver(const std::string& module, std::string& error) {
    {
        // The lock covers only the lookup, so the module loads and its entry runs without it, and
        // other threads can use the manager meanwhile. A failed load is not recorded, and the next
        // call tries again.
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = drivers_.find(module);
        if (it != drivers_.end()) return it->second.driver.get();
    }
    HMODULE handle = LoadLibraryA(module.c_str());
    if (!handle) {
        error = "driver " + module + " not found: " + ModuleLoadError();
        return nullptr;
    }
    auto entry = reinterpret_cast<DriverEntryFn>(GetProcAddress(handle, kDriverEntryName));
    if (!entry) {
        error = "driver " + module + " has no " + kDriverEntryName;
        FreeLibrary(handle);
        return nullptr;
    }
    auto driver = std::make_unique<DriverObject>(module);
    const std::string registryPath = "\\Registry\\Machine\\System\\CurrentControlSet\\Services\\" + module;
    NTSTATUS status = entry(*driver, registryPath.c_str());
    if (!NT_SUCCESS(status)) {
        error = "driver " + module + " failed to initialise";
        FreeLibrary(handle);
        return nullptr;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    // A new name gets an entry with a null driver here, which is how a first load is told from one
    // already finished.
    LoadedDriver& loaded = drivers_[module];
    if (loaded.driver) {  // another thread loaded it meanwhile
        FreeLibrary(handle);
        return loaded.driver.get();
    }
    loaded.module = handle;
    loaded.driver = std::move(driver);
    return loaded.driver.get();
}

std::shared_ptr<DeviceNode> PnpManager::AddBoard(const std::string& driverModule, const std::string& instanceId,
                                                 CmResourceList resources, std::string& error) {
    DriverObject* driver = LoadDriver(driverModule, error);
    if (!driver) return nullptr;
    if (!driver->AddDevice) {
        error = "driver " + driverModule + " has no AddDevice";
        return nullptr;
    }
    auto node = std::make_shared<DeviceNode>(instanceId, std::move(resources));
    node->file_ = std::make_shared<KernelDeviceFile>(node);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Listed before AddDevice runs, because IoSetDeviceInterfaceState finds the node through
        // nodes_; a driver enabling an interface from AddDevice would otherwise get
        // STATUS_INVALID_PARAMETER.
        nodes_.push_back(node);
    }
    NTSTATUS status = driver->AddDevice(*driver, node->PhysicalDevice());
    if (!NT_SUCCESS(status)) {
        error = "driver " + driverModule + " refused the device";
        std::lock_guard<std::mutex> lock(mutex_);
        std::erase(nodes_, node);
        return nullptr;
    }
    node->Start();
    return node;
}

std::shared_ptr<DeviceNode> PnpManager::FindNodeByInterface(const std::string& path) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& node : nodes_) {
        // Taken while the manager's lock is held, so code that holds a node's mutex_ must not call
        // this function: two threads could then wait for each other.
        std::lock_guard<std::mutex> nodeLock(node->mutex_);
        for (const auto& i : node->interfaces_)
            if (i.path == path) return node;
    }
    return nullptr;
}

}  // namespace kdx::kernel
