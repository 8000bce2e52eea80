// The pixel-defects tool's rules: the collected list of defect points, the
// camera exchange of that list and of the correction switch, the two list
// files, and the magnifier's source window. The tool's window
// (pixel_defects_dlg.h) shows this state and passes the user's actions in;
// everything it needs of the camera and its view goes through
// PixelDefectsHost.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "viewer/setup/pixel_defect_csv.h"

namespace kdx::viewer {

class MessageBoxService;

// Controls of the tool (template 196).
enum PixelDefectsControl : int {
    kIdPdClose = 1,
    kIdPdFileOpen = 1000,
    kIdPdFileSave = 1001,
    kIdPdRegWrite = 1003,
    kIdPdRegRead = 1004,
    kIdPdCsvOpen = 1005,
    kIdPdCsvSave = 1006,
    kIdPdList = 1125,
    kIdPdCursorPoint = 1127,
    kIdPdCursorValue = 1128,
    kIdPdAdd = 1129,
    kIdPdDelete = 1130,
    kIdPdEnable = 1131,
    kIdPdDeleteAll = 1132,
    kIdPdCursorBox = 1133,
    kIdPdShowMarker = 1134,
    kIdPdAutoDetect = 1135,
    kIdPdCenterPoint = 1136,
    kIdPdCenterValue = 1137,
    kIdPdCenterBox = 1138,
};

constexpr int kDefectCorrectionProperty = 41;  // 1 = correction on
constexpr int kMagnifierSize = 90;             // box side, screen pixels
constexpr int kMagnifierSource = 15;           // source pixels a side
constexpr int kMagnifierCell = 6;              // screen pixels a source pixel
constexpr uint32_t kMagnifierIntervalMs = 60;

// Where the magnifier takes its 15 x 15 source pixels in a bottom-up image
// of `width` x `height`, and the cursor's cell in that window.
struct MagnifierWindow {
    int xs = 0, ys = 0;  // source origin, bottom-up rows; xs below 0 for a narrow picture
    int cx = 0, cy = 0;  // cursor cell, 0..14
    // Guide lines framing the cursor cell, in box pixels.
    int Left() const { return kMagnifierCell * cx - 1; }
    int Right() const { return kMagnifierCell * cx + kMagnifierCell; }
    int Top() const { return kMagnifierCell * cy - 1; }
    int Bottom() const { return kMagnifierCell * cy + kMagnifierCell; }
};
MagnifierWindow ComputeMagnifierWindow(int x, int y, int width, int height);

// The camera's display picture as the tool reads it: a bottom-up DIB of 8
// (grey) or 24 (blue, green, red) bits a pixel, rows padded to 4 bytes.
struct DisplayPicture {
    const uint8_t* bits = nullptr;
    size_t bytes = 0;  // what `bits` holds
    int width = 0, height = 0, bitCount = 0;
    size_t stride = 0;

