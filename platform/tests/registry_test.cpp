#include <gtest/gtest.h>

#include "platform/folder_lock.h"
#include "platform/registry.h"
#include "tests/support/full_disk.h"
#include "tests/support/lock_waiters.h"
#include "tests/support/program_as_user.h"
#include "tests/support/refused_flock.h"
#include "tests/support/told_command.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;

namespace {

constexpr const char* kKdxGeneral = "Software\\Talvern\\KDX\\General";

// A user and group of no account on the machine, for files kept by another
// user than the one that runs the test (root).
constexpr uid_t kUser = 4242;
constexpr gid_t kGroup = 4343;

// The program stands in for rename: a forked writer is killed just before
// it renames its temporary file over a file so named. (And for flock:
// tests/support/refused_flock.h.)
const char* g_killBeforeRenameTo = nullptr;

}  // namespace


extern "C" int rename(const char* from, const char* to) noexcept {
    static const auto real = reinterpret_cast<int (*)(const char*, const char*)>(::dlsym(RTLD_NEXT, "rename"));
    const std::string_view name(to);
    if (g_killBeforeRenameTo && name.ends_with(g_killBeforeRenameTo)) ::raise(SIGKILL);
    return real(from, to);
}

namespace {

// The name of the user the test runs as, as the system names it; its
// number where it has no name.
std::string OwnUserName() {
    const passwd* entry = ::getpwuid(::geteuid());
    return entry && entry->pw_name ? entry->pw_name : "uid " + std::to_string(::geteuid());
}

std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteFile(const fs::path& p, const std::string& text) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << text;
}

