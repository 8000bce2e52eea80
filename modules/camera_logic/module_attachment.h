// The attach and detach of a camera module plug-in: one object of this type
// at namespace scope runs the module's attach work (reason 1) when the
// plug-in is mapped into the process and its detach work (reason 0) when it
// is unmapped, as the load and unload hooks of a Windows module do.
#pragma once

#include <cstdint>

class ModuleAttachment {
public:
    using Hook = int (*)(void* module, uint32_t reason, void* reserved);
    explicit ModuleAttachment(Hook hook) : hook_(hook) { hook_(nullptr, 1, nullptr); }
    ~ModuleAttachment() { hook_(nullptr, 0, nullptr); }
    ModuleAttachment(const ModuleAttachment&) = delete;
    ModuleAttachment& operator=(const ModuleAttachment&) = delete;

private:
    Hook hook_;
};
