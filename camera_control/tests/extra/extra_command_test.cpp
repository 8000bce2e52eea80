// ExtraCommand through the scripted module: gates, the get/set patterns
// and their caches, the flags a failing read clears, the single-shot codes,
// the IRIG offset's sign-magnitude form, the block transfer's range and
// buffer checks, event markers and the variable-channel refresh.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "camera_control/tests/transfer/transfer_camera.h"

namespace {

using transfer_test::TestCamera;

class ExtraCommandTest : public transfer_test::TransferCameraTest {
protected:
    // ExtraCommand takes its arguments as plain words, so an output goes in as an address. The int
    // must outlive the call.
    static uintptr_t Out(int& value) { return reinterpret_cast<uintptr_t>(&value); }
    // Goes through uint32_t so that a negative number is not sign-extended on a 64-bit build: -1
    // arrives as 0xFFFFFFFF and not as a word with every bit set.
    static uintptr_t Value(int value) { return static_cast<uintptr_t>(static_cast<uint32_t>(value)); }
};

using ExFlag = int32_t CAMERA_PARAMS_EX::*;

TEST_F(ExtraCommandTest, CodesWithoutAFeatureSendNothing) {
    // Runs once with the flags as constructed and once with every word set, to show that no flag
    // can switch these codes on.
    for (bool flagsSet : {false, true}) {
        SCOPED_TRACE(flagsSet);
        TestCamera camera;
        if (flagsSet) {
            // Treats the record as an array of 32-bit words, which works only while its size is a
            // multiple of four and its members are of that width.
            auto* words = reinterpret_cast<int32_t*>(&camera.ParamsEx());
            for (size_t i = 0; i < sizeof(CAMERA_PARAMS_EX) / 4; ++i) words[i] = 1;
        }
        // Drops the exchanges recorded so far, so that the check at the end of the loop sees only
        // those of ExtraCommand.
        scripted::ClearCalls();
        for (uint32_t code : {2u, 9u, 16u, 30u, 39u, 85u, 102u, 1000u, 0xFFFFFFFFu}) {
            int out = 5;
            EXPECT_EQ(camera.ExtraCommand(code, Out(out), Out(out), Out(out)), ZVC_NO_EXTENDED) << code;
            EXPECT_EQ(out, 5) << code;
        }
        EXPECT_TRUE(scripted::Calls().empty());
    }
}

TEST_F(ExtraCommandTest, ClearGatesRefuseWithoutAnExchange) {
    struct Gate {
        uint32_t code;
        ExFlag flag;
    };
    // Pairs each code with a flag that it cannot do without. Some codes need more than one: 101 is
    // listed here with HaveII, while the pair table further down also gates it with
    // HaveIIProtection. HeadType is a value that doubles as a flag, with 0 meaning absent.
    const Gate gates[] = {
        {0, &CAMERA_PARAMS_EX::HaveMonitorOutMode}, {17, &CAMERA_PARAMS_EX::HaveTRVA},
        {20, &CAMERA_PARAMS_EX::HaveIRIG},          {21, &CAMERA_PARAMS_EX::HaveDefectCorrection},
        {24, &CAMERA_PARAMS_EX::HaveRestrictionTime}, {26, &CAMERA_PARAMS_EX::HaveTRVA},
        {27, &CAMERA_PARAMS_EX::HaveIRIG},          {28, &CAMERA_PARAMS_EX::HaveShading},
        {29, &CAMERA_PARAMS_EX::HaveCameraId},      {31, &CAMERA_PARAMS_EX::HaveRandomResetTrigger},
        {34, &CAMERA_PARAMS_EX::HaveSensorBitshift}, {35, &CAMERA_PARAMS_EX::HavePartition},
        {38, &CAMERA_PARAMS_EX::HavePartition},     {41, &CAMERA_PARAMS_EX::HaveLiveResolution},
        {42, &CAMERA_PARAMS_EX::HaveLutMode},       {46, &CAMERA_PARAMS_EX::HaveCameraLut},
        {50, &CAMERA_PARAMS_EX::HaveChromaMode},    {51, &CAMERA_PARAMS_EX::HaveExposureOption},
        {55, &CAMERA_PARAMS_EX::HaveShading},       {57, &CAMERA_PARAMS_EX::HaveShading},
        {58, &CAMERA_PARAMS_EX::HaveIRIG},          {62, &CAMERA_PARAMS_EX::HavePartitionIncrement},
        {64, &CAMERA_PARAMS_EX::HeadType},          {66, &CAMERA_PARAMS_EX::HaveShutterLock},
        {69, &CAMERA_PARAMS_EX::HaveII},            {82, &CAMERA_PARAMS_EX::HaveII},
        {84, &CAMERA_PARAMS_EX::HaveEventFrame},    {88, &CAMERA_PARAMS_EX::HaveII},
        {92, &CAMERA_PARAMS_EX::HaveEdgeLevel},     {95, &CAMERA_PARAMS_EX::HaveAutoExposure},
        {98, &CAMERA_PARAMS_EX::HaveAutoExposure},  {100, &CAMERA_PARAMS_EX::HaveIIProtection},
        {101, &CAMERA_PARAMS_EX::HaveII},
    };
    TestCamera camera;
    scripted::ClearCalls();
    for (const Gate& g : gates) {
        auto* words = reinterpret_cast<int32_t*>(&camera.ParamsEx());
        // Set again for each row: every other flag is on, so a refusal can come only from the one
        // cleared next, and the flag cleared by the row before is restored.
        for (size_t i = 0; i < sizeof(CAMERA_PARAMS_EX) / 4; ++i) words[i] = 1;
        camera.ParamsEx().*g.flag = 0;
        int a = 0, b = 0;
        EXPECT_EQ(camera.ExtraCommand(g.code, Out(a), Out(b), Out(b)), ZVC_NO_EXTENDED) << g.code;
    }
    // Checked once after the loop, so it covers every row: a closed gate answers from memory
    // without asking the camera.
    EXPECT_TRUE(scripted::Calls().empty());
}

// A pair of codes writing and reading one property under the busy retry.
struct PairCase {
    uint32_t setCode;
    uint32_t getCode;
    int property;
    // Must be nonzero for either code to reach the camera. Where clearedByFailedRead is set it
    // names this same flag, so one failed read shuts the write as well.
    ExFlag gate;
    ExFlag cache;
    ExFlag clearedByFailedRead;  // null: the read clears nothing
    int readFallback;            // what a failed read leaves in *a and the cache
};

TEST_F(ExtraCommandTest, SetAndGetPairsCacheAndClearTheirFlags) {
    using X = CAMERA_PARAMS_EX;
    // Most failed reads leave 0. The auto-exposure shutter limit is the exception with 60. The
    // intensifier rows share HaveII, so a failed read of one of those properties turns the others
    // off too.
    const PairCase cases[] = {
        {21, 22, CP_DEFECT_CORRECTION, &X::HaveDefectCorrection, &X::DefectCorrection, nullptr, 0},
        {32, 31, CP_RANDOM_RESET_TRIGGER, &X::HaveRandomResetTrigger, &X::RandomResetTrigger, nullptr, 0},
        {34, 33, CP_SENSOR_BITSHIFT, &X::HaveSensorBitshift, &X::SensorBitshift, nullptr, 0},
        {37, 36, CP_PARTITION, &X::HavePartition, &X::Partition, nullptr, 0},
        {40, 41, CP_LIVE_RESOLUTION_MODE, &X::HaveLiveResolution, &X::LiveResolutionMode, nullptr, 0},
        {42, 43, CP_LUT_MODE, &X::HaveLutMode, &X::LutMode, nullptr, 0},
        {49, 50, CP_CHROMA_MODE, &X::HaveChromaMode, &X::ChromaMode, nullptr, 0},
        {51, 52, CP_EXPOSURE_OPTION, &X::HaveExposureOption, &X::ExposureOption, nullptr, 0},
        {61, 62, CP_PARTITION_INCREMENT_MODE, &X::HavePartitionIncrement, &X::PartitionIncrementMode,
         &X::HavePartitionIncrement, 0},
        {66, 67, CP_SHUTTER_LOCK, &X::HaveShutterLock, &X::ShutterLock, &X::HaveShutterLock, 0},
        {70, 71, CP_II_GAIN, &X::HaveII, &X::IIGain, &X::HaveII, 0},
        {72, 73, CP_II_GATE_MODE, &X::HaveII, &X::IIGateMode, &X::HaveII, 0},
        {74, 75, CP_II_GATE_CYCLE, &X::HaveII, &X::IIGateCycle, &X::HaveII, 0},
        {76, 77, CP_II_GATE_WIDTH, &X::HaveII, &X::IIGateWidth, &X::HaveII, 0},
        {78, 79, CP_II_GATE_TIMES, &X::HaveII, &X::IIGateTimes, &X::HaveII, 0},
        {80, 81, CP_II_GATE_DELAY, &X::HaveII, &X::IIGateDelay, &X::HaveII, 0},
        {91, 92, CP_EDGE_LEVEL, &X::HaveEdgeLevel, &X::EdgeLevel, &X::HaveEdgeLevel, 0},
        {97, 98, CP_AE_SHUTTER_LIMIT, &X::HaveAutoExposure, &X::AEShutterLimit, &X::HaveAutoExposure, 60},
        {100, 101, CP_II_PROTECTION_LEVEL, &X::HaveIIProtection, &X::IIProtectionLevel,
         &X::HaveIIProtection, 0},
    };
    for (const PairCase& c : cases) {
        SCOPED_TRACE(c.setCode);
        // Starts each row with a fresh script, since the row before has marked its property as
        // unsupported.
        scripted::Reset();
        TestCamera camera;
        CAMERA_PARAMS_EX& x = camera.ParamsEx();
        x.*c.gate = 1;
        x.HaveII = 1;  // the protection level also needs the intensifier
        scripted::Camera(1).Property(c.property, 0).Property(CP_SHUTTER_SPEED, 500);

        // A successful write must reach the device and the cache alike.
        ASSERT_EQ(camera.ExtraCommand(c.setCode, Value(37)), ZVC_SUCCESS);
        EXPECT_EQ(scripted::Camera(1).PropertyValue(c.property), 37);
        EXPECT_EQ(x.*c.cache, 37);

        // Changed behind the cache's back: the read has to ask the camera and bring the cache from
        // 37 to 55, not return what it remembers.
        scripted::Camera(1).Property(c.property, 55);
        int out = 0;
        ASSERT_EQ(camera.ExtraCommand(c.getCode, Out(out)), ZVC_SUCCESS);
        EXPECT_EQ(out, 55);
        EXPECT_EQ(x.*c.cache, 55);

        // A refusal: -18 for a set; for a get the fallback and, for the
        // reads that clear a flag, the flag cleared for good.
        scripted::Camera(1).Unsupported(c.property);
        // The write fails before the cache is touched, so the cache keeps the last value known to
        // be in the camera.
        EXPECT_EQ(camera.ExtraCommand(c.setCode, Value(3)), ZVC_NO_EXTENDED);
        EXPECT_EQ(x.*c.cache, 55);
        out = 99;
        EXPECT_EQ(camera.ExtraCommand(c.getCode, Out(out)), ZVC_NO_EXTENDED);
        EXPECT_EQ(out, c.readFallback);
        // With the flag cleared, the next write is turned away at the gate, which the empty call
        // list proves. Rows with a null here keep their gate and would ask the camera again.
        if (c.clearedByFailedRead != nullptr) {
            EXPECT_EQ(x.*c.clearedByFailedRead, 0);
            scripted::ClearCalls();
            EXPECT_EQ(camera.ExtraCommand(c.setCode, Value(1)), ZVC_NO_EXTENDED);
            EXPECT_TRUE(scripted::Calls().empty());
        } else {
            EXPECT_EQ(x.*c.gate, 1);
        }
    }
}

// The reads without a set of their own: each fills its cache, and a refusal
// leaves 0 and clears its flag, after which the code sends nothing.
TEST_F(ExtraCommandTest, SingleReadsCacheAndClearTheirFlag) {
    using X = CAMERA_PARAMS_EX;
    const struct {
        uint32_t code;
        int property;
        ExFlag gate;
        ExFlag cache;
    } cases[] = {
        {82, CP_II_GAIN_MIN, &X::HaveII, &X::IIGainMin},
        {88, CP_II_GATE_WIDTH_MIN, &X::HaveII, &X::IIGateWidthMin},
        {96, CP_AUTO_EXPOSURE, &X::HaveAutoExposure, &X::AutoExposure},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        scripted::Reset();
        TestCamera camera;
        CAMERA_PARAMS_EX& x = camera.ParamsEx();
        x.*c.gate = 1;
        scripted::Camera(1).Property(c.property, 41);

        int out = 0;
        ASSERT_EQ(camera.ExtraCommand(c.code, Out(out)), ZVC_SUCCESS);
        EXPECT_EQ(out, 41);
        EXPECT_EQ(x.*c.cache, 41);
        // One exchange for one read: the value is not fetched twice to fill the cache.
        EXPECT_EQ(scripted::CallsOf(DP_GET_PROPERTY, c.property).size(), 1u);

        scripted::Camera(1).Unsupported(c.property);
        out = 99;
        EXPECT_EQ(camera.ExtraCommand(c.code, Out(out)), ZVC_NO_EXTENDED);
        EXPECT_EQ(out, 0);
        // The caller gets 0, but the cache keeps the last good value 41. Code that reads the cache
        // directly has to look at the flag as well.
        EXPECT_EQ(x.*c.cache, 41);
        EXPECT_EQ(x.*c.gate, 0);
        scripted::ClearCalls();
        EXPECT_EQ(camera.ExtraCommand(c.code, Out(out)), ZVC_NO_EXTENDED);
        EXPECT_TRUE(scripted::Calls().empty());
    }
}

TEST_F(ExtraCommandTest, RefusedIntensifierGainClearsTheIntensifier) {
    TestCamera camera;
    camera.ParamsEx().HaveII = 1;
    scripted::Camera(1).Unsupported(CP_II_GAIN);
    int gain = 12;
    EXPECT_EQ(camera.ExtraCommand(71, Out(gain)), ZVC_NO_EXTENDED);
    EXPECT_EQ(gain, 0);
    // The gain read alone disables everything gated by HaveII, which is why the following write of
    // the gain sends nothing.
    EXPECT_EQ(camera.ParamsEx().HaveII, 0);
    scripted::ClearCalls();
    EXPECT_EQ(camera.ExtraCommand(70, Value(100)), ZVC_NO_EXTENDED);
    EXPECT_TRUE(scripted::Calls().empty());
}

TEST_F(ExtraCommandTest, ReadsTimingOutGiveMinusThreeAndClearLikeRefusals) {
    TestCamera camera;
    CAMERA_PARAMS_EX& x = camera.ParamsEx();
    x.HaveDefectCorrection = x.HaveEdgeLevel = x.HaveAutoExposure = 1;
    scripted::Camera(1)
        .Property(CP_DEFECT_CORRECTION, 1)
        .PropertyBusy(CP_DEFECT_CORRECTION, 6000, 100)
        .Property(CP_EDGE_LEVEL, 1)
        .PropertyBusy(CP_EDGE_LEVEL, 6000, 100)
        .Property(CP_AE_SHUTTER_LIMIT, 1)
        .PropertyBusy(CP_AE_SHUTTER_LIMIT, 6000, 100);
    // The property exists but stays busy until the retry gives up, so the result is ZVC_TIMEOUT
    // and not ZVC_NO_EXTENDED. The output still gets its fallback, here 0 in place of 7.
    int out = 7;
    EXPECT_EQ(camera.ExtraCommand(22, Out(out)), ZVC_TIMEOUT);
    EXPECT_EQ(out, 0);
    // A timeout clears the flag just as a refusal does, so a camera that was merely busy loses the
    // feature until the flag is set again.
    EXPECT_EQ(camera.ExtraCommand(92, Out(out)), ZVC_TIMEOUT);
    EXPECT_EQ(x.HaveEdgeLevel, 0);
    EXPECT_EQ(camera.ExtraCommand(98, Out(out)), ZVC_TIMEOUT);
    // The fallback of 60 goes to both the caller and the cache.
    EXPECT_EQ(out, 60);
    EXPECT_EQ(x.AEShutterLimit, 60);
    EXPECT_EQ(x.HaveAutoExposure, 0);
}

TEST_F(ExtraCommandTest, IrigOffsetTravelsInSignMagnitude) {
    TestCamera camera;
    scripted::Camera(1).Property(CP_IRIG_OFFSET, 0);
    // The limit is 999999 either way. It is checked before anything is sent, as the empty list of
    // writes shows.
    EXPECT_EQ(camera.ExtraCommand(59, Value(1000000)), ZVC_FAILED);
    EXPECT_EQ(camera.ExtraCommand(59, Value(-1000000)), ZVC_FAILED);
    EXPECT_TRUE(scripted::CallsOf(DP_SET_PROPERTY, CP_IRIG_OFFSET).empty());

    ASSERT_EQ(camera.ExtraCommand(59, Value(-1)), ZVC_SUCCESS);
    // Bit 31 holds the sign and the lower bits the magnitude, so -1 is 0x80000001. Sent in two's
    // complement it would be 0xFFFFFFFF. The cache keeps the ordinary signed value.
    EXPECT_EQ(static_cast<uint32_t>(scripted::Camera(1).PropertyValue(CP_IRIG_OFFSET)), 0x80000001u);
    EXPECT_EQ(camera.ParamsEx().IrigOffset, -1);
    ASSERT_EQ(camera.ExtraCommand(59, Value(999999)), ZVC_SUCCESS);
    EXPECT_EQ(scripted::Camera(1).PropertyValue(CP_IRIG_OFFSET), 999999);

    int offset = 0;
    scripted::Camera(1).Property(CP_IRIG_OFFSET, static_cast<int>(0x80000001u));
    ASSERT_EQ(camera.ExtraCommand(60, Out(offset)), ZVC_SUCCESS);
    EXPECT_EQ(offset, -1);
    // 0x0F423F is 999999, so with the sign bit this decodes to -999999, the lowest offset allowed.
    scripted::Camera(1).Property(CP_IRIG_OFFSET, static_cast<int>(0x800F423Fu));
    ASSERT_EQ(camera.ExtraCommand(60, Out(offset)), ZVC_SUCCESS);
    EXPECT_EQ(offset, -999999);
    EXPECT_EQ(camera.ParamsEx().IrigOffset, -999999);

    // A camera without the offset: the flag goes.
    camera.ParamsEx().HaveIrigOffset = 1;
    scripted::Camera(1).Unsupported(CP_IRIG_OFFSET);
    // Unlike the pairs above, a refused write here clears the flag and sets the cached offset to
    // 0.
    EXPECT_EQ(camera.ExtraCommand(59, Value(5)), ZVC_NO_EXTENDED);
    EXPECT_EQ(camera.ParamsEx().HaveIrigOffset, 0);
    EXPECT_EQ(camera.ParamsEx().IrigOffset, 0);
    EXPECT_EQ(camera.ExtraCommand(60, Out(offset)), ZVC_NO_EXTENDED);
    EXPECT_EQ(offset, 0);
}

class BlockTransferTest : public ExtraCommandTest {
protected:
    // Readies a camera for code 58: features present, TRVA recording on and the frame count known.
    // A failed ASSERT_EQ in here leaves only this helper, and the calling test goes on.
    void Prepare(TestCamera& camera) {
        camera.ParamsEx().HaveTRVA = camera.ParamsEx().HaveIRIG = 1;
        camera.ParamsEx().EnableTRVA = 1;
        int count = 0;
        // The range check relies on the frame count that this call fetches, so it must come before
        // any transfer.
        ASSERT_EQ(camera.GetMaxFrame(count), ZVC_SUCCESS);  // 100 frames, T = 0
        scripted::ClearCalls();
    }
};

TEST_F(BlockTransferTest, RangeIsCheckedWithoutWrapping) {
    TestCamera camera;
    Prepare(camera);
    // Room for 100 records of 400 bytes, so in this test the range decides the result and not the
    // buffer.
    std::vector<uint8_t> buffer(100 * 400);
    const uintptr_t buf = reinterpret_cast<uintptr_t>(buffer.data());
    const uintptr_t size = buffer.size();

    // Arguments are first frame, count, buffer and buffer size in bytes. 90 + 10 = 100 just
    // reaches the end. The device counts from 1, so inner frame 90 is requested as 91.
    ASSERT_EQ(camera.ExtraCommand(58, 90, 10, buf, size), ZVC_SUCCESS);
    auto calls = scripted::CallsOf(DP_TRANSFER_TRVA);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].a, 91);  // device frame of inner 90
    EXPECT_EQ(calls[0].b, 10);
    EXPECT_EQ(calls[0].c, static_cast<intptr_t>(buf));
    EXPECT_EQ(buffer[400 * 9], 100);  // the last record is device frame 100

    // 91 + 10 = 101 is one frame too many.
    EXPECT_EQ(camera.ExtraCommand(58, 91, 10, buf, size), ZVC_OUT_OF_RANGE);
    // The start must itself be a valid frame, 0 to 99, even when no records are asked for.
    EXPECT_EQ(camera.ExtraCommand(58, 100, 0, buf, size), ZVC_OUT_OF_RANGE);
    // In 32 bits 0xFFFFFFF0 + 0x20 wraps to 0x10, which would pass a simple check of the sum
    // against 100. The next call wraps from the other side: 1 + 0xFFFFFFFF is 0.
    EXPECT_EQ(camera.ExtraCommand(58, 0xFFFFFFF0u, 0x20, buf, size), ZVC_OUT_OF_RANGE);
    EXPECT_EQ(camera.ExtraCommand(58, 1, 0xFFFFFFFFu, buf, size), ZVC_OUT_OF_RANGE);
    EXPECT_EQ(scripted::CallsOf(DP_TRANSFER_TRVA).size(), 1u);

    // Either recording will do: with both off the code is refused, and with IRIG alone it works
    // again.
    camera.ParamsEx().EnableTRVA = 0;
    EXPECT_EQ(camera.ExtraCommand(58, 0, 1, buf, size), ZVC_NO_RECORDING_ENABLED);
    camera.ParamsEx().EnableIRIG = 1;
    EXPECT_EQ(camera.ExtraCommand(58, 0, 1, buf, size), ZVC_SUCCESS);
    EXPECT_EQ(camera.Frames().Current, 0);  // left alone
}

