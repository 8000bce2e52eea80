// State of a plug-in module that lives from its load hook to its unload
// hook (module_hooks.h).
//
// A function-local static does not last that long: when the process exits
// with the module still loaded, exit destroys the C++ statics of every
// library first and only then runs the modules' unload hooks, which would
// find their state gone. A ModuleState has no destructor of its own: the
// object is made at first use and freed by Reset, which the unload hook
// calls last.
#pragma once

#include <atomic>
#include <type_traits>

namespace kdx {

template <class T>
class ModuleState {
public:
    constexpr ModuleState() = default;
    ModuleState(const ModuleState&) = delete;
    ModuleState& operator=(const ModuleState&) = delete;

    // The object, made when there is none (safe from any thread).
    T& Get() {
        T* object = object_.load(std::memory_order_acquire);
        if (object) return *object;
        T* made = new T();
        if (object_.compare_exchange_strong(object, made, std::memory_order_acq_rel)) return *made;
        delete made;  // another thread made it first
        return *object;
    }
    // The object, or null when there is none.
    T* Find() const { return object_.load(std::memory_order_acquire); }
    // Frees the object; the next Get makes a new one.
    void Reset() { delete object_.exchange(nullptr, std::memory_order_acq_rel); }

private:
    std::atomic<T*> object_{nullptr};
};

}  // namespace kdx
