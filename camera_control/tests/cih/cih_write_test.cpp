// Writing .cih files: exact bytes, each conditional line, data blocks and
// the failures that must leave no broken header behind.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "camera_control/files/cih.h"
#include "driver_api/driver_proc.h"
#include "cih_fixture.h"

namespace {

using CihWrite = CihFolder;

// The whole file is compared, so a changed key, default, blank or line order fails here. Much of
// the layout is irregular and has to stay that way: "Gain Level:" has no blank before its colon
// while its neighbours do, and keys without a value still get a line.
TEST_F(CihWrite, ClearedHeaderHasExactBytes) {
    CAMERAINFOHEADER hdr;
    // Set before the clear on purpose: the "File Format : Tiff" line below can hold only if
    // CihClear leaves this field as it found it.
    hdr.fileFormat = CIH_FORMAT_TIFF;  // kept by CihClear
    ASSERT_EQ(CihClear(&hdr), 1);
    // Date and time are padded differently. Day 4 goes out as "4", while hour 9 and minute 5 go
    // out as "09:05".
    hdr.dateYear = 2026;
    hdr.dateMonth = 12;
    hdr.dateDay = 4;
    hdr.timeHour = 9;
    hdr.timeMinute = 5;

    const std::string expected =
        "#Camera Information Header\r\n"
        "Date : 2026/12/4\r\n"
        "Time : 09:05\r\n"
        "Camera Type : Unknown\r\n"
        "Camera ID : 0\r\n"
        "Scene Name : \r\n"
        "Session Number : 1\r\n"
        "Record Rate(fps) : 30\r\n"
        "Shutter Speed(s) : 1/30\r\n"
        "Trigger Mode : Start\r\n"
        "Gamma Correction : \r\n"
        "Gain Level: \r\n"
        "Color Temperature : \r\n"
        "Color Balance R : \r\n"
        "Color Balance G : \r\n"
        "Color Balance B : \r\n"
        "Original Total Frame : 0\r\n"
        "Total Frame : 0\r\n"
        "Start Frame : 0\r\n"
        "Correct Trigger Frame : 0\r\n"
        "Save Step : 1\r\n"
        "Image Width : 0\r\n"
        "Image Height : 0\r\n"
        "Color Type : Mono\r\n"
        "Color Bit : 8\r\n"
        "File Format : Tiff\r\n"
        "EffectiveBit Depth : 8\r\n"
        "EffectiveBit Side : Higher\r\n"
        "Comment Text : \r\n"
        "Adjust Trigger Point : Off\r\n"
        "Not Use : \r\n"
        "Not Use : \r\n"
        "Not Use : \r\n";
    EXPECT_EQ(SaveText(hdr), expected);
}

// One row of the table test. A null line or absentKey skips that check, and a row may give both,
// as PiezoWithoutTimelapse does.
struct LineCase {
    const char* name;
    // Runs on a header that was just cleared, so a row sets only the fields that differ from the
    // defaults.
    std::function<void(CAMERAINFOHEADER&)> set;
    // May hold several lines joined by CR LF, which also proves their order and that nothing
    // stands between them.
    const char* line;  // a whole line (without CR LF) that must be in the file
    const char* absentKey;  // or a key that must not begin any line
};

class CihWriteLines : public CihFolder, public ::testing::WithParamInterface<LineCase> {};

// Each row clears a header, applies its change, saves it and searches the text. The whole text is
// printed on failure, because a search that finds nothing says little by itself.
TEST_P(CihWriteLines, LineIsWrittenAsExpected) {
    const LineCase& c = GetParam();
    CAMERAINFOHEADER hdr;
    CihClear(&hdr);
    c.set(hdr);
    std::string text = SaveText(hdr);
    if (c.line) {
        // The CR LF on both sides ties the match to a full line, so "Trigger Mode : Random 50" is
        // not satisfied by a line that goes on after the 50. The leading pair also means that the
        // first line of the file cannot be matched this way.
        EXPECT_NE(text.find(std::string("\r\n") + c.line + "\r\n"), std::string::npos) << text;
    }
    if (c.absentKey) {
        // No CR LF follows the key, so it works as a prefix: "AnalogBoard" rules out the Mode,
        // File and Num lines at once.
        EXPECT_EQ(text.find(std::string("\r\n") + c.absentKey), std::string::npos) << text;
    }
}

// Fills the arguments of the random and two-stage modes together, whatever the code. A row then
// shows which of them its mode picks: Center writes none, Random writes 50, RandomM writes 50 and
// 7, and the two-stage modes write 10, 3 and 20.
void Trigger(CAMERAINFOHEADER& h, int code) {
    h.triggerMode = code;
    h.randomFrames = 50;
    h.randomMFrames2 = 7;
    h.twoStageLtoH = 10;
    h.twoStageDelay = 3;
    h.twoStageHtoL = 20;
}

// The lambda at the end turns each row's name into the test name, so names must be unique and made
// of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Rows, CihWriteLines,
    ::testing::Values(
        LineCase{"Center", [](auto& h) { Trigger(h, TRIGGER_CENTER); }, "Trigger Mode : Center", nullptr},
        LineCase{"End", [](auto& h) { Trigger(h, TRIGGER_END); }, "Trigger Mode : End", nullptr},
        LineCase{"Random", [](auto& h) { Trigger(h, TRIGGER_RANDOM); }, "Trigger Mode : Random 50", nullptr},
        LineCase{"RandomR", [](auto& h) { Trigger(h, TRIGGER_RANDOM_RESET); }, "Trigger Mode : RandomR 50", nullptr},
        LineCase{"RandomC", [](auto& h) { Trigger(h, TRIGGER_RANDOM_CENTER); }, "Trigger Mode : RandomC 50", nullptr},
        LineCase{"RandomM", [](auto& h) { Trigger(h, TRIGGER_RANDOM_MANUAL); }, "Trigger Mode : RandomM 50 7",
                 nullptr},
        LineCase{"ManualPosition",
                 [](auto& h) {
                     // The position written is 1000 - 100 + 1 = 901.
                     h.triggerMode = TRIGGER_MANUAL;
                     h.originalTotalFrame = 1000;
                     h.manualFrames = 100;
                 },
                 "Trigger Mode : Manual 901", nullptr},
        LineCase{"ManualAtZero",
                 [](auto& h) {
                     h.triggerMode = TRIGGER_MANUAL;
                     h.originalTotalFrame = 1000;
                     // The same sum would give 1000 - 0 + 1 = 1001, one past the total, so the
                     // expected value stays at 1000.
                     h.manualFrames = 0;
                 },
                 "Trigger Mode : Manual 1000", nullptr},
        LineCase{"TwoStage11", [](auto& h) { Trigger(h, TRIGGER_TWO_STAGE_1_1); },
                 "Trigger Mode : TwoStage1/1 LtoH10(Delay3) HtoL20", nullptr},
        LineCase{"TwoStage18", [](auto& h) { Trigger(h, TRIGGER_TWO_STAGE_1_8); },
                 "Trigger Mode : TwoStage1/8 LtoH10(Delay3) HtoL20", nullptr},
        LineCase{"UnknownTrigger", [](auto& h) { h.triggerMode = 0x9000000; }, nullptr, "Trigger Mode"},
        LineCase{"NoSession", [](auto& h) { h.sessionNumber = 0; }, "Session Number : ", nullptr},
        LineCase{"Gamma", [](auto& h) { h.gammaCorrection = 0.45; }, "Gamma Correction : 0.5", nullptr},
        LineCase{"GainNoBlank", [](auto& h) { h.gainLevel = 5; }, "Gain Level: 5", nullptr},
        LineCase{"BalanceG", [](auto& h) { h.colorBalanceG = 120; }, "Color Balance G : 120", nullptr},
        LineCase{"ColorType", [](auto& h) { h.isColor = true; }, "Color Type : Color", nullptr},
        LineCase{"RawBayerWins",
                 [](auto& h) {
                     // Both flags are set to fix their precedence: raw Bayer is tested ahead of
                     // colour, so the line must not say Color.
                     h.isColor = true;
                     h.isRawBayer = true;
                 },
                 "Color Type : RawBayer", nullptr},
        LineCase{"RawBayerBitPerSample",
                 [](auto& h) {
                     h.isRawBayer = true;
                     // Raw Bayer has one sample per pixel, so the depth written is a third of the
                     // field: 48 / 3 = 16. The next row shows that a plain colour header keeps its
                     // 24.
                     h.colorBit = 48;
                 },
                 "Color Bit : 16", nullptr},
        LineCase{"ColourBitKept",
                 [](auto& h) {
                     h.isColor = true;
                     h.colorBit = 24;
                 },
                 "Color Bit : 24", nullptr},
        LineCase{"Ppm",
                 [](auto& h) {
                     // For PNM the name depends on the depth: 24 bits give Ppm and 1 bit gives
                     // Pbm.
                     h.fileFormat = CIH_FORMAT_PNM;
                     h.colorBit = 24;
                 },
                 "File Format : Ppm", nullptr},
        LineCase{"Pbm",
                 [](auto& h) {
                     h.fileFormat = CIH_FORMAT_PNM;
                     h.colorBit = 1;
                 },
                 "File Format : Pbm", nullptr},
        LineCase{"PnmOtherDepth",
                 [](auto& h) {
                     h.fileFormat = CIH_FORMAT_PNM;
                     // A depth with no PNM name drops the File Format line altogether. That
                     // differs from the unused format number in the next row, which is written as
                     // Unknown.
                     h.colorBit = 16;
                 },
                 nullptr, "File Format"},
        LineCase{"UnusedFormat", [](auto& h) { h.fileFormat = 7; }, "File Format : Unknown", nullptr},
        LineCase{"Raww", [](auto& h) { h.fileFormat = CIH_FORMAT_RAWW; }, "File Format : Raww", nullptr},
        LineCase{"Qtif", [](auto& h) { h.fileFormat = CIH_FORMAT_QTIF; }, "File Format : Qtif", nullptr},
        LineCase{"LowerBits", [](auto& h) { h.effectiveBitSide = 1; }, "EffectiveBit Side : Lower", nullptr},
        LineCase{"OtherSide", [](auto& h) { h.effectiveBitSide = 2; }, nullptr, "EffectiveBit Side"},
        LineCase{"IrigTriggerDate",
                 [](auto& h) {
                     // irigMode decides what is written: this value gives date and time lines,
                     // CIH_IRIG_FILE gives the name of a side file, and CIH_IRIG_EVERY_FRAME puts
                     // a data block into the header. The year is padded to four digits, 999
                     // becoming 0999, but month and day are not padded.
                     h.irigMode = CIH_IRIG_TRIGGER_FRAME;
                     h.irigYear = 999;
                     h.irigMonth = 1;
                     h.irigDay = 2;
                     h.irigDayOfYear = 2;
                 },
                 "IRIG Date : 0999/1/2(DoY 2)", nullptr},
        LineCase{"IrigTriggerTime",
                 [](auto& h) {
                     h.irigMode = CIH_IRIG_TRIGGER_FRAME;
                     h.irigHour = 7;
                     h.irigMinute = 8;
                     h.irigSecond = 9;
                     // Microseconds are padded to six digits, so 42 reads as .000042 and not as
                     // .42.
                     h.irigMicrosecond = 42;
                 },
                 "IRIG Time : 07:08:09.000042", nullptr},
        LineCase{"IrigFile",
                 [](auto& h) {
                     h.irigMode = CIH_IRIG_FILE;
                     SetField(h.irigFileName, "rec.irg");
                 },
                 "IRIG File : rec.irg", nullptr},
        LineCase{"TrvaFile",
                 [](auto& h) {
                     h.trvaMode = CIH_TRVA_FILE;
                     SetField(h.trvaFileName, "rec.trv");
                 },
                 "TRVA File : rec.trv", nullptr},
        LineCase{"AnalogBoard",
                 [](auto& h) {
                     // The file name is left blank, yet its line is still expected between Mode
                     // and Num.
                     h.analogBoardMode = CIH_ANALOG_AD12_16U;
                     h.analogBoardNum = 3;
                 },
                 "AnalogBoard Mode : AD12-16U(PCI)EH\r\nAnalogBoard File : \r\nAnalogBoard Num : 3", nullptr},
        LineCase{"OtherAnalogBoard", [](auto& h) { h.analogBoardMode = 1; }, nullptr, "AnalogBoard"},
        LineCase{"Palette",
                 [](auto& h) {
                     h.paletteMode = CIH_PALETTE_10BIT;
                     SetField(h.paletteFileName, "rec.pal");
                 },
                 "PALETTE Mode : 10Bit\r\nPALETTE File : rec.pal", nullptr},
        LineCase{"ChromaInRange", [](auto& h) { h.chromaMode = 10; }, "Chroma Mode : 10", nullptr},
        LineCase{"ChromaOutOfRange", [](auto& h) { h.chromaMode = 2; }, nullptr, "Chroma Mode"},
        LineCase{"AdjustOn", [](auto& h) { h.adjustTriggerPoint = 1; }, "Adjust Trigger Point : On", nullptr},
        LineCase{"DisplayedNames", [](auto& h) { h.saveFileNamesDisplayed = true; },
                 "Save-File Names : Displayed Frame", nullptr},
        LineCase{"DisplayedNamesNotForAvi",
                 [](auto& h) {
                     // With this flag alone the previous row gets its line. Here the AVI format
                     // must suppress it.
                     h.saveFileNamesDisplayed = true;
                     h.fileFormat = CIH_FORMAT_AVI;
                 },
                 nullptr, "Save-File Names"},
        LineCase{"Events",
                 [](auto& h) {
                     // Markers count from 1 in the file and from 0 in the array, so eventFrames[0]
                     // becomes Event Frame1. Negative frames keep their sign, and the closing "Not
                     // Use" shows that no third marker follows.
                     h.eventMarkerCount = 2;
                     h.eventFrames[0] = -5;
                     h.eventFrames[1] = 17;
                 },
                 "Number Of Event Marker : 2\r\nEvent Frame1 : -5\r\nEvent Frame2 : 17\r\nNot Use : ", nullptr},
        LineCase{"Shutter2", [](auto& h) { h.shutterType2Usec = 250; }, "Shutter Type2(usec) : 250", nullptr},
        LineCase{"EdgeEnhance", [](auto& h) { h.edgeEnhance = 0; }, "Edge Enhance : 0", nullptr},
        LineCase{"GeometricHex", [](auto& h) { h.geometric = 0x1f; }, "Geometric : 1f", nullptr},
        LineCase{"ColorMatrix",
                 [](auto& h) {
                     // Gives -4 to 4 with 100 in place of -1, because an entry of -1 counts as
                     // unset. The other negative numbers are ordinary values. The rows become
                     // -4:-3:-2, 100:0:1 and 2:3:4.
                     for (int i = 0; i < 9; ++i)
                         h.colorMatrix[i] = i - 4 == -1 ? 100 : i - 4;
                 },
                 "Color Matrix R : -4:-3:-2\r\nColor Matrix G : 100:0:1\r\nColor Matrix B : 2:3:4", nullptr},
        LineCase{"ColorMatrixIncomplete",
                 [](auto& h) {
                     for (int& v : h.colorMatrix)
                         v = 1;
                     // A single unset entry out of nine is enough to drop all three matrix lines.
                     h.colorMatrix[8] = -1;
                 },
                 nullptr, "Color Matrix"},
        LineCase{"PiezoWithTimelapse",
                 [](auto& h) {
                     // The numeric lines get 1 to 8 in file order, so two swapped fields would
                     // show up. The two switches do not print their number: one appears as On and
                     // the other decides whether the Timelaps lines are written.
                     h.piezoEnabled = 1;
                     h.piezoSlice = 1;
                     h.piezoRepeat = 2;
                     h.piezoZStroke = 3;
                     h.piezoTimePerCapture = 4;
                     h.piezoAdAutoSetup = 1;
                     h.piezoTimelapse = 1;
                     h.piezoTimelapseInterval = 5;
                     h.piezoTimelapseRepeat = 6;
                     h.piezoTriggerTimes = 7;
                     h.piezoDataDropTimes = 8;
                 },
                 "PIEZO Slice : 1\r\nPIEZO Repeat : 2\r\nPIEZO ZStroke[um] : 3\r\nPIEZO Time / Capture[ms] : 4\r\n"
                 "PIEZO AD AutoSetup : On\r\nPIEZO Timelaps Interval[s] : 5\r\nPIEZO Timelaps Repeat : 6\r\n"
                 "PIEZO Trigger Times : 7\r\nPIEZO DataDrop Times : 8",
                 nullptr},
        LineCase{"PiezoWithoutTimelapse",
                 [](auto& h) {
                     h.piezoEnabled = 1;
                     // Set without piezoTimelapse, so the 5 must not reach the file. The Trigger
                     // Times line then comes straight after AutoSetup.
                     h.piezoTimelapseInterval = 5;
                 },
                 "PIEZO AD AutoSetup : Off\r\nPIEZO Trigger Times : 0", "PIEZO Timelaps"},
        LineCase{"AutoExposure", [](auto& h) { h.autoExposure = 2; }, "Auto Exposure : On\r\nNot Use : ",
                 nullptr}),
    [](const ::testing::TestParamInfo<LineCase>& info) { return std::string(info.param.name); });

