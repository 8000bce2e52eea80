// The caption burnt into saved frames: rows and layout with letters of
// fixed size, the lines of the frame being saved, the merge with the
// picture, French labels, the two-stage rate text, and the real font.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "recording_container/caption_block.h"
#include "recording_container/caption_labels.h"
#include "recording_container/tests/support/owner_window.h"
#include "recording_container/tests/support/save_test_recording.h"

namespace {

using zvctest::FixedGlyphs;
using zvctest::OwnerWindow;
using zvctest::SaveRecording;

constexpr uint32_t kTime = 0x1, kIrig = 0x4, kRate = 0x10, kShutter = 0x40, kName = 0x100,
                   kResolution = 0x400, kTrigger = 0x1000, kFrame = 0x4000, kEvent = 0x10000,
                   kPartition = 0x40000, kLogo = 0x100000, kComment = 0x400000;

class CaptionTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(r_.Init(owner_.Hwnd()), 1);
        Frames(64, 32, 8);
        r_.UseGlyphs(glyphs_);
        CAMERAINFOHEADER& h = r_.Header();
        std::strcpy(h.cameraType, "CAM");
        h.recordRate = 500;
        h.shutterSpeed = 1000;
        h.imageWidth = 64;
        h.imageHeight = 32;
        h.triggerMode = 0;
        r_.SetRecordRate(500);
    }
    void TearDown() override {
        SetCaptionTextsEnglish();
        r_.Exit();
    }
    void Frames(int w, int h, int bits) { ASSERT_TRUE(r_.SetFrames(10, w, h, bits, 5)); }
    // Burns the caption of a frame with the given layout; the white texts.
    std::vector<std::string> Burn(int frame, int mode, int position, int columns, uint32_t items) {
        r_.SetTextEmbeddingParams(mode, position, columns, items);
        r_.AllocTextEmbeddingBuffer(0, 0, 0);
        EXPECT_EQ(r_.SetDisplayImageData(frame), 1);
        glyphs_->Clear();
        EXPECT_EQ(r_.SetSaveImageTextEmbedding(frame, 1), 1);
        std::vector<std::string> texts;
        for (const auto& d : glyphs_->Texts()) texts.push_back(d.text);
        return texts;
    }
    // Output pixel (x, y), y counted from the top.
    BYTE Out(int x, int y, int channel = 0) {
        const BITMAPINFOHEADER& h = r_.GetTextEmbeddingBmpInfo()->bmiHeader;
        const size_t stride = static_cast<size_t>(CImageData::RowBytes(h.biWidth, h.biBitCount));
        return r_.GetTextEmbeddingBuffer()[(h.biHeight - 1 - y) * stride + x * (h.biBitCount / 8) + channel];
    }

    OwnerWindow owner_;
    SaveRecording r_;
    std::shared_ptr<FixedGlyphs> glyphs_ = std::make_shared<FixedGlyphs>();
};

TEST_F(CaptionTest, CommentTakesOneRowPerTwentyBytes) {
    const struct {
        int length;
        int rows;
    } cases[] = {{20, 1}, {21, 2}, {0, 0}, {40, 2}, {41, 3}};
    for (const auto& c : cases) {
        r_.SetComment(std::string(static_cast<size_t>(c.length), 'c'));
        r_.SetTextEmbeddingItems(kComment);
        EXPECT_EQ(r_.GetTextEmbeddingNumberOfSelectedItems(), c.rows) << c.length;
        r_.SetTextEmbeddingItems(kComment | kRate | kTime);
        EXPECT_EQ(r_.GetTextEmbeddingNumberOfSelectedItems(), c.rows + 2) << c.length;
    }
}

