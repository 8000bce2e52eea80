// TRVA and IRIG data of the camera container over the scripted camera
// module: decoding of the frame-data records (400-byte, the Ethernet
// module's 80-byte and the legacy byte form), the block download with its
// block sizes, what a stopped, cancelled or failed download records, and
// the export conversion settings.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "camera_control/camera/camera_control.h"
#include "recording_container/tests/support/scripted_container.h"
#include "tests/support/temp_folder.h"

namespace {

using zvctest::ScriptedContainer;

// One record of 400 bytes (or 80 for the Ethernet module) built word by
// word, repeated for every frame the module is asked for.
class Record {
public:
    explicit Record(size_t bytes = 400) : bytes_(bytes, 0) {}
    void PutWord(int index, uint32_t word) {
        for (int i = 0; i < 4; ++i) bytes_[4 * index + i] = static_cast<uint8_t>(word >> (8 * i));
    }
    void Serve() {
        scripted::Camera(1).FrameData([b = bytes_](int, int, int count) {
            std::vector<uint8_t> out;
            for (int i = 0; i < std::max(count, 1); ++i) out.insert(out.end(), b.begin(), b.end());
            return out;
        });
    }

private:
    std::vector<uint8_t> bytes_;
};

// The first input word of a sample as the camera stores it (bit-reversed):
// analog C 0x3FF with sign, range 0 (-0.1); analog D 0x3FF with sign, range
// 2 (-1.0); digital 0x2A.
uint32_t FirstWord() {
    const uint32_t w = 0x2Au | 0x3FFu << 6 | 1u << 16 | 0u << 17 | 0x3FFu << 19 | 1u << 29 | 2u << 30;
    return CCameraControl::ReverseBits32(w);
}

// The second: analog A 500, range 1 (5.0); the IRIG bits read as stored
// are `irig`, so a second word is reversed A/B bits plus the IRIG group in
// bits 0-4 as read. The two overlap in the stored word: the IRIG group
// occupies stored bits 0-4, which are reversed bits 27-31 (unused).
uint32_t SecondWord(uint32_t irig) {
    const uint32_t w = 500u | 1u << 11;
    return CCameraControl::ReverseBits32(w) | (irig & 31);
}

class CameraTrvaTest : public zvctest::ScriptedContainerTest {
protected:
    // A camera of `kind` with TRVA and IRIG on and `frames` frames.
    ScriptedContainer& OpenKind(int kind, int frames = 100, int interfaceType = IT_IEEE1394) {
        scripted::Camera(1).Property(CP_DEVICE_TYPE, kind).Property(CP_MAX_FRAME, frames);
        ScriptedContainer& r = Open(interfaceType);
        CAMERA_PARAMS& p = r.Camera().Params();
        CAMERA_PARAMS_EX& x = r.Camera().ParamsEx();
        p.HaveTRVA = p.HaveIRIG = p.EnableTRVA = p.EnableIRIG = 1;
        x.HaveTRVA = x.HaveIRIG = x.EnableTRVA = x.EnableIRIG = 1;
        scripted::ClearCalls();
        return r;
    }
    static std::vector<int> BlockCounts() {
        std::vector<int> counts;
        for (const scripted::Call& c : scripted::CallsOf(DP_TRANSFER_TRVA)) counts.push_back(static_cast<int>(c.b));
        return counts;
    }
};

TEST_F(CameraTrvaTest, WordRecordsDecodeInBothLayouts) {
    for (const int type : {IT_IEEE1394, IT_ETHERNET}) {
        SCOPED_TRACE(type);
        const bool ethernet = type == IT_ETHERNET;
        ScriptedContainer& r = OpenKind(20, 100, type);
        Record rec(ethernet ? 80 : 400);
        for (int k = 0; k < 10; ++k) {
            rec.PutWord(ethernet ? 2 * k : 10 * k, FirstWord());
            rec.PutWord(ethernet ? 2 * k + 1 : 10 * k + 5, SecondWord(0));
        }
        rec.Serve();
        TRVA_PARAMS t{};
        ASSERT_EQ(r.TransferTRVA(4, t), 1);
        for (int k = 0; k < 10; ++k) {
            EXPECT_EQ(t.digital[k], 0x2A);
            EXPECT_FLOAT_EQ(t.analogC[k], -0.1f);
            EXPECT_FLOAT_EQ(t.analogD[k], -1.0f);
            EXPECT_FLOAT_EQ(t.analogA[k], 5.0f);
            EXPECT_FLOAT_EQ(t.analogB[k], 0.0f);
        }
        container_.reset();
        camtest::ReleaseModules();
        scripted::Reset();
    }
}

TEST_F(CameraTrvaTest, LegacyRecordIsReadIntoAWholeRawRecord) {
    ScriptedContainer& r = OpenKind(11);
    // The module writes a full 400-byte record; the legacy sample is in the
    // first six bytes of each slot: high byte 0x47, low 0xFF gives -0.01.
    std::vector<uint8_t> bytes(400, 0);
    for (int k = 0; k < 10; ++k) {
        bytes[6 * k + 2] = CCameraControl::ReverseBits8(0xFF);
        bytes[6 * k + 3] = CCameraControl::ReverseBits8(0x47);
    }
    scripted::Camera(1).FrameData([bytes](int, int, int) { return bytes; });
    TRVA_PARAMS t{};
    ASSERT_EQ(r.TransferTRVA(1, t), 1);
    EXPECT_FLOAT_EQ(t.analogA[0], -0.01f);
    EXPECT_FLOAT_EQ(t.analogC[0], 0.0f);
}

TEST_F(CameraTrvaTest, IrigSecondFiftyNineCarriesIntoTheMinute) {
    ScriptedContainer& r = OpenKind(20);
    Record rec;
    // Groups: g4 = 2, g5 = 0x19 give the second digits 59.
    const uint32_t groups[10] = {0, 0, 0, 0, 2, 0x19, 0, 0, 0, 0};
    for (int k = 0; k < 10; ++k) {
        rec.PutWord(10 * k, FirstWord());
        rec.PutWord(10 * k + 5, SecondWord(groups[k]));
    }
    rec.Serve();
    IRIGLIB_TIMECODE tc{};
    ASSERT_EQ(r.TransferIRIG(3, tc), 1);
    EXPECT_EQ(tc.second, 0);
    EXPECT_EQ(tc.minute, 1);
}

TEST_F(CameraTrvaTest, KindsThirtyThreeAndThirtyFourShiftEveryTimeCodeAlike) {
    for (const int kind : {33, 34}) {
        SCOPED_TRACE(kind);
        ScriptedContainer& r = OpenKind(kind, 20);
        scripted::Camera(1).Property(CP_FRAME_PERIOD, 250).Property(CP_IRIG_OFFSET, 0);
        Record rec;
        for (int k = 0; k < 10; ++k) rec.PutWord(10 * k + 5, 0);
        rec.Serve();
        IRIGLIB_TIMECODE single{};
        ASSERT_EQ(r.TransferIRIG(7, single), 1);
        ASSERT_EQ(r.DownloadTrvaIrigData(0, 9), 1);
        const IRIGLIB_TIMECODE* buffered = r.GetIrigBuffer();
        EXPECT_EQ(single.microseconds, 250);
        for (int f = 0; f <= 9; ++f) {
            EXPECT_EQ(buffered[f].microseconds, 250) << f;
            EXPECT_EQ(buffered[f].second, single.second) << f;
        }
        container_.reset();
        camtest::ReleaseModules();
        scripted::Reset();
    }
}

TEST_F(CameraTrvaTest, BlockSizesAndAFullyFlaggedRange) {
    ScriptedContainer& r = OpenKind(20, 3000);
    Record().Serve();
    ASSERT_EQ(r.DownloadTrvaIrigData(0, 2999), 1);
    EXPECT_EQ(BlockCounts(), (std::vector<int>{2048, 952}));
    FRAME_PARAMS d = r.GetTrvaIrigDownloadedFrame();
    EXPECT_EQ(d.Start, 0);
    EXPECT_EQ(d.End, 2999);
    EXPECT_EQ(d.Total, 3000);

    // Everything is filled: nothing is fetched, the dialog still shows.
    scripted::ClearCalls();
    const int windows = ui_->WindowsCreated();
    ASSERT_EQ(r.DownloadTrvaIrigData(100, 200), 1);
    EXPECT_TRUE(BlockCounts().empty());
    EXPECT_EQ(ui_->WindowsCreated(), windows + 1);
    EXPECT_EQ(r.GetTrvaIrigDownloadedFrame().Start, 100);
    EXPECT_EQ(r.GetTrvaIrigDownloadedFrame().End, 200);
}

TEST_F(CameraTrvaTest, OutOfOrderTriggerModesFetchOneFrameARequest) {
    ScriptedContainer& r = OpenKind(20);
    r.Camera().Params().TriggerMode = TRIGGER_RANDOM_CENTER;
    Record().Serve();
    ASSERT_EQ(r.DownloadTrvaIrigData(0, 4), 1);
    EXPECT_EQ(BlockCounts(), (std::vector<int>{1, 1, 1, 1, 1}));
}

TEST_F(CameraTrvaTest, StoppedCancelledAndFailedDownloadsRecordOnlyFilledFrames) {
    {
        ScriptedContainer& r = OpenKind(20);
        r.Camera().Params().TriggerMode = TRIGGER_RANDOM_MANUAL;
        Record().Serve();
        ui_->PressStopAt(1);
        EXPECT_EQ(r.DownloadTrvaIrigData(0, 9), 1);
        const FRAME_PARAMS d = r.GetTrvaIrigDownloadedFrame();
        EXPECT_EQ(d.Start, 0);
        EXPECT_EQ(d.End, 2);
        EXPECT_EQ(r.GetTrvaLoadedFlags()[3], 0);
    }
    ui_->PressStopAt(-1);
    {
        ScriptedContainer& r = OpenKind(20);
        r.Camera().Params().TriggerMode = TRIGGER_RANDOM_MANUAL;
        Record().Serve();
        ui_->PressCancelAt(1);
        EXPECT_EQ(r.DownloadTrvaIrigData(0, 9), 0);
        EXPECT_EQ(r.GetTrvaIrigDownloadedFrame().End, 2);
    }
    ui_->PressCancelAt(-1);
    {
        // Neither recording on: the first block fails, nothing is recorded.
        ScriptedContainer& r = OpenKind(20);
        r.Camera().ParamsEx().EnableTRVA = r.Camera().ParamsEx().EnableIRIG = 0;
        EXPECT_EQ(r.DownloadTrvaIrigData(0, 9), 0);
        EXPECT_EQ(r.GetTrvaIrigDownloadedFrame().Start, -1);
        EXPECT_EQ(Errors().back(), -6);
    }
    {
        // Frames outside the buffers are refused.
        ScriptedContainer& r = OpenKind(20, 10);
        EXPECT_EQ(r.DownloadTrvaIrigData(5, 10), 0);
        EXPECT_EQ(Errors().back(), -13);
    }
}

TEST_F(CameraTrvaTest, BuffersStartZeroedAndTheExportUnitEndsInItsField) {
    ScriptedContainer& r = OpenKind(20, 10);
    ASSERT_EQ(r.GetTrvaFrameCount(), 10);
    const auto* raw = reinterpret_cast<const uint8_t*>(r.GetTrvaBuffer());
    for (size_t i = 0; i < 10 * sizeof(TRVA_PARAMS); ++i) ASSERT_EQ(raw[i], 0) << i;

    const float factors[4] = {2, 3, 4, 5};
    const float offsets[4] = {1, 1, 1, 1};
    r.SetExportTrvaConversionFactor(1, factors, offsets, "a unit text longer than twenty");
    EXPECT_EQ(std::strlen(r.GetExportTrvaUnit()), 19u);
    EXPECT_FLOAT_EQ(r.GetExportTrvaFactor(3), 5.0f);
    r.ClearConversionFactor();
    EXPECT_STREQ(r.GetExportTrvaUnit(), "V");
    EXPECT_FLOAT_EQ(r.GetExportTrvaFactor(0), 1.0f);
    EXPECT_FLOAT_EQ(r.GetExportTrvaOffset(0), 0.0f);
}

// The exports download the range from the camera first and write what it
// holds; without TRVA on the camera nothing is written.
TEST_F(CameraTrvaTest, ExportsWriteTheCamerasTrvaValues) {
    ScriptedContainer& r = OpenKind(20, 10);
    Record rec;
    for (int k = 0; k < 10; ++k) {
        rec.PutWord(10 * k, FirstWord());
        rec.PutWord(10 * k + 5, SecondWord(0));
    }
    rec.Serve();
    kdx::test::TempFolder out("camera-export");
    const std::string csv = (out.Path() / "cam").string();
    ASSERT_EQ(r.ExportTrvaIrigData(csv.c_str(), 2, 3, 0x01 | 0x04 | 0x20, 0), 1);
    std::ifstream in(csv + ".csv", std::ios::binary);
    const std::string text(std::istreambuf_iterator<char>(in), {});
    EXPECT_NE(text.find("#SaveStep,,1\r\n"), std::string::npos);
    EXPECT_NE(text.find("DataNo,FrameNo,SampleNo,Digital,AnalogA,AnalogD\r\n"), std::string::npos);
    EXPECT_NE(text.find(",0x2A,5.000000,-1.000000\r\n"), std::string::npos);
    EXPECT_NE(text.find("\r\n19,"), std::string::npos);  // two frames of ten samples

    const std::string iso = (out.Path() / "cam.iso").string();
    ASSERT_EQ(r.ExportTrvaIsoTypeData(iso.c_str(), 2, 2, 0x01), 1);
    std::ifstream a((out.Path() / "cam.002").string(), std::ios::binary);
    const std::string analog(std::istreambuf_iterator<char>(a), {});
    EXPECT_NE(analog.find("/Comment(Sloap 1.000000 Intercept 0.000000)\r\n"), std::string::npos);
    EXPECT_NE(analog.find("\r\n5\r\n"), std::string::npos);

    r.Camera().ParamsEx().HaveTRVA = 0;
    EXPECT_EQ(r.ExportTrvaIrigData((out.Path() / "none").c_str(), 0, 1, 0x01, 0), 0);
    EXPECT_EQ(r.GetErrorCode(), ZVC_ERROR_NO_TRVA);
    EXPECT_FALSE(std::filesystem::exists(out.Path() / "none.csv"));
}

}  // namespace
