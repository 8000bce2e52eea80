// Caption burn-in: the caption settings, the layout arithmetic, the output
// buffers, the caption lines of the frame being saved and their merge with
// the current picture (8/24-bit and 16-bit).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "recording_container/caption_block.h"
#include "recording_container/caption_labels.h"
#include "recording_container/zvc_data.h"

namespace {

// Item bits of the caption.
constexpr uint32_t kItemTime = 0x1;
// Sits on a bit between two row items: the row count steps two bits at a time, so it never counts
// this one. It adds space, not a line.
constexpr uint32_t kItemTimeSpacing = 0x2;
constexpr uint32_t kItemIrig = 0x4;
constexpr uint32_t kItemFrameRate = 0x10;
constexpr uint32_t kItemShutter = 0x40;
constexpr uint32_t kItemCameraName = 0x100;
constexpr uint32_t kItemResolution = 0x400;
constexpr uint32_t kItemTrigger = 0x1000;
constexpr uint32_t kItemFrameNumber = 0x4000;
constexpr uint32_t kItemEvent = 0x10000;
constexpr uint32_t kItemPartition = 0x40000;
// Counts as a row like the text items, yet yields no text line. In the multi-column layout it
// takes cell 0.
constexpr uint32_t kItemLogo = 0x100000;
constexpr uint32_t kItemComment = 0x400000;

constexpr int kCommentRowBytes = 20;

// Rounds up to a multiple of 4: 89 gives 92, and 92 stays 92.
int Round4(int x) { return (x + 3) & ~3; }

bool IsMultiColumn(int mode) { return mode == 1 || mode == 4; }

bool IsTwoStage(int32_t mode) { return mode >= 0x8000000 && mode <= 0x8000003; }

bool IsRandom(int32_t mode) {
    return mode == 0x3000000 || mode == 0x5000000 || mode == 0x6000000 || mode == 0x7000000;
}

// Text beyond 511 characters is cut. The values go through C varargs, so strings must be passed as
// char pointers.
std::string Format(const char* format, auto... values) {
    char text[512];
    std::snprintf(text, sizeof text, format, values...);
    return text;
}

// One caption line, with the item it belongs to.
struct CaptionLine {
    // Exactly one item bit, or 0 for a line that was prepared but has nothing to show.
    uint32_t item;
    std::string text;
};

}  // namespace

// Drops the cached glyph source, so the next CaptionGlyphs call builds one from the new font. The
// sizes of the block and output stay as they are until the layout is computed again.
void CZvcData::SetTextEmbeddingFont(LOGFONTA font) {
    textEmbeddingFont_ = font;
    captionGlyphs_.reset();
}

// Stores the settings only. The block size follows from them in GetTextEmbeddingImageSize, so that
// has to run again before a caption is drawn with new values.
void CZvcData::SetTextEmbeddingParams(int mode, int position, int columns, uint32_t items) {
    textEmbeddingMode_ = mode;
    textEmbeddingPosition_ = position;
    textEmbeddingColumns_ = columns;
    textEmbeddingItems_ = items;
}

// The pointer is good until the next AllocTextEmbeddingBuffer or FreeTextEmbeddingBuffer. Null
// means that no 8-bit-per-sample buffer is held.
unsigned char* CZvcData::GetTextEmbeddingBuffer() {
    return textEmbeddingBuffer_.empty() ? nullptr : textEmbeddingBuffer_.data();
}

uint16_t* CZvcData::GetTextEmbedding16BitBuffer() {
    return textEmbeddingBuffer16_.empty() ? nullptr : textEmbeddingBuffer16_.data();
}

// Null until an allocation has fully succeeded. It describes the enlarged output, not the source
// picture.
BITMAPINFO* CZvcData::GetTextEmbeddingBmpInfo() {
    return reinterpret_cast<BITMAPINFO*>(textEmbeddingBmpInfo_.get());
}

// A fixed source wins over the font. Otherwise the font source is built on first use and kept
// until the font changes; callers check the result for null.
const CaptionGlyphSource* CZvcData::CaptionGlyphs() {
    if (captionGlyphsFixed_) return captionGlyphsFixed_.get();
    if (!captionGlyphs_) captionGlyphs_ = MakeFontGlyphSource(textEmbeddingFont_);
    return captionGlyphs_.get();
}

