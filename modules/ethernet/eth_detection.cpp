/*
 * Finds the network cameras, gives each a slot and opens it, and keeps the detection settings in
 * the registry and in the packed form used by callers. DetectCameras starts the network layer,
 * collects the cameras either from the configured address list or from the layer's own search, and
 * numbers those of a supported kind from 1 without gaps. Changed settings take effect at the next
 * real detection, since DetectCameras returns at once while the network is up; EndNetwork has to
 * come first.
 */
#include "modules/ethernet/eth_detection.h"

#include <cstring>
#include <set>

#include "modules/ethernet/eth_camera_open.h"
#include "modules/ethernet/eth_module_state.h"
#include "modules/ethernet/eth_transport.h"
#include "platform/registry.h"

namespace {

constexpr const char* kDetectionKey = "SOFTWARE\\Talvern\\QloxEth";
constexpr int32_t kLinkConfigKind = 2;

// The address (first octet in the most significant byte) as the four bytes
// of an IPv4 address in network order.
void AddressBytes(uint32_t address, uint8_t bytes[4]) {
    // The value 0x01020304 becomes the bytes 1, 2, 3, 4; AddressOfBytes is the inverse.
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<uint8_t>(address >> (24 - 8 * i));
}
uint32_t AddressOfBytes(const uint8_t bytes[4]) {
    return uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | bytes[3];
}

// Kind of a camera from the raw kind of its identify reply; 0 for raw kinds
// this module does not serve.
uint32_t DetectedKind(uint32_t rawKind) {
    // Raw kinds 26 to 29 are served as 20 to 23. DetectCameras skips a camera whose result is 0.
    switch (rawKind) {
    case 20: case 26: return 20;
    case 21: case 27: return 21;
    case 22: case 28: return 22;
    case 23: case 29: return 23;
    default: return 0;
    }
}

// The cameras the layer reached, as (network index, address) in order.
struct Reached {
    int index;
    uint32_t address;
};

bool CameraAddress(kdx::eth::EthNetLayer& layer, int index, uint32_t& address) {
    // The layer is told the size of the structure it fills and answers 0 for success, as its other
    // calls here do.
    kdx::eth::EthCameraInfo info;
    if (layer.EthLayerCameraInfo(index, sizeof info, &info) != 0) return false;
    address = AddressOfBytes(info.Address);
    return true;
}

std::vector<Reached> ListedCameras(EthModuleState& m) {
    std::vector<Reached> reached;
    std::set<int> taken;
    const uint32_t count = std::min<uint32_t>(m.detection.count, kMaxListedAddresses);
    for (uint32_t i = 0; i < count; ++i) {
        uint8_t bytes[4];
        AddressBytes(m.detection.addresses[i], bytes);
        if (m.layer->EthLayerAddCamera(bytes) != 0) continue;
        // The layer's own index of the address: a failed or repeated address
        // must not shift the cameras after it.
        int index = -1;
        if (m.layer->EthLayerFindCamera(bytes, &index) != 0 || index < 0) continue;
        // An address listed twice leads to the same index and would otherwise take two slots.
        if (!taken.insert(index).second) continue;
        uint32_t address = 0;
        if (!CameraAddress(*m.layer, index, address)) continue;
        reached.push_back({index, address});
    }
    return reached;
}

std::vector<Reached> BroadcastCameras(EthModuleState& m) {
    std::vector<Reached> reached;
    // Valid only after EthLayerInit has been given this structure, so DetectCameras calls it
    // first.
    const int found = static_cast<int>(m.netConfig.CamerasFound);
    for (int i = 0; i < found; ++i) {
        if (m.layer->EthLayerRunCamera(i) != 0) continue;
        uint32_t address = 0;
        if (!CameraAddress(*m.layer, i, address)) continue;
        // The layer's index is kept, not the position in the result: if camera 0 fails to run,
        // camera 1 is still entered as 1.
        reached.push_back({i, address});
    }
    return reached;
}

}  // namespace

void LoadDetectionSettings(NetDetectionSettings& s) {
    kdx::RegKey key = kdx::RegKey::Open(HKEY_CURRENT_USER, kDetectionKey);
    // Without the key the caller's settings stay as they are; a missing mode or time-out likewise
    // keeps its present value.
    if (!key) return;
    if (auto v = key.GetDword("AutoDetectionMode")) s.mode = static_cast<int32_t>(*v);
    if (auto v = key.GetDword("AutoDetectionTimeOut")) s.timeoutMs = *v;
    uint32_t count = std::min<uint32_t>(key.GetDword("NumberOfIpAddressList").value_or(0), kMaxListedAddresses);
    std::vector<uint8_t> list = key.GetBinary("IpAddressList").value_or(std::vector<uint8_t>{});
    // The stored count is not relied on alone: a count of 5 with a list of 12 bytes gives 3
    // addresses.
    count = std::min<uint32_t>(count, static_cast<uint32_t>(list.size() / 4));
    s.count = count;
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* p = list.data() + 4 * i;
        // Lowest byte first, as SaveDetectionSettings writes it, whatever the byte order of the
        // machine. This is the reverse of the network order made by AddressBytes.
        s.addresses[i] = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    }
}

