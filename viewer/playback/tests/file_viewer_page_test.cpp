// The File Viewer page offscreen, driven by control id, over viewer windows
// of the running viewer opened on recordings written by the container's own
// save: the information of the active viewer, the re-save format and its
// options, the skip count, the 16-to-8-bit controls, Synchro Play and
// Show Info. for all viewers, and Show TRVA.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <vector>

#include <QCheckBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>

#include "camera_control/files/cih.h"
#include "camera_control/files/side_files.h"
#include "recording_container/tests/support/owner_window.h"
#include "recording_container/tests/support/test_recording.h"
#include "viewer/playback/file_viewer_page.h"
#include "viewer/playback/save_engine.h"
#include "viewer/playback/save_option_dlgs.h"
#include "viewer/playback/viewer_frame.h"
#include "viewer/playback/zoom_view.h"
#include "viewer/shell/control_bar.h"
#include "viewer/shell/file_dialog_service.h"
#include "viewer/shell/kit_combo.h"
#include "viewer/shell/main_frame.h"
#include "viewer/shell/tests/app_test_support.h"
#include "viewer/shell/tests/scripted_app.h"

namespace {

using kdx::test::AppEnvironment;
using kdx::test::ProcessEventsUntil;
using kdx::viewer::CKDXViewerFrameWnd;
using kdx::viewer::DataComboBox;
using namespace kdx::viewer::file_viewer;

// Several expected values follow from these sizes: the labels "6 frames" and "64 x 48", and the
// largest skip count that is accepted, which equals the frame count.
constexpr int kFrames = 6;
constexpr int kWidth = 64;
constexpr int kHeight = 48;

// Each test writes recordings with Save, may patch their headers with EditHeader, opens them with
// Open and then works the page's controls by id. Open makes the new viewer the active one, and
// that is the viewer the page describes and changes. After Open most tests call UpdateFileInfo
// themselves, so that the controls are current before they are read.
class FileViewerPage : public ::testing::Test {
protected:
    // The order matters: the application must have started before its frame is used, and the
    // scripted dialogs are installed before Open can be called. A failed assertion here stops the
    // test body from running.
    void SetUp() override {
        ASSERT_TRUE(running_.started);
        main_ = running_.frame;
        main_->resize(1000, 800);
        running_.app.SetFileDialogs(dialogs_);
        page_ = main_->GetControlBar()->GetFileOpenPage();
        ASSERT_NE(page_, nullptr);
        ASSERT_EQ(source_.Init(owner_.Hwnd()), 1);
    }

    // Saves a recording of `bits` per pixel into `folder` in a format; the
    // header's path (or the AVI file's).
    std::filesystem::path Save(const std::string& folder, int format, int bits = 8) {
        // The one source recording is refilled on each call, so a test can save several formats
        // and depths in turn. Each folder holds a single "rec", and saving into the same folder
        // again writes over it, so recordings that must coexist need folders of their own.
        EXPECT_TRUE(source_.SetFrames(kFrames, kWidth, kHeight, bits));
        const std::filesystem::path dir = env_ / folder;
        std::filesystem::create_directories(dir);
        EXPECT_EQ(source_.Save(dir.c_str(), "rec", 0, kFrames - 1, 1, format, 0, nullptr, 1, 0, 0), 1);
        return dir / (format == CIH_FORMAT_AVI ? "rec.avi" : "rec.cih");
    }

    // Changes the saved header.
    static void EditHeader(const std::filesystem::path& cih, const std::function<void(CAMERAINFOHEADER&)>& edit) {
        // The whole header is loaded, changed and written back to the same path, so fields the
        // edit leaves alone keep their saved values. Call this before Open, because the tests rely
        // on the viewer reading the changed header. The assertions end only this helper, not the
        // calling test.
        CAMERAINFOHEADER h;
        ASSERT_EQ(CihFileLoad(cih.c_str(), &h), 1);
        edit(h);
        ASSERT_EQ(CihFileSave(cih.c_str(), &h), 1);
    }