// Every test gets its own registry folder; nothing touches the user's own.
class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "kdx-registry-XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
        ::setenv("KDX_REGISTRY_DIR", dir_.c_str(), 1);
    }
    void TearDown() override {
        ::setenv("KDX_REGISTRY_DIR", (dir_ / "gone").c_str(), 1);
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    // Makes the store read the files again, as a fresh process would: the
    // store follows KDX_REGISTRY_DIR, so pointing it away and back reloads.
    void Reload() {
        ::setenv("KDX_REGISTRY_DIR", (dir_ / "elsewhere").c_str(), 1);
        RegQueryValueExA(HKEY_CURRENT_USER, "", nullptr, nullptr, nullptr, nullptr);
        RegQueryValueExA(HKEY_LOCAL_MACHINE, "", nullptr, nullptr, nullptr, nullptr);
        ::setenv("KDX_REGISTRY_DIR", dir_.c_str(), 1);
    }

    fs::path HkcuFile() const { return dir_ / "HKEY_CURRENT_USER.reg"; }
    fs::path HklmFile() const { return dir_ / "HKEY_LOCAL_MACHINE.reg"; }

    // How the helper program runs: as another user (root drops to it in
    // the child), with a registry folder of its own, and with other
    // variables of its environment given ("NAME=value") or taken away
    // ("NAME").
    struct ToolRun {
        std::optional<uid_t> user;
        gid_t group = 0;
        fs::path registry;
        std::vector<std::string> environment = {};
    };

    static std::string ToolPath() {
        return (fs::read_symlink("/proc/self/exe").parent_path() / "platform_registry_tool").string();
    }
    // Why the user cannot be made to run the helper program; empty when
    // it can.
    static std::string UserCannotRunTool() {
        const kdx::test::ProgramAsUser tool(ToolPath(), kUser, kGroup);
        return tool.Reason();
    }

    // Runs the helper program with the given arguments; returns its exit code
    // and puts what it printed in *out.
    int RunTool(const std::vector<std::string>& args, std::string* out = nullptr) {
        return RunToolAs(ToolRun(), args, out);
    }
    int RunToolAs(const ToolRun& run, const std::vector<std::string>& args, std::string* out = nullptr) {
        // Everything the child needs is made before the fork: other threads
        // may hold the allocator's lock at that moment.
        std::string path = ToolPath();
        std::optional<kdx::test::ProgramAsUser> asUser;
        if (run.user) {
            asUser.emplace(path, *run.user, run.group);
            if (!asUser->Usable()) {
                ADD_FAILURE() << asUser->Reason();
                return -1;
            }
            path = asUser->Path();
        }
        std::vector<std::string> copy = args;
        std::vector<char*> argv;
        argv.push_back(path.data());
        for (std::string& a : copy) argv.push_back(a.data());
        argv.push_back(nullptr);
        std::vector<std::string> given = run.environment;
        if (!run.registry.empty()) given.push_back("KDX_REGISTRY_DIR=" + run.registry.string());
        const auto givenName = [&](const std::string& variable) {
            const std::string name = variable.substr(0, variable.find('='));
            for (const std::string& g : given)
                if (g.substr(0, g.find('=')) == name) return true;
            return false;
        };
        std::vector<std::string> environment;
        for (char** e = environ; *e; ++e)
            if (!givenName(*e)) environment.emplace_back(*e);
        for (const std::string& g : given)
            if (g.find('=') != std::string::npos) environment.push_back(g);
        std::vector<char*> envp;
        for (std::string& e : environment) envp.push_back(e.data());
        envp.push_back(nullptr);
        int pipefd[2];
        if (::pipe2(pipefd, O_CLOEXEC) != 0) return -1;
        pid_t pid = ::fork();
        if (pid == 0) {
            ::dup2(pipefd[1], 1);
            if (asUser && !asUser->BecomeUser()) ::_exit(126);
            ::execve(path.c_str(), argv.data(), envp.data());
            ::_exit(127);
        }
        ::close(pipefd[1]);
        std::string text;
        char buf[256];
        ssize_t n;
        while ((n = ::read(pipefd[0], buf, sizeof buf)) > 0) text.append(buf, static_cast<size_t>(n));
        ::close(pipefd[0]);
        int status = 0;
        ::waitpid(pid, &status, 0);
        if (out) *out = text;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    fs::path dir_;
};

HKEY CreateKey(HKEY parent, const char* path, DWORD* disposition = nullptr) {
    HKEY h = nullptr;
    EXPECT_EQ(RegCreateKeyExA(parent, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                              &h, disposition),
              ERROR_SUCCESS);
    return h;
}

LSTATUS SetDword(HKEY key, const char* name, DWORD value) {
    return RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
}

TEST_F(RegistryTest, EveryTypeSurvivesTheFile) {
    std::vector<uint8_t> logfont(60);
    for (size_t i = 0; i < logfont.size(); ++i) logfont[i] = static_cast<uint8_t>(i * 7);
    std::vector<uint8_t> allBytes(256);
    for (size_t i = 0; i < allBytes.size(); ++i) allBytes[i] = static_cast<uint8_t>(i);
    const std::string tricky = "C:\\data\\\"shot\" 1\nline2\ttab\x01 caf\xe9";
    {
        kdx::RegKey key = kdx::RegKey::Create(HKEY_CURRENT_USER, kKdxGeneral);
        ASSERT_TRUE(key);
        EXPECT_TRUE(key.SetDword("Name", 1));
        EXPECT_TRUE(key.SetDword("Max", 0xFFFFFFFFu));
        EXPECT_TRUE(key.SetString("Text", tricky));
        EXPECT_TRUE(key.SetString("Empty", ""));
        EXPECT_TRUE(key.SetString("", "default value"));
        EXPECT_TRUE(key.SetString("Odd \"name\" \\ = [x]", "v"));
        EXPECT_TRUE(key.SetBinary("Blob", std::vector<uint8_t>{1, 2}));
        EXPECT_TRUE(key.SetBinary("NoBytes", nullptr, 0));
        EXPECT_TRUE(key.SetBinary("lfTextEmbeddingFont", logfont));
        EXPECT_TRUE(key.SetBinary("All", allBytes));
        const BYTE multi[] = {'a', 0, 'b', 0, 0};
        EXPECT_EQ(RegSetValueExA(key.Handle(), "Multi", 0, REG_MULTI_SZ, multi, sizeof multi), ERROR_SUCCESS);
        EXPECT_EQ(RegSetValueExA(key.Handle(), "Expand", 0, REG_EXPAND_SZ,
                                 reinterpret_cast<const BYTE*>("%HOME%\\x"), 9),
                  ERROR_SUCCESS);
    }
    std::string text = ReadFile(HkcuFile());
    EXPECT_EQ(text.rfind("REGEDIT4\n", 0), 0u);
    EXPECT_NE(text.find("[HKEY_CURRENT_USER\\Software\\Talvern\\KDX\\General]\n"), std::string::npos);
    EXPECT_NE(text.find("\n\"Name\"=dword:00000001\n"), std::string::npos);
    EXPECT_NE(text.find("\n\"Blob\"=hex:01,02\n"), std::string::npos);
    EXPECT_NE(text.find("\n@=\"default value\"\n"), std::string::npos);

    Reload();
    kdx::RegKey key = kdx::RegKey::Open(HKEY_CURRENT_USER, kKdxGeneral);
    ASSERT_TRUE(key);
    EXPECT_EQ(key.GetDword("Name"), 1u);
    EXPECT_EQ(key.GetDword("Max"), 0xFFFFFFFFu);
    EXPECT_EQ(key.GetString("Text"), tricky);
    EXPECT_EQ(key.GetString("Empty"), "");
    EXPECT_EQ(key.GetString(""), "default value");
    EXPECT_EQ(key.GetString("Odd \"name\" \\ = [x]"), "v");
    EXPECT_EQ(key.GetBinary("Blob"), (std::vector<uint8_t>{1, 2}));
    EXPECT_EQ(key.GetBinary("NoBytes"), std::vector<uint8_t>{});
    EXPECT_EQ(key.GetBinary("lfTextEmbeddingFont"), logfont);
    EXPECT_EQ(key.GetBinary("All"), allBytes);
    EXPECT_EQ(key.GetString("Expand"), "%HOME%\\x");
    DWORD type = 0, size = 16;
    BYTE buf[16] = {};
    EXPECT_EQ(RegQueryValueExA(key.Handle(), "Multi", nullptr, &type, buf, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_MULTI_SZ);
    ASSERT_EQ(size, 5u);
    EXPECT_EQ(std::memcmp(buf, "a\0b\0\0", 5), 0);
    // Value order is kept through the file.
    EXPECT_EQ(key.ValueNames().front(), "Name");
}

TEST_F(RegistryTest, KeyAndValueNamesIgnoreCase) {
    DWORD disposition = 0;
    HKEY a = CreateKey(HKEY_CURRENT_USER, "SOFTWARE\\TALVERN\\KDX\\DINTNET", &disposition);
    EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
    EXPECT_EQ(SetDword(a, "PacketSize", 1500), ERROR_SUCCESS);

    HKEY b = CreateKey(HKEY_CURRENT_USER, "Software\\Talvern\\KDX\\DintNet", &disposition);
    EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
    DWORD value = 0, size = sizeof value, type = 0;
    EXPECT_EQ(RegQueryValueExA(b, "packetsize", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(type, REG_DWORD);
    EXPECT_EQ(value, 1500u);
    // Setting under another spelling replaces the value and keeps the first spelling.
    EXPECT_EQ(SetDword(b, "PACKETSIZE", 9000), ERROR_SUCCESS);
    EXPECT_EQ(kdx::RegKey::Open(HKEY_CURRENT_USER, "software\\talvern").SubKeyNames(),
              std::vector<std::string>{"KDX"});
    Reload();
    kdx::RegKey key = kdx::RegKey::Open(HKEY_CURRENT_USER, "sOfTwArE\\tAlVeRn\\kdx\\DINTNET");
    EXPECT_EQ(key.ValueNames(), std::vector<std::string>{"PacketSize"});
    EXPECT_EQ(key.GetDword("packetSIZE"), 9000u);
    EXPECT_EQ(kdx::RegKey::Open(HKEY_CURRENT_USER, "").SubKeyNames(), std::vector<std::string>{"SOFTWARE"});
    RegCloseKey(a);
    RegCloseKey(b);
}

TEST_F(RegistryTest, QueryTellsSizesMissingValuesAndShortBuffers) {
    HKEY key = CreateKey(HKEY_CURRENT_USER, "Software\\Talvern\\Qlox1394\\cam0");
    EXPECT_EQ(SetDword(key, "Zero", 0), ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueExA(key, "Head", 0, REG_SZ, reinterpret_cast<const BYTE*>("HEAD-1"), 7),
              ERROR_SUCCESS);

    // A missing value: not found, outputs untouched.
    DWORD type = 77, size = 4, value = 0xABCD;
    EXPECT_EQ(RegQueryValueExA(key, "Missing", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size),
              ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(type, 77u);
    EXPECT_EQ(value, 0xABCDu);
    // A present zero is told apart from a missing value.
    kdx::RegKey k = kdx::RegKey::Open(HKEY_CURRENT_USER, "Software\\Talvern\\Qlox1394\\cam0");
    EXPECT_EQ(k.GetDword("Zero"), 0u);
    EXPECT_EQ(k.GetDword("Missing"), std::nullopt);
    EXPECT_TRUE(k.HasValue("Zero"));
    EXPECT_FALSE(k.HasValue("Missing"));
    EXPECT_EQ(k.GetDword("Head"), std::nullopt);  // present, but not a number
    EXPECT_EQ(k.GetString("Zero"), std::nullopt);

    // Size query without a buffer; strings count their zero.
    size = 0;
    EXPECT_EQ(RegQueryValueExA(key, "Head", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_SZ);
    EXPECT_EQ(size, 7u);

    struct Case {
        DWORD bufferSize;
        LSTATUS expected;
        DWORD sizeAfter;
    };
    for (const Case& c : {Case{0, ERROR_MORE_DATA, 7}, Case{6, ERROR_MORE_DATA, 7},
                          Case{7, ERROR_SUCCESS, 7}, Case{32, ERROR_SUCCESS, 7}}) {
        char text[32];
        std::memset(text, 'x', sizeof text);
        size = c.bufferSize;
        EXPECT_EQ(RegQueryValueExA(key, "Head", nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size),
                  c.expected)
            << "buffer " << c.bufferSize;
        EXPECT_EQ(size, c.sizeAfter);
        if (c.expected == ERROR_SUCCESS) {
            EXPECT_STREQ(text, "HEAD-1");
        } else {
            EXPECT_EQ(text[0], 'x') << "a short buffer is not written";
        }
    }
    // A string stored without its zero still comes back terminated.
    EXPECT_EQ(RegSetValueExA(key, "Unit", 0, REG_SZ, reinterpret_cast<const BYTE*>("Vxyz"), 1),
              ERROR_SUCCESS);
    char unit[4] = {'q', 'q', 'q', 'q'};
    size = sizeof unit;
    EXPECT_EQ(RegQueryValueExA(key, "Unit", nullptr, nullptr, reinterpret_cast<BYTE*>(unit), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(size, 2u);
    EXPECT_STREQ(unit, "V");

    // Bad arguments.
    const uint64_t wide = 5;
    EXPECT_EQ(RegSetValueExA(key, "Wide", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&wide), sizeof wide),
              ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegSetValueExA(key, "Null", 0, REG_BINARY, nullptr, 4), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegQueryValueExA(key, "Zero", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), nullptr),
              ERROR_INVALID_PARAMETER);
    std::vector<uint8_t> huge(KDX_REG_MAX_VALUE_SIZE + 1);
    EXPECT_EQ(RegSetValueExA(key, "Huge", 0, REG_BINARY, huge.data(), static_cast<DWORD>(huge.size())),
              ERROR_INVALID_PARAMETER);
    EXPECT_FALSE(k.HasValue("Wide"));
    RegCloseKey(key);
}

TEST_F(RegistryTest, DeleteAndEnumerate) {
    HKEY root = CreateKey(HKEY_CURRENT_USER, "Software\\Talvern\\QloxPci2");
    for (const char* name : {"cam1", "Cam0", "cam10\\PartitionInfo00", "cam10\\PartitionInfo01"}) {
        RegCloseKey(CreateKey(root, name));
    }
    EXPECT_EQ(SetDword(root, "b", 2), ERROR_SUCCESS);
    EXPECT_EQ(SetDword(root, "a", 1), ERROR_SUCCESS);

    // Sub-keys come in order of their names without case.
    std::vector<std::string> names;
    char name[64];
    DWORD cch = sizeof name;
    for (DWORD i = 0; (cch = sizeof name, RegEnumKeyExA(root, i, name, &cch, nullptr, nullptr, nullptr,
                                                         nullptr)) == ERROR_SUCCESS;
         ++i) {
        EXPECT_EQ(cch, std::strlen(name));
        names.push_back(name);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Cam0", "cam1", "cam10"}));
    cch = 4;  // "Cam0" and its zero do not fit in 4
    EXPECT_EQ(RegEnumKeyExA(root, 0, name, &cch, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
    cch = sizeof name;
    EXPECT_EQ(RegEnumKeyExA(root, 3, name, &cch, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);

    // Values come in the order they were first set, with their data.
    DWORD type = 0, value = 0, size = sizeof value;
    cch = sizeof name;
    EXPECT_EQ(RegEnumValueA(root, 0, name, &cch, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size),
              ERROR_SUCCESS);
    EXPECT_STREQ(name, "b");
    EXPECT_EQ(value, 2u);
    EXPECT_EQ(type, REG_DWORD);
    cch = sizeof name;
    EXPECT_EQ(RegEnumValueA(root, 2, name, &cch, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);

    // Values.
    EXPECT_EQ(RegDeleteValueA(root, "B"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteValueA(root, "b"), ERROR_FILE_NOT_FOUND);
    // Keys: a key with sub-keys is refused, a leaf goes, a tree goes whole.
    HKEY cam10 = nullptr;
    ASSERT_EQ(RegOpenKeyExA(root, "CAM10", 0, KEY_ALL_ACCESS, &cam10), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteKeyA(root, "cam10"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegDeleteKeyA(root, "cam10\\partitioninfo00"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteKeyA(root, "cam10\\partitioninfo00"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegDeleteKeyA(root, ""), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegDeleteTreeA(root, "cam10"), ERROR_SUCCESS);
    // A handle to a deleted key answers so, and closes cleanly.
    EXPECT_EQ(SetDword(cam10, "x", 1), ERROR_KEY_DELETED);
    EXPECT_EQ(RegQueryValueExA(cam10, "x", nullptr, nullptr, nullptr, nullptr), ERROR_KEY_DELETED);
    EXPECT_EQ(RegCloseKey(cam10), ERROR_SUCCESS);

    Reload();
    kdx::RegKey key = kdx::RegKey::Open(HKEY_CURRENT_USER, "Software\\Talvern\\QloxPci2");
    EXPECT_EQ(key.SubKeyNames(), (std::vector<std::string>{"Cam0", "cam1"}));
    EXPECT_EQ(key.ValueNames(), std::vector<std::string>{"a"});
    // Emptying a key keeps the key itself.
    EXPECT_EQ(RegDeleteTreeA(root, nullptr), ERROR_SUCCESS);
    EXPECT_TRUE(key.SubKeyNames().empty());
    EXPECT_TRUE(key.ValueNames().empty());
    EXPECT_TRUE(kdx::RegKey::Open(HKEY_CURRENT_USER, "Software\\Talvern\\QloxPci2"));
    RegCloseKey(root);
}

TEST_F(RegistryTest, HandlesAndAccessRights) {
    HKEY none = nullptr;
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Missing", 0, KEY_READ, &none), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(none, nullptr);
    RegCloseKey(CreateKey(HKEY_CURRENT_USER, "Software\\Talvern"));

    // Key names and paths beyond what a key may be.
    std::string deep;
    for (int i = 0; i < 511; ++i) deep += "k\\";
    for (const std::string& bad : {deep, std::string(256, 'n'), std::string("Bad\nName")}) {
        HKEY h = nullptr;
        EXPECT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, ("Software\\Talvern\\" + bad).c_str(), 0, nullptr, 0,
                                  KEY_ALL_ACCESS, nullptr, &h, nullptr),
                  ERROR_INVALID_PARAMETER)
            << bad.substr(0, 20);
        EXPECT_EQ(h, nullptr);
    }

    HKEY readOnly = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Talvern", 0, KEY_READ, &readOnly), ERROR_SUCCESS);
    EXPECT_EQ(SetDword(readOnly, "x", 1), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegDeleteValueA(readOnly, "x"), ERROR_ACCESS_DENIED);
    HKEY child = nullptr;
    EXPECT_EQ(RegCreateKeyExA(readOnly, "New", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &child, nullptr),
              ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegCloseKey(readOnly), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(readOnly), ERROR_INVALID_HANDLE);
    EXPECT_EQ(SetDword(readOnly, "x", 1), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegCloseKey(nullptr), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegCloseKey(HKEY_CURRENT_USER), ERROR_SUCCESS);

    // The RAII key closes its handle, also when moved from.
    HKEY raw = nullptr;
    {
        kdx::RegKey a = kdx::RegKey::Create(HKEY_CURRENT_USER, "Software\\Talvern\\KDX");
        raw = a.Handle();
        kdx::RegKey b = std::move(a);
        EXPECT_FALSE(a.IsOpen());
        EXPECT_TRUE(b.SetRecord("Area", RECT{1, 2, 3, 4}));
        auto area = b.GetRecord<RECT>("Area");
        ASSERT_TRUE(area);
        EXPECT_EQ(area->bottom, 4);
        EXPECT_EQ(b.GetRecord<POINT>("Area"), std::nullopt);  // 16 bytes are not a POINT
    }
    EXPECT_EQ(RegCloseKey(raw), ERROR_INVALID_HANDLE);
    kdx::RegKey missing = kdx::RegKey::Open(HKEY_CURRENT_USER, "Software\\Nope");
    EXPECT_FALSE(missing);
    EXPECT_EQ(missing.Status(), ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(missing.SetDword("x", 1));
}

TEST_F(RegistryTest, LocalMachineIsReadOnly) {
    // Prepared by hand, with CR LF line ends as a Windows export has them.
    const std::string machine =
        "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Talvern\\Kdx\\Special\\AutoDownload]\r\n"
        "\"PCI-Series\"=dword:00000001\r\n\"Other\"=dword:00000000\r\n";
    fs::create_directories(dir_);
    WriteFile(HklmFile(), machine);

    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Talvern\\Kdx\\Special\\AutoDownload", 0, KEY_READ,
                            &key),
              ERROR_SUCCESS);
    DWORD value = 7, size = sizeof value;
    EXPECT_EQ(RegQueryValueExA(key, "PCI-Series", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(value, 1u);
    RegCloseKey(key);

    // Even a key opened with all access cannot change the machine's tree.
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "software\\talvern\\kdx\\special\\autodownload", 0,
                            KEY_ALL_ACCESS, &key),
              ERROR_SUCCESS);
    EXPECT_EQ(SetDword(key, "Other", 1), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegDeleteValueA(key, "Other"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegDeleteTreeA(key, nullptr), ERROR_ACCESS_DENIED);
    RegCloseKey(key);
    HKEY created = nullptr;
    DWORD disposition = 0;
    EXPECT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Talvern\\New", 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &created, &disposition),
              ERROR_ACCESS_DENIED);
    // Creating a key that exists only opens it.
    EXPECT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Talvern", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &created, &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
    EXPECT_EQ(RegDeleteKeyA(created, "Kdx\\Special\\AutoDownload"), ERROR_ACCESS_DENIED);
    RegCloseKey(created);
    EXPECT_EQ(SetDword(HKEY_LOCAL_MACHINE, "x", 1), ERROR_ACCESS_DENIED);

    EXPECT_EQ(ReadFile(HklmFile()), machine);
    EXPECT_FALSE(fs::exists(HkcuFile()));
}

TEST_F(RegistryTest, WritesReplaceTheFileWhole) {
    kdx::RegKey key = kdx::RegKey::Create(HKEY_CURRENT_USER, kKdxGeneral);
    for (uint32_t i = 0; i < 20; ++i) ASSERT_TRUE(key.SetDword("Value" + std::to_string(i), i));
    ASSERT_TRUE(key.Flush());

    // Only the file is left: no temporary file, no lock file (the lock is
    // the folder's).
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(dir_)) files.push_back(entry.path().filename().string());
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"HKEY_CURRENT_USER.reg"}));

    // Another process reads the file and finds every value.
    std::string out;
    EXPECT_EQ(RunTool({"get", kKdxGeneral, "Value19"}, &out), 0);
    EXPECT_EQ(out, "dword:19\n");

    // When the file cannot be written the change is refused, not kept.
    ::setenv("KDX_REGISTRY_DIR", (HkcuFile() / "sub").c_str(), 1);  // a folder below a file
    kdx::RegKey other = kdx::RegKey::Create(HKEY_CURRENT_USER, "Software");
    EXPECT_FALSE(other);
    EXPECT_EQ(other.Status(), ERROR_CANTWRITE);
    EXPECT_EQ(SetDword(HKEY_CURRENT_USER, "Top", 1), ERROR_CANTWRITE);
    EXPECT_EQ(RegQueryValueExA(HKEY_CURRENT_USER, "Top", nullptr, nullptr, nullptr, nullptr),
              ERROR_FILE_NOT_FOUND);
    ::setenv("KDX_REGISTRY_DIR", dir_.c_str(), 1);
    EXPECT_EQ(key.GetDword("Value0"), 0u);
}

TEST_F(RegistryTest, AFileThatCannotBeReadIsNeverReplaced) {
    fs::create_directories(HkcuFile());  // something that is not a registry file
    ::testing::internal::CaptureStderr();
    for (int i = 0; i < 3; ++i) {
        kdx::RegKey key = kdx::RegKey::Create(HKEY_CURRENT_USER, kKdxGeneral);
        EXPECT_FALSE(key);
        EXPECT_EQ(key.Status(), ERROR_ACCESS_DENIED);
        EXPECT_EQ(SetDword(HKEY_CURRENT_USER, "Top", 1), ERROR_ACCESS_DENIED);
    }
    std::string warnings = ::testing::internal::GetCapturedStderr();
    ASSERT_NE(warnings.find("not a regular file"), std::string::npos);
    EXPECT_EQ(warnings.find("not a regular file"), warnings.rfind("not a regular file")) << "warned once";
    EXPECT_TRUE(fs::is_directory(HkcuFile()));
}

// What stands at a path, for telling whether a refused write left it alone.
struct Place {
    fs::file_type type = fs::file_type::none;
    fs::path link;
    std::string bytes;
    fs::perms perms = fs::perms::none;
    bool operator==(const Place&) const = default;
};

Place Look(const fs::path& path) {
    Place place;
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(path, ec);
    place.type = status.type();
    place.perms = status.permissions();
    if (place.type == fs::file_type::symlink) place.link = fs::read_symlink(path, ec);
    if (place.type == fs::file_type::regular) place.bytes = ReadFile(path);
    return place;
}

// Temporary files and lock files left in a folder.
std::vector<std::string> WritersLeftIn(const fs::path& folder) {
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.ends_with(".tmp") || name.ends_with(".lock")) left.push_back(name);
    }
    return left;
}

// The settings file as users keep it. A link (into a dotfiles folder, a
// chain of relative links) is followed: the file it names is replaced in
// its own folder with its mode kept, the link stays, and another process
// reads the value through it; a link to a file not there yet makes the file
// where its folder is. A file without write permission for its owner
// (whatever the group may do), a link to one, a link into a folder that is
// not there and a folder in the file's place are refused with their cause
// and left as they were, whoever runs the test: root could open the
// read-only file, so its mode is what is looked at.
TEST_F(RegistryTest, TheFileAsUsersKeepItIsWrittenThroughLinksOrLeftAlone) {
    const std::string before = "REGEDIT4\n\n[HKEY_CURRENT_USER]\n\"Old\"=dword:00000001\n";
    const auto file = [&](const fs::path& path, fs::perms mode) {
        fs::create_directories(path.parent_path());
        WriteFile(path, before);
        fs::permissions(path, mode, fs::perm_options::replace);
    };
    const fs::perms rw_r = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
    const fs::perms readOnly = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
    struct Case {
        const char* what;
        // Makes the settings file's place in the registry folder; answers
        // the file a write lands in (for a refused write, what it must
        // leave alone besides the settings file's own name).
        std::function<fs::path(const fs::path& dir)> prepare;
        const char* refusal;  // the cause of a refused write; null when it is written
    };
    const Case cases[] = {
        {"a link into a dotfiles folder",
         [&](const fs::path& dir) {
             file(dir / "dotfiles" / "kdx.reg", rw_r);
             fs::create_symlink(dir / "dotfiles" / "kdx.reg", dir / "HKEY_CURRENT_USER.reg");
             return dir / "dotfiles" / "kdx.reg";
         },
         nullptr},
        {"a chain of relative links",
         [&](const fs::path& dir) {
             file(dir / "dotfiles" / "real" / "settings.reg", rw_r);
             fs::create_symlink("real/settings.reg", dir / "dotfiles" / "kdx.reg");
             fs::create_symlink("dotfiles/kdx.reg", dir / "HKEY_CURRENT_USER.reg");
             return dir / "dotfiles" / "real" / "settings.reg";
         },
         nullptr},
        {"a link to a file not there yet",
         [&](const fs::path& dir) {
             fs::create_directories(dir / "dotfiles");
             fs::create_symlink(dir / "dotfiles" / "kdx.reg", dir / "HKEY_CURRENT_USER.reg");
             return dir / "dotfiles" / "kdx.reg";
         },
         nullptr},
        {"a read-only file",
         [&](const fs::path& dir) {
             file(dir / "HKEY_CURRENT_USER.reg", readOnly);
             return dir / "HKEY_CURRENT_USER.reg";
         },
         "the settings file is read-only"},
        {"a file its group may write but not its owner",
         [&](const fs::path& dir) {
             file(dir / "HKEY_CURRENT_USER.reg", readOnly | fs::perms::group_write);
             return dir / "HKEY_CURRENT_USER.reg";
         },
         "the settings file is read-only"},
        {"a link to a read-only file",
         [&](const fs::path& dir) {
             file(dir / "dotfiles" / "kdx.reg", readOnly);
             fs::create_symlink(dir / "dotfiles" / "kdx.reg", dir / "HKEY_CURRENT_USER.reg");
             return dir / "dotfiles" / "kdx.reg";
         },
         "the settings file is read-only"},
        {"a link into a folder that is not there",
         [&](const fs::path& dir) {
             fs::create_symlink(dir / "gone" / "kdx.reg", dir / "HKEY_CURRENT_USER.reg");
             return dir / "gone";
         },
         "the settings file's link leads into a folder that is not there"},
        {"a folder in the file's place",
         [&](const fs::path& dir) {
             fs::create_directories(dir / "HKEY_CURRENT_USER.reg" / "inside");
             return dir / "HKEY_CURRENT_USER.reg" / "inside";
         },
         "a folder stands in the settings file's place"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        const fs::path landing = c.prepare(dir_);
        const Place name = Look(HkcuFile());
        const Place other = Look(landing);
        Reload();
        ::testing::internal::CaptureStderr();
        const uint64_t refusedBefore = kdx::RegistryRefusedWritesOf(HKEY_CURRENT_USER).count;
        const LSTATUS status = SetDword(HKEY_CURRENT_USER, "New", 7);
        const kdx::RegistryRefusedWrites refused = kdx::RegistryRefusedWritesOf(HKEY_CURRENT_USER);
        const std::string warnings = ::testing::internal::GetCapturedStderr();
        std::string out;
        ASSERT_EQ(RunTool({"get", "", "New"}, &out), 0);
        if (!c.refusal) {
            EXPECT_EQ(status, ERROR_SUCCESS) << warnings;
            EXPECT_EQ(refused.count, refusedBefore);
            EXPECT_EQ(Look(HkcuFile()), name) << "the link stays as it was";
            const std::string text = ReadFile(landing);
            EXPECT_NE(text.find("\"New\"=dword:00000007"), std::string::npos) << text;
            if (other.type == fs::file_type::regular) {
                EXPECT_NE(text.find("\"Old\"=dword:00000001"), std::string::npos) << text;
                EXPECT_EQ(fs::status(landing).permissions(), other.perms) << "the file keeps its mode";
            }
            EXPECT_EQ(out, "dword:7\n") << "another process reads it through the link";
            EXPECT_EQ(WritersLeftIn(landing.parent_path()), std::vector<std::string>{})
                << "no temporary or lock file left beside the file the link names";
        } else {
            EXPECT_NE(status, ERROR_SUCCESS);
            EXPECT_EQ(refused.count, refusedBefore + 1);
            EXPECT_EQ(refused.last.cause, c.refusal);
            EXPECT_EQ(refused.last.file, HkcuFile());
            EXPECT_NE(warnings.find("HKEY_CURRENT_USER.reg"), std::string::npos) << "a warning names the file";
            EXPECT_EQ(RegQueryValueExA(HKEY_CURRENT_USER, "New", nullptr, nullptr, nullptr, nullptr),
                      ERROR_FILE_NOT_FOUND)
                << "the refused change is not kept";
            EXPECT_EQ(Look(HkcuFile()), name) << "left as it was";
            EXPECT_EQ(Look(landing), other) << "left as it was";
            EXPECT_EQ(out, "missing\n");
        }
        // Only a folder in the file's place is a problem of reading it.
        const std::optional<kdx::RegistryFileProblem> problem = kdx::RegistryReadProblem(HKEY_CURRENT_USER);
        if (name.type == fs::file_type::directory) {
            ASSERT_TRUE(problem);
            EXPECT_EQ(problem->cause, c.refusal);
            EXPECT_EQ(problem->keptCopy, fs::path()) << "nothing to copy";
        } else {
            EXPECT_FALSE(problem) << problem->cause;
        }
    }
}

TEST_F(RegistryTest, ProcessesTakingTurnsSeeEachOthersValues) {
    kdx::RegKey key = kdx::RegKey::Create(HKEY_CURRENT_USER, "Software\\TALVERN\\KDX\\DINTNET");
    ASSERT_TRUE(key.SetDword("SendPort", 100));
    std::string out;
    // Values of one size, so only the file's identity tells a change apart.
    for (uint32_t round = 1; round <= 5; ++round) {
        ASSERT_TRUE(key.SetDword("SendPort", 100 + round));
        ASSERT_TRUE(key.Flush());
        ASSERT_EQ(RunTool({"get", "software\\talvern\\kdx\\dintnet", "sendport"}, &out), 0);
        EXPECT_EQ(out, "dword:" + std::to_string(100 + round) + "\n");
        ASSERT_EQ(RunTool({"set-dword", "Software\\Talvern\\KDX\\DintNet", "SendPort",
                           std::to_string(200 + round)}),
                  0);
        EXPECT_EQ(key.GetDword("SendPort"), 200 + round) << "round " << round;
    }
    ASSERT_EQ(RunTool({"set-sz", "Software\\Talvern\\KDX\\Graph", "YUnitCharUser1", "m/s \"x\""}), 0);
    EXPECT_EQ(kdx::RegKey::Open(HKEY_CURRENT_USER, "Software\\Talvern\\KDX\\Graph").GetString("YUnitCharUser1"),
              "m/s \"x\"");
}

TEST_F(RegistryTest, ChangesOfAnOpenKeyReachTheFileTogetherWhenItIsClosedOrFlushed) {
    const char* path = "Software\\Talvern\\KDX\\General\\Lut";
    std::string out;
    {
        kdx::RegKey key = kdx::RegKey::Create(HKEY_CURRENT_USER, path);
        ASSERT_TRUE(key);
        kdx::RegKey reader = kdx::RegKey::Open(HKEY_CURRENT_USER, path, KEY_READ);
        ASSERT_TRUE(key.Flush());
        const auto written = fs::last_write_time(HkcuFile());
        const std::string before = ReadFile(HkcuFile());
        for (uint32_t i = 1; i <= 576; ++i) ASSERT_TRUE(key.SetDword("Gamma" + std::to_string(i), i));
        ASSERT_TRUE(key.DeleteValue("Gamma576"));
        // The process sees them at once; the file does not change per value.
        EXPECT_EQ(key.GetDword("Gamma575"), 575u);
        EXPECT_EQ(reader.GetDword("Gamma1"), 1u);
        EXPECT_EQ(ReadFile(HkcuFile()), before);
        EXPECT_EQ(fs::last_write_time(HkcuFile()), written);

        // Another process writes the same key meanwhile: this process reads
        // its value, and keeps its own on top.
        ASSERT_EQ(RunTool({"set-dword", path, "Other", "7"}), 0);
        EXPECT_EQ(key.GetDword("Other"), 7u);
        EXPECT_EQ(key.GetDword("Gamma2"), 2u);
        ASSERT_TRUE(key.SetDword("Gamma1", 1000));
    }
    // Closed: the other process finds both sides' values.
    for (auto [name, want] : {std::pair{"Gamma1", "dword:1000\n"}, std::pair{"Gamma575", "dword:575\n"},
                              std::pair{"Gamma576", "missing\n"}, std::pair{"Other", "dword:7\n"}}) {
        ASSERT_EQ(RunTool({"get", path, name}, &out), 0);
        EXPECT_EQ(out, want) << name;
    }

    // A change through the root handle is written at once; a key left open
    // when the process ends is written at its exit.
    ASSERT_EQ(SetDword(HKEY_CURRENT_USER, "Top", 5), ERROR_SUCCESS);
    EXPECT_NE(ReadFile(HkcuFile()).find("\"Top\"=dword:00000005"), std::string::npos);
    ASSERT_EQ(RunTool({"set-dword-exit", path, "AtExit", "9"}), 0);
    ASSERT_EQ(RunTool({"get", path, "AtExit"}, &out), 0);
    EXPECT_EQ(out, "dword:9\n");
    EXPECT_EQ(kdx::RegKey::Open(HKEY_CURRENT_USER, path).GetDword("AtExit"), 9u);
}

TEST_F(RegistryTest, ConcurrentWritersLoseNothing) {
    // Two other processes and four threads of this one write distinct values
    // into one key at the same time.
    constexpr int kPerWriter = 60;
    const char* path = "Software\\Talvern\\Qlox1394\\cam0";
    std::vector<std::thread> threads;
    std::vector<int> toolResults(2, -1);
    for (int p = 0; p < 2; ++p) {
        threads.emplace_back([&, p] {
            toolResults[p] = RunTool({"fill", path, "proc" + std::to_string(p) + "_", std::to_string(kPerWriter)});
        });
    }
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            kdx::RegKey key = kdx::RegKey::Create(HKEY_CURRENT_USER, path);
            for (int i = 0; i < kPerWriter; ++i) {
                EXPECT_TRUE(key.SetDword("thread" + std::to_string(t) + "_" + std::to_string(i),
                                         static_cast<uint32_t>(i)));
            }
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(toolResults, (std::vector<int>{0, 0}));

    Reload();
    kdx::RegKey key = kdx::RegKey::Open(HKEY_CURRENT_USER, path);
    EXPECT_EQ(key.ValueNames().size(), 6u * kPerWriter);
    for (const char* prefix : {"proc0_", "proc1_", "thread0_", "thread3_"}) {
        EXPECT_EQ(key.GetDword(std::string(prefix) + std::to_string(kPerWriter - 1)), kPerWriter - 1u) << prefix;
    }
}

TEST_F(RegistryTest, MalformedFilesKeepWhatParses) {
    const std::string section = "[HKEY_CURRENT_USER\\Software\\Talvern\\KDX\\General]\n";
    const std::string good = "\"Good\"=dword:0000002a\n";
    std::string overlong = "\"Overlong\"=hex:";
    for (size_t i = 0; i <= KDX_REG_MAX_VALUE_SIZE; ++i) overlong += i ? ",00" : "00";
    overlong += "\n";
    std::string deepKey;
    for (int i = 0; i < 600; ++i) deepKey += "\\k";
    struct Case {
        const char* what;
        std::string text;
        bool goodKept;
    };
    const Case cases[] = {
        {"binary garbage", std::string("\x00\xff\x13garbage\n", 11) + section + good, false},
        {"no header", section + good, false},
        {"dword of nine digits", "REGEDIT4\n" + section + "\"Bad\"=dword:123456789\n" + good, true},
        {"dword without digits", "REGEDIT4\n" + section + "\"Bad\"=dword:\n" + good, true},
        {"bad hex byte", "REGEDIT4\n" + section + "\"Bad\"=hex:01,zz,03\n" + good, true},
        {"hex byte of three digits", "REGEDIT4\n" + section + "\"Bad\"=hex:100\n" + good, true},
        {"dword given as two hex bytes", "REGEDIT4\n" + section + "\"Bad\"=hex(4):01,02\n" + good, true},
        {"hex type unclosed", "REGEDIT4\n" + section + "\"Bad\"=hex(4:01\n" + good, true},
        {"unterminated string", "REGEDIT4\n" + section + "\"Bad\"=\"abc\n" + good, true},
        {"unknown escape", "REGEDIT4\n" + section + "\"Bad\"=\"C:\\data\"\n" + good, true},
        {"unknown type", "REGEDIT4\n" + section + "\"Bad\"=qword:1\n" + good, true},
        {"value outside a key", "REGEDIT4\n\"Bad\"=dword:1\n" + section + good, true},
        {"key of another root", "REGEDIT4\n[HKEY_LOCAL_MACHINE\\Software]\n\"Bad\"=dword:1\n" + section + good, true},
        {"unterminated key", "REGEDIT4\n[HKEY_CURRENT_USER\\Software\n\"Bad\"=dword:1\n" + section + good, true},
        {"hex list cut at the end", "REGEDIT4\n" + section + good + "\"Bad\"=hex:01,02,\\\n", true},
        {"hex data above the size limit", "REGEDIT4\n" + section + overlong + good, true},
        {"key deeper than keys may lie", "REGEDIT4\n[HKEY_CURRENT_USER" + deepKey + "]\n\"Bad\"=dword:1\n" + section + good, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::create_directories(dir_);
        fs::remove(HkcuFile().string() + ".bad");
        WriteFile(HkcuFile(), c.text);
        Reload();
        ::testing::internal::CaptureStderr();
        kdx::RegKey key = kdx::RegKey::Open(HKEY_CURRENT_USER, kKdxGeneral);
        std::string warnings = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(warnings.find("HKEY_CURRENT_USER.reg"), std::string::npos) << "a warning names the file";
        EXPECT_EQ(key.IsOpen(), c.goodKept);
        EXPECT_EQ(key.GetDword("Good"), c.goodKept ? std::optional<uint32_t>(42) : std::nullopt);
        EXPECT_FALSE(key.HasValue("Bad"));
        EXPECT_FALSE(key.HasValue("Overlong"));
        // Kept as soon as it is read, before anything writes, and named.
        EXPECT_EQ(ReadFile(HkcuFile().string() + ".bad"), c.text) << "kept when read";
        const std::optional<kdx::RegistryFileProblem> problem = kdx::RegistryReadProblem(HKEY_CURRENT_USER);
        ASSERT_TRUE(problem);
        EXPECT_EQ(problem->file, HkcuFile());
        EXPECT_EQ(problem->keptCopy, fs::path(HkcuFile().string() + ".bad"));
        EXPECT_NE(problem->cause.find("settings file"), std::string::npos) << problem->cause;

        // The first write keeps the unreadable file beside and writes a clean one.
        ::testing::internal::CaptureStderr();
        EXPECT_TRUE(kdx::RegKey::Create(HKEY_CURRENT_USER, kKdxGeneral).SetDword("New", 1));
        ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(ReadFile(HkcuFile().string() + ".bad"), c.text);
        Reload();
        ::testing::internal::CaptureStderr();
        kdx::RegKey again = kdx::RegKey::Open(HKEY_CURRENT_USER, kKdxGeneral);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << "the new file reads cleanly";
        EXPECT_FALSE(kdx::RegistryReadProblem(HKEY_CURRENT_USER)) << "nothing to tell of the new file";
        EXPECT_EQ(again.GetDword("New"), 1u);
        EXPECT_EQ(again.GetDword("Good"), c.goodKept ? std::optional<uint32_t>(42) : std::nullopt);
    }
}

TEST_F(RegistryTest, WellFormedVariantsAreRead) {
    // What a hand-edited or Windows-exported file may hold besides our own output.
    const std::string text =
        "\xEF\xBB\xBFREGEDIT4\n"
        "; comment\n"
        "\n"
        "[hkey_current_user\\Software\\\\Talvern\\KDX\\General\\]\n"
        "  \"Upper\" = DWORD:FFFFFFFF\n"
        "\"Short\"=dword:2a\n"
        "\"Wrapped\"=hex:01,02,\\\n"
        "  03,04\n"
        "\"Typed\"=hex(1):41,42,00,43\n"
        "\"Empty\"=hex:\n"
        "[HKEY_CURRENT_USER]\n"
        "\"TopLevel\"=\"x\"\n";
    fs::create_directories(dir_);
    WriteFile(HkcuFile(), text);
    Reload();
    ::testing::internal::CaptureStderr();
    kdx::RegKey key = kdx::RegKey::Open(HKEY_CURRENT_USER, kKdxGeneral);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(key.GetDword("upper"), 0xFFFFFFFFu);
    EXPECT_EQ(key.GetDword("Short"), 42u);
    EXPECT_EQ(key.GetBinary("Wrapped"), (std::vector<uint8_t>{1, 2, 3, 4}));
    EXPECT_EQ(key.GetString("Typed"), "AB");
    EXPECT_EQ(key.GetBinary("Empty"), std::vector<uint8_t>{});
    EXPECT_EQ(kdx::RegKey::Open(HKEY_CURRENT_USER, "").GetString("TopLevel"), "x");
}

// On a full disk nothing is reported stored that did not reach the file. A
// close or flush that cannot write says so and drops the changes made
// through its own key; the changes of other open keys stay pending and are
// written by their own flush once there is room. A change through the root
// handle, a key made new, and the change that makes a key write because too
// many are pending answer the failure at once.
TEST_F(RegistryTest, WritesOnAFullDiskAreReportedAndOtherKeysKeepTheirChanges) {
    const fs::path disk = dir_ / "disk";
    fs::create_directories(disk);
    const std::string answer = kdx::test::OnFullDisk(disk, [](const fs::path& folder, const kdx::test::FillDisk& fill) {
        ::setenv("KDX_REGISTRY_DIR", folder.c_str(), 1);
        kdx::test::DiskChecks check;
        const char* lutPath = "Software\\Talvern\\KDX\\General\\Lut";
        kdx::RegKey lut = kdx::RegKey::Create(HKEY_CURRENT_USER, lutPath);
        kdx::RegKey graph = kdx::RegKey::Create(HKEY_CURRENT_USER, "Software\\Talvern\\KDX\\Graph");
        kdx::RegKey iiPower = kdx::RegKey::Create(HKEY_CURRENT_USER, "Software\\Talvern\\KDX\\Special\\IIPower");
        check(lut && graph && iiPower, "keys made with room");
        check(fill(0), "disk filled");

        check(lut.SetDword("GammaR1", 12), "a change is held pending");
        check(graph.SetDword("OpendAnalogBoard", 4), "another key's change is held pending");
        const uint64_t refusedBefore = kdx::RegistryRefusedWritesOf(HKEY_CURRENT_USER).count;
        check(!lut.Close(), "the close that cannot write says so");
        const kdx::RegistryRefusedWrites closeRefused = kdx::RegistryRefusedWritesOf(HKEY_CURRENT_USER);
        check(closeRefused.count == refusedBefore + 1 && closeRefused.last.cause == std::strerror(ENOSPC),
              "the refused write is counted and names the full disk");
        check(!kdx::RegKey::Open(HKEY_CURRENT_USER, lutPath).GetDword("GammaR1"), "the closed key's change is dropped");
        check(graph.GetDword("OpendAnalogBoard") == 4u, "the other key's change is kept");

        check(SetDword(HKEY_CURRENT_USER, "Top", 1) == ERROR_CANTWRITE, "a root handle's change fails at once");
        check(RegQueryValueExA(HKEY_CURRENT_USER, "Top", nullptr, nullptr, nullptr, nullptr) == ERROR_FILE_NOT_FOUND,
              "the root handle's change is not kept");
        kdx::RegKey fresh = kdx::RegKey::Create(HKEY_CURRENT_USER, "Software\\Talvern\\KDX\\Special\\Download");
        check(!fresh && fresh.Status() == ERROR_CANTWRITE, "a new key that cannot be written is refused");

        // A key that holds too many changes writes them; the change that
        // made it write answers the failure, and its key's changes go.
        int refused = 0;
        for (uint32_t i = 0; i < 5000; ++i)
            if (!iiPower.SetDword("Rate" + std::to_string(i), i)) ++refused;
        check(refused == 1, "one change had to write and said it failed");
        check(!iiPower.GetDword("Rate0"), "the changes of the key that failed are dropped");
        check(iiPower.GetDword("Rate4999") == 4999u, "later changes are held again");
        check(graph.GetDword("OpendAnalogBoard") == 4u, "the other key's change is still kept");

        // With room again the other key's flush writes what is pending.
        std::error_code ec;
        fs::remove(folder / ".filler", ec);
        check(graph.Flush(), "a flush with room writes");
        std::ifstream in(folder / "HKEY_CURRENT_USER.reg", std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        check(text.find("\"OpendAnalogBoard\"=dword:00000004") != std::string::npos, "the kept change is in the file");
        check(text.find("\"Rate4999\"=dword:00001387") != std::string::npos, "the later changes are in the file");
        check(text.find("GammaR1") == std::string::npos && text.find("\"Rate0\"") == std::string::npos,
              "the dropped changes are not");
        return check.Answer();
    });
    if (answer.rfind("skip:", 0) == 0) GTEST_SKIP() << answer;
    EXPECT_EQ(answer, "");
}

struct Owner {
    uid_t uid = 0;
    gid_t gid = 0;
    bool operator==(const Owner&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Owner& owner) { return out << owner.uid << ":" << owner.gid; }

Owner OwnerOf(const fs::path& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return {~uid_t{0}, ~gid_t{0}};
    return {st.st_uid, st.st_gid};
}

// Gives `path` and everything below it to the user.
void GiveUser(const fs::path& path) {
    ASSERT_EQ(::lchown(path.c_str(), kUser, kGroup), 0) << path << ": " << std::strerror(errno);
    if (!fs::is_directory(fs::symlink_status(path))) return;
    for (const auto& entry : fs::recursive_directory_iterator(path)) {
        ASSERT_EQ(::lchown(entry.path().c_str(), kUser, kGroup), 0) << entry.path();
    }
}

// What in `folder` (itself included) is not the user's, but `except`.
std::vector<std::string> NotTheUsers(const fs::path& folder, const fs::path& except) {
    std::vector<std::string> found;
    if (OwnerOf(folder) != Owner{kUser, kGroup}) found.push_back(folder.string());
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.path() != except && OwnerOf(entry.path()) != Owner{kUser, kGroup})
            found.push_back(entry.path().string());
    return found;
}

// A viewer the user starts as root (for a board that needs it) writes the
// user's settings as the user's: a file it replaces keeps its owner, group
// and mode, a file it makes in the user's folder (a new settings file, the
// copy of one that reads in part) is the folder owner's, and no lock file
// is made; a lock file an earlier run as root left stands in nobody's way.
// The user's next run (the helper dropped to the user) then reads with
// nothing to tell, and writes.
TEST_F(RegistryTest, FilesRootWritesForAUserStayTheUsers) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root, to write as another user than the files' owner";
    if (const std::string why = UserCannotRunTool(); !why.empty()) GTEST_SKIP() << why;
    const std::string before = "REGEDIT4\n\n[HKEY_CURRENT_USER]\n\"Old\"=dword:00000001\n";
    const fs::perms rw_r = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
    const fs::perms rw = fs::perms::owner_read | fs::perms::owner_write;
    const auto userFile = [&](const fs::path& path, const std::string& text) {
        fs::create_directories(path.parent_path());
        WriteFile(path, text);
        fs::permissions(path, rw_r, fs::perm_options::replace);
    };
    const fs::path rootsLock = dir_ / "HKEY_CURRENT_USER.reg.lock";
    struct Case {
        const char* what;
        // Makes the settings file's place; answers the file a write lands in.
        std::function<fs::path(const fs::path& dir)> prepare;
        fs::perms mode;  // the file's mode once written
        bool copyKept;   // the file as it was is kept as "<file>.bad"
    };
    const Case cases[] = {
        {"the user's file",
         [&](const fs::path& dir) {
             userFile(dir / "HKEY_CURRENT_USER.reg", before);
             return dir / "HKEY_CURRENT_USER.reg";
         },
         rw_r, false},
        {"a link into the user's dotfiles folder",
         [&](const fs::path& dir) {
             userFile(dir / "dotfiles" / "kdx.reg", before);
             fs::create_symlink("dotfiles/kdx.reg", dir / "HKEY_CURRENT_USER.reg");
             return dir / "dotfiles" / "kdx.reg";
         },
         rw_r, false},
        {"no file yet", [&](const fs::path& dir) { return dir / "HKEY_CURRENT_USER.reg"; }, rw, false},
        {"a file that reads in part",
         [&](const fs::path& dir) {
             userFile(dir / "HKEY_CURRENT_USER.reg", before + "garbage\n");
             return dir / "HKEY_CURRENT_USER.reg";
         },
         rw_r, true},
        {"a lock file an earlier run as root left",
         [&](const fs::path& dir) {
             userFile(dir / "HKEY_CURRENT_USER.reg", before);
             return dir / "HKEY_CURRENT_USER.reg";
         },
         rw_r, false},
    };
    const ToolRun asUser{kUser, kGroup, {}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        const fs::path landing = c.prepare(dir_);
        GiveUser(dir_);
        if (c.what == std::string("a lock file an earlier run as root left")) {
            WriteFile(rootsLock, "");
            fs::permissions(rootsLock, rw, fs::perm_options::replace);
        }
        Reload();
        ::testing::internal::CaptureStderr();
        const LSTATUS status = SetDword(HKEY_CURRENT_USER, "ByRoot", 1);
        const std::string warnings = ::testing::internal::GetCapturedStderr();
        ASSERT_EQ(status, ERROR_SUCCESS) << warnings;
        EXPECT_EQ(OwnerOf(landing), (Owner{kUser, kGroup}));
        EXPECT_EQ(fs::status(landing).permissions(), c.mode);
        if (c.copyKept) {
            EXPECT_EQ(ReadFile(HkcuFile().string() + ".bad"), before + "garbage\n");
            EXPECT_EQ(OwnerOf(HkcuFile().string() + ".bad"), (Owner{kUser, kGroup}));
        }
        EXPECT_EQ(NotTheUsers(dir_, rootsLock), std::vector<std::string>{}) << "nothing made is root's";

        // The user's next run.
        std::string out;
        ASSERT_EQ(RunToolAs(asUser, {"problem"}, &out), 0);
        EXPECT_EQ(out, "none\n");
        ASSERT_EQ(RunToolAs(asUser, {"get", "", "ByRoot"}, &out), 0);
        EXPECT_EQ(out, "dword:1\n");
        EXPECT_EQ(RunToolAs(asUser, {"set-dword", "Software\\Talvern\\KDX", "ByUser", "2"}, &out), 0) << out;
        EXPECT_NE(ReadFile(landing).find("\"ByUser\"=dword:00000002"), std::string::npos) << ReadFile(landing);
        EXPECT_EQ(NotTheUsers(dir_, rootsLock), std::vector<std::string>{});
    }
}

// Two settings folders whose files are links naming one file (a dotfiles
// file), or a link and the file's own name: two processes writing through
// them at once, each value written at once, take turns on one lock and
// every value of both is kept. Nothing of the store's own stays in the
// folder the links lead into.
TEST_F(RegistryTest, WritersThroughTwoNamesOfOneFileLoseNothing) {
    constexpr int kPerWriter = 150;
    const char* path = "Software\\Talvern\\KDX\\General";
    struct Case {
        const char* what;
        bool secondByOwnName;  // the second writer's registry folder is the file's own
    };
    for (const Case& c : {Case{"two links", false}, Case{"a link and the file's own name", true}}) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir_);
        const fs::path dotfiles = dir_ / "dotfiles";
        const fs::path target = dotfiles / "HKEY_CURRENT_USER.reg";
        for (const char* folder : {"dotfiles", "a", "b"}) fs::create_directories(dir_ / folder);
        WriteFile(target, "REGEDIT4\n");
        fs::create_symlink("../dotfiles/HKEY_CURRENT_USER.reg", dir_ / "a" / "HKEY_CURRENT_USER.reg");
        if (!c.secondByOwnName) fs::create_symlink(target, dir_ / "b" / "HKEY_CURRENT_USER.reg");
        const fs::path second = c.secondByOwnName ? dotfiles : dir_ / "b";

        std::vector<int> results(2, -1);
        std::thread first([&] {
            results[0] = RunToolAs({std::nullopt, 0, dir_ / "a"},
                                   {"fill-flush", path, "first", std::to_string(kPerWriter)});
        });
        results[1] = RunToolAs({std::nullopt, 0, second}, {"fill-flush", path, "second", std::to_string(kPerWriter)});
        first.join();
        EXPECT_EQ(results, (std::vector<int>{0, 0}));

        ::setenv("KDX_REGISTRY_DIR", dotfiles.c_str(), 1);
        EXPECT_EQ(kdx::RegKey::Open(HKEY_CURRENT_USER, path).ValueNames().size(), 2u * kPerWriter);
        ::setenv("KDX_REGISTRY_DIR", dir_.c_str(), 1);
        std::vector<std::string> left;
        for (const auto& entry : fs::directory_iterator(dotfiles)) left.push_back(entry.path().filename().string());
        EXPECT_EQ(left, std::vector<std::string>{"HKEY_CURRENT_USER.reg"}) << "nothing of the store's own stays";
        EXPECT_TRUE(fs::is_symlink(dir_ / "a" / "HKEY_CURRENT_USER.reg"));
    }
}

// A settings file (or what its link names) that is no regular file (a
// named pipe, a socket, a device) is never opened in a way that waits: the
// read returns at once and tells it, every write is refused with that
// cause, and nothing is made beside it.
TEST_F(RegistryTest, WhatIsNoRegularFileIsToldAndNeverWaitedOn) {
    const auto pipe = [](const fs::path& path) {
        fs::create_directories(path.parent_path());
        ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0) << std::strerror(errno);
    };
    const auto socket = [](const fs::path& path) {
        fs::create_directories(path.parent_path());
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ASSERT_GE(fd, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        ASSERT_LT(path.string().size(), sizeof address.sun_path);
        std::strcpy(address.sun_path, path.c_str());
        EXPECT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0) << std::strerror(errno);
        ::close(fd);
    };
    struct Case {
        const char* what;
        // Makes the settings file's place; answers what the name leads to.
        std::function<fs::path(const fs::path& dir)> prepare;
    };
    const Case cases[] = {
        {"a named pipe",
         [&](const fs::path& dir) {
             pipe(dir / "HKEY_CURRENT_USER.reg");
             return dir / "HKEY_CURRENT_USER.reg";
         }},
        {"a link to a named pipe",
         [&](const fs::path& dir) {
             pipe(dir / "dotfiles" / "kdx.reg");
             fs::create_symlink("dotfiles/kdx.reg", dir / "HKEY_CURRENT_USER.reg");
             return dir / "dotfiles" / "kdx.reg";
         }},
        {"a link to a socket",
         [&](const fs::path& dir) {
             socket(dir / "dotfiles" / "kdx.reg");
             fs::create_symlink("dotfiles/kdx.reg", dir / "HKEY_CURRENT_USER.reg");
             return dir / "dotfiles" / "kdx.reg";
         }},
        {"a link to a device",
         [&](const fs::path& dir) {
             fs::create_symlink("/dev/null", dir / "HKEY_CURRENT_USER.reg");
             return fs::path("/dev/null");
         }},
    };
    // A read that waited on the pipe would never end: the watchdog ends the
    // test program instead.
    ::alarm(60);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        const fs::path landing = c.prepare(dir_);
        const fs::file_type kind = fs::status(landing).type();
        Reload();
        ::testing::internal::CaptureStderr();
        const std::optional<kdx::RegistryFileProblem> problem = kdx::RegistryReadProblem(HKEY_CURRENT_USER);
        const LSTATUS status = SetDword(HKEY_CURRENT_USER, "New", 1);
        const kdx::RegistryRefusedWrites refused = kdx::RegistryRefusedWritesOf(HKEY_CURRENT_USER);
        ::testing::internal::GetCapturedStderr();
        ASSERT_TRUE(problem);
        EXPECT_EQ(problem->cause, "the settings file is not a regular file");
        EXPECT_EQ(problem->keptCopy, fs::path()) << "nothing to copy";
        EXPECT_NE(status, ERROR_SUCCESS);
        EXPECT_EQ(refused.last.cause, "the settings file is not a regular file");
        EXPECT_EQ(fs::status(landing).type(), kind) << "left as it was";
        std::vector<std::string> beside;
        for (const auto& entry : fs::directory_iterator(dir_)) beside.push_back(entry.path().filename().string());
        std::erase(beside, "dotfiles");
        EXPECT_EQ(beside, std::vector<std::string>{"HKEY_CURRENT_USER.reg"}) << "nothing made beside it";
    }
    ::alarm(0);
}

// Each settings file that reads in part is kept whole under a name of its
// own, as soon as it is read: a later bad file never takes an earlier
// one's copy, the same bad file read again names its first copy, a file
// too large to read is copied from the disk before it is first replaced,
// and of many copies the newest ten stay.
TEST_F(RegistryTest, EveryBadFileKeepsACopyOfItsOwn) {
    const auto bad = [](int n) {
        return "REGEDIT4\n\n[HKEY_CURRENT_USER]\n\"Good\"=dword:00000001\ngarbage " + std::to_string(n) + "\n";
    };
    const auto copy = [&](int number) {
        return fs::path(HkcuFile().string() + ".bad" + (number ? "." + std::to_string(number) : std::string()));
    };
    struct Step {
        std::string text;
        int copy;  // the number of the copy named
    };
    std::vector<Step> steps = {{bad(0), 0}, {bad(1), 1}, {bad(1), 1}};
    for (int n = 2; n <= 10; ++n) steps.push_back({bad(n), n});
    for (size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE("step " + std::to_string(i));
        WriteFile(HkcuFile(), steps[i].text);
        Reload();
        ::testing::internal::CaptureStderr();
        const std::optional<kdx::RegistryFileProblem> problem = kdx::RegistryReadProblem(HKEY_CURRENT_USER);
        // The next read finds a clean file.
        EXPECT_EQ(SetDword(HKEY_CURRENT_USER, "Round", static_cast<DWORD>(i)), ERROR_SUCCESS);
        ::testing::internal::GetCapturedStderr();
        ASSERT_TRUE(problem);
        EXPECT_EQ(problem->keptCopy, copy(steps[i].copy));
        EXPECT_EQ(ReadFile(copy(steps[i].copy)), steps[i].text);
    }
    EXPECT_FALSE(fs::exists(copy(0))) << "the oldest of eleven went";
    for (int n = 1; n <= 10; ++n) EXPECT_EQ(ReadFile(copy(n)), bad(n)) << n;

    // Too large to read: copied from the file itself when it is replaced.
    const std::string large = "REGEDIT4\n; " + std::string(64u << 20, 'x') + "\n";
    WriteFile(HkcuFile(), large);
    Reload();
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(SetDword(HKEY_CURRENT_USER, "Round", 99), ERROR_SUCCESS);
    ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(ReadFile(copy(11)) == large) << "copied whole";
    EXPECT_FALSE(fs::exists(copy(1)));
    EXPECT_NE(ReadFile(HkcuFile()).find("\"Round\"=dword:00000063"), std::string::npos);
}

// A write refused because the folder the settings file stands in cannot be
// written (the rename needs it), the file itself writable, or cannot be
// read, so that its lock cannot be taken (a folder the user may write and
// enter but not list), names that folder, the cause and what to change:
// the settings folder, or the dotfiles folder a link leads into. Run as a
// user: root may write any folder.
TEST_F(RegistryTest, AFolderThatRefusesTheWriteIsNamed) {
    ToolRun run;
    if (::geteuid() == 0) {
        if (const std::string why = UserCannotRunTool(); !why.empty()) GTEST_SKIP() << why;
        run.user = kUser;
        run.group = kGroup;
    }
    const std::string before = "REGEDIT4\n\n[HKEY_CURRENT_USER]\n\"Old\"=dword:00000001\n";
    struct Place {
        const char* what;
        // Makes the settings file's place below `dir`/registry; answers the
        // folder whose mode is changed.
        std::function<fs::path(const fs::path& dir)> prepare;
    };
    const Place places[] = {
        {"the settings folder",
         [&](const fs::path& dir) {
             fs::create_directories(dir / "registry");
             WriteFile(dir / "registry" / "HKEY_CURRENT_USER.reg", before);
             return dir / "registry";
         }},
        {"a dotfiles folder a link leads into",
         [&](const fs::path& dir) {
             fs::create_directories(dir / "registry");
             fs::create_directories(dir / "dotfiles");
             WriteFile(dir / "dotfiles" / "kdx.reg", before);
             fs::create_symlink("../dotfiles/kdx.reg", dir / "registry" / "HKEY_CURRENT_USER.reg");
             return dir / "dotfiles";
         }},
    };
    struct Mode {
        fs::perms mode;
        const char* shown;    // as the refusal shows it
        const char* refuses;  // what the folder refuses
    };
    const Mode modes[] = {
        {fs::perms(0555), "555", "cannot be written"},
        {fs::perms(0333), "333", "cannot be locked"},
        {fs::perms(0111), "111", "cannot be locked"},
        {fs::perms(0000), "000", "cannot be entered"},
    };
    for (const Place& place : places) {
        for (const Mode& m : modes) {
            SCOPED_TRACE(std::string(place.what) + ", mode " + m.shown);
            fs::remove_all(dir_);
            fs::create_directories(dir_);
            const fs::path refusing = place.prepare(dir_);
            if (run.user) GiveUser(dir_);
            fs::permissions(refusing, m.mode, fs::perm_options::replace);
            run.registry = dir_ / "registry";
            const std::string folder = fs::canonical(refusing).string();
            std::string out;
            EXPECT_EQ(RunToolAs(run, {"set-dword", "Software\\Talvern\\KDX", "New", "1"}, &out), 1);
            EXPECT_EQ(out, "refused:the folder " + folder + " that holds the settings file " + m.refuses +
                               " (Permission denied): its mode is " + m.shown +
                               "; give yourself read, write and entry (chmod u+rwx " + folder + ")\n");
            // The fix told, followed: the next write goes in.
            ASSERT_EQ(kdx::test::RunToldCommand(out, "chmod"), 0) << out;
            EXPECT_EQ(ReadFile(fs::canonical(dir_ / "registry" / "HKEY_CURRENT_USER.reg")), before)
                << "left as it was";
            EXPECT_EQ(RunToolAs(run, {"set-dword", "Software\\Talvern\\KDX", "New", "1"}, &out), 0) << out;
            EXPECT_NE(ReadFile(fs::canonical(dir_ / "registry" / "HKEY_CURRENT_USER.reg")).find("\"New\"=dword:00000001"),
                      std::string::npos);
            fs::permissions(refusing, fs::perms::owner_all, fs::perm_options::replace);
        }
    }
}

// A writer whose folder lock another holds and never lets go (a stopped
// process) gives up after the bound, the write refused with that cause and
// the file left as it was; once the holder lets go, the next write goes in.
TEST_F(RegistryTest, AWriterGivesUpOnAFolderLockThatIsNeverLetGo) {
    const std::string before = "REGEDIT4\n\n[HKEY_CURRENT_USER]\n\"Old\"=dword:00000001\n";
    fs::create_directories(dir_ / "registry");
    fs::create_directories(dir_ / "dotfiles");
    WriteFile(dir_ / "dotfiles" / "kdx.reg", before);
    fs::create_symlink("../dotfiles/kdx.reg", dir_ / "registry" / "HKEY_CURRENT_USER.reg");
    const int folder = ::open((dir_ / "dotfiles").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    kdx::FolderLock held;
    ASSERT_EQ(held.Take(folder, kdx::FolderLock::Mode::Exclusive), kdx::FolderLock::Result::Taken);
    ToolRun run;
    run.registry = dir_ / "registry";
    std::string out;
    EXPECT_EQ(RunToolAs(run, {"set-dword", "Software\\Talvern\\KDX", "New", "1"}, &out), 1);
    // The holder is this test's process, which the kernel shows.
    EXPECT_EQ(out.rfind("refused:the folder " + fs::canonical(dir_ / "dotfiles").string() +
                            " that holds the settings file stays locked by another writer, process " +
                            std::to_string(::getpid()) + " (",
                        0),
              0u)
        << out;
    EXPECT_EQ(ReadFile(dir_ / "dotfiles" / "kdx.reg"), before) << "left as it was";
    held.Release();
    ::close(folder);
    out.clear();
    EXPECT_EQ(RunToolAs(run, {"set-dword", "Software\\Talvern\\KDX", "New", "1"}, &out), 0) << out;
    EXPECT_NE(ReadFile(dir_ / "dotfiles" / "kdx.reg").find("\"New\"=dword:00000001"), std::string::npos);
}

}  // namespace

namespace {

// The variables of the environment a test changes, as they were: given
// back when it ends.
class KeptEnvironment {
public:
    explicit KeptEnvironment(std::vector<std::string> names) {
        for (std::string& name : names) {
            const char* value = std::getenv(name.c_str());
            kept_.push_back({std::move(name), value ? std::optional<std::string>(value) : std::nullopt});
        }
    }
    ~KeptEnvironment() {
        for (const auto& [name, value] : kept_) {
            if (value) ::setenv(name.c_str(), value->c_str(), 1);
            else ::unsetenv(name.c_str());
        }
    }
    // Gives ("NAME=value") or takes away ("NAME") each variable.
    static void Apply(const std::vector<std::string>& changes) {
        for (const std::string& change : changes) {
            const size_t equals = change.find('=');
            if (equals == std::string::npos) ::unsetenv(change.c_str());
            else ::setenv(change.substr(0, equals).c_str(), change.substr(equals + 1).c_str(), 1);
        }
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> kept_;
};

}  // namespace

// A viewer a new user starts as root (sudo -E keeps HOME, XDG_CONFIG_HOME
// and KDX_REGISTRY_DIR) where the settings folder is not there yet makes
// every folder on the way to it, ~/.config included, and the settings
// file, each with the owner and group of the folder it stands in: the
// user's. The user's next run (the helper dropped to the user, with the
// same environment) reads with nothing to tell, and writes.
TEST_F(RegistryTest, WhatARunAsRootMakesForANewUserIsTheUsers) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root, to make folders for another user";
    if (const std::string why = UserCannotRunTool(); !why.empty()) GTEST_SKIP() << why;
    const KeptEnvironment kept({"HOME", "XDG_CONFIG_HOME", "KDX_REGISTRY_DIR"});
    const fs::path home = dir_ / "home";
    struct Case {
        const char* what;
        std::function<void()> prepare;     // what the home folder holds
        std::vector<std::string> changes;  // of the environment
        fs::path file;                     // the settings file, in the home folder
    };
    const Case cases[] = {
        {"no ~/.config", [] {}, {"HOME=" + home.string(), "XDG_CONFIG_HOME", "KDX_REGISTRY_DIR"},
         ".config/kdx/registry/HKEY_CURRENT_USER.reg"},
        {"~/.config without the viewer's folders", [&] { fs::create_directories(home / ".config"); },
         {"HOME=" + home.string(), "XDG_CONFIG_HOME", "KDX_REGISTRY_DIR"}, ".config/kdx/registry/HKEY_CURRENT_USER.reg"},
        {"an XDG_CONFIG_HOME not made yet", [] {},
         {"HOME=" + home.string(), "XDG_CONFIG_HOME=" + (home / "config").string(), "KDX_REGISTRY_DIR"},
         "config/kdx/registry/HKEY_CURRENT_USER.reg"},
        {"a KDX_REGISTRY_DIR not made yet", [] {},
         {"HOME=" + home.string(), "KDX_REGISTRY_DIR=" + (home / "settings" / "kdx").string()},
         "settings/kdx/HKEY_CURRENT_USER.reg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir_);
        fs::create_directories(home);
        c.prepare();
        GiveUser(dir_);
        KeptEnvironment::Apply(c.changes);
        ::testing::internal::CaptureStderr();
        const LSTATUS status = SetDword(HKEY_CURRENT_USER, "ByRoot", 1);
        const std::string warnings = ::testing::internal::GetCapturedStderr();
        ASSERT_EQ(status, ERROR_SUCCESS) << warnings;
        EXPECT_NE(ReadFile(home / c.file).find("\"ByRoot\"=dword:00000001"), std::string::npos);
        EXPECT_EQ(NotTheUsers(dir_, {}), std::vector<std::string>{}) << "nothing made is root's";

        // The user's next run.
        const ToolRun asUser{kUser, kGroup, {}, c.changes};
        std::string out;
        ASSERT_EQ(RunToolAs(asUser, {"problem"}, &out), 0);
        EXPECT_EQ(out, "none\n");
        ASSERT_EQ(RunToolAs(asUser, {"get", "", "ByRoot"}, &out), 0);
        EXPECT_EQ(out, "dword:1\n");
        EXPECT_EQ(RunToolAs(asUser, {"set-dword", "Software\\Talvern\\KDX", "ByUser", "2"}, &out), 0) << out;
        EXPECT_NE(ReadFile(home / c.file).find("\"ByUser\"=dword:00000002"), std::string::npos);
        EXPECT_EQ(NotTheUsers(dir_, {}), std::vector<std::string>{});
        ::setenv("KDX_REGISTRY_DIR", dir_.c_str(), 1);  // the store leaves the home folder
        RegQueryValueExA(HKEY_CURRENT_USER, "", nullptr, nullptr, nullptr, nullptr);
    }
}

// A settings file or folder that a run as root of an earlier version left
// root's stands in the user's way: the user's run tells whose it is and
// how to give it back. The file that cannot be read, when it is read and
// when a write is refused; the folder that cannot be written, when the
// write is refused.
TEST_F(RegistryTest, ASettingsFileOrFolderOfAnotherUserIsToldWithItsOwner) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root, to leave files of another user than the one who runs";
    if (const std::string why = UserCannotRunTool(); !why.empty()) GTEST_SKIP() << why;
    const fs::path registry = dir_ / "registry";
    const fs::path file = registry / "HKEY_CURRENT_USER.reg";
    const std::string giveBack = "it belongs to root; give it back to you (sudo chown ";
    struct Case {
        const char* what;
        std::function<void()> prepare;  // after the folders were given to the user
        std::string problem;            // what the read tells
        std::string refused;            // the cause of the refused write
    };
    const Case cases[] = {
        {"root's settings file",
         [&] {
             WriteFile(file, "REGEDIT4\n");
             ASSERT_EQ(::chown(file.c_str(), 0, 0), 0);
             fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace);
         },
         "problem:the settings file cannot be read (Permission denied): " + giveBack + "4242:4343 " +
             file.string() + ")",
         "refused:the settings file cannot be read (Permission denied): " + giveBack + "4242:4343 " +
             file.string() + ")"},
        {"root's settings folder", [&] { ASSERT_EQ(::chown(registry.c_str(), 0, 0), 0); }, "none",
         "refused:the folder " + registry.string() + " that holds the settings file cannot be written "
                                                     "(Permission denied): " +
             giveBack + "-R 4242:4343 " + registry.string() + ")"},
    };
    const ToolRun asUser{kUser, kGroup, registry, {}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir_);
        fs::create_directories(registry);
        GiveUser(dir_);
        c.prepare();
        std::string out;
        ASSERT_EQ(RunToolAs(asUser, {"problem"}, &out), 0);
        EXPECT_EQ(out, c.problem + "\n");
        EXPECT_EQ(RunToolAs(asUser, {"set-dword", "Software\\Talvern\\KDX", "ByUser", "2"}, &out), 1);
        EXPECT_EQ(out, c.refused + "\n");
    }
}

// Settings folders an earlier run as root left root's (the viewer's folder
// in ~/.config and everything below it, mode 755 or 700, the settings file
// mode 600 or 644): the user's run names the owner and one command, chown
// -R of the highest folder of root's on the way; followed once, the next
// run reads and writes with nothing refused, no value lost.
TEST_F(RegistryTest, ASettingsTreeOfAnotherUserIsGivenBackByOneCommand) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root, to leave files of another user than the one who runs";
    if (const std::string why = UserCannotRunTool(); !why.empty()) GTEST_SKIP() << why;
    const fs::path kdxFolder = dir_ / "kdx";
    const fs::path registry = kdxFolder / "registry";
    const fs::path file = registry / "HKEY_CURRENT_USER.reg";
    const std::string giveBack = "(sudo chown -R 4242:4343 " + kdxFolder.string() + ")";
    struct Case {
        const char* what;
        fs::perms folders;  // of the folders of root's
        fs::perms file;
        std::string problem;  // what the read tells; "none"
        std::string refused;  // the cause of the refused write
    };
    const std::string unreadable = "the settings file cannot be read (Permission denied): ";
    const Case cases[] = {
        {"folders 755, file 600", fs::perms(0755), fs::perms(0600),
         "problem:" + unreadable + "it belongs to root, as does the folder " + kdxFolder.string() +
             " above it; give them back to you " + giveBack,
         "refused:" + unreadable + "it belongs to root, as does the folder " + kdxFolder.string() +
             " above it; give them back to you " + giveBack},
        {"folders 755, file 644", fs::perms(0755), fs::perms(0644), "none",
         "refused:the folder " + registry.string() +
             " that holds the settings file cannot be written (Permission denied): it belongs to root, as does the "
             "folder " +
             kdxFolder.string() + " above it; give them back to you " + giveBack},
        {"folders 700", fs::perms(0700), fs::perms(0644),
         "problem:" + unreadable + "the folder " + kdxFolder.string() + " on its way belongs to root; give it back to you " +
             giveBack,
         "refused:" + unreadable + "the folder " + kdxFolder.string() + " on its way belongs to root; give it back to you " +
             giveBack},
    };
    const ToolRun asUser{kUser, kGroup, registry, {}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir_);
        fs::create_directories(registry);
        WriteFile(file, "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Talvern\\KDX]\n\"ByRoot\"=dword:00000001\n");
        fs::permissions(file, c.file, fs::perm_options::replace);
        fs::permissions(registry, c.folders, fs::perm_options::replace);
        fs::permissions(kdxFolder, c.folders, fs::perm_options::replace);
        ASSERT_EQ(::chown(dir_.c_str(), kUser, kGroup), 0);
        std::string out;
        ASSERT_EQ(RunToolAs(asUser, {"problem"}, &out), 0);
        EXPECT_EQ(out, c.problem + "\n");
        EXPECT_EQ(RunToolAs(asUser, {"set-dword", "Software\\Talvern\\KDX", "ByUser", "2"}, &out), 1);
        EXPECT_EQ(out, c.refused + "\n");

        ASSERT_EQ(kdx::test::RunToldCommand(out, "sudo chown"), 0) << out;
        ASSERT_EQ(RunToolAs(asUser, {"problem"}, &out), 0);
        EXPECT_EQ(out, "none\n");
        EXPECT_EQ(RunToolAs(asUser, {"set-dword", "Software\\Talvern\\KDX", "ByUser", "2"}, &out), 0) << out;
        ASSERT_EQ(RunToolAs(asUser, {"get", "Software\\Talvern\\KDX", "ByRoot"}, &out), 0);
        EXPECT_EQ(out, "dword:1\n") << "nothing of the file lost";
        ASSERT_EQ(RunToolAs(asUser, {"get", "Software\\Talvern\\KDX", "ByUser"}, &out), 0);
        EXPECT_EQ(out, "dword:2\n");
        EXPECT_EQ(NotTheUsers(dir_, {}), std::vector<std::string>{});
    }
}

