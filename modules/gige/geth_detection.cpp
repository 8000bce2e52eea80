/*
 * Finds cameras on the network and opens them. The detection settings, loaded from the registry or
 * set by a message, and the host's own address give the list of addresses to probe; the answers
 * are sorted, filtered by kind and opened one after another. Addresses are kept in host byte order
 * throughout the module state and are converted only where they pass to or from DintNet and the
 * socket calls.
 */
#include "modules/gige/geth_detection.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

#include "modules/gige/geth_camera_open.h"
#include "modules/gige/geth_module_state.h"
#include "platform/registry.h"

namespace {

constexpr const char* kDetectionKey = "SOFTWARE\\Talvern\\QloxGEth";
constexpr int32_t kLinkConfigKind = 4;
constexpr uint32_t kFallbackHostAddress = 0xC0A80001;  // 192.168.0.1
constexpr int kMaxAnswers = 256;

uint32_t Swap(uint32_t v) { return ntohl(v); }

}  // namespace

int LoadGEthDetectionSettings(NetDetectionSettings& s) {
    kdx::RegKey key = kdx::RegKey::Open(HKEY_CURRENT_USER, kDetectionKey);
    if (!key) return 0;
    s.mode = static_cast<int32_t>(key.GetDword("AutoDetectionMode").value_or(1));
    s.baseAddress = key.GetDword("AutoDetectionBaseIP").value_or(0xC0A80000);
    s.count = std::min<uint32_t>(key.GetDword("NumberOfIPAddressList").value_or(0), kMaxListedAddresses);
    if (s.count != 0) {
        const auto list = key.GetBinary("IPAddressList");
        if (!list || list->size() > s.count * 4) {
            s.count = 0;
        } else {
            // A shorter list than the count fills what it holds.
            s.count = static_cast<uint32_t>(list->size() / 4);
            for (uint32_t i = 0; i < s.count; ++i) {
                const uint8_t* b = list->data() + 4 * i;
                s.addresses[i] = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
            }
        }
    }
    return 1;
}

int SaveGEthDetectionSettings(const NetDetectionSettings& s) {
    kdx::RegKey key = kdx::RegKey::Create(HKEY_CURRENT_USER, kDetectionKey);
    if (!key) return 1;
    key.SetDword("AutoDetectionMode", static_cast<uint32_t>(s.mode));
    key.SetDword("AutoDetectionBaseIP", s.baseAddress);
    const uint32_t count = std::min<uint32_t>(s.count, kMaxListedAddresses);
    key.SetDword("NumberOfIPAddressList", count);
    std::vector<uint8_t> list;
    for (uint32_t i = 0; i < count; ++i)
        for (int k = 0; k < 4; ++k) list.push_back(static_cast<uint8_t>(s.addresses[i] >> (8 * k)));
    key.SetBinary("IpAddressList", list);
    return 1;
}

int SetGEthDetectionSettings(NetDetectionSettings& s, int32_t a, const uint32_t* b, const uint32_t* c) {
    if (a != kLinkConfigKind || b == nullptr || c == nullptr) return -1;
    // The first word 0xFFFF0002 means mode -1 and two addresses, in c[1] and c[2]. The cast to 16
    // bits keeps the sign, on which the choice of list mode depends.
    s.mode = static_cast<int16_t>(c[0] >> 16);
    s.count = std::min<uint32_t>(c[0] & 0xFFFF, kMaxListedAddresses);
    s.baseAddress = *b;
    for (uint32_t i = 0; i < s.count; ++i) s.addresses[i] = c[1 + i];
    return 1;
}

int GetGEthDetectionSettings(const NetDetectionSettings& s, int32_t* a, uint32_t* b, uint32_t* c) {
    if (a == nullptr || b == nullptr || c == nullptr) return -1;
    *a = kLinkConfigKind;
    *b = s.baseAddress;
    // The caller's block needs room for up to 65 words, the header and 64 addresses; no size is
    // passed in to check against.
    const uint32_t count = std::min<uint32_t>(s.count, kMaxListedAddresses);
    c[0] = (static_cast<uint32_t>(s.mode) & 0xFFFF) << 16 | count;
    for (uint32_t i = 0; i < count; ++i) c[1 + i] = s.addresses[i];
    return 1;
}

