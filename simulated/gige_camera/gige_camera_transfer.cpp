// The camera's side of message transfer: it puts the host's data segments
// together by the same window and acknowledge rules as the host, chases a
// stalled message with a resend request, and sends its own messages cut
// into full payloads, waiting per window, going back to the block a resend
// request names and repeating an unanswered last segment. Faults of either
// direction come from one seeded generator.
#include <algorithm>
#include <chrono>

#include "gige_interface/protocol/dint_numbering.h"
#include "platform/clock.h"
#include "simulated/gige_camera/gige_camera.h"

namespace kdx::sim {

using dint::NextNumber;

namespace {
// A reply wait of this many ms means no limit.
constexpr uint32_t kNoReplyLimit = 0xFFFFFFFFu;
}  // namespace

// Seeding starts the one sequence that both directions draw from, so a failure replays only if the
// datagrams also come in the same order. A datagram already held back stays held.
void GigeCamera::SetFaults(const GigeFaults& toHost, const GigeFaults& fromHost, uint32_t seed) {
    std::lock_guard<std::mutex> lock(mutex_);
    toHost_ = toHost;
    fromHost_ = fromHost;
    random_.seed(seed);
}

void GigeCamera::SetStallTime(uint32_t ms) {
    std::lock_guard<std::mutex> lock(mutex_);
    stallMs_ = ms;
}

// The caller holds mutex_, as both directions share random_. A probability of zero or less uses up
// no number, so switching a fault on or off changes which datagrams the other faults hit.
bool GigeCamera::Draw(double probability) {
    if (probability <= 0) return false;
    return std::uniform_real_distribution<double>(0.0, 1.0)(random_) < probability;
}

// Gives the receive side empty slots, one per block of the window. The sequence numbers and the
// finished messages stay as they are.
void GigeCamera::ResetTransferLocked() {
    in_ = Reassembly{};
    in_.window.assign(Window(), {});
    in_.have.assign(Window(), false);
    out_.resend.reset();
    heldIn_.reset();
}

// The acknowledge names the next sequence and block the camera expects, so callers move
// expectedSequence_ on first: after sequences 1 to 128 it carries 129. A drawn loss returns true,
// as if it had been sent.
bool GigeCamera::AcknowledgeLocked(uint16_t handle) {
    if (Draw(fromHost_.holdAcknowledge)) return true;  // lost on the way
    return Reply(handle, expectedSequence_, in_.expectedBlock, nullptr, 0, hostAddress_, hostPort_);
}

// A held datagram is processed after the next one that survives the loss draw, and until then no
// second one is held. Being held also cancels its drawn duplicate.
void GigeCamera::ReceiveDataFaultedLocked(const std::vector<uint8_t>& datagram) {
    if (Draw(fromHost_.loss)) return;
    const bool twice = Draw(fromHost_.duplicate);
    if (!heldIn_ && Draw(fromHost_.reorder)) {
        heldIn_ = datagram;
        return;
    }
    auto process = [this](const std::vector<uint8_t>& bytes) {
        if (const auto view = dint::ParseDatagram(bytes.data(), bytes.size())) ReceiveDataLocked(*view);
    };
    process(datagram);
    if (twice) process(datagram);
    if (heldIn_) {
        // Moved out and cleared first, because ReceiveDataLocked may call ResetTransferLocked,
        // which empties heldIn_ while its bytes would still be in use.
        const std::vector<uint8_t> held = std::move(*heldIn_);
        heldIn_.reset();
        process(held);
    }
}

// Each block goes to the slot given by its distance from blockLow: with blockLow 129, block 131
// lands in slot 2. Blocks may come in any order within the window, but the expected sequence and
// block stop at the first gap.
void GigeCamera::ReceiveDataLocked(const dint::DatagramView& view) {
    // The slots are missing before the first data, or have the wrong count once the window size
    // has changed; a partly received message is then dropped.
    if (in_.have.size() != Window()) ResetTransferLocked();
    const uint16_t handle = view.header.handle;
    const uint16_t sequence = view.header.sequence;
    const uint16_t block = view.header.block;
    const bool last = view.header.command == dint::kDataEnd;
    if (sequence == dint::PreviousNumber(expectedSequence_)) {
        // The repeat of what completed the last window or message.
        if (in_.received == 0) AcknowledgeLocked(handle);
        // With blocks already stored in this window, the repeat is a plain duplicate and needs no
        // answer.
        return;
    }
    if (dint::BehindNumber(sequence, expectedSequence_) || view.payloadLength == 0) return;
    if (block < in_.blockLow) return;
    const uint32_t index = block - in_.blockLow;
    if (index >= Window()) return;
    // The end segment is taken only when every block before it is there, since the message is
    // joined from slot 0 up to it. If blocks 1 and 2 came and block 4 is the last, the camera asks
    // for 3 and does not store 4; the sender, going back to 3, sends it again.
    if (last && block != in_.expectedBlock) {
        const auto request = dint::EncodeRequest(dint::kRequestResend, expectedSequence_, in_.expectedBlock);
        SendCommandLocked(dint::kRequest, expectedSequence_, 0, request.data(), request.size());
        return;
    }
    if (in_.have[index]) return;  // a duplicate
    in_.have[index] = true;
    in_.window[index].assign(view.payload, view.payload + view.payloadLength);
    ++in_.received;
    // Filling a gap also passes over what came after it: with blocks 1, 2, 4 and 5 stored, the
    // arrival of 3 moves the expected block to 6.
    if (sequence == expectedSequence_) {
        for (uint32_t i = index; i < Window() && in_.have[i]; ++i) {
            expectedSequence_ = NextNumber(expectedSequence_);
            in_.expectedBlock = NextNumber(in_.expectedBlock);
        }
    }
    const uint64_t now = Clock::Instance().NowMs();
    if (!last) {
        // Duplicates were turned away above, so this count means that every slot is filled. The
        // slots are emptied into the message and blockLow moves on by one window, from 1 to 129
        // with 128 blocks.
        if (in_.received == Window()) {
            AcknowledgeLocked(handle);
            for (auto& part : in_.window) in_.message.insert(in_.message.end(), part.begin(), part.end());
            in_.window.assign(Window(), {});
            in_.have.assign(Window(), false);
            in_.blockLow = static_cast<uint16_t>(in_.blockLow + Window());
            in_.received = 0;
            in_.stallCount = 0;
        }
        // Each newly stored segment restarts the timer. It also runs after a full window, so that
        // a lost acknowledge is noticed.
        in_.stallDueMs = now + stallMs_;
        return;
    }
    for (uint32_t i = 0; i <= index; ++i) {
        in_.message.insert(in_.message.end(), in_.window[i].begin(), in_.window[i].end());
    }
    messages_.push_back(std::move(in_.message));
    // A fresh state disarms the stall timer and starts again at block 1, while expectedSequence_
    // runs on from one message to the next.
    in_ = Reassembly{};
    in_.window.assign(Window(), {});
    in_.have.assign(Window(), false);
    AcknowledgeLocked(handle);
    received_.notify_all();
}

// The count starts again only with a completed window or a new message: with maxRetry_ 3, the
// fourth expiry in a row gives up.
void GigeCamera::ChaseStallLocked() {
    if (in_.stallDueMs == 0 || Clock::Instance().NowMs() < in_.stallDueMs) return;
    if (++in_.stallCount > maxRetry_) {
        in_.stallDueMs = 0;  // the host's sender gives up by itself
        return;
    }
    if (in_.received == 0) {
        // Nothing of the new window came: its acknowledge was lost.
        in_.stallDueMs = 0;
        AcknowledgeLocked(hostHandle_);
        return;
    }
    const auto request = dint::EncodeRequest(dint::kRequestResend, expectedSequence_, in_.expectedBlock);
    SendCommandLocked(dint::kRequest, expectedSequence_, 0, request.data(), request.size());
    in_.stallDueMs = Clock::Instance().NowMs() + stallMs_;
}

// sendSequence_ already stands one past the last datagram sent, so only an acknowledge of
// everything sent so far matches; an older one is ignored.
void GigeCamera::HandleTransferReplyLocked(const dint::DatagramView& view) {
    if (out_.active && view.header.sequence == sendSequence_) {
        out_.acknowledged = true;
        received_.notify_all();
    }
}

void GigeCamera::HandleTransferRequestLocked(const dint::DatagramView& view) {
    const auto request = dint::DecodeRequest(view);
    if (!request || request->code != dint::kRequestResend || !request->sequence || !request->block) return;
    // Only for blocks of the message being sent that went out already.
    if (!out_.active || *request->block == 0 || *request->block > out_.highestBlock) return;
    // Only noted here; SendMessage acts on it at the top of its loop. A later request replaces one
    // not yet served.
    out_.resend = std::make_pair(*request->sequence, *request->block);
    received_.notify_all();
}

void GigeCamera::SendDataLocked(const std::vector<uint8_t>& datagram) {
    if (Draw(toHost_.spoof)) {
        // A forged copy with other bytes, from an address or port that is
        // not the camera's.
        std::vector<uint8_t> forged = datagram;
        // The header is kept, so the forged copy carries the right handle, sequence and block, and
        // only its sender tells it apart. It goes out before the loss draw, so it may arrive where
        // the true datagram does not.
        for (size_t i = dint::kHeaderSize; i < forged.size(); ++i) forged[i] = static_cast<uint8_t>(~forged[i]);
        SendTo(Draw(0.5) ? GigeSource::OtherAddress : GigeSource::OtherPort, forged, hostAddress_, hostPort_);
    }
    if (Draw(toHost_.loss)) return;
    const bool twice = Draw(toHost_.duplicate);
    if (!out_.held && Draw(toHost_.reorder)) {
        out_.held = datagram;
        return;
    }
    SendTo(GigeSource::Camera, datagram, hostAddress_, hostPort_);
    if (twice) SendTo(GigeSource::Camera, datagram, hostAddress_, hostPort_);
    FlushHeldLocked();
}

// Also called before each wait and at the end, since the host could not acknowledge a segment that
// is still held here.
void GigeCamera::FlushHeldLocked() {
    if (!out_.held) return;
    SendTo(GigeSource::Camera, *out_.held, hostAddress_, hostPort_);
    out_.held.reset();
}

// Holds mutex_ except while waiting, so replies and resend requests from the host take effect only
// in a wait. Allow one call at a time, because out_ and sendSequence_ are shared and the lock is
// released there.
bool GigeCamera::SendMessage(const std::vector<uint8_t>& message, const GigeSendOptions& options) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (!connected_ || message.empty() || payloadSize_ == 0) return false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(options.realTimeoutMs);
    const size_t payload = payloadSize_;
    const uint16_t window = std::max<uint16_t>(Window(), 1);
    out_ = Outgoing{};
    out_.active = true;
    auto finish = [&](bool whole) {
        FlushHeldLocked();
        out_.active = false;
        out_.resend.reset();
        return whole;
    };
    // Waits for the acknowledge or a resend request: false on time-out.
    auto await = [&] {
        FlushHeldLocked();
        const auto wait = replyWaitMs_ == kNoReplyLimit ? std::chrono::milliseconds(options.realTimeoutMs)
                                                              : std::chrono::milliseconds(replyWaitMs_);
        // True covers both an acknowledge and a resend request; the caller tells them apart. Stop
        // ends the wait as a failure.
        return received_.wait_for(lock, wait, [&] { return out_.acknowledged || out_.resend || stop_.load(); }) &&
               !stop_.load();
    };

