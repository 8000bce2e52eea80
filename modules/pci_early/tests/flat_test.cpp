// QloxPci's flat exports, found by name in the loaded plug-in: the board
// record, the ring and time arithmetic, the play bookkeeping and the colour
// divide filter with its matrix file.
#include <climits>
#include <cstring>
#include <filesystem>

#include "modules/pci_early/board_frame_info.h"
#include "platform/draw_surface.h"
#include "platform/pointer.h"
#include "platform/window_messages.h"
#include "modules/pci_early/tests/early_fixture.h"
#include "tests/support/temp_folder.h"

namespace early_test {
namespace {

class Flat : public EarlyBoards {
protected:
    template <class F>
    F Export(const char* name) {
        auto f = reinterpret_cast<F>(GetProcAddress(module_, name));
        EXPECT_NE(f, nullptr) << name;
        return f;
    }
    // A recording the camera reports, read into board 0's record.
    void Recorded(uint32_t trigger, uint32_t start, uint32_t end) {
        Camera().SetCaptureArea(trigger, start, end);
        ASSERT_EQ(Export<int (*)(int, int)>("SetEnableCapture")(0, 1), 1);
        ASSERT_EQ(Export<int (*)(int)>("GetCaptureArea")(0), 1);
    }
};

TEST_F(Flat, RingPositionsAndTimesRelativeToTheRecordedArea) {
    FirstCameraIdentity id = Mono();
    id.head.memoryFrames = 1000;
    Start({id});
    Recorded(950, 900, 99);  // trigger mode 0: the trigger frame is t
    auto relative = Export<int (*)(int, int)>("AluRelativeFrame");
    EXPECT_EQ(relative(0, 950), 50);
    EXPECT_EQ(relative(0, 50), 150);
    EXPECT_EQ(relative(0, 500), -100000000);
    EXPECT_EQ(relative(1, 50), -1);  // no board 1

    auto getTime = Export<int (*)(int32_t*)>("GetCurTime");
    int32_t range[3] = {7, 7, 7};
    getTime(range);
    EXPECT_EQ(range[1], 0);
    EXPECT_EQ(range[2], 0);
    ASSERT_EQ(Export<int (*)(int, HWND)>("SetWindowHandle")(0, 42), 1);
    getTime(range);
    EXPECT_EQ(range[0], 0);
    EXPECT_EQ(range[1], -50 * 1000000 / 250);    // 50 frames before the trigger at 250 fps
    EXPECT_EQ(range[2], (199 - 50) * 1000000 / 250);

    auto frameNo = Export<int (*)(int, int, int*)>("AluFrameNo");
    int position = 0;
    EXPECT_EQ(frameNo(0, 4000, &position), 51);  // d = 1
    EXPECT_EQ(position, 951);
    EXPECT_EQ(frameNo(0, -6000, &position), 48);  // d = -2 (rounded away from zero)
    EXPECT_EQ(position, 948);
    EXPECT_EQ(frameNo(0, 200000000, &position), -1);
    EXPECT_EQ(position, -1);

    auto playArea = Export<int (*)(int, int)>("SetPlayArea");
    EXPECT_EQ(playArea(-1000, 1000), 1000);
    EXPECT_EQ(playArea(-1000, range[2] + 1), INT32_MAX);
}

TEST_F(Flat, TheRecordIsHandedOutAndTakenBackFieldByField) {
    Start({Mono()});
    auto get = Export<int (*)(int, BoardFrameInfo*)>("GetFrameInfo");
    auto set = Export<int (*)(int, const BoardFrameInfo*)>("SetFrameInfo");
    BoardFrameInfo record{};
    ASSERT_EQ(get(0, &record), 1);
    EXPECT_EQ(record.FrameRate, 250);
    EXPECT_EQ(record.Width, 512);
    record.Gamma = 70;
    record.FrameRate = 9999;
    std::memset(record.CallerText1, 'x', sizeof record.CallerText1);  // no terminating zero
    EXPECT_EQ(set(0, &record), 1);
    BoardFrameInfo after{};
    ASSERT_EQ(get(0, &after), 1);
    EXPECT_EQ(after.Gamma, 70);
    EXPECT_EQ(after.FrameRate, 250);
    EXPECT_EQ(after.CallerText1[259], 'x');
    // Boards that were not set up are refused, the whole-record form too.
    EXPECT_EQ(set(-1, &record), -1);
    EXPECT_EQ(set(INT_MIN, &record), -1) << "its negation has no int";
    EXPECT_EQ(get(1, &record), -1);
    EXPECT_EQ(get(-1, &record), -1);
    EXPECT_EQ(Export<int (*)(int, int, int)>("SetGain")(4, 1, 0), -1);
    EXPECT_EQ(Export<int (*)(int, int, int)>("SetGain")(0, 9, 0), -5);
}

TEST_F(Flat, TheDivideFilterAndItsMatrixFile) {
    Start({Mono()});
    auto getImage = Export<int (*)(int, void*, const uint8_t**, int)>("GetBmpImage");
    auto divide = Export<int (*)(int, int, int)>("DivideColor");
    auto load = Export<int (*)(const char*)>("LoadDivideColorMatrix");
    auto save = Export<int (*)(const char*)>("SaveDivideColorMatrix");
    auto setMatrix = Export<void (*)(const int32_t*, const int32_t*, const int32_t*, const int32_t*)>(
        "SetDivideColorMatrix");
    const uint8_t* pixels = nullptr;
    ASSERT_EQ(getImage(0, nullptr, &pixels, -1), 1);
    ASSERT_NE(pixels, nullptr);
    const std::vector<uint8_t> before(pixels, pixels + 512 * 480);

    // Matrices never set give no divisor: refused, image untouched.
    EXPECT_EQ(divide(0, 512, 480), 0);
    // A missing file gives the pass-through filter.
    kdx::test::TempFolder folder;
    EXPECT_EQ(load((folder.Path() / "missing.mat").c_str()), 0);
    EXPECT_EQ(divide(0, 512, 480), 512 * 480);
    EXPECT_EQ(std::vector<uint8_t>(pixels, pixels + 512 * 480), before);
    EXPECT_EQ(divide(0, 1024, 1024), 0);  // larger than the image buffer

    const int32_t m1[9] = {0, 1, 0, 0, 2, 0, 0, 0, 0};  // a = 1, c = 2, d = 4
    const int32_t zero[9] = {};
    setMatrix(m1, zero, zero, zero);
    const std::string path = (folder.Path() / "divide.mat").string();
    EXPECT_EQ(save(path.c_str()), 0);
    EXPECT_EQ(std::filesystem::file_size(path), 144u);
    setMatrix(zero, zero, zero, zero);
    EXPECT_EQ(load(path.c_str()), 0);
    EXPECT_EQ(divide(0, 512, 480), 512 * 480);
    const int x = 10, y = 3;
    const auto at = [&](int xx) { return int{before[size_t(y) * 512 + xx]}; };
    EXPECT_EQ(pixels[y * 512 + x], ((at(x - 1) + at(x + 1)) * 1 + at(x) * 2) / 4);
    EXPECT_EQ(pixels[y * 512], at(0));
}

TEST_F(Flat, PlayModeArithmetic) {
    Start({Mono()});
    auto setMode = Export<int (*)(int, int)>("SetPlayMode");
    auto getMode = Export<int (*)()>("GetPlayMode");
    auto speed = Export<int (*)(int, int)>("SetPlaySpeed");
    EXPECT_EQ(setMode(5, 1000), 0);  // no speed yet
    speed(2, 3);
    EXPECT_EQ(setMode(5, 4000), 6);  // (3 x 4000 / 2) x 0.001
    EXPECT_EQ(getMode(), 5);
    EXPECT_EQ(setMode(1, 0), static_cast<int>(GetTickCount()));
    EXPECT_EQ(setMode(-5, 0), 6);
    EXPECT_EQ(setMode(-5, 0), 0);
}

// The pointer-sampling exports read the cursor and a display window's pixels
// through the platform: a window with a drawing surface of known pixels,
// placed on the screen, and the headless pointer moved over it.
TEST_F(Flat, PointerAndPixelSamplingReadTheDisplayWindow) {
    Start({Mono()});
    auto mousePoint = Export<int (*)(int, HWND, int*, int*)>("GetMousePoint");
    auto mousePixel = Export<int (*)(int, HWND, int*, int*, uint8_t*, uint8_t*, uint8_t*)>("GetMousePointPixel");
    auto pixelValue = Export<int (*)(int, int, int, int, uint8_t*, uint8_t*, uint8_t*)>("GetPixelValue");
    auto setHandle = Export<int (*)(int, HWND)>("SetWindowHandle");

    auto sink = std::make_shared<kdx::RecordingMessageSink>();
    kdx::WindowBinding window(sink);
    auto surface = std::make_shared<kdx::MemoryDrawSurface>(64, 48, 0x000000);
    surface->SetScreenOrigin(POINT{100, 200});
    // Pixel (5, 7) shows red 0x12, green 0x34, blue 0x56; (6, 7) white.
    const BITMAPINFO info = [] {
        BITMAPINFO i{};
        i.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        i.bmiHeader.biWidth = 2;
        i.bmiHeader.biHeight = 1;
        i.bmiHeader.biPlanes = 1;
        i.bmiHeader.biBitCount = 24;
        return i;
    }();
    const uint8_t bgr[8] = {0x56, 0x34, 0x12, 0xFF, 0xFF, 0xFF, 0, 0};
    ASSERT_EQ(surface->StretchDib(5, 7, 2, 1, 0, 0, 2, 1, bgr, &info), 1);
    kdx::BindDrawSurface(window.Hwnd(), surface);

    ASSERT_TRUE(SetCursorPos(105, 207));
    int x = -1, y = -1;
    EXPECT_EQ(mousePoint(0, window.Hwnd(), &x, &y), 7);
    EXPECT_EQ(x, 5);
    EXPECT_EQ(y, 7);

    uint8_t r = 0, g = 0, b = 0;
    // No display handle registered for the board yet: the failed-read colour.
    EXPECT_EQ(pixelValue(0, 0, 5, 7, &r, &g, &b), 0xFF);
    EXPECT_EQ(r, 0xFF);
    EXPECT_EQ(g, 0xFF);
    ASSERT_EQ(setHandle(0, window.Hwnd()), 1);
    EXPECT_EQ(pixelValue(0, 0, 5, 7, &r, &g, &b), 0x56);
    EXPECT_EQ(r, 0x12);
    EXPECT_EQ(g, 0x34);
    EXPECT_EQ(b, 0x56);
    // A point outside the surface cannot be read.
    EXPECT_EQ(pixelValue(0, 0, 64, 7, &r, &g, &b), 0xFF);
    EXPECT_EQ(r, 0xFF);

    x = y = -1;
    EXPECT_EQ(mousePixel(0, window.Hwnd(), &x, &y, &r, &g, &b), 0x56);
    EXPECT_EQ(x, 5);
    EXPECT_EQ(r, 0x12);
    ASSERT_TRUE(SetCursorPos(106, 207));
    EXPECT_EQ(mousePixel(0, window.Hwnd(), &x, &y, &r, &g, &b), 0xFF);
    EXPECT_EQ(x, 6);
    EXPECT_EQ(g, 0xFF);

    // A board index outside the 32 records is refused and writes nothing.
    r = 1;
    EXPECT_EQ(pixelValue(32, 0, 5, 7, &r, &g, &b), -1);
    EXPECT_EQ(mousePixel(-1, window.Hwnd(), &x, &y, &r, &g, &b), -1);
    EXPECT_EQ(r, 1);

    kdx::UnbindDrawSurface(window.Hwnd());
    setHandle(0, 0);
    SetCursorPos(0, 0);
}

}  // namespace
}  // namespace early_test