TEST_F(BlockTransferTest, CountIsCappedToTheCallersBuffer) {
    TestCamera camera;
    Prepare(camera);
    // 1199 bytes hold two whole records of 400 and miss a third by one byte, so rounding up would
    // overwrite the last 0xEE.
    std::vector<uint8_t> buffer(2 * 400 + 399, 0xEE);
    const uintptr_t buf = reinterpret_cast<uintptr_t>(buffer.data());
    ASSERT_EQ(camera.ExtraCommand(58, 0, 50, buf, buffer.size()), ZVC_SUCCESS);
    EXPECT_EQ(scripted::CallsOf(DP_TRANSFER_TRVA).at(0).b, 2);
    EXPECT_EQ(buffer.back(), 0xEE);  // nothing written past two records

    // Not even one record fits. This is a failure and not a transfer of zero records, and the call
    // count stays at 1.
    EXPECT_EQ(camera.ExtraCommand(58, 0, 1, buf, 399), ZVC_FAILED);
    EXPECT_EQ(scripted::CallsOf(DP_TRANSFER_TRVA).size(), 1u);

    // Without a size: the standard block buffer.
    scripted::Camera(1).Property(CP_MAX_FRAME, 5000).FrameData([](int, int, int) {
        return std::vector<uint8_t>{};
    });
    int count = 0;
    // Has to be called again for the camera object to learn of the 5000 frames; with the old 100
    // the next request would be out of range.
    ASSERT_EQ(camera.GetMaxFrame(count), ZVC_SUCCESS);
    // A size of 0 means that the caller vouches for a standard buffer, so 3000 records are cut to
    // 2048. The buffer here is far smaller, which is harmless only because the script returns no
    // data.
    ASSERT_EQ(camera.ExtraCommand(58, 0, 3000, buf, 0), ZVC_SUCCESS);
    EXPECT_EQ(scripted::CallsOf(DP_TRANSFER_TRVA).back().b, 2048);
}

