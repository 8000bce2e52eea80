// A recording for the caption and save tests: TestRecording with its
// header, stored camera metadata, side-data buffers and caption state in
// reach, and a caption letter source of fixed metrics that logs what it
// draws.
#pragma once

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "recording_container/caption_glyphs.h"
#include "recording_container/tests/support/test_recording.h"

namespace zvctest {

// Every character a box 6 pixels wide and 10 high (ascent 8), drawn at
// full coverage in the pass's level. With `valueBoxes` the text pass
// writes each character's own byte instead and the shadow pass nothing,
// so a test can put chosen levels into the block.
class FixedGlyphs : public CaptionGlyphSource {
public:
    struct Drawn {
        std::string text;
        int x, y;
        BYTE level;
    };
    static constexpr int kHeight = 10;
    static constexpr int kWidth = 6;

    explicit FixedGlyphs(bool valueBoxes = false) : valueBoxes_(valueBoxes) {}

    CaptionFontMetrics Metrics() const override { return {kHeight, kWidth, 8}; }
    int TextWidth(std::string_view text) const override { return kWidth * static_cast<int>(text.size()); }
    void Draw(std::string_view text, int x, int y, BYTE level, int left, int top, int right, int bottom,
              CaptionBlockView block) const override {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            drawn_.push_back({std::string(text), x, y, level});
        }
        if (valueBoxes_ && level != 255) return;
        left = std::max(left, 0);
        top = std::max(top, 0);
        right = std::min(right, block.width);
        bottom = std::min(bottom, block.height);
        for (size_t i = 0; i < text.size(); ++i) {
            const BYTE v = valueBoxes_ ? static_cast<BYTE>(text[i]) : level;
            for (int yy = y; yy < y + kHeight; ++yy)
                for (int xx = x + kWidth * static_cast<int>(i); xx < x + kWidth * static_cast<int>(i + 1); ++xx)
                    if (xx >= left && xx < right && yy >= top && yy < bottom)
                        block.pixels[yy * block.stride + xx] = v;
        }
    }
    // The texts drawn in white, in order.
    std::vector<Drawn> Texts() const {
        std::lock_guard<std::mutex> lock(mutex_);
        std::vector<Drawn> out;
        for (const Drawn& d : drawn_)
            if (d.level == 255) out.push_back(d);
        return out;
    }
    std::vector<Drawn> All() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return drawn_;
    }
    void Clear() {
        std::lock_guard<std::mutex> lock(mutex_);
        drawn_.clear();
    }

private:
    bool valueBoxes_;
    mutable std::mutex mutex_;
    mutable std::vector<Drawn> drawn_;
};

class SaveRecording : public TestRecording {
public:
    using TestRecording::TestRecording;

    CAMERAINFOHEADER& Header() { return header_; }
    void UseGlyphs(std::shared_ptr<CaptionGlyphSource> glyphs) { captionGlyphsFixed_ = std::move(glyphs); }
    CAMERA_PARAMS& StoredParams() { return cameraParams_; }
    CAMERA_PARAMS_EX& StoredParamsEx() { return cameraParamsEx_; }
    void SetBayer(int on) { bayerSave_ = on; }
    std::vector<TRVA_PARAMS>& TrvaRecords() { return trvaRecords_; }
    std::vector<IRIGLIB_TIMECODE>& IrigRecords() { return irigRecords_; }
    std::vector<BYTE>& IrigEveryFrame() { return irigEveryFrame_; }
    void SetFrameBeingSaved(int frame) { frameBeingSaved_ = frame; }
    IRIGLIB_TIMECODE& TimeCode() { return irigTime_; }
    struct tm& RecordingTime() { return recordingTime_; }
    int BlockWidth() const { return textBlockWidth_; }
    int BlockHeight() const { return textBlockHeight_; }
    int Rows() const { return textEmbeddingRows_; }
    int Columns() const { return textEmbeddingColumns_; }
    void SetComment(const std::string& text) {
        std::fill(std::begin(header_.commentText), std::end(header_.commentText), '\0');
        text.copy(header_.commentText, sizeof header_.commentText - 1);
    }
};

}  // namespace zvctest
