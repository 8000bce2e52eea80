// The control bar offscreen, bound to a real recording, driven through its
// controls by id and through mouse events on its timeline; the windows it
// sends to are fakes that record what they get.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <vector>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QMouseEvent>

#include "recording_container/tests/support/test_recording.h"
#include "viewer/shell/control_bar.h"
#include "viewer/shell/control_bar_timeline_view.h"
#include "viewer/shell/control_id.h"
#include "viewer/shell/kit_num_edit.h"
#include "viewer/shell/kit_slider.h"
#include "viewer/shell/kit_updown.h"
#include "viewer/shell/language_texts.h"
#include "viewer/shell/prop_sheet.h"
#include "viewer/shell/ui_labels.h"

namespace {

using kdx::viewer::FindControl;

// Drives the control bar through its widgets and compares what arrives at fake windows. The
// fixture installs the fakes, builds the controls and prepares a recording; Bind then picks the
// mode and loads the recording, and a test clicks, types or drags. Most actions come out as a
// numbered play command with up to three arguments, recorded here in order of arrival, while mode
// 2 writes an area to the camera window instead. Frame boxes show display numbers, but commands
// carry inner frame numbers counted from 0.
struct Command {
    unsigned code;
    int a, b, c;
    bool operator==(const Command&) const = default;
};

// Stands in for the camera, viewer and graph windows alike. Commands and area changes are kept
// apart, so a test can prove that mode 2 moved the area and sent no command. The fake does not
// write anything back to the recording, so a fresh SetData restores the frames a drag has changed
// in the bar.
class FakeWindow : public kdx::viewer::CameraWindowArea {
public:
    int DispatchPlayCommand(unsigned code, int a, int b, int c) override {
        commands.push_back({code, a, b, c});
        return 1;
    }
    void SetControlBarArea(int start, int end, int current) override {
        area = {start, end, current};
        ++areaSets;
    }
    void GetControlBarArea(int* start, int* end, int* current) override {
        *start = area[0];
        *end = area[1];
        *current = area[2];
    }
    int GetPlayOnMonitor() const override { return 0; }
    std::vector<Command> commands;
    std::array<int, 3> area{};
    int areaSets = 0;
};

// Holds plain pointers and owns none of the windows, so they must outlive the bar's use of them.
// The viewer or the graph may be null, which stands for no active window of that kind.
class FakeTargets : public kdx::viewer::ControlBarTargets {
public:
    FakeTargets(FakeWindow* camera, FakeWindow* viewer, FakeWindow* graph) : camera_(camera), viewer_(viewer), graph_(graph) {}
    kdx::viewer::CameraWindowArea* CameraWindow() override { return camera_; }
    kdx::viewer::PlayCommandTarget* ActiveViewer() override { return viewer_; }
    kdx::viewer::PlayCommandTarget* ActiveGraph() override { return graph_; }

private:
    FakeWindow *camera_, *viewer_, *graph_;
};

class ControlBarTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Labels are process-wide, so they are set before the controls take their texts; an
        // earlier test may have left another language.
        SetUiLabelsEnglish();
        bar_.SetTargets(std::make_unique<FakeTargets>(&camera_, &viewer_, nullptr));
        bar_.resize(420, 600);
        bar_.show();
        bar_.InitControls();
        QCoreApplication::processEvents();
        // Frames 0..99 (shown -10..90), trigger 10, area 20..80, current 30.
        FRAME_PARAMS f{0, 99, 100, 20, 80, 61, 30, 10, 40};
        // The area total is 80 - 20 + 1 = 61, both ends included. The last value, key frame 40,
        // matters once frames are counted from the key.
        recording_.SetInnerFrame(f);
        recording_.SetRecordRate(1000);
    }
    // Binding again with the same recording is how the tests make the bar read changed rates or
    // frames, and it drops whatever was typed or dragged before.
    void Bind(int mode) {
        bar_.SetMode(mode);
        bar_.SetData(&recording_, 1);
    }
    // Gives null when the bar itself has no control of type T with this id; widgets with the same
    // id inside the sheet are passed over.
    template <class T = QWidget>
    T* Control(int id) {
        // The sheet's pages are templates of their own: their ids overlap
        // the bar's.
        for (T* w : bar_.findChildren<T*>(QString::number(id)))
            if (!bar_.GetSheet()->isAncestorOf(w)) return w;
        return nullptr;
    }
    // Replaces the whole text: everything is selected first, so the first character overwrites it.
    // Return then applies the number. Using the character code as the key code works for digits,
    // because Qt::Key_0 to Qt::Key_9 equal their ASCII codes.
    void TypeInto(int id, const QString& text) {
        CKDXNumEdit* box = Control<CKDXNumEdit>(id);
        box->selectAll();
        for (QChar ch : text) {
            QKeyEvent key(QEvent::KeyPress, static_cast<Qt::Key>(ch.unicode()), Qt::NoModifier, QString(ch));
            QCoreApplication::sendEvent(box, &key);
        }
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QCoreApplication::sendEvent(box, &enter);
    }
    void Mouse(QEvent::Type type, int x, int y) {
        QWidget* view = bar_.TimelineView();
        const QPointF at(x, y);
        // The position is local to the timeline view. A release names the left button as its cause
        // but reports no button still held, as Qt does for a real mouse.
        QMouseEvent event(type, at, view->mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view, &event);
    }
    // Presses on a marker's zone, moves to x and lets go.
    void Drag(int state, int toX) {
        const auto& t = bar_.Timeline();
        const int y = t.ZoneCentreY();
        // Taken as a number before the press, because the timeline is a live reference and its
        // zones move with the marker during the drag.
        const int from = t.ZoneCentreX(state);
        // A fatal assertion in a helper leaves just the helper, so the calling test runs on
        // without the drag and its own checks fail as well.
        ASSERT_EQ(t.HitTest(from, y, true), state) << "the zone the logic reports";
        Mouse(QEvent::MouseButtonPress, from, y);
        Mouse(QEvent::MouseMove, toX, y);
        Mouse(QEvent::MouseButtonRelease, toX, y);
    }

    // The bar is declared last and therefore destroyed first, while the recording and the windows
    // it points to still exist.
    zvctest::TestRecording recording_{true};
    FakeWindow camera_, viewer_;
    CKDXControlBar bar_;
};

