/*
 * Keeps a working copy of the text settings and has the target recording render its current frame
 * with them. Init comes first, as it loads the copy and picks the target. The setters store one
 * value and go through Refresh, which pushes the whole set to the recording, renders again and
 * reports whether the pane needs erasing. At the end Ok or Cancel settles which values remain, and
 * Destroy releases the memory behind the preview pointers.
 */
#include "viewer/playback/information_save_logic.h"

#include <algorithm>
#include <cstring>

#include "recording_container/zvc_data.h"

namespace kdx::viewer {
namespace {

constexpr int kBlankSide = 512;
// A 40-byte header plus 256 colours of 4 bytes: 40 + 1024 = 1064.
constexpr size_t kBlankInfoBytes = sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD);
static_assert(kBlankInfoBytes == 1064);

}  // namespace

// The bits combine into the item mask handed to the recording, so Current Time with Frame Rate is
// 0x1 | 0x10 = 0x11. The ids name the check boxes that the dialog creates and looks up.
const std::array<InformationItem, 12>& InformationItems() {
    static const std::array<InformationItem, 12> items = {{
        {0x1, "Current Time", 1294},
        {0x4, "IRIG", 1124},
        {0x10, "Frame Rate", 1378},
        {0x40, "Shutter Speed", 1379},
        {0x100, "Camera Name", 1380},
        {0x400, "Resolution", 1381},
        {0x1000, "Trigger", 1382},
        {0x4000, "Frame Number", 1383},
        {0x10000, "Event Marker", 1384},
        {0x40000, "Partition Number", 1385},
        {0x100000, "Talvern Logo", 1386},
        {0x400000, "Comment", 1396},
    }};
    return items;
}

bool InformationSaveLogic::Init() {
    const KdxSettings s = host_.GetSettings();
    mode_ = s.TextEmbeddingMode;
    position_ = s.TextEmbeddingPosition;
    items_ = static_cast<uint32_t>(s.TextEmbeddingItems);
    columns_ = s.TextEmbeddingCol;
    font_ = s.lfTextEmbeddingFont;
    // Set before rendering, so that Destroy also frees the target's buffer when the first render
    // fails.
    initialised_ = true;
    target_ = host_.PreviewTarget();
    fit_ = true;
    if (target_) {
        target_->SetTextEmbeddingFont(font_);
        target_->AllocTextEmbeddingBuffer(0, 0, 0);
        return Render();
    }
    return MakeBlankPreview();
}

// Needs a target. The picture belongs to the recording, and info_ and bits_ are replaced together
// or not at all.
bool InformationSaveLogic::Render() {
    if (!target_->SetSaveImageTextEmbedding(target_->GetInnerCurrentFrame(), 1)) return false;
    const BITMAPINFO* info = target_->GetTextEmbeddingBmpInfo();
    const BYTE* bits = target_->GetTextEmbeddingBuffer();
    if (!info || !bits) return false;
    info_ = info;
    bits_ = bits;
    return true;
}

bool InformationSaveLogic::MakeBlankPreview() {
    blankInfo_.assign(kBlankInfoBytes, 0);
    BITMAPINFOHEADER h{};
    h.biSize = sizeof(BITMAPINFOHEADER);
    h.biWidth = kBlankSide;
    h.biHeight = kBlankSide;
    h.biPlanes = 1;
    h.biBitCount = 8;
    h.biCompression = 0;
    h.biXPelsPerMeter = 2048;
    h.biYPelsPerMeter = 2048;
    h.biClrUsed = 256;
    std::memcpy(blankInfo_.data(), &h, sizeof h);
    // Palette entry i is grey level i, so a pixel value is directly its brightness and 128 is a
    // middle grey.
    for (int i = 0; i < 256; ++i) {
        const RGBQUAD grey{static_cast<BYTE>(i), static_cast<BYTE>(i), static_cast<BYTE>(i), 0};
        std::memcpy(blankInfo_.data() + sizeof h + static_cast<size_t>(i) * sizeof grey, &grey, sizeof grey);
    }
    // A width of 512 is a multiple of four, so rows need no padding and 512 * 512 = 262144 bytes
    // hold the picture.
    blankBits_.assign(static_cast<size_t>(kBlankSide) * kBlankSide, 128);
    // The preview points into the two vectors, so they must not be resized while it is in use.
    info_ = reinterpret_cast<const BITMAPINFO*>(blankInfo_.data());
    bits_ = blankBits_.data();
    return true;
}