void SaveDetectionSettings(const NetDetectionSettings& s) {
    kdx::RegKey key = kdx::RegKey::Create(HKEY_CURRENT_USER, kDetectionKey);
    if (!key) return;
    const uint32_t count = std::min<uint32_t>(s.count, kMaxListedAddresses);
    key.SetDword("AutoDetectionMode", static_cast<uint32_t>(s.mode));
    key.SetDword("AutoDetectionTimeOut", s.timeoutMs);
    key.SetDword("NumberOfIpAddressList", count);
    // Sized from the limited count, so that the count value and the list length agree when they
    // are read back.
    std::vector<uint8_t> list(4 * count);
    for (uint32_t i = 0; i < count; ++i)
        for (int k = 0; k < 4; ++k) list[4 * i + k] = static_cast<uint8_t>(s.addresses[i] >> (8 * k));
    key.SetBinary("IpAddressList", list);
}

int StoreLinkConfig(EthModuleState& m, int32_t kind, const uint32_t* timeout, const uint32_t* block) {
    if (kind != kLinkConfigKind || timeout == nullptr || block == nullptr) return -1;
    NetDetectionSettings& s = m.detection;
    // The upper half is signed, which lets a negative mode through to select the address list:
    // 0xFFFF0003 means mode -1 with 3 addresses.
    int32_t mode = static_cast<int16_t>(block[0] >> 16);
    // Mode 0 is stored as 1, because DetectCameras uses a mode that is not negative as the maximum
    // number of cameras.
    s.mode = mode == 0 ? 1 : mode;
    s.count = std::min<uint32_t>(block[0] & 0xFFFF, kMaxListedAddresses);
    // Cleared first, so that no address of a longer earlier list remains behind the new ones.
    s.addresses = {};
    // The caller's block must hold one word more than the count.
    for (uint32_t i = 0; i < s.count; ++i) s.addresses[i] = block[1 + i];
    s.timeoutMs = *timeout;
    return 1;
}

int ReadLinkConfig(const EthModuleState& m, uint32_t* kind, uint32_t* timeout, uint32_t* block) {
    if (kind == nullptr || timeout == nullptr || block == nullptr) return -1;
    const NetDetectionSettings& s = m.detection;
    const uint32_t count = std::min<uint32_t>(s.count, kMaxListedAddresses);
    *kind = kLinkConfigKind;
    *timeout = s.timeoutMs;
    // Packs what StoreLinkConfig unpacks; only the lower 16 bits of the mode survive the shift, so
    // -1 with 3 addresses gives 0xFFFF0003 again. The block needs room for the head word and every
    // address.
    block[0] = static_cast<uint32_t>(s.mode) << 16 | count;
    for (uint32_t i = 0; i < count; ++i) block[1 + i] = s.addresses[i];
    return 1;
}

int DetectCameras(EthModuleState& m) {
    // A second call must not reset the slots of cameras that are in use.
    if (m.enumerated) return 1;
    m.cameraCount = 0;
    m.open.fill(false);
    m.openedAddresses = {};
    m.netConfig.BufferSize = 0x280000;
    m.netConfig.CommandTimeoutMs = 20000;
    m.netConfig.UdpTimeoutMs = 5000;
    m.netConfig.StartThreads = 0;
    // A negative mode selects the address list; otherwise the mode itself is the camera limit and
    // the configured time-out applies.
    const bool listMode = m.detection.mode < 0;
    if (listMode) {
        m.netConfig.MaxCameras = 0;
        m.netConfig.DetectionTimeoutMs = 0;
        m.netConfig.ThreadStartWaitMs = 3000;
    } else {
        m.netConfig.MaxCameras = static_cast<uint32_t>(m.detection.mode);
        m.netConfig.DetectionTimeoutMs = m.detection.timeoutMs;
    }
    m.layer = std::make_unique<kdx::eth::EthNetLayer>();
    if (m.layer->EthLayerInit(sizeof m.netConfig, &m.netConfig) != 0) {
        // The enumerated flag is still false here, so a later call starts afresh.
        m.layer.reset();
        return 0;
    }
    // Set before the cameras are handled, because OpenEthCamera refuses to work while it is false.
    m.enumerated = true;
    const std::vector<Reached> reached = listMode ? ListedCameras(m) : BroadcastCameras(m);

    for (const Reached& camera : reached) {
        // The slot tables hold 64 cameras; the detection stops there.
        if (m.cameraCount >= kMaxCameraSlots) break;
        // The number is provisional: a camera that does not identify itself or has an unsupported
        // kind leaves cameraCount alone, and the next one reuses the slot.
        const int n = m.cameraCount + 1;
        CameraSlotCommon& slot = m.slots[n];
        slot = CameraSlotCommon{};
        slot.order = static_cast<uint32_t>(camera.index);
        CameraCommand identify{16, 0, 0};
        if (SendEthCameraCommand(m, n, identify) != 1) continue;
        const uint32_t kind = DetectedKind(identify.a);
        if (kind == 0) continue;
        // Must precede the open, whose sequence reads the kind from the slot.
        slot.kind = kind;
        // The result is not tested: a camera that fails to open still keeps its slot and number
        // and can be opened later.
        OpenEthCamera(m, n);
        // Addresses count from 0, slots from 1.
        m.openedAddresses[n - 1] = camera.address;
        ++m.cameraCount;
    }
    // A slot past the cameras counted names no camera.
    for (int s = m.cameraCount + 1; s <= kMaxCameraSlots; ++s) m.slots[s] = CameraSlotCommon{};
    if (m.cameraCount > 0) return 1;
    // With no usable camera the layer is shut down again, which also allows the next call to
    // search anew.
    EndNetwork(m);
    return 0;
}

void EndNetwork(EthModuleState& m) {
    // The cameras come first, because closing one still sends it commands over the layer that is
    // ended next.
    CloseAllEthCameras(m);
    if (m.layer) {
        m.layer->EthLayerExit();
        m.layer.reset();
    }
    m.enumerated = false;
}