uint32_t FindHostAddress() {
    char name[256] = {};
    // The last byte is held back from the call, so the name ends in a zero even if it was cut
    // short.
    if (gethostname(name, sizeof name - 1) != 0) return kFallbackHostAddress;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    addrinfo* found = nullptr;
    if (getaddrinfo(name, nullptr, &hints, &found) != 0 || found == nullptr) return kFallbackHostAddress;
    // The hint AF_INET makes the cast to an IPv4 address valid. Only the first result is used.
    const uint32_t address = Swap(reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr.s_addr);
    freeaddrinfo(found);
    return address;
}

std::vector<uint32_t> GEthProbeList(const NetDetectionSettings& s, uint32_t host) {
    std::vector<uint32_t> list;
    if (s.mode >= 0) {
        for (uint32_t n = 1; n <= 254; ++n) {
            const uint32_t address = (s.baseAddress & 0xFFFFFF00) | n;
            if (address != host) list.push_back(address);
        }
    } else {
        const uint32_t count = std::min<uint32_t>(s.count, kMaxListedAddresses);
        for (uint32_t i = 0; i < count; ++i)
            if (s.addresses[i] != host) list.push_back(s.addresses[i]);
    }
    return list;
}

void SortGEthAnswers(std::vector<DINT_DEVICE_INFO>& answers) {
    std::stable_sort(answers.begin(), answers.end(), [](const DINT_DEVICE_INFO& x, const DINT_DEVICE_INFO& y) {
        return Swap(x.address) < Swap(y.address);
    });
}

uint32_t GEthKindOfAnswer(uint32_t answer) {
    switch (answer) {
    case 33: case 37: return 33;
    case 34: case 38: return 34;
    default: return 0;
    }
}

int DetectAndOpenGEthCameras(GEthModuleState& m) {
    if (m.enumerated) return 1;
    m.open.fill(false);
    m.cameraCount = 0;
    // The address is looked up once and kept for later detections.
    if (m.hostAddress == 0) m.hostAddress = FindHostAddress();
    const std::vector<uint32_t> probes = GEthProbeList(m.detection, m.hostAddress);
    std::vector<uint32_t> wire;
    for (uint32_t a : probes) wire.push_back(htonl(a));

    // Set before any camera is opened, because OpenGEthCamera refuses to work without it. It is
    // taken back at the end if no camera opened, so that the next DP_OPEN detects again.
    m.enumerated = true;
    std::vector<DINT_DEVICE_INFO> answers(kMaxAnswers);
    int found = 0, err = 0;
    // The call is not told how long the answer list is. At most 254 addresses are probed, so 256
    // places leave room for one answer from each.
    DINTDetectDevice(wire.data(), static_cast<int>(wire.size()), answers.data(), &found, &err);
    // Only the number of answers counts, never more than the list holds.
    answers.resize(static_cast<size_t>(std::clamp(found, 0, kMaxAnswers)));
    SortGEthAnswers(answers);
    // Cut only after sorting, so the lowest addresses are the ones that stay.
    if (answers.size() > kMaxCameraSlots) answers.resize(kMaxCameraSlots);

    for (const DINT_DEVICE_INFO& answer : answers) {
        // The number moves on only when a camera opens, so a failed one leaves no gap: if the
        // second of three answers fails, the first and third become cameras 1 and 2.
        const int device = m.cameraCount + 1;
        const uint32_t kind = GEthKindOfAnswer(answer.answer);
        if (kind == 0) continue;
        const int handle = DINTOpenDevice(static_cast<int>(answer.answer), answer.address, &err);
        if (handle == -1) continue;
        // The slot, handle and address must be in place before the open, which sends its commands
        // over this handle and takes the camera number from the address.
        m.slots[device] = CameraSlotCommon{};
        m.slots[device].kind = kind;
        m.cameras[device].handle = handle;
        m.cameras[device].address = Swap(answer.address);
        if (OpenGEthCamera(m, device) == 1) {
            m.cameraCount = device;
            continue;
        }
        CloseGEthCamera(m, device);
        DINTCloseDevice(handle, &err);
        // The same device number is used for the next answer, so nothing of the failed camera may
        // remain in its entry.
        m.cameras[device] = GEthCamera{};
    }
    if (m.cameraCount == 0) m.enumerated = false;
    return m.enumerated ? 1 : 0;
}