namespace {

// The flock requests of this process that wait for file `inode`, as the
// kernel shows them (/proc/locks): a writer that gave up waiting for a
// lock leaves its request there until the holder lets go.
size_t OwnWaitsOn(ino_t inode) {
    std::ifstream locks("/proc/locks");
    std::string line;
    size_t waits = 0;
    while (std::getline(locks, line)) {
        std::istringstream words(line);
        std::string number, arrow, kind, how, access, device;
        long pid = 0;
        words >> number >> arrow >> kind >> how >> access >> pid >> device;
        if (arrow == "->" && kind == "FLOCK" && pid == ::getpid() &&
            device.ends_with(":" + std::to_string(inode)))
            ++waits;
    }
    return waits;
}

// The threads of this process: a wait for a lock given up ends its thread
// once the holder has let go and the thread has had the lock and let it go.
size_t ThreadsOfThisProcess() {
    size_t threads = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/task")) ++threads;
    return threads;
}

// Waits (a generous bound, for a loaded machine) until `done` holds.
bool WaitUntil(const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

}  // namespace

// A holder of the settings folder's lock that never lets go (a stopped
// writer, flock -x on the folder) is waited for once a process, not once
// a write: of thirty keys closed one after the other (a program's settings
// written as it ends), only the first waits for the lock, and every later
// one tries once and is refused at once; the refusal names the folder and
// its holder, and is told once. A write that takes the lock again (the
// holder let go) ends that: the next holder is waited for again. The kernel
// shows each wait given up until the holder lets go, so the test counts
// them instead of timing anything.
TEST_F(RegistryTest, ALockNeverLetGoIsWaitedForOnceAProcessNotOnceAWrite) {
    if (!kdx::test::LocksShown()) GTEST_SKIP() << "the kernel shows no locks (/proc/locks)";
    constexpr int kKeys = 30;
    const std::string before = "REGEDIT4\n\n[HKEY_CURRENT_USER]\n\"Old\"=dword:00000001\n";
    WriteFile(HkcuFile(), before);
    Reload();
    // The cameras' keys are made below a key held open, as a program does:
    // a change through the root handle itself would be written at once.
    HKEY kdxKey = CreateKey(HKEY_CURRENT_USER, "Software\\Talvern\\KDX");
    ASSERT_NE(kdxKey, nullptr);
    const std::string written = ReadFile(HkcuFile());
    const ino_t inode = kdx::test::InodeOf(dir_);
    kdx::UniqueFd folder(::open(dir_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    ASSERT_TRUE(folder);
    kdx::FolderLock held;
    ASSERT_EQ(held.Take(folder.Get(), kdx::FolderLock::Mode::Exclusive), kdx::FolderLock::Result::Taken);

    const uint64_t refusedBefore = kdx::RegistryRefusedWritesOf(HKEY_CURRENT_USER).count;
    ::testing::internal::CaptureStderr();
    int refused = 0;
    for (int i = 0; i < kKeys; ++i) {
        HKEY key = CreateKey(kdxKey, ("cam" + std::to_string(i)).c_str());
        EXPECT_EQ(SetDword(key, "Gain", static_cast<DWORD>(i)), ERROR_SUCCESS);
        if (RegCloseKey(key) != ERROR_SUCCESS) ++refused;
    }
    const std::string warnings = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(refused, kKeys);
    EXPECT_EQ(OwnWaitsOn(inode), 1u) << "only the first write waited";
    const kdx::RegistryRefusedWrites told = kdx::RegistryRefusedWritesOf(HKEY_CURRENT_USER);
    EXPECT_EQ(told.count, refusedBefore + kKeys);
    EXPECT_EQ(told.last.cause.rfind("the folder " + fs::canonical(dir_).string() +
                                        " that holds the settings file stays locked by another writer, process " +
                                        std::to_string(::getpid()) + " (",
                                    0),
              0u)
        << told.last.cause;
    EXPECT_NE(told.last.cause.find(") of " + OwnUserName()), std::string::npos) << told.last.cause;
    EXPECT_TRUE(told.unsaved);
    size_t lines = 0;
    for (size_t at = warnings.find("stays locked"); at != std::string::npos; at = warnings.find("stays locked", at + 1))
        ++lines;
    EXPECT_EQ(lines, 1u) << "told once\n" << warnings;
    EXPECT_EQ(ReadFile(HkcuFile()), written) << "left as it was";

    // Let go: the wait given up goes, and the next write takes the lock
    // without a wait.
    const size_t threads = ThreadsOfThisProcess();
    held.Release();
    ASSERT_TRUE(WaitUntil([&] { return ThreadsOfThisProcess() == threads - 1; }));
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(SetDword(HKEY_CURRENT_USER, "After", 1), ERROR_SUCCESS);
    ::testing::internal::GetCapturedStderr();
    EXPECT_NE(ReadFile(HkcuFile()).find("\"After\"=dword:00000001"), std::string::npos);

    // Held again: waited for again, once.
    ASSERT_EQ(held.Take(folder.Get(), kdx::FolderLock::Mode::Exclusive), kdx::FolderLock::Result::Taken);
    ::testing::internal::CaptureStderr();
    EXPECT_NE(SetDword(HKEY_CURRENT_USER, "Again", 1), ERROR_SUCCESS);
    EXPECT_NE(SetDword(HKEY_CURRENT_USER, "AndAgain", 1), ERROR_SUCCESS);
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(OwnWaitsOn(inode), 1u) << "the new holder was waited for once";
    held.Release();
    EXPECT_TRUE(WaitUntil([&] { return ThreadsOfThisProcess() == threads - 1; }));
    EXPECT_EQ(RegCloseKey(kdxKey), ERROR_SUCCESS);
}

// Writes refused while another held the settings folder's lock (a viewer's
// start) and made good by later writes once it let go (the same values
// written again, or newer ones of the same names, as a viewer's exit
// writes them) leave nothing of the settings unsaved; a refused change that
// no later write holds stays unsaved, and its refusal no longer names a
// holder that has let go.
TEST_F(RegistryTest, ARefusalALaterWriteMadeGoodLeavesNothingUnsaved) {
    if (!kdx::test::LocksShown()) GTEST_SKIP() << "the kernel shows no locks (/proc/locks)";
    WriteFile(HkcuFile(), "REGEDIT4\n");
    Reload();
    HKEY key = CreateKey(HKEY_CURRENT_USER, kKdxGeneral);
    ASSERT_NE(key, nullptr);
    kdx::UniqueFd folder(::open(dir_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    ASSERT_TRUE(folder);
    const std::string shown = fs::canonical(dir_).string();
    const std::string heldCause = "the folder " + shown +
                                  " that holds the settings file stays locked by another writer, process " +
                                  std::to_string(::getpid()) + " (";
    const std::string letGo =
        "the folder " + shown + " that holds the settings file was locked by another writer, which has let go of it since";
    const size_t threads = ThreadsOfThisProcess();
    kdx::FolderLock held;
    // Refused while held; the holder lets go and the wait given up ends.
    const auto refusedWhileHeld = [&](const std::function<void()>& changes) {
        ASSERT_EQ(held.Take(folder.Get(), kdx::FolderLock::Mode::Exclusive), kdx::FolderLock::Result::Taken);
        changes();
        EXPECT_EQ(RegFlushKey(key), ERROR_CANTWRITE);
        const kdx::RegistryRefusedWrites refused = kdx::RegistryRefusedWritesOf(HKEY_CURRENT_USER);
        EXPECT_EQ(refused.last.cause.rfind(heldCause, 0), 0u) << refused.last.cause;
        EXPECT_TRUE(refused.unsaved);
        held.Release();
        ASSERT_TRUE(WaitUntil([&] { return ThreadsOfThisProcess() == threads; }));
    };

    ::testing::internal::CaptureStderr();
    HKEY readFrom = nullptr;
    refusedWhileHeld([&] {
        EXPECT_EQ(SetDword(key, "Width", 640), ERROR_SUCCESS);
        EXPECT_EQ(SetDword(key, "Kept", 1), ERROR_SUCCESS);
        // A key made to be read from, holding nothing: no setting lost.
        readFrom = CreateKey(key, "Lut");
    });
    kdx::RegistryRefusedWrites refused = kdx::RegistryRefusedWritesOf(HKEY_CURRENT_USER);
    EXPECT_EQ(refused.last.cause, letGo);
    EXPECT_TRUE(refused.unsaved);
    // The exit's writes: one value as it was refused, one newer.
    EXPECT_EQ(SetDword(key, "Kept", 1), ERROR_SUCCESS);
    EXPECT_EQ(SetDword(key, "Width", 800), ERROR_SUCCESS);
    EXPECT_EQ(RegFlushKey(key), ERROR_SUCCESS);
    refused = kdx::RegistryRefusedWritesOf(HKEY_CURRENT_USER);
    EXPECT_FALSE(refused.unsaved) << "made good";
    EXPECT_EQ(RegCloseKey(readFrom), ERROR_SUCCESS);
    const std::string text = ReadFile(HkcuFile());
    EXPECT_NE(text.find("\"Width\"=dword:00000320"), std::string::npos) << text;
    EXPECT_NE(text.find("\"Kept\"=dword:00000001"), std::string::npos) << text;

    // A refused value no later write holds stays unsaved.
    refusedWhileHeld([&] { EXPECT_EQ(SetDword(key, "Lost", 5), ERROR_SUCCESS); });
    EXPECT_EQ(SetDword(key, "Other", 1), ERROR_SUCCESS);
    EXPECT_EQ(RegFlushKey(key), ERROR_SUCCESS);
    refused = kdx::RegistryRefusedWritesOf(HKEY_CURRENT_USER);
    EXPECT_TRUE(refused.unsaved);
    EXPECT_EQ(refused.last.cause, letGo);
    EXPECT_EQ(ReadFile(HkcuFile()).find("\"Lost\""), std::string::npos);
    const std::string warnings = ::testing::internal::GetCapturedStderr();
    size_t lines = 0;
    for (size_t at = warnings.find("not written"); at != std::string::npos; at = warnings.find("not written", at + 1))
        ++lines;
    EXPECT_EQ(lines, 1u) << "one refusal, told once\n" << warnings;
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
}

// On a disk that keeps no lock (flock refused: some network disks) the
// folder's lock file stands in for the lock, and a writer killed just
// before it renames its temporary file over the settings file leaves both
// behind. The next write breaks the lock file of the writer that is gone
// and removes its temporary file too: in the settings folder, and in the
// dotfiles folder a link leads into. The file is the next writer's.
TEST_F(RegistryTest, AWriterKilledBeforeItsRenameLeavesNothingOnADiskWithoutLocks) {
    const std::string before = "REGEDIT4\n\n[HKEY_CURRENT_USER]\n\"Old\"=dword:00000001\n";
    struct Case {
        const char* what;
        // Makes the settings file's place; answers the file a write lands in.
        std::function<fs::path()> prepare;
    };
    const Case cases[] = {
        {"the settings folder",
         [&] {
             WriteFile(HkcuFile(), before);
             return HkcuFile();
         }},
        {"a dotfiles folder a link leads into",
         [&] {
             fs::create_directories(dir_ / "dotfiles");
             WriteFile(dir_ / "dotfiles" / "kdx.reg", before);
             fs::create_symlink("dotfiles/kdx.reg", HkcuFile());
             return dir_ / "dotfiles" / "kdx.reg";
         }},
    };
    const auto namesIn = [](const fs::path& folder) {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        const fs::path landing = c.prepare();
        const std::string name = landing.filename().string();
        Reload();
        kdx::test::RefusedFlockError() = ENOLCK;
        const pid_t writer = ::fork();
        if (writer == 0) {
            g_killBeforeRenameTo = name.c_str();
            SetDword(HKEY_CURRENT_USER, "Killed", 1);
            ::_exit(0);  // not reached: killed before the rename
        }
        ASSERT_GT(writer, 0);
        int status = 0;
        ASSERT_EQ(::waitpid(writer, &status, 0), writer);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "killed before its rename";
        const std::vector<std::string> left = namesIn(landing.parent_path());
        const auto leftOne = [&](const std::function<bool(const std::string&)>& is) {
            return std::count_if(left.begin(), left.end(), is) == 1;
        };
        EXPECT_EQ(left.size(), 3u) << ::testing::PrintToString(left);
        EXPECT_TRUE(leftOne([](const std::string& n) { return n == ".kdx-lock"; })) << "its lock file";
        EXPECT_TRUE(leftOne([&](const std::string& n) { return n.starts_with("." + name + ".") && n.ends_with(".tmp"); }))
            << "its temporary file";

        ::testing::internal::CaptureStderr();
        EXPECT_EQ(SetDword(HKEY_CURRENT_USER, "After", 2), ERROR_SUCCESS);
        ::testing::internal::GetCapturedStderr();
        kdx::test::RefusedFlockError() = 0;
        EXPECT_EQ(namesIn(landing.parent_path()), std::vector<std::string>{name}) << "nothing of the writers left";
        const std::string text = ReadFile(landing);
        EXPECT_NE(text.find("\"After\"=dword:00000002"), std::string::npos) << text;
        EXPECT_EQ(text.find("Killed"), std::string::npos) << text;
        EXPECT_TRUE(fs::is_symlink(HkcuFile()) == (landing != HkcuFile()));
    }
}