    // Opens `path` in a new viewer window, which becomes the active one;
    // the page is then refreshed as the control bar does.
    CKDXViewerFrameWnd* Open(const std::filesystem::path& path) {
        // The answer has to be in place before NewViewerFrame runs, because that call takes its
        // path from the scripted file dialog.
        dialogs_->Answer(path.string());
        // The count tells whether a window was added. When it has not changed, the result is null
        // and the caller's ASSERT_NE reports the failed open.
        const int before = main_->GetViewerCount();
        main_->NewViewerFrame(TRUE);
        QCoreApplication::processEvents();
        if (main_->GetViewerCount() == before) return nullptr;
        // The index counts from 1, so the viewer count itself addresses the newest window.
        auto* viewer = dynamic_cast<CKDXViewerFrameWnd*>(main_->GetViewerFrame(main_->GetViewerCount()));
        Activate(viewer);
        return viewer;
    }

    // The MDI area activates sub-windows, not their contents, so the viewer's parent widget is
    // passed. Running the event loop afterwards lets queued reactions to the switch finish before
    // the test reads the page.
    void Activate(CKDXViewerFrameWnd* viewer) {
        main_->MdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(viewer->parentWidget()));
        QCoreApplication::processEvents();
    }

    // Controls carry their decimal id as object name, so the id constants are enough to reach
    // them. The type must fit the widget too: a control of another class is reported as not found,
    // with its id in the message.
    template <class T>
    T* Find(int id) {
        T* control = page_->findChild<T*>(QString::number(id));
        EXPECT_NE(control, nullptr) << id;
        return control;
    }
    QString Label(int id) { return Find<QLabel>(id)->text(); }
    // isHidden looks at the widget's own hidden state. isVisible would also be false whenever a
    // parent is not on screen, for instance while another page of the control bar is in front.
    bool Shown(int id) { return !Find<QWidget>(id)->isHidden(); }
    // Qt reports a child of a disabled parent as disabled, so this also covers controls switched
    // off through their group.
    bool Enabled(int id) { return Find<QWidget>(id)->isEnabled(); }
    DataComboBox* Formats() { return Find<DataComboBox>(kFormatList); }
    // Selects the format list's item of a format, as the user does.
    void ChooseFormat(int format) { Formats()->setCurrentIndex(Formats()->FindItemData(format)); }
    // Types the skip count and leaves the edit.
    void TypeSkip(const QString& text) {
        // Setting the text from code does not emit editingFinished, so the signal is emitted by
        // hand to run the page's check. Tests that set the text without this helper leave the new
        // count unchecked until something else reads it.
        QLineEdit* edit = Find<QLineEdit>(kSkipFrames);
        edit->setText(text);
        emit edit->editingFinished();
    }
    // Tests compare this count before and after an action, so message boxes from earlier steps do
    // not disturb the result.
    size_t BoxCount() const { return running_.boxes->Boxes().size(); }

    // Members are destroyed in reverse order, and the order here depends on that: the source
    // recording goes before the owner window it was initialised with, and the application goes
    // before the environment it runs in.
    AppEnvironment env_;
    kdx::test::ScriptedApp running_;
    std::shared_ptr<kdx::viewer::ScriptedFileDialogs> dialogs_ = std::make_shared<kdx::viewer::ScriptedFileDialogs>();
    // Both pointers are borrowed from the running application and are set in SetUp; the fixture
    // does not delete them.
    CMainFrame* main_ = nullptr;
    CKDXPropFileOpen* page_ = nullptr;
    zvctest::OwnerWindow owner_;
    zvctest::TestRecording source_;
};