int CZvcData::GetTextEmbeddingNumberOfSelectedItems() const {
    int rows = 0;
    // Items sit on every second bit, from 0x1 up to 0x400000, hence the shift by two.
    for (uint32_t bit = 0x1; bit <= kItemComment; bit <<= 2)
        if (textEmbeddingItems_ & bit) ++rows;
    if (textEmbeddingItems_ & kItemComment) {
        // Bounded by the field size, because a comment that fills the field may have no
        // terminator.
        const int length = static_cast<int>(strnlen(header_.commentText, kCihTextLength));
        // The comment's own bit counts as one row; it takes ceil(length / 20).
        rows += length / kCommentRowBytes;
        // An exact multiple needs no partial row: 45 bytes give 1 + 2 = 3 rows, 40 bytes give 1 +
        // 2 - 1 = 2, and an empty comment gives 0.
        if (length % kCommentRowBytes == 0) --rows;
    }
    return rows;
}

// Besides the output size this sets the block size and row count that drawing and merging use
// later. Position 0 gives the block its own space, next to the picture in a single column and in
// added height with several columns. In other positions the output grows only if the block is
// larger than the picture.
void CZvcData::GetTextEmbeddingImageSize(int imageWidth, int imageHeight, int& outWidth,
                                         int& outHeight) {
    const CaptionGlyphSource* glyphs = CaptionGlyphs();
    const CaptionFontMetrics m = glyphs ? glyphs->Metrics() : CaptionFontMetrics{};
    const int n = GetTextEmbeddingNumberOfSelectedItems();
    if (!IsMultiColumn(textEmbeddingMode_)) {
        textEmbeddingRows_ = n;
        const int extra = (textEmbeddingItems_ & (kItemTimeSpacing | kItemIrig)) ? 12 : 4;
        // With a font height of 16 and 5 rows, 17 * 5 + 4 = 89 is rounded up to 92.
        textBlockHeight_ = Round4((m.height + 1) * n + extra);
        textBlockWidth_ = Round4(21 * m.aveCharWidth + 8);
        if (textEmbeddingPosition_ == 0) {
            outWidth = imageWidth + textBlockWidth_;
        } else {
            outWidth = std::max(imageWidth, textBlockWidth_);
        }
        outHeight = std::max(imageHeight, textBlockHeight_);
        return;
    }
    // A column count below 1 counts as 1.
    const int columns = std::max(1, textEmbeddingColumns_);
    if (n > columns) {
        // Rounds up, so a partly filled last row counts: 7 items in 3 columns need 3 rows.
        textEmbeddingRows_ = (n + columns - 1) / columns;
    } else {
        // The stored setting itself shrinks to the items in use, because DrawCaptionBlock divides
        // the block width by it. With no items it becomes 0, so its readers raise it to 1 again.
        textEmbeddingColumns_ = n;
        textEmbeddingRows_ = 1;
    }
    // Each cell is 21 average characters wide, plus 8 pixels of margin: 3 columns at a width of 8
    // give 504 + 8 = 512.
    textBlockWidth_ = Round4(std::max(1, textEmbeddingColumns_) * m.aveCharWidth * 21 + 8);
    textBlockHeight_ = Round4((m.height + 1) * textEmbeddingRows_ + 4);
    if (textEmbeddingPosition_ == 0) {
        outHeight = imageHeight + textBlockHeight_;
    } else {
        outHeight = std::max(imageHeight, textBlockHeight_);
    }
    outWidth = std::max(imageWidth, textBlockWidth_);
}

// Copies the header together with the whole 256-entry colour table. Both pointers must therefore
// refer to a full BitmapInfo256; a bare BITMAPINFO is too small.
int CZvcData::BmpInfoCopy(BITMAPINFO* dst, const BITMAPINFO* src) {
    if (!dst || !src) return 0;
    std::memcpy(dst, src, sizeof(BitmapInfo256));
    return 1;
}

void CZvcData::FreeTextEmbeddingBuffer() {
    // Clearing alone keeps the capacity; shrink_to_fit asks for the memory back.
    textEmbeddingBuffer_.clear();
    textEmbeddingBuffer_.shrink_to_fit();
    textEmbeddingBuffer16_.clear();
    textEmbeddingBuffer16_.shrink_to_fit();
    textEmbeddingBmpInfo_.reset();
}

