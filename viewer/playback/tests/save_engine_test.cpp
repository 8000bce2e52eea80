// The save engine over camera recordings of the scripted camera module:
// real files written into a scratch folder under names found by probing,
// read back by libtiff, libpng, ffprobe and our own header reader.
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <png.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <tiffio.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "camera_control/files/cih.h"
#include "recording_container/tests/support/avi_peer.h"
#include "recording_container/tests/support/scripted_container.h"
#include "tests/support/temp_folder.h"
#include "viewer/playback/save_engine.h"

namespace {

namespace fs = std::filesystem;
using kdx::viewer::CKDXSaveEngine;
using kdx::viewer::SaveButtonState;
using kdx::viewer::SaveEngineHost;
using kdx::viewer::SaveMessageIcon;
using kdx::viewer::SaveViewState;
using zvctest::ScriptedContainer;

// Runs the save naming rules, the small option helpers and whole engine saves, and judges them by
// the files left on disk. In the engine tests the fixture opens scripted cameras, the test adjusts
// the fields of the host, and Save runs an engine that asks the host for everything it needs. The
// outcome is then read from the lists the host has filled and from the scratch folder. Files stay
// in the folder between saves of one test, so the numbers expected later depend on the saves
// before them. The host only borrows the recordings the fixture owns, so the two must be kept in
// step.
void Touch(const fs::path& path) { std::ofstream(path, std::ios::binary) << 'x'; }

// Sub-folders are entries too, so a folder holding one file gives two names. Sorting is needed
// because directory iteration has no fixed order, and the forward slashes keep the expected names
// the same on every platform.
std::vector<std::string> Listing(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        names.push_back(fs::relative(e.path(), dir).generic_string());
    std::sort(names.begin(), names.end());
    return names;
}

// The camera window, main window and page around the engine: cameras are
// real camera recordings; everything the engine asks and shows is kept.
class TestHost : public SaveEngineHost {
public:
    bool ready = true;
    KdxSettings settings;
    int format = kdx::viewer::kFormatBmp;
    KdxSaveDefaults options;
    std::vector<ScriptedContainer*> cameras;  // camera n at n - 1
    bool multi = false;
    int selected = 1;
    bool cursorSave = false;
    SaveViewState view{1, false, 0, 0};
    bool noView = false;
    // The partition dialog: marks (camera index, partition index) and the
    // count it hands back (-1: unchanged); false cancels.
    std::vector<std::pair<int, int>> marks;
    int dialogCount = -1;
    bool dialogOk = true;
    // The count the engine passed in, noted before the answer is given, so a cancelled dialog
    // leaves an entry too.
    std::vector<int> dialogCounts;
    std::vector<std::string> captions;
    int graphSources = 0;
    bool boardOpen = false;
    // Returned for each wave save; 0 makes the engine report an analog board error.
    int waveAnswer = 1;
    struct Wave {
        std::string folder, name;
        int rate, start, end, step;
    };
    std::vector<Wave> waves;
    std::vector<std::pair<int, int>> partitionSwitches;  // (camera or 0 for all, partition)
    std::vector<std::pair<std::string, SaveMessageIcon>> messages;
    std::vector<SaveButtonState> states;
    int pauses = 0;

    bool CameraFrameReady() override { return ready; }
    // Counts only play command 2; other codes add nothing.
    void DispatchPlayCommand(unsigned code, int, int, int) override { pauses += code == 2; }
    KdxSettings GetSettings() override { return settings; }
    int FileFormat() override { return format; }
    const KdxSaveDefaults& SaveOptions() override { return options; }
    // Null for a number outside 1 to the camera count, and also for a slot the test has set to
    // null.
    CZvcDataFromCamera* GetCamera(int n) override {
        return n >= 1 && n <= static_cast<int>(cameras.size()) ? cameras[static_cast<size_t>(n - 1)] : nullptr;
    }
    bool MultiDisplay() override { return multi; }
    int FrameCameraCount() override { return static_cast<int>(cameras.size()); }
    int SelectedCamera() override { return selected; }
    bool CursorSaveChecked() override { return cursorSave; }
    // Both indices of a mark start at 0 and go straight into the engine's arrays, so a test may
    // mark only cameras and partitions that the offered count covers. On cancel neither the flags
    // nor the count is touched.
    bool RunPartitionDialog(int, int* count, int** flags) override {
        dialogCounts.push_back(*count);
        if (!dialogOk) return false;
        for (auto [camera, partition] : marks) flags[camera][partition] = 1;
        if (dialogCount >= 0) *count = dialogCount;
        return true;
    }
    // Logs the switch and then carries it out, so the recording already reports the new partition
    // when the engine goes on to save it.
    bool ApplyCameraParameter(int camera, int id, int value) override {
        EXPECT_EQ(id, CKDXSaveEngine::kParamPartition);
        partitionSwitches.emplace_back(camera, value);
        SwitchPartition(camera, value);
        return true;
    }
    // Logged once under camera 0, however many cameras are then switched.
    bool ApplyCameraParameterAll(int id, int value) override {
        EXPECT_EQ(id, CKDXSaveEngine::kParamPartition);
        partitionSwitches.emplace_back(0, value);
        for (size_t i = 0; i < cameras.size(); ++i) SwitchPartition(static_cast<int>(i + 1), value);
        return true;
    }
    // A nonzero camera replaces the number in the prepared view; 0 leaves the test's own number,
    // so a view without a camera can be handed out.
    bool GetView(int camera, SaveViewState& out) override {
        if (noView) return false;
        out = view;
        if (camera) out.cameraNumber = camera;
        return true;
    }
    // Cameras beyond the list have an empty caption, so tests that don't use captions can leave
    // the list empty.
    std::string GetCameraCaption(int n) override {
        return n >= 1 && n <= static_cast<int>(captions.size()) ? captions[static_cast<size_t>(n - 1)] : "";
    }
    int GraphSourceBits() override { return graphSources; }
    int AnalogBoardFileNumber() override { return 7; }
    bool GetPiezoParams(PIEZO_PARAMS&) override { return false; }
    bool AnalogBoardOpen() override { return boardOpen; }
    int SaveAnalogBoardWaveData(const std::string& folder, const std::string& name, int rate, int start, int end,
                                int step) override {
        waves.push_back({folder, name, rate, start, end, step});
        return waveAnswer;
    }
    void ShowMessage(const std::string& text, SaveMessageIcon icon) override { messages.emplace_back(text, icon); }
    void SetButtonState(SaveButtonState state) override { states.push_back(state); }
    void SetArrowCursor() override {}

