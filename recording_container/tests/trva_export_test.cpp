// TRVA and IRIG export of a file-fed recording: the CSV sheets and the
// ISO-type file set written from a recording opened from its header with
// TRVA and IRIG side files. Files are real and read back as text.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "camera_control/files/side_files.h"
#include "platform/testing/scripted_ui_services.h"
#include "platform/ui_services.h"
#include "recording_container/tests/support/owner_window.h"
#include "recording_container/zvc_data_from_file.h"
#include "tests/support/full_disk.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// Exports take 0-based frame ranges with both ends included, while the FrameNo cells count from 1,
// so frame 1 of these four shows as 2.
constexpr int kExportFrames = 4;

// Reading in binary keeps the CR of each line end, so a bare LF is not taken for a line break and
// ends up inside a line. Text after the last CR LF fails the check below and is left out of the
// result; a missing file reads as empty and gives no lines without failing here.
std::vector<std::string> Lines(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string text(std::istreambuf_iterator<char>(in), {});
    std::vector<std::string> lines;
    size_t from = 0;
    for (size_t at; (at = text.find("\r\n", from)) != std::string::npos; from = at + 2)
        lines.push_back(text.substr(from, at - from));
    EXPECT_EQ(from, text.size()) << "every line ends in CR LF: " << path;
    return lines;
}

// Compares whole lines, so a missing or extra comma makes the search fail; where the line stands
// in the file is not checked.
bool Has(const std::vector<std::string>& lines, const std::string& line) {
    for (const auto& l : lines)
        if (l == line) return true;
    return false;
}

class TrvaExportTest : public ::testing::Test {
protected:
    // Works in the order the load needs: the two side files first, then the header that names
    // them, then the load itself.
    void SetUp() override {
        ASSERT_EQ(r_.Init(owner_.Hwnd(), 0), 1);
        std::vector<TRVA_PARAMS> trva(kExportFrames);
        for (int f = 0; f < kExportFrames; ++f)
            for (int i = 0; i < TRVA_SAMPLES; ++i) {
                // The value tells frame and sample: 13 is frame 1, sample 3. The largest, 39,
                // still fits the six digital bits.
                trva[f].digital[i] = static_cast<uint8_t>(f * 10 + i);
                trva[f].analogA[i] = static_cast<float>(f * 10 + i);
                trva[f].analogB[i] = -1.0f;
            }
        // One sample exactly at the limit and one above it: 999.0 is still converted, to 2 * 999 +
        // 1 = 1999, and 1000.0 is written as "over".
        trva[1].analogA[3] = 999.0f;
        trva[1].analogA[4] = 1000.0f;
        std::vector<IRIGLIB_TIMECODE> irig(kExportFrames);
        for (int f = 0; f < kExportFrames; ++f) {
            irig[f].dayOfYear = 100;
            irig[f].hour = 1;
            irig[f].minute = 2;
            irig[f].second = static_cast<uint8_t>(f);
            irig[f].microseconds = 250;
        }
        ASSERT_EQ(CihTrvaFileSave((dir_.Path() / "rec.trv").c_str(), trva.data(),
                                  static_cast<int>(trva.size() * sizeof(TRVA_PARAMS))), 1);
        ASSERT_EQ(CihIrigFileSave((dir_.Path() / "rec.irg").c_str(), irig.data(),
                                  static_cast<int>(irig.size() * sizeof(IRIGLIB_TIMECODE))), 1);
        CAMERAINFOHEADER h;
        CihClear(&h);
        h.fileFormat = CIH_FORMAT_BMP;
        h.totalFrame = kExportFrames;
        h.recordRate = 1000;
        h.shutterSpeed = 2000;
        h.imageWidth = 64;
        h.imageHeight = 32;
        h.dateYear = 2026;
        h.dateMonth = 12;
        h.dateDay = 14;
        h.trvaMode = CIH_TRVA_FILE;
        std::strcpy(h.trvaFileName, "rec.trv");
        h.irigMode = CIH_IRIG_FILE;
        std::strcpy(h.irigFileName, "rec.irg");
        const std::string cih = (dir_.Path() / "rec.cih").string();
        ASSERT_EQ(CihFileSave(cih.c_str(), &h), 1);
        ASSERT_EQ(r_.LoadCihFile(cih.c_str(), 0), 1);  // frame files are not read here
        ASSERT_EQ(r_.GetEnableTRVA(), 1);
        // Only analog A gets a conversion other than the identity, 2 * v + 1, so the raw 10 of
        // frame 1, sample 0 comes out as 21.
        const float factors[4] = {2.0f, 1.0f, 1.0f, 1.0f};
        const float offsets[4] = {1.0f, 0.0f, 0.0f, 0.0f};
        r_.SetExportTrvaConversionFactor(0, factors, offsets, "mV");
    }
    void TearDown() override { r_.Exit(); }
    std::string Out(const char* name) { return (out_.Path() / name).string(); }

