// Display output of a recording: row order, row padding, AVI frames, the
// look-up tables, the AVI trigger symbol, scene name and comment text.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "driver_api/driver_proc.h"
#include "recording_container/tests/support/owner_window.h"
#include "recording_container/tests/support/test_recording.h"

namespace {

using zvctest::OwnerWindow;
using zvctest::TestRecording;

// Each test fills a new recording with made-up frames, asks it for one kind of output and compares
// that with the image buffer the output was built from. Load sets the frame size first and then
// brings one frame into the buffer, so it has to run before an output is requested. The AVI and
// look-up table switches are state of the recording and stay set until changed, which is why tests
// that loop over modes set them again on every pass. Expected offsets are worked out from rows
// padded to multiples of 4 bytes.
class DisplayTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(r_.Init(owner_.Hwnd()), 1); }
    void TearDown() override { r_.Exit(); }

    // Frames of the given size; frame `frame` in the image buffer.
    void Load(int width, int height, int bits, int frame, int count = 10) {
        // A failed ASSERT here leaves only Load, not the test that called it, so the test carries
        // on with whatever the recording holds.
        ASSERT_TRUE(r_.SetFrames(count, width, height, bits));
        ASSERT_EQ(r_.SetDisplayImageData(frame), 1);
    }

    // Declared before the recording so that it is destroyed after it: the window outlives the
    // object that was given its handle.
    OwnerWindow owner_;
    TestRecording r_;
};

TEST_F(DisplayTest, RowsAreTurnedIntoABottomUpBitmap) {
    Load(640, 480, 8, 7);
    const BYTE* out = r_.GetWindowsImage(nullptr, nullptr);
    ASSERT_NE(out, nullptr);
    // The turned picture needs a buffer of its own; the source rows must stay as they were.
    ASSERT_NE(out, r_.GetImageBuff());
    // Source row 0 is the last output row, source row 479 the first.
    EXPECT_EQ(TestRecording::FrameNumberOfRow(out + 479 * 640), 7);
    // Byte 4 of a source row holds the frame number plus the row number, cut to 8 bits: row 0
    // gives 7, row 479 gives 486 & 0xFF = 230.
    EXPECT_EQ(out[479 * 640 + 4], 7);
    EXPECT_EQ(out[4], (7 + 479) & 0xFF);
}

TEST_F(DisplayTest, ColourRowsArePadded) {
    Load(5, 3, 24, 2);  // 15 bytes a row, padded to 16
    const BYTE* src = r_.GetImageBuff();
    const BYTE* out = r_.GetWindowsImage(nullptr, nullptr);
    ASSERT_NE(out, nullptr);
    // Source row 0 lands at offset 32 and row 2 at offset 0. Only the 15 pixel bytes are compared,
    // not the padding byte.
    for (int y = 0; y < 3; ++y)
        EXPECT_EQ(std::memcmp(out + (2 - y) * 16, src + y * 16, 15), 0) << "row " << y;
}

TEST_F(DisplayTest, AviFramesWithoutTablesAreTheSource) {
    Load(64, 4, 8, 3);
    r_.SetAviFrames(1);
    // Equal pointers mean no copy and no turning: the caller gets the source memory itself.
    EXPECT_EQ(r_.GetWindowsImage(nullptr, nullptr), r_.GetImageBuff());
    std::vector<BYTE> other(64 * 4, 9);
    // A picture passed in takes the place of the image buffer, and it too comes back uncopied.
    EXPECT_EQ(r_.GetWindowsImage(other.data(), nullptr), other.data());
}

TEST_F(DisplayTest, AviFrames16BitWithoutTablesAreTheSource) {
    Load(16, 4, 8, 3);
    // The 16-bit buffer is filled by its own call; the test does not rely on Load for it.
    ASSERT_EQ(r_.SetSave16BitImageData(3), 1);
    r_.SetAviFrames(1);
    EXPECT_EQ(r_.GetWindows16BitImage(nullptr, nullptr), r_.Get16BitImageBuff());
    // With the tables on the whole picture is copied, rows in their order.
    r_.SetUseLut(1);
    const uint16_t* out = r_.GetWindows16BitImage(nullptr, nullptr);
    ASSERT_NE(out, nullptr);
    ASSERT_NE(out, r_.Get16BitImageBuff());
    EXPECT_NEAR(out[0], r_.Get16BitImageBuff()[0], 1);
    // Indexes count 16-bit samples, not bytes. Sample 53 lies in the last row, so turned rows
    // would put another row's value here.
    EXPECT_NEAR(out[3 * 16 + 5], r_.Get16BitImageBuff()[3 * 16 + 5], 1);
}