// Covers the page with no viewer, then with one viewer per kind of recording, and last after going
// back to an earlier viewer. The viewers stay open together, so each pass also shows that the
// newest one replaces the previous information.
TEST_F(FileViewerPage, ShowsWhatTheActiveViewerHolds) {
    // Without a viewer: the empty information and nothing to save.
    page_->UpdateFileInfo();
    EXPECT_EQ(Find<QGroupBox>(kInfoGroup)->title(), "Viewer Infomation");
    for (int id : {kTotalFrames, kResolution, kColourDepth, kFileFormat}) EXPECT_TRUE(Label(id).isEmpty()) << id;
    for (int id : {kSave, kFormatList, kRotate, kShowComment, kSkipSave, kOption, kInfoSave, kEditInfo})
        EXPECT_FALSE(Enabled(id)) << id;
    EXPECT_TRUE(Enabled(kOpen));

    // The table's initialisers write all three recordings before the first viewer opens. The
    // option column is the expected state of the Option button: off for BMP, on for TIFF and AVI.
    struct Case {
        const char* what;
        std::filesystem::path path;
        const char* depth;
        const char* format;
        int listFormat;  // -1: no item selected
        bool option;
    } cases[] = {
        {"grey BMP sequence", Save("bmp", CIH_FORMAT_BMP), "8Bit Gray", "CIH (BMP)", kdx::viewer::kFormatBmp, false},
        {"colour TIFF sequence", Save("tif", CIH_FORMAT_TIFF, 24), "24Bit Color", "CIH (TIFF)",
         kdx::viewer::kFormatTiff, true},
        {"AVI file", Save("avi", CIH_FORMAT_AVI), "8Bit Gray", "AVI", kdx::viewer::kFormatAvi, true},
    };
    std::vector<CKDXViewerFrameWnd*> viewers;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        viewers.push_back(Open(c.path));
        ASSERT_NE(viewers.back(), nullptr);
        ASSERT_TRUE(ProcessEventsUntil([&] { return page_->FileInfoUpdates() > 0 && !Label(kTotalFrames).isEmpty(); }));
        char group[64];
        // The window number is padded to three digits, so window 1 gives "Viewer No.001
        // Information".
        std::snprintf(group, sizeof group, "Viewer No.%03d Information", viewers.back()->GetWindowNo());
        EXPECT_EQ(Find<QGroupBox>(kInfoGroup)->title().toStdString(), group);
        EXPECT_EQ(Label(kTotalFrames), "6 frames");
        EXPECT_EQ(Label(kResolution), "64 x 48");
        EXPECT_EQ(Label(kColourDepth).toStdString(), c.depth);
        EXPECT_EQ(Label(kFileFormat).toStdString(), c.format);
        EXPECT_EQ(Formats()->currentData().toInt(), c.listFormat);
        EXPECT_EQ(Enabled(kOption), c.option);
        EXPECT_TRUE(Enabled(kSave));
        // This holds for the colour recording as well, since its 24 bits are three channels of 8.
        EXPECT_FALSE(Shown(k16BitGroup)) << "8-bit frames";
    }
    // Switching viewers switches the page.
    Activate(viewers[0]);
    ASSERT_TRUE(ProcessEventsUntil([&] { return Label(kFileFormat) == "CIH (BMP)"; }));
    EXPECT_EQ(Find<QGroupBox>(kInfoGroup)->title(), "Viewer No.001 Information");
}

// Follows one viewer through several formats and checks the page and the recording side by side,
// because a format change must update both the controls and the text embedding stored in the
// recording.
TEST_F(FileViewerPage, FormatChoiceGoesToTheViewerAndRawTurnsInfoSaveOff) {
    CKDXViewerFrameWnd* viewer = Open(Save("bmp", CIH_FORMAT_BMP));
    ASSERT_NE(viewer, nullptr);
    page_->UpdateFileInfo();
    // Info Save starts unchecked, so one click turns embedding on in the recording and unlocks the
    // edit button.
    Find<QCheckBox>(kInfoSave)->click();
    EXPECT_EQ(viewer->Recording().GetTextEmbedding(), 1);
    EXPECT_TRUE(Enabled(kEditInfo));

    // PNG can carry the embedded text, so the earlier choice must survive this change.
    ChooseFormat(kdx::viewer::kFormatPng);
    EXPECT_EQ(viewer->GetSaveFormat(), kdx::viewer::kFormatPng);
    EXPECT_TRUE(Enabled(kOption));
    EXPECT_TRUE(Find<QCheckBox>(kInfoSave)->isChecked());

    // RAW does more than grey the check box: it also unchecks it and clears the embedding in the
    // recording, so no text setting stays behind unseen.
    ChooseFormat(kdx::viewer::kFormatRaw);
    EXPECT_EQ(viewer->GetSaveFormat(), kdx::viewer::kFormatRaw);
    EXPECT_FALSE(Enabled(kInfoSave));
    EXPECT_FALSE(Find<QCheckBox>(kInfoSave)->isChecked());
    EXPECT_EQ(viewer->Recording().GetTextEmbedding(), 0);
    EXPECT_FALSE(Enabled(kEditInfo));
    EXPECT_FALSE(Enabled(kOption));
    EXPECT_FALSE(Enabled(kBayerSave)) << "not a raw Bayer recording";

    // The hidden radios set the format too.
    Find<QRadioButton>(kRadioTiff)->click();
    EXPECT_EQ(viewer->GetSaveFormat(), kdx::viewer::kFormatTiff);
    EXPECT_TRUE(Enabled(kOption));
    EXPECT_TRUE(Enabled(kInfoSave));
}

