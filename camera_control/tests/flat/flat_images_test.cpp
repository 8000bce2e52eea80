// The flat interface's images: live and memory frames into the device's
// image object, drawing them into a window, saving them to files, and a
// frame larger than the buffer chosen for the device type.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "flat_fixture.h"
#include "tests/support/temp_folder.h"
#include "platform/draw_surface.h"

namespace {

namespace fs = std::filesystem;

constexpr HWND kWindow = 0x4711;
constexpr int kWidth = 64;   // the scripted camera's resolution
constexpr int kHeight = 32;

class FlatImagesTest : public flattest::FlatTest {
protected:
    void SetUp() override {
        FlatTest::SetUp();
        dir_ = folder_.Path();
        ASSERT_FALSE(dir_.empty());
        surface_ = std::make_shared<kdx::MemoryDrawSurface>(80, 40, 0xFFFFFFu);
        kdx::BindDrawSurface(kWindow, surface_);
    }
    void TearDown() override {
        kdx::UnbindDrawSurface(kWindow);
        FlatTest::TearDown();
    }

    static void InitStopped() {
        ASSERT_EQ(zvcInit(IT_IEEE1394), ZVC_SUCCESS);
        ASSERT_EQ(zvcOnLive(1, 0), ZVC_SUCCESS);
    }

    // The device frame of the last frame transfer, or -1000 when none came.
    static int LastTransferredFrame() {
        const std::vector<scripted::Call> calls = scripted::CallsOf(DP_TRANSFER_FRAME);
        return calls.empty() ? -1000 : static_cast<int>(calls.back().a);
    }

    // True when the bytes hold the scripted frame of that device frame.
    static bool HoldsFrame(const unsigned char* bytes, int deviceFrame, size_t count) {
        for (size_t i = 0; i < count; ++i) {
            if (bytes[i] != scripted::FrameByte(deviceFrame, 0, i)) return false;
        }
        return true;
    }

    std::string PathOf(const char* name) const { return (dir_ / name).string(); }

    kdx::test::TempFolder folder_{"flat"};