    uint16_t block = 1;
    uint32_t position = 0;
    uint32_t repeats = 0;
    size_t sent = 0;
    for (;;) {
        if (std::chrono::steady_clock::now() > deadline) return finish(false);
        // Sequence and block go back together. With a window of 128, a resend from block 131 gives
        // position 2, so the next wait still comes after block 256.
        if (out_.resend) {
            sendSequence_ = out_.resend->first;
            block = out_.resend->second;
            // Where it stood before the block first went out.
            position = static_cast<uint32_t>(block - 1) % window;
            out_.resend.reset();
        }
        const size_t offset = static_cast<size_t>(block - 1) * payload;
        if (offset >= message.size()) return finish(false);
        const size_t remaining = message.size() - offset;
        // A message that is an exact multiple of the payload ends with a full end segment: 17872
        // bytes at 8936 each make two blocks, with no empty third.
        const bool last = remaining <= payload;
        // Repeats count too, and so do datagrams that a fault swallowed.
        if (options.silentAfter && sent >= *options.silentAfter) {
            // Falls silent mid-message; later requests go unanswered.
            out_.active = false;
            return false;
        }
        dint::DintHeader header;
        header.handle = hostHandle_;
        header.sequence = sendSequence_;
        header.command = last ? dint::kDataEnd : dint::kDataSegment;
        header.block = block;
        out_.acknowledged = false;
        // Built in the camera's own buffer, kept from one datagram to the next.
        const size_t length = last ? remaining : payload;
        sendBuffer_.resize(dint::WireLength(dint::kHeaderSize + length));
        // The buffer is first made large enough, then cut to the length the encoder reports.
        sendBuffer_.resize(
            dint::EncodeDatagram(sendBuffer_.data(), sendBuffer_.size(), header, message.data() + offset, length));
        SendDataLocked(sendBuffer_);
        ++sent;
        out_.highestBlock = std::max(out_.highestBlock, block);
        sendSequence_ = NextNumber(sendSequence_);
        if (last) {
            if (await()) {
                if (out_.acknowledged) return finish(true);
                continue;  // resend asked
            }
            // With maxRetry_ 3 the last segment goes out three times in all before the message
            // fails. A full window that gets no answer fails at once, without a repeat.
            if (++repeats >= std::max<uint16_t>(maxRetry_, 1)) return finish(false);
            // The same last segment again, with its old sequence number.
            sendSequence_ = dint::PreviousNumber(sendSequence_);
            continue;
        }
        block = NextNumber(block);
        if (++position >= window) {
            position = 0;
            if (!await()) return finish(false);
        }
    }
}

bool GigeCamera::SendRaw(const std::vector<uint8_t>& bytes, uint32_t address, uint16_t port) {
    return Transmit(GigeSource::Camera, bytes, address, port);
}

// Each message is handed out once, and WaitForMessages then counts only those that have come
// since.
std::vector<std::vector<uint8_t>> GigeCamera::TakeMessages() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::vector<uint8_t>> out(std::make_move_iterator(messages_.begin()),
                                          std::make_move_iterator(messages_.end()));
    messages_.clear();
    return out;
}

bool GigeCamera::WaitForMessages(size_t count, uint32_t realTimeoutMs) const {
    std::unique_lock<std::mutex> lock(mutex_);
    return received_.wait_for(lock, std::chrono::milliseconds(realTimeoutMs),
                              [&] { return messages_.size() >= count; });
}

}  // namespace kdx::sim