// Binary blocks sit in the middle of a text file, each as a key, a count, the raw bytes and a
// closing CR LF. The count is what delimits the data, since the bytes may hold anything.
TEST_F(CihWrite, DataBlocksAreCountThenBytes) {
    CAMERAINFOHEADER hdr;
    CihClear(&hdr);
    hdr.irigMode = CIH_IRIG_EVERY_FRAME;
    hdr.trvaMode = CIH_TRVA_ON_CIH;
    ASSERT_EQ(CihAllocateIRIGBuffer(&hdr, 12), 1);
    ASSERT_EQ(CihAllocateTRVABuffer(&hdr, 80), 1);
    // Bytes 3 and 4 are a CR LF pair inside the data, and byte 0 is zero. Code that ended the
    // block at a line break or at a NUL would lose the rest.
    for (int i = 0; i < 12; ++i)
        hdr.irigData[i] = static_cast<uint8_t>(i == 3 ? '\r' : i == 4 ? '\n' : i * 20);
    for (int i = 0; i < 80; ++i)
        hdr.trvaData[i] = static_cast<uint8_t>(255 - i);
    std::string text = SaveText(hdr);

    // Built from iterator pairs so that the zero byte at the start is kept; a C string constructor
    // would stop there.
    std::string irigBytes(hdr.irigData.begin(), hdr.irigData.end());
    std::string trvaBytes(hdr.trvaData.begin(), hdr.trvaData.end());
    // The data keys have no blank after the colon: the count follows at once. The expected text
    // also fixes the place of both blocks, after Comment Text and before Adjust Trigger Point.
    std::string expected = "Comment Text : \r\n"
                           "IRIG Mode : Every Frame\r\nIRIG Data :" + Count32(12) + irigBytes + "\r\n" +
                           "TRVA Mode : On Cih\r\nTRVA Data :" + Count32(80) + trvaBytes + "\r\n" +
                           "Adjust Trigger Point : Off\r\n";
    EXPECT_NE(text.find(expected), std::string::npos);
}

