// The pixel-defects tool's rules over a recording host: the magnifier's
// window and drawing, list editing, and the camera exchange.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>

#include "tests/support/temp_folder.h"
#include "viewer/setup/pixel_defects_dlg_logic.h"
#include "viewer/shell/ui_services.h"

namespace {

using namespace kdx::viewer;

TEST(MagnifierWindow, SourceWindowAndCursorCell) {
    struct Case {
        int x, y, w, h;
        // The window's left column and its lowest row counted from the bottom of the picture, then
        // the cursor's cell inside the 15 x 15 window, counted from the top left.
        int xs, ys, cx, cy;
    };
    // The window is centred on the cursor and pushed back inside the picture at the edges. For
    // (1020, 500), xs is 1020 - 7 = 1013; the rows shown are 493 to 507, so ys is 1024 - 508 =
    // 516. In a 10 x 10 picture xs becomes 10 - 15 = -5, and the cursor at x = 5 lands in cell 5 +
    // 5 = 10.
    const Case cases[] = {
        {0, 0, 1280, 1024, 0, 1024 - 15, 0, 0},            // top-left corner
        {1279, 1023, 1280, 1024, 1280 - 15, 0, 14, 14},    // last column and row
        {1020, 500, 1280, 1024, 1013, 1024 - 508, 7, 7},   // middle cell
        {3, 1020, 1280, 1024, 0, 0, 3, 11},                 // near left and bottom edges
        {-4, -2, 640, 480, 0, 480 - 15, 0, 0},              // outside: clamped
        {5, 5, 10, 10, -5, 0, 10, 10},                      // image smaller than the window
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " in " << c.w << "x" << c.h);
        const MagnifierWindow m = ComputeMagnifierWindow(c.x, c.y, c.w, c.h);
        EXPECT_EQ(m.xs, c.xs);
        EXPECT_EQ(m.ys, c.ys);
        EXPECT_EQ(m.cx, c.cx);
        EXPECT_EQ(m.cy, c.cy);
    }
    // A cell is 6 box pixels wide and its frame lies one pixel outside it. Cell 0 covers 0 to 5,
    // giving -1 and 6; cell 14 covers 84 to 89, giving 83 and 90. The values -1 and 90 are outside
    // the 90-pixel box, so drawing code must not use them as indexes unchecked.
    const MagnifierWindow origin = ComputeMagnifierWindow(0, 0, 1280, 1024);
    EXPECT_EQ(origin.Left(), -1);
    EXPECT_EQ(origin.Right(), 6);
    const MagnifierWindow last = ComputeMagnifierWindow(1279, 1023, 1280, 1024);
    EXPECT_EQ(last.Left(), 83);
    EXPECT_EQ(last.Bottom(), 90);
}

// A bottom-up picture whose pixel (x, y) is grey level x + 16 y (8 bits) or
// blue x, green y, red 200 (24 bits), held in exactly the bytes its rows
// need, so that any read past it shows.
std::vector<uint8_t> Picture(int width, int height, int bitCount) {
    const size_t stride = DisplayPicture::Stride(width, bitCount);
    // The 0xEE filler stays in the padding at the end of each row, so a wrong stride shows up as a
    // wrong colour.
    std::vector<uint8_t> bits(stride * static_cast<size_t>(height), 0xEE);
    for (int y = 0; y < height; ++y) {
        // The top row of the picture is the last one in memory.
        uint8_t* row = bits.data() + static_cast<size_t>(height - 1 - y) * stride;
        for (int x = 0; x < width; ++x) {
            if (bitCount == 8) {
                // Levels wrap at 256, as at (17, 16), where 17 + 256 = 273 is stored as 17. Grey()
                // wraps in the same way, so expectations can use the plain sum.
                row[x] = static_cast<uint8_t>(x + 16 * y);
            } else {
                // 24-bit pixels lie in memory as blue, green, red.
                row[3 * x] = static_cast<uint8_t>(x);
                row[3 * x + 1] = static_cast<uint8_t>(y);
                row[3 * x + 2] = 200;
            }
        }
    }
    return bits;
}

// Copies one level into all three colour bytes: 35 is 0x23 and becomes 0x232323.
uint32_t Grey(int v) { return static_cast<uint32_t>(v & 0xFF) * 0x010101u; }