bool InformationSaveLogic::Refresh(bool erase) {
    // The blank picture does not depend on the settings, so there is nothing to render and the
    // caller's wish is returned.
    if (!target_) return erase;
    // Copied by value, because rendering may change the description info_ points to and the
    // comparison below needs the old size.
    const BITMAPINFOHEADER before = info_ ? info_->bmiHeader : BITMAPINFOHEADER{};
    ApplyTo(*target_, mode_, position_, columns_, items_, font_);
    target_->AllocTextEmbeddingBuffer(0, 0, 0);
    // A failed render keeps the previous preview.
    if (!Render()) return erase;
    const BITMAPINFOHEADER& after = info_->bmiHeader;
    // A new size forces an erase even if none was asked for: a change from 480 to 512 rows turns
    // false into true.
    return erase || after.biWidth != before.biWidth || after.biHeight != before.biHeight;
}

void InformationSaveLogic::ApplyTo(CZvcData& data, int mode, int position, int columns, uint32_t items,
                                   const LOGFONTA& font) {
    data.SetTextEmbeddingParams(mode, position, columns, items);
    data.SetTextEmbeddingFont(font);
}

bool InformationSaveLogic::SetMode(int mode) {
    mode_ = mode;
    return Refresh(false);
}

bool InformationSaveLogic::SetPosition(int position) {
    position_ = position;
    return Refresh(true);
}

bool InformationSaveLogic::SetColumns(int columns) {
    columns_ = columns;
    return Refresh(false);
}

bool InformationSaveLogic::ToggleItem(uint32_t bit) {
    // XOR flips just this item: 0x11 with bit 0x10 becomes 0x1, and a second click brings 0x11
    // back.
    items_ ^= bit;
    return Refresh(false);
}

// The text does not change here, but the picture's place in the pane does, hence the erase.
bool InformationSaveLogic::SetFit(bool fit) {
    fit_ = fit;
    return Refresh(true);
}

bool InformationSaveLogic::SetFont(const LOGFONTA& font) {
    font_ = font;
    return Refresh(true);
}

void InformationSaveLogic::Ok() {
    // The settings are read afresh and just the text fields replaced, so other settings changed in
    // the meantime are kept.
    KdxSettings s = host_.GetSettings();
    s.TextEmbeddingMode = mode_;
    s.TextEmbeddingPosition = position_;
    s.TextEmbeddingItems = static_cast<int32_t>(items_);
    s.TextEmbeddingCol = columns_;
    s.lfTextEmbeddingFont = font_;
    host_.SetSettings(s);
    for (CZvcData* data : host_.AllRecordings())
        if (data) ApplyTo(*data, mode_, position_, columns_, items_, font_);
}

// Refresh has been writing trial values into the target, so the stored ones are put back. Without
// a target no recording was touched.
void InformationSaveLogic::Cancel() {
    if (!target_) return;
    const KdxSettings s = host_.GetSettings();
    ApplyTo(*target_, s.TextEmbeddingMode, s.TextEmbeddingPosition, s.TextEmbeddingCol,
            static_cast<uint32_t>(s.TextEmbeddingItems), s.lfTextEmbeddingFont);
}

void InformationSaveLogic::Destroy() {
    // The dialog calls this on closing and the destructor calls it again; the flag makes the
    // second call do nothing. The target must still exist at the first.
    if (!initialised_) return;
    initialised_ = false;
    if (target_) target_->FreeTextEmbeddingBuffer();
    blankInfo_.clear();
    blankBits_.clear();
    info_ = nullptr;
    bits_ = nullptr;
}

PreviewRect FitPreviewRect(int clientWidth, int clientHeight, int imageWidth, int imageHeight) {
    // Guards the divisions below against a zero size.
    if (imageWidth <= 0 || imageHeight <= 0) return {};
    // The smaller ratio makes both sides fit, and small images are enlarged too. A 1024 by 1024
    // image in a 400 by 300 client scales by 300 / 1024 to 300 by 300 and sits at x 50, y 0.
    const float scale = std::min(static_cast<float>(clientWidth) / static_cast<float>(imageWidth),
                                 static_cast<float>(clientHeight) / static_cast<float>(imageHeight));
    PreviewRect r;
    r.width = static_cast<int>(static_cast<float>(imageWidth) * scale);
    r.height = static_cast<int>(static_cast<float>(imageHeight) * scale);
    r.x = r.width < clientWidth ? (clientWidth - r.width) / 2 : 0;
    r.y = r.height < clientHeight ? (clientHeight - r.height) / 2 : 0;
    return r;
}

PreviewRect FullPreviewRect(int clientWidth, int clientHeight, int imageWidth, int imageHeight) {
    PreviewRect r;
    r.width = imageWidth;
    r.height = imageHeight;
    r.x = imageWidth < clientWidth ? (clientWidth - imageWidth) / 2 : 0;
    r.y = imageHeight < clientHeight ? (clientHeight - imageHeight) / 2 : 0;
    return r;
}

int PreviewScrollMax(int imageSize, int clientSize) { return std::max(0, imageSize - clientSize); }

// The division gives 0 for a client under 20 pixels, so the step is held at 1 or more.
int PreviewPageStep(int clientSize) { return std::max(1, clientSize / 20); }

}  // namespace kdx::viewer
