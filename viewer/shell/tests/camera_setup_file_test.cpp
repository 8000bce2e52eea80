// The camera setup file written and read through real files, with the
// cameras, the camera window and the choosers of a scripted host.
#include "viewer/shell/camera_setup_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "tests/support/temp_folder.h"
#include "viewer/shell/camera_setup_record.h"
#include "viewer/shell/file_dialog_service.h"
#include "viewer/shell/ui_services.h"

namespace kdx::viewer {
namespace {

// What the host remembers for one camera. The call counter tells an untouched camera from one that
// was handed values equal to those it had.
struct SimCamera {
    CAMERA_PARAMS params{};
    CAMERA_PARAMS_EX ex{};
    bool offersExtended = true;
    std::array<uint8_t, 60> extended{};
    CameraLutValues lut;
    std::array<uint8_t, 256> caption{};
    int setParamsCalls = 0;
};

// A host held entirely in memory. Camera numbers start at 1 while the vector starts at 0; Cam()
// does the conversion, and the per-camera methods go through it.
class ScriptedSetupHost : public CameraSetupHost {
public:
    ScriptedSetupHost(int32_t deviceType, int cameras) : deviceType_(deviceType), cameras_(cameras) {
        // Here n is a vector index from 0, not a camera number. Each camera's parameters carry the
        // host's device type, so the two agree from the start.
        for (int n = 0; n < cameras; ++n) {
            cameras_[n].params.DeviceType = deviceType;
            cameras_[n].params.RecordRate = 1000;
        }
    }

    bool HasCameraWindow() const override { return window; }
    int CameraCount() const override { return static_cast<int>(cameras_.size()); }
    // A missing camera is still included in CameraCount(), so missing = 2 on a two-camera host
    // gives a count of 2 with no second camera behind it. The default 0 is no valid number and
    // removes nothing.
    bool HasCamera(int n) const override { return n >= 1 && n <= CameraCount() && n != missing; }
    int32_t DeviceType() const override { return deviceType_; }
    // Succeeds even for the camera marked missing; only HasCamera() reports that one as absent.
    bool GetCameraParams(int n, CAMERA_PARAMS& p, CAMERA_PARAMS_EX& ex) override {
        p = Cam(n).params;
        ex = Cam(n).ex;
        return true;
    }
    void SetCameraParams(int n, const CAMERA_PARAMS& p, const CAMERA_PARAMS_EX& ex) override {
        Cam(n).params = p;
        Cam(n).ex = ex;
        ++Cam(n).setParamsCalls;
    }
    bool GetExtendedData(int n, std::array<uint8_t, 60>& data) override {
        // A camera without extended data answers false and leaves the caller's array as it was.
        if (!Cam(n).offersExtended) return false;
        data = Cam(n).extended;
        return true;
    }
    void SetExtendedData(int n, const std::array<uint8_t, 60>& data) override { Cam(n).extended = data; }
    CameraLutValues GetLut(int n) override { return Cam(n).lut; }
    void SetLut(int n, const CameraLutValues& lut) override { Cam(n).lut = lut; }
    std::array<uint8_t, 256> GetCaptionBlock(int n) override { return Cam(n).caption; }
    KdxSettings GetSettings() const override { return settings; }
    void SetSettings(const KdxSettings& s) override { settings = s; }
    KdxSaveDefaults GetSaveDefaults() const override { return saveDefaults; }
    int32_t GetFileFormat() const override { return fileFormat; }
    void GetControlBarArea(int* s, int* e, int* c) override {
        *s = area[0];
        *e = area[1];
        *c = area[2];
    }
    void SetControlBarArea(int s, int e, int c) override { area = {s, e, c}; }
    void UpdateControlBarRange() override { ++rangeUpdates; }
    int GetViewMode() const override { return viewMode; }
    // Keeps the whole sequence as well as the current mode, because a load switches the view
    // temporarily and the final mode alone would not show that.
    void SetViewMode(int mode) override {
        viewModes.push_back(mode);
        viewMode = mode;
    }
    void ShowMemoryTimeline(int on) override { timeline = on; }
    void SetLoopRec(int on) override { loopRec = on; }
    void SetSplitMode(int mode) override { settings.SplitMode = mode; }
    void ActivatePage(int page) override { activePage = page; }
    FileDialogService& FileDialogs() override { return dialogs; }
    MessageBoxService& MessageBoxes() override { return boxes; }