    // Empty when nothing was shown, which looks the same as an empty message; tests that need the
    // difference check the size of messages.
    std::string LastMessage() const { return messages.empty() ? "" : messages.back().first; }

private:
    // The camera's current partition, as the camera would report it.
    void SwitchPartition(int camera, int partition) {
        // The partition is held twice, in the scripted camera and in the recording's parameters,
        // and both must change together. Numbers here start at 1.
        scripted::Camera(camera).Property(CP_PARTITION, partition);
        // The slot may be null, since one test takes a camera out of the window.
        if (ScriptedContainer* c = cameras[static_cast<size_t>(camera - 1)]) c->Camera().ParamsEx().Partition = partition;
    }
};

// Owns the recordings and the host that points at them. Each test opens its cameras first and
// changes settings afterwards, because the frame range and partitions are set on the open
// recordings.
class SaveEngineTest : public zvctest::ScriptedContainerTest {
protected:
    void SetUp() override {
        zvctest::ScriptedContainerTest::SetUp();
        host_.settings.SavePath = dir_.Path().string();
        host_.settings.SaveOverWriteCheck = 0;
        host_.settings.SaveStepOnOff = 0;
        // Every camera is selected for all-camera saves; tests clear the entries they want left
        // out.
        host_.settings.SelectDownload.fill(1);
    }
    void TearDown() override {
        // The recordings were initialised with the base fixture's owner window, so they are
        // released before the base is torn down.
        recordings_.clear();
        zvctest::ScriptedContainerTest::TearDown();
    }

    // `count` camera recordings holding frames, camera n bound to scripted
    // camera n.
    void OpenCameras(int count) {
        // The scripted cameras must exist before InitCamera binds a recording to one of them.
        scripted::Reset(count);
        for (int n = 1; n <= count; ++n) {
            auto r = std::make_unique<ScriptedContainer>();
            // A failed ASSERT returns from this helper only; the test itself goes on, with fewer
            // cameras than it asked for.
            ASSERT_EQ(r->Init(owner_.Hwnd(), 0), 1);
            ASSERT_EQ(r->InitCamera(n), 1);
            r->SetData(1);
            // The raw pointer is taken before the move; moving the unique_ptr does not move the
            // recording, so the pointer stays valid until recordings_ is cleared.
            host_.cameras.push_back(r.get());
            recordings_.push_back(std::move(r));
        }
    }
    // Camera numbers start at 1; at() throws for a camera that was not opened.
    ScriptedContainer& Cam(int n) { return *recordings_.at(static_cast<size_t>(n - 1)); }
    void Save() {
        // A new engine for each save, so whatever carries over between saves lives in the host,
        // the recordings or the folder.
        CKDXSaveEngine engine(host_);
        engine.OnSave();
    }

