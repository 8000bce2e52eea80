/*
 * Keeps the process-wide table of recording containers with their two windows and camera flag. The
 * data lie in parallel arrays filled without gaps from 0 to count_ - 1, and a container's index is
 * its window number, which the registry writes back to it. Registering appends an entry, and
 * unregistering closes the gap and renumbers those behind it. The public operations on the table
 * hold mutex_ for their whole run. A separate atomic busy flag is shared in the same way.
 */
#include "recording_container/zvc_instance_registry.h"

#include <atomic>

#include "recording_container/camera_busy_flag.h"
#include "recording_container/zvc_data.h"

std::atomic<int>& ZvcCameraBusyFlag() {
    static std::atomic<int> flag{0};
    return flag;
}

ZvcInstanceRegistry& ZvcInstanceRegistry::Instance() {
    static ZvcInstanceRegistry registry;
    return registry;
}

// Takes no lock itself, so callers must hold mutex_. A null container is answered with -1, like an
// unknown one.
int ZvcInstanceRegistry::IndexOf(const CZvcData* container) const {
    if (!container) return -1;
    for (int i = 0; i < count_; ++i) {
        if (containers_[i] == container) return i;
    }
    return -1;
}

// Returns the new window number, or -1 when the table is full. The container must not be null, and
// a missing second window falls back to the owner.
int ZvcInstanceRegistry::Register(CZvcData* container, HWND owner, HWND second) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (count_ >= kMaxEntries) return -1;
    const int n = count_;
    owners_[n] = owner;
    seconds_[n] = second ? second : owner;
    isCamera_[n] = 0;
    containers_[n] = container;
    count_ = n + 1;
    container->SetWindowNumber(n);
    return n;
}

bool ZvcInstanceRegistry::Unregister(CZvcData* container) {
    std::lock_guard<std::mutex> lock(mutex_);
    const int w = IndexOf(container);
    if (w < 0) return false;
    const int n = count_;
    // All four arrays move together: removing entry 1 of 4 turns numbers 2 and 3 into 1 and 2.
    // Window numbers therefore must not be kept across an Unregister.
    for (int i = w; i < n - 1; ++i) {
        containers_[i] = containers_[i + 1];
        owners_[i] = owners_[i + 1];
        seconds_[i] = seconds_[i + 1];
        isCamera_[i] = isCamera_[i + 1];
        containers_[i]->SetWindowNumber(i);
    }
    containers_[n - 1] = nullptr;
    owners_[n - 1] = 0;
    seconds_[n - 1] = 0;
    isCamera_[n - 1] = 0;
    count_ = n - 1;
    return true;
}

bool ZvcInstanceRegistry::SetOwner(CZvcData* container, HWND owner, HWND second) {
    std::lock_guard<std::mutex> lock(mutex_);
    const int w = IndexOf(container);
    if (w < 0) return false;
    owners_[w] = owner;
    seconds_[w] = second ? second : owner;
    return true;
}

bool ZvcInstanceRegistry::SetIsCamera(CZvcData* container, int isCamera) {
    std::lock_guard<std::mutex> lock(mutex_);
    const int w = IndexOf(container);
    if (w < 0) return false;
    isCamera_[w] = isCamera;
    return true;
}

// An unused number gives a default Entry instead of an error.
ZvcInstanceRegistry::Entry ZvcInstanceRegistry::At(int windowNumber) const {
    std::lock_guard<std::mutex> lock(mutex_);
    if (windowNumber < 0 || windowNumber >= count_) return Entry{};
    return Entry{containers_[windowNumber], owners_[windowNumber], seconds_[windowNumber],
                 isCamera_[windowNumber]};
}

HWND ZvcInstanceRegistry::OwnerOf(const CZvcData* container) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const int w = IndexOf(container);
    return w < 0 ? 0 : owners_[w];
}

int ZvcInstanceRegistry::Count() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return count_;
}

// Copies the entries so that callers can work without the lock. The container pointers are not
// kept alive by the copy.
std::vector<ZvcInstanceRegistry::Entry> ZvcInstanceRegistry::Snapshot() const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<Entry> entries;
    entries.reserve(static_cast<size_t>(count_));
    for (int i = 0; i < count_; ++i)
        entries.push_back(Entry{containers_[i], owners_[i], seconds_[i], isCamera_[i]});
    return entries;
}

// Runs fn with the lock held, so the table cannot change during the walk. Since std::mutex is not
// recursive, fn must not call methods that lock the registry; Snapshot suits such work.
void ZvcInstanceRegistry::Visit(const std::function<void(int, const Entry&)>& fn) const {
    std::lock_guard<std::mutex> lock(mutex_);
    for (int i = 0; i < count_; ++i)
        fn(i, Entry{containers_[i], owners_[i], seconds_[i], isCamera_[i]});
}