    // Members are destroyed in reverse order, so the recording goes before the window and the UI
    // services it was set up with. TearDown has already called Exit by then, while everything is
    // still alive.
    std::shared_ptr<kdx::testing::ScriptedUiServices> ui_ = std::make_shared<kdx::testing::ScriptedUiServices>();
    kdx::ScopedUiServices installed_{ui_};
    zvctest::OwnerWindow owner_;
    CZvcDataFromFile r_;
    kdx::test::TempFolder dir_{"trva-export"};
    kdx::test::TempFolder out_{"trva-export-out"};
};

TEST_F(TrvaExportTest, CsvNamesHeaderAndIrigAlone) {
    ASSERT_EQ(r_.ExportTrvaIrigData(Out("run").c_str(), 0, 1, TRVA_CHANNEL_IRIG, TRVA_SHEET_A), 1);
    const auto lines = Lines(Out("run.csv"));
    ASSERT_GT(lines.size(), 20u);
    EXPECT_EQ(lines[0], "#TALVERN TRVA DATA");
    EXPECT_EQ(lines[1], "#SheetType,,A");
    EXPECT_EQ(lines[2], "#Date,,2026/12/14");
    EXPECT_TRUE(Has(lines, "#FrameRate(fps),,1000"));
    EXPECT_TRUE(Has(lines, "#ShutterSpeed(sec),,1/2000"));
    EXPECT_TRUE(Has(lines, "#TriggerMode,,Start"));
    EXPECT_TRUE(Has(lines, "#NumberOfFrames,,2"));
    // Ten samples a frame at 1000 frames a second; the two frames then give the 20 data rows
    // below.
    EXPECT_TRUE(Has(lines, "#SamplingRate(sps),,10000"));
    EXPECT_TRUE(Has(lines, "#NumberOfDatas,,20"));
    EXPECT_TRUE(Has(lines, "#Sloap"));
    EXPECT_TRUE(Has(lines, "#Interval"));
    EXPECT_TRUE(Has(lines, "DataNo,FrameNo,SampleNo,IRIG_Doy,IRIG_Hour,IRIG_Minute,IRIG_Second"));
    // Row 19 is the last of 2 * 10: frame 1 shown as 2, sample 9, day 100, 1:02. The blank before
    // 1.000250 comes from padding the seconds to two characters.
    EXPECT_EQ(lines.back(), "19,2,9,100,1,2, 1.000250");
    // A name ending in .CSV is kept as it is.
    ASSERT_EQ(r_.ExportTrvaIrigData(Out("upper.CSV").c_str(), 0, 0, TRVA_CHANNEL_IRIG, TRVA_SHEET_A), 1);
    EXPECT_TRUE(fs::exists(Out("upper.CSV")));
    EXPECT_FALSE(fs::exists(Out("upper.CSV.csv")));
}

TEST_F(TrvaExportTest, CsvValuesOverAndOneFrame) {
    ASSERT_EQ(r_.ExportTrvaIrigData(Out("one.csv").c_str(), 1, 1, TRVA_CHANNEL_ANALOG_A | TRVA_CHANNEL_DIGITAL,
                                    TRVA_SHEET_A), 1);
    const auto lines = Lines(Out("one.csv"));
    EXPECT_TRUE(Has(lines, "#NumberOfDatas,,10"));
    EXPECT_TRUE(Has(lines, "#Sloap,,,,2.000000"));  // above the AnalogA column
    EXPECT_TRUE(Has(lines, "#Interval,,,,1.000000"));
    EXPECT_TRUE(Has(lines, "DataNo,FrameNo,SampleNo,Digital,AnalogA"));
    EXPECT_TRUE(Has(lines, "3,2,3,0xD,1999.000000"));  // 999.0 converted
    EXPECT_TRUE(Has(lines, "4,2,4,0xE,over"));          // 1000.0
    EXPECT_EQ(lines.back().rfind("9,2,9,", 0), 0u);
    // The conversion is back to its defaults after the export.
    EXPECT_FLOAT_EQ(r_.GetExportTrvaFactor(0), 1.0f);
}

