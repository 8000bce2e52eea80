/*
 * Runs one camera's command connection on a thread of its own and passes it one request at a time
 * from a calling thread. ThreadInit comes first: it starts the thread, which connects, reads the
 * greeting and sends the setting, and Request is accepted only in the ready state this leads to. A
 * request travels through pending_; the begin event wakes the command thread and finish reports
 * back. The reply is read from the command socket or, with the UDP flag, placed by TakeDatagram
 * into a transfer armed beforehand. Threads, sockets, the request and the transfer each have their
 * own mutex.
 */
#include "modules/ethernet/net/eth_camera.h"

#include <netinet/tcp.h>
#include <sys/socket.h>

#include <algorithm>

#include "modules/ethernet/net/eth_wire.h"
#include "platform/debug_output.h"

namespace kdx::eth {

namespace {

void Debug(const char* line) { OutputDebugStringA(line); }

}  // namespace

EthCamera::EthCamera(const EthNetConfig& config, std::shared_ptr<std::atomic<bool>> commandsAllowed,
                     uint32_t addressNetworkOrder, bool version11)
    : config_(config),
      commandsAllowed_(std::move(commandsAllowed)),
      address_(addressNetworkOrder),
      version11_(version11) {}

EthCamera::~EthCamera() = default;

// --- the command thread ---

EthErrorCode EthCamera::ThreadInit() {
    // Each start gets a fresh Events object, which the thread's closure shares. A command thread
    // left from an earlier start keeps its own set and cannot signal this one.
    auto events = std::make_shared<Events>();
    auto thread = std::make_unique<kdx::Thread>();
    endRequest_ = false;
    result_ = 0;
    {
        std::lock_guard<std::mutex> lock(threadMutex_);
        events_ = events;
        replyThread_.reset();
    }
    // The closure holds a share of the camera, so the camera outlives the thread. The camera must
    // already be owned by a shared_ptr here, or shared_from_this throws.
    auto self = shared_from_this();
    if (!thread->Start([self, events]() { return self->SendCommandThread(events); })) {
        Debug("ThreadInit m_thread_send_command==(HANDLE)-1\n");
        return eth_error::kStartThread;
    }
    {
        std::lock_guard<std::mutex> lock(threadMutex_);
        commandThread_ = std::move(thread);
    }
    const DWORD w = events->finish.Wait(config_.ThreadStartWaitMs);
    if (w == WAIT_TIMEOUT) {
        Debug("ThreadInit dwResult==WAIT_TIMEOUT\n");
        ThreadEnd();
        return eth_error::kStartTimeout;
    }
    if (w != WAIT_OBJECT_0) {
        Debug("ThreadInit dwResult==WAIT_ABANDONED\n");
        ThreadEnd();
        return eth_error::kStartAbandoned;
    }
    // finish is set after a failed greeting or setting as well as after success, so only result_
    // tells the two apart.
    if (const EthErrorCode r = result_.load()) {
        // The thread has ended on a failed set-up.
        Debug("ThreadInit m_result\n");
        ThreadEnd();
        return r;
    }
    return 0;
}

// The order matters: the command socket is shut down first so a blocked connect or receive comes
// back, then the flag is raised, and only then is begin set, so a thread woken from its idle wait
// already sees the flag.
void EthCamera::ThreadEnd() {
    SocketClose();
    endRequest_ = true;
    std::unique_ptr<kdx::Thread> command;
    std::unique_ptr<kdx::Thread> reply;
    std::shared_ptr<Events> events;
    {
        std::lock_guard<std::mutex> lock(threadMutex_);
        // The handles are moved out under the lock and joined without it. A second call finds them
        // empty and joins nothing.
        command = std::move(commandThread_);
        reply = std::move(replyThread_);
        events = events_;
    }
    if (events) events->begin.Set();
    {
        std::lock_guard<std::mutex> lock(socketMutex_);
        if (secondSocket_) secondSocket_->Shutdown();
    }
    // Each join has its own limit, so with the default 20000 ms the two can take up to 40 seconds
    // together.
    if (command) command->Join(config_.CommandTimeoutMs);
    if (reply) reply->Join(config_.CommandTimeoutMs);
    {
        std::lock_guard<std::mutex> lock(threadMutex_);
        // Dropped only if they are still the events taken above; a ThreadInit in between may have
        // stored new ones.
        if (events_ == events) events_.reset();
    }
    endRequest_ = false;
}

// Does the set-up, then serves requests until told to end. The return value is 0 on every path;
// the outcome is left in result_ and state_.
DWORD EthCamera::SendCommandThread(const std::shared_ptr<Events>& events) {
    EthErrorCode r = SocketConnect();
    if (r) {
        result_ = r;
        Debug("SendCommandThread SocketConnect-camera->m_result\n");
        return 0;
    }
    r = SocketRecvFirst();
    if (r) {
        // The component and kind packed in the error code separate a refusal by the camera from
        // every other failure of the greeting.
        state_ = (EthErrorComponent(r) == EthComponent::kDriver && EthErrorKind(r) == EthKind::kOpen)
                     ? kEthStateRefused
                     : kEthStateGreetFailed;
        result_ = r;
        Debug("SendCommandThread SocketRecvFirst-camera->m_result\n");
        events->finish.Set();
        return 0;
    }
    r = SocketSendSetting();
    if (r) {
        SocketClose();
        result_ = r;
        Debug("SendCommandThread SocketSendSetting-camera->m_result\n");
        events->finish.Set();
        return 0;
    }
    // Set before finish, so a caller released from ThreadInit can call Request at once without
    // being turned away for the state.
    state_ = kEthStateReady;
    result_ = 0;
    events->finish.Set();

    while (!endRequest_) {
        // The wait doubles as the idle timer: with the default 20000 ms, a check message goes out
        // after each 20 seconds without a wake-up.
        const DWORD w = events->begin.Wait(config_.IdleCheckMs);
        if (w == WAIT_TIMEOUT) {
            r = SocketSendCheck();
            if (r) {
                // The thread ends here; the connection stays as it is.
                result_ = r;
                Debug("SendCommandThread SocketSendCheck-camera->m_result\n");
                return 0;
            }
            continue;
        }
        if (w != WAIT_OBJECT_0) {
            SocketClose();
            Debug("SendCommandThread dwResult==WAIT_ABANDONED\n");
            return 0;
        }
        // ThreadEnd sets begin too, so a wake-up does not prove that a request is waiting.
        if (endRequest_) break;
        RunRequest(events);
        // The requester already has its result by now. A reconnect that fails here ends the thread
        // but does not change that result.
        r = SocketCheck();
        if (r) {
            result_ = r;
            SocketClose();
            Debug("SendCommandThread camera->SocketCheck() result\n");
            return 0;
        }
    }
    SocketClose();
    Debug("SendCommandThread !camera->ThreadIsNotEnd()\n");
    return 0;
}

// Takes the posted request, runs it, repeating after misses, and publishes the outcome in
// pending_.
void EthCamera::RunRequest(const std::shared_ptr<Events>& events) {
    Pending request;
    {
        std::lock_guard<std::mutex> lock(requestMutex_);
        if (!pending_.posted || pending_.taken || pending_.done) return;  // withdrawn, or a stale wake-up
        pending_.taken = true;
        // A copy, so requestMutex_ is free during the exchange. Its pointers still lead to the
        // requester's buffers; the taken flag is what keeps the requester from returning
        // meanwhile.
        request = pending_;
    }
    // A transfer that keeps missing packets is sent again, but only while
    // a further attempt still fits in the requester's wait.
    const int64_t start = SteadyNowMs();
    bool replyLengthSet = false;
    uint32_t replyLength = 0;
    EthErrorCode r;
    for (;;) {
        r = SocketSendCommand(request, events, replyLengthSet, replyLength);
        // Only errors of kind kMiss are repeated. kCommandSend ends the loop whatever its kind,
        // and so does a requester that has given up.
        if (EthErrorKind(r) != EthKind::kMiss || r == eth_error::kCommandSend || abort_) break;
        // With the default 20000 ms, a miss after 9 seconds is sent again, while one after 10
        // seconds or more is returned as it is.
        if (SteadyNowMs() - start >= int64_t{config_.CommandTimeoutMs} / 2) break;
    }
    result_ = r;
    bool abandoned;
    {
        std::lock_guard<std::mutex> lock(requestMutex_);
        pending_.taken = false;
        pending_.done = true;
        pending_.result = r;
        pending_.replyLengthSet = replyLengthSet;
        pending_.replyLength = replyLength;
        // Read under the mutex that Request holds while setting it, so the two sides agree on
        // whether the request was given up. An abandoned requester waits on requestReleased_ and
        // not on finish.
        abandoned = abort_;
    }
    requestReleased_.notify_all();
    if (!abandoned) events->finish.Set();
}

// Posts the request, waits for it and takes back the result. Calls must not overlap, because
// posting replaces pending_ as a whole. The buffers stay in use until the call returns.
EthErrorCode EthCamera::Request(const uint8_t* request, uint32_t requestLength, int32_t* replyLength,
                                uint8_t* reply, uint32_t flags) {
    if (state_ != kEthStateReady) return eth_error::kRequestState;
    std::shared_ptr<Events> events;
    {
        std::lock_guard<std::mutex> lock(threadMutex_);
        events = events_;
    }
    if (!events) return eth_error::kRequestEvents;

    uint64_t sequence;
    {
        std::lock_guard<std::mutex> lock(requestMutex_);
        pending_ = Pending{};
        // The number ties a result to this call, so an outcome left by another request is not
        // collected here.
        sequence = pending_.sequence = ++nextSequence_;
        pending_.posted = true;
        pending_.request = request;
        pending_.requestLength = requestLength;
        pending_.hasReplyLength = replyLength != nullptr;
        pending_.capacity = replyLength ? static_cast<uint32_t>(*replyLength) : 0;
        pending_.reply = reply;
        pending_.flags = flags;
        abort_ = false;
    }
    // The reset must come before begin is set. The other way round it could wipe the signal of a
    // quick exchange, and the caller would sit out the full timeout.
    events->finish.Reset();
    events->begin.Set();

    // The finished request's result and reply length (requestMutex_ held).
    auto collect = [&] {
        const EthErrorCode result = pending_.result;
        if (replyLength && pending_.replyLengthSet) *replyLength = static_cast<int32_t>(pending_.replyLength);
        pending_ = Pending{};
        return result;
    };

    const int64_t deadline = SteadyNowMs() + config_.CommandTimeoutMs;
    for (;;) {
        // Held at zero or above because the wait takes an unsigned count; a negative rest would
        // turn into a very long wait.
        const int64_t left = std::max<int64_t>(0, deadline - SteadyNowMs());
        const DWORD w = events->finish.Wait(static_cast<DWORD>(left));
        std::unique_lock<std::mutex> lock(requestMutex_);
        // Looked at even when the wait timed out, so a result that came in at the last moment
        // still counts. A wake-up without a matching result goes round again with the time that is
        // left.
        if (pending_.done && pending_.sequence == sequence) return collect();
        if (w != WAIT_OBJECT_0 || SteadyNowMs() >= deadline) break;
    }

    // Timed out. A request the thread never took is withdrawn; one it holds
    // is aborted, and the buffers are only given back once it let go.
    std::unique_lock<std::mutex> lock(requestMutex_);
    // The lock was free for a moment after the loop, so the exchange may have finished since; its
    // result is then used.
    if (pending_.done && pending_.sequence == sequence) return collect();
    if (!pending_.taken) {
        pending_ = Pending{};
        return eth_error::kRequestTimeout;
    }
    // Set before the socket is closed and the transfer woken, since the command thread looks at it
    // when it comes out of either wait. The lock is released in between so that requestMutex_ is
    // not held while the socket and transfer mutexes are taken.
    abort_ = true;
    lock.unlock();
    SocketClose();
    WakeTransfer();
    lock.lock();
    // This wait has no time limit: returning earlier would leave the command thread writing into
    // buffers the caller may already have freed. The answer is then a timeout, even if the
    // exchange managed to finish.
    requestReleased_.wait(lock, [this] { return !pending_.taken; });
    pending_ = Pending{};
    return eth_error::kRequestTimeout;
}

// --- connection steps ---

SharedSocket EthCamera::CommandSocket() const {
    // Hands out a share, so the socket object stays alive for the step using it even when
    // SocketClose drops the member meanwhile.
    std::lock_guard<std::mutex> lock(socketMutex_);
    return commandSocket_;
}

void EthCamera::MarkReconnect() {
    // Only leaves a mark; SocketCheck replaces the socket after the exchange. The closed state
    // turns new requests away until then.
    reconnect_ = true;
    state_ = kEthStateClosed;
}

// Opens the command connection. The socket is stored in connectingSocket_ before the blocking
// connect, which runs without the lock, so SocketClose can reach it from another thread.
EthErrorCode EthCamera::SocketConnect() {
    auto socket = std::make_shared<EthSocket>(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    {
        std::lock_guard<std::mutex> lock(socketMutex_);
        if (commandSocket_) return eth_error::kConnectOpen;
        if (!socket->Valid()) return eth_error::kConnect;
        connectingSocket_ = socket;
    }
    // TCP_NODELAY keeps small messages from being held back until earlier data is acknowledged.
    // The result is not checked, as the connection works without the option.
    int on = 1;
    ::setsockopt(socket->Fd(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    sockaddr_in a = MakeSocketAddress(address_, static_cast<uint16_t>(config_.CommandPort));
    const int r = ::connect(socket->Fd(), reinterpret_cast<sockaddr*>(&a), sizeof a);
    std::lock_guard<std::mutex> lock(socketMutex_);
    // SocketClose from another thread aborts a connect in progress.
    const bool aborted = connectingSocket_ != socket;
    if (!aborted) connectingSocket_.reset();
    if (r != 0 || aborted) return eth_error::kConnect;
    commandSocket_ = socket;
    reconnect_ = false;
    state_ = kEthStateConnected;
    return 0;
}

// The camera speaks first on a new connection, so this reads before anything is sent.
EthErrorCode EthCamera::SocketRecvFirst() {
    SharedSocket s = CommandSocket();
    if (!s) return eth_error::kCommandNoSocket;
    EthMessage greet;
    if (EthErrorCode r = RecvEthMessage(s->Fd(), greet)) return r;
    return CheckGreet(greet);
}

// Tells the camera the buffer size, by default 0x300000 or 3145728 bytes, and requires an answer
// to that same control code.
EthErrorCode EthCamera::SocketSendSetting() {
    SharedSocket s = CommandSocket();
    if (!s) return eth_error::kCommandNoSocket;
    if (EthErrorCode r = SendEthMessage(s->Fd(), EthControlMessage(kEthSetting, config_.BufferSize))) return r;
    EthMessage answer;
    if (EthErrorCode r = RecvEthMessage(s->Fd(), answer)) return r;
    return CheckControlAnswer(answer, kEthSetting);
}

EthErrorCode EthCamera::SocketSendCheck() {
    SharedSocket s = CommandSocket();
    if (!s) return eth_error::kCommandNoSocket;
    if (EthErrorCode r = SendEthMessage(s->Fd(), EthControlMessage(kEthCheck))) return r;
    EthMessage answer;
    if (EthErrorCode r = RecvEthMessage(s->Fd(), answer)) {
        // Of the receive errors, only a connection closed by the other side marks a reconnect.
        if (r == eth_error::kRecvClosed) MarkReconnect();
        return r;
    }
    return CheckControlAnswer(answer, kEthCheck);
}

// Does nothing unless a reconnect is marked. The close has to come first, because SocketConnect
// refuses while a command socket is stored.
EthErrorCode EthCamera::SocketCheck() {
    if (!reconnect_) return 0;
    SocketClose();
    return SocketConnect();
}

// Shuts the sockets down and gives up this object's shares. Emptying connectingSocket_ is also how
// SocketConnect learns that its attempt was aborted.
void EthCamera::SocketClose() {
    std::lock_guard<std::mutex> lock(socketMutex_);
    if (connectingSocket_) {
        connectingSocket_->Shutdown();
        connectingSocket_.reset();
    }
    if (commandSocket_) {
        commandSocket_->Shutdown();
        commandSocket_.reset();
        state_ = kEthStateClosed;
    }
}

// --- one command exchange ---

EthErrorCode EthCamera::SocketSendCommand(const Pending& request, const std::shared_ptr<Events>& events,
                                          bool& replyLengthSet, uint32_t& replyLength) {
    // One attempt at an exchange. The checks below run before a transfer is armed, so their early
    // returns have nothing to undo.
    SharedSocket s = CommandSocket();
    if (!s) return eth_error::kCommandNoSocket;
    if (!commandsAllowed_->load() || !request.hasReplyLength || request.requestLength == 0 || !request.request)
        return eth_error::kCommandSend;
    const int fd = s->Fd();
    const bool udp = request.flags & kEthFlagUdpData;
    // The transfer is ready before the command goes out, so no datagram of
    // its reply can arrive before it.
    if (udp) ArmTransfer(request.reply, request.capacity, request.flags, events);

    // Header and request go out in one piece, so neither waits for the
    // other's acknowledgement.
    std::vector<uint8_t> message = EncodeEthMessage(EthCommandHeader(request.requestLength, request.capacity, request.flags));
    message.insert(message.end(), request.request, request.request + request.requestLength);
    const bool sent = SendAll(fd, message.data(), message.size());
    // Done before the send result is looked at, so a failed send of this code clears the flag too.
    // Later commands then stop at the check above.
    if (request.request[0] == kEthLastCommandCode) commandsAllowed_->store(false);
    if (!sent) {
        DisarmTransfer();
        return eth_error::kCommandSend;
    }

    // For version 1.1 no reply header is read, so the reply is taken to fill the capacity exactly:
    // a capacity of 9 means 9 bytes are awaited.
    uint32_t length = request.capacity;
    if (!version11_) {
        EthMessage reply;
        if (EthErrorCode r = RecvEthMessage(fd, reply)) {
            if (r == eth_error::kRecvClosed || r == eth_error::kRecvLength) MarkReconnect();
            DisarmTransfer();
            return r;
        }
        if (EthErrorCode r = CheckReplyHeader(reply, request.capacity, length)) {
            // A reply longer than the buffer can not be taken: the rest of
            // it would be read as the next reply, so the connection is made
            // anew.
            if (r == eth_error::kReplyTooLong) MarkReconnect();
            else if (r != eth_error::kReplyKind) {
                // Other header errors report a length of 0 to the requester. After a too long
                // reply or a wrong kind, its length value stays as it was.
                replyLengthSet = true;
                replyLength = 0;
            }
            DisarmTransfer();
            return r;
        }
    }
    // Set before the data arrives, so the requester gets the length even when receiving the data
    // then fails.
    replyLengthSet = true;
    replyLength = length;
    if (!udp) {
        // A reply of length 0 has no data to wait for and counts as received.
        const IoStatus st = length ? RecvExact(fd, request.reply, length) : IoStatus::kOk;
        if (st == IoStatus::kClosed) MarkReconnect();
        return st == IoStatus::kOk ? 0 : eth_error::kCommandRecv;
    }
    {
        std::lock_guard<std::mutex> lock(transferMutex_);
        // Datagrams may already be arriving while the header is read, so the length is changed
        // under the transfer lock.
        if (armed_) transfer_.ReplyLength = length;
    }
    return WaitUdpCommandEnd(events);
}

// --- UDP transfers ---

void EthCamera::ArmTransfer(uint8_t* reply, uint32_t capacity, uint32_t flags, const std::shared_ptr<Events>& events) {
    // finishUdp is reset under the same lock TakeDatagram signals it under, so a signal left from
    // an earlier transfer cannot wake this one.
    std::lock_guard<std::mutex> lock(transferMutex_);
    transfer_.Start(reply, capacity);
    transferFlags_ = flags;
    transferEvents_ = events;
    events->finishUdp.Reset();
    armed_ = true;
}

// TakeDatagram holds this lock while it places data, so once this returns no datagram can reach
// the requester's buffer.
void EthCamera::DisarmTransfer() {
    std::lock_guard<std::mutex> lock(transferMutex_);
    armed_ = false;
    transfer_.Reply = nullptr;
    transferEvents_.reset();
}

void EthCamera::WakeTransfer() {
    std::lock_guard<std::mutex> lock(transferMutex_);
    if (armed_ && transferEvents_) transferEvents_->finishUdp.Set();
}

// Decides from the transfer's own state and uses the event only as a reason to look again, so an
// extra signal does no harm. Completion is tested before the deadline: a transfer found complete
// just after it still counts.
EthErrorCode EthCamera::WaitUdpCommandEnd(const std::shared_ptr<Events>& events) {
    const int64_t deadline = SteadyNowMs() + config_.UdpTimeoutMs;
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(transferMutex_);
            EthErrorCode result = 0;
            bool over = true;
            if (abort_) {
                result = eth_error::kUdpAbandoned;
            } else if (transfer_.Refused) {
                result = eth_error::kPieceOutside;
            } else if (transfer_.Complete) {
                // Only a transfer without gaps is a success: no packet
                // missing and every byte of the reply written by it. A
                // "last" datagram that leaves part of the reply unwritten
                // counts as a miss, and the command goes again.
                result = (transfer_.MissingCount || !transfer_.Covered()) ? eth_error::kUdpMiss : 0;
            } else if (SteadyNowMs() >= deadline) {
                result = eth_error::kUdpTimeout;
            } else {
                over = false;
            }
            if (over) {
                // Only the first MissingCount entries are valid: with a count of 2, entries 0 and
                // 1 are copied. A transfer without misses leaves an empty list.
                lastMissing_.assign(transfer_.Missing.begin(), transfer_.Missing.begin() + transfer_.MissingCount);
                armed_ = false;
                transfer_.Reply = nullptr;
                transferEvents_.reset();
                return result;
            }
        }
        const int64_t left = std::max<int64_t>(1, deadline - SteadyNowMs());
        events->finishUdp.Wait(static_cast<DWORD>(left));
    }
}

// Does not mark the transfer complete; the signal makes WaitUdpCommandEnd examine it once more.
void EthCamera::UdpCommandEnd() {
    std::lock_guard<std::mutex> lock(transferMutex_);
    if (armed_ && (transferFlags_ & kEthFlagEndOnSecond) && transferEvents_) transferEvents_->finishUdp.Set();
}

void EthCamera::TakeDatagram(std::span<const uint8_t> datagram) {
    std::lock_guard<std::mutex> lock(transferMutex_);
    // A datagram for no pending transfer, or after the transfer ended, is
    // dropped: it must neither write a buffer nor end a later transfer.
    if (!armed_ || transfer_.Complete || transfer_.Refused) return;
    const EthPieceResult r = EthPlaceDatagram(transfer_, datagram);
    // Other results leave the command thread waiting for further datagrams.
    if ((r == EthPieceResult::kComplete || r == EthPieceResult::kRefused) && transferEvents_)
        transferEvents_->finishUdp.Set();
}

std::vector<uint32_t> EthCamera::LastMissing() const {
    std::lock_guard<std::mutex> lock(transferMutex_);
    return lastMissing_;
}

// --- the second connection ---

EthErrorCode EthCamera::AttachSecondConnection(EthSocket socket) {
    auto shared = std::make_shared<EthSocket>(std::move(socket));
    {
        std::lock_guard<std::mutex> lock(socketMutex_);
        // Shutting the earlier connection down makes its reply thread leave its loop.
        if (secondSocket_) secondSocket_->Shutdown();
        secondSocket_ = shared;
    }
    auto thread = std::make_unique<kdx::Thread>();
    auto self = shared_from_this();
    if (!thread->Start([self, shared]() { return self->TcpReplyThreadProc(shared); }))
        return MakeEthError(EthOperation::kCameraInit, EthComponent::kThread, EthKind::kCreate);
    std::lock_guard<std::mutex> lock(threadMutex_);
    replyThread_ = std::move(thread);  // an earlier reply thread ends on its own
    return 0;
}

// Reads messages from the second connection and passes on only the fact that one came, not its
// content. The wait runs in slices of 5 seconds, so a raised endRequest_ is noticed even on a
// silent connection.
DWORD EthCamera::TcpReplyThreadProc(const SharedSocket& socket) {
    const int fd = socket->Fd();
    while (!endRequest_) {
        const int r = WaitReadable(&fd, 1, 5000);
        if (r == -1) continue;
        if (r != 0) break;
        EthMessage message;
        if (RecvEthMessage(fd, message)) break;
        UdpCommandEnd();
    }
    std::lock_guard<std::mutex> lock(socketMutex_);
    socket->Shutdown();
    // A newer connection may have taken the place already; only this thread's own socket is
    // cleared.
    if (secondSocket_ == socket) secondSocket_.reset();
    return 0;
}

}  // namespace kdx::eth