TEST_F(CaptionTest, SingleColumnLinesInOrderWithSpacingBeforeTheTime) {
    const auto texts = Burn(3, 2, 0, 0, kName | kPartition | kRate | kShutter | kResolution | kTrigger | kFrame | kTime);
    // One partition: no partition line.
    ASSERT_EQ(texts.size(), 7u);
    EXPECT_EQ(texts[0], "CAM");
    EXPECT_EQ(texts[1], "500 fps");
    EXPECT_EQ(texts[2], "1/1000 sec");
    EXPECT_EQ(texts[3], "64 x 32");
    EXPECT_EQ(texts[4], "Start");
    EXPECT_EQ(texts[5], "frame : -2");
    // Before the trigger the time is negative.
    EXPECT_EQ(texts[6].front(), '-');
    EXPECT_EQ(texts[6].substr(texts[6].size() - 3), "sec");
    const auto drawn = glyphs_->All();
    // The camera name one pixel further right, its shadow beside it.
    EXPECT_EQ(drawn[0].x, 3);
    EXPECT_EQ(drawn[0].y, 4);
    EXPECT_EQ(drawn[0].level, kCaptionShadowLevel);
    EXPECT_EQ(drawn[1].x, 2);
    EXPECT_EQ(drawn[1].y, 3);
    const auto white = glyphs_->Texts();
    EXPECT_EQ(white[5].y, 3 + 5 * 11);
    EXPECT_EQ(white[6].y, 3 + 6 * 11 + 6);  // the gap before the time
    // Block and output: 21 letters wide, a row for every item bit (the
    // partition's too).
    EXPECT_EQ(r_.BlockWidth(), 136);
    EXPECT_EQ(r_.BlockHeight(), 92);  // Round4(11 x 8 + 4)
    const BITMAPINFOHEADER& out = r_.GetTextEmbeddingBmpInfo()->bmiHeader;
    EXPECT_EQ(out.biWidth, 64 + 136);
    EXPECT_EQ(out.biHeight, 92);

    EXPECT_EQ(Burn(7, 2, 0, 0, kTime)[0].front(), '+');
}

TEST_F(CaptionTest, LinesOfTriggerModesEventsAndIrig) {
    CAMERAINFOHEADER& h = r_.Header();
    // Manual mode: the trigger line counts from the total, which the header
    // takes as its original total.
    h.triggerMode = 0x4000000;
    h.manualFrames = 3;
    h.originalTotalFrame = 0;
    EXPECT_EQ(Burn(2, 2, 0, 0, kTrigger), std::vector<std::string>{"Manual 8"});
    EXPECT_EQ(r_.Header().originalTotalFrame, 10);
    // An unknown mode draws an empty trigger line.
    h.triggerMode = 0x9000000;
    EXPECT_EQ(Burn(2, 2, 0, 0, kTrigger), std::vector<std::string>{""});
    // Random mode: the sequence number after the time.
    h.triggerMode = 0x3000000;
    h.randomFrames = 2;
    const auto random = Burn(8, 2, 0, 0, kTrigger | kTime);
    EXPECT_EQ(random[0], "Random 2");
    EXPECT_EQ(random[1].substr(random[1].size() - 5), "(2)  ");

    // Event markers: frame = trigger + value - 1 for positive values.
    h.triggerMode = 0;
    h.eventMarkerCount = 2;
    h.eventFrames[0] = 1;
    h.eventFrames[1] = 3;
    EXPECT_EQ(Burn(7, 2, 0, 0, kEvent), std::vector<std::string>{"Event 2"});
    EXPECT_TRUE(Burn(6, 2, 0, 0, kEvent).empty());

    // IRIG every frame: the frame's 12-byte record, within the data held.
    h.irigMode = 2;
    r_.IrigEveryFrame().assign(24, 0);
    const BYTE record[12] = {0x01, 0x02, 0, 13, 0, 14, 0, 15, 0x02, 0x03, 0x00, 0x04};
    std::memcpy(r_.IrigEveryFrame().data() + 12, record, 12);
    r_.TimeCode().year = 2024;
    EXPECT_EQ(Burn(1, 2, 0, 0, kIrig), std::vector<std::string>{"258/13:14:15.515004"});
    EXPECT_EQ(r_.TimeCode().month, 9);  // day 258 of a leap year: 14 September
    EXPECT_EQ(r_.TimeCode().day, 14);
    r_.TimeCode().dayOfYear = 7;
    r_.TimeCode().hour = 1;
    EXPECT_EQ(Burn(5, 2, 0, 0, kIrig), std::vector<std::string>{"007/01:14:15.515004"});
    // IRIG file mode: the frame's record of the IRIG buffer.
    h.irigMode = 3;
    r_.AllocIrigBuffer(10);
    r_.IrigRecords()[4] = IRIGLIB_TIMECODE{2024, 1, 2, {}, 2, 3, 4, 5, 0, 6};
    EXPECT_EQ(Burn(4, 2, 0, 0, kIrig), std::vector<std::string>{"002/03:04:05.000006"});
    h.irigMode = 0;
    EXPECT_TRUE(Burn(4, 2, 0, 0, kIrig).empty());
}

