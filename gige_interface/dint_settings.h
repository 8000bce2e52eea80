// The library's settings, read once at start from HKEY_CURRENT_USER
// SOFTWARE\Talvern\KDX\DINTNET, and what follows from them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kdx::dint {

constexpr uint32_t kUnlimited = 0xFFFFFFFFu;

struct DintSettings {
    uint32_t mode = 11;
    uint32_t connectMode = 1;
    uint32_t bufferSize = 0x600000;
    uint32_t sendCompleteTimer = 1000;  // ms
    uint32_t replyWaitTimer = 5000;     // ms, kUnlimited for no limit
    uint32_t leTimer = 5;               // s, 0 = no keep-alive
    uint32_t maxRetryCount = 3;
    int32_t packetSize = 8994;
    int32_t payloadSize = 8994 - 58;
    bool probe = false;
    uint32_t dsCountMax = 128;
    uint32_t dsDeTimer = 1000;  // ms
    uint16_t sendPort = 0;
    uint16_t receivePort = 0;
    uint16_t devicePort = 2000;
};

struct SettingsReadResult {
    DintSettings settings;
    bool keyMissing = false;
    std::vector<std::string> warnings;  // values replaced because they cannot be used
};

// The settings as the registry gives them: built-in values when the key is
// missing, the absent values for missing values, and for values the
// library cannot work with (a window of 0 blocks, a frame size leaving no
// payload or beyond a datagram, a buffer smaller than a datagram) the
// absent value with a warning.
SettingsReadResult ReadDintSettings();

// The key's path.
extern const char kDintNetKeyPath[];

}  // namespace kdx::dint
