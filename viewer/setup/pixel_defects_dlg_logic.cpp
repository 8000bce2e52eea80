/*
 * Keeps the list of defect points and moves it between the user, the camera, the CSV files and the
 * view. Actions other than the register commands and the switch do nothing until SetCamera has
 * bound a camera, which in turn needs Initialize first. Changes to the list end in PointsChanged,
 * which passes the whole list to the view, while two flags decide which buttons are enabled. The
 * free functions cut a 15 x 15 window out of the bottom-up display picture and enlarge it around
 * the cursor.
 */
#include "viewer/setup/pixel_defects_dlg_logic.h"

#include <algorithm>
#include <cstdio>

#include "viewer/shell/ui_services.h"

namespace kdx::viewer {

namespace {

constexpr int kDeviceTypesStoringSlowly[] = {33, 34};

// The cell of `p` in a window of 15 over an axis of `size`.
int CursorCell(int p, int size) {
    // Near an edge the window stops and the cell moves instead. On an axis of 100, position 50
    // gives the middle cell 7, position 3 gives 3, and position 95 gives 95 - 100 + 15 = 10,
    // matching a window that starts at 85. Positions outside are held to 0 or 14.
    if (size - p < 8) return std::min(p - size + kMagnifierSource, kMagnifierSource - 1);
    if (p < 8) return std::max(p, 0);
    return 7;
}

}  // namespace

MagnifierWindow ComputeMagnifierWindow(int x, int y, int width, int height) {
    MagnifierWindow w;
    // A picture narrower than the window lies at its right edge (xs below
    // 0), as one lower than it lies at its bottom, so that the cursor's
    // cell always frames the cursor's pixel.
    w.xs = std::min(std::max(x - 7, 0), width - kMagnifierSource);
    // The end row is counted from the top and then turned over. With height 100, y = 50 ends at 58
    // and gives ys = 42; y = 3 is held to 15 and gives 85, the topmost window.
    const int e = std::min(std::max(y + 8, kMagnifierSource), height);
    w.ys = std::max(height - e, 0);
    w.cx = CursorCell(x, width);
    w.cy = CursorCell(y, height);
    return w;
}

bool DisplayPicture::Describe(const uint8_t* bits, size_t bytes, int width, int height, int bitCount,
                              DisplayPicture& out) {
    if (!bits || width <= 0 || height <= 0 || (bitCount != 8 && bitCount != 24)) return false;
    const size_t stride = Stride(width, bitCount);
    // Dividing avoids a product that could overflow. With a stride of 32 and 159 bytes only 4
    // whole rows fit, so a height of 5 is refused.
    if (stride != 0 && static_cast<size_t>(height) > bytes / stride) return false;
    out = DisplayPicture{bits, bytes, width, height, bitCount, stride};
    return true;
}

uint32_t DisplayPicture::Pixel(int x, int y) const {
    if (!Contains(x, y)) return 0;
    // Row 0 from the top is the last one in memory: with height 100 it is stored as row 99.
    const uint8_t* row = bits + static_cast<size_t>(height - 1 - y) * stride;
    if (bitCount == 8) {
        const uint32_t v = row[x];
        return v << 16 | v << 8 | v;
    }
    const uint8_t* p = row + 3 * static_cast<size_t>(x);
    return uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0];
}

std::vector<uint32_t> DrawMagnifier(const DisplayPicture& picture, int x, int y, uint32_t pen) {
    std::vector<uint32_t> box(static_cast<size_t>(kMagnifierSize) * kMagnifierSize, 0);
    const MagnifierWindow w = ComputeMagnifierWindow(x, y, picture.width, picture.height);
    // The window's first row from the top: the bottom-up origin turned over.
    const int top = picture.height - w.ys - kMagnifierSource;
    for (int by = 0; by < kMagnifierSize; ++by)
        for (int bx = 0; bx < kMagnifierSize; ++bx)
            box[static_cast<size_t>(by) * kMagnifierSize + bx] =
                picture.Pixel(w.xs + bx / kMagnifierCell, top + by / kMagnifierCell);
    const auto mark = [&](int bx, int by) {
        // A cursor in cell 0 has its left line at -1 and one in cell 14 its right line at 90; such
        // lines are dropped.
        if (bx < 0 || by < 0 || bx >= kMagnifierSize || by >= kMagnifierSize) return;
        uint32_t& p = box[static_cast<size_t>(by) * kMagnifierSize + bx];
        // On black the cursor pen 0x001EC8 gives 0xFFE137. Where two lines cross, the pixel is
        // changed twice, and a black one ends up black again.
        p = ~(pen | p) & 0xFFFFFFu;
    };
    for (int column : {w.Left(), w.Right()})
        for (int by = 0; by < kMagnifierSize; ++by) mark(column, by);
    for (int row : {w.Top(), w.Bottom()})
        for (int bx = 0; bx < kMagnifierSize; ++bx) mark(bx, row);
    return box;
}