TEST_F(CihWrite, ShorterBlockLengthWritesOnlyThoseBytes) {
    // A save stopped early records fewer frames than were allocated.
    CAMERAINFOHEADER hdr;
    CihClear(&hdr);
    hdr.trvaMode = CIH_TRVA_ON_CIH;
    ASSERT_EQ(CihAllocateTRVABuffer(&hdr, 240), 1);
    // The count and the bytes written follow this field and not the size of the vector: 160 of the
    // 240 allocated bytes go out.
    hdr.trvaDataLength = 160;
    std::string text = SaveText(hdr);
    // The buffer is not filled in this test, so the 160 zeros also show that allocation clears it.
    // "Adjust" right after the CR LF proves that the remaining 80 bytes were left out.
    EXPECT_NE(text.find("TRVA Data :" + Count32(160) + std::string(160, '\0') + "\r\nAdjust"), std::string::npos);
}

TEST_F(CihWrite, MissingOrInconsistentBlockFailsAndKeepsEarlierFile) {
    const std::string path = PathOf("rec.cih");
    // Real content at the target path exposes a save that opens or truncates the file before it
    // has checked the header.
    WriteAll(path, "earlier header");
    // Four headers that must be refused: each block mode without its block, a length one byte past
    // the block, and a negative length.
    const std::function<void(CAMERAINFOHEADER&)> broken[] = {
        [](auto& h) { h.irigMode = CIH_IRIG_EVERY_FRAME; },
        [](auto& h) { h.trvaMode = CIH_TRVA_ON_CIH; },
        [](auto& h) {
            h.trvaMode = CIH_TRVA_ON_CIH;
            CihAllocateTRVABuffer(&h, 80);
            h.trvaDataLength = 81;  // longer than the block
        },
        [](auto& h) {
            h.irigMode = CIH_IRIG_EVERY_FRAME;
            CihAllocateIRIGBuffer(&h, 12);
            // A negative length has to be caught before it is used as an unsigned size, where it
            // would become huge.
            h.irigDataLength = -1;
        },
    };
    for (const auto& breakIt : broken) {
        // A new header for each case, so that blocks and lengths from one case do not reach the
        // next.
        CAMERAINFOHEADER hdr;
        CihClear(&hdr);
        breakIt(hdr);
        EXPECT_EQ(CihFileSave(path.c_str(), &hdr), 0);
        EXPECT_EQ(ReadAll(path), "earlier header");
    }
    // The one entry allowed is rec.cih itself.
    EXPECT_EQ(Entries().size(), 1u) << "no temporary file may stay behind";
}

