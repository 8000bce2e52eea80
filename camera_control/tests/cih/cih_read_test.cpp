// Reading .cih files: round trips through CihFileSave, the value forms and
// empty-value actions of the keys, data blocks and event lists, and files
// that are not headers.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "camera_control/files/cih.h"
#include "driver_api/driver_proc.h"
#include "cih_fixture.h"

namespace {

using CihRead = CihFolder;

// Every field of the record, compared one by one so a failure names it.
void ExpectSameHeader(const CAMERAINFOHEADER& e, const CAMERAINFOHEADER& a) {
// Argument e holds the expected record and a the loaded one. #field puts the member's name in the
// failure message, and EXPECT rather than ASSERT lets the comparison go on, so one run reports
// each field that differs.
#define KDX_SAME(field) EXPECT_EQ(e.field, a.field) << #field
// EXPECT_STREQ compares up to the terminating NUL, so bytes left behind the end of a text in its
// array do not count as a difference.
#define KDX_SAME_TEXT(field) EXPECT_STREQ(e.field, a.field) << #field
    KDX_SAME_TEXT(cameraType);
    KDX_SAME_TEXT(sceneName);
    KDX_SAME_TEXT(commentText);
    KDX_SAME_TEXT(colorTemperature);
    KDX_SAME(cameraId);
    KDX_SAME(sessionNumber);
    KDX_SAME(recordRate);
    KDX_SAME(shutterSpeed);
    KDX_SAME(triggerMode);
    KDX_SAME(fileFormat);
    KDX_SAME(manualFrames);
    KDX_SAME(randomFrames);
    KDX_SAME(randomMFrames2);
    KDX_SAME(twoStageLtoH);
    KDX_SAME(twoStageHtoL);
    KDX_SAME(twoStageDelay);
    KDX_SAME(originalTotalFrame);
    KDX_SAME(totalFrame);
    KDX_SAME(startFrame);
    KDX_SAME(correctTriggerFrame);
    KDX_SAME(saveStep);
    KDX_SAME(saveFileNamesDisplayed);
    KDX_SAME(adjustTriggerPoint);
    // The slots past eventMarkerCount are compared too, so a frame number left behind by an event
    // list that was cut short shows up here.
    for (int i = 0; i < kCihMaxEventMarkers; ++i)
        EXPECT_EQ(e.eventFrames[i], a.eventFrames[i]) << "eventFrames[" << i << "]";
    KDX_SAME(eventMarkerCount);
    KDX_SAME(imageWidth);
    KDX_SAME(imageHeight);
    KDX_SAME(colorBit);
    KDX_SAME(effectiveBitDepth);
    KDX_SAME(effectiveBitSide);
    KDX_SAME(gainLevel);
    KDX_SAME(colorBalanceR);
    KDX_SAME(colorBalanceG);
    KDX_SAME(colorBalanceB);
    // Compared without a tolerance: the text form of the number has to parse back to exactly the
    // value that was saved.
    KDX_SAME(gammaCorrection);
    KDX_SAME(isColor);
    KDX_SAME(isRawBayer);
    KDX_SAME(dateYear);
    KDX_SAME(dateMonth);
    KDX_SAME(dateDay);
    KDX_SAME(timeHour);
    KDX_SAME(timeMinute);
    KDX_SAME(irigYear);
    KDX_SAME(irigMonth);
    KDX_SAME(irigDay);
    KDX_SAME(irigDayOfYear);
    KDX_SAME(irigHour);
    KDX_SAME(irigMinute);
    KDX_SAME(irigSecond);
    KDX_SAME(irigMicrosecond);
    KDX_SAME(irigMode);
    KDX_SAME(irigDataLength);
    KDX_SAME(trvaMode);
    KDX_SAME(trvaDataLength);
    // This compares size and content of the block, while trvaDataLength above is a separate field
    // that has to agree with it.
    KDX_SAME(trvaData);
    KDX_SAME(irigData);
    KDX_SAME_TEXT(irigFileName);
    KDX_SAME_TEXT(trvaFileName);
    KDX_SAME(analogBoardMode);
    KDX_SAME_TEXT(analogBoardFile);
    KDX_SAME(analogBoardNum);
    KDX_SAME(piezoEnabled);
    KDX_SAME(piezoSlice);
    KDX_SAME(piezoZStroke);
    KDX_SAME(piezoRepeat);
    KDX_SAME(piezoTimePerCapture);
    KDX_SAME(piezoTimelapse);
    KDX_SAME(piezoTimelapseInterval);
    KDX_SAME(piezoTimelapseRepeat);
    KDX_SAME(piezoAdAutoSetup);
    KDX_SAME(piezoTriggerTimes);
    KDX_SAME(piezoDataDropTimes);
    KDX_SAME(chromaMode);
    KDX_SAME(paletteMode);
    KDX_SAME_TEXT(paletteFileName);
    KDX_SAME(shutterType2Usec);
    KDX_SAME(edgeEnhance);
    KDX_SAME(geometric);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(e.colorMatrix[i], a.colorMatrix[i]) << "colorMatrix[" << i << "]";
    KDX_SAME(autoExposure);
#undef KDX_SAME
#undef KDX_SAME_TEXT
}

// A header with every field away from its default.
CAMERAINFOHEADER FullHeader() {
    // CihClear gives the fields not set below a known value. A field added to the record needs a
    // non-default value here and a line in ExpectSameHeader, or the round trip cannot notice its
    // loss.
    CAMERAINFOHEADER h;
    CihClear(&h);
    SetField(h.cameraType, "Camera X-1");
    // The text holds the same colon that separates a key from its value, so the value has to be
    // kept whole after the first separator.
    SetField(h.sceneName, "scene: 3");
    SetField(h.commentText, "a comment with trailing blanks  ");
    SetField(h.colorTemperature, "5100K");
    h.cameraId = 77;
    h.sessionNumber = 4;
    h.recordRate = 2000;
    h.shutterSpeed = 4000;
    // The two-stage trigger carries the three values below through the file. With
    // TRIGGER_TWO_STAGE_1_1 they would come back as -1, as a round-trip case further down shows.
    h.triggerMode = TRIGGER_TWO_STAGE_1_4;
    h.twoStageLtoH = 10;
    h.twoStageDelay = 3;
    h.twoStageHtoL = 20;
    h.fileFormat = CIH_FORMAT_PNG;
    h.originalTotalFrame = 5000;
    h.totalFrame = 1200;
    h.startFrame = -100;
    h.correctTriggerFrame = 101;
    h.saveStep = 2;
    h.saveFileNamesDisplayed = true;
    h.adjustTriggerPoint = 1;
    // Three markers of the available slots are used. They include a negative frame and frame 0, so
    // neither may be mistaken for an unused slot or the end of the list.
    h.eventMarkerCount = 3;
    h.eventFrames[0] = -50;
    h.eventFrames[1] = 0;
    h.eventFrames[2] = 900;
    h.imageWidth = 1024;
    h.imageHeight = 512;
    h.colorBit = 24;
    h.isColor = true;
    h.effectiveBitDepth = 10;
    h.effectiveBitSide = 1;
    h.gainLevel = 6;
    h.colorBalanceR = 100;
    // Zero is a real balance value and has to stay distinct from -1, which stands for unknown.
    h.colorBalanceG = 0;
    h.colorBalanceB = 120;
    h.gammaCorrection = 2.2;
    h.dateYear = 2026;
    h.dateMonth = 12;
    h.dateDay = 14;
    h.timeHour = 23;
    h.timeMinute = 59;
    h.irigMode = CIH_IRIG_TRIGGER_FRAME;
    h.irigYear = 2026;
    h.irigMonth = 12;
    h.irigDay = 14;
    // Agrees with the date above: the eleven months before December 2026 have 334 days, and 334 +
    // 14 = 348.
    h.irigDayOfYear = 348;
    h.irigHour = 5;
    h.irigMinute = 6;
    h.irigSecond = 7;
    h.irigMicrosecond = 123456;
    h.trvaMode = CIH_TRVA_FILE;
    SetField(h.trvaFileName, "rec.trv");
    SetField(h.irigFileName, "rec.irg");  // kept across CihClear, not written in mode 1
    h.analogBoardMode = CIH_ANALOG_PCI3525;
    SetField(h.analogBoardFile, "wave.wvd");
    h.analogBoardNum = 1;
    h.piezoEnabled = 1;
    h.piezoSlice = 11;
    h.piezoZStroke = 12;
    h.piezoRepeat = 13;
    h.piezoTimePerCapture = 14;
    h.piezoTimelapse = 1;
    h.piezoTimelapseInterval = 15;
    h.piezoTimelapseRepeat = 16;
    h.piezoAdAutoSetup = 1;
    h.piezoTriggerTimes = 17;
    h.piezoDataDropTimes = 18;
    h.chromaMode = 4;
    h.paletteMode = CIH_PALETTE_16BIT;
    SetField(h.paletteFileName, "rec.pal");
    h.shutterType2Usec = 125;
    h.edgeEnhance = 2;
    // The file holds this value in hex. Written as decimal 18 it would be read back as 0x18, which
    // is 24, so the value tells the two forms apart.
    h.geometric = 0x12;
    // Gives -300, -200, -100, 0 and so on up to 500: negative, zero and positive entries, each
    // different from its neighbours and from the default -1, so swapped or skipped entries are
    // seen.
    for (int i = 0; i < 9; ++i)
        h.colorMatrix[i] = 100 * i - 300;
    h.autoExposure = 1;
    return h;
}

// Saves the full record, loads it into a second one and compares the two after adjusting the
// fields that the file format does not carry unchanged.
TEST_F(CihRead, FullHeaderRoundTrips) {
    CAMERAINFOHEADER saved = FullHeader();
    std::string path = PathOf("rec.cih");
    ASSERT_EQ(CihFileSave(path.c_str(), &saved), 1);
    CAMERAINFOHEADER loaded;
    // The save leaves this name out because the IRIG mode is the trigger-frame one. Without the
    // same name in the target record the comparison below would fail on irigFileName.
    SetField(loaded.irigFileName, "rec.irg");  // kept fields come from the caller's record
    ASSERT_EQ(CihFileLoad(path.c_str(), &loaded), 1);

    CAMERAINFOHEADER expected = saved;
    expected.randomFrames = -1;                       // any trigger word resets it
    // With 1200 frames this is 1201. The header has a two-stage trigger, so no manual position is
    // in the file.
    expected.manualFrames = saved.totalFrame + 1;     // no Manual value read
    ExpectSameHeader(expected, loaded);
}

// One save-and-load case. The set function changes a cleared record before it is written, and
// expect changes a copy of that record to what the load is due to return. A case whose values
// survive unchanged passes Nothing as expect.
struct RoundTripCase {
    const char* name;
    std::function<void(CAMERAINFOHEADER&)> set;
    std::function<void(CAMERAINFOHEADER&)> expect;  // adjusts the saved record to what is read back
};

// Joins the temporary-folder fixture with the case parameter, so each case runs as a test of its
// own with its own set-up and tear-down.
class CihRoundTrip : public CihFolder, public ::testing::WithParamInterface<RoundTripCase> {};

// Builds the expected record in two steps: first the changes common to the cases, then those of
// the case itself.
TEST_P(CihRoundTrip, ReadsBackWhatWasWritten) {
    const RoundTripCase& c = GetParam();
    CAMERAINFOHEADER saved;
    CihClear(&saved);
    // The frame count has to be set before c.set and the save, because a manual trigger position
    // is written relative to it.
    saved.totalFrame = 1000;
    saved.originalTotalFrame = 1000;
    c.set(saved);
    std::string path = PathOf("rec.cih");
    ASSERT_EQ(CihFileSave(path.c_str(), &saved), 1);
    CAMERAINFOHEADER loaded;
    ASSERT_EQ(CihFileLoad(path.c_str(), &loaded), 1);
    CAMERAINFOHEADER expected = saved;
    expected.adjustTriggerPoint = 0;  // the default 2 is written as Off
    // For a case without a manual trigger this is 1000 + 1 = 1001.
    expected.manualFrames = saved.totalFrame + 1;
    expected.randomFrames = -1;
    // Has to run after the common adjustments, since the manual and random cases overwrite
    // manualFrames or randomFrames with the value that their trigger word brings back.
    c.expect(expected);
    ExpectSameHeader(expected, loaded);
}

// Converts to the function type of both members, so it can stand for "no change before saving" as
// well as "comes back as saved".
auto Nothing = [](CAMERAINFOHEADER&) {};

// The name of each case becomes part of the test name, so it has to be unique and made of letters
// and digits.
INSTANTIATE_TEST_SUITE_P(
    Differences, CihRoundTrip,
    ::testing::Values(
        RoundTripCase{"Cleared", Nothing, Nothing},
        RoundTripCase{"ManualPositionComesBackFromTheEnd",
                      [](auto& h) {
                          // The saved position 100 becomes 1000 - 100 + 1 = 901 in the file, and
                          // the load gives 1000 - 901 = 99. The expectation is therefore one less
                          // than the saved value and replaces the common 1001.
                          h.triggerMode = TRIGGER_MANUAL;
                          h.manualFrames = 100;  // written as "Manual 901"
                      },
                      [](auto& h) { h.manualFrames = 99; }},
        RoundTripCase{"RandomCount",
                      [](auto& h) {
                          // The trigger word brings its count along, so the expectation puts 64
                          // back in place of the common -1.
                          h.triggerMode = TRIGGER_RANDOM;
                          h.randomFrames = 64;
                      },
                      [](auto& h) { h.randomFrames = 64; }},
        RoundTripCase{"RandomManualPair",
                      [](auto& h) {
                          // Two numbers follow this trigger word. Only randomFrames needs
                          // restoring in the expectation, since the common adjustments leave
                          // randomMFrames2 at the saved 9.
                          h.triggerMode = TRIGGER_RANDOM_MANUAL;
                          h.randomFrames = 64;
                          h.randomMFrames2 = 9;
                      },
                      [](auto& h) { h.randomFrames = 64; }},
        RoundTripCase{"RandomCenter",
                      [](auto& h) {
                          h.triggerMode = TRIGGER_RANDOM_CENTER;
                          h.randomFrames = 8;
                      },
                      [](auto& h) { h.randomFrames = 8; }},
        RoundTripCase{"TwoStageFullRateLosesItsValues",
                      [](auto& h) {
                          // The full-rate form does not carry its three numbers, so they are
                          // expected as -1 although 10, 3 and 20 were set.
                          h.triggerMode = TRIGGER_TWO_STAGE_1_1;
                          h.twoStageLtoH = 10;
                          h.twoStageDelay = 3;
                          h.twoStageHtoL = 20;
                      },
                      [](auto& h) { h.twoStageLtoH = h.twoStageDelay = h.twoStageHtoL = -1; }},
        RoundTripCase{"TwoStageHalfRate",
                      [](auto& h) {
                          // The same three numbers as in the full-rate case, but here they are in
                          // the file and come back, hence no expectation of its own.
                          h.triggerMode = TRIGGER_TWO_STAGE_1_2;
                          h.twoStageLtoH = 10;
                          h.twoStageDelay = 3;
                          h.twoStageHtoL = 20;
                      },
                      Nothing},
        RoundTripCase{"NoSessionNumber", [](auto& h) { h.sessionNumber = 0; },
                      [](auto& h) { h.sessionNumber = -1; }},
        RoundTripCase{"RawBayerDepthPerSample",
                      [](auto& h) {
                          // The saved 48 bits cover three samples per pixel, and the depth comes
                          // back per sample: 48 / 3 = 16. The effective depth of 10 is already per
                          // sample and stays.
                          h.isRawBayer = true;
                          h.colorBit = 48;
                          h.effectiveBitDepth = 10;
                      },
                      [](auto& h) {
                          h.colorBit = 16;
                          // The saved record left the colour flag unset. Reading the raw Bayer
                          // colour word turns on both isColor and isRawBayer.
                          h.isColor = true;
                      }},
        RoundTripCase{"UnknownEffectiveDepthOfColour",
                      [](auto& h) {
                          // An unknown effective depth is filled in from the bit count. For colour
                          // that is a third of it, 24 / 3 = 8; for a mono image it is the whole
                          // count.
                          h.isColor = true;
                          h.colorBit = 24;
                          h.effectiveBitDepth = -1;
                      },
                      [](auto& h) { h.effectiveBitDepth = 8; }},
        RoundTripCase{"UnknownGammaGainAndBalance",
                      [](auto& h) {
                          // Negative values other than -1 do not survive as such: -0.5 and -7 both
                          // come back as the plain "unknown" value, -1.
                          h.gammaCorrection = -0.5;
                          h.colorBalanceR = -7;
                      },
                      [](auto& h) {
                          h.gammaCorrection = -1.0;
                          h.colorBalanceR = -1;
                      }},
        RoundTripCase{"NegativeGeometricFlags", [](auto& h) { h.geometric = -2; }, Nothing},
        RoundTripCase{"IrigSideFile",
                      [](auto& h) {
                          // In this mode the name is written, so it is found again in a record
                          // that was not given it beforehand. The blank inside the name checks
                          // that the value runs to the end of the line.
                          h.irigMode = CIH_IRIG_FILE;
                          SetField(h.irigFileName, "take 1.irg");
                      },
                      Nothing},
        RoundTripCase{"PiezoWithoutTimelapse",
                      [](auto& h) {
                          // The piezo fields that are not set here, the timelapse ones among them,
                          // have to come back at their cleared values.
                          h.piezoEnabled = 1;
                          h.piezoSlice = 4;
                          h.piezoTriggerTimes = 2;
                      },
                      Nothing}),
    [](const ::testing::TestParamInfo<RoundTripCase>& info) { return std::string(info.param.name); });

// One hand-written header body with the return value and the fields it has to give. It covers text
// that CihFileSave would not produce, such as wrong case, empty values and lists that end early.
struct ParseCase {
    const char* name;
    const char* body;  // the lines after "#Camera Information Header\r\n"
    // Loading gives 1 once an entry has been read, and 0 when the first line is followed by
    // nothing that counts as one.
    int result;
    std::function<void(const CAMERAINFOHEADER&)> check;
};

class CihParse : public CihFolder, public ::testing::WithParamInterface<ParseCase> {};

// Puts the valid first line in front of the body, loads the text and hands the record to the
// case's own check.
TEST_P(CihParse, ReadsEntry) {
    const ParseCase& c = GetParam();
    CAMERAINFOHEADER hdr;
    // EXPECT keeps the test going, because the record matters after a result of 0 too: an empty
    // record rate alone gives 0, yet leaves recordRate at -1 and not at the default 30.
    EXPECT_EQ(LoadText(std::string("#Camera Information Header\r\n") + c.body, hdr), c.result);
    c.check(hdr);
}

// The record as it is after a load that found nothing. CihClear leaves some fields alone, so for
// those this holds what a newly made record contains.
CAMERAINFOHEADER Defaults() {
    CAMERAINFOHEADER h;
    CihClear(&h);
    return h;
}

// Some cases show derived values. A key frame at or after the start frame is counted one higher,
// so key 12 with start 10 gives 13, while key 5 with start 10 stays 5. At the end of the file, a
// number without a line end is still read but a text is dropped.
INSTANTIATE_TEST_SUITE_P(
    Keys, CihParse,
    ::testing::Values(
        ParseCase{"GainWithBlank", "Gain Level : 7\r\n", 1, [](auto& h) { EXPECT_EQ(h.gainLevel, 7); }},
        ParseCase{"GainWithoutBlank", "Gain Level: 7\r\n", 1, [](auto& h) { EXPECT_EQ(h.gainLevel, 7); }},
        ParseCase{"ShutterFraction", "Shutter Speed(s) : 1/1000\r\n", 1,
                  [](auto& h) { EXPECT_EQ(h.shutterSpeed, 1000); }},
        ParseCase{"WordsIgnoreCase", "Color Type : RAWBAYER\r\nFile Format : RAWW\r\nEffectiveBit Side : LOWER\r\n", 1,
                  [](auto& h) {
                      // One colour word sets two flags, so code that tests isColor treats raw
                      // Bayer images as colour too.
                      EXPECT_TRUE(h.isColor);
                      EXPECT_TRUE(h.isRawBayer);
                      EXPECT_EQ(h.fileFormat, CIH_FORMAT_RAWW);
                      EXPECT_EQ(h.effectiveBitSide, 1);
                  }},
        ParseCase{"ExactWordsKeepCase", "Auto Exposure : on\r\nIRIG Mode : file\r\nAdjust Trigger Point : ON\r\n", 1,
                  [](auto& h) {
                      // These keys compare their words with case: "on" is not "On" and "file" is
                      // not "File".
                      EXPECT_EQ(h.autoExposure, 0);
                      EXPECT_EQ(h.irigMode, CIH_IRIG_NONE);
                      // The unmatched word still changes the field. It becomes 0, the value for
                      // Off, and does not stay at the default 2.
                      EXPECT_EQ(h.adjustTriggerPoint, 0);
                  }},
        ParseCase{"FileFormatWords", "File Format : Raw\r\nFile Format : pgm\r\nFile Format : gif\r\n", 1,
                  [](auto& h) { EXPECT_EQ(h.fileFormat, CIH_FORMAT_PNM); }},
        ParseCase{"ColorMono", "Color/Mono : Color\r\n", 1, [](auto& h) { EXPECT_TRUE(h.isColor); }},
        ParseCase{"EmptyRecordRateAloneIsNoEntry", "Record Rate(fps) : \r\n", 0,
                  [](auto& h) { EXPECT_EQ(h.recordRate, -1); }},
        ParseCase{"OnlyTheFirstLine", "", 0, [](auto& h) { ExpectSameHeader(Defaults(), h); }},
        ParseCase{"NotUseLinesAreEntries", "Not Use : \r\nNot Use : \r\nNot Use : \r\n", 1,
                  [](auto& h) {
                      // The lines store nothing but count as entries, so the steps after reading
                      // run and derive manualFrames from the frame count. With the first line
                      // alone they do not run and the record equals the plain defaults.
                      CAMERAINFOHEADER d = Defaults();
                      d.manualFrames = d.totalFrame + 1;
                      ExpectSameHeader(d, h);
                  }},
        ParseCase{"EmptyValueActions",
                  "Camera ID : \r\nDate : \r\nTime :\r\nColor Matrix G : \r\nPIEZO Slice : \r\n"
                  "PIEZO Timelaps Interval[s] : \r\nChroma Mode : \r\nAdjust Trigger Point : \r\n"
                  "Correct Trigger Frame : \r\nGeometric : \r\nAnalogBoard Num : \r\nGamma Correction : \r\n"
                  "EffectiveBit Depth : \r\nColor Bit : 24\r\nScene Name : \r\nNot Use : \r\n",
                  1,
                  [](auto& h) {
                      // An empty value is not the same as a missing line: depending on the key it
                      // stores 0, -1 or another fixed value.
                      EXPECT_EQ(h.cameraId, 0);
                      EXPECT_EQ(h.dateYear, -1);
                      EXPECT_EQ(h.dateDay, -1);
                      EXPECT_EQ(h.timeMinute, -1);
                      EXPECT_EQ(h.colorMatrix[3], -1);
                      EXPECT_EQ(h.piezoSlice, -1);
                      // An empty slice count does not switch the piezo fields on.
                      EXPECT_EQ(h.piezoEnabled, 0);
                      EXPECT_EQ(h.piezoTimelapseInterval, -1);
                      EXPECT_EQ(h.chromaMode, 0);
                      EXPECT_EQ(h.adjustTriggerPoint, 0);
                      // The empty value here means frame 1, not 0 or -1.
                      EXPECT_EQ(h.correctTriggerFrame, 1);
                      EXPECT_EQ(h.geometric, 0);
                      EXPECT_EQ(h.analogBoardNum, -1);
                      EXPECT_EQ(h.gammaCorrection, -1.0);
                      // The bit count stands after the empty depth line in this body, so the depth
                      // can only be filled in once later lines have been read.
                      EXPECT_EQ(h.effectiveBitDepth, 24) << "unknown depth of a mono image is its bit count";
                      EXPECT_STREQ(h.sceneName, "");
                  }},
        ParseCase{"KeyFrameAfterStartOne", "Start Frame : 1\r\nKey Frame : 5\r\n", 1,
                  [](auto& h) { EXPECT_EQ(h.correctTriggerFrame, 6); }},
        ParseCase{"KeyFrameInsideRange", "Start Frame : 10\r\nKey Frame : 12\r\n", 1,
                  [](auto& h) { EXPECT_EQ(h.correctTriggerFrame, 13); }},
        ParseCase{"KeyFrameBeforeRange", "Start Frame : 10\r\nKey Frame : 5\r\n", 1,
                  [](auto& h) { EXPECT_EQ(h.correctTriggerFrame, 5); }},
        ParseCase{"CorrectTriggerFrameIsTaken", "Start Frame : 1\r\nCorrect Trigger Frame : 5\r\n", 1,
                  [](auto& h) { EXPECT_EQ(h.correctTriggerFrame, 5); }},
        ParseCase{"LineFeedsOnly", "Record Rate(fps) : 500\nCamera Type : cam 2\n\n\nImage Width : 64\n", 1,
                  [](auto& h) {
                      // Bare line feeds end a line as well as CR LF does, and the empty lines
                      // between two entries are skipped.
                      EXPECT_EQ(h.recordRate, 500);
                      EXPECT_STREQ(h.cameraType, "cam 2");
                      EXPECT_EQ(h.imageWidth, 64);
                  }},
        ParseCase{"MalformedNumberKeepsTheNextLine", "Camera ID : abc\r\nScene Name : s1\r\nSave Step : 3xyz\r\n"
                                                     "Image Height : 48\r\n",
                  1,
                  [](auto& h) {
                      // The unreadable rest of a number line is dropped with that line. If it were
                      // left in the input, it would run into the scene name that follows.
                      EXPECT_EQ(h.cameraId, 0);
                      EXPECT_STREQ(h.sceneName, "s1");
                      // The digits before the first wrong character count, so "3xyz" gives 3.
                      EXPECT_EQ(h.saveStep, 3);
                      EXPECT_EQ(h.imageHeight, 48);
                  }},
        ParseCase{"PartialDateKeepsWhatMatched", "Date : 2026/x/1\r\n", 1,
                  [](auto& h) {
                      // Parsing stops at the x, after the year. Month and day become 0, unlike the
                      // -1 that an empty date gives.
                      EXPECT_EQ(h.dateYear, 2026);
                      EXPECT_EQ(h.dateMonth, 0);
                      EXPECT_EQ(h.dateDay, 0);
                  }},
        ParseCase{"NumberAtEndOfFile", "Camera ID : 3", 1, [](auto& h) { EXPECT_EQ(h.cameraId, 3); }},
        ParseCase{"TextAtEndOfFileIsLost", "Camera ID : 3\r\nScene Name : last", 1,
                  [](auto& h) { EXPECT_STREQ(h.sceneName, ""); }},
        ParseCase{"LongTextKeeps255", "Comment Text : "
                                      "0123456789012345678901234567890123456789012345678901234567890123456789"
                                      "0123456789012345678901234567890123456789012345678901234567890123456789"
                                      "0123456789012345678901234567890123456789012345678901234567890123456789"
                                      "0123456789012345678901234567890123456789012345678901234567890123456789"
                                      "\r\nCamera ID : 8\r\n",
                  1,
                  [](auto& h) {
                      // The text has 280 characters, of which 255 fit beside the terminating NUL.
                      // The other 25 have to be skipped, or they would be taken for the start of
                      // the next line.
                      EXPECT_EQ(std::string(h.commentText).size(), 255u);
                      EXPECT_EQ(h.cameraId, 8);
                  }},
        ParseCase{"UnknownTriggerWord", "Trigger Mode : Sideways 5\r\nTotal Frame : 10\r\n", 1,
                  [](auto& h) {
                      // An unknown word falls back to the start trigger and its number 5 is not
                      // used. The manual position is derived as usual: 10 + 1 = 11.
                      EXPECT_EQ(h.triggerMode, TRIGGER_START);
                      EXPECT_EQ(h.randomFrames, -1);
                      EXPECT_EQ(h.manualFrames, 11);
                  }},
        ParseCase{"TriggerWordIgnoresCase", "Trigger Mode : RANDOMR 16\r\n", 1,
                  [](auto& h) {
                      // The case of the word does not matter, and its trailing R is what selects
                      // the reset form over the plain random one.
                      EXPECT_EQ(h.triggerMode, TRIGGER_RANDOM_RESET);
                      EXPECT_EQ(h.randomFrames, 16);
                  }},
        ParseCase{"IrigTimeMeansTriggerFrame", "IRIG Time : 01:02:03.000004\r\n", 1,
                  [](auto& h) {
                      // No mode line is present; the time entry alone sets the mode. The fraction
                      // has six digits, so .000004 is 4 microseconds.
                      EXPECT_EQ(h.irigMode, CIH_IRIG_TRIGGER_FRAME);
                      EXPECT_EQ(h.irigSecond, 3);
                      EXPECT_EQ(h.irigMicrosecond, 4);
                  }},
        ParseCase{"GeometricIsHex", "Geometric : 1F\r\n", 1, [](auto& h) { EXPECT_EQ(h.geometric, 0x1f); }},
        ParseCase{"EventsAboveTenStopAtTen",
                  "Number Of Event Marker : 12\r\nEvent Frame1 : 1\r\nEvent Frame2 : 2\r\nEvent Frame3 : 3\r\n"
                  "Event Frame4 : 4\r\nEvent Frame5 : 5\r\nEvent Frame6 : 6\r\nEvent Frame7 : 7\r\n"
                  "Event Frame8 : 8\r\nEvent Frame9 : 9\r\nEvent Frame10 : 10\r\nEvent Frame11 : 11\r\n"
                  "Event Frame12 : 12\r\nCamera ID : 4\r\n",
                  1,
                  [](auto& h) {
                      // Twelve events are announced and present, but ten are stored. The last two
                      // are passed over without writing past the array, and reading goes on with
                      // the camera ID.
                      EXPECT_EQ(h.eventMarkerCount, 10);
                      for (int i = 0; i < 10; ++i)
                          EXPECT_EQ(h.eventFrames[i], i + 1);
                      EXPECT_EQ(h.cameraId, 4);
                  }},
        ParseCase{"EventListEndedByAnotherKey",
                  "Number Of Event Marker : 3\r\nEvent Frame1 : 40\r\nCamera ID : 9\r\n", 1,
                  [](auto& h) {
                      // The count is reduced to the events really found. The line that ended the
                      // list is not lost: it is still read as an ordinary entry.
                      EXPECT_EQ(h.eventMarkerCount, 1);
                      EXPECT_EQ(h.eventFrames[0], 40);
                      EXPECT_EQ(h.cameraId, 9);
                  }},
        ParseCase{"EventListEndedByEmptyValue",
                  "Number Of Event Marker : 2\r\nEvent Frame1 : 40\r\nEvent Frame2 : \r\nCamera ID : 9\r\n", 1,
                  [](auto& h) {
                      // The second event has no value, so it ends the list and is not counted. The
                      // next line is read normally.
                      EXPECT_EQ(h.eventMarkerCount, 1);
                      EXPECT_EQ(h.cameraId, 9);
                  }},
        ParseCase{"EventListEndedByEndOfFile", "Number Of Event Marker : 4\r\nEvent Frame1 : 40\r\n", 1,
                  [](auto& h) { EXPECT_EQ(h.eventMarkerCount, 1); }},
        ParseCase{"NegativeEventCount", "Number Of Event Marker : -3\r\nEvent Frame1 : 40\r\n", 1,
                  [](auto& h) {
                      // A negative count is taken as zero, and the event line after it is then
                      // ignored, so the first slot keeps its cleared 0.
                      EXPECT_EQ(h.eventMarkerCount, 0);
                      EXPECT_EQ(h.eventFrames[0], 0);
                  }},
        ParseCase{"EventLineOutsideAList", "Event Frame1 : 40\r\n", 1,
                  [](auto& h) {
                      // Without a count line before it, an event line stores nothing, yet it is an
                      // entry and makes the load return 1.
                      EXPECT_EQ(h.eventMarkerCount, 0);
                      EXPECT_EQ(h.eventFrames[0], 0);
                  }}),
    [](const ::testing::TestParamInfo<ParseCase>& info) { return std::string(info.param.name); });

// Data blocks are raw bytes amid text lines, so their end has to come from the stored count and
// not from a line end or NUL.
TEST_F(CihRead, DataBlocksComeBackByteForByte) {
    CAMERAINFOHEADER saved;
    CihClear(&saved);
    saved.irigMode = CIH_IRIG_EVERY_FRAME;
    saved.trvaMode = CIH_TRVA_ON_CIH;
    // These two are set so that the file has entries behind the blocks. They would be misread if
    // the reader left a block at the wrong position.
    saved.adjustTriggerPoint = 1;
    saved.autoExposure = 1;
    // Both blocks hold two frames: 24 = 2 * 12 bytes and 160 = 2 * 80 bytes.
    ASSERT_EQ(CihAllocateIRIGBuffer(&saved, 24), 1);
    ASSERT_EQ(CihAllocateTRVABuffer(&saved, 160), 1);
    // Bytes that look like text structure: colons, line ends, NULs.
    const std::string tricky("\r\n:Camera ID : 5\r\n\0\xff", 20);
    // The explicit length 20 keeps the NUL and the byte after it in the pattern. The block is
    // longer than the pattern, so its last four bytes start it again: CR, LF, colon and C.
    for (size_t i = 0; i < saved.irigData.size(); ++i)
        saved.irigData[i] = static_cast<uint8_t>(tricky[i % tricky.size()]);
    // Values wrap at 256, for instance 37 * 7 + 1 = 260 is stored as 4. No value repeats within
    // 160 bytes, so lost or shifted bytes are noticed.
    for (size_t i = 0; i < saved.trvaData.size(); ++i)
        saved.trvaData[i] = static_cast<uint8_t>(i * 7 + 1);
    std::string path = PathOf("rec.cih");
    ASSERT_EQ(CihFileSave(path.c_str(), &saved), 1);

    CAMERAINFOHEADER loaded;
    ASSERT_EQ(CihFileLoad(path.c_str(), &loaded), 1);
    EXPECT_EQ(loaded.irigMode, CIH_IRIG_EVERY_FRAME);
    EXPECT_EQ(loaded.trvaMode, CIH_TRVA_ON_CIH);
    EXPECT_EQ(loaded.irigDataLength, 24);
    EXPECT_EQ(loaded.trvaDataLength, 160);
    EXPECT_EQ(loaded.irigData, saved.irigData);
    EXPECT_EQ(loaded.trvaData, saved.trvaData);
    // The IRIG block contains the text "Camera ID : 5". A 5 here would mean that block bytes had
    // been parsed as a line.
    EXPECT_EQ(loaded.cameraId, 0);
    EXPECT_EQ(loaded.adjustTriggerPoint, 1) << "lines after the blocks are read normally";
    EXPECT_EQ(loaded.autoExposure, 1);
}

// The body is a std::string and not a char pointer as in ParseCase, because it may contain NUL
// bytes, which would cut a C string short.
struct BlockCase {
    const char* name;
    std::string body;
};

class CihBadBlock : public CihFolder, public ::testing::WithParamInterface<BlockCase> {};

// A block shorter than one frame, or one claiming more bytes than the file
// holds, is not taken: no data, mode 0, and the entries around it survive.
TEST_P(CihBadBlock, IsNotTaken) {
    CAMERAINFOHEADER hdr;
    std::string text = "#Camera Information Header\r\nCamera ID : 5\r\n" + GetParam().body;
    EXPECT_EQ(LoadText(text, hdr), 1);
    EXPECT_EQ(hdr.cameraId, 5);
    // The mode line may already have named a mode. Refusing the block takes it back to 0, so a
    // mode that promises data does not stand beside an empty vector.
    EXPECT_EQ(hdr.irigMode, 0);
    EXPECT_EQ(hdr.trvaMode, 0);
    EXPECT_TRUE(hdr.irigData.empty());
    EXPECT_TRUE(hdr.trvaData.empty());
    EXPECT_EQ(hdr.irigDataLength, 0);
    EXPECT_EQ(hdr.trvaDataLength, 0);
}

// The counts sit at the limits: 79 is one byte below a TRVA frame, 13 is one more than the 12
// bytes that follow, and 0xFFFFFFF0 is -16 as a signed number. The last file stops after a single
// byte of the count.
INSTANTIATE_TEST_SUITE_P(
    Blocks, CihBadBlock,
    ::testing::Values(
        BlockCase{"IrigCountOfEight",
                  "IRIG Mode : Every Frame\r\nIRIG Data :" + Count32(8) + "ABCDEFGH\r\nNot Use : \r\n"},
        BlockCase{"TrvaCountBelowOneFrame",
                  "TRVA Mode : On Cih\r\nTRVA Data :" + Count32(79) + std::string(79, 'T') + "\r\nNot Use : \r\n"},
        BlockCase{"CountBeyondTheFile",
                  "TRVA Mode : On Cih\r\nTRVA Data :" + Count32(0x7FFFFFFF) + std::string(100, 'T') + "\r\n"},
        BlockCase{"CountOneByteShort",
                  "IRIG Mode : Every Frame\r\nIRIG Data :" + Count32(13) + std::string(12, 'I')},
        BlockCase{"NegativeCount", "IRIG Mode : Every Frame\r\nIRIG Data :" + Count32(0xFFFFFFF0u) + "\r\n"},
        BlockCase{"FileEndsInTheCount", "Not Use : \r\nTRVA Data :\x50"}),
    [](const ::testing::TestParamInfo<BlockCase>& info) { return std::string(info.param.name); });

// The counterpart of the block that is one byte short: a count equal to the bytes left is
// accepted, and no line end is needed after the block.
TEST_F(CihRead, BlockFillingTheRestOfTheFileIsTaken) {
    CAMERAINFOHEADER hdr;
    std::string block(12, 'I');
    std::string text = "#Camera Information Header\r\nIRIG Data :" + Count32(12) + block;
    ASSERT_EQ(LoadText(text, hdr), 1);
    // The text has no mode line, so the mode comes from the block itself.
    EXPECT_EQ(hdr.irigMode, CIH_IRIG_EVERY_FRAME);
    EXPECT_EQ(hdr.irigData, std::vector<uint8_t>(block.begin(), block.end()));
}

// The first line decides. The texts have a wrong second word, no leading #, a missing third word,
// no content, and one very long word without a blank.
TEST_F(CihRead, NotAHeaderGivesZeroAndDefaults) {
    const std::string texts[] = {
        "#Camera Info Header\r\nCamera ID : 5\r\n",
        "Camera Information Header\r\nCamera ID : 5\r\n",
        "#Camera Information\r\nCamera ID : 5\r\n",
        "",
        std::string(200000, 'Z'),
    };
    for (const std::string& text : texts) {
        CAMERAINFOHEADER hdr;
        // A value that the load has to wipe: a file that is refused still resets the record
        // instead of leaving the caller's old data in it.
        hdr.cameraId = 99;
        EXPECT_EQ(LoadText(text, hdr), 0);
        ExpectSameHeader(Defaults(), hdr);
    }
    CAMERAINFOHEADER hdr;
    EXPECT_EQ(CihFileLoad(PathOf("absent.cih").c_str(), &hdr), 0);
    // A null record with a missing file gives 0 as well.
    EXPECT_EQ(CihFileLoad(PathOf("absent.cih").c_str(), nullptr), 0);
}

// The three words of the first line are matched by their beginnings, and blanks, tabs or line ends
// may separate them.
TEST_F(CihRead, FirstLineWordsMayBeLongerAndSpreadOut) {
    CAMERAINFOHEADER hdr;
    EXPECT_EQ(LoadText("\r\n  #CameraXYZ\tInformations\n\nHeaders   \r\nCamera ID : 5\n", hdr), 1);
    EXPECT_EQ(hdr.cameraId, 5);
    // The thousand extra letters belong to the third word and have to be consumed with it, or the
    // entry behind them would not be found. The new value 6 shows that the second load did not
    // keep the 5.
    EXPECT_EQ(LoadText("#Camera Information Header" + std::string(1000, 'r') + "\r\nCamera ID : 6\r\n", hdr), 1);
    EXPECT_EQ(hdr.cameraId, 6);
}

// Loads a header that mentions none of the fields set here, so what remains afterwards shows what
// the load itself keeps or resets.
TEST_F(CihRead, LoadKeepsTheKeptFieldsButEmptiesThePaletteName) {
    CAMERAINFOHEADER hdr;
    hdr.fileFormat = CIH_FORMAT_AVI;
    hdr.chromaMode = 5;
    hdr.paletteMode = CIH_PALETTE_8BIT;
    hdr.analogBoardNum = 2;
    SetField(hdr.paletteFileName, "old.pal");
    SetField(hdr.trvaFileName, "old.trv");
    hdr.sessionNumber = 9;
    ASSERT_EQ(CihAllocateTRVABuffer(&hdr, 80), 1);
    ASSERT_EQ(LoadText("#Camera Information Header\r\nCamera ID : 1\r\n", hdr), 1);
    EXPECT_EQ(hdr.fileFormat, CIH_FORMAT_AVI);
    EXPECT_EQ(hdr.chromaMode, 5);
    EXPECT_EQ(hdr.paletteMode, CIH_PALETTE_8BIT);
    EXPECT_EQ(hdr.analogBoardNum, 2);
    EXPECT_STREQ(hdr.trvaFileName, "old.trv");
    // CihClear alone keeps this name, so the load has to empty it in a step of its own.
    EXPECT_STREQ(hdr.paletteFileName, "");
    // Not a kept field: the 9 gives way to the default 1.
    EXPECT_EQ(hdr.sessionNumber, 1);
    // The old block is released although the new file has none, so data of an earlier recording
    // does not appear under the new header.
    EXPECT_TRUE(hdr.trvaData.empty());
    EXPECT_EQ(hdr.trvaDataLength, 0);
}

}  // namespace