// For example 0x100803 splits into 1, 2 and 3 for colour, and gives three times 3 for monochrome.
RawLevels SplitRawPixel(uint32_t value, bool colour) {
    if (!colour) {
        const int v = static_cast<int>(value & 0x3FF);
        return {v, v, v};
    }
    return {static_cast<int>((value >> 20) & 0x3FF), static_cast<int>((value >> 10) & 0x3FF),
            static_cast<int>(value & 0x3FF)};
}

void PixelDefectsLogic::Initialize() {
    // Must be set first, since SetCamera refuses to bind without it.
    initialised_ = true;
    SetCamera(1);
}

int PixelDefectsLogic::SetCamera(int camera) {
    // Dropped first, so a failed attempt leaves the tool unbound instead of on the previous
    // camera.
    bound_ = false;
    camera_ = camera;
    if (!initialised_ || !host_.CameraReady(camera)) return 0;
    // Set before the list is read, because ReadDefectList checks Bound(). With correction off the
    // list is not read and the points collected so far stay.
    bound_ = true;
    enableChecked_ = host_.GetProperty(camera, kDefectCorrectionProperty) == 1;
    if (enableChecked_) ReadDefectList();
    host_.ViewToolCursor(false, false, true, true);
    host_.ViewSetDefectPoints(points_);
    return 1;
}

void PixelDefectsLogic::Close() {
    if (!Bound()) return;
    host_.ViewToolCursor(false, false, false, false);
}

void PixelDefectsLogic::OnEnable(bool on) {
    enableChecked_ = on;
    if (Bound()) host_.SetProperty(camera_, kDefectCorrectionProperty, on ? 1 : 0);
}

void PixelDefectsLogic::OnShowMarker(bool on) {
    if (Bound()) host_.ViewShowMarks(on);
}