TEST(Magnifier, DrawsTheWindowSixFoldWithGuideLinesAroundTheCursor) {
    const std::vector<uint8_t> bits = Picture(30, 20, 8);  // rows of 32 bytes
    DisplayPicture p;
    ASSERT_TRUE(DisplayPicture::Describe(bits.data(), bits.size(), 30, 20, 8, p));
    // Pixel() takes y from the top although the rows are stored bottom-up: 3 + 16 * 2 = 35.
    EXPECT_EQ(p.Pixel(3, 2), Grey(35));
    const std::vector<uint32_t> box = DrawMagnifier(p, 10, 9, kCursorPen);
    ASSERT_EQ(box.size(), 90u * 90u);
    const auto at = [&](int bx, int by) { return box[static_cast<size_t>(by) * 90 + bx]; };
    // Source window x 3..17, rows 2..16; the cursor in cell (7, 7).
    EXPECT_EQ(at(0, 0), Grey(3 + 16 * 2));
    // Box pixels 0 to 5 belong to the first cell, and pixel 6 starts the next one, one source
    // pixel further right.
    EXPECT_EQ(at(5, 5), Grey(3 + 16 * 2));
    EXPECT_EQ(at(6, 0), Grey(4 + 16 * 2));
    EXPECT_EQ(at(44, 44), Grey(10 + 16 * 9)) << "the cursor's cell";
    EXPECT_EQ(at(89, 89), Grey(17 + 16 * 16));
    // The frame of the cursor's cell: columns 41 and 48, rows 41 and 48.
    EXPECT_EQ(at(41, 10), ~(kCursorPen | Grey(9 + 16 * 3)) & 0xFFFFFFu);
    // A guide line does not paint the pen's colour: it ORs the pen with the pixel below and
    // inverts the result within 24 bits. Box pixel (10, 48) is in cell (1, 8), which shows source
    // pixel (3 + 1, 2 + 8) = (4, 10).
    EXPECT_EQ(at(10, 48), ~(kCursorPen | Grey(4 + 16 * 10)) & 0xFFFFFFu);
    // The second line works on the result of the first, so the formula is applied twice here.
    // Drawing the crossing once, or reading the source pixel again for the second line, would
    // break this.
    EXPECT_EQ(at(41, 48), ~(kCursorPen | (~(kCursorPen | Grey(9 + 16 * 10)) & 0xFFFFFFu)) & 0xFFFFFFu)
        << "where two lines cross both act";
    EXPECT_EQ(at(42, 42), Grey(10 + 16 * 9)) << "inside the frame";

    // At the last pixel the window ends at the picture's edge.
    const std::vector<uint32_t> corner = DrawMagnifier(p, 29, 19, kCentrePen);
    // For the cursor at (29, 19) the window starts at 30 - 15 = 15 and 20 - 15 = 5, which puts the
    // cursor in cell (14, 14). Column 86 and row 89 are inside that cell, clear of the frame at
    // 83.
    EXPECT_EQ(corner[89 * 90 + 86], Grey(29 + 16 * 19));
    EXPECT_EQ(corner[0], Grey(15 + 16 * 5));
}

