// The Win32 registry calls and kdx::RegKey over the process-wide store.
#include "platform/registry.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/registry_store.h"

namespace reg = kdx::registry;

namespace {

// A null name becomes the empty one, so the store is never handed a null pointer; for a Win32
// value both mean the default value.
std::string_view NameOf(const char* name) { return name ? std::string_view(name) : std::string_view(); }

// Values of these types are stored without their ending zero, which is added again on the way out.
// Other types pass through as raw bytes.
bool IsStringType(DWORD type) { return type == REG_SZ || type == REG_EXPAND_SZ; }

// Copies a value's data into a caller's buffer with the Win32 size rules.
LSTATUS CopyData(const reg::Value& v, DWORD* lpType, BYTE* lpData, DWORD* lpcbData) {
    // The text "COM1" is stored as 4 bytes and needs 5. A 4-byte buffer gets ERROR_MORE_DATA with
    // the size set to 5 and no data written; a null lpData just asks for type and size and
    // succeeds. Callers have made sure that lpcbData is there whenever lpData is.
    size_t needed = v.data.size() + (IsStringType(v.type) ? 1 : 0);
    if (lpType) *lpType = v.type;
    if (lpData) {
        if (*lpcbData < needed) {
            *lpcbData = static_cast<DWORD>(needed);
            return ERROR_MORE_DATA;
        }
        if (!v.data.empty()) std::memcpy(lpData, v.data.data(), v.data.size());
        if (IsStringType(v.type)) lpData[v.data.size()] = 0;
    }
    if (lpcbData) *lpcbData = static_cast<DWORD>(needed);
    return ERROR_SUCCESS;
}

// Copies a name into a caller's buffer of *cch characters (its zero included).
LSTATUS CopyName(const std::string& name, char* buffer, DWORD* cch) {
    // The count includes the zero on the way in but not on the way out: "Abc" needs 4 and answers
    // 3. When the buffer is too small, both it and the count stay as they were.
    if (name.size() + 1 > *cch) {
        return ERROR_MORE_DATA;
    }
    std::memcpy(buffer, name.c_str(), name.size() + 1);
    *cch = static_cast<DWORD>(name.size());
    return ERROR_SUCCESS;
}

}  // namespace

LSTATUS RegCreateKeyExA(HKEY hKey, const char* lpSubKey, DWORD, const char*, DWORD, REGSAM samDesired,
                        const void*, PHKEY phkResult, DWORD* lpdwDisposition) {
    // The result is cleared before the store is asked, so a failed call leaves a null handle and
    // not an old one. The unnamed parameters (reserved, class, options, security) are ignored.
    if (!phkResult) return ERROR_INVALID_PARAMETER;
    *phkResult = nullptr;
    return reg::CreateKey(hKey, NameOf(lpSubKey), samDesired, phkResult, lpdwDisposition);
}

LSTATUS RegOpenKeyExA(HKEY hKey, const char* lpSubKey, DWORD, REGSAM samDesired, PHKEY phkResult) {
    if (!phkResult) return ERROR_INVALID_PARAMETER;
    *phkResult = nullptr;
    return reg::OpenKey(hKey, NameOf(lpSubKey), samDesired, phkResult);
}

LSTATUS RegCloseKey(HKEY hKey) { return reg::CloseKey(hKey); }

LSTATUS RegFlushKey(HKEY hKey) { return reg::FlushKey(hKey); }

LSTATUS RegQueryValueExA(HKEY hKey, const char* lpValueName, DWORD* lpReserved, DWORD* lpType,
                         BYTE* lpData, DWORD* lpcbData) {
    // CopyData reads *lpcbData as soon as there is a buffer, so a buffer without a size is refused
    // here.
    if (lpReserved || (lpData && !lpcbData)) return ERROR_INVALID_PARAMETER;
    reg::Value v;
    LSTATUS status = reg::GetValue(hKey, NameOf(lpValueName), &v);
    if (status != ERROR_SUCCESS) return status;
    return CopyData(v, lpType, lpData, lpcbData);
}