TEST_F(CihWrite, RefusesNullRecordAndUnwritablePath) {
    CAMERAINFOHEADER hdr;
    CihClear(&hdr);
    EXPECT_EQ(CihFileSave(PathOf("a.cih").c_str(), nullptr), 0);
    EXPECT_EQ(CihFileSave(nullptr, &hdr), 0);
    // The parent folder does not exist, and the save must fail and not create it.
    EXPECT_EQ(CihFileSave(PathOf("missing/a.cih").c_str(), &hdr), 0);
    EXPECT_EQ(CihFileSave(dir_.c_str(), &hdr), 0) << "a folder is not a file";
    EXPECT_TRUE(Entries().empty());
}

TEST_F(CihWrite, ReplacesAnExistingFile) {
    const std::string path = PathOf("rec.cih");
    // Longer than the cleared header, so a save that wrote over the start without shortening the
    // file would leave '~' at the end. The check has force only while SaveText writes to this same
    // path.
    WriteAll(path, std::string(10000, '~'));
    CAMERAINFOHEADER hdr;
    CihClear(&hdr);
    std::string text = SaveText(hdr);
    EXPECT_EQ(text.rfind("#Camera Information Header\r\n", 0), 0u);
    EXPECT_EQ(text.find('~'), std::string::npos);
}