    // at() throws for 0 and for numbers above the count: 0 turns into a huge index after the cast.
    // A wrong camera number therefore fails the test instead of reaching foreign memory.
    SimCamera& Cam(int n) { return cameras_.at(static_cast<size_t>(n - 1)); }

    bool window = true;
    int missing = 0;
    KdxSettings settings;
    KdxSaveDefaults saveDefaults;
    int32_t fileFormat = 9;
    std::array<int, 3> area{0, 0, 0};
    // Differs from the 0 used while a setup is applied, so returning to the earlier view is
    // visible.
    int viewMode = 3;
    std::vector<int> viewModes;
    // The -1 here and in the fields below means that no call has arrived, which keeps it apart
    // from a real 0 or 1.
    int timeline = -1;
    int loopRec = -1;
    int rangeUpdates = 0;
    int activePage = -1;
    ScriptedFileDialogs dialogs;
    ScriptedMessageBox boxes;

private:
    int32_t deviceType_;
    std::vector<SimCamera> cameras_;
};

constexpr int32_t kType = 21;

// Reads unformatted, so bytes that look like white space are kept. A file that cannot be opened
// gives an empty vector, not an error.
std::vector<uint8_t> ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces what the file held. The stream closes on return, so the bytes are written out before a
// load opens the file.
void WriteBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Reads a word with its lowest byte first: D8 07 00 00 gives 0x7D8, which is 2008. The top byte is
// shifted as unsigned to keep it out of the sign bit of an int. There is no bounds check, so the
// caller needs four bytes from the offset on.
int32_t WordAt(const std::vector<uint8_t>& b, size_t at) {
    return static_cast<int32_t>(b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) |
                                (static_cast<uint32_t>(b[at + 3]) << 24));
}

// Two cameras with tables, parameters and extended data of their own, and
// a window in a split view with a play area.
void FillSource(ScriptedSetupHost& host) {
    // The gammas have one decimal because the settings store whole tenths; a finer value would not
    // come back equal. The channels and the two cameras differ, so a mix-up shows.
    host.Cam(1).lut = {{1.5, 2.0, 0.8}, {10, -5, 3}, {-20, 7, 0}};
    host.Cam(2).lut = {{0.5, 1.0, 2.4}, {1, 2, 3}, {4, 5, 6}};
    host.Cam(1).params.ShutterSpeed = 500;
    host.Cam(2).params.ShutterSpeed = 2000;
    // An entry far into the array shows that more than its beginning is carried through the file.
    host.Cam(2).params.ExternalOutMode[127] = 9;
    host.Cam(2).params.GainLevelList[3] = 44;
    host.Cam(1).ex.ShadingMode = 2;
    host.Cam(2).ex.Partition = 4;
    // Camera 1's block stays all zero, so writing the blocks to the wrong cameras would be
    // noticed.
    host.Cam(2).extended.fill(0xA5);
    host.Cam(1).caption[0] = 'X';
    host.settings.SplitMode = 2;
    host.settings.LoopRec = 1;
    host.settings.AutoDownloadEnable = 1;
    // Flips the default, 0 to 1 or 1 to 0, so the restored value differs from that of a fresh
    // target whatever the default is.
    host.settings.SelectDownload[1] = 1 - KdxSettings{}.SelectDownload[1];
    host.settings.CursorColorLock = 0x00FF00;
    host.area = {5, 90, 40};
}

class CameraSetupFileTest : public ::testing::Test {
protected:
    // Saves through the chooser and returns the path. It uses EXPECT because ASSERT cannot be used
    // in a function that returns a value; after a failed save the test still goes on with the
    // path. The source host keeps the message box and the request for later checks.
    std::filesystem::path Saved(ScriptedSetupHost& source) {
        auto path = folder_ / "setup.kcs";
        source.dialogs.Answer(path.string());
        EXPECT_EQ(SaveCameraSetupFile(source), 1);
        return path;
    }