TEST_F(BlockTransferTest, EthernetRecordsAreEightyBytes) {
    TestCamera camera(IT_ETHERNET);
    Prepare(camera);
    scripted::Camera(1).FrameData([](int, int, int count) {
        return std::vector<uint8_t>(static_cast<size_t>(count) * 80, 1);
    });
    // 800 / 80 = 10 records. With the 400-byte record of the other interface the cap would be 2.
    std::vector<uint8_t> buffer(800);
    ASSERT_EQ(camera.ExtraCommand(58, 0, 20, reinterpret_cast<uintptr_t>(buffer.data()), buffer.size()),
              ZVC_SUCCESS);
    EXPECT_EQ(scripted::CallsOf(DP_TRANSFER_TRVA).at(0).b, 10);
}

TEST_F(ExtraCommandTest, SingleFrameRecordsNeedTheirRecordingOn) {
    TestCamera camera;
    CAMERA_PARAMS_EX& x = camera.ParamsEx();
    x.HaveTRVA = x.HaveIRIG = 1;
    camera.Params().TriggerMode = TRIGGER_END;
    int count = 0;
    ASSERT_EQ(camera.GetMaxFrame(count), ZVC_SUCCESS);  // T = 99
    std::vector<uint8_t> buffer(400);
    const uintptr_t buf = reinterpret_cast<uintptr_t>(buffer.data());
    // The feature is present but its recording is off, and each code reports this with a result of
    // its own.
    EXPECT_EQ(camera.ExtraCommand(26, 0, buf), ZVC_NO_TRVA);
    EXPECT_EQ(camera.ExtraCommand(27, 0, buf), ZVC_NO_IRIG);
    x.EnableTRVA = x.EnableIRIG = 1;
    // The range check comes before the transfer, and a negative frame is refused as well.
    EXPECT_EQ(camera.ExtraCommand(26, 100, buf), ZVC_OUT_OF_RANGE);
    EXPECT_EQ(camera.ExtraCommand(27, Value(-1), buf), ZVC_OUT_OF_RANGE);
    scripted::ClearCalls();
    // With T = 99 inner frame 0 is device frame 2 and inner frame 98 is device frame 100. In the
    // block test, where T is 0, the shift is one frame.
    ASSERT_EQ(camera.ExtraCommand(26, 0, buf), ZVC_SUCCESS);
    ASSERT_EQ(camera.ExtraCommand(27, 98, buf), ZVC_SUCCESS);
    ASSERT_EQ(scripted::CallsOf(DP_TRANSFER_TRVA).size(), 1u);
    EXPECT_EQ(scripted::CallsOf(DP_TRANSFER_TRVA)[0].a, 2);
    EXPECT_EQ(scripted::CallsOf(DP_TRANSFER_IRIG).at(0).a, 100);
    // A single-frame read moves the current frame to the one it fetched, here 98, whereas the
    // block transfer leaves it alone.
    EXPECT_EQ(camera.Frames().Current, 98);
}

