// Windows and devices the main window runs but that other parts of the
// viewer provide: the pixel-defects tool and the analog input boards. The
// main window makes them through factories; a command whose factory is not
// set stays disabled.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/win_types.h"

class CKDXAnalogBoard;

namespace kdx::viewer {

// The modeless pixel-defects tool of one camera.
class PixelDefectsTool {
public:
    virtual ~PixelDefectsTool() = default;
    // Asked to close (the tool's WM_CLOSE).
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;
    // Readouts the camera window feeds: the cursor's point (shown camera
    // image or raw sensor), and its pixel as 0x00RRGGBB or raw 16-bit
    // components.
    virtual int ShowCursorImage(int x, int y) = 0;
    virtual int ShowCursorImageRaw(int x, int y) = 0;
    virtual int ShowPixelValue(uint32_t rgb) = 0;
    virtual int ShowPixelValue16(int r, int g, int b) = 0;
};
using PixelDefectsToolFactory = std::function<std::unique_ptr<PixelDefectsTool>(int camera)>;

// The kind of the control page shown last (the main window's
// activePageKind): the Camera page leaves 0, the Data Save page 1, the File
// Viewer page 2. A camera page shown after the File Viewer closes the Graph
// Windows the File Viewer opened and brings the camera window to the front.
constexpr int kCameraPageKind = 0;
constexpr int kDataSavePageKind = 1;
constexpr int kFileViewerPageKind = 2;

// Analog input board kinds (graph source bits).
constexpr int kInterfaceBoard = 2;
constexpr int kContecBoard = 4;
// Board names are kept to 49 characters.
constexpr size_t kMaxBoardNameLength = 49;

class CKDXAnalogBoard {
public:
    virtual ~CKDXAnalogBoard() = default;
    virtual BOOL Open() = 0;
    virtual void Close() = 0;
    virtual BOOL Setup() = 0;
    // Writes the samples of frames first..last (every step-th, inner frame
    // numbers) as "<folder>/<title>_NN.wvd", one file per board, timed by
    // the recording's rate; 1 on success.
    virtual int SaveWaveDataFiles(const std::string& folder, const std::string& title, int recordRate, int first,
                                  int last, int step) = 0;
    // The setup without questions that the piezo bar asks for (CONTEC
    // boards); other boards have none.
    virtual BOOL AutoSetup() { return FALSE; }
    // Sampling around a camera recording (boards that sample).
    virtual void PrepareSampling() {}
    virtual void StartSampling() {}
    virtual void StopSampling() {}
    virtual int GetSamplingStatus() { return -1; }
    // The board object itself (its samples, records and exports); null for
    // a stand-in without one.
    virtual ::CKDXAnalogBoard* Board() { return nullptr; }
};

// What the Analog Board Open dialog chose.
struct AnalogBoardChoice {
    int kind = 0;        // kInterfaceBoard or kContecBoard
    int boardCount = 0;  // Interface boards
    std::vector<std::string> names;
};

struct AnalogBoardServices {
    // Runs the Analog Board Open dialog; true on OK.
    std::function<bool(AnalogBoardChoice& choice)> runOpenDialog;
    std::function<std::unique_ptr<CKDXAnalogBoard>(const AnalogBoardChoice& choice)> create;
};

}  // namespace kdx::viewer
