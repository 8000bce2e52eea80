// The viewer around an export dialog in tests: a camera window over one
// camera, the open board, viewer windows with their recordings and wave
// data, and the scaling an open Graph Window would lend.
#pragma once

#include <optional>
#include <tuple>
#include <utility>
#include <vector>

#include "viewer/analog/export_host.h"

namespace kdx::viewer {

class FakeExportHost : public AnalogExportHost {
public:
    bool HasMainWindow() const override { return true; }
    ::CKDXAnalogBoard* GetAnalogBoard() override { return board; }
    int GetCameraCount() override { return camera ? 1 : 0; }
    CZvcDataFromCamera* GetCamera(int n) override { return n == 1 ? camera : nullptr; }
    int GetCameraWindowCamera() override { return camera ? 1 : 0; }
    int GetViewerCount() override { return static_cast<int>(viewers.size()); }
    CZvcDataFromFile* GetViewerRecording(int n) override {
        return n >= 1 && n <= GetViewerCount() ? viewers[static_cast<size_t>(n - 1)].recording : nullptr;
    }
    CKDXWaveDataFile* GetViewerWaveData(int n) override {
        return n >= 1 && n <= GetViewerCount() ? viewers[static_cast<size_t>(n - 1)].wave : nullptr;
    }
    bool FindGraphScaling(bool isCamera, int number, int board, GraphExportScaling& s) override {
        asked.emplace_back(isCamera, number, board);
        if (!scaling) return false;
        s = *scaling;
        return true;
    }

    struct Viewer {
        CZvcDataFromFile* recording;
        CKDXWaveDataFile* wave;
    };
    ::CKDXAnalogBoard* board = nullptr;
    CZvcDataFromCamera* camera = nullptr;
    std::vector<Viewer> viewers;
    std::optional<GraphExportScaling> scaling;
    std::vector<std::tuple<bool, int, int>> asked;
};

}  // namespace kdx::viewer