TEST_F(CaptionTest, MultiColumnCellsKeepThePartitionCellAndLowerTheColumnCount) {
    auto texts = Burn(5, 1, 1, 3, kName | kPartition | kRate);
    EXPECT_EQ(texts, (std::vector<std::string>{"CAM", "", "500 fps"}));
    const int cell = (r_.BlockWidth() - 8) / 3;
    const auto white = glyphs_->Texts();
    EXPECT_EQ(white[0].x, 3);  // the camera name one pixel up and left
    EXPECT_EQ(white[0].y, 3);
    EXPECT_EQ(white[2].x, 4 + 2 * cell);
    EXPECT_EQ(white[2].y, 4);

    // The logo takes the first cell and the top rows of the block.
    texts = Burn(5, 1, 0, 2, kName | kRate | kShutter | kLogo);
    EXPECT_EQ(r_.Rows(), 2);
    const auto withLogo = glyphs_->Texts();
    EXPECT_EQ(withLogo[0].x, 4 + (r_.BlockWidth() - 8) / 2 - 1);
    EXPECT_EQ(withLogo[1].y, 4 + FixedGlyphs::kHeight);

    // Fewer items than columns: the column count drops to the items.
    Burn(5, 4, 0, 5, kName | kRate);
    EXPECT_EQ(r_.Columns(), 2);
    EXPECT_EQ(r_.Rows(), 1);
    EXPECT_EQ(r_.BlockWidth(), 2 * 6 * 21 + 8);
    // A column count below 1 counts as 1.
    Burn(5, 4, 0, 0, kName | kRate);
    EXPECT_EQ(r_.Rows(), 2);
}

TEST_F(CaptionTest, InsideASmallerImageTheOutputTakesTheLargerSizeAndTheRestIsBlack) {
    Frames(40, 8, 8);
    Burn(2, 2, 1, 0, kRate);
    const BITMAPINFOHEADER& out = r_.GetTextEmbeddingBmpInfo()->bmiHeader;
    EXPECT_EQ(out.biWidth, 136);
    EXPECT_EQ(out.biHeight, 16);
    // The image at the right, centred in height: image row 2 is output row 6.
    EXPECT_EQ(Out(96 + 4, 4 + 2), 2 + 2);  // frame 2's row 2
    EXPECT_EQ(Out(60, 2), 0);    // neither image nor text: black
    EXPECT_EQ(Out(60, 15), 0);
    // Text white over the block, its shadow shown black.
    EXPECT_EQ(Out(1 + 2, 1 + 4), 255);
}

TEST_F(CaptionTest, PaddedRowsMergeRowByRow) {
    // 30 colour pixels make rows of 90 bytes, stored 92 apart; the output
    // of 166 pixels has rows of 498 bytes stored 500 apart.
    Frames(30, 8, 24);
    Burn(4, 2, 0, 0, kRate);
    const BITMAPINFOHEADER& out = r_.GetTextEmbeddingBmpInfo()->bmiHeader;
    ASSERT_EQ(out.biWidth, 166);
    EXPECT_EQ(out.biSizeImage, 500u * out.biHeight);
    // Every image row lands whole at the right (rows centred in height).
    const int top = (out.biHeight - 8) / 2;
    for (int y = 0; y < 8; ++y) {
        EXPECT_EQ(Out(136, top + y, 0), 4) << y;  // the frame number's first byte
        EXPECT_EQ(Out(136 + 29, top + y, 2), 4 + y) << y;
    }
}

