// The rules of a graph document's form view: a saved wave data file in the
// embedded wave plot panel, the visible range and zoom, and the samples at
// the current position as numbers. The widgets are reached through
// GraphFormViewView; the go-to-frame command goes to the document's frame
// through GraphFormViewHost.
#pragma once

#include <string>

#include "recording_container/wave_data_file.h"
#include "viewer/analog/graph_form_controls.h"
#include "viewer/analog/graph_panels/wave_plot_panel_logic.h"

namespace kdx::viewer {

class GraphFormViewHost {
public:
    virtual ~GraphFormViewHost() = default;
    // Play command 8 (go to an inner frame) to the document's frame.
    virtual void GoToFrame(int frame) = 0;
};

class GraphFormViewView : public GraphFormControls {
public:
    virtual bool IsChecked(int id) const = 0;
    virtual void ShowControl(int id, bool show) = 0;
    // Creates the panel's window as the view's child (once).
    virtual void CreatePanel() = 0;
    // Places the panel below the visible readout group.
    virtual void LayoutPanel(int groupId) = 0;
};

class GraphFormViewLogic : public GraphFormIds {
public:
    static constexpr int IDC_SAMPLE = 1261;
    static constexpr int IDC_READOUT_ALL = 1263;
    static constexpr int IDC_GROUP_SHORT = 1264;
    static constexpr int IDC_GROUP_TALL = 1278;
    static constexpr int kReadouts = kWaveMaxChannels;
    // The control id of readout i (1-32).
    static int ReadoutId(int i);

    GraphFormViewLogic(GraphFormViewView& view, GraphFormViewHost& host, WavePlotPanelLogic& panel);

    void BindData(const ADFILEHEADER* header, const double* samples);
    void SetCurrentFrame(int frame);
    void SetTriggerFrame(int frame);
    // The panel's calls.
    void SetSampleOffset(int offset);
    void SetCurrentSample(int sample);
    void GoToFrame(int frame);

    // Control messages; each acts only once bound.
    void OnSlider();
    void OnAllClicked(bool checked);
    void OnReadoutAllClicked();
    void OnMultiClicked();
    void OnSeparateClicked();
    void OnVScaleChanged(int index);
    void OnHUnitChanged(int index);
    void OnSize();

    bool Bound() const { return bound_; }
    int LastSample() const { return lastSample_; }
    int SampleOffset() const { return sampleOffset_; }

private:
    void ShowReadouts(int sample);
    void UpdateReadoutControls();
    // A pending echo of the view's own go-to-frame: cleared, and true.
    bool TakeEcho();

    GraphFormViewView& view_;
    GraphFormViewHost& host_;
    WavePlotPanelLogic& panel_;

    bool bound_ = false;
    BOOL showAllSamples_ = 0;
    BOOL multiDisplay_ = 1;
    bool echoPending_ = false;
    int vScale_ = 0;
    int hUnit_ = 0;
    const double* samples_ = nullptr;
    const ADFILEHEADER* header_ = nullptr;
    int firstSample_ = 0;
    int lastSample_ = 0;
    int samplesPerChannel_ = 0;
    int currentSample_ = 0;
    int triggerFrame_ = 0;
    int samplingRate_ = 0;
    int frameRate_ = 0;
    int channelCount_ = 1;
    int sampleOffset_ = 0;
};

}  // namespace kdx::viewer