// Releases the old buffers first, so each early return leaves none, and BurnCaption then answers
// 0. At most one of the two buffers exists afterwards.
void CZvcData::AllocTextEmbeddingBuffer(int use16Bit, int width, int height) {
    FreeTextEmbeddingBuffer();
    const BITMAPINFOHEADER& image = bmpInfo_.bmiHeader;
    if (!IsInit() || image.biWidth <= 0 || image.biHeight <= 0) return;
    auto info = std::make_unique<BitmapInfo256>();
    BmpInfoCopy(reinterpret_cast<BITMAPINFO*>(info.get()), reinterpret_cast<const BITMAPINFO*>(&bmpInfo_));
    int outWidth = 0, outHeight = 0;
    // A given size is only rounded up to multiples of 4. The block size is not computed on this
    // path and stays as the last GetTextEmbeddingImageSize call left it.
    if (width > 0) {
        outWidth = Round4(width);
        outHeight = Round4(height);
    } else {
        GetTextEmbeddingImageSize(image.biWidth, image.biHeight, outWidth, outHeight);
    }
    if (outWidth <= 0 || outHeight <= 0) return;
    // Multiplied in 64 bits so that large sizes reach the limit check: 65536 rows of 65536 bytes
    // make 2^32, more than an int can hold.
    const uint64_t bytes = RowBytes(static_cast<uint64_t>(outWidth), image.biBitCount) *
                           static_cast<uint64_t>(outHeight);
    if (bytes == 0 || bytes > static_cast<uint64_t>(kMaxImageBytes)) return;
    info->bmiHeader.biWidth = outWidth;
    info->bmiHeader.biHeight = outHeight;
    info->bmiHeader.biSizeImage = static_cast<DWORD>(bytes);
    try {
        // The count is the same for both depths. In the 16-bit buffer it counts samples, which
        // take two bytes each, while biSizeImage keeps the figure for one byte per sample.
        if (use16Bit)
            textEmbeddingBuffer16_.assign(static_cast<size_t>(bytes), 0);
        else
            textEmbeddingBuffer_.assign(static_cast<size_t>(bytes), 0);
    } catch (const std::bad_alloc&) {
        FreeTextEmbeddingBuffer();
        return;
    }
    // Stored last, so a non-null header means that the pixel buffer was allocated too.
    textEmbeddingBmpInfo_ = std::move(info);
}

// Writes the frame rate line of a two-stage recording; out must have room for 64 characters. The
// text depends on frameBeingSaved_, since the rate changes inside the recording.
int CZvcData::SetSaveImageTextTwoStageChar(char* out) {
    const int32_t mode = header_.triggerMode;
    const char* ratio = mode == 0x8000001 ? "2" : mode == 0x8000002 ? "4" : mode == 0x8000003 ? "8" : "n";
    const char* suffix = "";
    if (cameraParams_.ExternalSyncInMode == 3 || cameraParams_.ExternalSyncInMode == 4) {
        // Here the rate and ratio are left out altogether and only the fixed text is written.
        if (cameraParams_.RecordRate == 1) {
            std::strcpy(out, "No Sync (E-Sync)");
            return 1;
        }
        suffix = " (E-Sync)";
    }
    const int64_t low = header_.twoStageLtoH, high = header_.twoStageHtoL;
    const int64_t trigger = GetInnerTriggerFrame(), f = frameBeingSaved_;
    bool fullRate;
    // Both switch points are relative to the trigger frame, and the end is exclusive. With the
    // trigger at 500, low -100 and high 200, frames 400 to 699 are at the full rate.
    if (low < high) fullRate = trigger + low <= f && f < trigger + high;
    else if (low > 0) fullRate = high != -1 || f >= trigger + low;
    else fullRate = !(low == -1 && high == -1);
    const char* fps = CaptionLabelText(kCaptionFps);
    if (fullRate)
        std::snprintf(out, 64, "%d %s%s (1/1)", header_.recordRate, fps, suffix);
    else
        std::snprintf(out, 64, "%d %s%s (1/%s)", header_.recordRate, fps, suffix, ratio);
    return 1;
}

// Brings irigTime_ up to date for the frame being saved. When the frame has no time code, or the
// mode is another one, irigTime_ keeps its previous value.
void CZvcData::FillCaptionTimeCode() {
    switch (header_.irigMode) {
        case CIH_IRIG_TRIGGER_FRAME:
            irigTime_ = HeaderTriggerTimeCode(header_);
            break;
        case CIH_IRIG_FILE:
            if (frameBeingSaved_ >= 0 && frameBeingSaved_ < GetIrigFrameCount())
                irigTime_ = irigRecords_[static_cast<size_t>(frameBeingSaved_)];
            break;
        case CIH_IRIG_EVERY_FRAME:
            EveryFrameTimeCode(frameBeingSaved_, &irigTime_);
            break;
        default:
            break;
    }
}

