// Detection: a 'CQ' to every address, all sent before the first wait, and
// the answers collected into the caller's list.
#include <algorithm>

#include "gige_interface/dint_library.h"
#include "platform/clock.h"

namespace kdx::dint {

namespace {

constexpr int kMostAddresses = 256;
// Up to this many probes are waited for together; more are polled once.
constexpr size_t kMostWaitedTogether = 64;
// An unlimited reply wait would never end while one address stays silent.
constexpr uint32_t kLongestDetectionWaitMs = 5000;
constexpr ConnectionSizes kProbeSizes{128, 1, 128, 1};

}  // namespace

int DintLibrary::DetectDevice(const uint32_t* addresses, int count, DINT_DEVICE_INFO* found, int* foundCount,
                              int& err) {
    err = 0;
    if (foundCount != nullptr) *foundCount = 0;
    if (count <= 0 || count > kMostAddresses || addresses == nullptr || found == nullptr || foundCount == nullptr) {
        err = DINT_ERR_ADDRESS_COUNT;
        return -1;
    }
    const DintSettings s = Settings();
    std::vector<std::shared_ptr<DintConnection>> probes;
    auto freeProbes = [&] {
        for (const auto& probe : probes) FreeConnection(probe->handle);
    };

    bool outOfHandles = false;
    for (int k = 0; k < count; ++k) {
        // Probes borrow free slots, so open connections keep theirs.
        const int handle = table_.ReserveLowest();
        if (handle < 0) {
            outOfHandles = true;
            break;
        }
        int createErr = 0;
        std::shared_ptr<DintConnection> probe = CreateConnection(handle, kProbeSizes, createErr);
        if (!probe) {
            table_.Release(handle);
            freeProbes();
            err = createErr;
            return -1;
        }
        uint32_t local = 0;
        if (ChooseLocalAddress(addresses[k], local) != 0) {
            table_.Release(handle);
            continue;
        }
        probe->destination = Destination{addresses[k], s.devicePort, local};
        table_.Fill(probe);
        probe->lastCommand = kQuery;
        probe->sendState = kSendSending;
        if (SendQuery(*probe, kDetectionProbeLength) != 0) {
            FreeConnection(handle);
            continue;
        }
        probe->sendState = kSendWaiting;
        probes.push_back(std::move(probe));
    }
    if (probes.empty()) {
        err = outOfHandles ? DINT_ERR_NO_HANDLE : DINT_ERR_NO_DEVICE;
        return -1;
    }

    const uint32_t waitMs = std::min(s.replyWaitTimer, kLongestDetectionWaitMs);
    int collected = 0;
    auto collect = [&](const DintConnection& probe) {
        found[collected].answer = probe.answerValue.load();
        found[collected].address = probe.destination.address;
        ++collected;
    };
    if (probes.size() <= kMostWaitedTogether) {
        std::vector<const DintConnection*> waiting;
        for (const auto& probe : probes) waiting.push_back(probe.get());
        while (!waiting.empty() && collected < count) {
            std::vector<const Waitable*> events;
            for (const DintConnection* probe : waiting) events.push_back(&probe->replyEvent);
            const DWORD r = WaitForObjects(events.data(), static_cast<uint32_t>(events.size()), false, waitMs);
            if (r >= WAIT_OBJECT_0 + events.size()) break;
            const DintConnection* probe = waiting[r - WAIT_OBJECT_0];
            if (probe->sendState.load() == kSendAnswered) collect(*probe);
            waiting.erase(waiting.begin() + static_cast<std::ptrdiff_t>(r - WAIT_OBJECT_0));
        }
    } else {
        Sleep(waitMs / 5);
        for (const auto& probe : probes) {
            if (collected >= count) break;
            if (probe->sendState.load() == kSendAnswered) collect(*probe);
        }
    }
    freeProbes();
    *foundCount = collected;
    if (collected == 0) {
        err = DINT_ERR_NO_DEVICE;
        return -1;
    }
    // Answers came: an address skipped or not reached on the way does not
    // turn them into a failure.
    return 0;
}

}  // namespace kdx::dint
