// Windows and devices the main window runs but that other parts of the
// viewer provide: the pixel-defects tool and the analog input boards. The
// main window makes them through factories; a command whose factory is not
// set stays disabled.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/win_types.h"

namespace kdx::viewer {

// The modeless pixel-defects tool of one camera.
class PixelDefectsTool {
public:
    virtual ~PixelDefectsTool() = default;
    // Asked to close (the tool's WM_CLOSE).
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;
};
using PixelDefectsToolFactory = std::function<std::unique_ptr<PixelDefectsTool>(int camera)>;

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
    virtual int SaveWaveDataFiles(const std::string& path) = 0;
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
