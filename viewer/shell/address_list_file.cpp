/*
 * Converts the address list text into detection settings, and the settings into the words for a
 * camera module. Parsing is one forward scan, each read starting where the last one stopped, so
 * the order of the calls is the file format. The first line's values are stored before the second
 * line is checked, and a bad keyword or number in either resets them. Text that cannot be loaded
 * never reaches the parser, which leaves the settings as they were.
 */
#include "viewer/shell/address_list_file.h"

#include <algorithm>
#include <cstdio>

#include "viewer/shell/text_scan.h"

namespace kdx::viewer {

namespace {

constexpr size_t kLineLimit = 255;

// The time-out becomes 30000 here, not the 20000 of a fresh structure. The address array keeps its
// old contents; the zero count puts them out of use.
void PutBackDefaults(NetDetectionSettings& settings) {
    settings.maxDevices = 1;
    settings.timeoutMs = 30000;
    settings.addressCount = 0;
    settings.baseAddress = kDefaultNetBaseAddress;
}

}  // namespace

bool ParseIpAddressLine(const std::string& line, uint32_t* address) {
    TextScanner scan(line);
    uint32_t packed = 0;
    for (int octet = 0; octet < 4; ++octet) {
        if (octet > 0 && !scan.Literal('.')) return false;
        auto value = scan.Int(3);
        if (!value || *value < 0 || *value > 255) return false;
        packed = (packed << 8) | static_cast<uint32_t>(*value);
    }
    *address = packed;
    return true;
}

std::string FormatIpAddress(uint32_t address) {
    char text[32];
    std::snprintf(text, sizeof text, "%03u. %03u. %03u. %03u", address >> 24, (address >> 16) & 0xFF,
                  (address >> 8) & 0xFF, address & 0xFF);
    return text;
}

int ParseUseIpAddressList(const std::string& text, NetDetectionSettings& settings, TimeoutCompare compare) {
    TextScanner scan(text);
    auto keyword = scan.Word();
    auto maxDevices = scan.Int();
    auto timeout = scan.Int();
    auto base = scan.Hex();
    if (keyword != "AutoDetectIpAddress" || !maxDevices || !timeout || !base) {
        PutBackDefaults(settings);
        return 0;
    }
    // Only zero is replaced; a negative value is kept because its sign carries the off switch.
    settings.maxDevices = *maxDevices == 0 ? 1 : *maxDevices;
    if (compare == TimeoutCompare::Signed) {
        settings.timeoutMs = std::clamp(*timeout, 3000, 30000);
    } else {
        // A time-out of -1 turns into 4294967295 and is held to 30000; the signed branch gives
        // 3000.
        uint32_t value = static_cast<uint32_t>(*timeout);
        settings.timeoutMs = static_cast<int32_t>(std::clamp<uint32_t>(value, 3000, 30000));
    }
    settings.baseAddress = *base;
    scan.SkipSpace();

    auto listKeyword = scan.Word();
    auto count = scan.Int();
    if (listKeyword != "UseIpAddressList" || !count) {
        PutBackDefaults(settings);
        return 0;
    }
    scan.SkipSpace();
    // Taken unsigned: a negative count reads as many lines as a large one.
    uint32_t lines = std::min<uint32_t>(static_cast<uint32_t>(*count), kMaxNetAddresses);
    // Counts addresses kept, while i counts lines used. With a count of 3 and a bad second line,
    // slots 0 and 1 are filled and the result is 2.
    int read = 0;
    for (uint32_t i = 0; i < lines && !scan.AtEnd(); ++i) {
        uint32_t address = 0;
        if (ParseIpAddressLine(scan.Line(kLineLimit), &address))
            settings.addresses[static_cast<size_t>(read++)] = address;
    }
    settings.addressCount = read;
    return 1;
}

int ReadUseIpAddressList(const std::string& path, NetDetectionSettings& settings, TimeoutCompare compare) {
    auto text = TextScanner::LoadFile(path);
    if (!text) return 0;
    return ParseUseIpAddressList(*text, settings, compare);
}

std::vector<uint32_t> NetDetectionListWords(const NetDetectionSettings& settings) {
    // Holds the count within the array, since the copy below runs that far.
    int32_t count = std::clamp(settings.addressCount, 0, kMaxNetAddresses);
    std::vector<uint32_t> words;
    words.reserve(static_cast<size_t>(count) + 1);
    // The mask stops a negative value from spilling: -1 with two addresses gives 0xFFFF0002.
    words.push_back((static_cast<uint32_t>(settings.maxDevices) & 0xFFFFu) << 16 | static_cast<uint32_t>(count));
    words.insert(words.end(), settings.addresses.begin(), settings.addresses.begin() + count);
    return words;
}

}  // namespace kdx::viewer