TEST_F(DisplayTest, ADescriptionLargerThanTheImageBufferIsRefused) {
    Load(64, 4, 8, 1);
    BitmapInfo256 big = *reinterpret_cast<BitmapInfo256*>(r_.GetBmpInfo());
    // The copied description keeps its other fields. At 8 bits it now claims 16 MB, while the
    // loaded picture has 256 bytes.
    big.bmiHeader.biWidth = 4096;
    big.bmiHeader.biHeight = 4096;
    auto* info = reinterpret_cast<BITMAPINFO*>(&big);
    // All four mixes of the two switches are tried, because even the mode that hands back the
    // source without copying must check the size.
    for (int avi : {0, 1}) {
        r_.SetAviFrames(avi);
        for (int lut : {0, 1}) {
            r_.SetUseLut(lut);
            EXPECT_EQ(r_.GetWindowsImage(nullptr, info), nullptr) << avi << lut;
            EXPECT_EQ(r_.GetWindowsImageEx(nullptr, info), nullptr) << avi << lut;
        }
    }
    // Pictures that cannot be shown at all.
    big.bmiHeader.biBitCount = 16;
    EXPECT_EQ(r_.GetWindowsImage(nullptr, info), nullptr);
    // This recording has had neither Init nor SetFrames, so there is no picture to return.
    TestRecording bare;
    EXPECT_EQ(bare.GetWindowsImage(nullptr, nullptr), nullptr);
    EXPECT_EQ(bare.GetWindows16BitImage(nullptr, nullptr), nullptr);
}

TEST_F(DisplayTest, AviFramesWithTablesCopyEveryPaddedRow) {
    // 7 pixels of 3 bytes: rows of 21 bytes padded to 24. The whole padded
    // picture is copied, in its order, then passed through the tables.
    Load(7, 5, 24, 4);
    r_.SetAviFrames(1);
    r_.SetUseLut(1);
    std::vector<int> table(256);
    // No value maps to itself (10 becomes 245, 127 becomes 128), so a byte that missed the tables
    // cannot pass.
    for (int i = 0; i < 256; ++i) table[i] = 255 - i;
    r_.LutControl().SetAutoUpdateTable(0);
    // The same table goes to all three channels, so the expected value does not depend on the
    // channel order.
    for (int c = 0; c < 3; ++c) r_.LutControl().SetTable(table.data(), c);
    const BYTE* src = r_.GetImageBuff();
    const BYTE* out = r_.GetWindowsImage(nullptr, nullptr);
    ASSERT_NE(out, nullptr);
    ASSERT_NE(out, src);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 21; ++x)
            EXPECT_EQ(out[y * 24 + x], 255 - src[y * 24 + x]) << y << "," << x;
}

TEST_F(DisplayTest, IdentityTablesKeepThePixels) {
    for (int bits : {8, 24}) {
        Load(33, 9, bits, 5);
        r_.SetUseLut(1);
        r_.InitLut();
        const BYTE* src = r_.GetImageBuff();
        const BYTE* out = r_.GetWindowsImage(nullptr, nullptr);
        ASSERT_NE(out, nullptr);
        // 33 pixels take 33 bytes padded to 36 at 8 bits, and 99 padded to 100 at 24 bits, so both
        // depths exercise padding.
        const size_t stride = CImageData::RowBytes(33, bits);
        for (int y = 0; y < 9; ++y)
            EXPECT_EQ(std::memcmp(out + (8 - y) * stride, src + y * stride, 33 * bits / 8), 0);

        ASSERT_EQ(r_.SetSave16BitImageData(5), 1);
        const uint16_t* wide = r_.Get16BitImageBuff();
        const uint16_t* out16 = r_.GetWindows16BitImage(nullptr, nullptr);
        ASSERT_NE(out16, nullptr);
        // The stride is used here as a count of samples: a 16-bit row has as many samples as the
        // 8-bit row has bytes, padding included.
        for (int y = 0; y < 9; ++y)
            for (size_t x = 0; x < size_t(33 * bits / 8); ++x)
                EXPECT_NEAR(out16[(8 - y) * stride + x], wide[y * stride + x], 1);
        r_.SetUseLut(0);
    }
}

TEST_F(DisplayTest, RowsInTheirOrderForTheExtendedOutput) {
    Load(6, 3, 24, 1);  // 18 bytes a row, padded to 20
    BYTE* src = r_.GetImageBuff();
    src[2 * 20 + 18] = 0xAB;  // padding of the last row travels too
    const BYTE* out = r_.GetWindowsImageEx(nullptr, nullptr);
    ASSERT_NE(out, nullptr);
    // 60 bytes are three whole rows of 20, so the marked byte at offset 58 is compared as well.
    EXPECT_EQ(std::memcmp(out, src, 60), 0);
}

