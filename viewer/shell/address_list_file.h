// The network-camera detection settings and the file that keeps them,
// UseIpAddressList.dat in the application directory:
//   AutoDetectIpAddress<TAB>max devices<TAB>time-out ms<TAB>base (hex)
//   UseIpAddressList<TAB>count
//   count lines "192. 168. 000. 010"
// The maximum-devices value is signed: its sign switches automatic
// detection on (positive) or off (negative).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace kdx::viewer {

constexpr int kMaxNetAddresses = 64;
constexpr uint32_t kDefaultNetBaseAddress = 0xC0A80000u;  // 192.168.0.0

// NetDetectionSettings as the viewer keeps them (addresses packed with the
// first octet in the top byte).
struct NetDetectionSettings {
    int32_t maxDevices = 1;
    int32_t timeoutMs = 20000;
    int32_t addressCount = 0;
    std::array<uint32_t, kMaxNetAddresses> addresses{};
    uint32_t baseAddress = kDefaultNetBaseAddress;
};

// How a time-out below 3000 ms in the file is read. At camera discovery the
// time-out is compared as a signed number, so a negative one becomes 3000;
// the address register dialog compares it unsigned, so there a negative one
// is above 30000 and becomes 30000.
enum class TimeoutCompare { Signed, Unsigned };

// Reads the file at `path` into `settings`. A missing file changes nothing
// (result 0). A first or second line with another keyword (or without its
// numbers) puts back max devices 1, time-out 30000, no addresses and base
// 192.168.0.0 (result 0). Otherwise max devices 0 becomes 1, the time-out is
// held to 3000..30000, the count to 64 (a negative one reads up to 64 lines)
// and that many lines are read, stopping at the end of the file; a line that
// is not four numbers 0-255 is skipped, and the address count is the number
// of addresses read (result 1).
int ReadUseIpAddressList(const std::string& path, NetDetectionSettings& settings,
                         TimeoutCompare compare = TimeoutCompare::Signed);
// The same on the file's content.
int ParseUseIpAddressList(const std::string& text, NetDetectionSettings& settings,
                          TimeoutCompare compare = TimeoutCompare::Signed);

// Parses "%03d. %03d. %03d. %03d"; false unless it gives four numbers 0-255.
bool ParseIpAddressLine(const std::string& line, uint32_t* address);
// The line form of an address: "192. 168. 000. 010".
std::string FormatIpAddress(uint32_t address);

// The list handed to a network camera module with the link configuration:
// one word with the maximum-devices value in the high 16 bits and the
// address count in the low 16 bits, then the addresses.
std::vector<uint32_t> NetDetectionListWords(const NetDetectionSettings& settings);

}  // namespace kdx::viewer