// The slider and the list show one table from two sides: the slider counts from 1 and the list
// from 0, so list entry 5 is slider position 6. A period missing from the table leaves the slider
// at its end, 15, and the list at 30.
TEST_F(ControlBarTest, PlayRateTableShowsTheRateWithTheUnit) {
    Bind(1);
    auto* slider = Control<kdx::viewer::ScrollSlider>(CKDXControlBar::kRateSlider);
    auto* list = Control<QComboBox>(CKDXControlBar::kRateList);
    EXPECT_EQ(slider->value(), 10);
    EXPECT_EQ(list->currentText(), QStringLiteral(" 30 fps"));

    // A recording playing at 35 ms: not in the table.
    recording_.SetPlayRate(35);
    Bind(1);
    EXPECT_EQ(slider->value(), 15) << "the slider's end";
    EXPECT_EQ(list->currentText(), QStringLiteral(" 30 fps"));

    SetUiLabelsFrench();
    recording_.SetPlayRate(33);
    Bind(1);
    EXPECT_EQ(list->currentText(), QStringLiteral(" 30 i/s"));
    SetUiLabelsEnglish();

    // Choosing an entry sends the period with command 12.
    list->setCurrentIndex(5);
    // setCurrentIndex does not emit activated, which Qt reserves for a choice by the user, so the
    // signal is sent by hand.
    emit list->activated(5);
    EXPECT_EQ(slider->value(), 6);
    ASSERT_FALSE(camera_.commands.empty());
    EXPECT_EQ(camera_.commands.back(), (Command{12, 100, 0, 0}));
    Control<QAbstractButton>(CKDXControlBar::kPlay)->click();
    // Play carries the chosen period too: 100 ms, which is 10 frames a second.
    EXPECT_EQ(camera_.commands.back(), (Command{0, 100, 0, 0}));
}