TEST_F(CihWrite, UnterminatedTextFieldIsBoundedByItsArray) {
    CAMERAINFOHEADER hdr;
    CihClear(&hdr);
    std::memset(hdr.cameraType, 'A', sizeof hdr.cameraType);  // no terminating NUL
    std::memset(hdr.sceneName, 'B', sizeof hdr.sceneName);
    std::string text = SaveText(hdr);
    // Matching up to the next key proves that the text stops after 256 characters and does not run
    // on into the neighbouring field.
    EXPECT_NE(text.find("\r\nCamera Type : " + std::string(256, 'A') + "\r\nCamera ID : 0\r\n"), std::string::npos);
    EXPECT_NE(text.find("\r\nScene Name : " + std::string(256, 'B') + "\r\nSession"), std::string::npos);
}

TEST_F(CihWrite, EventCountAboveTenWritesTen) {
    CAMERAINFOHEADER hdr;
    CihClear(&hdr);
    // Far above the ten entries of eventFrames. The writer has to cap the count before it loops,
    // or it would read past the array.
    hdr.eventMarkerCount = 1000;
    for (int i = 0; i < kCihMaxEventMarkers; ++i)
        hdr.eventFrames[i] = i * 10;
    std::string text = SaveText(hdr);
    EXPECT_NE(text.find("Number Of Event Marker : 10\r\n"), std::string::npos);
    // Marker 10 is array entry 9, hence 9 * 10 = 90. The header's own count line says 10 as well,
    // so count and lines agree.
    EXPECT_NE(text.find("Event Frame10 : 90\r\n"), std::string::npos);
    EXPECT_EQ(text.find("Event Frame11"), std::string::npos);
}

}  // namespace