TEST(Magnifier, ColourPicturesAndPicturesSmallerThanTheWindow) {
    const std::vector<uint8_t> colour = Picture(17, 16, 24);  // rows of 52 bytes: padded
    DisplayPicture p;
    ASSERT_TRUE(DisplayPicture::Describe(colour.data(), colour.size(), 17, 16, 24, p));
    // Pixel() returns red in the high byte, then green, then blue, the reverse of the order in
    // memory.
    EXPECT_EQ(p.Pixel(16, 15), 200u << 16 | 15u << 8 | 16u);
    EXPECT_EQ(DrawMagnifier(p, 16, 15, kCursorPen)[89 * 90 + 89], 200u << 16 | 15u << 8 | 16u);

    // A picture of 6 x 4 lies in the window's bottom-right corner, black
    // around it, its pixel (2, 1) in cell (11, 12).
    const std::vector<uint8_t> small = Picture(6, 4, 8);
    ASSERT_TRUE(DisplayPicture::Describe(small.data(), small.size(), 6, 4, 8, p));
    // The window starts at x = 6 - 15 = -9 and y = 4 - 15 = -11, so source pixel (0, 0) is drawn
    // in cell (9, 11). Cells that stand for negative coordinates must be left black and never
    // looked up in the pixels.
    const std::vector<uint32_t> box = DrawMagnifier(p, 2, 1, kCursorPen);
    const auto at = [&](int bx, int by) { return box[static_cast<size_t>(by) * 90 + bx]; };
    EXPECT_EQ(at(0, 0), 0u);
    EXPECT_EQ(at(6 * 9 + 2, 6 * 11 + 2), Grey(0)) << "the first pixel";
    EXPECT_EQ(at(6 * 11 + 2, 6 * 12 + 2), Grey(2 + 16 * 1)) << "the cursor's pixel";
    // Box column 65 is the left frame line of cell 11 and lies over cell 10, which shows source
    // pixel (1, 1).
    EXPECT_EQ(at(6 * 11 - 1, 6 * 12 + 2), ~(kCursorPen | Grey(1 + 16 * 1)) & 0xFFFFFFu) << "framed";
    EXPECT_EQ(at(89, 89), Grey(5 + 16 * 3));
    EXPECT_EQ(at(6 * 8 + 2, 80), 0u) << "left of the picture";

    // Headers the pixels do not back, or depths the tool does not read.
    EXPECT_FALSE(DisplayPicture::Describe(small.data(), small.size() - 1, 6, 4, 8, p));
    // Six 8-bit pixels take a padded row of 8 bytes, so four rows need all 32 bytes and a fifth
    // would need 40. The 16-bit case would fit the buffer and is refused for its depth alone.
    EXPECT_FALSE(DisplayPicture::Describe(small.data(), small.size(), 6, 5, 8, p));
    EXPECT_FALSE(DisplayPicture::Describe(small.data(), small.size(), 2, 2, 16, p));
    EXPECT_FALSE(DisplayPicture::Describe(small.data(), small.size(), 0, 4, 8, p));
    EXPECT_FALSE(DisplayPicture::Describe(nullptr, 0, 6, 4, 8, p));
}

TEST(Magnifier, RawPixelLevels) {
    // A raw pixel packs three 10-bit levels, red at bit 20, green at bit 10 and blue at bit 0. In
    // monochrome only the low 10 bits count: the upper bits are set here to show that they are
    // masked off, and the level 300 goes to all three channels.
    const RawLevels colour = SplitRawPixel(1023u << 20 | 512u << 10 | 7u, true);
    EXPECT_EQ(colour.r, 1023);
    EXPECT_EQ(colour.g, 512);
    EXPECT_EQ(colour.b, 7);
    const RawLevels mono = SplitRawPixel(0xFFFFFC00u | 300u, false);
    EXPECT_EQ(mono.r, 300);
    EXPECT_EQ(mono.g, 300);
    EXPECT_EQ(mono.b, 300);
}

// Stands in for the camera, the camera window and the message boxes. Only camera 1 is ready; what
// the tool sends is kept in public fields, which a test also sets beforehand to script the
// camera's answers.
class RecordingHost : public PixelDefectsHost {
public:
    bool CameraReady(int camera) override { return camera == 1; }
    int DeviceType(int) override { return deviceType; }
    int GetProperty(int, int) override { return correction; }
    void SetProperty(int, int id, int value) override {
        if (id == kDefectCorrectionProperty) correction = value;
    }
    void GetDefectList(int, int32_t& count, uint32_t* points, int capacity) override {
        // A module that reports more than it may write.
        std::copy_n(camera.begin(), std::min<size_t>(camera.size(), static_cast<size_t>(capacity)), points);
        count = reportedCount != kNoReport ? reportedCount : static_cast<int32_t>(camera.size());
    }
    void SetDefectList(int, int32_t count, const uint32_t* points) override { camera.assign(points, points + count); }
    bool IsLiveRunning(int) override { return live; }
    void SetLive(int, bool run) override {
        live = run;
        liveChanges++;
    }
    void RunCameraWait(int, const std::string& caption, const std::string&) override { waits.push_back(caption); }
    void ViewToolCursor(bool, bool, bool shown, bool) override { toolCursor = shown; }
    void ViewShowMarks(bool show) override { marks = show; }
    void ViewSetDefectPoints(const std::vector<uint32_t>& points) override { viewPoints = points; }
    void ViewSetCursorPos(int x, int y) override { cursorPos = PackDefectPoint(x, y); }
    MessageBoxService& Boxes() override { return boxes; }