// The edit holds the number of frames left out between two saved ones, while the viewer keeps the
// step from one saved frame to the next. The step is therefore the count plus one: skipping 2
// frames gives step 3.
TEST_F(FileViewerPage, SkipCountIsCheckedAgainstTheRecording) {
    CKDXViewerFrameWnd* viewer = Open(Save("bmp", CIH_FORMAT_BMP));
    ASSERT_NE(viewer, nullptr);
    page_->UpdateFileInfo();
    EXPECT_FALSE(Enabled(kSkipFrames));
    Find<QCheckBox>(kSkipSave)->click();
    EXPECT_EQ(viewer->GetSkipSave(), 1);
    EXPECT_TRUE(Enabled(kSkipFrames));
    EXPECT_EQ(Find<QLineEdit>(kSkipFrames)->text(), "0");

    // Counts from 0 up to the 6 frames of the recording pass, and 7 is the first one too large.
    // Empty text, trailing letters, a negative number and a number too long for an integer are
    // refused rather than cut to something usable.
    struct Case {
        const char* text;
        int step;  // 0: refused
    } cases[] = {
        {"0", 1}, {"2", 3}, {"6", 7}, {"7", 0}, {"", 0}, {"2a", 0}, {"-1", 0}, {"99999999999999999999999", 0},
    };
    // Holds the last accepted step. A refused entry must leave the viewer at this step and put the
    // matching count back: after "6" was taken, "7" returns the edit to "6".
    int step = viewer->GetFrameStep();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const size_t boxes = BoxCount();
        TypeSkip(QString::fromLatin1(c.text));
        if (c.step) {
            step = c.step;
            EXPECT_EQ(BoxCount(), boxes);
            EXPECT_EQ(Find<QLineEdit>(kSkipFrames)->text().toStdString(), c.text);
        } else {
            ASSERT_EQ(BoxCount(), boxes + 1);
            EXPECT_EQ(running_.boxes->Boxes().back().text, "Skip Save error !");
            EXPECT_EQ(Find<QLineEdit>(kSkipFrames)->text(), QString::number(step - 1)) << "the previous count";
        }
        EXPECT_EQ(viewer->GetFrameStep(), step);
    }

    // Save takes the count in the edit; a refused one saves nothing.
    Find<QLineEdit>(kSkipFrames)->setText("4");
    Find<QPushButton>(kSave)->click();
    EXPECT_EQ(viewer->GetFrameStep(), 5);
    // The same route with unusable text adds exactly one error box, and the step stays at the 5 of
    // the accepted count.
    const size_t boxes = BoxCount();
    Find<QLineEdit>(kSkipFrames)->setText("x");
    Find<QPushButton>(kSave)->click();
    ASSERT_EQ(BoxCount(), boxes + 1);
    EXPECT_EQ(running_.boxes->Boxes().back().text, "Skip Save error !");
    EXPECT_EQ(viewer->GetFrameStep(), 5);
}