    kdx::test::TempFolder dir_{"save-engine"};
    TestHost host_;
    // host_.cameras points into this list; after clearing it, the host's pointers must be replaced
    // before the next save.
    std::vector<std::unique_ptr<ScriptedContainer>> recordings_;
};

// ---- Names ----

struct NameCase {
    const char* what;
    kdx::viewer::SaveNameRules rules;
    const char* scene;
    const char* caption;
    int format;
    std::vector<std::string> existing;  // a trailing '/' makes a folder
    const char* subfolder;
    const char* base;
    // Set when the names cannot be used; subfolder and base are still filled in and compared in
    // that case.
    bool error;
};

TEST(SaveNames, FollowTheRulesAndTakeTheFirstFreeNumber) {
    using R = kdx::viewer::SaveNameRules;
    //            CS     SS     SN     FN     CA
    const R plain{false, false, false, false, false};
    // With only the last flag set, the scene name is the whole base and no number is tried: "run"
    // comes back although run000001.bmp and run.cih exist.
    const R scene{false, false, false, false, true};
    // Scene name and number are joined: with run_C002S0001.avi present the base becomes
    // run_C002S0002.
    const R sceneSeq{false, false, false, true, true};
    // The sub-folder takes the name of the file and no number is searched, so an existing run
    // folder is used again.
    const R likeFile{true, true, false, false, true};
    // Here the number is settled by the folder: C002S0001/ exists, so folder and files are both
    // named C002S0002.
    const R likeFileSeq{true, true, false, true, false};
    // The caption names the folder and the number is searched inside it: cam/C002S0001000001.bmp
    // makes the next base C002S0002.
    const R camFolder{true, false, false, true, false};
    // The folder carries the number, so the files in a new folder start at S0001 again. A plain
    // file blocks a folder name as well: with S0001/ and the file S0002 present, S0003 is chosen.
    const R newFolder{true, false, true, false, false};
    const std::vector<NameCase> cases = {
        {"scene name alone, never searched", scene, "run", "", 1, {"run000001.bmp", "run.cih"}, "", "run", false},
        {"first number free", plain, "run", "", 1, {}, "", "C002S0001", false},
        {"an image takes the number", plain, "run", "", 1, {"C002S0001000001.bmp"}, "", "C002S0002", false},
        {"a lone header takes the number", plain, "run", "", 1, {"C002S0001.cih"}, "", "C002S0002", false},
        {"a later frame does not", plain, "run", "", 1, {"C002S0001000002.bmp"}, "", "C002S0001", false},
        {"other extension does not", plain, "run", "", 2, {"C002S0001000001.bmp"}, "", "C002S0001", false},
        {"AVI probes the one file", sceneSeq, "run", "", 9, {"run_C002S0001.avi"}, "", "run_C002S0002", false},
        {"empty scene name passed on", scene, "", "", 1, {}, "", "", false},
        {"sub-folder named like the file", likeFile, "run", "", 1, {"run/"}, "run", "run", false},
        {"like the file, next free folder", likeFileSeq, "run", "", 1, {"C002S0001/"}, "C002S0002", "C002S0002", false},
        {"camera's own sub-folder", camFolder, "run", "cam", 1, {"cam/", "cam/C002S0001000001.bmp"}, "cam",
         "C002S0002", false},
        {"new numbered sub-folder", newFolder, "run", "cam", 1, {"cam_S0001/"}, "cam_S0002", "C002S0001", false},
        {"numbered sub-folder without a name", newFolder, "run", "", 1, {"S0001/", "S0002"}, "S0003", "C002S0001",
         false},
        {"separator in a scene name", likeFile, "a/b", "", 1, {}, "a_b", "a_b", false},
        {"separator in a sub-folder name", camFolder, "run", "../x", 1, {}, ".._x", "C002S0001", false},
        {"a scene name that leaves the folder", likeFile, "..", "", 1, {}, "..", "..", true},
        {"a sub-folder name that leaves the folder", camFolder, "run", "..", 1, {}, "..", "C002S0001", true},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A new folder for each row, so files from one case cannot take numbers in the next.
        kdx::test::TempFolder dir{"save-names"};
        for (const std::string& e : c.existing) {
            // Touch makes no folders, so a row has to list a folder ahead of the files inside it.
            if (e.back() == '/')
                fs::create_directories(dir / e);
            else
                Touch(dir / e);
        }
        const auto before = Listing(dir.Path());
        // Each row is composed for camera 2, hence C002 in the expected names, with the extension
        // for 8 bits.
        const auto names = kdx::viewer::ComposeSaveNames(c.rules, dir.Path().string(), c.scene, c.caption, 2, c.format,
                                                         kdx::viewer::SaveFileExtension(c.format, 8));
        EXPECT_EQ(names.subfolder, c.subfolder);
        EXPECT_EQ(names.base, c.base);
        EXPECT_EQ(names.error, c.error);
        // Probing leaves the folder as it was.
        EXPECT_EQ(Listing(dir.Path()), before);
    }
}

TEST(SaveNames, ErrorWhenNoNumberOrFolderIsLeft) {
    kdx::test::TempFolder dir{"save-names-full"};
    // A lone header is enough to take a number, so one .cih for each number uses up the whole
    // series of camera 1.
    for (int s = 1; s <= kdx::viewer::kMaxSaveSequence; ++s) {
        char name[32];
        std::snprintf(name, sizeof name, "C001S%04d.cih", s);
        Touch(dir / name);
    }
    const kdx::viewer::SaveNameRules plain{};
    EXPECT_TRUE(kdx::viewer::ComposeSaveNames(plain, dir.Path().string(), "", "", 1, 1, ".bmp").error);
    // Camera 2 has its own series, C002S0001 onwards, so the full series of camera 1 does not
    // affect it.
    EXPECT_FALSE(kdx::viewer::ComposeSaveNames(plain, dir.Path().string(), "", "", 2, 1, ".bmp").error);
    // A sub-folder that cannot be made at all (its parent is missing).
    const kdx::viewer::SaveNameRules newFolder{true, false, true, false, false};
    EXPECT_TRUE(kdx::viewer::ComposeSaveNames(newFolder, (dir / "missing").string(), "", "", 1, 1, ".bmp").error);
}

TEST(SaveOptions, PlayRateRefusalsAndExtensions) {
    using kdx::viewer::SaveAviPlayRate;
    // With a set rate of 0 the rate comes from the frame time in milliseconds: 1000 / 33 gives 30
    // and 1000 / 66 gives 15. A time of 20 would give 50, but the result is held at 30.
    EXPECT_EQ(SaveAviPlayRate(0, 33), 30);
    EXPECT_EQ(SaveAviPlayRate(0, 20), 30);
    EXPECT_EQ(SaveAviPlayRate(0, 1000), 1);
    EXPECT_EQ(SaveAviPlayRate(0, 66), 15);
    // A set rate other than 0 wins over the frame time, which alone would give 1.
    EXPECT_EQ(SaveAviPlayRate(12, 1000), 12);
    using kdx::viewer::SaveFormatRefusal;
    // The refusal depends on format and device type together, and an empty string means the format
    // is allowed. Type 18 passes for both formats 13 and 11, while 24 is refused for 13.
    EXPECT_EQ(SaveFormatRefusal(13, 18), "");
    EXPECT_EQ(SaveFormatRefusal(13, 42), "");
    EXPECT_EQ(SaveFormatRefusal(13, 24), "This camera is not supporting QTIF Format.");
    EXPECT_EQ(SaveFormatRefusal(11, 0x1FF000C), "This camera is not supporting RAWW Format.");
    EXPECT_EQ(SaveFormatRefusal(11, 18), "");
    EXPECT_EQ(SaveFormatRefusal(1, 10), "");
    using kdx::viewer::SaveFileExtension;
    // For format 5 the bit depth chooses the extension: 1, 8 and 24 bits each have their own.
    EXPECT_EQ(SaveFileExtension(5, 1), ".pbm");
    EXPECT_EQ(SaveFileExtension(5, 8), ".pgm");
    EXPECT_EQ(SaveFileExtension(5, 24), ".ppm");
    EXPECT_EQ(SaveFileExtension(7, 8), "");
}

// ---- The engine over camera recordings ----

// Plain names in the save folder: "C%03dS%04d", no sub-folder.
void PlainNames(KdxSettings& s) {
    s.CreateSubfolder = 0;
    s.CaptionAddOnFilename = 0;
}

// Reads raw bytes without skipping white space. A file that cannot be opened gives an empty
// vector, so callers must check the size.
std::vector<BYTE> ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<BYTE>(std::istreambuf_iterator<char>(in), {});
}