TEST_F(ControlBarTest, ButtonsSendTheirCommandsToTheWindowOfTheMode) {
    const std::pair<int, unsigned> buttons[] = {
        {CKDXControlBar::kReversePlay, 1}, {CKDXControlBar::kStop, 2},   {CKDXControlBar::kStepForward, 3},
        {CKDXControlBar::kStepBackward, 4}, {CKDXControlBar::kGoStart, 5}, {CKDXControlBar::kGoEnd, 6},
        {CKDXControlBar::kGoTrigger, 7},
    };
    Bind(1);
    for (auto [id, code] : buttons) {
        Control<QAbstractButton>(id)->click();
        ASSERT_FALSE(camera_.commands.empty());
        EXPECT_EQ(camera_.commands.back().code, code) << id;
    }
    // The equal count shows that a click sends exactly one command and that binding sends none.
    EXPECT_EQ(camera_.commands.size(), std::size(buttons));
    // Mode 3: the viewer window gets them, the camera window nothing more.
    Bind(3);
    Control<QAbstractButton>(CKDXControlBar::kStop)->click();
    EXPECT_EQ(viewer_.commands.size(), 1u);
    EXPECT_EQ(camera_.commands.size(), std::size(buttons));
    // Without an active viewer window the graph window gets them.
    FakeWindow graph;
    bar_.SetTargets(std::make_unique<FakeTargets>(&camera_, nullptr, &graph));
    Control<QAbstractButton>(CKDXControlBar::kGoEnd)->click();
    EXPECT_EQ(graph.commands, (std::vector<Command>{{6, 0, 0, 0}}));
    // The local graph window dies at the end of this test, before the bar, so the targets are put
    // back to the fixture's windows.
    bar_.SetTargets(std::make_unique<FakeTargets>(&camera_, &viewer_, nullptr));
    // Mode 0: unbound, everything disabled.
    bar_.SetData(nullptr, 0);
    EXPECT_EQ(bar_.GetMode(), 0);
    EXPECT_FALSE(Control(CKDXControlBar::kPlay)->isEnabled());
    EXPECT_FALSE(Control(CKDXControlBar::kFirstFrameBox)->isEnabled());
}

TEST_F(ControlBarTest, FrameBoxesShowDisplayNumbersAndApplyTyping) {
    Bind(1);
    // Display numbers have no 0: the trigger is 1 and the frame before it is -1. With the trigger
    // at 10, inner 30 shows as 30 - 10 + 1 = 21, and the area 20..80 as 11..71.
    EXPECT_EQ(bar_.GetEditNumber(CKDXControlBar::kCurrentFrameBox), 21);
    EXPECT_EQ(bar_.GetEditNumber(CKDXControlBar::kFirstFrameBox), 11);
    EXPECT_EQ(bar_.GetEditNumber(CKDXControlBar::kLastFrameBox), 71);

    // 0 in the current-frame box: frame 1, the trigger frame.
    TypeInto(CKDXControlBar::kCurrentFrameBox, QStringLiteral("0"));
    EXPECT_EQ(bar_.GetEditNumber(CKDXControlBar::kCurrentFrameBox), 1);
    // The command has the inner number: display 1 is 1 + 10 - 1 = 10.
    EXPECT_EQ(camera_.commands.back(), (Command{8, 10, 0, 0}));
    // Beyond the end: clamped and written back.
    TypeInto(CKDXControlBar::kCurrentFrameBox, QStringLiteral("500"));
    EXPECT_EQ(bar_.GetEditNumber(CKDXControlBar::kCurrentFrameBox), 90);
    EXPECT_EQ(camera_.commands.back(), (Command{8, 99, 0, 0}));

    // 0 in the first-frame box of a recording that starts before the
    // trigger, with the area starting after it: -1.
    TypeInto(CKDXControlBar::kFirstFrameBox, QStringLiteral("0"));
    EXPECT_EQ(bar_.GetEditNumber(CKDXControlBar::kFirstFrameBox), -1);
    // Before the trigger the missing 0 drops the correction, so -1 is -1 + 10 = 9. A typed 0 thus
    // steps across the gap away from the side the box was on: from 11 it goes to -1, and from -1
    // to 1.
    EXPECT_EQ(camera_.commands.back(), (Command{13, 9, 0, 0}));
    // From there (≤ 0) a 0 goes up to 1.
    TypeInto(CKDXControlBar::kFirstFrameBox, QStringLiteral("0"));
    EXPECT_EQ(bar_.GetEditNumber(CKDXControlBar::kFirstFrameBox), 1);
    EXPECT_EQ(camera_.commands.back(), (Command{13, 10, 0, 0}));

    // The last-frame spin applies at once.
    camera_.commands.clear();
    Control<kdx::viewer::UpDownControl>(CKDXControlBar::kLastFrameSpin)->stepBy(-1);
    EXPECT_EQ(bar_.GetEditNumber(CKDXControlBar::kLastFrameBox), 70);
    ASSERT_EQ(camera_.commands.size(), 1u);
    EXPECT_EQ(camera_.commands.back(), (Command{14, 79, 0, 0}));
}