TEST_F(TrvaExportTest, CsvPerFrameSheets) {
    ASSERT_EQ(r_.ExportTrvaIrigData(Out("b.csv").c_str(), 0, 1, TRVA_CHANNEL_ANALOG_A | TRVA_CHANNEL_ANALOG_B,
                                    TRVA_SHEET_B), 1);
    auto lines = Lines(Out("b.csv"));
    // A per-frame sheet gives each channel ten columns, so the factor of B stands ten commas after
    // that of A, over the first B column.
    EXPECT_TRUE(Has(lines, "#Sloap,,2.000000,,,,,,,,,,1.000000"));
    EXPECT_TRUE(Has(lines, "#NumberOfDatas,,2"));
    EXPECT_EQ(lines.back().substr(0, 14), "1,2,21.000000,");

    ASSERT_EQ(r_.ExportTrvaIrigData(Out("d.csv").c_str(), 2, 2, TRVA_CHANNEL_DIGITAL, TRVA_SHEET_D), 1);
    lines = Lines(Out("d.csv"));
    std::string header = "DataNo,FrameNo";
    // Sheet D has a column for each input of each sample, 10 * 6 = 60, with input 0 first.
    for (int s = 0; s < 10; ++s)
        for (int b = 0; b < 6; ++b) header += ",Digital" + std::to_string(s) + "-" + std::to_string(b);
    EXPECT_TRUE(Has(lines, header));
    // Sample 0 of frame 2 holds 20 = bits 2 and 4.
    EXPECT_EQ(lines.back().substr(0, 17), "0,3,0,0,1,0,1,0,1");
}

TEST_F(TrvaExportTest, CsvStopDeletesTheFile) {
    ui_->PressStopAt(1);
    // The scripted stop makes the export answer 2, which tells a stop from failure (0) and success
    // (1).
    EXPECT_EQ(r_.ExportTrvaIrigData(Out("stopped").c_str(), 0, 3, TRVA_CHANNEL_ANALOG_A, TRVA_SHEET_A), 2);
    EXPECT_FALSE(fs::exists(Out("stopped.csv")));
    EXPECT_FALSE(ui_->IsWindowShown());
    // An earlier file of the name stays as it was.
    std::ofstream(Out("stopped.csv"), std::ios::binary) << "earlier";
    EXPECT_EQ(r_.ExportTrvaIrigData(Out("stopped").c_str(), 0, 3, TRVA_CHANNEL_ANALOG_A, TRVA_SHEET_A), 2);
    std::ifstream in(Out("stopped.csv"), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "earlier");
    // The one entry is the earlier file, so the stopped export left no file of its own under any
    // other name.
    EXPECT_EQ(std::distance(fs::directory_iterator(out_.Path()), fs::directory_iterator()), 1);
}

// The set numbers its files in order: .001 for the test file, .002 for analog A, .003 to .008 for
// the six digital inputs. The .ISO index lists the seven channels after fourteen fixed lines, the
// last of which is the channel count.
TEST_F(TrvaExportTest, IsoSetOfAnalogAAndDigital) {
    ASSERT_EQ(r_.ExportTrvaIsoTypeData(Out("run1.ISO").c_str(), 0, 1, TRVA_CHANNEL_ANALOG_A | TRVA_CHANNEL_DIGITAL), 1);
    for (int i = 1; i <= 8; ++i) {
        char name[24];
        std::snprintf(name, sizeof name, "run1.%03d", i);
        EXPECT_TRUE(fs::exists(Out(name))) << name;
    }
    EXPECT_FALSE(fs::exists(Out("run1.009")));
    const auto index = Lines(Out("run1.ISO"));
    ASSERT_EQ(index.size(), 14u + 7u);
    EXPECT_EQ(index[13], "7");
    EXPECT_EQ(index[14], "run1 Analog-A");
    EXPECT_EQ(index[20], "run1 Digital-5");
    const auto analog = Lines(Out("run1.002"));
    EXPECT_EQ(analog[2], "/run1 Analog-A");
    EXPECT_EQ(analog[8], "/0.0001");
    EXPECT_EQ(analog[9], "/mV");
    EXPECT_EQ(analog[10], "/Comment (Sloap 2.000000 Intercept 1.000000)");
    EXPECT_EQ(analog[12], "/20");
    // Thirteen head lines come first, so 13 + k is sample k of the export. Sample 13 is frame 1,
    // sample 3; sample 15 holds raw 15 and gives 31.
    EXPECT_EQ(analog[13 + 13], "1999");
    EXPECT_EQ(analog[13 + 14], "over");  // a line of its own
    EXPECT_EQ(analog[13 + 15], "31");
    const auto digital = Lines(Out("run1.004"));  // input 1
    EXPECT_EQ(digital[2], "/run1 Digital-1");
    EXPECT_EQ(digital[13 + 2], "1");  // 2 has bit 1
    EXPECT_EQ(Lines(Out("run1.001")).size(), 13u + 20u);
}