    // The fixture is built anew for each test, so files from one test are not seen by another.
    test::TempFolder folder_{"kcs"};
};

TEST_F(CameraSetupFileTest, SetupOfTwoCamerasIsRestoredOnTwoCamerasOfTheSameType) {
    ScriptedSetupHost source(kType, 2);
    FillSource(source);
    auto path = Saved(source);
    // The size is asserted first because the next line indexes the vector.
    ASSERT_EQ(source.boxes.Boxes().size(), 1u);
    EXPECT_EQ(source.boxes.Boxes()[0].text, "File save completed.   ");
    ASSERT_EQ(source.dialogs.Requests().size(), 1u);
    EXPECT_TRUE(source.dialogs.Requests()[0].save);
    EXPECT_EQ(source.dialogs.Requests()[0].defaultExtension, "kcs");
    EXPECT_EQ(source.dialogs.Requests()[0].filter, "KDX Camera Setup File (*.kcs, *.KCS)|*.kcs;*.KCS|");

    // A separate host with default values: what matches the source below has travelled through the
    // file.
    ScriptedSetupHost target(kType, 2);
    target.dialogs.Answer(path.string());
    ASSERT_EQ(LoadCameraSetupFile(target), 1);

    for (int n = 1; n <= 2; ++n) {
        SCOPED_TRACE(n);
        const CameraLutValues& want = source.Cam(n).lut;
        const CameraLutValues& got = target.Cam(n).lut;
        for (int c = 0; c < 3; ++c) {
            // Gamma passes through whole tenths on the way, for example 0.8 to 8 and back, so it
            // is compared with floating-point tolerance.
            EXPECT_DOUBLE_EQ(got.gamma[c], want.gamma[c]);
            EXPECT_EQ(got.contrast[c], want.contrast[c]);
            EXPECT_EQ(got.brightness[c], want.brightness[c]);
        }
        EXPECT_TRUE(CameraLutIsSet(target.settings, n));
        EXPECT_EQ(target.Cam(n).params.ShutterSpeed, source.Cam(n).params.ShutterSpeed);
        // Exactly one call per camera: the parameters and their extended part are handed over
        // together, not in separate steps.
        EXPECT_EQ(target.Cam(n).setParamsCalls, 1);
    }
    EXPECT_EQ(target.settings.GammaR[0], 15);
    // Brightness is stored as it is, sign included, unlike gamma with its factor of ten.
    EXPECT_EQ(target.settings.BrightnessR[0], -20);
    EXPECT_EQ(target.Cam(2).params.ExternalOutMode[127], 9);
    EXPECT_EQ(target.Cam(2).params.GainLevelList[3], 44);
    EXPECT_EQ(target.Cam(1).ex.ShadingMode, 2);
    EXPECT_EQ(target.Cam(2).ex.Partition, 4);
    EXPECT_EQ(target.Cam(2).extended, source.Cam(2).extended);
    EXPECT_EQ(target.settings.SplitMode, 2);
    EXPECT_EQ(target.settings.LoopRec, 1);
    EXPECT_EQ(target.settings.SelectDownload[1], source.settings.SelectDownload[1]);
    EXPECT_EQ(target.settings.CursorColorLock, 0x00FF00);
    EXPECT_EQ(target.area, (std::array<int, 3>{5, 90, 40}));
    EXPECT_EQ(target.rangeUpdates, 1);
    EXPECT_EQ(target.loopRec, 1);
    // Snapshot view while applying, then the view the window had.
    EXPECT_EQ(target.viewModes, (std::vector<int>{0, 3}));
    EXPECT_EQ(target.activePage, 0);
    // A successful load is silent, whereas a successful save reports completion.
    EXPECT_TRUE(target.boxes.Boxes().empty());
}

TEST_F(CameraSetupFileTest, WrittenFileHasHeaderAndTableWordsAtTheirOffsets) {
    ScriptedSetupHost source(kType, 2);
    FillSource(source);
    auto bytes = ReadBytes(Saved(source));
    // Three 4-byte header words are followed by one 2828-byte record per camera: 12 + 5656 = 5668
    // bytes for two.
    ASSERT_EQ(bytes.size(), 12u + 2u * 2828u);
    // The header words are the format version, the camera type and the number of records, in this
    // order.
    EXPECT_EQ(WordAt(bytes, 0), 2008);
    EXPECT_EQ(WordAt(bytes, 4), kType);
    EXPECT_EQ(WordAt(bytes, 8), 2);
    EXPECT_EQ(WordAt(bytes, 12 + 2700), 15);          // camera 1's red gamma x10
    // Camera 2's record starts at 12 + 2828 = 2840, so its red gamma is at 5540. Its 0.5 is stored
    // as 5.
    EXPECT_EQ(WordAt(bytes, 12 + 2828 + 2700), 5);    // camera 2's
    EXPECT_EQ(WordAt(bytes, 12 + 88), 5);             // play area start
    EXPECT_EQ(WordAt(bytes, 12 + 44), 2);             // SplitMode
    EXPECT_EQ(WordAt(bytes, 12 + 180 + 4), 8);        // the save-default words 0, 8, 0, 0
    EXPECT_EQ(bytes[12 + 2432], 'X');                 // caption block
    EXPECT_EQ(bytes[12 + 2828 + 2744], 0xA5);         // camera 2's extended data
}

TEST_F(CameraSetupFileTest, ForeignCameraTypeShowsMessageAndChangesNothing) {
    ScriptedSetupHost source(kType, 2);
    FillSource(source);
    auto path = Saved(source);

    // Only the type differs, 22 against 21; the camera count matches, so the refusal cannot come
    // from the count.
    ScriptedSetupHost target(kType + 1, 2);
    const KdxSettings before = target.settings;
    target.dialogs.Answer(path.string());
    EXPECT_EQ(LoadCameraSetupFile(target), 0);
    ASSERT_EQ(target.boxes.Boxes().size(), 1u);
    EXPECT_EQ(target.boxes.Boxes()[0].text, "Can't open KCS file.\nThis camera types differ.");
    // Takes the address of the whole array, so the entries of all cameras are compared and not
    // just the first.
    EXPECT_EQ(std::memcmp(&target.settings.GammaR, &before.GammaR, sizeof before.GammaR), 0);
    EXPECT_EQ(target.settings.SplitMode, before.SplitMode);
    // The counters only go up, so a sum of 0 means that neither camera was called.
    EXPECT_EQ(target.Cam(1).setParamsCalls + target.Cam(2).setParamsCalls, 0);
    // The refusal comes before the temporary switch of the view, so there is no view to restore
    // either.
    EXPECT_TRUE(target.viewModes.empty());
}

TEST_F(CameraSetupFileTest, DamagedFilesAreRefusedWholeBeforeAnythingIsApplied) {
    ScriptedSetupHost source(kType, 2);
    FillSource(source);
    const auto good = ReadBytes(Saved(source));

    // Returns a copy of the good file with one word replaced, lowest byte first, as WordAt reads
    // it: 1999 is 0x7CF and becomes CF 07 00 00. Shifting an unsigned value keeps the result
    // independent of the sign.
    auto withWord = [&](size_t at, int32_t value) {
        auto b = good;
        for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * i));
        return b;
    };
    // Each case spoils one thing in an otherwise valid file. The size has to match the count
    // exactly: a count of 3 would need 12 + 3 * 2828 = 8496 bytes where 5668 are present, and one
    // byte too few or too many is refused as well.
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"empty", {}},
        {"header cut", std::vector<uint8_t>(good.begin(), good.begin() + 10)},
        {"count 0", withWord(8, 0)},
        {"count 65", withWord(8, 65)},
        {"count 3 for two records", withWord(8, 3)},
        {"record cut short", std::vector<uint8_t>(good.begin(), good.end() - 1)},
        {"trailing byte", [&] { auto b = good; b.push_back(0); return b; }()},
        {"version 1999", withWord(0, 1999)},
        {"version 2007", withWord(0, 2007)},
        {"version 1000", withWord(0, 1000)},
        {"version 2000", withWord(0, 2000)},
        {"version 2009", withWord(0, 2009)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto path = folder_ / "bad.kcs";
        // The same name is used for each case; writing replaces the previous contents, so nothing
        // of a longer file remains.
        WriteBytes(path, c.bytes);
        // A new target for each case, so that boxes, counters and view modes do not add up over
        // the loop.
        ScriptedSetupHost target(kType, 2);
        const KdxSettings before = target.settings;
        const CAMERA_PARAMS paramsBefore = target.Cam(1).params;
        target.dialogs.Answer(path.string());
        EXPECT_EQ(LoadCameraSetupFile(target), 0);
        EXPECT_EQ(std::memcmp(&target.settings.GammaR, &before.GammaR, sizeof before.GammaR), 0);
        EXPECT_EQ(target.settings.SplitMode, before.SplitMode);
        EXPECT_EQ(target.settings.LoopRec, before.LoopRec);
        // Compares the parameters byte by byte, so a change in any field counts, not only in those
        // a test sets.
        EXPECT_EQ(std::memcmp(&target.Cam(1).params, &paramsBefore, sizeof paramsBefore), 0);
        EXPECT_EQ(target.Cam(1).setParamsCalls + target.Cam(2).setParamsCalls, 0);
        EXPECT_TRUE(target.viewModes.empty());
        // An older version is named as the reason; other damage says nothing.
        const int32_t version = c.bytes.size() >= 4 ? static_cast<int32_t>(c.bytes[0] | c.bytes[1] << 8 |
                                                                           c.bytes[2] << 16 | c.bytes[3] << 24)
                                                    : 0;
        // The good file carries 2008, so cases that spoil only the count or the length are not
        // older. 1999 and 2009 lie outside both ranges and are refused without a message; the
        // empty file is treated as version 0 and is silent too.
        const bool older = version == 1000 || (version >= 2000 && version <= 2007);
        if (older) {
            ASSERT_EQ(target.boxes.Boxes().size(), 1u);
            EXPECT_EQ(target.boxes.Boxes()[0].text, "Can't open KCS file.\nThis file was saved by an older version.");
        } else {
            EXPECT_TRUE(target.boxes.Boxes().empty());
        }
    }
}