    fs::path dir_;
    std::shared_ptr<kdx::MemoryDrawSurface> surface_;
};

TEST_F(FlatImagesTest, LiveImageOnlyWhileLive) {
    ASSERT_EQ(zvcInit(IT_IEEE1394), ZVC_SUCCESS);
    scripted::ClearCalls();
    const unsigned char* image = zvcGetLiveImage(1);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(LastTransferredFrame(), 0);
    EXPECT_TRUE(HoldsFrame(image, 0, kWidth * kHeight));
    EXPECT_EQ(zvcGetMemoryImage(1, 0), nullptr);  // live: no memory frame

    ASSERT_EQ(zvcOnLive(1, 0), ZVC_SUCCESS);
    scripted::ClearCalls();
    EXPECT_EQ(zvcGetLiveImage(1), nullptr);
    EXPECT_TRUE(scripted::CallsOf(DP_TRANSFER_FRAME).empty());
}

TEST_F(FlatImagesTest, MemoryImageTakesInnerFrameNumbers) {
    InitStopped();
    scripted::ClearCalls();
    const unsigned char* image = zvcGetMemoryImage(1, 5);
    ASSERT_NE(image, nullptr);
    const int device = LastTransferredFrame();
    EXPECT_GT(device, 0);
    EXPECT_TRUE(HoldsFrame(image, device, kWidth * kHeight));

    EXPECT_EQ(zvcGetMemoryImage(1, -1), nullptr);
    EXPECT_EQ(zvcGetMemoryImage(1, 100), nullptr);  // past the 100 frames of memory
}

TEST_F(FlatImagesTest, DisplayDrawsOnlyAFrameThatArrived) {
    ASSERT_EQ(zvcInit(IT_IEEE1394), ZVC_SUCCESS);
    RECT whole{0, 0, kWidth - 1, kHeight - 1};
    EXPECT_EQ(zvcDisplayLiveImage(1, kWindow, 0, 0, 1.0, &whole), ZVC_SUCCESS);
    EXPECT_EQ(surface_->StretchCount(), 1);
    EXPECT_EQ(zvcDisplayLiveImage(1, kWindow + 1, 0, 0, 1.0, nullptr), ZVC_FAILED);  // no window
    EXPECT_EQ(zvcDisplayMemoryImage(1, kWindow, 2, 0, 0, 1.0, nullptr), ZVC_WRONG_STATE);

    ASSERT_EQ(zvcOnLive(1, 0), ZVC_SUCCESS);
    EXPECT_EQ(zvcDisplayLiveImage(1, kWindow, 0, 0, 1.0, nullptr), ZVC_WRONG_STATE);
    EXPECT_EQ(zvcDisplayMemoryImage(1, kWindow, -1, 0, 0, 1.0, nullptr), ZVC_OUT_OF_RANGE);
    EXPECT_EQ(zvcDisplayMemoryImage(1, kWindow, 2, 0, 0, 1.0, nullptr), ZVC_SUCCESS);
    EXPECT_EQ(surface_->StretchCount(), 2);

    // A frame the camera does not deliver leaves the window as it was.
    EXPECT_EQ(zvcDisplayMemoryImage(1, kWindow, 100, 0, 0, 1.0, nullptr), ZVC_OUT_OF_RANGE);
    scripted::Camera(1).Answer(DP_TRANSFER_FRAME, DP_RESULT_UNSUPPORTED);
    EXPECT_EQ(zvcDisplayMemoryImage(1, kWindow, 3, 0, 0, 1.0, nullptr), DP_RESULT_UNSUPPORTED);
    EXPECT_EQ(surface_->StretchCount(), 2);
}

TEST_F(FlatImagesTest, SavingWhileLiveWritesNothing) {
    ASSERT_EQ(zvcInit(IT_IEEE1394), ZVC_SUCCESS);
    const std::string bmp = PathOf("live.bmp");
    scripted::ClearCalls();
    EXPECT_EQ(zvcSaveBmpFile(1, 0, bmp.c_str()), ZVC_WRONG_STATE);
    EXPECT_EQ(zvcSaveTiffFile(1, 0, PathOf("live.tif").c_str(), 0), ZVC_WRONG_STATE);
    EXPECT_EQ(zvcSaveJpegFile(1, 0, PathOf("live.jpg").c_str(), 90), ZVC_WRONG_STATE);
    EXPECT_EQ(zvcSaveRawFile(1, 0, PathOf("live.raw").c_str()), ZVC_WRONG_STATE);
    EXPECT_TRUE(scripted::CallsOf(DP_TRANSFER_FRAME).empty());
    EXPECT_TRUE(fs::is_empty(dir_));
}

TEST_F(FlatImagesTest, SavedFilesHoldTheMemoryFrame) {
    InitStopped();
    const std::string bmp = PathOf("frame.bmp");
    const std::string raw = PathOf("frame.raw");
    const std::string tif = PathOf("frame.tif");
    const std::string jpg = PathOf("frame.jpg");

    scripted::ClearCalls();
    ASSERT_EQ(zvcSaveRawFile(1, 4, raw.c_str()), ZVC_SUCCESS);
    const int device = LastTransferredFrame();
    std::ifstream in(raw, std::ios::binary);
    const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in), {}};
    ASSERT_EQ(bytes.size(), static_cast<size_t>(kWidth * kHeight));
    EXPECT_TRUE(HoldsFrame(bytes.data(), device, bytes.size()));

    ASSERT_EQ(zvcSaveBmpFile(1, 4, bmp.c_str()), ZVC_SUCCESS);
    ASSERT_EQ(zvcSaveTiffFile(1, 4, tif.c_str(), 0), ZVC_SUCCESS);
    ASSERT_EQ(zvcSaveJpegFile(1, 4, jpg.c_str(), 90), ZVC_SUCCESS);
    for (const std::string& file : {bmp, tif}) {
        SCOPED_TRACE(file);
        CImageData loaded;
        ASSERT_EQ(loaded.Init(kWidth * kHeight), 1);
        ASSERT_NE(loaded.LoadFile(file.c_str()), 0);
        int width = 0, height = 0;
        loaded.GetImageSize(width, height);
        EXPECT_EQ(width, kWidth);
        EXPECT_EQ(height, kHeight);
        EXPECT_EQ(loaded.GetBmpInfo()->bmiHeader.biBitCount, 8);
        EXPECT_TRUE(HoldsFrame(loaded.GetImageBuff(), device, kWidth * kHeight));
    }
    EXPECT_GT(fs::file_size(jpg), 0u);

    EXPECT_EQ(zvcSaveBmpFile(1, -1, bmp.c_str()), ZVC_OUT_OF_RANGE);
    EXPECT_EQ(zvcSaveBmpFile(1, 4, nullptr), ZVC_FAILED);
    EXPECT_EQ(zvcSaveBmpFile(1, 4, PathOf("missing/frame.bmp").c_str()), ZVC_FAILED);
}

// The buffer of an unlisted device type is 737280 bytes; a camera of that
// type at 1024 x 1024 delivers more, and the buffer grows to take it.
TEST_F(FlatImagesTest, FrameLargerThanTheTypeBufferGrowsIt) {
    scripted::Camera(1).Property(CP_DEVICE_TYPE, 99).Property(CP_RESOLUTION, 0x04000400);
    ASSERT_EQ(zvcInit(IT_IEEE1394), ZVC_SUCCESS);
    ASSERT_EQ(Image(1).GetImageBufferSize(), 737280);

    const unsigned char* image = zvcGetLiveImage(1);
    ASSERT_NE(image, nullptr);
    EXPECT_GE(Image(1).GetImageBufferSize(), 1048576);
    EXPECT_TRUE(HoldsFrame(image, 0, 1048576));

    // A frame beyond any image buffer is not asked for.
    scripted::Camera(1).Property(CP_RESOLUTION, 0x20002000);
    scripted::ClearCalls();
    EXPECT_EQ(zvcGetLiveImage(1), nullptr);
    EXPECT_EQ(zvcDisplayLiveImage(1, kWindow, 0, 0, 1.0, nullptr), ZVC_FAILED);
    EXPECT_TRUE(scripted::CallsOf(DP_TRANSFER_FRAME).empty());
}

// The description follows a resolution changed behind the interface's
// back (an extended command, another caller) before the frame is drawn.
TEST_F(FlatImagesTest, TransferDescribesTheFrameItReads) {
    ASSERT_EQ(zvcInit(IT_IEEE1394), ZVC_SUCCESS);
    scripted::Camera(1).Property(CP_RESOLUTION, 0x00200010);
    ASSERT_NE(zvcGetLiveImage(1), nullptr);
    EXPECT_EQ(Header(1).biWidth, 32);
    EXPECT_EQ(Header(1).biHeight, 16);
    EXPECT_EQ(Header(1).biSizeImage, 512u);
}

}  // namespace