TEST_F(CaptionTest, MergeThresholdsTenAndTwoHundred) {
    auto values = std::make_shared<FixedGlyphs>(true);
    r_.UseGlyphs(values);
    std::strcpy(r_.Header().cameraType, "\x0a\x0b\xc8\xc9");
    Frames(160, 40, 24);
    // Inside: 10 leaves the image, 11 and 200 black, 201 white.
    Burn(3, 2, 1, 0, kName);
    const int y = 1 + 5;
    const BYTE image = static_cast<BYTE>(3 + y);  // frame 3's row y (image and output tops meet)
    EXPECT_EQ(Out(1 + 4, y), image);
    EXPECT_EQ(Out(1 + 10, y, 2), 0);
    EXPECT_EQ(Out(1 + 16, y, 1), 0);
    EXPECT_EQ(Out(1 + 22, y, 0), 255);
    EXPECT_EQ(Out(1 + 22, y, 2), 255);
    // Outside (the block beside the image): only above 200 is white.
    Burn(3, 2, 0, 0, kName);
    EXPECT_EQ(Out(1 + 4, y), 0);
    EXPECT_EQ(Out(1 + 16, y), 0);
    EXPECT_EQ(Out(1 + 22, y), 255);
    EXPECT_EQ(Out(136 + 50, y), image);
}

TEST_F(CaptionTest, FrenchLabelsKeepPartitionAndEventInEnglish) {
    SetCaptionTextsFrench();
    r_.SetPartitions(3, 1);
    CAMERAINFOHEADER& h = r_.Header();
    h.eventMarkerCount = 1;
    h.eventFrames[0] = 1;
    const auto texts = Burn(5, 2, 0, 0, kPartition | kRate | kTrigger | kFrame | kEvent);
    EXPECT_EQ(texts, (std::vector<std::string>{"Partition : 002", "500 i/s", "D\xE9" "but", "image : 1", "Event 1"}));
    h.triggerMode = 0x8000003;
    EXPECT_EQ(Burn(5, 2, 0, 0, kTrigger), std::vector<std::string>{"Double Vitesse 1/8"});
}

TEST_F(CaptionTest, TwoStageRateTextInsideAndOutsideTheFullRateWindow) {
    const struct {
        int32_t mode, low, high;
        int frame, syncIn, cameraRate;
        const char* text;
    } cases[] = {
        {0x8000002, 2, 4, 7, 0, 500, "500 fps (1/1)"},   // T + L <= f < T + M
        {0x8000002, 2, 4, 9, 0, 500, "500 fps (1/4)"},
        {0x8000002, 2, 4, 6, 0, 500, "500 fps (1/4)"},
        {0x8000001, 4, 2, 0, 0, 500, "500 fps (1/1)"},   // L >= M > -1
        {0x8000001, 4, -1, 8, 0, 500, "500 fps (1/2)"},  // before T + L
        {0x8000001, 4, -1, 9, 0, 500, "500 fps (1/1)"},
        {0x8000003, -1, -1, 9, 0, 500, "500 fps (1/8)"},
        {0x8000000, 0, 0, 9, 0, 500, "500 fps (1/1)"},
        {0x8000000, -2, -3, 0, 0, 500, "500 fps (1/1)"},
        {0x8000001, 2, 4, 9, 3, 500, "500 fps (E-Sync) (1/2)"},
        {0x8000001, 2, 4, 7, 4, 500, "500 fps (E-Sync) (1/1)"},
        {0x8000001, 2, 4, 7, 3, 1, "No Sync (E-Sync)"},
    };
    for (const auto& c : cases) {
        CAMERAINFOHEADER& h = r_.Header();
        h.triggerMode = c.mode;
        h.twoStageLtoH = c.low;
        h.twoStageHtoL = c.high;
        r_.StoredParams().ExternalSyncInMode = c.syncIn;
        r_.StoredParams().RecordRate = c.cameraRate;
        r_.SetFrameBeingSaved(c.frame);
        char text[64] = {};
        EXPECT_EQ(r_.SetSaveImageTextTwoStageChar(text), 1);
        EXPECT_STREQ(text, c.text) << c.mode << " " << c.low << " " << c.high << " " << c.frame;
    }
    // The frame-rate line of a two-stage recording is that text.
    r_.StoredParams().ExternalSyncInMode = 0;
    r_.Header().triggerMode = 0x8000002;
    EXPECT_EQ(Burn(7, 2, 0, 0, kRate), std::vector<std::string>{"500 fps (1/1)"});
}