TEST_F(ControlBarTest, ModeTwoOnlyMovesTheDownloadAreaOfTheCameraWindow) {
    // Set before binding, because in mode 2 the bar takes its area from the camera window. The
    // current frame of -1 must come back untouched when the area is written.
    camera_.area = {20, 80, -1};
    Bind(2);
    for (int id : {CKDXControlBar::kPlay, CKDXControlBar::kStop, CKDXControlBar::kRateSlider, CKDXControlBar::kRateList,
                   CKDXControlBar::kCurrentFrameBox, CKDXControlBar::kAdjustTrigger})
        EXPECT_FALSE(Control(id)->isEnabled()) << id;
    EXPECT_TRUE(Control(CKDXControlBar::kFirstFrameBox)->isEnabled());
    EXPECT_TRUE(Control(CKDXControlBar::kLastFrameBox)->isEnabled());

    TypeInto(CKDXControlBar::kLastFrameBox, QStringLiteral("50"));
    // Display 50 is inner 50 + 10 - 1 = 59, and the start keeps its 20.
    EXPECT_EQ(camera_.area, (std::array<int, 3>{20, 59, -1}));
    // The area by the timeline: the current marker cannot be picked.
    const auto& t = bar_.Timeline();
    EXPECT_NE(t.HitTest(t.ZoneCentreX(1), t.ZoneCentreY(), true), 1);
    Drag(kdx::viewer::ControlBarTimeline::kDragStart, bar_.Timeline().OriginX() + 1000);
    EXPECT_EQ(camera_.area[0], 59) << "the start stops at the area end";
    EXPECT_TRUE(camera_.commands.empty()) << "no command in mode 2";
}

TEST_F(ControlBarTest, UseKeyFrameCountsFromTheKeyAndShowsSetKey) {
    // Set before binding, which is when the bar reads it.
    recording_.SetUseKeyFrame(1);
    Bind(1);
    EXPECT_TRUE(Control<QCheckBox>(CKDXControlBar::kAdjustTrigger)->isChecked());
    EXPECT_TRUE(Control(CKDXControlBar::kSetKey)->isVisible());
    EXPECT_EQ(Control(CKDXControlBar::kGoTrigger)->property("iconId").toInt(), CKDXControlBar::kIconKey);
    // Frames before the key are plain differences: 30 - 40 = -10 here and 20 - 40 = -20 for the
    // area start.
    EXPECT_EQ(bar_.GetEditNumber(CKDXControlBar::kCurrentFrameBox), -10) << "frame 30 before key 40";
    EXPECT_EQ(bar_.GetEditNumber(CKDXControlBar::kFirstFrameBox), -20);

    // Unticking sends command 11 and hides the button.
    Control<QCheckBox>(CKDXControlBar::kAdjustTrigger)->click();
    EXPECT_EQ(camera_.commands.back(), (Command{11, 0, 0, 0}));
    EXPECT_FALSE(Control(CKDXControlBar::kSetKey)->isVisible());
    EXPECT_EQ(Control(CKDXControlBar::kGoTrigger)->property("iconId").toInt(), CKDXControlBar::kIconTrigger);
}