// On a full disk a CSV sheet and an ISO-type set fail, and the files they
// were to replace keep their content; nothing of the failed export stays.
TEST_F(TrvaExportTest, AFullDiskFailsTheExportAndKeepsTheEarlierFiles) {
    // The callback returns its findings as text instead of asserting inside: an empty string is a
    // pass, and an answer that starts with "skip:" turns into a skipped test.
    const std::string answer = kdx::test::OnFullDisk(out_.Path(), [&](const fs::path& folder,
                                                                      const kdx::test::FillDisk& fill) {
        // What the two exports would replace: the CSV, and a set of the test file, A, B and the
        // index. IRIG adds no channel file to the set.
        const std::vector<std::string> names = {"run.csv", "set.001", "set.002", "set.003", "set.ISO"};
        for (const std::string& name : names) std::ofstream(folder / name, std::ios::binary) << "earlier " << name;
        if (!fill(0)) return std::string("the disk could not be filled");
        std::string wrong;
        const int channels = TRVA_CHANNEL_ANALOG_A | TRVA_CHANNEL_ANALOG_B | TRVA_CHANNEL_IRIG;
        if (r_.ExportTrvaIrigData((folder / "run").c_str(), 0, 3, channels, TRVA_SHEET_A) != 0)
            wrong += "the CSV export answered success; ";
        if (r_.ExportTrvaIsoTypeData((folder / "set.ISO").c_str(), 0, 3, channels) != 0)
            wrong += "the ISO export answered success; ";
        for (const std::string& name : names) {
            std::ifstream in(folder / name, std::ios::binary);
            const std::string text(std::istreambuf_iterator<char>(in), {});
            if (text != "earlier " + name) wrong += name + " holds \"" + text.substr(0, 40) + "\"; ";
        }
        size_t entries = 0;
        // Each comparison adds 0 or 1, so this counts the entries other than .filler; one left
        // over from a failed export makes the count exceed the five names.
        for (const auto& e : fs::directory_iterator(folder)) entries += e.path().filename() != ".filler";
        if (entries != names.size()) wrong += std::to_string(entries) + " files in the folder; ";
        return wrong;
    });
    if (answer.rfind("skip:", 0) == 0) GTEST_SKIP() << answer;
    EXPECT_EQ(answer, "");
}

// IRIG data goes into no channel file, so the set is only the test file and an index whose channel
// count is 0.
TEST_F(TrvaExportTest, IsoIrigAloneListsNoChannelFile) {
    ASSERT_EQ(r_.ExportTrvaIsoTypeData(Out("t.iso").c_str(), 0, 0, TRVA_CHANNEL_IRIG), 1);
    EXPECT_TRUE(fs::exists(Out("t.001")));
    EXPECT_FALSE(fs::exists(Out("t.002")));
    EXPECT_EQ(Lines(Out("t.ISO"))[13], "0");
}

// Mirrors the bit order of a byte: 0x01 becomes 0x80 and 0x03 becomes 0xC0. Applied twice it gives
// the byte back, so it undoes the reversal of the stored form.
uint8_t Reversed(uint8_t b) {
    uint8_t r = 0;
    for (int i = 0; i < 8; ++i) r = static_cast<uint8_t>(r | ((b >> i) & 1) << (7 - i));
    return r;
}