TEST_F(CameraSetupFileTest, FewerCamerasNowApplyOnlyTheCamerasThatExist) {
    ScriptedSetupHost source(kType, 2);
    FillSource(source);
    auto path = Saved(source);
    ScriptedSetupHost target(kType, 1);
    target.dialogs.Answer(path.string());
    // Having fewer cameras than records is not an error: the load reports success and passes over
    // the surplus record.
    EXPECT_EQ(LoadCameraSetupFile(target), 1);
    EXPECT_EQ(target.settings.GammaR[0], 15);
    EXPECT_EQ(target.settings.GammaR[1], 10);  // camera 2's entry untouched
    // The source had flipped this flag for camera 2, so finding the default shows that per-camera
    // settings of an absent camera are skipped as well.
    EXPECT_EQ(target.settings.SelectDownload[1], KdxSettings{}.SelectDownload[1]);
}

TEST_F(CameraSetupFileTest, FailedSaveLeavesNoPartialFileAndAnExistingOneIntact) {
    // A camera without its object ends the save: the old file stays.
    ScriptedSetupHost source(kType, 2);
    FillSource(source);
    auto path = folder_ / "keep.kcs";
    // Three bytes that no setup file could consist of, so an overwritten or emptied file is
    // recognised at once.
    WriteBytes(path, {1, 2, 3});
    // Camera 1 is still present, so the save fails only at the second camera, after there was
    // already something to write.
    source.missing = 2;
    source.dialogs.Answer(path.string());
    EXPECT_EQ(SaveCameraSetupFile(source), 0);
    ASSERT_EQ(source.boxes.Boxes().size(), 1u);
    EXPECT_EQ(source.boxes.Boxes()[0].text, "File save error !");
    // The style also holds button bits; the mask leaves just the icon for the comparison.
    EXPECT_EQ(source.boxes.Boxes()[0].style & MB_ICONMASK, MB_ICONEXCLAMATION);
    EXPECT_EQ(ReadBytes(path), (std::vector<uint8_t>{1, 2, 3}));

    // A folder that does not exist: nothing written anywhere.
    ScriptedSetupHost other(kType, 1);
    other.dialogs.Answer((folder_ / "missing" / "x.kcs").string());
    EXPECT_EQ(SaveCameraSetupFile(other), 0);
    EXPECT_EQ(other.boxes.Boxes().back().text, "File save error !");
    // Only keep.kcs may be in the folder. A temporary file left behind by either failed save would
    // raise the count to 2.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_.Path()),
                            std::filesystem::directory_iterator()),
              1);
}

TEST_F(CameraSetupFileTest, NothingHappensWithoutWindowOrOnCancel) {
    ScriptedSetupHost host(kType, 2);
    host.window = false;
    EXPECT_EQ(SaveCameraSetupFile(host), 0);
    EXPECT_EQ(LoadCameraSetupFile(host), 0);
    // The window is checked before a chooser is opened, so the user is not asked for a name that
    // would then be ignored.
    EXPECT_TRUE(host.dialogs.Requests().empty());
    host.window = true;
    host.dialogs.Cancel();
    EXPECT_EQ(SaveCameraSetupFile(host), 0);
    EXPECT_EQ(LoadCameraSetupFile(host), 0);  // no scripted answer: cancelled
    // Cancelling is not a failure: both calls return 0, but no error box appears.
    EXPECT_TRUE(host.boxes.Boxes().empty());
    EXPECT_TRUE(std::filesystem::is_empty(folder_.Path()));
}

}  // namespace
}  // namespace kdx::viewer
