// The camera head's information block, read at camera open through a
// special frame: kind, rate class, identity numbers, colour-temperature
// presets, the levels and the defect list; its write-back form (the head
// table); and the default colour matrices.
#include <algorithm>

#include "modules/pci_sig/sig_module.h"

namespace qlox_sig {

namespace {

constexpr uint32_t kInformationSamples = 0x100000;
// The block is the first ten full sensor lines, one byte per sample, well inside the larger frame
// that is read.
constexpr size_t kBlockBytes = 10 * kSensor;
constexpr uint32_t kHeadInformationMode = 2;
constexpr uint32_t kNormalMode = 16;

// Joins up to four bytes with the first as the highest: 0x12, 0x34 gives 0x1234.
uint32_t BigEndian(const uint8_t* block, int first, int count) {
    uint32_t v = 0;
    for (int i = 0; i < count; ++i) v = v << 8 | block[first + i];
    return v;
}

}  // namespace

// Needs the head kind, rate type and defect list already set in the slot, since it takes them from
// there and the rest from the block.
void BuildHeadTable(CameraSlot& slot, const uint8_t* block) {
    auto& t = slot.head.table;
    t.assign(kHeadTableHeaderWords, 0);
    // Bit 16 marks a colour head above the rate type: colour with type 3 is 0x10003.
    t[0] = (slot.HardWareType == kColourKind ? 0x10000u : 0u) + static_cast<uint32_t>(slot.MaxfrateType);
    t[1] = 0;
    t[2] = block[11];
    t[3] = BigEndian(block, 12, 4);
    t[4] = BigEndian(block, 16, 4);
    t[5] = BigEndian(block, 21, 3);
    t[6] = BigEndian(block, 25, 3);
    t[7] = BigEndian(block, 28, 2) << 16 | 0x1FF;
    t[8] = BigEndian(block, 32, 4);
    t[9] = BigEndian(block, 36, 4);
    t[10] = BigEndian(block, 40, 4);
    t[11] = BigEndian(block, 44, 4);
    t[12] = static_cast<uint32_t>(slot.head.defects.size());
    // The defects follow the fixed header words, and t[12] tells how many there are.
    t.insert(t.end(), slot.head.defects.begin(), slot.head.defects.end());
}

int ReadHeadInformation(int camera) {
    SigModule& m = Module();
    CameraSlot& slot = m.Slot(camera);
    m.WriteReg(camera, reg::kHeadMode, kHeadInformationMode);
    BoardPause(33);
    // Taken before the two calls below change the live record for the special full-sensor frame;
    // the fields copied back at the end come from here.
    const LiveInfo kept = slot.live;
    SetRecordRate(camera, 1000);
    SetResolution(camera, static_cast<uint32_t>(kSensor) << 16 | kSensor);
    {
        FrameBusy busy;
        if (ReadBoardMemory(camera, -1, kInformationSamples) != 1) return -1;
    }
    std::vector<uint8_t> block(kBlockBytes);
    // Each information byte sits in the upper eight bits of a 10-bit sample, so 0x3FC gives 0xFF.
    for (size_t i = 0; i < kBlockBytes; ++i) block[i] = static_cast<uint8_t>(slot.frame[i] >> 2);

    HeadInformation& h = slot.head;
    slot.HardWareType = block[1] == 1 ? kColourKind : kMonochromeKind;
    slot.MaxfrateType = block[3];
    // Reduced to 255 or 0; SetDefaultColorMatrix picks its matrix by this value.
    h.selector = block[11] == 255 ? 255 : 0;
    h.modelCode = FromBcd(BigEndian(block.data(), 12, 2));
    h.identity1 = FromBcd(BigEndian(block.data(), 14, 2));
    h.identity2 = FromBcd(BigEndian(block.data(), 16, 2));
    h.headValue = static_cast<uint16_t>(BigEndian(block.data(), 18, 2));
    h.presets[0] = {block[23], block[22], block[21]};
    h.presets[1] = {block[27], block[26], block[25]};
    const LiveInfo& in = kept;
    if (slot.HardWareType == kColourKind && (in.ColorTempreture == 0 || in.ColorTempreture == 1))
        slot.live.ColorTemp = h.presets[static_cast<size_t>(in.ColorTempreture)];

    // The count comes from the head: it is capped before it indexes the block.
    const uint32_t count = std::min<uint32_t>(BigEndian(block.data(), 50, 2), kMaxDefects);
    // Defect correction is switched on only when the head lists defects.
    slot.settings.DefectCorrection = count != 0 ? 1 : 0;
    h.defects.clear();
    // Entries keep the packing CorrectDefects expects: bytes 00 03 00 05 mean x = 5, y = 3.
    for (uint32_t i = 0; i < count; ++i) h.defects.push_back(BigEndian(block.data(), 52 + 4 * static_cast<int>(i), 4));

    m.WriteReg(camera, reg::kHeadMode, kNormalMode);
    BoardPause(33);
    BuildHeadTable(slot, block.data());
    // Word 9 holds two values: the upper half fills only levels that are still 0, and the lower
    // half becomes levelWord.
    const uint16_t levels = static_cast<uint16_t>(h.table[9] >> 16);
    if (slot.VMEM_H_Open == 0) slot.VMEM_H_Open = levels;
    if (slot.VMEM_H_NotOpen == 0) slot.VMEM_H_NotOpen = levels;
    h.levelWord = static_cast<uint16_t>(h.table[9]);

    // Fields are restored one by one so that the ColorTemp preset chosen above survives.
    LiveInfo& live = slot.live;
    live.Resolution = kept.Resolution;
    live.FrameWidth = kept.FrameWidth;
    live.FrameHeight = kept.FrameHeight;
    live.FrameRate = kept.FrameRate;
    live.ShutterSpeed = kept.ShutterSpeed;
    live.VariableMode = kept.VariableMode;
    live.VSensorPosX = kept.VSensorPosX;
    live.VSensorPosY = kept.VSensorPosY;
    return 1;
}

// Depends on the selector, so it must run after ReadHeadInformation to match the head.
void SetDefaultColorMatrix(int camera) {
    CameraSlot& slot = Module().Slot(camera);
    // In each row the diagonal less the other two is 256, or 255 in the middle row here (447 - 101
    // - 91), so grey stays practically grey.
    static constexpr std::array<int32_t, 9> kFirst{519, 168, 95, 101, 447, 91, 65, 335, 656};
    static constexpr std::array<int32_t, 9> kSecond{675, 370, 49, 117, 505, 132, 64, 491, 811};
    slot.settings.colorMatrix = slot.head.selector == 255 ? kSecond : kFirst;
}

}  // namespace qlox_sig