TEST_F(ExtraCommandTest, SingleShotCodesReportBusyAsFailure) {
    TestCamera camera;
    CAMERA_PARAMS_EX& x = camera.ParamsEx();
    x.HaveMonitorOutMode = x.HaveRestrictionTime = x.HaveCameraId = 1;
    scripted::Camera(1)
        .Property(CP_MONITOR_OUT_MODE, 0)
        .Property(CP_CAMERA_ID, 0x0A000002)
        .Property(CP_READ_AHEAD, 0)
        .Property(CP_PIXEL_GAIN, 3)
        .Property(CP_FRAME_PERIOD, 1250)
        .Property(CP_RESTRICTION_TIME_1, 11)
        .Property(CP_RESTRICTION_TIME_2, 22);

    // The mode is kept in both parameter records, and the two have to stay equal.
    ASSERT_EQ(camera.ExtraCommand(0, 2), ZVC_SUCCESS);
    EXPECT_EQ(camera.Params().MonitorOutMode, 2);
    EXPECT_EQ(x.MonitorOutMode, 2);
    int out = 0;
    ASSERT_EQ(camera.ExtraCommand(29, Out(out)), ZVC_SUCCESS);
    EXPECT_EQ(x.CameraId, 0x0A000002);
    int first = 0, second = 0;
    ASSERT_EQ(camera.ExtraCommand(25, Out(first), Out(second)), ZVC_SUCCESS);
    EXPECT_EQ(first, 11);
    EXPECT_EQ(second, 22);
    ASSERT_EQ(camera.ExtraCommand(99, Out(out)), ZVC_SUCCESS);
    EXPECT_EQ(out, 1250);
    ASSERT_EQ(camera.ExtraCommand(90, Out(out)), ZVC_SUCCESS);
    EXPECT_EQ(out, 3);

    // The module's own answer is passed on by the read-ahead and pixel-gain
    // writes.
    scripted::Camera(1).SetAnswer(CP_READ_AHEAD, 0).SetAnswer(CP_PIXEL_GAIN, 5);
    // The answers 0 and 5 come back unchanged, so callers of codes 83 and 89 must not expect only
    // ZVC results. A refusal or a busy answer is still translated, as shown below.
    EXPECT_EQ(camera.ExtraCommand(83, 1), 0);
    EXPECT_EQ(camera.ExtraCommand(89, 0), 5);

    // Refusals: -18.
    scripted::Camera(1)
        .Unsupported(CP_READ_AHEAD)
        .Unsupported(CP_PIXEL_GAIN)
        .Unsupported(CP_FRAME_PERIOD)
        .Unsupported(CP_CAMERA_ID);
    EXPECT_EQ(camera.ExtraCommand(83, 1), ZVC_NO_EXTENDED);
    EXPECT_EQ(camera.ExtraCommand(89, 1), ZVC_NO_EXTENDED);
    out = 9;
    EXPECT_EQ(camera.ExtraCommand(99, Out(out)), ZVC_NO_EXTENDED);
    // The failed read overwrote the 9 with 0.
    EXPECT_EQ(out, 0);
    EXPECT_EQ(camera.ExtraCommand(29, Out(out)), ZVC_NO_EXTENDED);

    // Busy on the one attempt: -2, and only one exchange each.
    scripted::Camera(1)
        .PropertyBusy(CP_MONITOR_OUT_MODE, 6000)
        .PropertyBusy(CP_READ_AHEAD, 6000)
        .PropertyBusy(CP_PIXEL_GAIN, 6000)
        .PropertyBusy(CP_RESTRICTION_TIME_1, 6000);
    scripted::ClearCalls();
    EXPECT_EQ(camera.ExtraCommand(0, 1), ZVC_FAILED);
    EXPECT_EQ(camera.ExtraCommand(1, Out(out)), ZVC_FAILED);
    EXPECT_EQ(camera.ExtraCommand(83, 1), ZVC_FAILED);
    EXPECT_EQ(camera.ExtraCommand(89, 0), ZVC_FAILED);
    // The second restriction time is not requested once the first has failed. Together with one
    // exchange for each code before it that makes five, so none of them retried.
    EXPECT_EQ(camera.ExtraCommand(25, Out(first), Out(second)), ZVC_FAILED);
    EXPECT_EQ(scripted::Calls().size(), 5u);  // 0, 1, 83, 89, 25 without its second read
    EXPECT_TRUE(scripted::CallsOf(DP_GET_PROPERTY, CP_RESTRICTION_TIME_2).empty());
    // The busy write of 1 left the cached mode at 2.
    EXPECT_EQ(x.MonitorOutMode, 2);

    x.HaveRestrictionTime = 0;
    first = second = 4;
    // Even a closed gate writes both outputs, turning 4 and 4 into 0 and 0.
    EXPECT_EQ(camera.ExtraCommand(25, Out(first), Out(second)), ZVC_NO_EXTENDED);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 0);
}

