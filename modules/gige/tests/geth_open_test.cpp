// The camera open and close: the command order the camera sees, a late
// failure that drops the camera (its start-up value given back), stored
// settings across loads, the pixel-gain file named by the address.
#include <algorithm>
#include <chrono>
#include <fstream>
#include <iostream>
#include <thread>
#include <vector>

#include "geth_module_fixture.h"
#include "gige_interface/protocol/dint_datagram.h"

namespace qloxgeth_test {
namespace {

// The codes without the repeats of the variable-entry reads (command 70).
std::vector<uint16_t> Squeezed(const std::vector<uint16_t>& codes) {
    std::vector<uint16_t> out;
    for (uint16_t c : codes)
        if (out.empty() || c != 70 || out.back() != 70) out.push_back(c);
    return out;
}

TEST_F(GEthModuleTest, OpenAndCloseSendTheirCommandsInOrder) {
    GigeHeadCamera& camera = AddCamera(2, 34, Head(34, 110, true));
    StoreDetection({Address(2)});
    Load();
    ASSERT_EQ(Call(DP_OPEN, 0), 1);
    const auto open = Codes(camera);
    // Identity, firmware, live frame, start-up value read and cleared, dark
    // reference, shading mode, synchronisation, reference gains, the 20
    // variable entries (three reads each), edge mode, the colour matrix's
    // three rows, auto exposure.
    EXPECT_EQ(std::count(open.begin(), open.end(), 70), 60);
    const std::vector<uint16_t> expected{16, 17, 183, 54, 144, 185, 55, 31, 185, 70, 71, 74, 74, 74, 76};
    const auto squeezed = Squeezed(open);
    ASSERT_GE(squeezed.size(), expected.size());
    EXPECT_EQ(std::vector<uint16_t>(squeezed.begin(), squeezed.begin() + expected.size()), expected);

    camera.Head().ClearLog();
    EXPECT_EQ(Call(DP_CLOSE, 1), 1);
    const auto log = camera.Head().Log();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].code, 114);
    EXPECT_EQ(log[1], (kdx::sim::HeadCommand{183, 0, 0x10000}));
    EXPECT_EQ(log[2], (kdx::sim::HeadCommand{144, camera.Head().Identity().startupValue, 0}));
    EXPECT_EQ(camera.Head().StartupValue(), camera.Head().Identity().startupValue);
}

TEST_F(GEthModuleTest, ALateOpenFailureDropsTheCameraAndGivesItsStartupValueBack) {
    GigeHeadCamera& failing = AddCamera(2, 33);
    AddCamera(3, 33);
    // The edge-mode read near the end of the open fails.
    failing.Head().RejectCode(71);
    StoreDetection({Address(2), Address(3)});
    Load();
    EXPECT_EQ(Call(DP_GET_DEVICE_COUNT, 0), 1);
    EXPECT_EQ(static_cast<uint32_t>(Get(1, CP_CAMERA_ID)), Address(3));
    EXPECT_FALSE(failing.Link().Connected());
    const auto log = failing.Head().Log();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), (kdx::sim::HeadCommand{144, failing.Head().Identity().startupValue, 0}));
    EXPECT_EQ(failing.Head().StartupValue(), failing.Head().Identity().startupValue);
}

TEST_F(GEthModuleTest, SettingsAreKeptAcrossLoadsForTheSameFirmware) {
    AddCamera(2, 33, Head(33, 110));
    StoreDetection({Address(2)});
    Load();
    ASSERT_EQ(Call(DP_OPEN, 0), 1);
    ASSERT_EQ(Set(1, CP_CHROMA_MODE, 4), 1);
    Unload();  // closes the camera: the settings are written
    {
        kdx::RegKey key = CamKey(1);
        ASSERT_TRUE(key);
        EXPECT_EQ(key.GetDword("DllRevision"), 64u);
        EXPECT_EQ(key.GetDword("FirmVersion"), 110u);
        EXPECT_EQ(key.GetBinary("CameraID"), (std::vector<uint8_t>{2, 0, 0, 0}));
        EXPECT_EQ(key.GetDword("ChromaMode"), 4u);
        EXPECT_FALSE(key.GetDword("IEEE1394Speed"));
    }
    Load();
    ASSERT_EQ(Call(DP_OPEN, 0), 1);
    EXPECT_EQ(Get(1, CP_CHROMA_MODE), 4);
    Unload();

    // An older revision's record is deleted, and so is one of other firmware.
    for (auto [name, value] : {std::pair<const char*, uint32_t>{"DllRevision", 63}, {"FirmVersion", 109}}) {
        {
            kdx::RegKey key = CamKey(1, KEY_ALL_ACCESS);
            ASSERT_TRUE(key);
            key.SetDword("DllRevision", 64);
            key.SetDword("FirmVersion", 110);
            key.SetDword(name, value);
        }
        Load();
        ASSERT_EQ(Call(DP_OPEN, 0), 1);
        EXPECT_FALSE(CamKey(1)) << name;
        EXPECT_EQ(Get(1, CP_CHROMA_MODE), 0) << name;
        Unload();
    }
}