    int deviceType = 20;
    int correction = 0;
    static constexpr int32_t kNoReport = INT32_MIN;
    // INT32_MIN means "report the real size", which leaves other negative counts such as -7 free
    // for tests.
    int32_t reportedCount = kNoReport;
    std::vector<uint32_t> camera;
    bool live = true;
    int liveChanges = 0;
    std::vector<std::string> waits;
    bool toolCursor = false;
    bool marks = false;
    std::vector<uint32_t> viewPoints;
    uint32_t cursorPos = 0;
    ScriptedMessageBox boxes;
};

TEST(PixelDefectsLogic, BindingReadsTheListWhenCorrectionIsOn) {
    RecordingHost host;
    host.correction = 1;
    host.camera = {PackDefectPoint(1, 2), PackDefectPoint(3, 4)};
    PixelDefectsLogic tool(host);
    // SetCamera() returns 0 and binds nothing until Initialize() has run. Initialize() then binds
    // camera 1 without a further call.
    EXPECT_EQ(tool.SetCamera(1), 0) << "not initialised";
    tool.Initialize();
    EXPECT_TRUE(tool.Bound());
    EXPECT_TRUE(tool.CorrectionOn());
    EXPECT_EQ(tool.Points(), host.camera);
    EXPECT_EQ(host.viewPoints, host.camera);
    EXPECT_TRUE(host.toolCursor);
    EXPECT_TRUE(host.live) << "live view restarted";
    // Camera 2 is not ready, so the tool ends up unbound but keeps the two points it had read.
    EXPECT_EQ(tool.SetCamera(2), 0);
    EXPECT_FALSE(tool.Bound());
    tool.OnAdd();
    EXPECT_EQ(tool.Points().size(), 2u) << "commands do nothing without a camera";
}

TEST(PixelDefectsLogic, ReadTakesNoMoreThanTheListHolds) {
    RecordingHost host;
    PixelDefectsLogic tool(host);
    tool.Initialize();
    host.camera.assign(kMaxDefectPoints, PackDefectPoint(5, 5));
    // A count that is too large is cut to the list's capacity and a negative one gives an empty
    // list; in both cases the read still returns 1.
    for (int32_t reported : {100000, -7}) {
        host.reportedCount = reported;
        EXPECT_EQ(tool.ReadDefectList(), 1);
        EXPECT_EQ(tool.Points().size(), reported > 0 ? static_cast<size_t>(kMaxDefectPoints) : 0u);
    }
}

TEST(PixelDefectsLogic, AddDeleteAndTheirButtons) {
    RecordingHost host;
    PixelDefectsLogic tool(host);
    tool.Initialize();
    EXPECT_FALSE(tool.Enabled(kIdPdDelete));
    for (int i = 0; i < 3; ++i) {
        tool.SetCursor(i, 10 * i);
        tool.OnAdd();
    }
    EXPECT_TRUE(tool.Enabled(kIdPdDelete));
    EXPECT_TRUE(tool.Enabled(kIdPdDeleteAll));
    // OnDelete() returns the row to select next, or -1 if nothing was deleted or nothing is left.
    // With three rows, deleting row 1 returns 1, as the next row has moved up; deleting row 1
    // again removes the last row, so the selection steps back to 0.
    EXPECT_EQ(tool.OnDelete(-1), -1);
    EXPECT_EQ(tool.OnDelete(1), 1);
    EXPECT_EQ(tool.Points(), (std::vector<uint32_t>{PackDefectPoint(0, 0), PackDefectPoint(2, 20)}));
    EXPECT_EQ(host.viewPoints, tool.Points());
    EXPECT_EQ(tool.OnDelete(1), 0) << "the new last row";
    EXPECT_EQ(tool.OnDelete(5), -1) << "past the list";
    EXPECT_EQ(tool.OnDelete(0), -1);
    EXPECT_FALSE(tool.Enabled(kIdPdDelete));

    // The cursor has not moved since (2, 20), so the list fills with equal points: duplicates are
    // accepted. Only the add beyond the limit brings up a box, and it leaves the list as it was.
    for (int i = 0; i < kMaxDefectPoints; ++i) tool.OnAdd();
    EXPECT_TRUE(host.boxes.Boxes().empty());
    tool.OnAdd();
    ASSERT_EQ(host.boxes.Boxes().size(), 1u);
    EXPECT_EQ(host.boxes.Boxes()[0].text, "No more add point.");
    EXPECT_EQ(tool.Points().size(), static_cast<size_t>(kMaxDefectPoints));
    tool.OnDeleteAll();
    EXPECT_TRUE(tool.Points().empty());
    EXPECT_TRUE(host.viewPoints.empty());
    EXPECT_FALSE(tool.Enabled(kIdPdDeleteAll));
}

