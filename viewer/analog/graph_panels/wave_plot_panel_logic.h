// The rules of the wave plot panel: up to 32 channels of a recording's
// analog wave data (all in one plot, or one plot each) over a range of
// samples, with the cursor at the current sample. The panel's widget owns
// the windows and scroll bars and reaches them through WavePlotPanelView;
// the graph form view gets the mouse and dialog results through
// WavePlotPanelOwner.
#pragma once

#include <array>

#include "ToolKit/TQGraph/tqgraph_frame.h"
#include "ToolKit/TQGraph/tqgraph_wave_source.h"
#include "recording_container/wave_data_file.h"
#include "viewer/analog/graph_panels/trva_plot_panel_logic.h"

class QPainter;

namespace kdx::viewer {

class WavePlotPanelOwner {
public:
    virtual ~WavePlotPanelOwner() = default;
    virtual void SetSampleOffset(int samples) = 0;
    // `sample` is relative to the sample offset.
    virtual void SetCurrentSample(int sample) = 0;
    virtual void GoToFrame(int frame) = 0;
};

// What the channel and sample offset dialogs show and give back.
struct WaveOffsetChoice {
    int lower = 0;
    int upper = 0;
    int value = 0;  // the sample offset
    int current = 0;
};
struct WaveChannelChoice : WaveOffsetChoice {
    std::array<BOOL, kWaveMaxChannels> ticked{};
    std::array<BOOL, kWaveMaxChannels> enabled{};
    WaveChannelChoice() {
        ticked.fill(1);
        enabled.fill(1);
    }
};

// The wave panel's window: a child window per channel.
class WavePlotPanelView : public GraphPanelView {
public:
    // (Re)creates the plain child windows 0 .. count - 1 and drops the rest.
    virtual void MakeChildren(int count) = 0;
    // Modal dialogs; the choice comes back as the dialog leaves it.
    virtual void RunChannelDialog(WaveChannelChoice& choice) = 0;
    virtual void RunSampleOffsetDialog(WaveOffsetChoice& choice) = 0;
};

class WavePlotPanelLogic {
public:
    static constexpr int kMaxChannels = kWaveMaxChannels;
    static constexpr int kChildHeight = 189;
    static constexpr int kChildPitch = 190;
    static constexpr int kDefaultWidth = 600;

    WavePlotPanelLogic(WavePlotPanelView& view, WavePlotPanelOwner* owner);

    void OnInitDialog();
    void OnDestroy();
    void OnSize();
    void OnVScroll(int code, int thumbPosition);
    void OnHScroll(int code, int thumbPosition);
    bool OnRightButtonUp(bool overChildWindow);
    void OnMouseMove(bool leftButtonOnly, int x, int y);
    void OnLeftButtonUp(int x, int y);
    void DrawChild(int child, QPainter* dc);

    // The owner's calls.
    void SetWaveData(const ADFILEHEADER* header, const double* data);
    void SetVisibleRange(int first, int last);
    void GetVisibleRange(int* first, int* last) const;
    void SetDisplayMode(BOOL combined);
    void SetVScale(int index);
    void SetHUnit(int index);
    void SetTriggerFrame(int frame) { triggerFrame_ = frame; }
    void SetSampleOffset(int samples) { sampleOffset_ = samples; }
    void SetCurrentFrame(int frame);
    void SetCurrentSample(int sample);

    // State, for the widget and for tests.
    bool Created() const { return created_; }
    BOOL Combined() const { return combined_; }
    // Channels shown (at most 32).
    int ChannelCount() const { return channelCount_; }
    int VerticalOverflow() const { return verticalOverflow_; }
    int CurrentSample() const { return currentSample_; }
    int CurrentFrame() const { return currentFrame_; }
    int SampleOffset() const { return sampleOffset_; }
    BOOL Shown(int channel) const { return show_[static_cast<size_t>(channel)]; }
    bool ChildShown(int child) const;
    TQGraphWaveFrame& Frame(int i) { return frames_[static_cast<size_t>(i)]; }
    TQGraphWaveXAxis& XAxis(int i) { return xAxes_[static_cast<size_t>(i)]; }
    TQGraphAxis& YAxis(int i) { return yAxes_[static_cast<size_t>(i)]; }
    TQGraphWaveSource& Source(int i) { return sources_[static_cast<size_t>(i)]; }

private:
    void UpdateLayout();
    void UpdateHScrollRange();
    void UpdateFrames();
    void Refresh();
    void BindFrame(int i);
    void HitAndReport(int x, int y, bool release);

    WavePlotPanelView& view_;
    WavePlotPanelOwner* owner_;

    bool created_ = false;
    BOOL combined_ = 1;
    int verticalOverflow_ = 0;
    int visibleFirst_ = 0;
    int visibleLast_ = 0;
    int visibleCount_ = 0;
    int vScaleIndex_ = 0;
    int hUnitIndex_ = 0;
    int triggerFrame_ = 0;
    int currentFrame_ = 0;
    int currentSample_ = 0;
    int sampleOffset_ = 0;
    int frameMode_ = TQGRAPH_MODE_FIXED;
    const ADFILEHEADER* header_ = nullptr;
    const double* data_ = nullptr;
    int firstSample_ = 0;
    int lastSample_ = -1;
    int samplesPerChannel_ = 0;
    int samplingRate_ = 0;
    int frameRate_ = 30;
    int channelCount_ = 1;
    std::array<BOOL, kMaxChannels> show_;

    TQGraphWaveBuffer accessor_;
    std::array<TQGraphWaveSource, kMaxChannels> sources_;
    std::array<TQGraphWaveFrame, kMaxChannels> frames_;
    std::array<TQGraphWaveXAxis, kMaxChannels> xAxes_;
    std::array<TQGraphAxis, kMaxChannels> yAxes_;
};

}  // namespace kdx::viewer
