// Which process on which machine wrote a staging folder's mark or holds a
// folder's lock file: where the file system keeps no lock, whether that
// writer still lives is asked of the system. A writer is known by its
// machine (/etc/machine-id; the host name only where the machine has
// none, so a host renamed by DHCP after a reboot still knows its own),
// the boot, the PID namespace it numbers its processes in, and the number
// and start time of its process there.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kdx::staging {

struct Writer {
    // "id:" + the machine id, or "host:" + the host name where the machine
    // has no id. Empty: not known.
    std::string machine;
    std::string boot;
    // The PID namespace the number is of ("pid:[4026531836]"); empty in an
    // earlier form that did not tell it.
    std::string pidNamespace;
    int64_t pid = 0;
    uint64_t started = 0;
    bool operator==(const Writer&) const = default;
};

// This process.
Writer ThisWriter();

// Where a writer ran, as this machine tells it from the writer and the
// time its record was made (seconds since the epoch).
enum class WriterPlace {
    Unknown,   // the record names no writer this machine can place
    ThisBoot,  // this machine, this boot
    // This machine's id and another boot, the record made before this boot
    // began: this machine, an earlier boot.
    EarlierBoot,
    // This machine's id and another boot, the record made since this boot
    // began: another machine with this one's id (a virtual machine made
    // from the same image), which may run.
    CopyOfThisMachine,
    AnotherMachine,
};
WriterPlace PlaceOf(const Writer& w, int64_t madeSeconds);

// When this boot of the machine began, in seconds since the epoch.
int64_t BootBeganSeconds();

// False only when `w`, whose record was made at `madeSeconds` (seconds
// since the epoch), is known to be gone: made on this machine in an
// earlier boot, or in this boot by a process that no longer runs or has
// ended and is not yet reaped, of this PID namespace or, asked from the
// machine's first PID namespace (which sees every process), of another
// one (a container, a sandbox; one that no process is in any more has
// none living). A writer of this PID namespace is looked up in /proc only
// where /proc is this namespace's own; elsewhere it is gone only when no
// process has its number. A writer of another machine (a copy of this one
// with its id among them), of a PID namespace this process cannot look
// into, or of a mark that names none, may live.
bool WriterMayLive(const Writer& w, int64_t madeSeconds);

// The writer as NUL-terminated fields, appended to `text`.
void AppendWriterFields(const Writer& w, std::string& text);
// The writer from the fields at `at`: five of them (machine, boot,
// namespace, number, start time), or four in the earlier form without
// the namespace (`withNamespace` false), whose machine is a host name.
bool WriterFromFields(const std::vector<std::string>& fields, size_t at, bool withNamespace, Writer& w);

}  // namespace kdx::staging
