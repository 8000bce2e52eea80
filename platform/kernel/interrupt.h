// Interrupt objects: a driver's service routine connected to a board's
// interrupt line (IoConnectInterrupt / IoDisconnectInterrupt), and
// synchronised execution with it (KeSynchronizeExecution). The routine
// runs on the line's service thread while the board holds the line.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/kernel/hardware_bus.h"
#include "platform/kernel/nt_status.h"

namespace kdx::kernel {

enum class KINTERRUPT_MODE { LevelSensitive, Latched };

class InterruptObject {
public:
    // The service routine answers true when its device interrupted.
    using ServiceRoutine = std::function<bool(InterruptObject&, void* context)>;

    InterruptObject(std::shared_ptr<InterruptLine> line, ServiceRoutine routine, void* context);
    // Disconnects: the routine is not running and never runs again after this.
    ~InterruptObject();
    InterruptObject(const InterruptObject&) = delete;
    InterruptObject& operator=(const InterruptObject&) = delete;

    // Runs fn with the service routine kept out (KeSynchronizeExecution).
    bool Synchronize(const std::function<bool()>& fn);

private:
    friend class InterruptLine;
    bool Service() { return routine_(*this, context_); }

    std::shared_ptr<InterruptLine> line_;
    ServiceRoutine routine_;
    void* context_;
};

// Connects `routine` to the line of `vector` (a vector from the translated
// resources of the device). STATUS_INVALID_PARAMETER when no line has that
// vector.
NTSTATUS IoConnectInterrupt(std::unique_ptr<InterruptObject>& interrupt, InterruptObject::ServiceRoutine routine,
                            void* context, uint32_t vector, uint32_t level, uint64_t affinity,
                            KINTERRUPT_MODE mode, bool shareVector, bool floatingSave);
// Disconnects and releases the object.
void IoDisconnectInterrupt(std::unique_ptr<InterruptObject>& interrupt);

bool KeSynchronizeExecution(InterruptObject& interrupt, const std::function<bool()>& fn);

}  // namespace kdx::kernel
