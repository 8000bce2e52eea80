// The settings registry: HKEY_CURRENT_USER and HKEY_LOCAL_MACHINE trees of
// keys and values, with the Win32 calls the camera code makes on them and a
// small RAII key class for new code.
//
// Key and value names are compared without regard to case ("SOFTWARE\TALVERN"
// and "Software\Talvern" are one key) and keep the spelling they were created
// with. Paths are separated by backslashes. Each root lives in one text file
// in the REGEDIT4 export style ("HKEY_CURRENT_USER.reg", ...) in the folder
// $KDX_REGISTRY_DIR, else $XDG_CONFIG_HOME/kdx/registry, else
// ~/.config/kdx/registry. A change is seen by the whole process at once; it
// reaches the file, for other processes, when a key is closed or flushed
// (RegCloseKey, RegFlushKey), at once when it was made through a root handle,
// and at the latest at process exit. The file is written whole (a temporary
// file in the same folder, then a rename), so a crash leaves the old file or
// the new one, and a file changed on disk by another process is read again
// before the next call, so processes that take turns see each other's
// values.
//
// HKEY_LOCAL_MACHINE is readable but read-only to the program: creating a key
// there that does not exist, setting or deleting answers ERROR_ACCESS_DENIED.
//
// A file that does not parse cleanly never stops the program: lines that
// cannot be read are skipped with a warning on stderr and the rest is kept;
// a file without the "REGEDIT4" header gives an empty tree. Such a file is
// kept beside as "<name>.reg.bad" as soon as it is read (at the latest
// before it is first written over).
//
// A root's file may be a symbolic link (a dotfiles folder, say): the file
// the link names is replaced, in its own folder, and the link stays; a
// link to a file not there yet makes that file where its folder exists. A
// file without write permission for its owner is never written, whoever
// the process runs as: its changes are refused as a full disk's are.
//
// All calls are safe from any thread of the process: one process-wide store
// with a mutex serves every library and plug-in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/win_errors.h"
#include "platform/win_types.h"

#include "platform/platform_api.h"

KDX_PLATFORM_API_BEGIN

// An open key. The two roots are fixed values; other keys are handles of the
// store that stay valid until RegCloseKey.
struct KdxRegistryKey;
using HKEY = KdxRegistryKey*;
using PHKEY = HKEY*;
using REGSAM = uint32_t;

#define HKEY_CURRENT_USER (reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000001u)))
#define HKEY_LOCAL_MACHINE (reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000002u)))

// Value types.
constexpr DWORD REG_NONE = 0;
constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_EXPAND_SZ = 2;
constexpr DWORD REG_BINARY = 3;
constexpr DWORD REG_DWORD = 4;
constexpr DWORD REG_MULTI_SZ = 7;

// Access rights asked for when a key is opened. Query, enumerate, set and
// create-subkey rights are checked on each call, as Windows does.
constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
constexpr REGSAM KEY_SET_VALUE = 0x0002;
constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
constexpr REGSAM KEY_NOTIFY = 0x0010;
constexpr REGSAM KEY_CREATE_LINK = 0x0020;
constexpr REGSAM KEY_READ = 0x20019;
constexpr REGSAM KEY_WRITE = 0x20006;
constexpr REGSAM KEY_EXECUTE = KEY_READ;
constexpr REGSAM KEY_ALL_ACCESS = 0xF003F;

// RegCreateKeyExA options and dispositions. Every key is kept on disk; the
// volatile option is accepted and has no further effect.
constexpr DWORD REG_OPTION_NON_VOLATILE = 0;
constexpr DWORD REG_OPTION_VOLATILE = 1;
constexpr DWORD REG_CREATED_NEW_KEY = 1;
constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

// Limits of names and data, as on Windows.
constexpr DWORD KDX_REG_MAX_KEY_NAME = 255;      // characters of one key name
constexpr DWORD KDX_REG_MAX_KEY_DEPTH = 512;     // keys on a path below the root
constexpr DWORD KDX_REG_MAX_VALUE_NAME = 16383;  // characters of one value name
constexpr DWORD KDX_REG_MAX_VALUE_SIZE = 1u << 20;  // bytes of one value's data

