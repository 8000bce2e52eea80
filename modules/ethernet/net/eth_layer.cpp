/*
 * Keeps the list of network cameras, fills it by discovery or by single addresses, and runs two
 * threads that hand incoming datagrams and second connections to the right camera by its IPv4
 * address. EthLayerInit empties the list, discovers, starts the shared threads and then, if asked,
 * the cameras' own threads; EthLayerExit ends the cameras' threads before the shared ones. The
 * list is the state shared between threads: its lock is held for lookups and changes, while shared
 * pointers keep a camera alive after the lock is released.
 */
#include "modules/ethernet/net/eth_layer.h"

#include <arpa/inet.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>

#include "modules/ethernet/net/eth_discovery.h"
#include "modules/ethernet/net/eth_wire.h"

namespace kdx::eth {

namespace {

// Longest wait for each shared thread to end; StopSharedThreads joins them one after the other, so
// it can take twice this.
constexpr DWORD kSharedThreadJoinMs = 1000;
// Bounds how long a quiet accept thread goes without looking at its stop flag.
constexpr int kAcceptSelectMs = 1000;
constexpr int kDataWaitMs = 1000;
constexpr int kDataReceiveBuffer = 8 << 20;  // as much as the system grants

}  // namespace

// The one commandsAllowed_ flag is handed to each camera that AppendCamera makes, so they all hold
// the same atomic.
EthNetLayer::EthNetLayer()
    : commandsAllowed_(std::make_shared<std::atomic<bool>>(true)), list_(std::make_shared<CameraList>()) {}

// After an explicit EthLayerExit this second call finds no shared threads and an empty list, and
// does nothing more.
EthNetLayer::~EthNetLayer() { EthLayerExit(); }

// The returned pointer shares ownership, so the camera stays valid for the caller even if the list
// is emptied right after the lock is released. If an address is listed twice, the first entry
// wins.
std::shared_ptr<EthCamera> EthNetLayer::CameraList::ByAddress(uint32_t addressNetworkOrder) const {
    std::lock_guard<std::mutex> lock(mutex);
    for (const auto& c : cameras)
        if (c->Address() == addressNetworkOrder) return c;
    return nullptr;
}

std::shared_ptr<EthCamera> EthNetLayer::Camera(int index) const {
    std::lock_guard<std::mutex> lock(list_->mutex);
    // The sign is tested before the cast, since -1 as size_t would be a huge number.
    if (index < 0 || static_cast<size_t>(index) >= list_->cameras.size()) return nullptr;
    return list_->cameras[static_cast<size_t>(index)];
}

size_t EthNetLayer::CameraCount() const {
    std::lock_guard<std::mutex> lock(list_->mutex);
    return list_->cameras.size();
}

// Returns the new camera's index: the third camera gets 2. The camera is built before the lock is
// taken, which keeps the shared threads' lookups from waiting on its constructor.
int EthNetLayer::AppendCamera(uint32_t addressNetworkOrder, bool version11) {
    auto camera = std::make_shared<EthCamera>(config_, commandsAllowed_, addressNetworkOrder, version11);
    std::lock_guard<std::mutex> lock(list_->mutex);
    list_->cameras.push_back(std::move(camera));
    return static_cast<int>(list_->cameras.size()) - 1;
}

// The list is swapped out under the lock and the threads are ended outside it, so a shared thread
// that needs the lock for a lookup is not held up meanwhile.
void EthNetLayer::DestroyCameras() {
    std::vector<std::shared_ptr<EthCamera>> cameras;
    {
        std::lock_guard<std::mutex> lock(list_->mutex);
        cameras.swap(list_->cameras);
    }
    // Each camera goes when its threads have let go of it.
    for (auto& c : cameras) c->ThreadEnd();
}

EthErrorCode EthNetLayer::EthLayerInit(uint32_t size, EthNetConfig* config) {
    if ((size != 36 && size != 40 && size != 44 && size != 48) || !config) return eth_error::kInitSize;
    // Only the first `size` bytes are taken; fields beyond them keep the values config_ already
    // had.
    std::memcpy(&config_, config, size);
    DestroyCameras();
    // If either value is zero the broadcast is skipped and the list starts empty, to be filled by
    // EthLayerAddCamera.
    if (config_.MaxCameras != 0 && config_.DetectionTimeoutMs != 0) {
        const EthErrorCode r = EthBroadcastDiscovery(config_, [this](const EthHello& hello) {
            AppendCamera(hello.Address, hello.Version11);
            return static_cast<uint32_t>(CameraCount());
        });
        // Leaves before any shared thread is started and before the caller's config is written
        // back. The cameras listed earlier are already gone by then.
        if (r) return r;
    }
    // Comes before the cameras' own threads, so that the data and second-connection ports are
    // already open when a camera starts.
    StartSharedThreads();
    // Only the low byte counts: 1 starts the cameras' threads, 0x100 does not.
    if (config_.StartThreads & 0xFF) {
        for (size_t i = 0; i < CameraCount(); ++i)
            if (auto camera = Camera(static_cast<int>(i))) camera->ThreadInit();
    }
    config_.CamerasFound = static_cast<uint32_t>(CameraCount());
    std::memcpy(config, &config_, size);
    return 0;
}

// Works on a copy of the list, so the lock is free while the threads end and the shared threads
// can still look cameras up. DestroyCameras calls ThreadEnd on the same cameras again, so
// ThreadEnd must bear being called twice.
EthErrorCode EthNetLayer::EthLayerExit() {
    {
        std::vector<std::shared_ptr<EthCamera>> cameras;
        {
            std::lock_guard<std::mutex> lock(list_->mutex);
            cameras = list_->cameras;
        }
        for (auto& c : cameras) c->ThreadEnd();
    }
    StopSharedThreads();
    DestroyCameras();
    return 0;
}

EthErrorCode EthNetLayer::EthLayerCameraInfo(int index, uint32_t size, void* out) {
    auto camera = Camera(index);
    if (!camera) return eth_error::kInfoIndex;
    if (size != sizeof(EthCameraInfo) || !out) return eth_error::kInfoSize;
    EthCameraInfo info;
    info.State = static_cast<uint32_t>(camera->State());
    const uint32_t a = camera->Address();
    // The address is already in network order, so a plain copy puts its first octet in the first
    // byte.
    std::memcpy(info.Address, &a, 4);
    std::memcpy(out, &info, sizeof info);
    return 0;
}

EthErrorCode EthNetLayer::EthLayerRequest(int index, uint32_t requestLength, const uint8_t* request,
                                          int32_t* replyLength, uint8_t* reply, uint32_t flags) {
    // The list lock is held for this lookup only; a long request therefore does not stop the data
    // thread from finding cameras.
    auto camera = Camera(index);
    if (!camera) return eth_error::kRequestIndex;
    return camera->Request(request, requestLength, replyLength, reply, flags);
}

EthErrorCode EthNetLayer::EthLayerRunCamera(int index) {
    auto camera = Camera(index);
    if (!camera) return eth_error::kRequestIndex;
    const int32_t state = camera->State();
    if (state == kEthStateConnected || state == kEthStateReady) return eth_error::kRunState;
    // Whatever is left of an earlier run is ended first, so the camera does not get a second set
    // of threads.
    camera->ThreadEnd();
    return camera->ThreadInit();
}

// Both sides are in network order and are compared without conversion. On a miss `index` is set to
// -1; it may be null if only the result matters.
EthErrorCode EthNetLayer::EthLayerFindCamera(const uint8_t address[4], int* index) {
    uint32_t a;
    std::memcpy(&a, address, 4);
    std::lock_guard<std::mutex> lock(list_->mutex);
    for (size_t i = 0; i < list_->cameras.size(); ++i) {
        if (list_->cameras[i]->Address() == a) {
            if (index) *index = static_cast<int>(i);
            return 0;
        }
    }
    if (index) *index = -1;
    return eth_error::kFindNone;
}

// An address already listed is not appended again, only run, and gives kRunState if that camera is
// connected or ready. If discovery fails, nothing is added.
EthErrorCode EthNetLayer::EthLayerAddCamera(const uint8_t address[4]) {
    int index = -1;
    if (EthLayerFindCamera(address, &index) != 0) {
        uint32_t a;
        std::memcpy(&a, address, 4);
        bool heard = false;
        bool version11 = false;
        if (EthErrorCode r = EthListedDiscovery(a, heard, version11)) return r;
        index = AppendCamera(a, version11);  // recorded with or without a hello
    }
    return EthLayerRunCamera(index);
}

// --- the shared threads ---

void EthNetLayer::StartSharedThreads() {
    // An earlier pair of threads lets go of its sockets before the same ports are bound again.
    StopSharedThreads();
    // Each start gets its own object, so a thread that outlasts its join still sees its own stop
    // flag set and not the new one.
    auto shared = std::make_shared<SharedThreads>();
    // Both sockets are bound here, so datagrams and connections that come
    // right after EthLayerInit are not lost to a thread still starting.
    EthKind failed = EthKind::kNone;
    EthSocket data = OpenBoundSocket(SOCK_DGRAM, htonl(INADDR_ANY), kDataPort, 0, failed);
    if (data.Valid()) {
        int on = 1;
        int size = kDataReceiveBuffer;
        ::setsockopt(data.Fd(), SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
        ::setsockopt(data.Fd(), SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
        shared->dataSocket = std::make_shared<EthSocket>(std::move(data));
    }
    EthSocket accept = OpenBoundSocket(SOCK_STREAM, htonl(INADDR_ANY), kEndPort, 10, failed);
    if (accept.Valid()) shared->acceptSocket = std::make_shared<EthSocket>(std::move(accept));
    shared_ = shared;
    // The threads capture shared pointers and not `this`, so what they use outlives the layer if
    // need be.
    auto list = list_;
    if (shared->dataSocket) {
        dataThread_ = std::make_unique<kdx::Thread>();
        dataThread_->Start([shared, list]() { return UdpDataThreadProc(shared, list); });
    }
    if (shared->acceptSocket) {
        acceptThread_ = std::make_unique<kdx::Thread>();
        acceptThread_->Start([shared, list]() { return AcceptThreadProc(shared, list); });
    }
}

void EthNetLayer::StopSharedThreads() {
    if (!shared_) return;
    // The flag is set before the sockets are shut down, so a thread woken by the shutdown finds it
    // set. The sockets are not closed here: the descriptor must not be reused while a thread may
    // still poll it, and it closes with its last owner.
    shared_->stop = true;
    if (shared_->dataSocket) shared_->dataSocket->Shutdown();
    if (shared_->acceptSocket) shared_->acceptSocket->Shutdown();
    if (dataThread_) dataThread_->Join(kSharedThreadJoinMs);
    if (acceptThread_) acceptThread_->Join(kSharedThreadJoinMs);
    dataThread_.reset();
    acceptThread_.reset();
    shared_.reset();
}

DWORD EthNetLayer::UdpDataThreadProc(const std::shared_ptr<SharedThreads>& shared,
                                     const std::shared_ptr<CameraList>& list) {
    const int fd = shared->dataSocket->Fd();
    std::vector<uint8_t> datagram(kEthDatagramMaxBytes);
    while (!shared->stop) {
        const int ready = WaitReadable(&fd, 1, kDataWaitMs);
        // -1 means nothing came in time, so the stop flag is looked at again; 0 is the index of
        // the only socket, and -2, a failed wait, ends the thread.
        if (ready == -1) continue;
        if (ready != 0) break;
        sockaddr_in from{};
        socklen_t fromSize = sizeof from;
        // Readiness can prove false by the time of the read; without MSG_DONTWAIT the thread would
        // then block here and not see the stop flag.
        const ssize_t n = ::recvfrom(fd, datagram.data(), datagram.size(), MSG_DONTWAIT,
                                     reinterpret_cast<sockaddr*>(&from), &fromSize);
        if (n < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) continue;
            break;
        }
        // A datagram from an address that is no camera's is dropped; the
        // transfers of the cameras go on.
        if (auto camera = list->ByAddress(from.sin_addr.s_addr))
            camera->TakeDatagram({datagram.data(), static_cast<size_t>(n)});
    }
    return 0;
}

DWORD EthNetLayer::AcceptThreadProc(const std::shared_ptr<SharedThreads>& shared,
                                    const std::shared_ptr<CameraList>& list) {
    const int fd = shared->acceptSocket->Fd();
    while (!shared->stop) {
        const int ready = WaitReadable(&fd, 1, kAcceptSelectMs);
        if (ready == -1) continue;
        // The shutdown itself can make the listening socket readable, so the flag is tested again
        // before accepting.
        if (ready != 0 || shared->stop) break;
        sockaddr_in peer{};
        socklen_t peerSize = sizeof peer;
        // Owned at once, so a connection that no camera takes is closed when `connection` goes out
        // of scope.
        EthSocket connection(::accept4(fd, reinterpret_cast<sockaddr*>(&peer), &peerSize, SOCK_CLOEXEC));
        if (!connection.Valid()) {
            // The peer gave up before the accept, or a signal came in; the listening socket is
            // still good in both cases.
            if (errno == EINTR || errno == ECONNABORTED) continue;
            break;
        }
        // A connection from an address that is no camera's is closed.
        if (auto camera = list->ByAddress(peer.sin_addr.s_addr)) camera->AttachSecondConnection(std::move(connection));
    }
    return 0;
}

}  // namespace kdx::eth