// The controls must appear from the depth of the active viewer's frames, pass their values to its
// recording, and disappear when an 8-bit viewer takes over.
TEST_F(FileViewerPage, SixteenBitFramesShowTheOffsetControls) {
    // The source frames are 8-bit; this makes the PNG files 16 bits deep. It must come before
    // Save, and the header edit after Save and before Open.
    source_.SetSavePngDepth(16);
    const std::filesystem::path cih = Save("png", CIH_FORMAT_PNG);
    EditHeader(cih, [](CAMERAINFOHEADER& h) { h.effectiveBitDepth = 12; });
    CKDXViewerFrameWnd* viewer = Open(cih);
    ASSERT_NE(viewer, nullptr);
    page_->UpdateFileInfo();
    EXPECT_EQ(Label(kColourDepth), "16Bit Gray");
    EXPECT_EQ(Label(kFileFormat), "CIH (PNG)");
    for (int id : {k16BitGroup, kBitOffsetLabel, kBitOffsetSlider, kBitOffsetNumber, kClipHigherBit})
        EXPECT_TRUE(Shown(id)) << id;
    EXPECT_EQ(Find<QSlider>(kBitOffsetSlider)->maximum(), kBitOffsetMax);

    // setValue emits the slider's change signal just as dragging does, so one call must reach both
    // the recording and the number field.
    Find<QSlider>(kBitOffsetSlider)->setValue(3);
    EXPECT_EQ(viewer->Recording().Get16to8BitOffset(), 3);
    EXPECT_EQ(Find<QLineEdit>(kBitOffsetNumber)->text(), "3");
    // The current state is read first and the click is expected to invert it, so the check does
    // not depend on which state is the default.
    const int clip = viewer->Recording().GetClipHigherBit();
    EXPECT_EQ(Find<QCheckBox>(kClipHigherBit)->isChecked(), clip != 0);
    Find<QCheckBox>(kClipHigherBit)->click();
    EXPECT_EQ(viewer->Recording().GetClipHigherBit(), clip ? 0 : 1);

    // An 8-bit viewer hides them again.
    Open(Save("bmp", CIH_FORMAT_BMP));
    page_->UpdateFileInfo();
    EXPECT_FALSE(Shown(k16BitGroup));
    EXPECT_FALSE(Shown(kBitOffsetSlider));
}

// Moving the bit offset slider redraws the viewer's frame narrowed through
// the new offset: a RAWW sequence of 16-bit samples (each 8-bit sample times
// 256) shows its 8-bit frame at offset 0, and at offset 4 each sample moved
// up by 4 bits, saturated while Clip Higher Bit is on.
TEST_F(FileViewerPage, TheBitOffsetSliderChangesTheShownFrame) {
    CKDXViewerFrameWnd* viewer = Open(Save("raww", CIH_FORMAT_RAWW));
    ASSERT_NE(viewer, nullptr);
    page_->UpdateFileInfo();
    ASSERT_TRUE(Shown(kBitOffsetSlider));
    EXPECT_EQ(Find<QSlider>(kBitOffsetSlider)->value(), 0);
    // This brings the viewer to frame 2. The reference picture below is built for the same index,
    // and the last check of the test confirms that the redraws left the position there.
    viewer->DispatchPlayCommand(8, 2, 0, 0);
    QCoreApplication::processEvents();
    // One byte per pixel with no row padding, so pixel (x, y) is at y * kWidth + x.
    std::vector<BYTE> frame(static_cast<size_t>(kWidth) * kHeight);
    zvctest::TestRecording::FillFrame(frame.data(), 2, kWidth, kHeight, 8);
    // The view's picture, top row first, against the frame mapped by `map`.
    const auto shows = [&](const std::function<int(int)>& map) {
        const QImage image = viewer->View()->Image();
        // The size is checked before any row is read. A view without a picture then counts as not
        // matching yet, and no scan line outside the image is touched.
        if (image.width() != kWidth || image.height() != kHeight) return false;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                if (image.constScanLine(y)[x] != map(frame[static_cast<size_t>(y) * kWidth + x])) return false;
        return true;
    };
    EXPECT_TRUE(ProcessEventsUntil([&] { return shows([](int v) { return v; }); }));

    // The next expectation needs clipping on. With offset 4 a sample of 20 becomes 320 and is held
    // at 255.
    ASSERT_EQ(viewer->Recording().GetClipHigherBit(), 1);
    Find<QSlider>(kBitOffsetSlider)->setValue(4);
    EXPECT_TRUE(ProcessEventsUntil([&] { return shows([](int v) { return std::min(v << 4, 255); }); }));
    // With clipping off the upper bits are dropped instead of saturated: 20 again becomes 320, of
    // which 320 - 256 = 64 remains. Values up to 15 look the same in both modes.
    Find<QCheckBox>(kClipHigherBit)->click();
    EXPECT_TRUE(ProcessEventsUntil([&] { return shows([](int v) { return (v << 4) & 0xFF; }); }));
    EXPECT_EQ(viewer->Recording().GetInnerCurrentFrame(), 2);
}