TEST_F(ExtraCommandTest, TrvaAndIrigEnablesCacheBothRecords) {
    TestCamera camera;
    camera.ParamsEx().HaveTRVA = camera.ParamsEx().HaveIRIG = 1;
    scripted::Camera(1).Property(CP_ENABLE_TRVA, 0).Property(CP_ENABLE_IRIG, 1);
    ASSERT_EQ(camera.ExtraCommand(17, 1), ZVC_SUCCESS);
    // Each enable has a copy in both parameter records. Updating one alone would let code that
    // reads the other see an old state.
    EXPECT_EQ(camera.Params().EnableTRVA, 1);
    EXPECT_EQ(camera.ParamsEx().EnableTRVA, 1);
    int on = 0;
    ASSERT_EQ(camera.ExtraCommand(20, Out(on)), ZVC_SUCCESS);
    EXPECT_EQ(on, 1);
    EXPECT_EQ(camera.Params().EnableIRIG, 1);
    EXPECT_EQ(camera.ParamsEx().EnableIRIG, 1);

    // A refusal is -2 here, not -18.
    scripted::Camera(1).Unsupported(CP_ENABLE_IRIG);
    EXPECT_EQ(camera.ExtraCommand(19, 0), ZVC_FAILED);
    on = 3;
    EXPECT_EQ(camera.ExtraCommand(20, Out(on)), ZVC_FAILED);
    // The caller gets 0 while the cached enable stays 1, so the output is not a reliable sign that
    // recording is off.
    EXPECT_EQ(on, 0);
    EXPECT_EQ(camera.ParamsEx().EnableIRIG, 1);
}