// Works in two passes: it first collects the text lines in display order, then places them by
// layout. The pixels must be a zeroed area of textBlockWidth_ by textBlockHeight_ bytes, one byte
// per pixel.
void CZvcData::DrawCaptionBlock(BYTE* pixels, const CaptionGlyphSource& glyphs) {
    const CaptionBlockView block{pixels, textBlockWidth_, textBlockHeight_, textBlockWidth_};
    const int ht = glyphs.Metrics().height;
    const uint32_t items = textEmbeddingItems_;
    const CAMERAINFOHEADER& h = header_;

    // Frame data of the frame being saved.
    FRAME_PARAMS f = GetInnerFrame();
    // The inner frame data belong to the current position, so the saved frame replaces it before
    // the number and time are derived.
    f.Current = frameBeingSaved_;
    const int displayFrame = GetDisplayCurrentFrame(f, 0);
    // The qualified name calls this class's own version even if a subclass overrides it. The
    // result is used as seconds below.
    const double t = CZvcData::GetDisplayCurrentTime(f, 1, 0);
    // The sign is split off so that negative times break down like positive ones: -3725.25 becomes
    // 1 h, 2 min, 5 s and 250000 microseconds, shown as -01:02:05.250000.
    const double magnitude = std::fabs(t);
    const int64_t s = static_cast<int64_t>(magnitude);
    const int hours = static_cast<int>(s / 3600), minutes = static_cast<int>((s / 60) % 60),
              seconds = static_cast<int>(s % 60);
    const int micro = static_cast<int>((magnitude - static_cast<double>(s)) * 1000000.0 + 0.5);
    const char sign = t >= 0 ? '+' : '-';

    const bool multi = IsMultiColumn(textEmbeddingMode_);
    const bool manyPartitions = partitionsOn_ && partitionCount_ > 1;

    // The lines, each with its item.
    std::vector<CaptionLine> lines;
    // The order of these pushes is the order on the picture: top to bottom in one column, left to
    // right and then down in several.
    if (items & kItemCameraName) lines.push_back({kItemCameraName, Format("%s", h.cameraType)});
    if (items & kItemPartition) {
        // Multi-column layouts keep the partition's cell even when empty.
        if (manyPartitions)
            lines.push_back({kItemPartition, Format("%s : %03d", CaptionLabelText(kCaptionPartition),
                                                    currentPartition_ + 1)});
        else if (multi)
            lines.push_back({kItemPartition, ""});
    }
    if (items & kItemFrameRate) {
        if (IsTwoStage(h.triggerMode)) {
            // The size matches the limit SetSaveImageTextTwoStageChar writes within.
            char text[64];
            SetSaveImageTextTwoStageChar(text);
            lines.push_back({kItemFrameRate, text});
        } else {
            lines.push_back({kItemFrameRate, Format("%d %s", h.recordRate, CaptionLabelText(kCaptionFps))});
        }
    }
    if (items & kItemShutter) lines.push_back({kItemShutter, Format("1/%d sec", h.shutterSpeed)});
    if (items & kItemResolution)
        lines.push_back({kItemResolution, Format("%d x %d", h.imageWidth, h.imageHeight)});
    if (items & kItemTrigger) {
        std::string text;  // an unknown trigger mode shows an empty line
        switch (h.triggerMode) {
            case 0: text = CaptionLabelText(kCaptionStart); break;
            case 0x1000000: text = CaptionLabelText(kCaptionCenter); break;
            case 0x2000000: text = CaptionLabelText(kCaptionEnd); break;
            case 0x3000000: text = Format("%s %d", CaptionLabelText(kCaptionRandom), h.randomFrames); break;
            case 0x5000000: text = Format("%s %d", CaptionLabelText(kCaptionRandomReset), h.randomFrames); break;
            case 0x6000000: text = Format("%s %d", CaptionLabelText(kCaptionRandomCenter), h.randomFrames); break;
            case 0x4000000: {
                const int total = GetInnerTotalFrame();
                const int m = h.manualFrames;
                // Positive values count from 1, the others from 0: of 1000 frames, 200 shows 801,
                // while 0 shows 1000.
                text = Format("%s %d", CaptionLabelText(kCaptionManual), m > 0 ? total - m + 1 : total - m);
                // Drawing changes the header here, not just the pixels.
                header_.originalTotalFrame = total;
                break;
            }
            case 0x7000000:
                text = Format("%s %d %d", CaptionLabelText(kCaptionRandomManual), h.randomFrames,
                              h.randomMFrames2);
                break;
            case 0x8000000: text = CaptionLabelText(kCaptionTwoStageNone); break;
            case 0x8000001: text = CaptionLabelText(kCaptionTwoStageHalf); break;
            case 0x8000002: text = CaptionLabelText(kCaptionTwoStageQuarter); break;
            case 0x8000003: text = CaptionLabelText(kCaptionTwoStageEighth); break;
            default: break;
        }
        lines.push_back({kItemTrigger, text});
    }
    if (items & kItemFrameNumber)
        lines.push_back({kItemFrameNumber, Format("%s : %d", CaptionLabelText(kCaptionFrame), displayFrame)});
    if (items & kItemTime) {
        if (IsRandom(h.triggerMode)) {
            // Guards the division against a segment length of 0.
            const int divisor = h.randomFrames == 0 ? 1 : h.randomFrames;
            // Numbers the random segments from 1: with 100 frames each and the trigger at 0, frame
            // 250 is in segment 3.
            const int sequence = (frameBeingSaved_ - GetInnerTriggerFrame()) / divisor + 1;
            lines.push_back({kItemTime, Format("%c%02d:%02d:%02d.%06d(%d)  ", sign, hours, minutes,
                                               seconds, micro, sequence)});
        } else {
            lines.push_back({kItemTime, Format("%c%02d:%02d:%02d.%06dsec", sign, hours, minutes,
                                               seconds, micro)});
        }
    }
    // Held back instead of pushed at once, because its place relative to the event marker depends
    // on the layout. Item 0 means there is no such line.
    CaptionLine irigLine{0, {}};
    if ((items & kItemIrig) && h.irigMode != 0) {
        FillCaptionTimeCode();
        irigLine = {kItemIrig, Format("%03d/%02d:%02d:%02d.%06d", irigTime_.dayOfYear, irigTime_.hour,
                                      irigTime_.minute, irigTime_.second, irigTime_.microseconds)};
    }
    CaptionLine eventLine{0, {}};
    if (items & kItemEvent) {
        // The count comes from the recording header, so it is limited to the size of eventFrames
        // before it is used as a loop bound.
        const int markers = std::clamp(h.eventMarkerCount, 0, kCihMaxEventMarkers);
        for (int i = 0; i < markers; ++i) {
            const int v = h.eventFrames[i];
            // Positive marker positions count from 1 at the trigger: with the trigger at 500,
            // marker 1 is frame 500, marker 2 is 501 and marker -1 is 499. The first marker that
            // matches is shown.
            if (GetInnerTriggerFrame() + v - (v > 0 ? 1 : 0) == frameBeingSaved_) {
                eventLine = {kItemEvent, Format(multi ? " %s %d" : "%s %d", CaptionLabelText(kCaptionEvent), i + 1)};
                break;
            }
        }
    }
    // Single column: IRIG before the event marker; multi-column: after it.
    if (multi) {
        if (eventLine.item) lines.push_back(eventLine);
        if (irigLine.item) lines.push_back(irigLine);
    } else {
        if (irigLine.item) lines.push_back(irigLine);
        if (eventLine.item) lines.push_back(eventLine);
    }
    if (items & kItemComment) {
        const size_t length = strnlen(h.commentText, kCihTextLength);
        // Cuts the comment as the row count expects: 45 bytes make lines of 20, 20 and 5.
        for (size_t at = 0; at < length; at += kCommentRowBytes)
            lines.push_back({kItemComment, std::string(h.commentText + at,
                                                       std::min<size_t>(kCommentRowBytes, length - at))});
    }

    if (!multi) {
        int x = 1, y = 3;
        bool headDrawn = false;
        // Makes sure that the gap is inserted once, before the first line of the lower group.
        bool spaced = false;
        for (const CaptionLine& line : lines) {
            if (!spaced && (line.item == kItemTime || line.item == kItemIrig ||
                            line.item == kItemEvent || line.item == kItemComment)) {
                // A gap after the head lines, before the time.
                spaced = true;
                if ((items & (kItemTime | kItemTimeSpacing)) && headDrawn) y += 6;
            }
            if (line.item == kItemCameraName) {
                DrawCaptionTextAt(glyphs, block, line.text, 2, y, 3, y + 1, block.width, block.height, true);
            } else {
                DrawCaptionText(glyphs, block, line.text, x, y, block.width, block.height,
                                line.item != kItemComment);
            }
            // The frame rate line does not count as a head line, so no gap follows when it stands
            // alone.
            if (line.item != kItemFrameRate) headDrawn = true;
            x = 2;
            y += ht + 1;
        }
    } else {
        const int columns = std::max(1, textEmbeddingColumns_);
        // Takes the 8 margin pixels off again: a width of 512 with 3 columns gives cells of 168.
        const int cellWidth = (block.width - 8) / columns;
        // Leaves the first cell free when the logo is selected.
        int cell = (items & kItemLogo) ? 1 : 0;
        for (const CaptionLine& line : lines) {
            // Cell 4 of 3 columns lands in the second column of the second row.
            const int x = 4 + (cell % columns) * cellWidth;
            const int y = 4 + (cell / columns) * ht;
            if (line.item == kItemCameraName)
                DrawCaptionTextAt(glyphs, block, line.text, x - 1, y - 1, x, y, x + cellWidth, block.height, true);
            else
                DrawCaptionText(glyphs, block, line.text, x, y, x + cellWidth, block.height, true);
            ++cell;
        }
    }
    if (items & kItemLogo) PlaceCaptionLogo(block, multi);
}