// The Win32 calls. A sub-key path may be null or empty (the key itself).
// lpClass, lpSecurityAttributes and the reserved words are ignored.
LSTATUS RegCreateKeyExA(HKEY hKey, const char* lpSubKey, DWORD Reserved, const char* lpClass,
                        DWORD dwOptions, REGSAM samDesired, const void* lpSecurityAttributes,
                        PHKEY phkResult, DWORD* lpdwDisposition);
LSTATUS RegOpenKeyExA(HKEY hKey, const char* lpSubKey, DWORD ulOptions, REGSAM samDesired,
                      PHKEY phkResult);
// Closing a key writes what is pending, as RegFlushKey does; the answer is
// ERROR_CANTWRITE when that failed (the key is closed all the same).
LSTATUS RegCloseKey(HKEY hKey);
// Writes the changes made so far to the file; ERROR_CANTWRITE when it cannot
// be written. The changes made through this key are then dropped; those of
// other open keys stay pending and are written by their own close or flush.
LSTATUS RegFlushKey(HKEY hKey);

// Type, data and size of a value. With lpData null only the type and size are
// told. When the buffer is too small the call answers ERROR_MORE_DATA and
// puts the needed size in *lpcbData. A missing value answers
// ERROR_FILE_NOT_FOUND. A string value always comes back with its
// terminating zero (counted in the size).
LSTATUS RegQueryValueExA(HKEY hKey, const char* lpValueName, DWORD* lpReserved, DWORD* lpType,
                         BYTE* lpData, DWORD* lpcbData);
// REG_DWORD takes exactly 4 bytes; a string value keeps its text up to the
// first zero within cbData bytes.
LSTATUS RegSetValueExA(HKEY hKey, const char* lpValueName, DWORD Reserved, DWORD dwType,
                       const BYTE* lpData, DWORD cbData);
LSTATUS RegDeleteValueA(HKEY hKey, const char* lpValueName);
// Deletes a key that has no sub-keys (ERROR_ACCESS_DENIED otherwise).
LSTATUS RegDeleteKeyA(HKEY hKey, const char* lpSubKey);
// Deletes a key with all its sub-keys and values. With a null or empty
// sub-key path it deletes everything below hKey and keeps hKey itself.
LSTATUS RegDeleteTreeA(HKEY hKey, const char* lpSubKey);

// Sub-keys in order of their names (without case), values in the order they
// were first set. *lpcchName is the buffer size in characters on entry and
// the name's length without the zero on return; ERROR_MORE_DATA when the
// name and its zero do not fit, ERROR_NO_MORE_ITEMS past the end.
// lpftLastWriteTime, when given, points to an 8-byte FILETIME that is zeroed.
LSTATUS RegEnumKeyExA(HKEY hKey, DWORD dwIndex, char* lpName, DWORD* lpcchName, DWORD* lpReserved,
                      char* lpClass, DWORD* lpcchClass, void* lpftLastWriteTime);
LSTATUS RegEnumValueA(HKEY hKey, DWORD dwIndex, char* lpValueName, DWORD* lpcchValueName,
                      DWORD* lpReserved, DWORD* lpType, BYTE* lpData, DWORD* lpcbData);

