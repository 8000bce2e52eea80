// The settings workers the recording states run: the frame size (with the
// DMA chain over the camera's transfer buffer), the gain level and the
// random-trigger frame count.
#include <algorithm>

#include "modules/pci2/pci2_module.h"

namespace qlox_pci2 {

namespace {

// These are the trigger kinds whose frame count SetPci2Resolution sends to the board again after a
// size change.
bool RandomKind(int triggerMode) {
    const int code = triggerMode & 0xFF000000;
    return code == 0x3000000 || code == 0x5000000 || code == 0x6000000 || code == 0x7000000;
}

}  // namespace

int ApplyRandomFrames(int camera, int frames) {
    Pci2Module& m = Module();
    CameraSlot& slot = m.Slot(camera);
    if (slot.state == 0) return -1;
    // The inner maximum keeps the upper limit at 1 or more even when MaxFrame is 0. The register
    // takes the count less one, so 10 frames are written as 9.
    const int n = std::min(std::max(frames, 1), std::max(slot.live.MaxFrame, 1));
    slot.live.RandomFrames = n;
    const int32_t result = m.WriteReg(camera, reg::kRandomFrames, static_cast<uint32_t>(n - 1));
    BoardPause(33);
    return result;
}

int SetPci2Resolution(int camera, uint32_t resolution) {
    Pci2Module& m = Module();
    CameraSlot& slot = m.Slot(camera);
    const uint32_t w = resolution >> 16;
    const uint32_t h = resolution & 0xFFFF;
    // The board's DMA fills the transfer buffer: a frame larger than it is refused.
    if (w == 0 || h == 0 || size_t{w} * h > slot.transferBuffer.size()) return -1;
    // The board wants the height in the high half, the reverse of the argument: 512x480 arrives as
    // 0x020001E0 and is written as 0x01E00200.
    const uint32_t boardWord = h << 16 | w;
    const int32_t first = m.WriteReg(camera, reg::kResolution, boardWord);
    BoardPause(33);
    if (first != 1) return -1;
    // The DMA chain is rebuilt for the new size between two writes of the same size word. A
    // failure at any of the three steps returns before the live settings change.
    if (qlox_pci::BuildDmaChain(m.Handle(camera), w * h, slot.transferBuffer.data()) != 1) return -1;
    BoardPause(33);
    const int32_t second = m.WriteReg(camera, reg::kResolution, boardWord);
    BoardPause(33);
    if (second != 1) return -1;
    // In playback just the board and the chain take the size, and the live block keeps its own.
    // Otherwise MaxFrame is renewed before the trigger counts that depend on it: 16 blocks at
    // 512x480 give 16 * 34 = 544.
    if (slot.state != 0) {
        LiveInfo& live = slot.live;
        live.FrameWidth = static_cast<int>(w);
        live.FrameHeight = static_cast<int>(h);
        live.Resolution = static_cast<int>(resolution);
        live.MaxFrame = slot.Current().BlockSize * static_cast<int>(FramesPerBlock(live.FrameWidth, live.FrameHeight));
        if ((live.TriggerMode & 0xFF000000) == 0x4000000)
            live.ManualAfterFrame = std::min(live.MaxFrame - 1, live.ManualAfterFrame);
        if (RandomKind(live.TriggerMode)) ApplyRandomFrames(camera, std::min(live.MaxFrame, live.RandomFrames));
    }
    return 1;
}

int SetPci2GainLevel(int camera, int value) {
    Pci2Module& m = Module();
    CameraSlot& slot = m.Slot(camera);
    if (slot.state == 0) return -1;
    int index = 0, gain = 1;
    // Each level has a code for the board and a separate gain number for the live block. Level 3
    // puts code 2 in bits 17 to 20, adding 0x40000 to the word, and stores gain 4. Levels outside
    // 2 to 5 fall back to code 0 and gain 1.
    switch (value) {
    case 2: index = 1, gain = 3; break;
    case 3: index = 2, gain = 4; break;
    case 4: index = 3, gain = 5; break;
    case 5: index = 5, gain = 6; break;
    default: break;
    }
    const uint32_t word = (slot.RegAccessCamera2 & ~(0xFu << 17)) | static_cast<uint32_t>(index) << 17;
    const int32_t result = m.WriteReg(camera, reg::kMode, word);
    if (result == 1) {
        slot.live.Gain = gain;
        slot.RegAccessCamera2 = word;
    }
    return result;
}

}  // namespace qlox_pci2