TEST_F(ExtraCommandTest, ShadingInTheCamera) {
    TestCamera camera;
    camera.ParamsEx().HaveShading = 1;
    camera.Params().DeviceType = 20;
    scripted::Camera(1).Property(CP_SHADING_MODE, 0).Property(CP_STATE_DETAIL, 0x31);

    ASSERT_EQ(camera.ExtraCommand(28, 4), ZVC_SUCCESS);
    EXPECT_EQ(scripted::Camera(1).PropertyValue(CP_SHADING_MODE), 4);
    // A write that is answered normally is not followed by a read.
    EXPECT_TRUE(scripted::CallsOf(DP_GET_PROPERTY, CP_SHADING_MODE).empty());

    // From here on the module answers 1 to a write of the mode, and codes 55 and 28 have to cope
    // with that answer.
    scripted::Camera(1).SetAnswer(CP_SHADING_MODE, 1);
    ASSERT_EQ(camera.ExtraCommand(55, 2), ZVC_SUCCESS);
    EXPECT_EQ(camera.ParamsEx().ShadingMode, 2);

    int out = 0;
    ASSERT_EQ(camera.ExtraCommand(56, Out(out)), ZVC_SUCCESS);
    EXPECT_EQ(out, 2);
    ASSERT_EQ(camera.ExtraCommand(57, Out(out)), ZVC_SUCCESS);
    EXPECT_EQ(out, 0x31);
    // Code 57 reads the state detail, which must not end up in the cached shading mode.
    EXPECT_EQ(camera.ParamsEx().ShadingMode, 2);

    scripted::Camera(1).GetAnswer(CP_SHADING_MODE, DP_RESULT_BUSY);
    // The read is busy now, and the same condition gives different results: code 28 reports
    // ZVC_NO_EXTENDED and code 56 reports ZVC_FAILED.
    EXPECT_EQ(camera.ExtraCommand(28, 1), ZVC_NO_EXTENDED);  // read back failed
    EXPECT_EQ(camera.ExtraCommand(56, Out(out)), ZVC_FAILED);
    scripted::Camera(1).Unsupported(CP_SHADING_MODE);
    EXPECT_EQ(camera.ExtraCommand(28, 1), ZVC_NO_EXTENDED);

    // Kinds calibrated by the host have no mode to read.
    camera.Params().DeviceType = 10;
    scripted::ClearCalls();
    out = 77;
    // Success does not mean that the output was written here: the 77 survives. A caller has to
    // initialise the variable.
    EXPECT_EQ(camera.ExtraCommand(56, Out(out)), ZVC_SUCCESS);
    EXPECT_EQ(out, 77);
    EXPECT_TRUE(scripted::Calls().empty());
}

