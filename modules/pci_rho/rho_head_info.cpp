// The camera head's information frame, read at camera open: identity
// numbers, two colour-balance presets and the defect list, carried in the
// first ten lines of a 512 x 512 frame. Also the raw diagnostic dump that
// turns those lines into bytes.
#include <algorithm>

#include "modules/pci_rho/rho_module.h"

namespace qlox_rho {

namespace {

constexpr int kInformationWidth = 512;
constexpr size_t kInformationBytes = 10 * kInformationWidth;

uint32_t Value14(const uint8_t* b) { return static_cast<uint32_t>((b[0] & 0xFC) << 6 | b[1]); }

uint32_t Bytes(const uint8_t* block, int first, int count) {
    uint32_t v = 0;
    for (int i = 0; i < count; ++i) v = v << 8 | block[first + i];
    return v;
}

// The applied colour balance again after the presets changed: index 0 and 1
// take the head's presets, any other the user balance.
void ReapplyColourBalance(CameraSlot& slot) {
    if (slot.HardWareType != kColourKind || slot.state == 0) return;
    const int index = slot.live.ColorTempreture;
    if (index == 0 || index == 1) {
        slot.live.ColorBalance = slot.headPresets[static_cast<size_t>(index)];
    } else {
        slot.live.ColorBalance = slot.live.UserColorBalance;
    }
    for (size_t c = 0; c < 3; ++c) slot.settings.ColorBalanceWords[c] = slot.live.ColorBalance[c];
}

}  // namespace

void ExtractRawBytes(int width, const uint16_t* transfer, uint8_t* out) {
    for (int line = 0; line < 10; ++line)
        for (int j = 0; j < width; ++j) {
            const uint16_t word = *transfer++;
            const bool high = (line == 0 && j < 30) || (j % 2 == 1);
            *out++ = static_cast<uint8_t>(high ? word >> 2 : word);
        }
}

int ReadHeadInformation(int camera) {
    RhoModule& m = Module();
    CameraSlot& slot = m.Slot(camera);
    m.WriteReg(camera, reg::kTableMode, 2);
    BoardPause(33);
    const int32_t resolution = slot.live.Resolution;
    if (SetPciResolution(camera, kInformationWidth << 16 | kInformationWidth) != 1) return -1;
    {
        std::lock_guard<std::recursive_mutex> lock(m.propertyLock);
        if (ReadBoardMemory(camera, -1) != 1) return -1;
    }
    std::vector<uint8_t> block(kInformationBytes);
    ExtractRawBytes(kInformationWidth, slot.transferBuffer.data(), block.data());

    slot.headPresets[0] = {block[23], block[22], block[21]};
    slot.headPresets[1] = {block[27], block[26], block[25]};
    ReapplyColourBalance(slot);
    ComputePciLut(camera, slot.settings.LutMode);

    const uint32_t count = std::min<uint32_t>(Value14(&block[30]), kMaxDefects);
    slot.settings.DefectCorrection = count != 0;
    slot.headDefects.clear();
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* entry = &block[32 + 4 * i];
        slot.headDefects.push_back(Value14(entry) << 16 | Value14(entry + 2));
    }
    m.WriteReg(camera, reg::kTableMode, 0);
    BoardPause(33);

    auto& table = slot.headTable;
    table[0] = static_cast<uint32_t>(slot.MaxfrateType) + (slot.HardWareType == kColourKind ? 0x10000u : 0u);
    table[1] = Bytes(block.data(), 5, 3);
    table[2] = 0;
    table[3] = Bytes(block.data(), 12, 4);
    table[4] = Bytes(block.data(), 16, 4);
    table[5] = Bytes(block.data(), 21, 3);
    table[6] = Bytes(block.data(), 25, 3);
    table[7] = count;
    SetPciResolution(camera, static_cast<uint32_t>(resolution));
    return 1;
}

}  // namespace qlox_rho
