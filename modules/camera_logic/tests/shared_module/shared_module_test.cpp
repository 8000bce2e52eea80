// The camera logic run as another camera module would run it: over a
// transport that is not the IEEE 1394 one (here straight to the simulated
// camera head), with that module's registry key, revision and mutex wait.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <thread>

#include "head_transport.h"
#include "modules/camera_logic/camera_lifecycle.h"
#include "modules/camera_logic/frame_transfer.h"
#include "modules/camera_logic/lut_handlers.h"
#include "platform/clock.h"
#include "platform/registry.h"

namespace shared_module_test {
namespace {

std::vector<uint16_t> Codes(const std::vector<HeadCommand>& log) {
    std::vector<uint16_t> codes;
    for (const auto& c : log) codes.push_back(c.code);
    return codes;
}

class SharedModule : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/kdx_shared_module_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        registryDir_ = pattern;
        setenv("KDX_REGISTRY_DIR", registryDir_.c_str(), 1);
        kdx::Clock::Instance().UseVirtualTime(true);
        kdx::Clock::Instance().SetAutoAdvance(true);
    }
    void TearDown() override {
        kdx::Clock::Instance().UseVirtualTime(false);
        std::error_code ec;
        std::filesystem::remove_all(registryDir_, ec);
    }

    // A monochrome camera of 64 x 32 pixels in slot 1 of a module that has
    // found it, with the module-wide tables made.
    std::unique_ptr<HeadModule> MakeModule(const CameraModuleDescription& description) {
        kdx::sim::HeadIdentity id;
        id.rawKind = 27;  // kind 21
        id.firmware = 215;
        id.colorSensor = false;
        id.width = 64;
        id.height = 32;
        head_ = std::make_unique<CameraHead>(id);
        for (uint32_t ch = 1; ch <= 64; ++ch) head_->SetChannelGain(ch, 512);
        transport_.heads[1] = head_.get();
        auto m = std::make_unique<HeadModule>(description, transport_);
        transport_.receiveBuffer = &m->receiveBuffer;
        InitModuleGlobals(*m);
        m->enumerated = true;
        m->cameraCount = 1;
        return m;
    }

    std::string registryDir_;
    std::unique_ptr<CameraHead> head_;
    HeadTransport transport_;
};

TEST_F(SharedModule, OpenAndCloseRunOverTheModulesOwnTransportAndStore) {
    auto m = MakeModule(OtherModule());
    ASSERT_EQ(OpenCamera(*m, 1), 1);
    EXPECT_TRUE(m->open[1]);
    EXPECT_EQ(m->Slot(1).kind, 21u);
    EXPECT_EQ(m->Slot(1).firmwareVersion, 215u);
    const std::vector<uint16_t> opening = Codes(head_->Log());
    ASSERT_GE(opening.size(), 5u);
    EXPECT_EQ(std::vector<uint16_t>(opening.begin(), opening.begin() + 5),
              (std::vector<uint16_t>{16, 17, 183, 54, 144}));
    EXPECT_EQ(transport_.clearFlags, 1) << "the command channel is cleared once at open";
    EXPECT_EQ(transport_.prepared, 1);
    EXPECT_EQ(m->settings[1].CameraID, 1) << "command 43 of the camera";
    EXPECT_EQ(m->settings[1].ChannelGain[63], 512) << "the 64 channel gains of kind 21";

    // The tone tables were built at open (LUT mode 0: unity).
    std::vector<uint16_t> lut(1024);
    ASSERT_EQ(HandleGetLut(*m, 1, 0, lut.data()), 1);
    for (uint32_t i : {0u, 1u, 512u, 1023u}) EXPECT_EQ(lut[i], i << 6) << i;

    m->settings[1].ChromaMode = 5;
    head_->ClearLog();
    ASSERT_EQ(CloseCamera(*m, 1), 1);
    EXPECT_FALSE(m->open[1]);
    EXPECT_EQ(head_->Log(), (std::vector<HeadCommand>{{114, 0, 0}, {183, 0, 0x10000}, {144, 0x5A, 0}}));
    EXPECT_GE(transport_.finished, 1) << "a pending transfer is finished first";
    EXPECT_EQ(transport_.released, 1);

    // The record sits under the module's own key, with its revision and
    // without the bus speed.
    kdx::RegKey key = kdx::RegKey::Open(HKEY_CURRENT_USER, "SOFTWARE\\Talvern\\QloxShared\\cam1");
    ASSERT_TRUE(key.IsOpen());
    EXPECT_EQ(key.GetDword("DllRevision"), 64u);
    EXPECT_FALSE(key.GetDword("IEEE1394Speed").has_value());
    EXPECT_FALSE(kdx::RegKey::Open(HKEY_CURRENT_USER, "SOFTWARE\\Talvern\\Qlox1394").IsOpen());

    // Opened again, the camera gets its stored settings back.
    m->settings[1].ChromaMode = 0;
    ASSERT_EQ(OpenCamera(*m, 1), 1);
    EXPECT_EQ(m->settings[1].ChromaMode, 5u);
    FreeModuleGlobals(*m);
    EXPECT_FALSE(m->open[1]) << "the detach closes the open camera";
}