// Does the work for both depths; T is the sample type, and deep has to agree with it because it
// selects the buffer that is checked. It answers 1 only after the merge and 0 when a buffer, the
// header or a usable picture is lacking.
template <class T>
int CZvcData::BurnCaption(int frame, int useFrame, bool deep) {
    if (deep ? textEmbeddingBuffer16_.empty() : textEmbeddingBuffer_.empty()) return 0;
    if (!textEmbeddingBmpInfo_) return 0;
    // The number stays set for later calls that pass useFrame as 0, even when this call fails
    // further down.
    if (useFrame) frameBeingSaved_ = frame;
    const T* picture;
    if constexpr (sizeof(T) == 1)
        picture = GetWindowsImage(nullptr, nullptr);
    else
        picture = GetWindows16BitImage(nullptr, nullptr);
    if (!picture) return 0;

    const BITMAPINFOHEADER& in = bmpInfo_.bmiHeader;
    const BITMAPINFOHEADER& out = textEmbeddingBmpInfo_->bmiHeader;
    const int channels = out.biBitCount / 8;
    // The picture must be of the depth and within the size the buffers
    // were made for.
    if (in.biBitCount != out.biBitCount || channels < 1 || in.biWidth <= 0 || in.biHeight <= 0)
        return 0;
    // Counted in samples, as the allocation did, so the comparison with the element count holds
    // for both buffers.
    const uint64_t outStride = RowBytes(static_cast<uint64_t>(out.biWidth), out.biBitCount);
    const size_t held = deep ? textEmbeddingBuffer16_.size() : textEmbeddingBuffer_.size();
    if (outStride * static_cast<uint64_t>(out.biHeight) > held) return 0;

    std::vector<BYTE> block;
    const CaptionGlyphSource* glyphs = CaptionGlyphs();
    // Without a glyph source the block stays all zero but is still merged. Without a block size
    // the merge gets a null block.
    if (textBlockWidth_ > 0 && textBlockHeight_ > 0) {
        block.assign(static_cast<size_t>(textBlockWidth_) * static_cast<size_t>(textBlockHeight_), 0);
        if (glyphs) DrawCaptionBlock(block.data(), *glyphs);
    }
    T* output;
    if constexpr (sizeof(T) == 1) output = textEmbeddingBuffer_.data();
    else output = textEmbeddingBuffer16_.data();
    MergeCaptionBlock<T>(
        CaptionPicture<const T>{picture, in.biWidth, in.biHeight,
                                static_cast<size_t>(RowBytes(static_cast<uint64_t>(in.biWidth), in.biBitCount))},
        CaptionPicture<T>{output, out.biWidth, out.biHeight, static_cast<size_t>(outStride)}, channels,
        block.empty() ? nullptr : block.data(), textBlockWidth_, textBlockHeight_, textEmbeddingMode_,
        textEmbeddingPosition_, static_cast<T>(sizeof(T) == 1 ? 0xFF : 0xFFFF));
    return 1;
}

// Needs a buffer allocated with use16Bit at 0; the 16-bit variant below needs one allocated with
// it non-zero.
int CZvcData::SetSaveImageTextEmbedding(int frame, int useFrame) {
    return BurnCaption<BYTE>(frame, useFrame, false);
}

int CZvcData::SetSaveImage16BitTextEmbedding(int frame, int useFrame) {
    return BurnCaption<uint16_t>(frame, useFrame, true);
}
