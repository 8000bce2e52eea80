// LoadLibraryA / GetProcAddress / FreeLibrary over dlopen.
#include "platform/module_loader.h"
#include "platform/module_hooks.h"

#include <dlfcn.h>
#include <strings.h>

#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

thread_local std::string t_lastError;

bool EndsWithNoCase(std::string_view s, std::string_view suffix) {
    return s.size() >= suffix.size() &&
           strncasecmp(s.data() + s.size() - suffix.size(), suffix.data(), suffix.size()) == 0;
}

bool OnlyModulePath() {
    const char* only = std::getenv("KDX_MODULE_PATH_ONLY");
    return only != nullptr && only[0] != '\0' && std::string_view(only) != "0";
}

// The folders a bare module name is looked for in, in order.
std::vector<fs::path> SearchFolders(const void* caller) {
    std::vector<fs::path> folders;
    if (const char* env = std::getenv("KDX_MODULE_PATH")) {
        std::string_view rest(env);
        while (!rest.empty()) {
            size_t colon = rest.find(':');
            std::string_view part = rest.substr(0, colon);
            if (!part.empty()) folders.emplace_back(std::string(part));
            if (colon == std::string_view::npos) break;
            rest.remove_prefix(colon + 1);
        }
    }
    if (OnlyModulePath()) return folders;
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) folders.push_back(exe.parent_path());
    Dl_info info{};
    if (caller != nullptr && dladdr(caller, &info) != 0 && info.dli_fname != nullptr &&
        info.dli_fname[0] != '\0') {
        fs::path lib(info.dli_fname);
        if (lib.has_parent_path()) folders.push_back(lib.parent_path());
    }
    return folders;
}

// The file for a name in a folder: the exact name, else the one entry whose
// name matches without regard to case.
fs::path FindInFolder(const fs::path& folder, const std::string& file) {
    std::error_code ec;
    fs::path exact = folder / file;
    if (fs::is_regular_file(exact, ec)) return exact;
    fs::directory_iterator it(folder, ec);
    if (ec) return {};
    for (const auto& entry : it) {
        std::string name = entry.path().filename().string();
        if (name.size() == file.size() && strcasecmp(name.c_str(), file.c_str()) == 0 &&
            entry.is_regular_file(ec)) {
            return entry.path();
        }
    }
    return {};
}

HMODULE Open(const fs::path& path) {
    dlerror();
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* why = dlerror();
        t_lastError = why ? why : ("cannot load " + path.string());
        return nullptr;
    }
    // A module whose start-up failed says so (the FALSE answer of a
    // Windows process attach): it is unloaded again and the load fails.
    using AttachResult = int (*)();
    if (auto result = reinterpret_cast<AttachResult>(dlsym(handle, KDX_MODULE_ATTACH_RESULT)); result && !result()) {
        dlclose(handle);
        t_lastError = "module " + path.filename().string() + " refused to load";
        return nullptr;
    }
    t_lastError.clear();
    return static_cast<HMODULE>(handle);
}

}  // namespace

namespace kdx {

std::string ModuleFileName(const std::string& name) {
    if (EndsWithNoCase(name, ".dll")) return name.substr(0, name.size() - 4) + ".so";
    if (EndsWithNoCase(name, ".so")) return name;
    // Windows appends ".dll" to a name without an extension; a name that
    // ends in a dot is taken as it stands.
    fs::path p(name);
    if (!p.has_extension() && !name.empty() && name.back() != '.') return name + ".so";
    if (!name.empty() && name.back() == '.') return name.substr(0, name.size() - 1);
    return name;
}

std::string ModuleLoadError() { return t_lastError; }

}  // namespace kdx

__attribute__((noinline)) HMODULE LoadLibraryA(const char* name) {
    const void* caller = __builtin_extract_return_addr(__builtin_return_address(0));
    if (name == nullptr || name[0] == '\0') {
        t_lastError = "no module name";
        return nullptr;
    }
    const std::string file = kdx::ModuleFileName(name);
    if (file.find('/') != std::string::npos) return Open(file);
    for (const fs::path& folder : SearchFolders(caller)) {
        fs::path found = FindInFolder(folder, file);
        if (!found.empty()) return Open(found);
    }
    t_lastError = "module " + file + " not found";
    return nullptr;
}

FARPROC GetProcAddress(HMODULE module, const char* name) {
    if (module == nullptr || name == nullptr) return nullptr;
    void* symbol = dlsym(static_cast<void*>(module), name);
    return reinterpret_cast<FARPROC>(symbol);
}

BOOL FreeLibrary(HMODULE module) {
    if (module == nullptr) return FALSE;
    return dlclose(static_cast<void*>(module)) == 0 ? TRUE : FALSE;
}
