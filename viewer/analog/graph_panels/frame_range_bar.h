// The frame range selector as the export and download dialogs carry it: the
// bar (static control 1071) with its markers and selection label, the start
// and end edits (1076, 1077) and their spin buttons (1043, 1044).
#pragma once

#include <QWidget>
#include <functional>

#include "viewer/analog/graph_panels/frame_range_bar_logic.h"

class QLineEdit;
class QMouseEvent;

namespace kdx::viewer {

// An up-down button pair beside an edit; Step is what a click does.
class FrameRangeSpin : public QWidget {
public:
    explicit FrameRangeSpin(QWidget* parent);
    void Step(int delta);
    std::function<void(int)> onStep;
};

class CKDXFrameRangeBar : public QWidget {
public:
    static constexpr int IDC_RANGE_BAR = 1071;
    static constexpr int IDC_START_EDIT = 1076;
    static constexpr int IDC_END_EDIT = 1077;
    static constexpr int IDC_START_SPIN = 1043;
    static constexpr int IDC_END_SPIN = 1044;

    explicit CKDXFrameRangeBar(QWidget* parent = nullptr,
                               FrameRangeNumbering numbering = DefaultFrameRangeNumbering());

    // Binds the recording's frames (inner) or, with null, shows the bar empty.
    void BindRecording(const FRAME_PARAMS* inner, const MOVIE_PARAMS& movie, int useKeyFrame);
    void SetDataAvailable(bool on);
    // The owning dialog's one-second timer.
    void OnTimer();

    FrameRangeBarLogic& Logic() { return logic_; }
    // The owning dialog's control update, run after each binding.
    std::function<void()> enableControls;

    // Pointer input of the bar, in this widget's coordinates.
    void BarMouse(QMouseEvent* event);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void PlaceBar();
    void WriteEdit(QLineEdit* edit, int value);
    void ApplyEdit(bool start);
    void SpinStep(bool start, int delta);

    FrameRangeBarLogic logic_;
    QWidget* bar_ = nullptr;
    QLineEdit* startEdit_ = nullptr;
    QLineEdit* endEdit_ = nullptr;
    bool editGuard_ = false;
    bool spinChanged_ = false;
};

}  // namespace kdx::viewer
