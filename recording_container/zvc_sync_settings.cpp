/*
 * Keeps each process-wide object in a function-local static, built on first use and only once even
 * if threads race, so its callers share one instance.
 */
#include "recording_container/zvc_sync_settings.h"

#include <algorithm>

ZvcSyncPlaySettings& ZvcSyncPlaySettings::Instance() {
    static ZvcSyncPlaySettings settings;
    return settings;
}

// Takes the slot's mutex itself, so the caller must not already hold it.
bool ZvcSharedThread::HasMember(const CZvcData* recording) {
    std::lock_guard<std::mutex> lock(mutex);
    return std::find(members.begin(), members.end(), recording) != members.end();
}

DWORD ZvcSharedThread::ThreadId() {
    std::lock_guard<std::mutex> lock(mutex);
    return thread ? thread->Id() : 0;
}

ZvcSharedThread& ZvcSyncPlayThread() {
    static ZvcSharedThread slot;
    return slot;
}

ZvcSharedThread& ZvcMultiLiveThread() {
    static ZvcSharedThread slot;
    return slot;
}

std::atomic<int>& ZvcLastLivePriority() {
    static std::atomic<int> priority{THREAD_PRIORITY_NORMAL};
    return priority;
}