void PixelDefectsLogic::OnAdd() {
    if (!Bound()) return;
    if (points_.size() >= static_cast<size_t>(kMaxDefectPoints)) {
        host_.Boxes().Show("No more add point.", "", MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    // Adding enables only the delete buttons; writeEnabled_ changes solely through SetEditEnabled.
    points_.push_back(cursor_);
    deleteEnabled_ = true;
    PointsChanged();
}

int PixelDefectsLogic::OnDelete(int selection) {
    if (!Bound() || selection < 0 || static_cast<size_t>(selection) >= points_.size()) return -1;
    points_.erase(points_.begin() + selection);
    if (points_.empty()) deleteEnabled_ = false;
    PointsChanged();
    // After deleting row 1 of 5 the answer is 1, the point that moved up; after the last row, 4,
    // it is 3.
    return points_.empty() ? -1 : std::min(selection, static_cast<int>(points_.size()) - 1);
}

void PixelDefectsLogic::OnDeleteAll() {
    if (!Bound()) return;
    points_.clear();
    deleteEnabled_ = false;
    PointsChanged();
}

void PixelDefectsLogic::OnRowChosen(int row) {
    if (!Bound() || row < 0 || static_cast<size_t>(row) >= points_.size()) return;
    host_.ViewSetCursorPos(DefectPointX(points_[row]), DefectPointY(points_[row]));
}

int PixelDefectsLogic::ReadDefectList() {
    if (!Bound()) return 0;
    const bool live = host_.IsLiveRunning(camera_);
    // The live picture is stopped for the exchange and restarted below only if it was running
    // before.
    host_.SetLive(camera_, false);
    std::vector<uint32_t> read(kMaxDefectPoints, 0);
    int32_t count = 0;
    host_.GetDefectList(camera_, count, read.data(), kMaxDefectPoints);
    // The module's count decides how many entries are taken: never more
    // than the buffer it wrote into.
    read.resize(static_cast<size_t>(std::clamp<int32_t>(count, 0, kMaxDefectPoints)));
    points_ = std::move(read);
    if (live) host_.SetLive(camera_, true);
    PointsChanged();
    return 1;
}

int PixelDefectsLogic::WriteDefectList() {
    if (!Bound()) return 0;
    const bool live = host_.IsLiveRunning(camera_);
    host_.SetLive(camera_, false);
    host_.SetDefectList(camera_, static_cast<int32_t>(points_.size()), points_.data());
    const int type = host_.DeviceType(camera_);
    // For these types the wait dialog runs before live is restarted; other types go straight on.
    if (std::ranges::find(kDeviceTypesStoringSlowly, type) != std::end(kDeviceTypesStoringSlowly))
        host_.RunCameraWait(camera_, "Pixel Defects Data", "Pixel defects data saving...\r\n\r\nPlease wait about 6minutes");
    if (live) host_.SetLive(camera_, true);
    return 1;
}

void PixelDefectsLogic::OnRegRead() {
    if (!initialised_) return;
    if (ReadDefectList()) {
        SetEditEnabled(true);
        host_.Boxes().Show("Data Read OK.", "", MB_OK | MB_ICONINFORMATION);
    } else {
        // Reading fails only without a bound camera, so PointsChanged would have no view to update
        // here.
        points_.clear();
        SetEditEnabled(false);
        host_.Boxes().Show("Data Read Error!.", "", MB_OK | MB_ICONEXCLAMATION);
    }
}

void PixelDefectsLogic::OnRegWrite() {
    if (!initialised_) return;
    if (WriteDefectList())
        host_.Boxes().Show("Data Wrote OK.", "", MB_OK | MB_ICONINFORMATION);
    else
        host_.Boxes().Show("Data Write Error!.", "", MB_OK | MB_ICONEXCLAMATION);
}

void PixelDefectsLogic::OnFileOpen(const std::filesystem::path& path) {
    if (!Bound()) return;
    // The loader leaves points_ alone on failure, so it can be given the list directly, and a bad
    // file costs no points.
    const bool ok = LoadDefectCsv(path, points_);
    if (ok) {
        SetEditEnabled(true);
        PointsChanged();
    }
    FileResult(ok, true);
}

void PixelDefectsLogic::OnFileSave(const std::filesystem::path& path) {
    if (!Bound()) return;
    FileResult(SaveDefectCsv(path, points_), false);
}

void PixelDefectsLogic::OnCsvOpen(const std::filesystem::path& path) {
    if (!Bound()) return;
    const bool ok = LoadInspectionCsv(path, points_);
    if (ok) {
        SetEditEnabled(true);
        PointsChanged();
    }
    FileResult(ok, true);
}

void PixelDefectsLogic::OnCsvSave(const std::filesystem::path& path, const std::tm& now) {
    if (!Bound()) return;
    FileResult(SaveInspectionCsv(path, points_, now), false);
}

void PixelDefectsLogic::FileResult(bool ok, bool reading) {
    if (ok)
        host_.Boxes().Show(reading ? "File Read OK." : "File Saved.", "", MB_OK | MB_ICONINFORMATION);
    else
        host_.Boxes().Show(reading ? "File Open Error!" : "File Save Error!", "", MB_OK | MB_ICONEXCLAMATION);
}

void PixelDefectsLogic::SetEditEnabled(bool on) {
    deleteEnabled_ = on;
    writeEnabled_ = on;
}

// Call this after each change to points_, or the view keeps marking the old list.
void PixelDefectsLogic::PointsChanged() {
    if (Bound()) host_.ViewSetDefectPoints(points_);
}

bool PixelDefectsLogic::Enabled(int id) const {
    switch (id) {
    case kIdPdDelete:
    case kIdPdDeleteAll: return deleteEnabled_;
    case kIdPdRegWrite:
    case kIdPdFileSave: return writeEnabled_;
    case kIdPdFileOpen:
    case kIdPdAutoDetect: return false;  // hidden service controls
    default: return true;
    }
}

std::string PixelDefectsLogic::RowNumber(int row) {
    char text[16];
    std::snprintf(text, sizeof text, "%05d", row + 1);
    return text;
}

std::string PixelDefectsLogic::PointText(int x, int y) {
    char text[40];
    std::snprintf(text, sizeof text, "( %d, %d )", x, y);
    return text;
}

std::string PixelDefectsLogic::ValueText(uint32_t rgb) {
    char text[40];
    std::snprintf(text, sizeof text, "R:%03u G:%03u B:%03u", (rgb >> 16) & 0xFFu, (rgb >> 8) & 0xFFu, rgb & 0xFFu);
    return text;
}

std::string PixelDefectsLogic::Value16Text(int r, int g, int b) {
    char text[48];
    // The masks limit each level to 0..65535, so a negative value such as -1 prints as 65535.
    std::snprintf(text, sizeof text, "R:%04d G:%04d B:%04d", r & 0xFFFF, g & 0xFFFF, b & 0xFFFF);
    return text;
}

}  // namespace kdx::viewer