// Option opens the dialog that belongs to the chosen format, so TIFF is selected first. The same
// change is made twice, once cancelled and once confirmed, to separate editing in the dialog from
// storing.
TEST_F(FileViewerPage, OptionEditsTheViewersOwnOptions) {
    CKDXViewerFrameWnd* viewer = Open(Save("bmp", CIH_FORMAT_BMP));
    ASSERT_NE(viewer, nullptr);
    page_->UpdateFileInfo();
    ChooseFormat(kdx::viewer::kFormatTiff);
    using Tiff = kdx::viewer::CKDXTiffOptionDlg;
    // Cancel keeps the options; OK stores them in the viewer, not the
    // application.
    running_.runner->Then([](QDialog& dialog) {
        dialog.findChild<QRadioButton*>(QString::number(Tiff::kDepth16))->click();
        dialog.reject();
        return kdx::viewer::IDCANCEL;
    });
    Find<QPushButton>(kOption)->click();
    EXPECT_EQ(viewer->SaveOptions().TiffDepth, 8);
    running_.runner->Then([](QDialog& dialog) {
        dialog.findChild<QRadioButton*>(QString::number(Tiff::kDepth16))->click();
        dialog.findChild<QPushButton*>(QStringLiteral("1"))->click();
        return kdx::viewer::IDOK;
    });
    Find<QPushButton>(kOption)->click();
    EXPECT_EQ(viewer->SaveOptions().TiffDepth, 16);
    // The application's defaults still hold 8, so other viewers do not inherit a choice made for
    // this one.
    EXPECT_EQ(running_.app.SaveDefaults().TiffDepth, 8);
}

TEST_F(FileViewerPage, SynchroPlayAndShowInfoActOnEveryViewerAndLeavingThePageEndsSync) {
    // Both viewers open the same file but have recordings of their own, so every check below is
    // made on each of them.
    const std::filesystem::path cih = Save("bmp", CIH_FORMAT_BMP);
    CKDXViewerFrameWnd* first = Open(cih);
    CKDXViewerFrameWnd* second = Open(cih);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    CKDXControlBar* bar = main_->GetControlBar();
    // Page 2 is the File Viewer page, as the page kind checked further down confirms. It has to be
    // active first, or switching to page 0 would not count as leaving it.
    bar->SetActivePage(2);
    QCoreApplication::processEvents();

    Find<QCheckBox>(kSynchroPlay)->click();
    EXPECT_EQ(main_->syncPlay, 1);
    for (CKDXViewerFrameWnd* v : {first, second}) EXPECT_EQ(v->Recording().GetUseSyncPlay(), 1);
    Find<QCheckBox>(kShowInfo)->click();
    EXPECT_EQ(main_->showInfo, 1);

    // Leaving the page pauses every viewer and ends synchronised play.
    first->DispatchPlayCommand(0, 30, 0, 0);
    bar->SetActivePage(0);
    QCoreApplication::processEvents();
    for (CKDXViewerFrameWnd* v : {first, second}) {
        EXPECT_EQ(v->Recording().GetUseSyncPlay(), 0);
        EXPECT_FALSE(v->Recording().IsPlay());
    }
    // Coming back turns it on again.
    bar->SetActivePage(2);
    QCoreApplication::processEvents();
    for (CKDXViewerFrameWnd* v : {first, second}) EXPECT_EQ(v->Recording().GetUseSyncPlay(), 1);
    EXPECT_EQ(main_->activePageKind, kdx::viewer::kFileViewerPageKind);

    // Leaving the page ended synchronised play in the recordings but kept the box checked. This
    // click therefore turns it off; had the box been cleared, the click would have turned it on.
    Find<QCheckBox>(kSynchroPlay)->click();
    EXPECT_EQ(main_->syncPlay, 0);
    for (CKDXViewerFrameWnd* v : {first, second}) EXPECT_EQ(v->Recording().GetUseSyncPlay(), 0);
}

