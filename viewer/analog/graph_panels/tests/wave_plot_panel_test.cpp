// The wave plot panel as a widget, offscreen: the channel windows' layout
// and scrolling, the pixels of its plots and cursor, the channel and sample
// offset dialogs driven by control id, and the mouse results.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QCoreApplication>
#include <QImage>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollBar>
#include <string>
#include <vector>

#include "platform/modal_dialog.h"
#include "viewer/analog/graph_panels/wave_plot_panel.h"
#include "viewer/analog/graph_panels/wave_plot_panel_dlg.h"
#include "viewer/shell/control_id.h"
#include "viewer/shell/qt_ui_services.h"

namespace kdx::viewer {
namespace {

// Records what the panel reports and passes nothing back, so the panel keeps its old offset and
// cursor until a test calls the Logic() setters itself.
class WaveOwner : public WavePlotPanelOwner {
public:
    void SetSampleOffset(int samples) override { offsets.push_back(samples); }
    void SetCurrentSample(int sample) override { samples.push_back(sample); }
    void GoToFrame(int frame) override { frames.push_back(frame); }
    std::vector<int> offsets, samples, frames;
};

// sendEvent delivers the event before it returns, so a dialog opened by the click has run to its
// end by the next statement. Scripts for it must therefore be queued before the click.
void SendWaveMouse(QWidget* target, QEvent::Type type, QPoint at, Qt::MouseButton button,
               Qt::MouseButtons buttons) {
    QMouseEvent event(type, QPointF(at), target->mapToGlobal(QPointF(at)), button, buttons,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(target, &event);
}

// Channel c holds the constant level kLevels[c] volts.
constexpr double kLevels[] = {2.5, -2.5, 1.0, -1.0};
constexpr int kSamples = 1000;

struct WavePlotPanelWidget : testing::Test {
    // A recording of `channels` channels of 1000 samples at 10000 samples
    // and 1000 frames per second, shown 0 .. 99 over +-5 V, offset 5.
    void Open(int channels, int headerChannels = -1) {
        header = ADFILEHEADER{};
        header.samplesPerChannel = kSamples;
        // A test can make the header claim more channels than the table holds; `data` is sized by
        // `channels` alone.
        header.channels = headerChannels < 0 ? channels : headerChannels;
        header.waveFrequency = 10000;
        header.imageFrequency = 1000;
        // One block per channel: sample s of channel c is element c * 1000 + s. With no channels
        // the table still has one block, so data() points at real elements.
        data.assign(static_cast<size_t>(kSamples) * static_cast<size_t>(std::max(channels, 1)), 0.0);
        for (int c = 0; c < channels; ++c)
            std::fill_n(data.begin() + c * kSamples, kSamples, kLevels[c % 4]);
        // Plots 600 pixels wide (701 - 1 - 100): sample i at column 80 + 6 i.
        panel.resize(701, 500 + panel.HScrollBar()->sizeHint().height());
        // The bar's height added above leaves 500 pixels for the plots, the figure the vertical
        // overflow is checked against.
        panel.Logic().SetWaveData(&header, data.data());
        panel.Create();
        panel.Logic().SetVScale(1);
        panel.Logic().SetVisibleRange(0, 99);
        panel.Logic().SetSampleOffset(5);
        panel.Logic().SetCurrentFrame(3);
    }

    QImage Paint(int child) { return panel.Child(child)->grab().toImage(); }
    // Row of a level in volts over -500 .. 500 hundredths in a 149-pixel plot.
    static int RowOf(double volts) {
        // 1001 is the number of values from -500 to 500, and the division truncates: 2.5 V gives
        // 750 * 149 / 1001 = 111 and row 58, -2.5 V gives 37 and row 132.
        return 20 + 149 - (static_cast<int>(volts * 100) + 500) * 149 / 1001;
    }
    // Counts from the first visible sample of a 100-sample view, so with 900 .. 999 shown
    // ColumnOf(50) is sample 950.
    int ColumnOf(int sample) const { return 80 + sample * (panel.Child(0)->width() - 101) / 100; }

    // The panel is built with the addresses of owner and modal and so has to be declared after
    // them: members are destroyed in reverse order, which ends the panel first.
    ADFILEHEADER header{};
    std::vector<double> data;
    WaveOwner owner;
    ScriptedModalRunner modal;
    CKDXWavePlotPanel panel{&owner, modal};
};

TEST_F(WavePlotPanelWidget, SeparateModeStacksOneWindowPerChannelAndScrollsVertically) {
    Open(4);
    EXPECT_EQ(panel.objectName(), "248");
    EXPECT_EQ(panel.Child(0)->objectName(), "100000");
    // Multi: one window, nothing to scroll vertically.
    EXPECT_TRUE(panel.Child(0)->isVisibleTo(&panel));
    EXPECT_FALSE(panel.Child(1)->isVisibleTo(&panel));
    EXPECT_FALSE(panel.VScrollBar()->isVisibleTo(&panel));

    panel.Logic().SetDisplayMode(0);
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(panel.Child(i)->isVisibleTo(&panel)) << i;
        EXPECT_EQ(panel.Child(i)->y(), 190 * i) << i;
        EXPECT_EQ(panel.Child(i)->height(), 189) << i;
    }
    EXPECT_EQ(panel.Child(4), nullptr);
    EXPECT_EQ(panel.Logic().VerticalOverflow(), 256);  // 756 - 500
    QScrollBar* v = panel.VScrollBar();
    EXPECT_TRUE(v->isVisibleTo(&panel));
    EXPECT_EQ(v->maximum(), 256);
    v->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(v->value(), 20);
    EXPECT_EQ(panel.Child(3)->y(), 570 - 20);
    // 1000 is past the end: the position has to stop at 256, and the windows have to move by that
    // amount and not by the amount asked for.
    v->setSliderPosition(1000);
    v->triggerAction(QAbstractSlider::SliderMove);
    EXPECT_EQ(v->value(), 256);
    EXPECT_EQ(panel.Child(3)->y(), 570 - 256);

    // Back to Multi: the channels return to the first plot.
    panel.Logic().SetDisplayMode(1);
    EXPECT_EQ(panel.Logic().Frame(0).SourceCount(), 4);
    EXPECT_EQ(panel.Logic().Frame(1).SourceCount(), 0);
}

// The data has room for 32 channels, so a 33rd, if the panel followed the header's 40, would be
// read past its end. Channel index 31 holds kLevels[31 % 4], -1 V, which fixes the row its plot is
// checked at.
TEST_F(WavePlotPanelWidget, MoreThan32ChannelsShowTheFirst32) {
    Open(32, 40);  // the header claims 40, the table holds 32
    EXPECT_EQ(panel.Logic().ChannelCount(), 32);
    EXPECT_NE(panel.Child(31), nullptr);
    EXPECT_EQ(panel.Child(32), nullptr);
    EXPECT_EQ(panel.Logic().Frame(0).SourceCount(), 32);
    panel.Logic().SetDisplayMode(0);
    EXPECT_EQ(panel.Child(31)->y(), 190 * 31);
    EXPECT_EQ(Paint(31).pixel(ColumnOf(60), RowOf(-1.0)), qRgb(0, 0, 0));  // entry 31 black
}

TEST_F(WavePlotPanelWidget, PlotsPaintTheChannelsAndTheCursor) {
    Open(4);
    // Frame 3 at 10000 / 1000 samples per frame, offset 5: sample 35.
    EXPECT_EQ(panel.Logic().CurrentSample(), 35);
    QImage image = Paint(0);
    // Sample 60 is clear of the cursor at 35, so the pixels checked in this column belong to the
    // traces or the background.
    const int mid = ColumnOf(60);
    EXPECT_EQ(image.pixel(mid, RowOf(2.5)), qRgb(130, 0, 0));
    EXPECT_EQ(image.pixel(mid, RowOf(-2.5)), qRgb(0, 0, 130));
    EXPECT_EQ(image.pixel(mid, RowOf(1.0)), qRgb(0, 130, 0));
    EXPECT_EQ(image.pixel(mid, RowOf(-1.0)), qRgb(130, 0, 130));
    EXPECT_EQ(image.pixel(mid, RowOf(2.5) + 3), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(40, RowOf(2.5)), qRgb(255, 255, 255));  // left of the plot
    // Row 30 lies above the highest trace, at row 58, so no trace can colour it.
    EXPECT_EQ(image.pixel(ColumnOf(35), 30), qRgb(0, 0, 255));

    // Separate: each window plots its own channel only.
    panel.Logic().SetDisplayMode(0);
    QImage second = Paint(1);
    EXPECT_EQ(second.pixel(mid, RowOf(-2.5)), qRgb(0, 0, 130));
    EXPECT_EQ(second.pixel(mid, RowOf(2.5)), qRgb(255, 255, 255));
    EXPECT_EQ(Paint(0).pixel(mid, RowOf(-2.5)), qRgb(255, 255, 255));
}

TEST_F(WavePlotPanelWidget, HorizontalScrollingStaysWithinTheSamples) {
    Open(2);
    struct Case {
        int start, code, thumb, expected;
    };
    // Results are cut to 0 .. 900: a page of 20 from 890 asks for 910 and gets 900, a line of 3
    // back from 2 asks for -1 and gets 0. SB_ENDSCROLL asks for no position and leaves 300 alone.
    const Case cases[] = {
        {0, SB_PAGERIGHT, 0, 20},        {890, SB_PAGERIGHT, 0, 900},  // 1000 - 100
        {10, SB_PAGELEFT, 0, 0},         {0, SB_LINERIGHT, 0, 3},
        {2, SB_LINELEFT, 0, 0},          {899, SB_LINERIGHT, 0, 900},
        {0, SB_THUMBTRACK, 450, 450},    {0, SB_THUMBPOSITION, 5000, 900},
        {0, SB_THUMBTRACK, -7, 0},       {300, SB_ENDSCROLL, 0, 300},
    };
    for (const Case& c : cases) {
        panel.Logic().SetVisibleRange(c.start, c.start + 99);
        EXPECT_EQ(panel.HScrollBar()->maximum(), 900);
        // Going to the logic directly lets thumb positions outside the bar's range, 5000 and -7,
        // reach the clamp.
        panel.Logic().OnHScroll(c.code, c.thumb);
        int first = -1, last = -1;
        panel.Logic().GetVisibleRange(&first, &last);
        EXPECT_EQ(first, c.expected) << c.start << " code " << c.code;
        EXPECT_EQ(last, c.expected + 99) << c.start << " code " << c.code;
        EXPECT_EQ(panel.HScrollBar()->value(), c.expected) << c.start << " code " << c.code;
    }
    // The axes follow: the plot shows samples 900 .. 999.
    panel.Logic().SetVisibleRange(900, 999);
    EXPECT_EQ(panel.Logic().XAxis(0).Minimum(), 900);
    EXPECT_EQ(panel.Logic().XAxis(0).Maximum(), 999);
    EXPECT_EQ(Paint(0).pixel(ColumnOf(50), RowOf(2.5)), qRgb(130, 0, 0));
}

TEST_F(WavePlotPanelWidget, ChannelDialogEnablesTheRecordingsChannelsAndBoundsTheOffset) {
    Open(2);
    modal.Then([](QDialog& dialog) {
        for (int i = 0; i < 32; ++i) {
            auto* box = FindControl<QCheckBox>(&dialog, CKDXWaveChannelDlg::IDC_FIRST_CHANNEL + i);
            EXPECT_EQ(box->text(), QString::asprintf("%02dch", i + 1));
            EXPECT_EQ(box->isEnabled(), i < 2) << i;
            EXPECT_EQ(box->isChecked(), i < 2) << i;
        }
        auto* edit = FindControl<QLineEdit>(&dialog, CKDXSampleOffsetDlg::IDC_OFFSET);
        EXPECT_EQ(edit->text(), "5");
        FindControl<QCheckBox>(&dialog, CKDXWaveChannelDlg::IDC_FIRST_CHANNEL + 1)->setChecked(false);
        edit->setText("999999");
        FindControl<QAbstractButton>(&dialog, 1)->click();
        return dialog.result();
    });
    SendWaveMouse(panel.Child(0), QEvent::MouseButtonRelease, QPoint(200, 60), Qt::RightButton,
              Qt::NoButton);
    ASSERT_EQ(modal.Runs(), (std::vector<std::string>{"249"}));
    EXPECT_EQ(owner.offsets, (std::vector<int>{999}));
    // The sample goes out with the old offset taken off, since the owner has not set the new one:
    // 35 - 5 = 30.
    EXPECT_EQ(owner.samples, (std::vector<int>{35 - 5}));
    EXPECT_FALSE(panel.Logic().Shown(1));
    EXPECT_EQ(Paint(0).pixel(ColumnOf(60), RowOf(-2.5)), qRgb(255, 255, 255));  // channel 2 gone
    EXPECT_EQ(Paint(0).pixel(ColumnOf(60), RowOf(2.5)), qRgb(130, 0, 0));

    // Closed without OK: the old offset and flags come back.
    modal.Then([](QDialog& dialog) {
        // Returning 0 without clicking OK acts as a cancel, so both edits made here, the -3 and
        // the unchecked first channel, have to be dropped.
        FindControl<QLineEdit>(&dialog, CKDXSampleOffsetDlg::IDC_OFFSET)->setText("-3");
        FindControl<QCheckBox>(&dialog, CKDXWaveChannelDlg::IDC_FIRST_CHANNEL)->setChecked(false);
        return 0;
    });
    SendWaveMouse(panel.Child(0), QEvent::MouseButtonRelease, QPoint(200, 60), Qt::RightButton,
              Qt::NoButton);
    EXPECT_EQ(owner.offsets.back(), 5);  // the owner has not passed 999 back yet
    EXPECT_TRUE(panel.Logic().Shown(0));
    // Still hidden by the first dialog, which was accepted: a cancel goes back to the flags from
    // before it opened, not to all shown.
    EXPECT_FALSE(panel.Logic().Shown(1));

    // A right click on the panel itself, outside the windows, opens nothing.
    SendWaveMouse(&panel, QEvent::MouseButtonRelease, QPoint(10, 300), Qt::RightButton, Qt::NoButton);
    EXPECT_EQ(modal.Runs().size(), 2u);
}

TEST_F(WavePlotPanelWidget, SampleOffsetDialogButtonsAndBounds) {
    Open(2);
    panel.Logic().SetDisplayMode(0);
    struct Case {
        const char* typed;
        int button;  // 0: none
        int expected;
    };
    // Text that is no number counts as 0, and 99999999999999, too large for a 32-bit int, has to
    // end at 999 and not wrap. IDC_CURRENT gives 35 after the earlier offsets too, since the owner
    // hands none of them back.
    const Case cases[] = {
        {"999999", 0, 999}, {"-20", 0, 0},  {"abc", 0, 0},
        {"77", CKDXSampleOffsetDlg::IDC_CLEAR, 0},
        {"77", CKDXSampleOffsetDlg::IDC_CURRENT, 35},
        {"99999999999999", 0, 999},
    };
    for (const Case& c : cases) {
        modal.Then([c](QDialog& dialog) {
            auto* edit = FindControl<QLineEdit>(&dialog, CKDXSampleOffsetDlg::IDC_OFFSET);
            edit->setText(QString::fromLatin1(c.typed));
            if (c.button) {
                FindControl<QAbstractButton>(&dialog, c.button)->click();
                EXPECT_EQ(edit->text(), QString::number(c.expected)) << c.typed;
            }
            // In Separate mode a window has one channel, so its dialog offers the offset without
            // channel boxes and runs under its own id, 251 instead of 249.
            EXPECT_EQ(FindControl<QCheckBox>(&dialog, CKDXWaveChannelDlg::IDC_FIRST_CHANNEL),
                      nullptr);
            FindControl<QAbstractButton>(&dialog, 1)->click();
            return dialog.result();
        });
        SendWaveMouse(panel.Child(1), QEvent::MouseButtonRelease, QPoint(50, 50), Qt::RightButton,
                  Qt::NoButton);
        // back() on an empty vector is undefined, so a failure here must stop the test.
        ASSERT_FALSE(owner.offsets.empty());
        EXPECT_EQ(owner.offsets.back(), c.expected) << c.typed;
    }
    EXPECT_EQ(modal.Runs().back(), "251");
}

TEST_F(WavePlotPanelWidget, LeftDragAndReleaseReportTheSampleAndFrame) {
    Open(1);
    QWidget* plot = panel.Child(0);
    const QPoint at(ColumnOf(40), RowOf(2.5));
    // The toolkit picks the plotted point the click falls on (within a few
    // pixels); the panel takes the offset off and hands that sample on.
    TQGraphWaveHitInfo hit;
    // Asking the frame directly gives the sample the panel will see, so the checks below hold
    // whichever neighbour of 40 is picked.
    ASSERT_EQ(panel.Logic().Frame(0).HitTest(at.x(), at.y(), &hit), TQGRAPH_OK);
    EXPECT_NEAR(hit.sample, 40, 1);
    SendWaveMouse(plot, QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton);
    SendWaveMouse(plot, QEvent::MouseMove, at, Qt::NoButton, Qt::RightButton);  // not a drag
    SendWaveMouse(plot, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
    const int sample = hit.sample - 5;
    // Two entries, from the left drag and the release; the move with the right button held adds
    // none.
    EXPECT_EQ(owner.samples, (std::vector<int>{sample, sample}));
    // The frame in the data's rates: 10 samples per frame.
    EXPECT_EQ(owner.frames, (std::vector<int>{sample / 10}));

    // The owner hands the sample back: the cursor is at 35 + 5 = 40.
    panel.Logic().SetCurrentSample(35);
    // The offset is added for the cursor only. The frame comes from the bare sample, 35 / 10 = 3,
    // where 40 would give 4.
    EXPECT_EQ(panel.Logic().CurrentSample(), 40);
    EXPECT_EQ(panel.Logic().CurrentFrame(), 3);
    EXPECT_EQ(Paint(0).pixel(ColumnOf(40), 30), qRgb(0, 0, 255));
}

// Runs without Open, so the rates stay 0, the counts are negative and there is no data. Samples
// per frame cannot be worked out from such a header; the expected answers are 0 channels, frame 0
// and a range that a page right leaves at 0.
TEST_F(WavePlotPanelWidget, HeaderWithoutRatesOrSamplesIsHarmless) {
    header = ADFILEHEADER{};
    header.channels = -4;
    header.samplesPerChannel = -10;
    panel.Logic().SetWaveData(&header, nullptr);
    panel.Create();
    panel.Logic().SetVisibleRange(0, 99);
    panel.Logic().SetCurrentFrame(7);
    panel.Logic().SetCurrentSample(7);
    EXPECT_EQ(panel.Logic().ChannelCount(), 0);
    EXPECT_EQ(panel.Logic().CurrentFrame(), 0);
    panel.Logic().OnHScroll(SB_PAGERIGHT, 0);
    int first = -1;
    panel.Logic().GetVisibleRange(&first, nullptr);
    EXPECT_EQ(first, 0);
    panel.Destroy();
    EXPECT_FALSE(panel.Logic().Created());
}

}  // namespace
}  // namespace kdx::viewer