TEST_F(SaveEngineTest, EachFormatIsWrittenWithItsOptionsAndReadByItsPeer) {
    OpenCameras(1);
    // Frames 4 to 6 make three frames. The files are numbered from 1 whatever the first frame is,
    // so they end at 000003.
    Cam(1).SetInnerAreaStartFrame(4);
    Cam(1).SetInnerAreaEndFrame(6);
    MOVIE_PARAMS movie = Cam(1).GetMovieParams();
    movie.PlayRate = 100;  // ms: 10 frames a second in the AVI
    Cam(1).SetMovieParams(movie);
    PlainNames(host_.settings);
    // 0 leaves the AVI rate to the play rate set above.
    host_.settings.AviFrameRate = 0;
    host_.options.TiffDepth = 16;
    host_.options.PngDepth = 16;

    const fs::path& d = dir_.Path();
    host_.format = kdx::viewer::kFormatTiff;
    Save();
    EXPECT_EQ(host_.LastMessage(), "File save completed.   ");
    TIFF* tif = TIFFOpen((d / "C001S0001000001.tif").c_str(), "r");
    ASSERT_NE(tif, nullptr);
    // TIFFGetField writes through an untyped argument, so this variable must have exactly the
    // 16-bit type libtiff uses for the tag.
    uint16_t bits = 0;
    TIFFGetField(tif, TIFFTAG_BITSPERSAMPLE, &bits);
    EXPECT_EQ(bits, 16);
    TIFFClose(tif);
    EXPECT_TRUE(fs::exists(d / "C001S0001000003.tif"));
    EXPECT_FALSE(fs::exists(d / "C001S0001000004.tif"));

    host_.format = kdx::viewer::kFormatPng;
    Save();
    png_image png{};
    // libpng refuses the image structure unless the version is set before reading begins.
    png.version = PNG_IMAGE_VERSION;
    // The TIFF save left C001S0001.cih, and a header takes the number for every format, so this
    // save becomes S0002.
    ASSERT_NE(png_image_begin_read_from_file(&png, (d / "C001S0002000003.png").c_str()), 0);
    EXPECT_NE(png.format & PNG_FORMAT_FLAG_LINEAR, 0u);  // 16 bits a sample
    // Only the header was read, so the image has to be freed by hand.
    png_image_free(&png);

    host_.format = kdx::viewer::kFormatAvi;
    Save();
    const std::string probe = zvctest::ProbeVideo((d / "C001S0003.avi").string());
    // A play rate of 100 ms gives 1000 / 100 = 10 frames a second.
    EXPECT_NE(probe.find("r_frame_rate=10/1"), std::string::npos) << probe;
    EXPECT_NE(probe.find("nb_read_frames=3"), std::string::npos) << probe;

    // The headers name the saves' formats and frame ranges.
    for (auto [name, format] : {std::pair{"C001S0001.cih", 2}, {"C001S0002.cih", 12}, {"C001S0003.cih", 9}}) {
        CAMERAINFOHEADER h;
        ASSERT_EQ(CihFileLoad((d / name).c_str(), &h), 1) << name;
        EXPECT_EQ(h.fileFormat, format);
        EXPECT_EQ(h.totalFrame, 3);
    }
    // One play command 2 for each of the three saves.
    EXPECT_EQ(host_.pauses, 3);
    // The whole sequence is compared, so a missing or repeated change of the button fails, not
    // only a wrong last state.
    EXPECT_EQ(host_.states, (std::vector<SaveButtonState>{SaveButtonState::Downloading, SaveButtonState::Idle,
                                                           SaveButtonState::Downloading, SaveButtonState::Idle,
                                                           SaveButtonState::Downloading, SaveButtonState::Idle}));
}

