#include "platform/writer_identity.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <limits>

#include "platform/record_fields.h"

namespace kdx::staging {

namespace {

constexpr char kMachinePrefix[] = "id:";
constexpr char kHostPrefix[] = "host:";

// The first line of the small text file `path` of the system (files of
// /proc tell no size: what one read gives).
std::string FirstLine(const char* path) {
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(fd, buffer, sizeof buffer)) < 0 && errno == EINTR) {
    }
    ::close(fd);
    if (n <= 0) return {};
    const std::string text(buffer, static_cast<size_t>(n));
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

// When the process `pid` started, in clock ticks since the boot; 0 when
// it is not known.
uint64_t StartTimeOf(pid_t pid) {
    const std::string stat = FirstLine(("/proc/" + std::to_string(pid) + "/stat").c_str());
    // The name in parentheses may hold anything: the fields follow its end.
    const size_t close = stat.rfind(')');
    if (close == std::string::npos) return 0;
    size_t at = close + 1;
    // `at` is the space before the 3rd field; the start time is the 22nd.
    for (int field = 3; field < 22 && at != std::string::npos; ++field) at = stat.find(' ', at + 1);
    if (at == std::string::npos) return 0;
    const size_t end = stat.find(' ', at + 1);
    uint64_t started = 0;
    return ParseDecimal(stat.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1), started)
               ? started
               : 0;
}

}  // namespace

Writer ThisWriter() {
    Writer w;
    w.machine = MachineName();
    w.boot = BootId();
    w.pidNamespace = PidNamespace();
    w.pid = ::getpid();
    w.started = StartTimeOf(::getpid());
    return w;
}

bool WriterMayLive(const Writer& w) {
    // A number no process can have (read from a mark) says nothing of its
    // writer; kill() would take a wrapped one for a process group.
    if (w.machine.empty() || w.boot.empty() || w.pid <= 0 || w.pid > std::numeric_limits<pid_t>::max()) return true;
    const Writer me = ThisWriter();
    // Another machine's writer may live. A writer known by its host name
    // (a machine without an id, or a mark of the earlier form) is this
    // machine's when the name is this host's.
    if (w.machine != me.machine && w.machine != HostName()) return true;
    if (me.boot.empty()) return true;
    if (w.boot != me.boot) return false;
    // The same boot: the process of that number in that namespace, started
    // at that time. A number of another namespace names another process
    // here, or none: its writer may live.
    if (!w.pidNamespace.empty() && w.pidNamespace != me.pidNamespace) return true;
    if (::kill(static_cast<pid_t>(w.pid), 0) != 0 && errno == ESRCH) return false;
    const uint64_t started = StartTimeOf(static_cast<pid_t>(w.pid));
    return started == 0 || started == w.started;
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
