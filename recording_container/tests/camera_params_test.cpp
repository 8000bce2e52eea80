// The camera container's initialisation and parameter surface over the
// scripted camera module: buffers by kind, the frame model, the header
// values that follow the camera, the result rule and the camera-busy flag.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "recording_container/tests/support/scripted_container.h"
#include "recording_container/zvc_instance_registry.h"

namespace {

using zvctest::ScriptedContainer;

class CameraParamsTest : public zvctest::ScriptedContainerTest {};

// Where a kind has a 16-bit picture, its buffer is twice the size of the 8-bit one, as 0x300000
// and 0x600000 for kind 20, and the effective depth is 10 bits instead of 8.
TEST_F(CameraParamsTest, BuffersFollowTheKindTable) {
    struct Case {
        int kind;
        int image8;
        int image16;  // 0: no 16-bit picture
    };
    for (const Case c : {Case{99, 0xB4000, 0}, Case{20, 0x300000, 0x600000}, Case{10, 0x10000, 0},
                         Case{23, 0x40000, 0x80000}}) {
        SCOPED_TRACE(c.kind);
        // The script is reset and the kind set before Open, because the buffers are sized while
        // the container is being opened.
        scripted::Reset();
        scripted::Camera(1).Property(CP_DEVICE_TYPE, c.kind);
        ScriptedContainer& r = Open();
        EXPECT_EQ(r.GetImageBufferSize(), c.image8);
        EXPECT_EQ(r.Is16BitImage(), c.image16 ? 1 : 0);
        if (c.image16) {
            EXPECT_EQ(r.Get16BitBufferSize(), c.image16);
        }
        EXPECT_EQ(r.GetCameraInfoHeader().effectiveBitDepth, c.image16 ? 10 : 8);
        // The container goes before the modules it uses are released, so the next kind starts from
        // a freshly opened camera.
        container_.reset();
        camtest::ReleaseModules();
    }
}

TEST_F(CameraParamsTest, BufferGrowsWhenThePictureNeedsMore) {
    // Kind 10 starts with 64 KiB; a 512 x 256 colour picture needs more.
    scripted::Camera(1).Property(CP_DEVICE_TYPE, 10).Property(CP_RESOLUTION, 512 << 16 | 256)
        .Property(CP_COLOR, 1).BytesPerPixel(3);
    ScriptedContainer& r = Open();
    // The resolution packs the width into the high 16 bits and the height into the low ones. At
    // three bytes per pixel the picture takes 512 * 3 * 256 = 393216 bytes, well over the 65536
    // that the kind starts with.
    EXPECT_GE(r.GetImageBufferSize(), 512 * 3 * 256);
    ASSERT_EQ(r.OnLive(1), 1);
    EXPECT_EQ(r.UpdateLiveImage(), 1);
}

TEST_F(CameraParamsTest, FrameModelAfterInitCamera) {
    // No frames reported: a one-frame model.
    scripted::Camera(1).Property(CP_MAX_FRAME, 0);
    ScriptedContainer& r = Open();
    FRAME_PARAMS f = r.GetInnerFrame();
    EXPECT_EQ(f.Start, 0);
    // An empty camera still gives a usable range: Start and End are both 0 and Total is 1, not 0.
    EXPECT_EQ(f.End, 0);
    EXPECT_EQ(f.Total, 1);
    EXPECT_EQ(r.IsCameraInit(), 1);
    EXPECT_EQ(r.IsLive(), 0);
}

// Half of 5 frames is 2.5, which becomes frame 3 at initialisation and frame 2 after the
// parameters are set. The two paths round differently on purpose of this test's expectations, so
// sharing one calculation between them would break it.
TEST_F(CameraParamsTest, CentreTriggerRoundsUpAtInitAndDownAfterSetCameraParamsEx) {
    scripted::Camera(1).Property(CP_MAX_FRAME, 5).Property(CP_TRIGGER_MODE, TRIGGER_CENTER);
    ScriptedContainer& r = Open();
    EXPECT_EQ(r.GetInnerTriggerFrame(), 3);
    EXPECT_EQ(r.GetInnerCurrentFrame(), 3);
    EXPECT_EQ(r.GetInnerKeyFrame(), 3);
    // The parameters are handed back unchanged, so the move from 3 to 2 comes from the setting
    // path and not from a new value.
    ASSERT_EQ(r.SetCameraParamsEx(r.GetCameraParamsEx()), 1);
    EXPECT_EQ(r.GetInnerTriggerFrame(), 2);
    EXPECT_EQ(r.GetInnerCurrentFrame(), 2);
}

TEST_F(CameraParamsTest, HeaderGammaGainAndColourTemperature) {
    ScriptedContainer& r = Open();
    // This is a reference to the camera's own parameters; the capability changes below therefore
    // reach the container directly.
    CAMERA_PARAMS& p = r.Camera().Params();

    // Gamma index 2 gives 0.8; an index above 6 keeps the header value.
    scripted::Camera(1).Property(CP_GAMMA_CORRECTION, 0);
    ASSERT_EQ(r.SetGammaCorrection(2), 1);
    EXPECT_DOUBLE_EQ(r.GetCameraInfoHeader().gammaCorrection, 0.8);
    // An index outside the table is still accepted by the setter; only the header value is left
    // alone.
    ASSERT_EQ(r.SetGammaCorrection(7), 1);
    EXPECT_DOUBLE_EQ(r.GetCameraInfoHeader().gammaCorrection, 0.8);
    // A camera without gamma correction writes -1.0.
    p.HaveGammaCorrection = 0;
    // AfterRecord is what writes the header values again, so a changed capability flag shows up
    // only after this call.
    ASSERT_EQ(r.AfterRecord(), 1);
    EXPECT_DOUBLE_EQ(r.GetCameraInfoHeader().gammaCorrection, -1.0);

    // Colour-temperature index 3: "USER" and the balance of entry 3.
    p.HaveColorTemperature = 1;
    p.ColorTemperatureCount = 5;
    scripted::Camera(1).Property(CP_COLOR_TEMPERATURE, 3 << 24 | 11 << 16 | 22 << 8 | 33);
    // The property packs the index into the top byte and red, green and blue into the three below
    // it. The script's value therefore reads as index 3 with a balance of 11, 22 and 33.
    ASSERT_EQ(r.GetColorTemperature(), 3);
    CAMERAINFOHEADER h = r.GetCameraInfoHeader();
    EXPECT_STREQ(h.colorTemperature, "USER");
    EXPECT_EQ(h.colorBalanceR, 11);
    EXPECT_EQ(h.colorBalanceG, 22);
    EXPECT_EQ(h.colorBalanceB, 33);

    // Without colour temperature: empty text and -1.
    p.HaveColorTemperature = 0;
    ASSERT_EQ(r.AfterRecord(), 1);
    h = r.GetCameraInfoHeader();
    EXPECT_STREQ(h.colorTemperature, "");
    EXPECT_EQ(h.colorBalanceR, -1);
}

// The failure value differs by operation: -1, all bits set, or 0. A caller cannot test every
// getter against one common value.
TEST_F(CameraParamsTest, FailuresGiveEachOperationsFailureValueAndPost) {
    ScriptedContainer& r = Open();
    // The resolution read fails only when the camera stays busy.
    scripted::Camera(1).Unsupported(CP_SHUTTER_SPEED).PropertyBusy(CP_RESOLUTION, 1000000)
        .Unsupported(CP_EXTERNAL_SYNC_MODE);
    // The capability is switched on so that the read gets as far as the unsupported property.
    r.Camera().Params().HaveExternalSyncMode = 1;
    const size_t before = Errors().size();
    EXPECT_EQ(r.GetShutterSpeed(), -1);
    EXPECT_EQ(r.GetResolution(), 0xFFFFFFFFu);
    EXPECT_EQ(r.GetExternalSyncMode(), 0);
    EXPECT_EQ(r.SetShutterSpeed(500), 0);
    // Four failing calls, four posts: each failure is reported once, however often the camera was
    // asked.
    EXPECT_EQ(Errors().size(), before + 4);
    EXPECT_LT(r.GetErrorCode(), 0);

    // Capability queries store the status and post nothing.
    r.Camera().Params().HaveGainLevel = 1;
    EXPECT_EQ(r.HaveGainLevel(), 1);
    // The query's status replaces the negative code of the failed calls, so an error code has to
    // be read before the next capability query.
    EXPECT_EQ(r.GetErrorCode(), 1);
    EXPECT_EQ(Errors().size(), before + 4);
}

TEST_F(CameraParamsTest, UpdateCameraParamsKeepsTheGeometryWhenTheResolutionCannotBeRead) {
    ScriptedContainer& r = Open();
    int w = 0, h = 0;
    r.GetImageSize(w, h);
    // The busy count is large enough to outlast the retries, so the resolution read really fails.
    scripted::Camera(1).PropertyBusy(CP_RESOLUTION, 1000000);
    // The size taken before the update must survive it. A failed read returns all bits set, which
    // would make a nonsense width and height if it were unpacked.
    r.UpdateCameraParams();
    int w2 = 0, h2 = 0;
    r.GetImageSize(w2, h2);
    EXPECT_EQ(w2, w);
    EXPECT_EQ(h2, h);
}

TEST_F(CameraParamsTest, RefusedSetFrameStillMovesTheCurrentFrame) {
    ScriptedContainer& r = Open();
    scripted::Camera(1).Unsupported(CP_CURRENT_FRAME);
    // The return value reports the camera's refusal, but the container's current frame has moved
    // to 42 all the same. Callers must not take a 0 to mean that the position is unchanged.
    EXPECT_EQ(r.SetFrame(42), 0);
    EXPECT_EQ(r.GetInnerCurrentFrame(), 42);
    EXPECT_FALSE(Errors().empty());
}

TEST_F(CameraParamsTest, ExtraCommandRefreshesTheIrigModeByKind) {
    for (const auto& [kind, mode] : {std::pair{10, 1}, std::pair{20, 3}}) {
        SCOPED_TRACE(kind);
        ScriptedContainer& r = Open();
        r.Camera().Params().DeviceType = kind;
        r.Camera().ParamsEx().HaveIRIG = 1;
        // IRIG starts disabled both here and in the scripted camera, so the command runs from the
        // off state for each kind.
        r.Camera().ParamsEx().EnableIRIG = 0;
        scripted::Camera(1).Property(CP_ENABLE_IRIG, 0);
        ASSERT_EQ(r.ExtraCommand(19, 1), 1);
        EXPECT_EQ(r.GetCameraInfoHeader().irigMode, mode);
        container_.reset();
        camtest::ReleaseModules();
        // The script is cleared last, so the next kind opens a camera without the properties set
        // in this pass.
        scripted::Reset();
    }
}

// A second thread polls the flag while the setter waits for the camera, because the flag is down
// again by the time the setter returns. From the start of the thread to its join only EXPECT may
// be used: an ASSERT would leave the function with the thread still joinable, which ends the
// program.
TEST_F(CameraParamsTest, BusySettersHoldTheFlagWhileTheCameraAnswersAndDropItOnEveryPath) {
    ScriptedContainer& r = Open();
    std::atomic<bool> seen{false};
    std::atomic<bool> stop{false};
    std::thread watch([&] {
        while (!stop)
            if (ZvcCameraBusyFlag().load() == 1) seen = true;
    });
    // In real time the camera stays busy long enough to be watched.
    kdx::Clock::Instance().UseVirtualTime(false);
    scripted::Camera(1).PropertyBusy(CP_RECORD_RATE, 50, 5);
    EXPECT_EQ(r.SetRecordRate(500), 1);
    kdx::Clock::Instance().UseVirtualTime(true, 1000);
    // The watcher loops until it sees this, so it must be set before the join, which would
    // otherwise never return.
    stop = true;
    watch.join();
    EXPECT_TRUE(seen);
    EXPECT_EQ(ZvcCameraBusyFlag().load(), 0);

    // A refused setting drops the flag too.
    r.Camera().Params().HaveExternalSyncMode = 0;
    // The capability is off, so the setter fails early; the flag must be down on that path as
    // well.
    EXPECT_EQ(r.SetExternalSyncMode(1), 0);
    EXPECT_EQ(ZvcCameraBusyFlag().load(), 0);
    // Setters without the flag leave it alone.
    ZvcCameraBusyFlag().store(1);
    // The flag was raised by hand above. A setter that wrongly handled it would leave 0 behind, so
    // a remaining 1 shows that it was not touched.
    r.SetGainLevel(2);
    EXPECT_EQ(ZvcCameraBusyFlag().load(), 1);
    // The flag is shared by the process and must not stay raised for the tests that follow.
    ZvcCameraBusyFlag().store(0);
}

TEST_F(CameraParamsTest, CurrentTimeFindsTheRandomSegmentOfTheCurrentFrame) {
    ScriptedContainer& r = Open();
    r.Camera().Params().DeviceType = 41;
    r.Camera().Params().HaveRandomTrigger = 1;
    scripted::Camera(1).Property(CP_RANDOM_TRIGGER_TIMES, 3);
    CAMERAINFOHEADER* h = r.GetCameraInfoHeaderAddress();
    h->triggerMode = TRIGGER_RANDOM_CENTER;
    h->randomFrames = 100;
    // At one frame per second the seconds equal the frame difference, so the expected times can be
    // read as frame counts.
    r.SetMovieRecordRate(1);
    FRAME_PARAMS f{};
    f.End = 299;
    f.Trigger = 0;
    struct Case {
        int segmentFrames;
        int current;
        double seconds;
    };
    // Three segments of 40 frames: frame 90 lies in the third, at
    // (50 - 120 + 90) rem 40. Past the last segment, or with segments of 0
    // frames, the plain difference.
    for (const Case c : {Case{40, 90, 20.0}, Case{40, 200, 200.0}, Case{0, 90, 90.0}}) {
        SCOPED_TRACE(c.current);
        // The second output is the segment length. Three segments of 40 cover 120 frames, so frame
        // 90 is inside and gives 50 - 120 + 90 = 20, while frame 200 is past them and gives its
        // plain distance of 200 from trigger 0.
        scripted::Camera(1).Outputs(DP_GET_RAND_CENTER_MANUAL_FRAMES, {0, c.segmentFrames});
        f.Current = c.current;
        EXPECT_DOUBLE_EQ(r.GetDisplayCurrentTime(f, ZVC_TIME_SECONDS, 0), c.seconds);
    }
    // Other kinds take the plain random-centre rule.
    r.Camera().Params().DeviceType = 20;
    // Frame 250 is the middle of the third block of 100 frames, 200 to 299, where the time is 0.
    f.Current = 250;
    EXPECT_DOUBLE_EQ(r.GetDisplayCurrentTime(f, ZVC_TIME_SECONDS, 0), 0.0);
}

TEST_F(CameraParamsTest, OwnerStaysWhileTheLiveThreadRunsAndExitClosesTheCamera) {
    ScriptedContainer& r = Open();
    zvctest::OwnerWindow other;
    ASSERT_EQ(r.OnLiveThread(1, 0), 1);
    EXPECT_EQ(r.IsLiveThread(), 1);
    // The live thread must be stopped before the owner can change; until then the call returns 0
    // and the old window stays the owner.
    EXPECT_EQ(r.SetOwnerHwnd(other.Hwnd(), 0), 0);
    EXPECT_EQ(r.GetOwnerHwnd(), owner_.Hwnd());
    ASSERT_EQ(r.OnLiveThread(0, 0), 1);
    EXPECT_EQ(r.IsLiveThread(), 0);
    EXPECT_EQ(r.SetOwnerHwnd(other.Hwnd(), 0), 1);
    EXPECT_EQ(r.GetOwnerHwnd(), other.Hwnd());
    EXPECT_EQ(ZvcInstanceRegistry::Instance().At(r.GetWindowNumber()).isCamera, 1);
    EXPECT_TRUE(scripted::Camera(1).IsOpen());
    // Exit closes the camera and also takes the container out of the registry. It is called here
    // while the second owner window still exists, since that window is local to this test.
    EXPECT_EQ(r.Exit(), 1);
    EXPECT_FALSE(scripted::Camera(1).IsOpen());
    EXPECT_EQ(ZvcInstanceRegistry::Instance().Count(), 0);
}

// The whole name decides, suffix included: the first name gives 34, and the same name without its
// last part gives 0. Unknown names and a null pointer also give 0, so 0 stands for no known type.
TEST(CameraNameTest, ModelNamesGiveTheirCameraType) {
    struct Case {
        const char* name;
        uint32_t type;
    };
    for (const Case c : {Case{"QUILLOX-ORX VT 2000 KC", 34}, Case{"QUILLOX-ORX VT 2000", 0},
                         Case{"SOMETHING ELSE", 0}, Case{"QUILLOX-NET", 0x100464E},
                         Case{"QUILLOX-ORX 1000 KC", 20}, Case{"QUILLOX-LYN KC", 22},
                         Case{"QUILLOX-PCI R2 C", 17}, Case{"QUILLOX-PCI C", 0x1FF000A},
                         Case{nullptr, 0}}) {
        SCOPED_TRACE(c.name ? c.name : "null");
        EXPECT_EQ(CZvcData::ConvertCameraNameToCameraType(c.name), c.type);
    }
}

}  // namespace