LSTATUS RegSetValueExA(HKEY hKey, const char* lpValueName, DWORD, DWORD dwType, const BYTE* lpData,
                       DWORD cbData) {
    // A null pointer is accepted only with a size of 0, which stores an empty value.
    if ((!lpData && cbData > 0) || cbData > KDX_REG_MAX_VALUE_SIZE) return ERROR_INVALID_PARAMETER;
    if (dwType == REG_DWORD && cbData != 4) return ERROR_INVALID_PARAMETER;
    std::vector<uint8_t> data(lpData, lpData + cbData);
    // Cutting the zero off keeps the stored form free of it, so CopyData does not hand back two:
    // the 5 bytes of "ab\0cd" are stored as the 2 bytes "ab".
    if (IsStringType(dwType)) {
        // The text ends at its first zero (or at cbData when it has none).
        for (size_t i = 0; i < data.size(); ++i) {
            if (data[i] == 0) {
                data.resize(i);
                break;
            }
        }
    }
    return reg::SetValue(hKey, NameOf(lpValueName), dwType, std::move(data));
}

LSTATUS RegDeleteValueA(HKEY hKey, const char* lpValueName) {
    return reg::DeleteValue(hKey, NameOf(lpValueName));
}

// Differs from RegDeleteTreeA only in the last argument, which here does not ask for a recursive
// delete.
LSTATUS RegDeleteKeyA(HKEY hKey, const char* lpSubKey) {
    return reg::DeleteKey(hKey, NameOf(lpSubKey), false);
}

LSTATUS RegDeleteTreeA(HKEY hKey, const char* lpSubKey) {
    return reg::DeleteKey(hKey, NameOf(lpSubKey), true);
}

LSTATUS RegEnumKeyExA(HKEY hKey, DWORD dwIndex, char* lpName, DWORD* lpcchName, DWORD* lpReserved,
                      char* lpClass, DWORD* lpcchClass, void* lpftLastWriteTime) {
    if (!lpName || !lpcchName || lpReserved || (lpClass && !lpcchClass)) return ERROR_INVALID_PARAMETER;
    std::string name;
    LSTATUS status = reg::EnumKey(hKey, dwIndex, &name);
    if (status != ERROR_SUCCESS) return status;
    // The name is copied before the class buffer is checked, so ERROR_MORE_DATA for the class
    // comes with the name and its count already written.
    status = CopyName(name, lpName, lpcchName);
    if (status != ERROR_SUCCESS) return status;
    if (lpClass) {  // keys have no class here
        if (*lpcchClass < 1) return ERROR_MORE_DATA;
        lpClass[0] = 0;
        *lpcchClass = 0;
    }
    // Write times are not reported; the 8 bytes are the size of the FILETIME the caller passes.
    if (lpftLastWriteTime) std::memset(lpftLastWriteTime, 0, 8);
    return ERROR_SUCCESS;
}

LSTATUS RegEnumValueA(HKEY hKey, DWORD dwIndex, char* lpValueName, DWORD* lpcchValueName,
                      DWORD* lpReserved, DWORD* lpType, BYTE* lpData, DWORD* lpcbData) {
    if (!lpValueName || !lpcchValueName || lpReserved || (lpData && !lpcbData)) {
        return ERROR_INVALID_PARAMETER;
    }
    reg::Value v;
    LSTATUS status = reg::EnumValue(hKey, dwIndex, &v);
    if (status != ERROR_SUCCESS) return status;
    // On success the count becomes the name's length without its zero. A caller that repeats the
    // call because the data buffer was too small must set the count back to its buffer size first.
    status = CopyName(v.name, lpValueName, lpcchValueName);
    if (status != ERROR_SUCCESS) return status;
    return CopyData(v, lpType, lpData, lpcbData);
}

