#include "platform/writer_identity.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <limits>

#include "platform/record_fields.h"
#include "platform/unique_fd.h"

namespace kdx::staging {

namespace {

constexpr char kMachinePrefix[] = "id:";
constexpr char kHostPrefix[] = "host:";

// The whole of the small text file `path` of the system (files of /proc
// tell no size: read until the end); false when it cannot be read.
bool ReadSystemFile(const std::string& path, std::string& text) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    text.clear();
    char block[4096];
    ssize_t got;
    while ((got = ::read(fd, block, sizeof block)) > 0 || (got < 0 && errno == EINTR))
        if (got > 0) text.append(block, static_cast<size_t>(got));
    ::close(fd);
    return got == 0;
}

// The first line of the small text file `path` of the system.
std::string FirstLine(const std::string& path) {
    std::string text;
    if (!ReadSystemFile(path, text)) return {};
    return text.substr(0, text.find('\n'));
}

// This boot of the machine.
std::string BootId() { return FirstLine("/proc/sys/kernel/random/boot_id"); }

std::string HostName() {
    char host[HOST_NAME_MAX + 1] = {};
    return ::gethostname(host, sizeof host - 1) == 0 ? std::string(kHostPrefix) + host : std::string();
}

// This machine: its id, which stays when the host is renamed; the host
// name only on a machine without one.
std::string MachineName() {
    const std::string id = FirstLine("/etc/machine-id");
    return id.empty() ? HostName() : kMachinePrefix + id;
}

// The PID namespace this process numbers processes in.
std::string PidNamespace() {
    char link[128] = {};
    const ssize_t n = ::readlink("/proc/self/ns/pid", link, sizeof link - 1);
    return n > 0 ? std::string(link, static_cast<size_t>(n)) : std::string();
}

// What /proc tells of the process of the entry `entry` ("self", or a
// number): its state, how many threads it runs and when it started, in
// clock ticks since the boot (the same in every PID namespace).
struct ProcessStat {
    char state = 0;
    uint64_t threads = 0;
    uint64_t started = 0;
    // Ended and not yet reaped: a zombie, or one being reaped. A main
    // thread that ended while other threads of its process run shows as a
    // zombie too: its process lives while it has more than that thread.
    bool Ended() const { return (state == 'Z' || state == 'X' || state == 'x') && threads == 1; }
};

// False when the entry cannot be read (the process is gone, or hidden).
bool ReadProcessStat(const std::string& entry, ProcessStat& s) {
    const std::string stat = FirstLine("/proc/" + entry + "/stat");
    // The name in parentheses may hold anything: the fields follow its end.
    const size_t close = stat.rfind(')');
    if (close == std::string::npos) return false;
    // The fields from the 3rd (the state) on.
    std::vector<std::string> fields;
    for (size_t at = close + 1; at < stat.size();) {
        const size_t begin = stat.find_first_not_of(' ', at);
        if (begin == std::string::npos) break;
        const size_t end = stat.find(' ', begin);
        fields.push_back(stat.substr(begin, end == std::string::npos ? std::string::npos : end - begin));
        at = end == std::string::npos ? stat.size() : end;
    }
    constexpr size_t kState = 3, kThreads = 20, kStarted = 22;
    if (fields.size() <= kStarted - kState || fields[0].size() != 1) return false;
    s.state = fields[0][0];
    return ParseDecimal(fields[kThreads - kState], s.threads) && ParseDecimal(fields[kStarted - kState], s.started);
}

// The numbers of the process of the /proc entry `entry` in each PID
// namespace it is in, from the namespace of /proc inward ("NSpid" of its
// status); empty when it has gone or the system does not tell them.
std::vector<std::string> NamespacePids(const std::string& entry) {
    std::string status;
    if (!ReadSystemFile("/proc/" + entry + "/status", status)) return {};
    const size_t line = status.find("\nNSpid:");
    if (line == std::string::npos) return {};
    const size_t end = status.find('\n', line + 1);
    std::vector<std::string> pids;
    std::string number;
    for (size_t i = line + 7; i < (end == std::string::npos ? status.size() : end); ++i) {
        if (status[i] == '\t' || status[i] == ' ') {
            if (!number.empty()) pids.push_back(number);
            number.clear();
        } else {
            number += status[i];
        }
    }
    if (!number.empty()) pids.push_back(number);
    return pids;
}

// True when /proc is of this process's own PID namespace, so /proc/<n>
// is the process numbered n here: it names this process by its own
// number, and by that number alone. A PID namespace made without a /proc
// of its own (unshare -p without a mount of /proc, a sandbox that shares
// the machine's) sees another namespace's processes there.
bool ProcIsThisNamespaces() {
    char self[32] = {};
    const ssize_t n = ::readlink("/proc/self", self, sizeof self - 1);
    if (n <= 0 || std::string(self, static_cast<size_t>(n)) != std::to_string(::getpid())) return false;
    // The numbers from the namespace of /proc inward: one where it is this
    // process's own (a kernel that does not tell them leaves the number).
    return NamespacePids("self").size() <= 1;
}

// The machine's first PID namespace, which sees every process of the
// machine (its number is fixed by the kernel).
constexpr char kFirstPidNamespace[] = "pid:[4026531836]";

// True when this process sees every process of the machine in /proc: it
// is of the first PID namespace, its /proc is of that namespace, and no
// process is hidden from it (hidepid).
bool SeesEveryProcess() {
    if (PidNamespace() != kFirstPidNamespace || !ProcIsThisNamespaces()) return false;
    std::string mounts;
    if (!ReadSystemFile("/proc/self/mounts", mounts)) return false;
    // The line of the /proc mount: "proc /proc proc <options> 0 0".
    for (size_t at = 0; at < mounts.size();) {
        size_t end = mounts.find('\n', at);
        if (end == std::string::npos) end = mounts.size();
        const std::string line = mounts.substr(at, end - at);
        at = end + 1;
        if (line.find(" /proc proc ") == std::string::npos) continue;
        const size_t hide = line.find("hidepid=");
        if (hide != std::string::npos && line.compare(hide, 10, "hidepid=0 ") != 0 &&
            line.compare(hide, 10, "hidepid=0,") != 0 && line.compare(hide, 11, "hidepid=off") != 0)
            return false;
    }
    return true;
}

// False only when the writer `w` of another PID namespace is known to be
// gone: from the machine's first PID namespace, no process of the
// writer's namespace has its number there and its start time (a namespace
// no process is in any more has none). A process whose namespace cannot
// be told leaves the answer open.
bool WriterOfAnotherNamespaceMayLive(const Writer& w) {
    if (w.started == 0 || !SeesEveryProcess()) return true;
    const UniqueFd proc = OpenFolder("/proc");
    if (!proc) return true;
    const std::string number = std::to_string(w.pid);
    bool mayLive = false;
    const bool listed = ForEachFolderEntry(proc.Get(), [&](const dirent& entry) {
        const std::string name = entry.d_name;
        if (mayLive || name.find_first_not_of("0123456789") != std::string::npos) return;
        const std::vector<std::string> pids = NamespacePids(name);
        // Gone meanwhile, or of the first namespace alone.
        if (pids.size() < 2) return;
        char link[128] = {};
        const ssize_t n = ::readlink(("/proc/" + name + "/ns/pid").c_str(), link, sizeof link - 1);
        if (n <= 0) {
            if (errno != ENOENT && errno != ESRCH) mayLive = true;
            return;
        }
        if (std::string(link, static_cast<size_t>(n)) != w.pidNamespace || pids.back() != number) return;
        ProcessStat stat;
        if (!ReadProcessStat(name, stat) || (!stat.Ended() && stat.started == w.started)) mayLive = true;
    });
    return mayLive || !listed;
}

}  // namespace