TEST_F(FileViewerPage, ShowTrvaChoosesTheHeadersBoardAsGraphSource) {
    const std::filesystem::path cih = Save("bmp", CIH_FORMAT_BMP);
    EditHeader(cih, [](CAMERAINFOHEADER& h) { h.analogBoardMode = CIH_ANALOG_AD12_16U; });
    // A separate folder is needed here, because saving into "bmp" again would overwrite the edited
    // header. This recording has no board mode set by the test and gives the disabled case.
    CKDXViewerFrameWnd* plain = Open(Save("plain", CIH_FORMAT_BMP));
    ASSERT_NE(plain, nullptr);
    page_->UpdateFileInfo();
    EXPECT_FALSE(Enabled(kShowTrva));
    CKDXViewerFrameWnd* viewer = Open(cih);
    ASSERT_NE(viewer, nullptr);
    page_->UpdateFileInfo();
    EXPECT_TRUE(Enabled(kShowTrva));
    // Cleared first, so that the value found afterwards must come from the click.
    main_->graphSource = 0;
    Find<QPushButton>(kShowTrva)->click();
    EXPECT_EQ(main_->graphSource, CIH_ANALOG_AD12_16U);
}

// A Bayer save needs three things at once: a recording marked raw Bayer, its palette file, and RAW
// or RAWW as the save format. The test removes the format and the palette in turn while the others
// hold.
TEST_F(FileViewerPage, BayerSaveOnlyForRawFormatsOfARawBayerRecordingWithItsPalette) {
    // A BMP sequence marked as raw Bayer, to be saved again as RAW.
    const std::filesystem::path cih = Save("bayer", CIH_FORMAT_BMP);
    // The palette is named by file name alone and is looked for beside the header, which is why it
    // is written to the header's own folder below.
    EditHeader(cih, [](CAMERAINFOHEADER& h) {
        h.isRawBayer = true;
        h.paletteMode = CIH_PALETTE_8BIT;
        std::snprintf(h.paletteFileName, sizeof h.paletteFileName, "rec.pal");
    });
    // Three tables of 256 bytes, 768 in all. The cast wraps each value at 256, so entry 300 holds
    // 44.
    std::vector<BYTE> palette(3 * 256);
    for (size_t i = 0; i < palette.size(); ++i) palette[i] = static_cast<BYTE>(i);
    ASSERT_EQ(CihPaletteFileSave((cih.parent_path() / "rec.pal").c_str(), palette.data(), int(palette.size())), 1);
    CKDXViewerFrameWnd* viewer = Open(cih);
    ASSERT_NE(viewer, nullptr);
    // Checked before the page, so that a palette that failed to load is not mistaken for a wrong
    // control state.
    ASSERT_EQ(viewer->GetBayerPalette(), 1);
    page_->UpdateFileInfo();
    EXPECT_EQ(Label(kColourDepth), "8Bit Bayer");
    EXPECT_FALSE(Enabled(kBayerSave)) << "BMP";
    ChooseFormat(kdx::viewer::kFormatRaw);
    ASSERT_TRUE(Enabled(kBayerSave));
    Find<QCheckBox>(kBayerSave)->click();
    EXPECT_EQ(viewer->Recording().GetReSaveBayer(), 1);

    // Another format clears it; RAWW offers it again, unchecked.
    ChooseFormat(kdx::viewer::kFormatTiff);
    EXPECT_FALSE(Enabled(kBayerSave));
    EXPECT_FALSE(Find<QCheckBox>(kBayerSave)->isChecked());
    EXPECT_EQ(viewer->Recording().GetReSaveBayer(), 0);
    ChooseFormat(kdx::viewer::kFormatRaww);
    EXPECT_TRUE(Enabled(kBayerSave));
    EXPECT_FALSE(Find<QCheckBox>(kBayerSave)->isChecked());
    EXPECT_FALSE(Enabled(kInfoSave));

    // Without its palette the recording is not offered a Bayer save.
    std::filesystem::remove(cih.parent_path() / "rec.pal");
    CKDXViewerFrameWnd* bare = Open(cih);
    ASSERT_NE(bare, nullptr);
    page_->UpdateFileInfo();
    ChooseFormat(kdx::viewer::kFormatRaw);
    EXPECT_EQ(bare->GetBayerPalette(), 0);
    EXPECT_FALSE(Enabled(kBayerSave));
}

}  // namespace