TEST_F(DisplayTest, TriggerSymbolMarksRandomTriggerFrames) {
    Load(64, 16, 24, 0, 300);
    // The frame model is read, changed and written back so that its other fields keep the values
    // Load gave them.
    FRAME_PARAMS f = r_.GetInnerFrame();
    f.Trigger = 100;
    r_.SetInnerFrame(f);
    CAMERAINFOHEADER* h = r_.GetCameraInfoHeaderAddress();
    h->triggerMode = TRIGGER_RANDOM;
    h->randomFrames = 50;
    r_.SetEnableTriggerSymbolOnAVI(1);

    const size_t stride = 64 * 3;
    std::vector<BYTE> image(stride * 16, 77);
    auto symbolValue = [&](int frame) {
        // Refilled on each call, so a block left by the previous frame cannot pass for a new one.
        std::fill(image.begin(), image.end(), 77);
        r_.TriggerSymbolOnAVI(image.data(), frame);
        // The block: last 5 rows, first 5 pixels; its neighbours untouched.
        const BYTE v = image[15 * stride];
        for (int row = 11; row < 16; ++row) {
            for (size_t i = 0; i < 15; ++i) EXPECT_EQ(image[row * stride + i], v);
            EXPECT_EQ(image[row * stride + 15], 77);
        }
        EXPECT_EQ(image[10 * stride], 77);
        return v;
    };
    // Marked frames lie a whole number of 50-frame segments from trigger 100; 250 is three
    // segments on.
    for (int frame : {100, 150, 200, 250}) EXPECT_EQ(symbolValue(frame), 255) << frame;
    // 125 is inside a segment and 99 comes before the trigger. 300 would fit the spacing, but the
    // last of the 300 frames is 299.
    for (int frame : {125, 99, 300}) EXPECT_EQ(symbolValue(frame), 0) << frame;

    // Without a segment length only the trigger frame is marked.
    h->randomFrames = 0;
    EXPECT_EQ(symbolValue(100), 255);
    EXPECT_EQ(symbolValue(150), 0);

    // Off: nothing is drawn.
    r_.SetEnableTriggerSymbolOnAVI(0);
    // The fill value 77 tells an untouched picture from the black block, value 0, that an unmarked
    // frame gets.
    std::fill(image.begin(), image.end(), 77);
    r_.TriggerSymbolOnAVI(image.data(), 100);
    EXPECT_EQ(image[15 * stride], 77);
}

TEST_F(DisplayTest, TriggerSymbolIsClippedToSmallPictures) {
    Load(3, 2, 8, 0);  // rows of 4 bytes
    r_.SetEnableTriggerSymbolOnAVI(1);
    // The 5 by 5 block is larger than this 3 by 2 picture, so without clipping it would write
    // outside the 8 picture bytes.
    std::vector<BYTE> image(4 * 2 + 16, 77);  // guard bytes after the picture
    r_.TriggerSymbolOnAVI(image.data(), 0);
    for (int row = 0; row < 2; ++row) {
        for (int x = 0; x < 3; ++x) EXPECT_EQ(image[row * 4 + x], 255);
        // The fourth byte of each row is padding, and clipping to the width must leave it alone.
        EXPECT_EQ(image[row * 4 + 3], 77);
    }
    for (size_t i = 8; i < image.size(); ++i) EXPECT_EQ(image[i], 77);
}

TEST_F(DisplayTest, SceneNameAndCommentText) {
    // Room for the longest text kept, 255 characters, and its terminator.
    char out[256];
    EXPECT_EQ(r_.SetSceneName(nullptr), 0);
    EXPECT_EQ(r_.GetCameraInfoHeader().sceneName[0], '\0');
    EXPECT_EQ(r_.SetSceneName("Crash 12"), 1);
    EXPECT_EQ(r_.GetSceneName(out), 1);
    EXPECT_STREQ(out, "Crash 12");
    EXPECT_EQ(r_.GetSceneName(nullptr), 0);

    const std::string tooLong(300, 'c');
    // A text that is too long is cut, not refused: the call still returns 1.
    EXPECT_EQ(r_.SetSceneName(tooLong.c_str()), 1);
    EXPECT_EQ(std::strlen(r_.GetCameraInfoHeader().sceneName), 255u);
    EXPECT_EQ(r_.SetCommentText(tooLong.c_str()), 1);
    EXPECT_EQ(std::strlen(r_.GetCameraInfoHeader().commentText), 255u);

    // With partitions on the comment goes to the current partition too.
    r_.SetPartitions(3, 1);
    EXPECT_EQ(r_.SetCommentText("second block"), 1);
    EXPECT_STREQ(r_.PartitionComment(1), "second block");
    // Only partition 1, the current one, takes the comment; its neighbour stays empty.
    EXPECT_STREQ(r_.PartitionComment(0), "");
    EXPECT_EQ(r_.GetCommentText(out), 1);
    EXPECT_STREQ(out, "second block");
    EXPECT_EQ(r_.SetCommentText(nullptr), 0);
}

TEST_F(DisplayTest, LockFlag) {
    EXPECT_EQ(r_.IsLocked(), 0);
    r_.LockBuffer();
    EXPECT_EQ(r_.IsLocked(), 1);
    r_.UnLockBuffer();
    EXPECT_EQ(r_.IsLocked(), 0);
}

}  // namespace