    // The picture of a DIB header over `bytes` bytes of pixels; false for
    // any other depth, an empty picture, or pixels short of what the header
    // describes.
    static bool Describe(const uint8_t* bits, size_t bytes, int width, int height, int bitCount,
                         DisplayPicture& out);
    // Bytes of one row.
    static size_t Stride(int width, int bitCount) {
        return (static_cast<size_t>(bitCount / 8) * static_cast<size_t>(width) + 3) & ~size_t{3};
    }
    bool Contains(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
    // 0x00RRGGBB of pixel (x, y), counted from the top-left; an 8-bit grey
    // level goes to all three. 0 outside the picture.
    uint32_t Pixel(int x, int y) const;
};

// The 90 x 90 magnifier of (x, y): the 15 x 15 source window drawn 6 x 6
// screen pixels a source pixel (black where the picture is smaller than
// the window), then the four guide lines around the cursor's cell, each
// pixel under a line becoming NOT (pen OR pixel). Row after row, 0x00RRGGBB.
std::vector<uint32_t> DrawMagnifier(const DisplayPicture& picture, int x, int y, uint32_t pen);
constexpr uint32_t kCursorPen = 0x001EC8;  // RGB(0, 30, 200)
constexpr uint32_t kCentrePen = 0xB46400;  // RGB(180, 100, 0)

// The three 10-bit levels of a raw pixel read-out: R, G, B of a colour
// camera (bits 20-29, 10-19, 0-9), the one level three times for a
// monochrome camera.
struct RawLevels {
    int r = 0, g = 0, b = 0;
};
RawLevels SplitRawPixel(uint32_t value, bool colour);

// What the tool needs of the camera and of the camera window's view.
class PixelDefectsHost {
public:
    virtual ~PixelDefectsHost() = default;
    // The camera exists and its image is initialised.
    virtual bool CameraReady(int camera) = 0;
    virtual int DeviceType(int camera) = 0;
    virtual int GetProperty(int camera, int id) = 0;
    virtual void SetProperty(int camera, int id, int value) = 0;
    // DP_GET_DEFECT_PIXEL_LIST into `points` (room for `capacity`); the
    // module's count in `count`.
    virtual void GetDefectList(int camera, int32_t& count, uint32_t* points, int capacity) = 0;
    virtual void SetDefectList(int camera, int32_t count, const uint32_t* points) = 0;
    virtual bool IsLiveRunning(int camera) = 0;
    virtual void SetLive(int camera, bool run) = 0;
    // The camera wait dialog until the camera has stored its data.
    virtual void RunCameraWait(int camera, const std::string& caption, const std::string& text) = 0;
    // The camera window's single view.
    virtual void ViewToolCursor(bool locked, bool marks, bool shown, bool follow) = 0;
    virtual void ViewShowMarks(bool show) = 0;
    virtual void ViewSetDefectPoints(const std::vector<uint32_t>& points) = 0;
    virtual void ViewSetCursorPos(int x, int y) = 0;
    virtual MessageBoxService& Boxes() = 0;
};

class PixelDefectsLogic {
public:
    explicit PixelDefectsLogic(PixelDefectsHost& host) : host_(host) {}
    PixelDefectsLogic(const PixelDefectsLogic&) = delete;
    PixelDefectsLogic& operator=(const PixelDefectsLogic&) = delete;

    // The points kept from an earlier opening.
    void SetPoints(std::vector<uint32_t> points) {
        points_ = std::move(points);
        if (points_.size() > static_cast<size_t>(kMaxDefectPoints)) points_.resize(kMaxDefectPoints);
    }
    // The window's initialisation: binds camera 1.
    void Initialize();
    // 1 when bound; 0 when not initialised, the camera is missing or its
    // image is not ready.
    int SetCamera(int camera);
    // Closing: the view's tool cursor goes; the list stays.
    void Close();
    bool Bound() const { return initialised_ && bound_; }
    int Camera() const { return camera_; }

    // --- the user's actions ---
    void OnEnable(bool on);
    void OnShowMarker(bool on);
    void OnAdd();
    // Removes the point at `selection`; the row to select after it, or -1.
    int OnDelete(int selection);
    void OnDeleteAll();
    void OnRegRead();
    void OnRegWrite();
    void OnRowChosen(int row);
    // File commands with the chosen path; the result box is shown.
    void OnFileOpen(const std::filesystem::path& path);
    void OnFileSave(const std::filesystem::path& path);
    void OnCsvOpen(const std::filesystem::path& path);
    void OnCsvSave(const std::filesystem::path& path, const std::tm& now);

    // --- camera exchange ---
    int ReadDefectList();
    int WriteDefectList();

    // --- feeding from the camera window ---
    void SetCursor(int x, int y) { cursor_ = PackDefectPoint(x, y); }
    uint32_t Cursor() const { return cursor_; }

    // --- what the controls show ---
    const std::vector<uint32_t>& Points() const { return points_; }
    bool Enabled(int id) const;
    bool CorrectionOn() const { return enableChecked_; }
    static std::string RowNumber(int row);
    static std::string PointText(int x, int y);
    static std::string ValueText(uint32_t rgb);
    static std::string Value16Text(int r, int g, int b);

private:
    void PointsChanged();
    void SetEditEnabled(bool on);
    void FileResult(bool ok, bool reading);

    PixelDefectsHost& host_;
    bool initialised_ = false;
    bool bound_ = false;
    int camera_ = 0;
    uint32_t cursor_ = 0;
    std::vector<uint32_t> points_;
    bool enableChecked_ = false;
    bool deleteEnabled_ = false;
    bool writeEnabled_ = false;
};

}  // namespace kdx::viewer