TEST_F(SaveEngineTest, LockedCursorIsBurntIntoTheSavedFramesOnlyWhenAsked) {
    OpenCameras(1);
    // Ending at frame 0 leaves a single frame, so each save writes one image.
    Cam(1).SetInnerAreaEndFrame(0);
    PlainNames(host_.settings);
    // A locked cursor at column 5, three rows above the picture.
    host_.view = {1, true, 5, -3};
    Save();  // box not checked: no cross
    host_.cursorSave = true;
    Save();
    const auto plain = ReadFile(dir_ / "C001S0001000001.bmp");
    const auto crossed = ReadFile(dir_ / "C001S0002000001.bmp");
    ASSERT_EQ(plain.size(), crossed.size());
    // The file header of 14 bytes and the info header of 40 come before any pixel. The check also
    // catches two missing files, whose sizes would both be 0 and so equal.
    ASSERT_GT(plain.size(), 54u);
    BITMAPINFOHEADER h;
    // The info header starts at byte 14, which is not aligned for its fields, so it is copied out
    // instead of read in place.
    std::memcpy(&h, plain.data() + 14, sizeof h);
    ASSERT_EQ(h.biBitCount, 8);
    // The pixel offset is stored low byte first at byte 10; its three low bytes are enough for an
    // image this small.
    const uint32_t offset = plain[10] | plain[11] << 8 | plain[12] << 16;
    // BMP rows are padded to a multiple of 4 bytes: a width of 5 takes 8.
    const size_t stride = (static_cast<size_t>(h.biWidth) + 3) & ~size_t{3};
    // The point (5, -3) is raised to (5, 0): only column 5 and the top row
    // (the last row of the bottom-up file) change.
    int changed = 0;
    for (int y = 0; y < h.biHeight; ++y)
        for (int x = 0; x < h.biWidth; ++x) {
            // y counts from the top while the file starts with the bottom row, so y = 0 is found
            // in row biHeight - 1.
            const size_t at = offset + static_cast<size_t>(h.biHeight - 1 - y) * stride + static_cast<size_t>(x);
            if (plain[at] != crossed[at]) {
                ++changed;
                EXPECT_TRUE(x == 5 || y == 0) << x << "," << y;
            }
        }
    // Column 5 alone can change at most biHeight pixels, so a larger count proves that the top row
    // was drawn too.
    EXPECT_GT(changed, h.biHeight);
}

