// Frames of a small window read through QloxPciC with every correction
// switch off, so a sample reaches the tone tables unchanged: the fixture
// of the frame and tone-table tests.
#pragma once

#include <utility>
#include <vector>

#include "modules/pci_sig/tests/sig_fixture.h"

namespace sig_test {

constexpr int kW = 128, kH = 16;
constexpr uint32_t kX0 = (1024 - kW) / 2, kY0 = (1024 - kH) / 2;
constexpr size_t kTable = 1024 * 1024;

class SigFrames : public QloxPciC {
protected:
    // A camera showing a small window, all switches off.
    void Start(uint16_t headValue, bool colour = false) {
        SigBoardConfig config = Config(0, colour);
        config.head.headValue = headValue;
        Plug(config);
        Load();
        Quiet();
    }
    // The small window with all switches off (as camera open does not leave them).
    void Quiet() {
        ASSERT_EQ(Set(CP_RESOLUTION, kW << 16 | kH), 1);
        ASSERT_EQ(Set(CP_DEBUG_FLAGS, 0), 1);
        ASSERT_EQ(Set(CP_COLOR_MATRIX_ENABLE, 0), 0);
        ASSERT_EQ(Set(CP_DEFECT_CORRECTION, 0), 1);
    }
    void Image(std::vector<uint16_t> pixels) { Board().SetLiveImage(std::move(pixels)); }
    std::vector<uint8_t> Frame8(bool raw = false) {
        std::vector<uint8_t> out(kW * kH * 3 + 16, 0xEE);
        EXPECT_EQ(Call(DP_TRANSFER_FRAME, 1, 0, raw, P(out.data())), 1);
        return out;
    }
    std::vector<uint16_t> Frame16(bool raw = false) {
        std::vector<uint16_t> out(kW * kH * 3 + 16, 0xEEEE);
        EXPECT_EQ(Call(DP_TRANSFER_16BIT_FRAME, 1, 0, raw, P(out.data())), 1);
        return out;
    }
    static size_t At(uint32_t x, uint32_t y) { return size_t{y} * kW + x; }
    static size_t Sensor(uint32_t x, uint32_t y) { return size_t{kY0 + y} * 1024 + kX0 + x; }
};

}  // namespace sig_test