Writer ThisWriter() {
    Writer w;
    w.machine = MachineName();
    w.boot = BootId();
    w.pidNamespace = PidNamespace();
    w.pid = ::getpid();
    // Through "self": where the process's /proc is of another namespace
    // than its own, its number names another process there.
    ProcessStat self;
    if (ReadProcessStat("self", self)) w.started = self.started;
    return w;
}

int64_t BootBeganSeconds() {
    timespec now {}, sinceBoot {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    ::clock_gettime(CLOCK_BOOTTIME, &sinceBoot);
    int64_t seconds = static_cast<int64_t>(now.tv_sec) - sinceBoot.tv_sec;
    if (now.tv_nsec < sinceBoot.tv_nsec) --seconds;
    return seconds;
}

WriterPlace PlaceOf(const Writer& w, int64_t madeSeconds) {
    if (w.machine.empty() || w.boot.empty()) return WriterPlace::Unknown;
    // A writer known by its host name (a machine without an id, or a mark
    // of the earlier form) is this machine's when the name is this host's.
    if (w.machine != MachineName() && w.machine != HostName()) return WriterPlace::AnotherMachine;
    const std::string boot = BootId();
    if (boot.empty()) return WriterPlace::Unknown;
    if (w.boot == boot) return WriterPlace::ThisBoot;
    // Made before this boot began: in an earlier one. Made since, by
    // another boot: a machine that has this one's id, not this machine.
    // (Seconds: a record made within this boot's first second is never
    // taken for an earlier one's.)
    return madeSeconds < BootBeganSeconds() ? WriterPlace::EarlierBoot : WriterPlace::CopyOfThisMachine;
}

bool WriterMayLive(const Writer& w, int64_t madeSeconds) {
    // A number no process can have (read from a mark) says nothing of its
    // writer; kill() would take a wrapped one for a process group.
    if (w.pid <= 0 || w.pid > std::numeric_limits<pid_t>::max()) return true;
    switch (PlaceOf(w, madeSeconds)) {
        case WriterPlace::EarlierBoot:
            return false;
        case WriterPlace::ThisBoot:
            break;
        default:
            return true;
    }
    // The same boot: the process of that number in that namespace, started
    // at that time. A number of another namespace names another process
    // here, or none: only from the first namespace, which sees them all,
    // is such a writer known gone.
    if (!w.pidNamespace.empty() && w.pidNamespace != PidNamespace()) return WriterOfAnotherNamespaceMayLive(w);
    if (::kill(static_cast<pid_t>(w.pid), 0) != 0 && errno == ESRCH) return false;
    // A process has that number. Only where /proc is this namespace's does
    // /proc tell whether it is the writer; elsewhere it may be.
    ProcessStat stat;
    if (!ProcIsThisNamespaces() || !ReadProcessStat(std::to_string(w.pid), stat)) return true;
    if (stat.Ended()) return false;
    // A writer that could not tell its own start time may be any process
    // of its number.
    return w.started == 0 || stat.started == w.started;
}

void AppendWriterFields(const Writer& w, std::string& text) {
    text += w.machine + '\0' + w.boot + '\0' + w.pidNamespace + '\0' + DecimalText(w.pid) + '\0' +
            DecimalText(w.started) + '\0';
}

bool WriterFromFields(const std::vector<std::string>& fields, size_t at, bool withNamespace, Writer& w) {
    const size_t count = withNamespace ? 5 : 4;
    if (at > fields.size() || fields.size() - at < count) return false;
    Writer read;
    // The earlier form named the machine by its host name alone.
    if (!fields[at].empty()) read.machine = withNamespace ? fields[at] : kHostPrefix + fields[at];
    read.boot = fields[at + 1];
    size_t next = at + 2;
    if (withNamespace) read.pidNamespace = fields[next++];
    if (!ParseDecimal(fields[next], read.pid) || !ParseDecimal(fields[next + 1], read.started)) return false;
    w = read;
    return true;
}

}  // namespace kdx::staging
