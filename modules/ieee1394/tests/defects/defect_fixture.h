// A camera on the simulated bus with Qlox1394 loaded over it, run in a
// temporary working folder (the pixel-gain files live in the current
// directory), with helpers for the defect list and the pixel tools.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../frames/frame_fixture.h"

namespace qlox_test {

class DefectTest : public FramePluginTest {
protected:
    void SetUp() override {
        FramePluginTest::SetUp();
        previous_ = std::filesystem::current_path();
        char pattern[] = "/tmp/kdx_defects_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        workDir_ = pattern;
        std::filesystem::current_path(workDir_);
    }
    void TearDown() override {
        FramePluginTest::TearDown();
        std::filesystem::current_path(previous_);
        std::error_code ec;
        std::filesystem::remove_all(workDir_, ec);
    }

    std::vector<uint32_t> DefectList(int device = 1) {
        std::vector<uint32_t> entries(1024, 0xCCCCCCCC);
        int32_t count = -7;
        const int n = Call(DP_GET_DEFECT_PIXEL_LIST, device, reinterpret_cast<intptr_t>(&count),
                           reinterpret_cast<intptr_t>(entries.data()));
        EXPECT_EQ(n, count);
        entries.resize(n < 0 ? 0 : n);
        return entries;
    }
    // Sets the list; the caller's 1024-entry buffer comes back rewritten.
    int SetDefects(std::vector<uint32_t>& entries, int32_t n) {
        entries.resize(std::max<size_t>(entries.size(), 1024), 0);
        return Call(DP_SET_DEFECT_PIXEL_LIST, 1, n, reinterpret_cast<intptr_t>(entries.data()));
    }
    // Reads live frame 0 (or recorded frame `frame`) as raw or processed
    // 16-bit data, which leaves the raw frame the read-out looks at.
    void ReadFrame(uint32_t width, uint32_t height, int32_t frame = 0, int32_t raw = 0) {
        std::vector<uint16_t> pixels(size_t{width} * height);
        ASSERT_EQ(Call(DP_TRANSFER_16BIT_FRAME, 1, frame, raw, reinterpret_cast<intptr_t>(pixels.data())), 1);
    }
    int ReadOut(int32_t x, int32_t y) { return Call(DP_PIXEL_ACCESS, 1, 0, x, y); }

    static uint32_t Entry(uint32_t x, uint32_t y) { return x | y << 16; }

    std::filesystem::path previous_;
    std::filesystem::path workDir_;
};

}  // namespace qlox_test