TEST_F(CaptionTest, BurnInNeedsItsBufferAndSixteenBitTextIsFullScale) {
    r_.SetTextEmbeddingParams(2, 0, 0, kRate);
    EXPECT_EQ(r_.SetSaveImageTextEmbedding(0, 1), 0);
    r_.AllocTextEmbeddingBuffer(1, 0, 0);
    EXPECT_EQ(r_.SetSaveImageTextEmbedding(0, 1), 0);  // no 8-bit buffer
    ASSERT_EQ(r_.SetSave16BitImageData(2), 1);
    ASSERT_EQ(r_.SetSaveImage16BitTextEmbedding(2, 1), 1);
    const BITMAPINFOHEADER& h = r_.GetTextEmbeddingBmpInfo()->bmiHeader;
    const uint16_t* out = r_.GetTextEmbedding16BitBuffer();
    const size_t stride = static_cast<size_t>(CImageData::RowBytes(h.biWidth, 8));
    auto at = [&](int x, int y) { return out[(h.biHeight - 1 - y) * stride + x]; };
    // Caption at the left, image at the right.
    EXPECT_EQ(at(1 + 9, 1 + 4), 0xFFFF);
    EXPECT_EQ(at(1 + 9, 1 + 20), 0);
    EXPECT_EQ(at(136 + 10, 5), static_cast<uint16_t>((2 + 5) << 8));
    r_.FreeTextEmbeddingBuffer();
    EXPECT_EQ(r_.GetTextEmbeddingBmpInfo(), nullptr);
}

TEST(CaptionLogo, StaysInsideABlockTooSmallForIt) {
    for (const auto& [width, height] : {std::pair{30, 12}, std::pair{5, 3}, std::pair{200, 40}}) {
        for (const bool multi : {false, true}) {
            // The block sits in a larger buffer whose rest must stay as it was.
            std::vector<BYTE> buffer(static_cast<size_t>(width * height) + 64, 0xEE);
            PlaceCaptionLogo(CaptionBlockView{buffer.data(), width, height, width}, multi);
            for (size_t i = static_cast<size_t>(width * height); i < buffer.size(); ++i)
                ASSERT_EQ(buffer[i], 0xEE) << width << "x" << height;
            if (width == 200) {
                // Lettering and shadow levels are there.
                const int top = multi ? 0 : height - 21;
                int light = 0, shadow = 0;
                for (int y = top; y < top + 20; ++y)
                    for (int x = 4; x < 4 + 82; ++x) {
                        light += buffer[static_cast<size_t>(y * width + x)] == 252;
                        shadow += buffer[static_cast<size_t>(y * width + x)] == 132;
                    }
                EXPECT_GT(light, 20);
                EXPECT_GT(shadow, 5);
            }
        }
    }
}

TEST(CaptionFont, DejaVuLettersWithSmoothedEdges) {
    LOGFONTA font{};
    font.lfHeight = -12;
    font.lfWeight = 400;
    auto sans = MakeFontGlyphSource(font);
    ASSERT_NE(sans, nullptr);
    const CaptionFontMetrics m = sans->Metrics();
    EXPECT_GE(m.height, 12);
    EXPECT_LE(m.height, 18);
    EXPECT_GE(m.aveCharWidth, 4);
    EXPECT_LE(m.aveCharWidth, 10);
    EXPECT_LT(sans->TextWidth("iiii"), sans->TextWidth("MMMM"));

    std::vector<BYTE> pixels(120 * 20, 0);
    const CaptionBlockView block{pixels.data(), 120, 20, 120};
    sans->Draw("frame D\xE9" "but", 2, 2, 255, 2, 2, 120, 20, block);
    int full = 0, between = 0;
    for (BYTE v : pixels) {
        full += v == 255;
        between += v > 0 && v < 255;
    }
    EXPECT_GT(full, 10);
    EXPECT_GT(between, 10);

    font.lfPitchAndFamily = 1;  // fixed pitch
    auto mono = MakeFontGlyphSource(font);
    ASSERT_NE(mono, nullptr);
    EXPECT_EQ(mono->TextWidth("iiii"), mono->TextWidth("MMMM"));

    setenv("KDX_FONT_DIR", "/nonexistent-font-folder", 1);
    EXPECT_EQ(MakeFontGlyphSource(font), nullptr);
    unsetenv("KDX_FONT_DIR");
}

}  // namespace
