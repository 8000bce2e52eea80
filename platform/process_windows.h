// Register windows of boards mapped into the process: what a virtual device
// driver hands a program when it maps a board's registers into the
// process's linear address space. The program then reads and writes the
// board's registers itself, by address, with no driver request in between.
//
// Here a mapped window is a range of addresses in a process-wide table, not
// memory: each access at an address inside a window reaches the board's
// register space at that offset. An address no window holds reads all ones
// and takes no write, as an access that no board decodes; a stale address
// is thus never followed into memory.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/platform_api.h"

KDX_PLATFORM_API_BEGIN

namespace kdx {

// The board side of a mapped window: accesses by byte offset, in the widths
// a program uses on board registers.
class WindowAccess {
public:
    virtual ~WindowAccess() = default;
    virtual uint32_t Read32(uint32_t offset) = 0;
    virtual void Write32(uint32_t offset, uint32_t value) = 0;
    virtual uint8_t Read8(uint32_t offset) = 0;
    virtual void Write8(uint32_t offset, uint8_t value) = 0;
    virtual void Write16(uint32_t offset, uint16_t value) = 0;
};

// Maps a window of `length` bytes; answers its address in the process (never
// 0), 0 for an empty window.
uint64_t MapWindowIntoProcess(std::shared_ptr<WindowAccess> window, uint32_t length);
// Unmaps the window that starts at `address`; false when none does.
bool UnmapWindowFromProcess(uint64_t address);

// Accesses at an address in the process; all of the access must lie in one
// window.
uint32_t ReadProcessRegister32(uint64_t address);
void WriteProcessRegister32(uint64_t address, uint32_t value);
uint8_t ReadProcessRegister8(uint64_t address);
void WriteProcessRegister8(uint64_t address, uint8_t value);
void WriteProcessRegister16(uint64_t address, uint16_t value);

}  // namespace kdx

KDX_PLATFORM_API_END
