// What a graph series needs of the viewer around it (the cameras, the viewer
// windows, the open analog board, message boxes) and of the window it draws
// into. The Graph Window provides both.
#pragma once

#include <cstdint>
#include <string>

#include "platform/win_types.h"

class CKDXAnalogBoard;
class CKDXWaveDataFile;
class CZvcDataFromCamera;
class CZvcDataFromFile;

class GraphSeriesHost {
public:
    virtual ~GraphSeriesHost() = default;
    // False while there is no main window.
    virtual bool HasMainWindow() const = 0;
    // Camera n of the application (1-based); null when there is none.
    virtual CZvcDataFromCamera* GetCamera(int n) = 0;
    // The recording of viewer window n (1-based); null when there is none.
    virtual CZvcDataFromFile* GetViewerRecording(int n) = 0;
    // The wave data of viewer window n; null when it has none.
    virtual CKDXWaveDataFile* GetViewerWaveData(int n) = 0;
    // Folder and name of viewer window n's recording, without extension.
    virtual std::string GetViewerRecordingBase(int n) = 0;
    // The main frame's open analog board; null without one.
    virtual CKDXAnalogBoard* GetAnalogBoard() = 0;
    // A message box with the exclamation icon.
    virtual void ShowMessage(const std::string& text) = 0;
};

// A trace's pen: Win32 pen style, width in pixels, colour 0x00BBGGRR.
struct GraphPen {
    int style;
    int width;
    uint32_t color;
};

// The device context a series draws into.
class GraphSeriesCanvas {
public:
    virtual ~GraphSeriesCanvas() = default;
    // The legend font: height 14, width 7, weight 500.
    virtual void SelectLegendFont() = 0;
    virtual void RestoreFont() = 0;
    virtual void Line(const GraphPen& pen, int x0, int y0, int x1, int y1) = 0;
    virtual void Text(int x, int y, const std::string& text) = 0;
    // False when the polyline could not be drawn; `error` is then the
    // system's text for it.
    virtual bool Polyline(const GraphPen& pen, const POINT* points, int count, std::string* error) = 0;
    virtual void SetClip(const RECT& rect) = 0;
    virtual void ResetClip() = 0;
    // A message box titled "Error" with the information icon.
    virtual void ShowError(const std::string& text) = 0;
};