TEST_F(SaveEngineTest, FailuresEndTheSaveWithTheirMessages) {
    struct Case {
        const char* what;
        // Runs after the common settings, so a case can override any of them.
        std::function<void(TestHost&, ScriptedContainer&)> setup;
        const char* message;  // "" for none
        bool downloading;     // the Downloading caption was shown
    };
    const std::vector<Case> cases = {
        {"QTIF refused", [](TestHost& h, ScriptedContainer& c) { h.format = 13; c.Camera().Params().DeviceType = 24; },
         "This camera is not supporting QTIF Format.", false},
        {"RAWW refused", [](TestHost& h, ScriptedContainer& c) { h.format = 11; c.Camera().Params().DeviceType = 10; },
         "This camera is not supporting RAWW Format.", false},
        {"no view", [](TestHost& h, ScriptedContainer&) { h.noView = true; }, "", true},
        {"no camera number in the view", [](TestHost& h, ScriptedContainer&) { h.view.cameraNumber = 0; }, "", true},
        {"no selected camera", [](TestHost& h, ScriptedContainer&) { h.selected = 0; }, "", false},
        {"no camera window", [](TestHost& h, ScriptedContainer&) { h.ready = false; }, "", false},
        {"frame step below 1",
         [](TestHost& h, ScriptedContainer&) {
             h.settings.SaveStepOnOff = 1;
             // The step is read only when SaveStepOnOff is set, so both values are needed to reach
             // the error.
             h.settings.SaveStep = 0;
         },
         "File save error !", true},
        {"overwrite declined",
         [](TestHost& h, ScriptedContainer&) {
             // With the caption as the whole name and no caption given, the base is empty and the
             // first frame is called 000001.bmp. Creating that file beforehand makes the save meet
             // it.
             h.settings.CaptionAddOnFilename = 1;
             h.settings.FilenameAddSequenceNumber = 0;
             h.settings.SaveOverWriteCheck = 1;
             Touch(fs::path(h.settings.SavePath) / "000001.bmp");
         },
         "File save was canceled.", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        kdx::test::TempFolder dir{"save-fail"};
        OpenCameras(1);
        Cam(1).SetInnerAreaEndFrame(1);
        // Clears what earlier cases logged, but also drops the defaults from SetUp and the pointer
        // OpenCameras has just added, so the camera and the save path are set again below.
        host_ = TestHost{};
        host_.cameras = {&Cam(1)};
        host_.settings.SavePath = dir.Path().string();
        PlainNames(host_.settings);
        c.setup(host_, Cam(1));
        // Taken after the setup, because one case puts a file in the folder itself.
        const auto before = Listing(dir.Path());
        Save();
        EXPECT_EQ(host_.LastMessage(), c.message);
        // The first character of an empty string is 0, so a case without a message expects the
        // list to be empty.
        EXPECT_EQ(host_.messages.size(), *c.message ? 1u : 0u);
        // A failed save must leave neither images nor a header behind.
        EXPECT_EQ(Listing(dir.Path()), before);
        const bool downloading = std::find(host_.states.begin(), host_.states.end(), SaveButtonState::Downloading) !=
                                 host_.states.end();
        EXPECT_EQ(downloading, c.downloading);
        if (downloading) {
            // Once the button has shown Downloading, every failure has to bring it back to Idle.
            EXPECT_EQ(host_.states.back(), SaveButtonState::Idle);
        }
        // The next case opens camera 1 again, so this one's recording goes first and the camera
        // modules after it.
        recordings_.clear();
        camtest::ReleaseModules();
    }
}

TEST_F(SaveEngineTest, AnalogBoardGetsTheHeaderEntriesAndWaveData) {
    OpenCameras(1);
    Cam(1).SetInnerAreaStartFrame(2);
    Cam(1).SetInnerAreaEndFrame(5);
    // These settings give a numbered sub-folder without a caption: S0001, then S0002 for the
    // second save.
    host_.settings.CreateSubfolder = 1;
    host_.settings.SubfolderSameAsFilename = 0;
    host_.settings.SubfolderAddSequenceNumber = 1;
    host_.settings.CaptionAddOnFilename = 0;
    host_.settings.SaveStepOnOff = 1;
    // From frames 2 to 5 a step of 2 takes frames 2 and 4, so two images are written and 000003
    // must not exist.
    host_.settings.SaveStep = 2;
    host_.graphSources = 4 | 2;  // the interface board wins
    host_.boardOpen = true;
    Save();
    EXPECT_EQ(host_.LastMessage(), "File save completed.   ");
    ASSERT_EQ(host_.waves.size(), 1u);
    EXPECT_EQ(fs::path(host_.waves[0].folder), dir_ / "S0001");
    EXPECT_EQ(host_.waves[0].name, "C001S0001");
    EXPECT_EQ(host_.waves[0].start, 2);
    // The board is given the full range and the step, not the last frame actually saved, which is
    // 4.
    EXPECT_EQ(host_.waves[0].end, 5);
    EXPECT_EQ(host_.waves[0].step, 2);
    CAMERAINFOHEADER h;
    ASSERT_EQ(CihFileLoad((dir_ / "S0001" / "C001S0001.cih").c_str(), &h), 1);
    EXPECT_EQ(h.analogBoardMode, 2);
    // The header refers to the wave file by the base name of the save, without a folder.
    EXPECT_STREQ(h.analogBoardFile, "C001S0001.wvd");
    EXPECT_TRUE(fs::exists(dir_ / "S0001" / "C001S0001000002.bmp"));
    EXPECT_FALSE(fs::exists(dir_ / "S0001" / "C001S0001000003.bmp"));

    // The images and header are written even when the wave save fails; only the message changes.
    // The new folder starts its own numbers, hence C001S0001 again.
    host_.waveAnswer = 0;
    Save();
    EXPECT_EQ(host_.LastMessage(), "Analog Board Save Error");
    EXPECT_TRUE(fs::exists(dir_ / "S0002" / "C001S0001.cih"));
}

// Partitions on camera n: its memory divided into `count` of them out of
// the 64 it could hold, capability reported, the first one current.
void GivePartitions(ScriptedContainer& c, int n, int count) {
    // The camera counts partitions from 1, while SetPartitions below takes the current one counted
    // from 0; both name the first.
    scripted::Camera(n).Property(CP_PARTITION, 1);
    c.Camera().ParamsEx().HavePartition = 1;
    c.Camera().ParamsEx().PartitionInfo[0] = 64;
    // The count the engine reads for its dialog; 0 stands for memory that is not divided.
    c.Camera().ParamsEx().PartitionBlockCount = count;
    c.SetPartitions(count, 0);
}

TEST_F(SaveEngineTest, ChosenPartitionsOfOneCameraAreSavedInTurn) {
    OpenCameras(1);
    Cam(1).SetInnerAreaEndFrame(0);
    GivePartitions(Cam(1), 1, 3);
    PlainNames(host_.settings);
    host_.settings.PartitionPackageDownload = 1;
    // Marks count from 0 and switches from 1, so marks 0 and 2 lead to switches to partitions 1
    // and 3.
    host_.marks = {{0, 0}, {0, 2}};
    // A dialog that hands back a count beyond the arrays reads no further.
    host_.dialogCount = 999;
    Save();
    EXPECT_EQ(host_.dialogCounts, std::vector<int>{3});
    EXPECT_EQ(host_.partitionSwitches, (std::vector<std::pair<int, int>>{{1, 1}, {1, 3}}));
    // File numbers follow the order of saving, not the partition: partition 3 is saved as S0002.
    EXPECT_EQ(Listing(dir_.Path()), (std::vector<std::string>{"C001S0001.cih", "C001S0001000001.bmp",
                                                               "C001S0002.cih", "C001S0002000001.bmp"}));
    EXPECT_EQ(host_.states.front(), SaveButtonState::Setup);
    EXPECT_EQ(host_.LastMessage(), "File save completed.   ");

    host_.dialogOk = false;
    Save();
    EXPECT_EQ(host_.LastMessage(), "File save was canceled.");
    EXPECT_EQ(host_.states.back(), SaveButtonState::Idle);
    // Two headers and two images from the first save; the cancelled one adds nothing.
    EXPECT_EQ(Listing(dir_.Path()).size(), 4u);

    // A partition count no camera memory has is refused before any array.
    host_.dialogOk = true;
    // Emptied so that the check below sees only what the next save shows.
    host_.messages.clear();
    Cam(1).Camera().ParamsEx().PartitionBlockCount = 100000;
    Save();
    EXPECT_TRUE(host_.messages.empty());
    // One dialog for the first save and one for the cancelled save; the third ends before asking.
    EXPECT_EQ(host_.dialogCounts.size(), 2u);
}

TEST_F(SaveEngineTest, UndividedMemoryIsOfferedAsOnePartition) {
    OpenCameras(1);
    Cam(1).SetInnerAreaEndFrame(0);
    // Divided into 0 partitions, though the camera still reports that it can have them.
    GivePartitions(Cam(1), 1, 0);
    PlainNames(host_.settings);
    host_.settings.PartitionPackageDownload = 1;
    host_.marks = {{0, 0}};
    Save();
    EXPECT_EQ(host_.dialogCounts, std::vector<int>{1});
    // The single partition is switched to like any other, as number 1.
    EXPECT_EQ(host_.partitionSwitches, (std::vector<std::pair<int, int>>{{1, 1}}));
    EXPECT_EQ(Listing(dir_.Path()), (std::vector<std::string>{"C001S0001.cih", "C001S0001000001.bmp"}));
    EXPECT_EQ(host_.LastMessage(), "File save completed.   ");
}

TEST_F(SaveEngineTest, AllCamerasFollowTheirDownloadFlags) {
    OpenCameras(3);
    for (int n = 1; n <= 3; ++n) Cam(n).SetInnerAreaEndFrame(0);
    host_.multi = true;
    host_.settings.CreateSubfolder = 1;
    host_.settings.SubfolderSameAsFilename = 0;
    host_.settings.SubfolderAddSequenceNumber = 0;
    host_.settings.CaptionAddOnFilename = 0;
    host_.captions = {"left", "mid", "right"};
    // Index 1 is camera 2, so no "mid" folder may appear.
    host_.settings.SelectDownload[1] = 0;
    Save();
    EXPECT_EQ(host_.LastMessage(), "File save completed.   ");
    // Each camera saves under its own caption and keeps its own number in the file name, so the
    // third camera writes C003 although it is the second to be saved.
    EXPECT_EQ(Listing(dir_.Path()),
              (std::vector<std::string>{"left", "left/C001S0001.cih", "left/C001S0001000001.bmp", "right",
                                        "right/C003S0001.cih", "right/C003S0001000001.bmp"}));

    // Nothing selected: nothing saved, and the save still completes.
    host_.settings.SelectDownload.fill(0);
    host_.messages.clear();
    Save();
    EXPECT_EQ(Listing(dir_.Path()).size(), 6u);
    EXPECT_EQ(host_.LastMessage(), "File save completed.   ");

    // A camera missing from the window ends the save without a word.
    host_.settings.SelectDownload.fill(1);
    host_.messages.clear();
    // Leaves a gap in the middle: camera 1 is saved before it is met, and camera 3 is no longer
    // reached.
    host_.cameras[1] = nullptr;
    Save();
    EXPECT_TRUE(host_.messages.empty());
    // The six entries from before plus C001S0002.cih and its image in the left folder.
    EXPECT_EQ(Listing(dir_.Path()).size(), 8u);  // camera 1 saved before
    EXPECT_EQ(host_.states.back(), SaveButtonState::Idle);
}

TEST_F(SaveEngineTest, AllCameraPartitionsSkipShortCamerasAndRepeatOthers) {
    OpenCameras(3);
    for (int n = 1; n <= 3; ++n) Cam(n).SetInnerAreaEndFrame(0);
    GivePartitions(Cam(1), 1, 3);
    GivePartitions(Cam(2), 2, 1);  // camera 3 has no partitions
    host_.multi = true;
    PlainNames(host_.settings);
    host_.settings.PartitionPackageDownload = 1;
    host_.settings.SelectDownload[2] = 1;
    // Marks all nine pairs, including partitions that cameras 2 and 3 do not have, so any skipping
    // must come from the engine.
    for (int c = 0; c < 3; ++c)
        for (int p = 0; p < 3; ++p) host_.marks.emplace_back(c, p);
    Save();
    // One dialog for all cameras, offering the largest partition count among them, the 3 of camera
    // 1.
    EXPECT_EQ(host_.dialogCounts, std::vector<int>{3});
    std::map<int, int> saves;  // camera -> headers written
    // Characters 1 to 3 of a name such as C003S0002.cih are the camera number, so counting headers
    // gives the saves of each camera.
    for (const std::string& name : Listing(dir_.Path()))
        if (name.ends_with(".cih")) ++saves[std::stoi(name.substr(1, 3))];
    // Camera 2 has one partition and is left out of the later passes; camera 3 has none to run out
    // of and is saved in each of the three.
    EXPECT_EQ(saves, (std::map<int, int>{{1, 3}, {2, 1}, {3, 3}}));
    // Camera 1 starts in partition 1; then every camera is switched.
    EXPECT_EQ(host_.partitionSwitches, (std::vector<std::pair<int, int>>{{0, 2}, {0, 3}}));
    EXPECT_EQ(host_.LastMessage(), "File save completed.   ");
}

// A camera recording's save that the folder refuses (no write permission;
// for root too, with the capabilities that pass over the bits dropped for
// the saving thread) ends with "File save error !" and the cause on the
// second line; a save failing for no such cause keeps the one line.
TEST_F(SaveEngineTest, ASaveTheFolderRefusesNamesWhyOnTheSecondLine) {
    OpenCameras(1);
    Cam(1).SetInnerAreaEndFrame(2);
    PlainNames(host_.settings);
    const fs::path& d = dir_.Path();
    // Read and search permission stay, so the folder can still be listed; only creating files in
    // it is refused.
    ASSERT_EQ(::chmod(d.c_str(), 0555), 0);
    {
        // Version 3 of the interface passes 64 capabilities in two 32-bit words, hence the arrays.
        // Process id 0 means the calling thread, the one that runs the save.
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct kept[_LINUX_CAPABILITY_U32S_3] = {};
        ASSERT_EQ(::syscall(SYS_capget, &header, kept), 0);
        __user_cap_data_struct dropped[_LINUX_CAPABILITY_U32S_3];
        std::memcpy(dropped, kept, sizeof dropped);
        // Each capability is bit cap % 32 of word cap / 32. Only the effective set is cleared; the
        // permitted set is kept, which is what allows the old state to be put back after the save.
        for (const int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER})
            dropped[cap / 32].effective &= ~(1u << (cap % 32));
        ASSERT_EQ(::syscall(SYS_capset, &header, dropped), 0);
        Save();
        ::syscall(SYS_capset, &header, kept);
    }
    ::chmod(d.c_str(), 0755);
    EXPECT_EQ(host_.LastMessage(), "File save error !\nNo permission to write to the folder.");
    EXPECT_EQ(host_.messages.size(), 1u);
    // The recording keeps the error as well, so the cause is not only in the text shown.
    EXPECT_EQ(Cam(1).GetErrorCode(), ZVC_ERROR_SAVE);
    EXPECT_TRUE(Listing(d).empty());

    // A frame step below 1: the save's error, no cause.
    host_.messages.clear();
    // The folder is writable again here, so the step of 0 is the only reason for failure and no
    // second line may follow.
    host_.settings.SaveStepOnOff = 1;
    host_.settings.SaveStep = 0;
    Save();
    EXPECT_EQ(host_.LastMessage(), "File save error !");
}

}  // namespace
