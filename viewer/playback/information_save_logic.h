// What the Information Save dialog edits and previews, without widgets: the
// text burnt into saved images (items, band position, columns, font), a
// live preview of the target recording's current frame rendered by the
// recording as it will be saved, and the geometry of the preview pane.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/win_types.h"
#include "viewer/shell/kdx_settings.h"

class CZvcData;

namespace kdx::viewer {

// One embeddable item: its bit in TextEmbeddingItems, its check box.
struct InformationItem {
    uint32_t bit;
    const char* label;
    int id;
};
const std::array<InformationItem, 12>& InformationItems();

// Band positions of the text (TextEmbeddingMode).
enum InformationMode : int { kInfoTop = 1, kInfoLeft = 2, kInfoRight = 3, kInfoBottom = 4 };
inline constexpr int kInfoMaxColumns = 25;

class InformationSaveHost {
public:
    virtual ~InformationSaveHost() = default;
    virtual KdxSettings GetSettings() = 0;
    virtual void SetSettings(const KdxSettings& settings) = 0;
    // The active viewer's recording, else the camera window's current
    // camera's, else null.
    virtual CZvcData* PreviewTarget() = 0;
    // Every viewer's and every camera's recording (null entries skipped).
    virtual std::vector<CZvcData*> AllRecordings() = 0;
};

class InformationSaveLogic {
public:
    explicit InformationSaveLogic(InformationSaveHost& host) : host_(host) {}
    ~InformationSaveLogic() { Destroy(); }
    InformationSaveLogic(const InformationSaveLogic&) = delete;
    InformationSaveLogic& operator=(const InformationSaveLogic&) = delete;

    // Takes the values from the settings and renders the first preview
    // (a blank grey square without a target). False without a preview.
    bool Init();

    int Mode() const { return mode_; }
    int Position() const { return position_; }
    int Columns() const { return columns_; }
    uint32_t Items() const { return items_; }
    const LOGFONTA& Font() const { return font_; }
    bool Fit() const { return fit_; }
    bool HasTarget() const { return target_ != nullptr; }
    // Columns mean nothing for a band left or right of the image.
    bool ColumnsEnabled() const { return mode_ != kInfoLeft && mode_ != kInfoRight; }

    // The handlers; each re-renders the preview and returns whether the
    // pane is to be erased (asked, or the preview changed size).
    bool SetMode(int mode);
    bool SetPosition(int position);
    bool SetColumns(int columns);
    bool ToggleItem(uint32_t bit);
    bool SetFit(bool fit);
    bool SetFont(const LOGFONTA& font);

    // The preview (null without one). The bits hold the full picture the
    // description gives.
    const BITMAPINFO* PreviewInfo() const { return info_; }
    const BYTE* PreviewBits() const { return bits_; }

    // OK: the settings and every recording take the values.
    void Ok();
    // Cancel: the target gets the settings' values back.
    void Cancel();
    // Frees the target's buffer or the blank picture.
    void Destroy();

private:
    bool Refresh(bool erase);
    bool Render();
    bool MakeBlankPreview();
    void ApplyTo(CZvcData& data, int mode, int position, int columns, uint32_t items, const LOGFONTA& font);

    InformationSaveHost& host_;
    CZvcData* target_ = nullptr;
    int mode_ = kInfoTop;
    int position_ = 0;
    int columns_ = 1;
    uint32_t items_ = 0;
    LOGFONTA font_{};
    bool fit_ = true;
    bool initialised_ = false;
    std::vector<BYTE> blankInfo_;
    std::vector<BYTE> blankBits_;
    const BITMAPINFO* info_ = nullptr;
    const BYTE* bits_ = nullptr;
};

// ---- The preview pane's geometry ----

struct PreviewRect {
    int x = 0, y = 0, width = 0, height = 0;
};
// Fit mode: the image scaled by the smaller of the two ratios and centred.
PreviewRect FitPreviewRect(int clientWidth, int clientHeight, int imageWidth, int imageHeight);
// Full size: the image's place in the client, centred in each direction in
// which it is smaller (else at 0, drawn from the scroll position).
PreviewRect FullPreviewRect(int clientWidth, int clientHeight, int imageWidth, int imageHeight);
// The largest scroll position: image size - client size, at least 0.
int PreviewScrollMax(int imageSize, int clientSize);
// A page of scrolling: a twentieth of the client extent.
int PreviewPageStep(int clientSize);

}  // namespace kdx::viewer
