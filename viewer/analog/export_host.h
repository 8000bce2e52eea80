// What the export dialogs reach of the viewer around them: the cameras, the
// camera window's camera, the viewer windows with their recordings and wave
// data, the open analog board, and the Y-unit scaling of an open Graph
// Window that shows the same source.
#pragma once

#include <array>

#include "viewer/analog/analog_records.h"

class CKDXAnalogBoard;
class CKDXWaveDataFile;
class CZvcDataFromCamera;
class CZvcDataFromFile;

namespace kdx::viewer {

// A Graph Window's conversion of its analog channels: value x slope +
// intercept per channel, with the unit text of converted values (19
// characters at most).
struct GraphExportScaling {
    int count = 0;
    std::array<float, kAnalogMaxChannels> slopes{};
    std::array<float, kAnalogMaxChannels> intercepts{};
    char unit[20] = {};
};

// The board argument of FindGraphScaling that asks for the TRVA channels.
inline constexpr int kGraphScalingTrva = -1;

class AnalogExportHost {
public:
    virtual ~AnalogExportHost() = default;
    virtual bool HasMainWindow() const = 0;
    // The main window's open analog board; null without one.
    virtual ::CKDXAnalogBoard* GetAnalogBoard() = 0;
    virtual int GetCameraCount() = 0;
    // Camera n (1-based); null when there is none.
    virtual CZvcDataFromCamera* GetCamera(int n) = 0;
    // The camera window's camera: 1 while it shows all cameras; 0 without
    // a camera window.
    virtual int GetCameraWindowCamera() = 0;
    virtual int GetViewerCount() = 0;
    // Viewer window n's recording and wave data (1-based); null when there
    // is no such viewer or it has no wave data.
    virtual CZvcDataFromFile* GetViewerRecording(int n) = 0;
    virtual CKDXWaveDataFile* GetViewerWaveData(int n) = 0;
    // The scaling of the frontmost open Graph Window (at most ten are
    // looked at) that shows the camera (camera true: any camera) or viewer
    // `number` and plots the data exported: the TRVA channels
    // (kGraphScalingTrva) or analog board `board` (0-based); false when
    // none does.
    virtual bool FindGraphScaling(bool camera, int number, int board, GraphExportScaling& scaling) = 0;
};

}  // namespace kdx::viewer