TEST_F(GEthModuleTest, PixelGainsComeFromTheFileNamedByTheAddress) {
    AddCamera(10, 33);
    StoreDetection({Address(10)});
    std::vector<uint16_t> gains(0x100000);
    for (size_t i = 0; i < gains.size(); ++i) gains[i] = static_cast<uint16_t>(900 + i % 200);
    {
        std::ofstream out(dir_ / "PixelGainData_ORXRS_010_1.gdf", std::ios::binary);
        out.write(reinterpret_cast<const char*>(gains.data()), static_cast<std::streamsize>(gains.size() * 2));
    }
    Load();
    ASSERT_EQ(Call(DP_OPEN, 0), 1);
    std::vector<uint16_t> back(0x100000);
    ASSERT_EQ(Call(DP_GET_PIXEL_GAIN_PARAM, 1, P(back.data())), 1);
    EXPECT_EQ(back, gains);
}

}  // namespace
}  // namespace qloxgeth_test

namespace qloxgeth_test {
namespace {

// A camera that stops answering while another thread reads its live frame:
// the close ends that read's waits at once (without it the read would wait
// out its tries, each with three reply waits of 5000 ms and a
// re-initialisation), asks the camera nothing more (no command, no
// goodbye) and still saves its settings. The camera that answers beside it
// keeps its whole close.
TEST_F(GEthModuleTest, ACloseEndsTheWaitsOnASilentCameraAndAsksItNothingMore) {
    GigeHeadCamera& silent = AddCamera(2, 33, Head(33, 110));
    GigeHeadCamera& answering = AddCamera(3, 33, Head(33, 110));
    StoreDetection({Address(2), Address(3)});
    StoreDintValues({{"ReplyWaitTimer", 5000}});
    Load();
    ASSERT_EQ(Call(DP_GET_DEVICE_COUNT, 0), 2);
    ASSERT_EQ(static_cast<uint32_t>(Get(1, CP_CAMERA_ID)), Address(2));

    silent.Link().SetSilent(true);
    const size_t sent = silent.Link().Received(kdx::dint::kDataEnd).size();
    std::vector<uint8_t> frame(size_t{4} << 20);
    int read = 0;
    std::chrono::steady_clock::time_point readEnded;
    std::thread reader([&] {
        read = Call(DP_TRANSFER_FRAME, 1, 0, 0, P(frame.data()));
        readEnded = std::chrono::steady_clock::now();
    });
    // The frame's command went out: its acknowledge is awaited.
    EXPECT_TRUE(silent.Link().WaitForCount(kdx::dint::kDataEnd, sent + 1, 10000));
    const auto closed = std::chrono::steady_clock::now();
    EXPECT_EQ(Call(DP_CLOSE, 1), 1);
    reader.join();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(readEnded - closed).count();
    EXPECT_NE(read, 1);
    EXPECT_LT(ms, 2500) << "the frame read's waits were not cut";
    std::cout << "[ measured ] the frame read ended " << ms << " ms after the close\n";
    // Nothing after the frame's command: no close command, no goodbye.
    EXPECT_EQ(silent.Link().Received(kdx::dint::kDataEnd).size(), sent + 1);
    EXPECT_TRUE(silent.Link().Received(kdx::dint::kClose).empty());
    EXPECT_TRUE(CamKey(1)) << "the silent camera's settings are saved";
    // Nothing more reaches it.
    EXPECT_EQ(Call(DP_TRANSFER_FRAME, 1, 0, 0, P(frame.data())), DP_RESULT_UNSUPPORTED);

    answering.Head().ClearLog();
    EXPECT_EQ(Call(DP_CLOSE, 2), 1);
    const auto log = answering.Head().Log();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].code, 114);
    EXPECT_EQ(log[1], (kdx::sim::HeadCommand{183, 0, 0x10000}));
    EXPECT_EQ(log[2].code, 144);
    EXPECT_EQ(answering.Link().Received(kdx::dint::kClose).size(), 1u);
}

}  // namespace
}  // namespace qloxgeth_test