TEST(PixelDefectsLogic, WriteWaitsOnlyForSlowStoringCameras) {
    // Types 33 and 34 run one camera wait during the write and type 20 runs none. In each case the
    // list reaches the camera, the success box appears and live view is running at the end.
    for (int type : {20, 33, 34}) {
        SCOPED_TRACE(type);
        RecordingHost host;
        host.deviceType = type;
        PixelDefectsLogic tool(host);
        tool.Initialize();
        tool.SetCursor(7, 8);
        tool.OnAdd();
        tool.OnRegWrite();
        EXPECT_EQ(host.camera, tool.Points());
        EXPECT_EQ(host.waits.size(), type == 20 ? 0u : 1u);
        EXPECT_EQ(host.boxes.Boxes().back().text, "Data Wrote OK.");
        EXPECT_TRUE(host.live);
    }
}

TEST(PixelDefectsLogic, ReadErrorWithoutCameraEmptiesTheList) {
    RecordingHost host;
    host.camera = {PackDefectPoint(9, 9)};
    PixelDefectsLogic tool(host);
    tool.Initialize();
    tool.OnRegRead();
    EXPECT_EQ(host.boxes.Boxes().back().text, "Data Read OK.");
    EXPECT_TRUE(tool.Enabled(kIdPdRegWrite));
    // Camera 3 is not ready. The failed read must also drop the point read before and disable
    // writing, so that an old list cannot go to a camera.
    tool.SetCamera(3);
    tool.OnRegRead();
    EXPECT_EQ(host.boxes.Boxes().back().text, "Data Read Error!.");
    EXPECT_TRUE(tool.Points().empty());
    EXPECT_FALSE(tool.Enabled(kIdPdRegWrite));
}

TEST(PixelDefectsLogic, FilesRoundTripThroughTheTool) {
    kdx::test::TempFolder dir("pixel-defects");
    RecordingHost host;
    PixelDefectsLogic tool(host);
    tool.Initialize();
    tool.SetCursor(11, 12);
    tool.OnAdd();
    std::tm now{};
    tool.OnCsvSave(dir / "i.csv", now);
    tool.OnFileSave(dir / "d.csv");
    tool.OnDeleteAll();
    tool.OnCsvOpen(dir / "i.csv");
    EXPECT_EQ(tool.Points(), (std::vector<uint32_t>{PackDefectPoint(11, 12)}));
    EXPECT_EQ(host.viewPoints, tool.Points());
    // Unlike a failed camera read, a file that cannot be opened leaves the current list in place.
    tool.OnCsvOpen(dir / "missing.csv");
    EXPECT_EQ(tool.Points().size(), 1u);
    std::vector<std::string> texts;
    for (const auto& b : host.boxes.Boxes()) texts.push_back(b.text);
    // The full sequence is compared, so it also shows that adding a point and deleting all of them
    // bring up no box.
    EXPECT_EQ(texts, (std::vector<std::string>{"File Saved.", "File Saved.", "File Read OK.", "File Open Error!"}));
}

TEST(PixelDefectsLogic, Readouts) {
    EXPECT_EQ(PixelDefectsLogic::RowNumber(0), "00001");
    EXPECT_EQ(PixelDefectsLogic::PointText(3, 40), "( 3, 40 )");
    // The value is read as 0x00RRGGBB: FF, 0A and 01 print as 255, 010 and 001.
    EXPECT_EQ(PixelDefectsLogic::ValueText(0x00FF0A01), "R:255 G:010 B:001");
    // Each level is cut to its low 16 bits, so 0x10005 prints as 0005.
    EXPECT_EQ(PixelDefectsLogic::Value16Text(1023, 0x10005, 7), "R:1023 G:0005 B:0007");
}

}  // namespace