namespace kdx {

// The first source that is set and not empty wins: KDX_REGISTRY_DIR as it stands, then
// XDG_CONFIG_HOME, then the home folder. With only HOME=/home/user the answer is
// /home/user/.config/kdx/registry. The environment is read at each call, so a change shows in the
// next answer.
std::filesystem::path RegistryDirectory() {
    const char* dir = std::getenv("KDX_REGISTRY_DIR");
    if (dir && *dir) return dir;
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config && *config) return std::filesystem::path(config) / "kdx" / "registry";
    std::filesystem::path home;
    if (const char* env = std::getenv("HOME"); env && *env) {
        home = env;
    } else {
        struct passwd pw {};
        struct passwd* found = nullptr;
        std::vector<char> buf(16384);
        // A user without an entry gives return code 0 with found still null, so both are checked.
        // The texts of pw lie in buf, so the folder is copied into home while buf exists.
        if (::getpwuid_r(::getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found && found->pw_dir) {
            home = found->pw_dir;
        } else {
            home = ".";
        }
    }
    return home / ".config" / "kdx" / "registry";
}

// Only these two roots have a file; another handle gets an empty path.
std::filesystem::path RegistryFile(HKEY root) {
    if (root == HKEY_CURRENT_USER) return RegistryDirectory() / "HKEY_CURRENT_USER.reg";
    if (root == HKEY_LOCAL_MACHINE) return RegistryDirectory() / "HKEY_LOCAL_MACHINE.reg";
    return {};
}

std::optional<RegistryFileProblem> RegistryReadProblem(HKEY root) { return registry::ReadProblem(root); }

RegistryRefusedWrites RegistryRefusedWritesOf(HKEY root) { return registry::RefusedWrites(root); }

RegKey::~RegKey() { Close(); }

// The source loses its handle, so its destructor does not close the key now owned here.
RegKey::RegKey(RegKey&& other) noexcept : handle_(other.handle_), status_(other.status_) {
    other.handle_ = nullptr;
    other.status_ = ERROR_INVALID_HANDLE;
}

RegKey& RegKey::operator=(RegKey&& other) noexcept {
    // Without this check, assigning a key to itself would close the very handle it goes on to
    // keep.
    if (this != &other) {
        Close();
        handle_ = other.handle_;
        status_ = other.status_;
        other.handle_ = nullptr;
        other.status_ = ERROR_INVALID_HANDLE;
    }
    return *this;
}

// A failure still gives an object: it holds no handle but keeps the status. The other methods test
// the handle first, so using such a key is allowed and simply yields nothing or false.
RegKey RegKey::Open(HKEY parent, std::string_view path, REGSAM access) {
    HKEY handle = nullptr;
    LSTATUS status = registry::OpenKey(parent, path, access, &handle);
    return RegKey(status == ERROR_SUCCESS ? handle : nullptr, status);
}

RegKey RegKey::Create(HKEY parent, std::string_view path, REGSAM access) {
    HKEY handle = nullptr;
    LSTATUS status = registry::CreateKey(parent, path, access, &handle, nullptr);
    return RegKey(status == ERROR_SUCCESS ? handle : nullptr, status);
}

bool RegKey::Close() {
    if (!handle_) return true;
    const LSTATUS status = registry::CloseKey(handle_);
    // Forgotten even when the store reports an error, so the destructor does not close it a second
    // time. Closing a key with no handle counts as success, unlike Flush.
    handle_ = nullptr;
    return status == ERROR_SUCCESS;
}

bool RegKey::Flush() { return handle_ && registry::FlushKey(handle_) == ERROR_SUCCESS; }

std::optional<uint32_t> RegKey::GetDword(std::string_view name) const {
    registry::Value v;
    if (!handle_ || registry::GetValue(handle_, name, &v) != ERROR_SUCCESS) return std::nullopt;
    // The size is checked as well as the type because the shifts below read four bytes.
    if (v.type != REG_DWORD || v.data.size() != 4) return std::nullopt;
    // Lowest byte first whatever the machine's own order: 34 12 00 00 reads as 0x1234. SetDword
    // writes the same order.
    return uint32_t{v.data[0]} | uint32_t{v.data[1]} << 8 | uint32_t{v.data[2]} << 16 |
           uint32_t{v.data[3]} << 24;
}

std::optional<std::string> RegKey::GetString(std::string_view name) const {
    registry::Value v;
    if (!handle_ || registry::GetValue(handle_, name, &v) != ERROR_SUCCESS) return std::nullopt;
    // A REG_EXPAND_SZ text comes back as stored, with its %NAME% parts not replaced.
    if (!IsStringType(v.type)) return std::nullopt;
    return std::string(v.data.begin(), v.data.end());
}

std::optional<std::vector<uint8_t>> RegKey::GetBinary(std::string_view name) const {
    registry::Value v;
    if (!handle_ || registry::GetValue(handle_, name, &v) != ERROR_SUCCESS) return std::nullopt;
    if (v.type != REG_BINARY) return std::nullopt;
    // The explicit move is needed: data is a member of v, so a plain return would copy it.
    return std::move(v.data);
}

bool RegKey::SetDword(std::string_view name, uint32_t value) {
    return handle_ && registry::SetValue(handle_, name, REG_DWORD,
                                         {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                                          static_cast<uint8_t>(value >> 16),
                                          static_cast<uint8_t>(value >> 24)}) == ERROR_SUCCESS;
}

bool RegKey::SetString(std::string_view name, std::string_view text) {
    // A string value ends at its first zero, as through RegSetValueExA.
    text = text.substr(0, text.find('\0'));
    return handle_ && registry::SetValue(handle_, name, REG_SZ,
                                         std::vector<uint8_t>(text.begin(), text.end())) == ERROR_SUCCESS;
}

bool RegKey::SetBinary(std::string_view name, const void* data, size_t size) {
    // Null data with size 0 is allowed and stores an empty value.
    if (!handle_ || (!data && size > 0)) return false;
    const auto* bytes = static_cast<const uint8_t*>(data);
    return registry::SetValue(handle_, name, REG_BINARY, std::vector<uint8_t>(bytes, bytes + size)) ==
           ERROR_SUCCESS;
}

bool RegKey::HasValue(std::string_view name) const { return ValueType(name).has_value(); }

// Nothing is answered both for a missing value and for a key without a handle, so HasValue is
// false in either case.
std::optional<DWORD> RegKey::ValueType(std::string_view name) const {
    registry::Value v;
    if (!handle_ || registry::GetValue(handle_, name, &v) != ERROR_SUCCESS) return std::nullopt;
    return v.type;
}

bool RegKey::DeleteValue(std::string_view name) {
    return handle_ && registry::DeleteValue(handle_, name) == ERROR_SUCCESS;
}

bool RegKey::DeleteSubKey(std::string_view path) {
    // An empty path would empty this key itself; a sub-key is asked for.
    std::vector<std::string> parts;
    // The split parts serve only this check; the delete below gets the path as given and takes the
    // whole tree under it.
    if (!handle_ || !registry::SplitKeyPath(path, &parts) || parts.empty()) return false;
    return registry::DeleteKey(handle_, path, true) == ERROR_SUCCESS;
}

// A key without a handle gives an empty list, the same answer as a key with no sub-keys.
std::vector<std::string> RegKey::SubKeyNames() const {
    std::vector<std::string> names;
    if (handle_) registry::ListSubKeys(handle_, &names);
    return names;
}

std::vector<std::string> RegKey::ValueNames() const {
    std::vector<std::string> names;
    if (handle_) registry::ListValues(handle_, &names);
    return names;
}

}  // namespace kdx