TEST_F(ControlBarTest, DraggingMarkersSendsAreaCommands) {
    Bind(1);
    const int ox = bar_.Timeline().OriginX();
    const int areaEnd = 80;
    // A target a full timeline width to the right lies beyond the area end, so the limit decides
    // the result and not the pixel scale.
    Drag(kdx::viewer::ControlBarTimeline::kDragStart, ox + bar_.Timeline().Width());
    EXPECT_EQ(camera_.commands.back(), (Command{13, areaEnd, 0, 0})) << "the start stops at the area end";

    bar_.SetData(&recording_, 1);  // area 20..80 again
    Drag(kdx::viewer::ControlBarTimeline::kDragEnd, ox);
    EXPECT_EQ(camera_.commands.back(), (Command{14, 20, 0, 0})) << "the end stops at the area start";

    bar_.SetData(&recording_, 1);
    const auto& t = bar_.Timeline();
    const int from = t.ZoneCentreX(kdx::viewer::ControlBarTimeline::kDragArea);
    camera_.commands.clear();
    // Far past the right edge: the area 20..80 is pushed to 39..99, still 60 apart. Stopping just
    // the end marker would have shortened it.
    Drag(kdx::viewer::ControlBarTimeline::kDragArea, from + 1000);
    ASSERT_FALSE(camera_.commands.empty());
    const Command last = camera_.commands.back();
    EXPECT_EQ(last.code, 15u);
    EXPECT_EQ(last.b, 99);
    EXPECT_EQ(last.b - last.a, 60) << "the area keeps its length";

    bar_.SetData(&recording_, 1);
    Drag(kdx::viewer::ControlBarTimeline::kDragCurrent, ox + 8 + t.Position(50) - 13);
    // The code alone is compared, since the frame reached depends on how many pixels the timeline
    // has in this layout.
    EXPECT_EQ(camera_.commands.back().code, 8u);
}

TEST_F(ControlBarTest, SheetSlotsToolTipsAndViewerNotice) {
    CKDXPropSheet* sheet = bar_.GetSheet();
    ASSERT_EQ(sheet->GetPageCount(), 3);
    EXPECT_EQ(sheet->GetPage(0), bar_.GetCameraPage());
    EXPECT_EQ(sheet->GetPage(1), bar_.GetFileSavePage());
    EXPECT_EQ(sheet->GetPage(2), bar_.GetFileOpenPage());
    // The detail page exists beside the sheet and takes none of its three slots.
    ASSERT_TRUE(bar_.GetDetailPage());
    for (int i = 0; i < 3; ++i) EXPECT_NE(sheet->GetPage(i), bar_.GetDetailPage());

    bar_.SetActivePage(1);
    const int before = bar_.GetFileSavePage()->Activations();
    // The valid slots are 0 to 2, so 3 is no page to switch to: page 1 stays active and is
    // activated once more.
    bar_.SetActivePage(3);
    EXPECT_EQ(bar_.GetActivePage(), 1);
    EXPECT_EQ(bar_.GetFileSavePage()->Activations(), before + 1) << "3 refreshes the active page";

    EXPECT_EQ(bar_.WindowProc(WM_KDX_VIEWER_ACTIVATED, 0, 0), 1);
    EXPECT_EQ(bar_.GetFileOpenPage()->FileInfoUpdates(), 1);

    EXPECT_EQ(Control(CKDXControlBar::kPlay)->toolTip(), QStringLiteral("Play"));
    EXPECT_EQ(Control(CKDXControlBar::kRateSlider)->toolTip(), QStringLiteral("Play speed control bar"));
    // Under a French locale the tips are the bar's French ones.
    ASSERT_TRUE(kdx::viewer::InstallDialogLanguage(*QCoreApplication::instance(), 1036));
    CKDXControlBar french;
    french.InitControls();
    // The fixture's own lookup searches just its own bar, so the second bar is searched directly.
    EXPECT_EQ(FindControl<QWidget>(&french, CKDXControlBar::kPlay)->toolTip(), QStringLiteral("Lire"));
    EXPECT_EQ(FindControl<QWidget>(&french, CKDXControlBar::kStepForward)->toolTip(), QStringLiteral("Un pas avant"));
    EXPECT_EQ(FindControl<QWidget>(&french, CKDXControlBar::kFirstFrameBox)->toolTip(),
              QStringLiteral("Première image (Boite des images entrées)"));
    // The language belongs to the whole process and would otherwise carry over into later tests.
    kdx::viewer::SetDialogLanguage(1033);
}

}  // namespace