TEST_F(ExtraCommandTest, HeadAndIntensifierPower) {
    TestCamera camera;
    CAMERA_PARAMS_EX& x = camera.ParamsEx();
    // HeadType acts as the gate for the head codes, so any nonzero value opens them.
    x.HeadType = 3;
    x.HaveII = 1;
    scripted::Camera(1).Property(CP_HEAD_TYPE, 7).Property(CP_HEAD_INFO, 0).Property(CP_II_POWER, 1);
    int out = 0;
    ASSERT_EQ(camera.ExtraCommand(63, Out(out)), ZVC_SUCCESS);
    EXPECT_EQ(out, 7);
    EXPECT_EQ(x.HeadType, 3);  // no cache
    ASSERT_EQ(camera.ExtraCommand(65, 12), ZVC_SUCCESS);
    ASSERT_EQ(camera.ExtraCommand(64, Out(out)), ZVC_SUCCESS);
    EXPECT_EQ(out, 12);
    scripted::Camera(1).Unsupported(CP_HEAD_INFO);
    EXPECT_EQ(camera.ExtraCommand(64, Out(out)), ZVC_NO_EXTENDED);
    EXPECT_EQ(out, 0);
    // The refused read of the head info sets the gate value to 0, after which code 63 is turned
    // away too, although its own property still answers.
    EXPECT_EQ(x.HeadType, 0);
    EXPECT_EQ(camera.ExtraCommand(63, Out(out)), ZVC_NO_EXTENDED);

    // Power value 1 is off.
    ASSERT_EQ(camera.ExtraCommand(69, Out(out)), ZVC_SUCCESS);
    // The caller and the device use the raw values 1 for off and 2 for on, whereas IIPowerOn is a
    // plain 0 or 1 derived from them.
    EXPECT_EQ(out, 1);
    EXPECT_EQ(x.IIPowerOn, 0);
    ASSERT_EQ(camera.ExtraCommand(68, 2), ZVC_SUCCESS);
    EXPECT_EQ(x.IIPowerOn, 1);
    ASSERT_EQ(camera.ExtraCommand(69, Out(out)), ZVC_SUCCESS);
    EXPECT_EQ(out, 2);
    EXPECT_EQ(x.IIPowerOn, 1);
}

TEST_F(ExtraCommandTest, EventMarkers) {
    TestCamera camera;
    camera.ParamsEx().HaveEventFrame = 1;
    scripted::Camera(1).IndexedProperty(CP_EVENT_FRAME, 3, 120).IndexedProperty(CP_EVENT_BLOCK, 3, 2);
    int frame = 0, block = 0;
    scripted::ClearCalls();
    // Markers are numbered 0 to 9 here, so 10 is refused before any exchange.
    EXPECT_EQ(camera.ExtraCommand(84, 10, Out(frame), Out(block)), ZVC_NO_EXTENDED);
    EXPECT_TRUE(scripted::Calls().empty());
    // The device counts markers from 1: marker 2 is read as index 3, both for its frame and for
    // its block.
    ASSERT_EQ(camera.ExtraCommand(84, 2, Out(frame), Out(block)), ZVC_SUCCESS);
    EXPECT_EQ(frame, 120);
    EXPECT_EQ(block, 2);
    EXPECT_EQ(scripted::CallsOf(DP_GET_PROPERTY, CP_EVENT_FRAME).at(0).b, 3);

    scripted::Camera(1).Unsupported(CP_EVENT_BLOCK);
    block = 9;
    // The two reads are made in turn, so the frame is already delivered when the block is refused.
    // The caller sees a valid 120 beside a 0 and must go by the result.
    EXPECT_EQ(camera.ExtraCommand(84, 2, Out(frame), Out(block)), ZVC_NO_EXTENDED);
    EXPECT_EQ(frame, 120);
    EXPECT_EQ(block, 0);
    EXPECT_EQ(camera.ParamsEx().HaveEventFrame, 0);
}

TEST_F(ExtraCommandTest, LookUpTableAndLinkCodesPassTheModulesAnswer) {
    TestCamera camera;
    camera.ParamsEx().HaveCameraLut = 1;
    scripted::Camera(1)
        .Answer(DP_GET_LUT_PARAM, 7)
        .Answer(DP_CALC_LUT, DP_RESULT_UNSUPPORTED)
        .Answer(DP_SET_LINK_CONFIG, 3)
        .Answer(DP_GET_LINK_CONFIG, DP_RESULT_BUSY)
        .Property(CP_UPLOAD_LUT, 1)
        .SetAnswer(CP_UPLOAD_LUT, 4);
    std::vector<uint8_t> block(60);
    const uintptr_t p = reinterpret_cast<uintptr_t>(block.data());
    // The raw 7 is passed on, while the unsupported answer on the next line is translated to
    // ZVC_NO_EXTENDED.
    EXPECT_EQ(camera.ExtraCommand(45, 2, p), 7);
    EXPECT_EQ(camera.ExtraCommand(46, 1, 2, 3), ZVC_NO_EXTENDED);
    // The upload is started by writing 0 to its property, and the answer to that write is the
    // result.
    EXPECT_EQ(camera.ExtraCommand(48), 4);
    EXPECT_EQ(scripted::CallsOf(DP_SET_PROPERTY, CP_UPLOAD_LUT).at(0).b, 0);
    EXPECT_EQ(camera.ExtraCommand(53, 2, 500, p), 3);
    // A busy link code is handed back as it is and not retried, hence the single call checked
    // next.
    EXPECT_EQ(camera.ExtraCommand(54, 2, 0, p), DP_RESULT_BUSY);
    EXPECT_EQ(scripted::CallsOf(DP_GET_LINK_CONFIG).size(), 1u);
    const auto lut = scripted::CallsOf(DP_GET_LUT_PARAM);
    ASSERT_EQ(lut.size(), 1u);
    EXPECT_EQ(lut[0].a, 2);
    EXPECT_EQ(lut[0].b, static_cast<intptr_t>(p));

    camera.ParamsEx().HavePartition = 1;
    EXPECT_EQ(camera.ExtraCommand(38), ZVC_SUCCESS);
    scripted::Camera(1).Unsupported(CP_PARTITION_BLOCK_INFO);
    int blocks = 0;
    EXPECT_EQ(camera.ExtraCommand(35, Out(blocks)), ZVC_NO_EXTENDED);
    // The fallback is 1 and not 0, so a camera that cannot report its partition still counts as
    // one block.
    EXPECT_EQ(blocks, 1);
}

