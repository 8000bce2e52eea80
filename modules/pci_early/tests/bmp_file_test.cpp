// BMP files of recorded frames, written by the module's core over a
// simulated board behind QXVD, read back field by field and checked by
// file(1).
#include <array>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include <gtest/gtest.h>

#include "platform/win_types.h"
#include "modules/pci_early/board_access.h"
#include "modules/pci_early/camera_commands.h"
#include "modules/pci_early/frame_output.h"
#include "platform/clock.h"
#include "simulated/pci_first/plugged_first_board.h"
#include "tests/support/temp_folder.h"

namespace {

using kdx::sim::FirstPciCamera;

// Runs the module's core in-process against one simulated board and checks what SaveBmpFile writes
// and what it refuses. SetUp builds the stack from the bottom up, board, driver, then module, and
// TearDown takes it down in reverse. Each test first calls Recorded, which gives the camera a
// capture area and has the module read it into the board record. SaveBmpFile counts its frame
// numbers from the start of that area, so the expected results follow from the start and end
// passed in.
class BmpFiles : public ::testing::Test {
protected:
    void SetUp() override {
        kdx::Clock::Instance().UseVirtualTime(true, 5000);
        setenv("KDX_REGISTRY_DIR", registry_.Path().c_str(), 1);
        kdx::sim::FirstCameraIdentity id;
        id.head.memoryFrames = 250;
        id.hardwareType = 1;
        board_ = kdx::sim::PlugFirstPciBoard(id);
        std::string error;
        // A fatal failure here makes gtest skip the test body, but TearDown still runs.
        ASSERT_TRUE(kdx::sim::LoadFirstPciDriver(error)) << error;
        early::AttachModule();
        ASSERT_TRUE(early::BoardReady(0));
    }
    void TearDown() override {
        early::DetachModule();
        kdx::sim::UnloadFirstPciDriver();
        board_.reset();
        unsetenv("KDX_REGISTRY_DIR");
        kdx::Clock::Instance().UseVirtualTime(false);
    }
    // A recording whose area the camera reports.
    void Recorded(uint32_t trigger, uint32_t start, uint32_t end) {
        board_->Camera().SetCaptureArea(trigger, start, end);
        early::SetEnableCapture(0, 1);
        // A failed ASSERT returns only from this helper; the calling test carries on.
        ASSERT_EQ(early::GetCaptureArea(0), 1);
    }

    std::unique_ptr<kdx::sim::PluggedFirstBoard> board_;
    kdx::test::TempFolder folder_;
    kdx::test::TempFolder registry_;
};

TEST_F(BmpFiles, AFrameOfTheRecordedAreaIsWrittenAsAnEightBitBitmap) {
    Recorded(20, 5, 100);
    for (int rate : {250, 2000}) {
        ASSERT_EQ(early::SetFrameRate(0, rate), 1);
        const auto& rec = early::Module().boards[0];
        const std::string path = (folder_.Path() / ("frame" + std::to_string(rate) + ".bmp")).string();
        // Empties the log so that entry 0 is the first command the save itself sends.
        board_->Camera().ClearLog();
        ASSERT_EQ(early::SaveBmpFile(0, path.c_str(), 3), 1);
        EXPECT_EQ(board_->Camera().Log().at(0)[0], 184);
        EXPECT_EQ(board_->Camera().Log().at(0)[4], 8);  // AreaStart + 3
        // 1078 is 14 bytes of file header, 40 of info header and 256 palette entries of 4 bytes.
        // The sum leaves no room for row padding, so it holds only for widths that are multiples
        // of four.
        EXPECT_EQ(std::filesystem::file_size(path), 1078u + uint64_t(rec.Width) * rec.Height);

        std::ifstream in(path, std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Guards the header, palette and pixel reads below against a short file.
        ASSERT_GE(bytes.size(), 1078u);
        BITMAPFILEHEADER fh;
        BITMAPINFOHEADER ih;
        std::memcpy(&fh, bytes.data(), sizeof fh);
        std::memcpy(&ih, bytes.data() + 14, sizeof ih);
        EXPECT_EQ(fh.bfType, BITMAP_FILE_TYPE);
        // The file header's fields are packed off their alignment: read by value.
        const uint32_t offBits = fh.bfOffBits, fileSize = fh.bfSize;
        EXPECT_EQ(offBits, 1078u);
        EXPECT_EQ(fileSize, bytes.size());
        EXPECT_EQ(ih.biWidth, rec.Width);
        EXPECT_EQ(ih.biHeight, rec.Height);
        EXPECT_EQ(ih.biBitCount, 8);
        // Palette entries are four bytes each from offset 54, so this is the first byte of entry
        // 200.
        EXPECT_EQ(bytes[54 + 4 * 200], 200);  // grey palette
        // The buffer's first line is the file's first row: the bottom one.
        const uint8_t* rows = bytes.data() + 1078;
        // Ring position 8, the area's start 5 plus frame 3, is the frame number the expected
        // samples are drawn from.
        for (int y : {0, 1, rec.Height - 1})
            for (int x : {0, 9, rec.Width - 1})
                EXPECT_EQ(rows[size_t(y) * rec.Width + x], FirstPciCamera::Sample(8, x, y));

        const std::string command = "file -b '" + path + "'";
        FILE* pipe = popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        std::array<char, 256> out{};
        // fread adds no terminator, so the string is built from the count it returns.
        const size_t n = fread(out.data(), 1, out.size() - 1, pipe);
        pclose(pipe);
        const std::string description(out.data(), n);
        EXPECT_NE(description.find("PC bitmap"), std::string::npos) << description;
        EXPECT_NE(description.find(std::to_string(rec.Width) + " x " + std::to_string(rec.Height)), std::string::npos)
            << description;
    }
}

TEST_F(BmpFiles, FramesOutsideTheAreaNothingRecordedAndUnwritablePathsAreRefused) {
    const std::string path = (folder_.Path() / "f.bmp").string();
    Recorded(20, 5, 100);
    EXPECT_EQ(early::SaveBmpFile(0, path.c_str(), -1), -3);
    EXPECT_EQ(early::SaveBmpFile(0, path.c_str(), 96), -3);  // past AreaEnd
    // The area 5 to 100 holds 96 frames: number 95 lands on position 100, the last one.
    EXPECT_EQ(early::SaveBmpFile(0, path.c_str(), 95), 1);
    // Frame 0 is in range, so the refusal comes from the path, whose folder does not exist.
    EXPECT_EQ(early::SaveBmpFile(0, (folder_.Path() / "missing" / "f.bmp").string().c_str(), 0), -7);
    // A wrapping area: 240 .. 9 of a 250-frame ring.
    Recorded(20, 240, 9);
    // 240 + 19 = 259, which wraps at 250 to 9, the area's end.
    EXPECT_EQ(early::SaveBmpFile(0, path.c_str(), 19), 1);   // position 9
    EXPECT_EQ(early::SaveBmpFile(0, path.c_str(), 20), -3);  // position 10
    // Frame 0 would otherwise be valid here; overwriting the trigger position alone turns the
    // result into -11.
    early::Module().boards[0].TriggerPosition = -1;
    EXPECT_EQ(early::SaveBmpFile(0, path.c_str(), 0), -11);
    // Board indexes that name no board set up.
    for (int b : {-1, 1, 4, 31}) EXPECT_EQ(early::SaveBmpFile(b, path.c_str(), 0), -3);
}

}  // namespace
