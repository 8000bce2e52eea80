// The image-intensifier config file (".iicf"): the I.I. options of a camera
// head saved as "key : value" text lines, one per member, each ending in
// CR LF, under the header line "#Talvern I.I. Config Data". The options
// sheet fills the object before a write and takes the values it accepts out
// of it after a read. No Qt here: the file dialogs belong to the sheet.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

namespace kdx::viewer {

// The outcome of reading a config file. Only Ok changes the object.
enum class IIConfigReadResult {
    Ok,
    CannotOpen,     // missing, unreadable or not a plain file
    TooLarge,       // far beyond any file we write
    WrongHeader,    // the first line is not the config-file header
    Truncated,      // the file ends inside a key or before a value's line end
    BadNumber,      // a number value that is not a number or not 32-bit
    OutOfRange,     // gain, safety base, area rate or protection out of range
};

// Files we write are about 1 KiB; anything larger than this is not one.
constexpr size_t kIIConfigMaxFileBytes = 64 * 1024;
// Longest key, camera-type text or value word taken from a file.
constexpr size_t kIIConfigMaxText = 255;

class CKDXIIConfigFile {
public:
    CKDXIIConfigFile() = default;
    virtual ~CKDXIIConfigFile() = default;
    CKDXIIConfigFile(const CKDXIIConfigFile&) = default;
    CKDXIIConfigFile& operator=(const CKDXIIConfigFile&) = default;

    // Writes every member as the file at `path` through the replace-file
    // writer: on failure an existing file keeps its old content.
    bool Write(const std::filesystem::path& path) const;
    // The file's text, as Write writes it.
    std::string Format() const;

    // Reads the file at `path`. Members whose keys are absent keep their
    // values; a refused file leaves every member as it was.
    IIConfigReadResult Read(const std::filesystem::path& path);
    // The same over a file's text already in memory.
    IIConfigReadResult Parse(const std::string& text);

    bool operator==(const CKDXIIConfigFile&) const = default;

    std::string cameraType;
    int32_t recordRate = 0;
    int32_t gateMode = 0;       // IIGateMode: 1 OFF .. 5 DELAY
    int32_t gain = 0;           // hundredths of a volt, 0..460
    int32_t width = 0;          // ns
    int32_t cycle = 0;          // ns
    int32_t times = 0;          // gate pulses per frame
    int32_t delay = 0;          // ns
    int32_t safetyBase = 0;     // -64..64
    int32_t safetyValue1 = 0;   // brightness factor at 2.0 V, tenths
    int32_t safetyValue2 = 0;   // at 3.0 V
    int32_t safetyValue3 = 0;   // at 4.0 V
    int32_t safetyValue4 = 0;   // at 4.6 V
    int32_t safetyLock = 0;
    int32_t safetyEnable = 0;
    int32_t areaRate = 0;       // percent, 1..100 (0 from a line without a value)
    int32_t safetyArea = 0;
    int32_t areaDisplay = 0;
    int32_t selectLine = 0;     // 0 none, 1 vertical band, 2 horizontal band
    int32_t lineWidth = 0;
    int32_t areaLeft = 0;
    int32_t areaRight = 0;
    int32_t areaTop = 0;
    int32_t areaBottom = 0;
    int32_t areaOffsetX = 0;
    int32_t areaOffsetY = 0;
    int32_t protection = 0;     // 1..5, 0 = the camera has none
    int32_t focusTimeOut = 0;
};

}  // namespace kdx::viewer
