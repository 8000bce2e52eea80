/*
 * Keeps a TRVA plot panel, its scale controls and the value texts in step with one recording's
 * TRVA records. LoadTrvaData borrows the record buffer, hands it to the panel and picks the
 * visible frames; handlers that use the data first call CheckTrvaData, which reloads when the
 * recording now holds something else. Frame changes arrive through SetCurrentFrame, while
 * MoveCursor and GoToFrame bring the user's cursor moves from the panel and send play commands
 * out. created_ holds the handlers back until the panel exists, and skipNext_ drops one frame
 * update after a go-to-frame command.
 */
#include "viewer/analog/graph_viewer_dlg_logic.h"

#include <algorithm>
#include <cstdio>

#include "recording_container/zvc_data_from_camera.h"
#include "viewer/analog/trva_held_data.h"

namespace kdx::viewer {

namespace {

// The default view spans at most 512 frames and starts up to 256 before the current one.
constexpr int kMaxVisibleFrames = 512;
constexpr int kHalfVisibleFrames = 256;
constexpr int kSliderMin = 5;
constexpr int kDefaultScaleIndex = 2;  // +-10 V, frame

// Results longer than 255 characters are cut, which also bounds a title with a long device name.
std::string Format(const char* format, auto... args) {
    char text[256];
    std::snprintf(text, sizeof text, format, args...);
    return text;
}

}  // namespace

GraphViewerLogic::GraphViewerLogic(GraphViewerView& view, GraphViewerHost& host, TrvaPlotPanelLogic& panel)
    : view_(view), host_(host), panel_(panel) {}

// The number is stored under its own kind, and the other kind's number stays as it was;
// cameraSource_ decides which one Number() and SourceRecording use.
void GraphViewerLogic::SetSource(BOOL cameraSource, int number) {
    cameraSource_ = cameraSource;
    if (cameraSource)
        cameraNumber_ = number;
    else
        viewerNumber_ = number;
    // An open viewer's Graph Viewer renumbered with its viewer.
    if (created_ && !cameraSource) view_.SetTitle(Format("Viewer No.%03d TRVA Graph", viewerNumber_));
}

CZvcDataFromCamera* GraphViewerLogic::SourceCamera() {
    return cameraSource_ ? host_.GetCamera(cameraNumber_ == 0 ? 1 : cameraNumber_) : nullptr;
}

CZvcData* GraphViewerLogic::SourceRecording() {
    if (cameraSource_) return SourceCamera();
    CZvcData* recording = nullptr;
    if (!host_.GetViewerRecording(viewerNumber_, &recording)) return nullptr;
    return recording;
}

// Without a recording it returns FALSE and created_ stays false: no panel is made and the later
// handlers return at once.
BOOL GraphViewerLogic::OnInitDialog() {
    CZvcData* recording = SourceRecording();
    if (!recording) return FALSE;
    if (!cameraSource_) {
        view_.SetTitle(Format("Viewer No.%03d TRVA Graph", viewerNumber_));
    } else if (cameraNumber_ == 0) {
        view_.SetTitle("All cameras TRVA Graph");
    } else {
        char name[260] = {};
        // Not null here: in camera mode the recording found above is this same camera.
        SourceCamera()->GetDeviceName(name);
        // Ends the text even if the name fills all 260 bytes.
        name[sizeof name - 1] = '\0';
        view_.SetTitle(Format("Camera No.%03d::%s TRVA Graph", cameraNumber_, name));
    }
    const int current = recording->GetInnerCurrentFrame();
    LoadTrvaData(*recording, current);
    view_.SetChecked(IDC_MULTI, multi_ != 0);
    view_.SetChecked(IDC_SEPARATE, multi_ == 0);

    vScaleIndex_ = kDefaultScaleIndex;
    hUnitIndex_ = kDefaultScaleIndex;
    panel_.SetVScale(vScaleIndex_);
    panel_.SetHUnit(hUnitIndex_);
    view_.SelectCombo(IDC_V_SCALE, vScaleIndex_);
    view_.SelectCombo(IDC_H_UNIT, hUnitIndex_);

    view_.CreatePanel();
    panel_.SetDisplayMode(multi_);
    // Has to come before SetCurrentFrame, which returns at once while created_ is false, and after
    // the panel and its settings are in place.
    created_ = true;
    SetCurrentFrame(current);
    return TRUE;
}

void GraphViewerLogic::LoadTrvaData(CZvcData& recording, int current) {
    // The pointer, count, frames and generation are kept as one set, because CheckTrvaData
    // compares the whole set with what the recording holds later.
    recording_ = &recording;
    const TrvaHeldData held = HeldTrvaData(&recording, cameraSource_ != 0);
    frames_ = held.frames;
    trva_ = held.records;
    trvaCount_ = held.count;
    trvaGeneration_ = held.generation;
    CZvcDataFromCamera* camera = SourceCamera();
    recordRate_ = camera ? camera->GetRecordRate() : recording.GetCameraInfoHeader().recordRate;
    // The panel reads records up to its last data frame: never past the
    // buffer, whatever the frame bookkeeping says.
    panel_.SetTrvaData(trva_, frames_.Start, std::min(frames_.End, trvaCount_ - 1), recordRate_);
    if (!all_) {
        int first = 0;
        int last = 0;
        if (frames_.Start <= current && current <= frames_.End) {
            // With data frames 0 to 999 and current 300, half is 500, h is 256 and the view is 44
            // to 555, which is 512 frames. Near the end it shrinks instead of shifting: current
            // 990 gives 734 to 1245, cut to 734 to 999.
            const int half = (frames_.End - frames_.Start + 1) / 2;
            const int h = std::min(half, kHalfVisibleFrames);
            first = current - h;
            last = std::min(first + kMaxVisibleFrames - 1, current + half);
            first = std::max(first, frames_.Start);
            last = std::min(last, frames_.End);
        } else {
            // The current frame lies outside the frames that hold data, so the view starts at the
            // first data frame.
            first = frames_.Start;
            last = std::min(frames_.Start + kMaxVisibleFrames - 1, frames_.End);
        }
        panel_.SetVisibleRange(first, last);
        view_.SetSliderRange(kSliderMin, std::min(frames_.End, kMaxVisibleFrames - 1));
        // The slider stands for a number of visible frames, not a frame number: a view of 734 to
        // 999 sets it to 266.
        view_.SetSliderPos(last - first + 1);
    } else {
        panel_.SetVisibleRange(frames_.Start, frames_.End);
    }
    // With all frames visible there is nothing to zoom or scroll, so the slider and the scroll bar
    // go off together.
    view_.EnableControl(IDC_SLIDER, !all_);
    panel_.SetHideHScroll(all_);
    panel_.SetTriggerFrame(frames_.Trigger);
}

void GraphViewerLogic::CheckTrvaData() {
    if (!created_) return;
    CZvcData* recording = SourceRecording();
    if (!recording) {
        // The recording is gone: nothing of it is read any more.
        if (!recording_ && !trva_) return;
        recording_ = nullptr;
        trva_ = nullptr;
        trvaCount_ = 0;
        // Null and a last frame of -1 replace the pointer into the old recording that the panel
        // was given.
        panel_.SetTrvaData(nullptr, frames_.Start, -1, recordRate_);
        int first = 0;
        int last = 0;
        panel_.GetVisibleRange(&first, &last);
        panel_.SetVisibleRange(first, last);
        return;
    }
    const TrvaHeldData shown{recording_, trva_, trvaCount_, frames_, trvaGeneration_};
    // Unchanged data must end here: a reload picks a new visible range and would undo the user's
    // zoom and scrolling.
    if (SameTrvaData(HeldTrvaData(recording, cameraSource_ != 0), shown)) return;
    LoadTrvaData(*recording, recording->GetInnerCurrentFrame());
    // The time labels count from the new trigger frame at the new rate.
    panel_.SetHUnit(hUnitIndex_);
    // ShowReadouts is called directly because UpdateReadouts would use up a pending skipNext_.
    ShowReadouts(panel_.CurrentFrame(), panel_.CurrentSample());
}

void GraphViewerLogic::OnSize() {
    if (!created_) return;
    CheckTrvaData();
    view_.PlacePanel();
}

// Zooms about the centre of the visible range. With 200 to 399 visible and the slider at 100, the
// centre is 300, half is 50 and the new range is 250 to 350; it always asks for 2 * half + 1
// frames.
void GraphViewerLogic::OnSlider() {
    if (!created_) return;
    CheckTrvaData();
    const int n = view_.GetSliderPos();
    int first = 0;
    int last = 0;
    panel_.GetVisibleRange(&first, &last);
    const int centre = first + (last - first + 1) / 2;
    const int half = n / 2;
    int start = centre - half;
    int end = centre + half;
    // Past the last data frame the range is shifted, not cut: with End at 320, 250 to 350 becomes
    // 220 to 320.
    if (end > frames_.End) {
        end = frames_.End;
        start = frames_.End - 2 * half;
    }
    // Tested second, because the shift above can push the start below the first data frame. A
    // range wider than the data then ends at both limits.
    if (start < frames_.Start) {
        start = frames_.Start;
        end = std::min(start + 2 * half, frames_.End);
    }
    panel_.SetVisibleRange(start, end);
}

// Switching All off does not bring back the earlier range: the view restarts at the first data
// frame. With Start 0 and the slider at 100 it shows 0 to 100, or less if the data end sooner.
void GraphViewerLogic::OnAllClicked(bool checked) {
    if (!created_) return;
    CheckTrvaData();
    all_ = checked ? 1 : 0;
    view_.EnableControl(IDC_SLIDER, !all_);
    panel_.SetHideHScroll(all_);
    if (all_)
        panel_.SetVisibleRange(frames_.Start, frames_.End);
    else
        panel_.SetVisibleRange(frames_.Start, std::min(frames_.End, frames_.Start + view_.GetSliderPos()));
}

void GraphViewerLogic::OnMultiClicked() {
    if (!created_) return;
    CheckTrvaData();
    // The panel is told only of a change; a click on the mode already chosen leaves it alone.
    if (!multi_) panel_.SetDisplayMode(1);
    multi_ = 1;
}

void GraphViewerLogic::OnSeparateClicked() {
    if (!created_) return;
    CheckTrvaData();
    if (multi_) panel_.SetDisplayMode(0);
    multi_ = 0;
}

void GraphViewerLogic::OnVScaleChanged(int index) {
    // A combo box reports -1 when nothing is selected; that is no scale and is ignored.
    if (!created_ || index < 0) return;
    CheckTrvaData();
    vScaleIndex_ = index;
    panel_.SetVScale(index);
}

void GraphViewerLogic::OnHUnitChanged(int index) {
    if (!created_ || index < 0) return;
    CheckTrvaData();
    hUnitIndex_ = index;
    panel_.SetHUnit(index);
}

// The buffer belongs to the recording, so its pointer is dropped, not freed. With created_ false,
// a late call from the panel or main window returns at once.
void GraphViewerLogic::OnDestroy() {
    cameraSource_ = 1;
    cameraNumber_ = -1;
    viewerNumber_ = -1;
    all_ = 0;
    created_ = false;
    recording_ = nullptr;
    trva_ = nullptr;
    trvaCount_ = 0;
}

void GraphViewerLogic::OnClose() {
    // Number() must be read before OnDestroy, which resets both numbers to -1.
    host_.CloseGraphViewer(Number());
    host_.SelectCurrentPage();
}

void GraphViewerLogic::SetCurrentFrame(int frame) {
    if (!created_) return;
    CheckTrvaData();
    // After GoToFrame this call is dropped once; otherwise the frame coming back from that command
    // would set the readouts to sample 0 and lose the sample the user picked.
    if (skipNext_) {
        skipNext_ = 0;
        return;
    }
    panel_.SetCurrentFrame(frame);
    UpdateReadouts(frame, 0);
}

void GraphViewerLogic::MoveCursor(int frame, int sample) {
    if (!created_) return;
    CheckTrvaData();
    if (skipNext_) {
        skipNext_ = 0;
        return;
    }
    panel_.SetCurrentSample(frame, sample);
    UpdateReadouts(frame, sample);
    SendPlayCommand(kPause, frame);
}

void GraphViewerLogic::GoToFrame(int frame) {
    if (!created_) return;
    if (skipNext_) {
        skipNext_ = 0;
        return;
    }
    // Set before the command goes out, so that it also covers a SetCurrentFrame made while the
    // command is being dispatched.
    skipNext_ = 1;
    SendPlayCommand(kGoFrame, frame);
}

void GraphViewerLogic::SendPlayCommand(int code, int frame) {
    switch (host_.GetControlBarMode()) {
    case 1:
    case 4:
        host_.DispatchToCameraFrame(code, frame, 0, 0);
        break;
    case 3:
        host_.DispatchToActiveViewer(code, frame, 0, 0);
        break;
    default:
        break;
    }
}

void GraphViewerLogic::UpdateReadouts(int frame, int sample) {
    if (!created_ || !recording_) return;
    if (skipNext_) {
        skipNext_ = 0;
        return;
    }
    ShowReadouts(frame, sample);
}

void GraphViewerLogic::ShowReadouts(int frame, int sample) {
    if (!recording_) return;
    FRAME_PARAMS f = recording_->GetInnerFrame();
    // f is a copy, so the recording's own position does not change. GetDisplayFrame turns the
    // inner frame number into the one shown to the user.
    f.Current = frame;
    const FRAME_PARAMS display = recording_->GetDisplayFrame(f, 0);
    view_.SetControlText(IDC_POSITION, Format("Frame : %d ( Index : %d )", display.Current, sample));
    // Only a frame inside the TRVA buffer and a sample of the record are
    // read; the callers' frame numbers come from the recording, not the buffer.
    if (!trva_ || frame < 0 || frame >= trvaCount_ || sample < 0 || sample >= TRVA_SAMPLES) return;
    const TRVA_PARAMS& r = trva_[frame];
    view_.SetControlText(IDC_VALUE_A, Format("A : %3.2f", static_cast<double>(r.analogA[sample])));
    view_.SetControlText(IDC_VALUE_B, Format("B : %3.2f", static_cast<double>(r.analogB[sample])));
    view_.SetControlText(IDC_VALUE_C, Format("C : %3.2f", static_cast<double>(r.analogC[sample])));
    view_.SetControlText(IDC_VALUE_D, Format("D : %3.2f", static_cast<double>(r.analogD[sample])));
    const int d = r.digital[sample];
    int shown = 0;
    // Spreads six input bits over six hex digits so that each input reads as its own 0 or 1, input
    // 0 rightmost: bits 0 and 2 (0x05) become 0x101, shown as 000101.
    for (int k = 0; k < 6; ++k)
        if (d & (1 << k)) shown |= 1 << (4 * k);
    view_.SetControlText(IDC_DIGITAL, Format("Digital : %06X", shown));
}

}  // namespace kdx::viewer
