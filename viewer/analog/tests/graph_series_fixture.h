// The surroundings of a graph series in tests: a host handing out the
// cameras, viewer recordings and wave data a test registers, and a canvas
// that records what a series draws.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "viewer/analog/graph_series_host.h"

// Answers a graph series' lookups from public maps the test fills by number, and keeps its drawing
// calls as plain data to be checked afterwards. The host and the canvas share no state. The
// sources are raw pointers that the host does not delete, so they must outlive their use through
// it.
class SeriesTestHost : public GraphSeriesHost {
public:
    bool HasMainWindow() const override { return mainWindow; }
    // Checking count first keeps operator[] from adding a null entry for an unregistered number.
    CZvcDataFromCamera* GetCamera(int n) override { return cameras.count(n) ? cameras[n] : nullptr; }
    CZvcDataFromFile* GetViewerRecording(int n) override { return viewers.count(n) ? viewers[n] : nullptr; }
    CKDXWaveDataFile* GetViewerWaveData(int n) override { return waves.count(n) ? waves[n] : nullptr; }
    std::string GetViewerRecordingBase(int n) override { return bases.count(n) ? bases[n] : std::string(); }
    CKDXAnalogBoard* GetAnalogBoard() override { return board; }
    void ShowMessage(const std::string& text) override { messages.push_back(text); }

    bool mainWindow = true;
    std::map<int, CZvcDataFromCamera*> cameras;
    std::map<int, CZvcDataFromFile*> viewers;
    std::map<int, CKDXWaveDataFile*> waves;
    std::map<int, std::string> bases;
    CKDXAnalogBoard* board = nullptr;
    std::vector<std::string> messages;
};

class RecordingCanvas : public GraphSeriesCanvas {
public:
    struct Drawn {
        GraphPen pen;
        std::vector<POINT> points;
    };
    void SelectLegendFont() override {}
    void RestoreFont() override {}
    void Line(const GraphPen&, int, int, int, int) override { ++lines; }
    // Both lists grow together, so textX[i] is the x of texts[i]; y is dropped.
    void Text(int x, int, const std::string& text) override {
        texts.push_back(text);
        textX.push_back(x);
    }
    // Copies the points, as the caller's array may go after the call. A failing call is recorded
    // too, and error is written only then.
    bool Polyline(const GraphPen& pen, const POINT* p, int count, std::string* error) override {
        polylines.push_back({pen, std::vector<POINT>(p, p + count)});
        if (fail) *error = "The operation failed.";
        return !fail;
    }
    void SetClip(const RECT& rect) override { clip = rect; }
    // Leaves clip as it was, so a test can still read the last rectangle set.
    void ResetClip() override {}
    void ShowError(const std::string& text) override { errors.push_back(text); }

    // Matches a whole text, not a part of one.
    bool Shows(const std::string& text) const {
        for (const std::string& t : texts)
            if (t == text) return true;
        return false;
    }

    int lines = 0;
    bool fail = false;
    std::vector<std::string> texts;
    std::vector<int> textX;
    std::vector<Drawn> polylines;
    std::vector<std::string> errors;
    RECT clip{};
};