// TRVA data kept inside the header: one 80-byte block a saved frame, ten
// samples of six bit-reversed bytes (digital inputs, then analog A and B as
// 10-bit values with sign and range). A three-frame header whose block
// covers two frames: the third exports zeros.
TEST_F(TrvaExportTest, CsvOfTrvaDataInsideTheHeader) {
    // Zero-filled: the samples use 6 * 10 = 60 of the 80 bytes, and slot[1] is never written, so
    // the rest stays 0.
    std::vector<uint8_t> block(2 * kCihTrvaBytesPerFrame, 0);
    for (int f = 0; f < 2; ++f)
        for (int k = 0; k < TRVA_SAMPLES; ++k) {
            uint8_t* slot = block.data() + f * kCihTrvaBytesPerFrame + 6 * k;
            // For frame 1, sample 3 this is 513, read back as 5.13. The value stays below 1024, so
            // it cannot run into the range bit.
            const unsigned a = (500u + 10u * f + k) | 1u << 14;  // range 1: hundredths
            // The sign bit counts as -1024: 3 - 1024 = -1021, in tenths -102.1, printed as
            // -102.099998 because the value is a float.
            const unsigned b = 3u | 1u << 10;                      // negative, range 0: tenths
            slot[0] = Reversed(static_cast<uint8_t>(f * 10 + k));
            slot[2] = Reversed(static_cast<uint8_t>(a & 0xFF));
            slot[3] = Reversed(static_cast<uint8_t>(a >> 8));
            slot[4] = Reversed(static_cast<uint8_t>(b & 0xFF));
            slot[5] = Reversed(static_cast<uint8_t>(b >> 8));
        }
    CAMERAINFOHEADER h;
    CihClear(&h);
    h.fileFormat = CIH_FORMAT_BMP;
    h.totalFrame = 3;
    h.recordRate = 1000;
    ASSERT_EQ(CihAllocateTRVABuffer(&h, static_cast<int>(block.size())), 1);
    std::memcpy(h.trvaData.data(), block.data(), block.size());
    h.trvaMode = CIH_TRVA_ON_CIH;
    const std::string cih = (dir_.Path() / "inside.cih").string();
    ASSERT_EQ(CihFileSave(cih.c_str(), &h), 1);
    // The header in memory is emptied after saving; what follows can come only from the file.
    CihClear(&h);

    // A second recording, because r_ holds the one with side files. Its conversion was never set,
    // so the values come out unscaled.
    CZvcDataFromFile inside;
    ASSERT_EQ(inside.Init(owner_.Hwnd(), 0), 1);
    ASSERT_EQ(inside.LoadCihFile(cih.c_str(), 0), 1);
    ASSERT_EQ(inside.GetEnableTRVA(), 1);
    ASSERT_EQ(inside.ExportTrvaIrigData(Out("inside.csv").c_str(), 0, 2,
                                        TRVA_CHANNEL_DIGITAL | TRVA_CHANNEL_ANALOG_A | TRVA_CHANNEL_ANALOG_B,
                                        TRVA_SHEET_A), 1);
    const auto lines = Lines(Out("inside.csv"));
    EXPECT_TRUE(Has(lines, "DataNo,FrameNo,SampleNo,Digital,AnalogA,AnalogB"));
    EXPECT_TRUE(Has(lines, "0,1,0,0x0,5.000000,-102.099998"));
    EXPECT_TRUE(Has(lines, "13,2,3,0xD,5.130000,-102.099998"));
    // Three frames give rows 0 to 29; the block ends after frame 1, so frame 2 is zeros.
    EXPECT_EQ(lines.back(), "29,3,9,0x0,0.000000,0.000000");

    ASSERT_EQ(inside.ExportTrvaIsoTypeData(Out("inside.ISO").c_str(), 1, 1, TRVA_CHANNEL_ANALOG_A), 1);
    const auto analog = Lines(Out("inside.002"));
    ASSERT_EQ(analog.size(), 13u + 10u);
    // The ISO files print with %g, which drops trailing zeros: 5.10 becomes 5.1.
    EXPECT_EQ(analog[13], "5.1");
    EXPECT_EQ(analog.back(), "5.19");
    inside.Exit();
}

TEST_F(TrvaExportTest, WithoutTrvaDataNothingIsWritten) {
    CZvcDataFromFile plain;
    ASSERT_EQ(plain.Init(owner_.Hwnd(), 0), 1);
    const char* names[] = {"/nowhere/a.bmp"};
    ASSERT_EQ(plain.LoadFiles(names, 1, 0, 0), 1);
    EXPECT_EQ(plain.ExportTrvaIrigData(Out("x").c_str(), 0, 0, TRVA_CHANNEL_ANALOG_A, TRVA_SHEET_A), 0);
    EXPECT_EQ(plain.GetErrorCode(), ZVC_ERROR_NO_TRVA);
    EXPECT_EQ(plain.ExportTrvaIsoTypeData(Out("x.iso").c_str(), 0, 0, TRVA_CHANNEL_ANALOG_A), 0);
    // Neither refusal may leave even an empty file behind.
    EXPECT_TRUE(fs::is_empty(out_.Path()));
    plain.Exit();
}

}  // namespace