TEST_F(SharedModule, OpenFailsWithoutIdentificationOrBeforeTheCamerasAreFound) {
    auto m = MakeModule(OtherModule());
    head_->RejectCode(16, 1);
    EXPECT_EQ(OpenCamera(*m, 1), 0);
    EXPECT_FALSE(m->open[1]);
    head_->RejectCode(17, 1);
    EXPECT_EQ(OpenCamera(*m, 1), 0);
    EXPECT_FALSE(m->open[1]);
    m->enumerated = false;
    EXPECT_EQ(OpenCamera(*m, 1), 0);
    m->enumerated = true;
    EXPECT_EQ(OpenCamera(*m, 1), 1);
}

TEST_F(SharedModule, ToneParametersFrameReadAndLutUploadGoThroughTheTransport) {
    auto m = MakeModule(OtherModule());
    ASSERT_EQ(OpenCamera(*m, 1), 1);

    // User tone parameters with gain 2: the tables follow.
    LutParams params = NeutralLutParams();
    for (float& g : params.gain) g = 2.0f;
    ASSERT_EQ(HandleSetLutParam(*m, 1, 9, &params), 1);
    LutParams back{};
    ASSERT_EQ(HandleGetLutParam(*m, 1, &back), 1);
    EXPECT_FLOAT_EQ(back.gain[1], 2.0f);
    std::vector<uint16_t> lut(1024);
    ASSERT_EQ(HandleGetLut(*m, 1, 0, lut.data()), 1);
    EXPECT_EQ(lut[256], 512u << 6);
    EXPECT_EQ(lut[1000], 1023u << 6);

    // The camera's own table goes out after command 187 (monochrome: a = 0),
    // one block of 1024 entries.
    head_->ClearLog();
    ASSERT_EQ(UploadLut(*m, 1), 1);
    ASSERT_FALSE(head_->Log().empty());
    EXPECT_EQ(head_->Log()[0], (HeadCommand{187, 0, 0}));
    ASSERT_EQ(transport_.written.size(), 1u);
    EXPECT_EQ(transport_.written[0].address, kCameraDataArea);
    ASSERT_EQ(transport_.written[0].bytes.size(), 1024u);
    EXPECT_EQ(transport_.written[0].bytes[100], m->buffers[1].cameraToneTable[0][1024 + 100]);

    // A live frame: the window is read from the camera (command 19) and the
    // frame the transport received comes out as the camera's pixels.
    ASSERT_EQ(HandleSetLutParam(*m, 1, 0, &params), 1);  // back to unity tables
    std::vector<uint16_t> frame(64 * 32, 0xFFFF);
    ASSERT_EQ(HandleTransferFrame(*m, 1, 0, 1, frame.data(), 16), 1);
    EXPECT_EQ(m->Slot(1).width, 64u);
    EXPECT_EQ(m->Slot(1).height, 32u);
    for (uint32_t y = 0; y < 32; ++y)
        for (uint32_t x = 0; x < 64; ++x)
            ASSERT_EQ(frame[y * 64 + x], kdx::sim::FramePatternPixel(x, y, 0) << 6) << x << ", " << y;
}

TEST_F(SharedModule, HandlersWaitForTheModuleMutexAsLongAsTheModuleSays) {
    for (uint32_t wait : {3000u, 60000u}) {
        auto m = MakeModule(OtherModule(wait));
        ASSERT_EQ(OpenCamera(*m, 1), 1);
        kdx::Event held(true, false), release(true, false);
        std::thread holder([&] {
            ModuleLock lock(*m);
            held.Set();
            release.Wait(INFINITE);
        });
        held.Wait(INFINITE);
        const uint64_t start = kdx::Clock::Instance().NowMs();
        EXPECT_EQ(ComputeLut(*m, 1, 0), -1) << wait;
        const uint64_t waited = kdx::Clock::Instance().NowMs() - start;
        EXPECT_GE(waited, wait);
        EXPECT_LT(waited, wait + 3000);
        release.Set();
        holder.join();
        EXPECT_EQ(ComputeLut(*m, 1, 0), 1);
        CloseCamera(*m, 1);
    }
}

}  // namespace
}  // namespace shared_module_test
