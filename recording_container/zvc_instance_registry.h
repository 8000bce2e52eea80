// ZvcInstanceRegistry: the process-wide table that maps each registered
// recording container to the window that receives its notifications. The
// index of an entry is the container's window number; entries run 0 to
// count - 1 in registration order, without gaps.
//
// The user-interface thread registers, unregisters and re-owns containers
// while worker threads look up owner windows and walk the table, so every
// access takes the table's lock: lookups return values, and a walk works on
// a snapshot.
#pragma once

#include <array>
#include <functional>
#include <mutex>
#include <vector>

#include "platform/win_types.h"

class CZvcData;

class ZvcInstanceRegistry {
public:
    static constexpr int kMaxEntries = 128;

    struct Entry {
        CZvcData* container = nullptr;
        HWND owner = 0;
        HWND second = 0;  // kept; no notification goes to it
        int isCamera = 0;
    };

    static ZvcInstanceRegistry& Instance();

    // Appends the container with its owner window and second window (the
    // owner when `second` is 0) and gives it the next window number, which
    // is returned. -1 when the table is full (nothing written).
    int Register(CZvcData* container, HWND owner, HWND second);
    // Removes the container's entry, moves every later entry one place down
    // and gives each moved container its new window number. False when the
    // container is not registered.
    bool Unregister(CZvcData* container);
    // Replaces owner and second window of the container's entry; false when
    // the container is not registered.
    bool SetOwner(CZvcData* container, HWND owner, HWND second);
    // Sets the is-camera flag of the container's entry.
    bool SetIsCamera(CZvcData* container, int isCamera);

    // The entry at a window number; an empty entry for a number outside
    // 0 ... count - 1.
    Entry At(int windowNumber) const;
    HWND OwnerWindow(int windowNumber) const { return At(windowNumber).owner; }
    // The owner window of the container's entry; 0 when not registered.
    HWND OwnerOf(const CZvcData* container) const;
    int Count() const;
    // Copy of the entries 0 ... count - 1.
    std::vector<Entry> Snapshot() const;
    // Calls fn with every window number and entry 0 ... count - 1 under the
    // table's lock, so a recording seen there is not destroyed meanwhile
    // (its destructor unregisters it first). fn must not use the table.
    void Visit(const std::function<void(int, const Entry&)>& fn) const;

private:
    ZvcInstanceRegistry() = default;
    // Index of the container, or -1; the lock is held.
    int IndexOf(const CZvcData* container) const;

    mutable std::mutex mutex_;
    std::array<CZvcData*, kMaxEntries> containers_{};
    std::array<HWND, kMaxEntries> owners_{};
    std::array<HWND, kMaxEntries> seconds_{};
    std::array<int, kMaxEntries> isCamera_{};
    int count_ = 0;
};