TEST_F(ExtraCommandTest, AutoExposureRefreshesTheShutterSpeed) {
    TestCamera camera;
    CAMERA_PARAMS_EX& x = camera.ParamsEx();
    x.HaveAutoExposure = 1;
    // The camera reports shutter value 1 while it exposes automatically.
    scripted::Camera(1).Property(CP_AUTO_EXPOSURE, 0).Property(CP_SHUTTER_SPEED, 1);
    scripted::ClearCalls();
    ASSERT_EQ(camera.ExtraCommand(95, 1), ZVC_SUCCESS);
    EXPECT_EQ(scripted::Camera(1).PropertyValue(CP_AUTO_EXPOSURE), 1);
    // Auto exposure changes the shutter speed in the camera, so the cached speed is out of date
    // after the switch. One read brings it back in line.
    EXPECT_EQ(scripted::CallsOf(DP_GET_PROPERTY, CP_SHUTTER_SPEED).size(), 1u);
    EXPECT_EQ(camera.Params().ShutterSpeed, 1);
    EXPECT_EQ(x.AutoExposure, 1);

    scripted::Camera(1).Property(CP_AUTO_EXPOSURE, 0);
    int on = 5;
    ASSERT_EQ(camera.ExtraCommand(96, Out(on)), ZVC_SUCCESS);
    EXPECT_EQ(on, 0);
    EXPECT_EQ(x.AutoExposure, 0);

    // A refused write does not refresh; a refused read clears the feature.
    scripted::Camera(1).Unsupported(CP_AUTO_EXPOSURE);
    scripted::ClearCalls();
    EXPECT_EQ(camera.ExtraCommand(95, 1), ZVC_NO_EXTENDED);
    EXPECT_TRUE(scripted::CallsOf(DP_GET_PROPERTY, CP_SHUTTER_SPEED).empty());
    EXPECT_EQ(camera.ExtraCommand(96, Out(on)), ZVC_NO_EXTENDED);
    EXPECT_EQ(x.HaveAutoExposure, 0);
    // The shutter limit shares the flag that the failed read of code 96 has just cleared.
    EXPECT_EQ(camera.ExtraCommand(97, 30), ZVC_NO_EXTENDED);
}

TEST_F(ExtraCommandTest, VariableChannelRefreshesWhatDependsOnIt) {
    TestCamera camera;
    CAMERA_PARAMS& p = camera.Params();
    CAMERA_PARAMS_EX& x = camera.ParamsEx();
    p.DeviceType = 21;
    // The enables are on in both records beforehand, so the zeros expected later can come only
    // from the refresh.
    p.EnableTRVA = p.EnableIRIG = x.EnableTRVA = x.EnableIRIG = 1;
    x.HaveII = 1;
    scripted::Camera(1)
        .Property(CP_VARIABLE_CHANNEL, 0)
        .Property(CP_RESOLUTION, 0x800010)
        .Property(CP_RECORD_RATE, 2000)
        .Property(CP_MAX_FRAME, 300)
        .Property(CP_II_GAIN, 250)
        .Property(CP_II_GATE_MODE, 1)
        .Property(CP_II_GATE_CYCLE, 2)
        .Property(CP_II_GATE_WIDTH, 3)
        .Property(CP_II_GATE_TIMES, 4)
        .Property(CP_II_GATE_DELAY, 5)
        .Property(CP_II_GAIN_MIN, 6)
        .Property(CP_II_GATE_WIDTH_MIN, 7)
        .List(DP_GET_RESOLUTION_LIST, {0x800010, 0x400020});

    // One write sets off a chain of reads: rate, frame count, resolution and the intensifier
    // values all depend on the channel. The resolution 0x800010 packs the width 0x80 = 128 above
    // the height 0x10 = 16.
    ASSERT_EQ(camera.ExtraCommand(86, 3), ZVC_SUCCESS);
    EXPECT_EQ(scripted::Camera(1).PropertyValue(CP_VARIABLE_CHANNEL), 3);
    EXPECT_EQ(p.VariableChannel, 3);
    EXPECT_EQ(p.RecordRate, 2000);
    EXPECT_EQ(p.MaxFrame, 300);
    EXPECT_EQ(p.Resolution, 0x800010);
    EXPECT_EQ(x.IIGain, 250);
    EXPECT_EQ(x.IIGateWidthMin, 7);
    // 128 x 16 on this kind records no side data.
    EXPECT_EQ(p.EnableTRVA, 0);
    EXPECT_EQ(x.EnableIRIG, 0);

    // A required read that fails ends the refresh with its result.
    scripted::Camera(1).Unsupported(CP_II_GATE_TIMES);
    EXPECT_EQ(camera.ExtraCommand(86, 1), ZVC_NO_EXTENDED);
    EXPECT_EQ(x.HaveII, 0);
    // The new channel is cached although the refresh broke off. The write had already taken
    // effect, so the cache matches the camera while the values after the failed read may be old.
    EXPECT_EQ(p.VariableChannel, 1);

    scripted::Camera(1).Unsupported(CP_VARIABLE_CHANNEL);
    EXPECT_EQ(camera.ExtraCommand(86, 2), ZVC_NO_EXTENDED);
    // Here the write itself was refused, so the cached channel stays at 1.
    EXPECT_EQ(p.VariableChannel, 1);
    scripted::Camera(1).Property(CP_DELETE_VARIABLE_ENTRY, 0);
    EXPECT_EQ(camera.ExtraCommand(87, 2), ZVC_SUCCESS);
    EXPECT_EQ(scripted::Camera(1).PropertyValue(CP_DELETE_VARIABLE_ENTRY), 2);
}

TEST_F(ExtraCommandTest, UnboundCameraAnswersMinusOne) {
    scripted::SetDeviceCount(0);
    TestCamera camera;
    int out = 0;
    EXPECT_EQ(camera.ExtraCommand(60, Out(out)), ZVC_NOT_BOUND);
    // The binding is tested before the code: on a bound camera 102 gives ZVC_NO_EXTENDED.
    EXPECT_EQ(camera.ExtraCommand(102), ZVC_NOT_BOUND);
}

}  // namespace
