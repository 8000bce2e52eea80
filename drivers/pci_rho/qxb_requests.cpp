// The device-control requests: register access in the bridge and board
// windows, the descriptor chain into a locked caller's buffer, and its start.
#include <cstring>

#include "drivers/pci_rho/qxb_extension.h"
#include "drivers/pci_rho/qxb_requests.h"

namespace qxb {

namespace {

// Register requests are complete in themselves: the code is decoded into direction, window and
// width, the range is checked, and the access is made. A transfer takes two requests:
// QxbBuildDmaChain locks the buffer and writes descriptors into the common buffer, then
// QxbStartDma gives that chain to the bridge, as often as wanted while it stays valid. The device
// has one chain, described by chainValid, chainPages and descriptorCount, and these change only
// under chainMutex.
struct RegisterCode {
    bool read;
    bool bridgeWindow;
    uint32_t width;
};

// Depends on the order of the codes: read and write alternate, widths rise in pairs, and six
// bridge codes come before six board codes. QXB_IOCTL_WRITE_BOARD16 (0x230024) gives function 9:
// odd, so a write; not below 6, so the board window; (9 % 6) / 2 = 1, so width 2. Renumbering the
// enum breaks this arithmetic.
bool DecodeRegisterCode(uint32_t code, RegisterCode& out) {
    if (code < QXB_IOCTL_READ_PLX8 || code > QXB_IOCTL_WRITE_BOARD32 || code % 4 != 0) return false;
    const uint32_t function = (code - QXB_IOCTL_READ_PLX8) / 4;  // 0 .. 11
    out.read = function % 2 == 0;
    out.bridgeWindow = function < 6;
    out.width = 1u << ((function % 6) / 2);
    return true;
}

// Narrow accesses reach the window's 32-bit registers byte by byte: a read
// takes the bytes from their words, a write changes only its own bytes.
uint32_t ReadWindow(const MappedRegisters& window, uint32_t offset, uint32_t width) {
    if (width == 4 && offset % 4 == 0) return READ_REGISTER_ULONG(window, offset);
    uint32_t value = 0;
    for (uint32_t i = 0; i < width; ++i) {
        const uint32_t at = offset + i;
        const uint32_t word = READ_REGISTER_ULONG(window, at & ~3u);
        // Two bytes read at offset 3 take the top byte of the word at 0 as the low byte and the
        // bottom byte of the word at 4 as the next one.
        value |= ((word >> (8 * (at & 3))) & 0xFFu) << (8 * i);
    }
    return value;
}

void WriteWindow(const MappedRegisters& window, uint32_t offset, uint32_t width, uint32_t value) {
    if (width == 4 && offset % 4 == 0) {
        WRITE_REGISTER_ULONG(window, offset, value);
        return;
    }
    for (uint32_t i = 0; i < width; ++i) {
        const uint32_t at = offset + i;
        const uint32_t shift = 8 * (at & 3);
        // Each byte is a read and a write of the whole register, so a 2-byte write makes two of
        // each, and the other bytes are written back as they were just read.
        uint32_t word = READ_REGISTER_ULONG(window, at & ~3u);
        word = (word & ~(0xFFu << shift)) | (((value >> (8 * i)) & 0xFFu) << shift);
        WRITE_REGISTER_ULONG(window, at & ~3u, word);
    }
}

void PutDescriptor(uint8_t* at, uint32_t pci, uint32_t local, uint32_t count, uint32_t next) {
    const uint32_t words[4] = {pci, local, count, next};
    std::memcpy(at, words, sizeof words);
}

}  // namespace

NTSTATUS QxbRegisterRequest(QxbExtension& ext, Irp& irp) {
    RegisterCode code;
    if (!DecodeRegisterCode(irp.ioControlCode, code)) return STATUS_INVALID_PARAMETER;
    if (irp.inputLength < sizeof(QxbRegAccess) || irp.systemBuffer.size() < sizeof(QxbRegAccess))
        return STATUS_INVALID_PARAMETER;
    if (code.read && irp.outputLength < sizeof(QxbRegAccess)) return STATUS_INVALID_PARAMETER;
    QxbRegAccess access;
    std::memcpy(&access, irp.systemBuffer.data(), sizeof access);
    const MappedRegisters& window = code.bridgeWindow ? ext.bridgeWindow : ext.boardWindow;
    const uint32_t length = code.bridgeWindow ? ext.bridgeLength : ext.boardLength;
    // The sum is made in 64 bits: offset 0xFFFFFFFE with width 4 would wrap to 2 in 32 bits and
    // pass the check.
    if (uint64_t{access.offset} + code.width > length) return STATUS_INVALID_PARAMETER;
    if (!code.read) {
        WriteWindow(window, access.offset, code.width, access.value);
        return STATUS_SUCCESS;
    }
    access.value = ReadWindow(window, access.offset, code.width);
    std::memcpy(irp.systemBuffer.data(), &access, sizeof access);
    irp.information = sizeof access;
    return STATUS_SUCCESS;
}

// Used by create, close and removal. Dropping chainPages lets go of the caller's buffer, and
// QxbStartDma refuses until another build succeeds.
void QxbForgetChain(QxbExtension& ext) {
    std::lock_guard<std::mutex> lock(ext.chainMutex);
    ext.chainValid = false;
    ext.chainPages.reset();
    ext.descriptorCount = 0;
}

NTSTATUS QxbBuildDmaChain(QxbExtension& ext, Irp& irp) {
    // Any build, refused or not, ends the previous chain.
    std::lock_guard<std::mutex> lock(ext.chainMutex);
    // The same steps as QxbForgetChain, written out because chainMutex is already held here and a
    // std::mutex must not be locked twice by one thread.
    ext.chainValid = false;
    ext.chainPages.reset();
    ext.descriptorCount = 0;
    if (irp.inputLength < sizeof(QxbDmaRequest) || irp.systemBuffer.size() < sizeof(QxbDmaRequest))
        return STATUS_INVALID_PARAMETER;
    QxbDmaRequest request;
    std::memcpy(&request, irp.systemBuffer.data(), sizeof request);
    // The end is computed in 64 bits: a board address near the top of the
    // 32-bit range must not wrap past the memory size check.
    if (request.length == 0 || request.buffer == 0 ||
        uint64_t{request.boardAddress} + request.length > ext.memorySize)
        return STATUS_INVALID_PARAMETER;
    std::unique_ptr<Mdl> pages = IoAllocateMdl(request.buffer, request.length);
    if (!pages) return STATUS_INVALID_PARAMETER;
    // Modify access, because the transfer writes into the buffer: a read-only mapping is refused
    // here, before any descriptor is written.
    if (!NT_SUCCESS(MmProbeAndLockPages(*pages, irp.requestorMode, LOCK_OPERATION::IoModifyAccess)))
        return STATUS_ACCESS_VIOLATION;

    uint8_t* chain = ext.commonBuffer->Virtual();
    const auto chainLogical = static_cast<uint32_t>(ext.commonBuffer->Logical());
    uint64_t va = request.buffer;
    uint32_t boardAddress = request.boardAddress;
    uint32_t remaining = request.length;
    uint32_t i = 0;
    while (remaining > 0) {
        // A chain that would leave the common buffer cannot describe the buffer.
        if (i == kMaxDescriptors) return STATUS_INVALID_PARAMETER;
        // MapTransfer gets the whole remainder and cuts run to what is contiguous on the bus. For
        // 8192 bytes starting 100 bytes into a page, with no neighbouring pages, the runs are
        // 3996, 4096 and 100, at board offsets 0, 3996 and 8092.
        uint32_t run = remaining;
        const PHYSICAL_ADDRESS address =
            ext.adapter->MapTransfer(*pages, MapRegisterBase{ext.mapRegisters}, va, run, false);
        if (address == 0 || run == 0) return STATUS_INVALID_PARAMETER;
        const uint32_t next = (chainLogical + (i + 1) * kDescriptorBytes) | kNextDescriptorFlags;
        PutDescriptor(chain + size_t{i} * kDescriptorBytes, static_cast<uint32_t>(address), boardAddress, run, next);
        ++i;
        boardAddress += run;
        va += run;
        remaining -= run;
    }
    // Byte 12 is the descriptor's next word. The loop linked every descriptor to a successor, so
    // the last link is replaced by the end mark; length was checked to be nonzero, so i is at
    // least 1.
    std::memcpy(chain + size_t{i - 1} * kDescriptorBytes + 12, &kLastDescriptorNext, 4);
    ext.chainPages = std::move(pages);
    ext.descriptorCount = i;
    // Set last, so an early return above leaves no chain to start.
    ext.chainValid = true;
    return STATUS_SUCCESS;
}

// Returns once the transfer is started, without waiting for its end. The lock keeps a build from
// rewriting the first descriptor while it is copied into the registers.
NTSTATUS QxbStartDma(QxbExtension& ext) {
    std::lock_guard<std::mutex> lock(ext.chainMutex);
    if (!ext.chainValid) return STATUS_INVALID_PARAMETER;
    uint32_t first[4];
    std::memcpy(first, ext.commonBuffer->Virtual(), sizeof first);
    SetBridge(ext, bridge::kDmaDescriptor, static_cast<uint32_t>(ext.commonBuffer->Logical()) | kNextDescriptorFlags);
    SetBridge(ext, bridge::kDmaPciAddress, first[0]);
    SetBridge(ext, bridge::kDmaLocalAddress, first[1]);
    SetBridge(ext, bridge::kDmaCount, first[2]);
    // The command comes last: the start bit sets off a transfer with whatever addresses and count
    // the registers hold at that moment.
    SetBridge(ext, bridge::kDmaCommand, bridge::kDmaEnable | bridge::kDmaStart);
    return STATUS_SUCCESS;
}

}  // namespace qxb