namespace kdx {

// The folder that holds the registry files, from the environment at the
// time of the call.
std::filesystem::path RegistryDirectory();
// The file of one root (HKEY_CURRENT_USER or HKEY_LOCAL_MACHINE); empty for
// any other handle.
std::filesystem::path RegistryFile(HKEY root);

// A problem with a root's file, in plain words for the user.
struct RegistryFileProblem {
    std::filesystem::path file;  // the root's file
    // What went wrong: "the settings file is read-only", "No space left on
    // device", "a folder stands in the settings file's place" ...
    std::string cause;
    // Of a file read in part or not at all: where the file as it was is
    // kept ("<name>.reg.bad"); empty when no copy could be kept or none was
    // needed (a file that cannot be opened is left as it is).
    std::filesystem::path keptCopy;
};

// The problem met when the root's file was last read (it is read first when
// the folder changed or another process replaced it); nothing when it was
// read whole or was not there.
std::optional<RegistryFileProblem> RegistryReadProblem(HKEY root);

// The writes of a root's file refused so far in this process (a change
// refused at once because the file cannot be written, a close or flush that
// could not write), and the cause of the last one, as it stands now (a
// lock's holder that has let go since is no longer named).
struct RegistryRefusedWrites {
    uint64_t count = 0;
    RegistryFileProblem last;
    // Whether some change refused is not in the file: no later write of
    // this process put it there, or a later change of the same value.
    bool unsaved = false;
};
RegistryRefusedWrites RegistryRefusedWritesOf(HKEY root);

// An open key that closes itself. For new code; ported code keeps the Win32
// calls above. Names are case-insensitive, paths backslash-separated.
class RegKey {
public:
    RegKey() = default;
    ~RegKey();
    RegKey(RegKey&& other) noexcept;
    RegKey& operator=(RegKey&& other) noexcept;
    RegKey(const RegKey&) = delete;
    RegKey& operator=(const RegKey&) = delete;

    // Opens an existing key; the result is not open when the key is missing.
    static RegKey Open(HKEY parent, std::string_view path, REGSAM access = KEY_READ);
    // Opens a key, creating it and the keys above it when missing.
    static RegKey Create(HKEY parent, std::string_view path, REGSAM access = KEY_ALL_ACCESS);

    bool IsOpen() const { return handle_ != nullptr; }
    explicit operator bool() const { return IsOpen(); }
    HKEY Handle() const { return handle_; }
    // The answer of the Open or Create that made this object.
    LSTATUS Status() const { return status_; }
    // Closes the key, writing what is pending as Flush does; true when that
    // was written (or nothing was pending), false when the write failed and
    // the changes made through this key were dropped. A key closed by its
    // destructor writes as well but tells no one.
    bool Close();
    // Writes the changes made so far (RegFlushKey); true when written, false
    // when the write failed and the changes made through this key were
    // dropped.
    bool Flush();

    // A value of the given type; nullopt when it is missing, of another type
    // or (binary records) of another size.
    std::optional<uint32_t> GetDword(std::string_view name) const;
    std::optional<std::string> GetString(std::string_view name) const;  // REG_SZ, REG_EXPAND_SZ
    std::optional<std::vector<uint8_t>> GetBinary(std::string_view name) const;
    template <class T>
    std::optional<T> GetRecord(std::string_view name) const;  // REG_BINARY of sizeof(T)

    // True when the value was set: it is seen by the whole process at once
    // and is pending until Flush or Close writes it (their answer tells
    // whether it reached the file). False when the key refused it, or when
    // this call had to write the pending changes and that write failed.
    bool SetDword(std::string_view name, uint32_t value);
    bool SetString(std::string_view name, std::string_view text);
    bool SetBinary(std::string_view name, const void* data, size_t size);
    bool SetBinary(std::string_view name, const std::vector<uint8_t>& data) {
        return SetBinary(name, data.data(), data.size());
    }
    template <class T>
    bool SetRecord(std::string_view name, const T& record) {
        static_assert(std::is_trivially_copyable_v<T>);
        return SetBinary(name, &record, sizeof(T));
    }

    bool HasValue(std::string_view name) const;
    // Type of a present value.
    std::optional<DWORD> ValueType(std::string_view name) const;
    bool DeleteValue(std::string_view name);
    // Deletes a sub-key with everything below it.
    bool DeleteSubKey(std::string_view path);

    std::vector<std::string> SubKeyNames() const;
    std::vector<std::string> ValueNames() const;

private:
    RegKey(HKEY handle, LSTATUS status) : handle_(handle), status_(status) {}
    HKEY handle_ = nullptr;
    LSTATUS status_ = ERROR_INVALID_HANDLE;
};

template <class T>
std::optional<T> RegKey::GetRecord(std::string_view name) const {
    static_assert(std::is_trivially_copyable_v<T>);
    auto bytes = GetBinary(name);
    if (!bytes || bytes->size() != sizeof(T)) return std::nullopt;
    T record;
    std::memcpy(&record, bytes->data(), sizeof(T));
    return record;
}

}  // namespace kdx

KDX_PLATFORM_API_END
