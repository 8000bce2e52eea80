// The viewer reads in French under a French locale: started the way main()
// starts it, offscreen, over two simulated cameras (on the IEEE 1394 bus, an
// optical link, the network or a PCI board), it opens its pages,
// menus, bars and dialogs, and every text a person reads on them (captions,
// labels, buttons, group boxes, tabs, list items, headers, menu items with
// their status-bar texts, tool tips) must be a French text of the catalogue
// (translations/kdx_fr.ts) for that window, a text that the windows keep in
// English (one list, KeptInEnglish below), or carry no English word (names,
// acronyms, units, numbers). A text the catalogue gives with itself as its
// French wording counts as English, so a page that never reaches the
// catalogue's French is found as surely as one missing from it. Every
// window that shows while the test runs is walked when it shows, message
// boxes and the text panes over the pictures among them; modal dialogs and
// menus are then closed unanswered, message boxes with their default button.
//
// With KDX_MISSING_TEXTS set to a file name, the texts still missing are
// also added to it, one "context<TAB>English" a line (numbers as %1, %2,
// ..., a line break as \n, a carriage return as \r and a tab as \t), ready
// for scripts/ts-add-texts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <QAbstractButton>
#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabBar>
#include <QTimer>
#include <QTranslator>
#include <QTreeWidget>
#include <QXmlStreamReader>

#include "camera_control/files/cih.h"
#include "camera_control/tests/scripted_camera_fixture.h"
#include "driver_api/driver_proc.h"
#include "platform/clock.h"
#include "platform/device_registry.h"
#include "platform/registry.h"
#include "recording_container/wave_data_file.h"
#include "recording_container/zvc_data_from_camera.h"
#include "recording_container/tests/support/owner_window.h"
#include "recording_container/tests/support/test_recording.h"
#include "viewer/analog/export_commands.h"
#include "viewer/analog/analog_open_dlg.h"
#include "viewer/analog/tests/caio_controls.h"
#include "viewer/analog/tests/fbiad_sim_fixture.h"
#include "viewer/analog/tests/trva_test_recording.h"
#include "viewer/analog/trva_download_dlg.h"
#include "viewer/analog/trva_graph_setup_dlg_logic.h"
#include "viewer/shell/tests/scripted_app.h"
#include "viewer/analog/graph_panels/graph_scale_dlg.h"
#include "viewer/analog/graph_panels/select_device_dlg.h"
#include "viewer/analog/graph_panels/wave_plot_panel_dlg.h"
#include "viewer/camera/ae_dialog.h"
#include "viewer/camera/camera_wait_dlg.h"
#include "viewer/camera/camera_popup_path.h"
#include "viewer/camera/random_trigger_dlg.h"
#include "viewer/camera/shutter_speed_dlg.h"
#include "viewer/camera/trigger_position_dlg.h"
#include "viewer/camera/variable_setting_dlg.h"
#include "viewer/playback/viewer_frame.h"
#include "viewer/playback/zoom_view.h"
#include "viewer/camera/download_partition_dlg.h"
#include "viewer/camera/lut_curve_widget.h"
#include "viewer/playback/save_option_dlgs.h"
#include "viewer/playback/text_overlay_wnd.h"
#include "viewer/setup/ii_control_bar.h"
#include "viewer/setup/ii_control_bar_logic.h"
#include "viewer/setup/ip_address_dlg.h"
#include "viewer/setup/piezo_bar.h"
#include "viewer/setup/piezo_bar_logic.h"
#include "viewer/setup/tests/aux_device_app_support.h"
#include "viewer/shell/setup_progress_dlg.h"
#include "viewer/shell/auto_download_dlg.h"
#include "viewer/shell/tests/scripted_auto_download_host.h"
#include "viewer/camera/camera_frame.h"
#include "viewer/camera/camera_page.h"
#include "viewer/camera/camera_page_services.h"
#include "viewer/camera/tests/support/scripted_camera_host.h"
#include "viewer/playback/file_save_page.h"
#include "viewer/playback/file_viewer_page.h"
#include "viewer/shell/control_bar.h"
#include "viewer/shell/control_id.h"
#include "viewer/shell/file_dialog_service.h"
#include "viewer/shell/kdx_app.h"
#include "viewer/shell/kit_property_sheet.h"
#include "viewer/shell/kit_state_button.h"
#include "viewer/shell/language_texts.h"
#include "viewer/shell/main_frame.h"
#include "viewer/shell/qt_ui_services.h"
#include "viewer/shell/settings_registry.h"
#include "viewer/shell/ui_services.h"
#include "viewer/shell/tests/app_test_support.h"
#include "viewer/shell/tests/scoped_env.h"
#include "viewer/shell/ui_labels.h"
#include "viewer/shell/window_title_width.h"
#include "tests/support/child_program.h"
#include "tests/support/temp_folder.h"

namespace {

using namespace kdx::viewer;
namespace cmd = kdx::viewer::cmd;

// Entries 1 to 24 of the UI label table have French texts.
constexpr int kFrenchUiLabels = 24;

int g_argc = 1;
char g_name[] = "KDX";
char* g_argv[] = {g_name, nullptr};

// The French texts of the catalogue by context, as written and with their
// numbers as %1, %2, ...: those it words in French. An entry that gives the
// English text as its French wording is a text that never reached French.
std::map<QString, std::set<QString>> FrenchTexts() {
    std::map<QString, std::set<QString>> texts;
    QFile file(QStringLiteral(KDX_FRENCH_TS));
    if (!file.open(QIODevice::ReadOnly)) return texts;
    QXmlStreamReader xml(&file);
    QString context;
    QString source;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement) continue;
        if (xml.name() == QLatin1String("name")) {
            context = xml.readElementText();
        } else if (xml.name() == QLatin1String("source")) {
            source = xml.readElementText();
        } else if (xml.name() == QLatin1String("translation")) {
            const QString text = xml.readElementText();
            if (!text.isEmpty() && text != source) texts[context].insert(text);
        }
    }
    return texts;
}

bool HasWord(const QString& text) {
    for (QChar c : text)
        if (c.isLetter()) return true;
    return false;
}

// The texts of the UI label table's French entries as patterns ("%03d" and
// "%d" any number, "%s" any text): windows build them into their texts.
std::vector<QRegularExpression> FrenchLabels() {
    std::vector<QRegularExpression> labels;
    static const QRegularExpression format(QStringLiteral("%0?\\d*[ds]"));
    for (int i = 0; i < kFrenchUiLabels; ++i) {
        const QString label = QString::fromUtf8(UiLabelTable[static_cast<size_t>(i)]).trimmed();
        QString pattern;
        qsizetype at = 0;
        for (auto m = format.globalMatch(label); m.hasNext();) {
            const QRegularExpressionMatch field = m.next();
            pattern += QRegularExpression::escape(label.mid(at, field.capturedStart() - at));
            pattern += field.captured().endsWith(QLatin1Char('s')) ? QStringLiteral(".*") : QStringLiteral("\\d+");
            at = field.capturedEnd();
        }
        labels.emplace_back(pattern + QRegularExpression::escape(label.mid(at)));
    }
    // Longest first, so that "Rafale Avec Reset" goes before "Rafale".
    std::sort(labels.begin(), labels.end(),
              [](const auto& a, const auto& b) { return a.pattern().size() > b.pattern().size(); });
    return labels;
}

// `text` without the French label texts in it.
QString WithoutLabels(QString text, const std::vector<QRegularExpression>& labels) {
    for (const QRegularExpression& label : labels) text.remove(label);
    return text;
}

// Whether `text` names a file or folder (a document's title, a folder of
// the folder dialog): the names are the user's, in no language.
bool NamesAPath(const QString& text) {
    static const QRegularExpression path(QStringLiteral("(^|[\\s(\\[])/"));
    return text.contains(path);
}

struct Seen {
    QString context;
    QString text;
    bool operator<(const Seen& o) const { return std::tie(context, text) < std::tie(o.context, o.text); }
};

// Walks every window that shows: the texts of it and of all its visible
// children; the pages of a property sheet are each made active and walked. A modal
// dialog or a menu is closed again once walked.
class WindowWalker : public QObject {
public:
    WindowWalker() { qApp->installEventFilter(this); }
    ~WindowWalker() override { qApp->removeEventFilter(this); }

    void Walk(QWidget* window) {
        if (!window) return;
        window->ensurePolished();
        // What the window shows now (texts are put right as they are drawn);
        // the events may close it (the splash window goes when idle).
        const QPointer<QWidget> root(window);
        QCoreApplication::processEvents();
        if (!root) return;
        if (root->isVisible()) root->repaint();
        if (root->isWindow() && !root->windowTitle().isEmpty())
            titles_[root->windowTitle()] = root->width() >= TitleBarWidth(*root, root->windowTitle());
        WalkOne(root);
        for (QWidget* child : root->findChildren<QWidget*>()) WalkOne(child);
        // Switching pages runs events too: each sheet is held by a guarded
        // pointer.
        QList<QPointer<PropertySheet>> sheets;
        for (PropertySheet* sheet : root->findChildren<PropertySheet*>()) sheets.append(sheet);
        for (const QPointer<PropertySheet>& sheet : sheets)
            if (sheet) WalkSheet(*sheet);
    }
    // Every window still open.
    void WalkOpenWindows() {
        // Walking a window can close another (a pop-up loses its focus), so
        // the windows are held by guarded pointers while they are walked.
        QList<QPointer<QWidget>> windows;
        for (QWidget* window : QApplication::topLevelWidgets()) windows.append(window);
        for (const QPointer<QWidget>& window : windows)
            if (window && window->isVisible()) Walk(window);
    }
    void WalkMenus(QMenuBar* bar) {
        if (!bar) return;
        WalkOne(bar);
        for (QAction* top : bar->actions())
            if (top->menu()) ShowMenu(top->menu());
    }
    const std::set<Seen>& SeenTexts() const { return seen_; }
    // Whether each window title seen showed whole in its window's width.
    const std::map<QString, bool>& Titles() const { return titles_; }
    // The texts of the message boxes shown, in order.
    const QStringList& MessageBoxTexts() const { return boxes_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Show || !watched->isWidgetType()) return false;
        auto* widget = static_cast<QWidget*>(watched);
        if (!widget->isWindow()) return false;
        QPointer<QWidget> shown(widget);
        // After the window's own show handling (and the language pass).
        QTimer::singleShot(0, this, [this, shown] {
            if (!shown || !shown->isVisible()) return;
            if (auto* box = qobject_cast<QMessageBox*>(shown.data())) {
                // Answered as Enter answers it: its default button.
                Walk(box);
                boxes_.push_back(box->text());
                if (QAbstractButton* first = box->defaultButton()) first->click();
                else box->reject();
                return;
            }
            if (auto* menu = qobject_cast<QMenu*>(shown.data())) {
                WalkMenu(menu);
                menu->close();
                for (QAction* action : menu->actions())
                    if (action->menu()) ShowMenu(action->menu());
                return;
            }
            Walk(shown);
            if (auto* dialog = qobject_cast<QDialog*>(shown.data()); dialog && dialog->isModal()) dialog->reject();
        });
        return false;
    }

private:
    void WalkOne(QWidget* widget) {
        // A hidden control shows nothing (its text is put right when it shows).
        if (!widget->isVisible()) return;
        // The tabs of a property sheet are its pages' captions, each in its
        // page's context.
        auto* tabs = qobject_cast<QTabBar*>(widget);
        if (auto* sheet = tabs ? qobject_cast<PropertySheet*>(tabs->parentWidget()) : nullptr;
            sheet && sheet->GetPageCount() == tabs->count()) {
            for (int i = 0; i < tabs->count(); ++i)
                if (HasWord(tabs->tabText(i))) seen_.insert({TextContext(sheet->GetPage(i)), tabs->tabText(i)});
            return;
        }
        auto see = [this](const QString& context, const QString& text) {
            if (HasWord(text)) seen_.insert({context, text});
        };
        ForEachWidgetText(widget,
                          [&see](const QString& context, const QString& text, const auto&) { see(context, text); });
        // The rows of a list view, and the rows a text pane writes over a
        // picture.
        if (auto* list = qobject_cast<QTreeWidget*>(widget)) {
            for (int i = 0; i < list->topLevelItemCount(); ++i)
                for (int column = 0; column < list->columnCount(); ++column)
                    see(TextContext(list), list->topLevelItem(i)->text(column));
        } else if (auto* pane = qobject_cast<CKDXTextOverlayWnd*>(widget)) {
            for (int row = 0; row <= pane->GetRows(); ++row)
                see(QStringLiteral("CKDXTextOverlayWnd"), QString::fromStdString(pane->RowText(row)));
        }
    }
    void WalkSheet(PropertySheet& walked) {
        const QPointer<PropertySheet> sheet(&walked);
        const int active = sheet->GetActiveIndex();
        for (int i = 0; i < sheet->GetPageCount(); ++i) {
            sheet->SetActivePage(i);
            QCoreApplication::processEvents();
            if (!sheet) return;
            if (sheet->isVisible()) sheet->repaint();
            if (PropertyPage* page = sheet->GetPage(i)) {
                WalkOne(page);
                for (QWidget* child : page->findChildren<QWidget*>()) WalkOne(child);
            }
        }
        if (active >= 0) sheet->SetActivePage(active);
        if (auto* tabs = sheet->findChild<QTabBar*>()) WalkOne(tabs);
    }
    void WalkMenu(QMenu* menu) {
        WalkOne(menu);
        for (QAction* action : menu->actions())
            if (action->menu()) WalkOne(action->menu());
    }
    void ShowMenu(QMenu* menu) {
        // Opened as the user opens it (menus fill themselves when about to
        // show); the filter walks and closes it.
        menu->popup(QPoint(0, 0));
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    }

    std::set<Seen> seen_;
    std::map<QString, bool> titles_;
    QStringList boxes_;
};

// What the viewer shows in English under a French interface, as its windows
// are described: this list is the one place that says so. A window given
// with no texts keeps every text in English; a window given with texts keeps
// those (numbers written %1, %2, ...) and shows the rest in French.
struct KeptEnglish {
    QString context;
    std::set<QString> texts;
};
const std::vector<KeptEnglish>& KeptInEnglish() {
    static const std::vector<KeptEnglish> kept = {
        // Dialogs, pages and bars whose templates exist in English only
        // (the colour and image pages of the Detailed Setup among them);
        // some word only their Cancel and Apply buttons in French, from the
        // UI label table.
        {"CKDXAnalogBoardOpenDlg", {}}, {"CKDXAutoExposureDlg", {}}, {"CKDXCaptionEditorDlg", {}},
        {"CKDXContecSetupDlg", {}}, {"CKDXExportAdBoardDlg", {}}, {"CKDXExportTrvaDlg", {}},
        {"CKDXGraphFrameWnd", {}}, {"CKDXGraphScaleDlg", {}}, {"CKDXIIControlBar", {}}, {"CKDXIIOptionsDlg", {}},
        {"CKDXInterfaceSetupDlg", {}}, {"CKDXJpegOptionDlg", {}}, {"CKDXPiezoBar", {}},
        {"CKDXPiezoOptionDlg", {}}, {"CKDXPixelDefectsDlg", {}}, {"CKDXPngOptionDlg", {}},
        {"CKDXPropCameraSetupColortemp", {}}, {"CKDXPropCameraSetupGeometric", {}},
        {"CKDXPropCameraSetupLYNG1", {}}, {"CKDXPropCameraSetupPCI", {}}, {"CKDXPropCameraSetupPCI2", {}},
        {"CKDXPropCameraSetupRhoPCI", {}}, {"CKDXPropCameraSetupRhoPCILut", {}},
        {"CKDXPropCameraSetupSigPCIG1", {}}, {"CKDXPropCameraSetupSigPCIG2", {}},
        {"CKDXPropCameraSetupTauPCI", {}}, {"CKDXRawwOptionDlg", {}}, {"CKDXSampleOffsetDlg", {}},
        {"CKDXSelectDeviceDlg", {}}, {"CKDXTiffOptionDlg", {}}, {"CKDXTrvaDownloadDlg", {}},
        {"CKDXVariableRateDlg", {}}, {"CKDXVariableResolutionDlg", {}}, {"CKDXWaveChannelDlg", {}},
        {"GraphViewerDlg", {}}, {"IIOptionsPageWidget", {}}, {"TrvaGraphSetupDlg", {}}, {"UnitConvertDlg", {}},
        // Failures and results are told in message boxes with fixed English
        // texts.
        {"QMessageBox", {}},
        // French templates with the same title as the English ones; the
        // Recording Option list names its cameras and their choice in
        // English, and finds a row's camera by that name.
        {"CKDXRecordingOptionDlg", {"Recording Option", "Camera %1", "Download", "Not"}},
        {"CKDXCameraSetupFileDlg", {"KDX Camera Setup File"}},
        {"CKDXIpAddressDlg", {"IP Address Register"}},
        // Texts the windows build at run time that the UI label table has
        // no French for: the panes over the pictures and the viewer
        // window's name.
        {"CKDXTextOverlayWnd",
         {"Live Info.", "File Info.", "Current Time", "IRIG Time", "Auto Exposure", "No Sync (E-Sync)", "Unknown"}},
        {"CKDXViewerFrameWnd", {" VIEWER No.%1", " VIEWER No. %1"}},
    };
    return kept;
}

// Whether the list above keeps `text` of window `context` in English.
bool IsKeptEnglish(const QString& context, const QString& text) {
    const QStringList patterns = TextPatterns(text);
    for (const KeptEnglish& window : KeptInEnglish()) {
        if (window.context != context) continue;
        if (window.texts.empty() || window.texts.count(text)) return true;
        return std::any_of(patterns.cbegin(), patterns.cend(),
                           [&window](const QString& p) { return window.texts.count(p) != 0; });
    }
    return false;
}

// Words that read the same in French, and names of things (makes, codecs,
// interfaces, colour names of the graphs).
const std::set<QString>& WordsOfBothLanguages() {
    static const std::set<QString> words = {
        "Auto", "Base", "Bayer", "Brenta", "Cascade", "Chroma", "Codec", "Configuration", "Cyan", "Ethernet",
        "Extra", "Gain", "Gamma", "Gigabit", "Huffyuv", "Image", "Images", "Magenta", "Mode", "Motion", "Multi",
        "No", "Normal", "Option", "Partition", "Position", "Stop", "Style", "Total", "Type", "Variable",
    };
    return words;
}

// Units the windows write after their numbers.
const std::set<QString>& Units() {
    static const std::set<QString> units = {"Bit", "bit", "fps", "Hz", "mm", "ms", "msec", "mV", "ns", "sec",
                                            "um", "us", "usec"};
    return units;
}

// Whether `text` holds an English word: a word of letters that is neither
// an acronym, a unit, a word of both languages, nor accented. The English
// entries of the UI label table that have no French text are names the
// windows keep in English (graph colours, channels, units).
bool HasEnglishWord(QString text) {
    // Longest first, so that "Dark Red" goes before "Red".
    QStringList names;
    for (size_t i = kFrenchUiLabels; i < UiLabelTable.size(); ++i)
        names << QString::fromUtf8(UiLabelTable[i]).trimmed();
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) { return a.size() > b.size(); });
    for (const QString& name : names) text.remove(name);
    static const QRegularExpression word(QStringLiteral("\\p{L}+"));
    for (auto m = word.globalMatch(text); m.hasNext();) {
        const QString w = m.next().captured();
        const bool accented = std::any_of(w.cbegin(), w.cend(), [](QChar c) { return c.unicode() > 0x7F; });
        if (w.size() < 2 || w == w.toUpper() || accented || WordsOfBothLanguages().count(w) || Units().count(w))
            continue;
        return true;
    }
    return false;
}

// Every text seen is a French text of the catalogue for its window, a French
// label of the UI label table, a text the list above keeps in English, or
// holds no English word; names of files and folders aside. A text the
// catalogue does not word in French (missing, unfinished, or given as
// itself) counts as English.
void ExpectOnlyFrenchTexts(const std::set<Seen>& seen) {
    const std::map<QString, std::set<QString>> french = FrenchTexts();
    ASSERT_FALSE(french.empty()) << KDX_FRENCH_TS;
    const std::vector<QRegularExpression> labels = FrenchLabels();
    std::set<Seen> missing;
    for (const Seen& s : seen) {
        // A French text of the window's own context: a text translated for
        // another window does not count for this one.
        const auto own = french.find(s.context);
        auto known = [&own](const QString& text) { return own->second.count(text) != 0; };
        const QStringList patterns = TextPatterns(s.text);
        if (own != french.end() && (known(s.text) || std::any_of(patterns.cbegin(), patterns.cend(), known)))
            continue;
        if (IsKeptEnglish(s.context, s.text)) continue;
        const QString rest = WithoutLabels(s.text, labels);
        if (NamesAPath(s.text) || !HasWord(rest) || !HasEnglishWord(rest)) continue;
        missing.insert({s.context, TextPattern(s.text).isEmpty() ? s.text : TextPattern(s.text)});
    }
    std::string report;
    for (const Seen& s : missing)
        report += (s.context + QLatin1Char('\t') +
                   QString(s.text)
                       .replace(QLatin1Char('\n'), QLatin1String("\\n"))
                       .replace(QLatin1Char('\r'), QLatin1String("\\r"))
                       .replace(QLatin1Char('\t'), QLatin1String("\\t")))
                      .toStdString() +
                  "\n";
    if (const char* out = std::getenv("KDX_MISSING_TEXTS")) std::ofstream(out, std::ios::binary | std::ios::app) << report;
    EXPECT_TRUE(missing.empty()) << missing.size() << " texts are not French:\n" << report;
}

// A French run: the locale, an environment of its own and the simulated
// cameras' clock.
class FrenchRun : public testing::Test {
protected:
    void SetUp() override {
        kdx::DeviceRegistry::Instance().Clear();
        kdx::Clock::Instance().UseVirtualTime(true, 1000);
    }
    void TearDown() override {
        kdx::Clock::Instance().UseVirtualTime(false);
        unsetenv("KDX_HARDWARE");
        kdx::DeviceRegistry::Instance().Clear();
        SetDialogLanguage(1033);
    }
    // Brings what an action started on the user-interface thread to rest:
    // the cameras' clock moves on 200 ms in steps, and after each step the
    // events waiting are handled until none is left (a window that showed
    // is walked then). The cameras' own threads are not waited for: where
    // the test needs what they do, it waits for that condition.
    static void Settle() {
        for (int i = 0; i < 5; ++i) {
            kdx::Clock::Instance().AdvanceMs(40);
            HandleWaitingEvents();
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Handles the events waiting and those they post in turn, until a round
    // finds none; bounded, so a window that keeps posting to itself cannot
    // hold the test.
    static void HandleWaitingEvents() {
        QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
        for (int round = 0; round < 100; ++round) {
            QCoreApplication::sendPostedEvents();
            if (!dispatcher || !dispatcher->processEvents(QEventLoop::AllEvents)) break;
        }
    }
    // Clicks every enabled push button of `page` but the state buttons and
    // those of `except` (which would record or save).
    static void ClickAll(QWidget* page, std::initializer_list<int> except) {
        for (QPushButton* button : page->findChildren<QPushButton*>()) {
            bool ok = false;
            const int id = button->objectName().toInt(&ok);
            if (!ok || std::find(except.begin(), except.end(), id) != except.end()) continue;
            if (!button->isEnabled() || qobject_cast<StateTextButton*>(button)) continue;
            button->click();
            Settle();
        }
    }

    // Starts `app` as main() does, its message boxes answered by a script,
    // until its camera window is up; its modal dialogs then run as shown.
    // A viewer that looks for network cameras keeps its clock at the pace
    // of the real one while it starts: kdx-simcam answers in real time,
    // however slowly a loaded machine lets it, and a clock raced ahead
    // would end the viewer's waits for it first.
    static void StartViewer(CKDXApp& app, bool networkCameras = false) {
        // Real boxes, which the walker reads and answers.
        app.SetMessageBoxes(std::make_shared<QtMessageBox>());
        {
            camtest::VirtualClockDriver clock = networkCameras
                                                     ? camtest::VirtualClockDriver(1, std::chrono::milliseconds(1))
                                                     : camtest::VirtualClockDriver();
            ASSERT_TRUE(app.Start());
        }
        ASSERT_TRUE(DialogLanguageIsFrench());
        CMainFrame* main = app.GetMainFrame();
        ASSERT_TRUE(kdx::test::RunVirtualTimeUntil([main] { return main->GetCameraFrame() != nullptr; }));
        main->SetModalRunner(std::make_shared<QtModalRunner>());
    }

    // A right click into a picture: the window's pop-up menu.
    static void RightClick(QWidget* view) {
        if (!view) return;
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(10, 10), view->mapToGlobal(QPointF(10, 10)),
                          Qt::RightButton, Qt::RightButton, Qt::NoModifier);
        QApplication::sendEvent(view, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(10, 10), view->mapToGlobal(QPointF(10, 10)),
                            Qt::RightButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(view, &release);
        Settle();
    }
    // Ticks the check box `id` of `page` on when it is off.
    static void Tick(QWidget* page, int id) {
        auto* box = FindControl<QAbstractButton>(page, id);
        if (box && box->isEnabled() && !box->isChecked()) box->click();
        Settle();
    }

    kdx::test::ScopedEnv locale_{"LC_ALL", "fr_FR.UTF-8"};
    kdx::test::AppEnvironment env_;
};

// The viewer over two cameras of one kind, so that the Detailed Setup sheet
// shows that kind's pages for both: the parameter is a device type of
// simulated IEEE 1394 cameras ("21"), the example hardware file of a camera
// interface whose module Auto Distinction finds ("pci_sig", "optical"), or
// that of the network cameras ("ethernet", "gige"), which kdx-simcam serves
// on their loopback addresses while the viewer, set to that interface,
// looks for them by its address list.
class FrenchViewer : public FrenchRun, public testing::WithParamInterface<std::string> {
protected:
    void SetUp() override {
        FrenchRun::SetUp();
        const std::string& kind = GetParam();
        const std::string example = std::string(KDX_HARDWARE_EXAMPLES) + "/" + kind + ".json";
        if (const int network = NetworkInterface(kind)) {
            simcam_.emplace(KDX_SIMCAM_PROGRAM, std::vector<std::string>{"--hardware", example});
            ASSERT_TRUE(simcam_->WaitForLine("kdx-simcam: ready")) << simcam_->Output();
            kdx::RegKey defaults =
                kdx::RegKey::Create(HKEY_CURRENT_USER, std::string(kKdxProfileKey) + "\\General\\Default");
            ASSERT_TRUE(defaults);
            defaults.SetDword("CameraDevice", static_cast<uint32_t>(network));
            // The listed addresses only (a negative device count).
            env_.Write("UseIpAddressList.dat", "AutoDetectIpAddress\t-2\t3000\t7F000000\n"
                                               "UseIpAddressList\t2\n127. 000. 000. 002\n127. 000. 000. 003\n");
            return;
        }
        if (!IsDeviceType(kind)) {
            setenv("KDX_HARDWARE", example.c_str(), 1);
            return;
        }
        const std::string mono = R"({ "identity": "0x5036", "kind": )" + kind + R"(, "width": 64, "height": 32,
            "color": false, "memory_frames": 100 })";
        const std::string colour = R"({ "identity": "0x5036", "kind": )" + kind + R"(, "width": 64, "height": 32,
            "color": true, "memory_frames": 100 })";
        ASSERT_TRUE(test::BringIeee1394Cameras(env_ / "hardware.json", mono + "," + colour, 2));
    }

    // The interface type of the network cameras of `kind`; 0 for others.
    static int NetworkInterface(const std::string& kind) {
        return kind == "ethernet" ? IT_ETHERNET : kind == "gige" ? IT_GIGABIT_ETHERNET : 0;
    }

    std::optional<kdx::test::ChildProgram> simcam_;

public:
    static bool IsDeviceType(const std::string& kind) {
        return !kind.empty() && std::all_of(kind.begin(), kind.end(), [](char c) { return c >= '0' && c <= '9'; });
    }
};

TEST_P(FrenchViewer, EveryWindowShowsOnlyFrenchTexts) {
    WindowWalker walker;

    CKDXApp app(g_argc, g_argv);
    auto files = std::make_shared<ScriptedFileDialogs>();
    app.SetFileDialogs(files);
    ASSERT_NO_FATAL_FAILURE(StartViewer(app, NetworkInterface(GetParam()) != 0));
    CMainFrame* main = app.GetMainFrame();
    // Two cameras: the camera window shows them side by side, where the
    // pixel-defects tool refuses to open.
    ASSERT_EQ(app.GetCameraCount(), 2);
    ASSERT_TRUE(main->GetCameraFrame()->IsMultiDisplay());

    // The main window with its bars and the camera window, the menus of
    // the three menu resources.
    walker.Walk(main);
    for (int resource : {kMenuNoCamera, kMenuCamera}) {
        main->ShowMenu(resource);
        walker.WalkMenus(main->menuBar());
    }
    main->ShowMenu(kMenuCamera);

    // The Camera page: its buttons open the camera's lists, popups and
    // dialogs.
    CKDXControlBar* bar = main->GetControlBar();
    CKDXPropCamera* camera = bar->GetCameraPage();
    bar->SetActivePage(0);
    Settle();
    ClickAll(camera, {});
    // The pop-up menus of the camera panes, and the camera's floating
    // dialogs.
    CKDXCameraFrame* cameraFrame = main->GetCameraFrame();
    RightClick(dynamic_cast<CKDXZoomView*>(cameraFrame->GetPane(0, 0)));
    {
        auto path = [main] { return CameraPopupPath(main->GetCameraFrame(), *main); };
        CKDXManualTriggerPosDlg manual(path);
        CKDXTriggerPositionDlg position(path);
        CKDXRandomTriggerDlg random(path);
        CKDXShutterSpeedDlg shutter(path);
        CKDXVariableRateDlg rate(path);
        CKDXVariableResolutionDlg resolution(path);
        manual.OnInitDialog();
        position.OnInitDialog();
        random.OnInitDialog();
        shutter.OnInitDialog();
        rate.SetCameraNo(1);
        rate.OnInitDialog();
        resolution.SetCameraNo(1);
        resolution.OnInitDialog();
        for (QDialog* dialog : std::initializer_list<QDialog*>{&manual, &position, &random, &shutter, &rate, &resolution}) {
            dialog->show();
            Settle();
            walker.Walk(dialog);
        }
    }
    walker.Walk(main);

    // The main window's commands that open dialogs and bars.
    for (UINT command : {cmd::kConfiguration, cmd::kSpecialSetup, cmd::kAutoDownloadSetup, cmd::kDeviceInformation,
                         cmd::kAbout, cmd::kBoardOpen, cmd::kIIToolbar, cmd::kPiezoBar, cmd::kPixelDefects}) {
        main->Router().Execute(command);
        Settle();
    }
    walker.Walk(main);
    // The pixel-defects tool, which opens over one camera shown alone; it
    // closes again by the same command.
    ASSERT_EQ(main->GetCameraFrame()->ShowSingleCamera(1), 1);
    Settle();
    main->Router().Execute(cmd::kPixelDefects);
    Settle();
    EXPECT_TRUE(main->IsPixelToolActive());
    walker.WalkOpenWindows();
    main->Router().Execute(cmd::kPixelDefects);
    Settle();

    // Camera 1 shown alone: its Detailed Setup (the Camera page's More...),
    // and for the IEEE 1394 cameras, which record TRVA data, its Graph
    // Viewer over the recording in camera memory. Their titles name the
    // camera by its device name, which holds blanks and digits.
    bar->SetActivePage(0);
    Settle();
    FindControl<QPushButton>(camera, page_id::kMore)->click();
    Settle();
    char name[260] = {};
    ASSERT_EQ(app.GetCamera(1)->GetDeviceName(name), 1);
    const QString device = QString::fromLatin1(name);
    EXPECT_TRUE(device.contains(QLatin1Char(' ')) && device.contains(QRegularExpression(QStringLiteral("\\d"))))
        << name;
    auto seen = [&walker](const char* context, const QString& text) {
        return walker.SeenTexts().count({QString::fromLatin1(context), text}) != 0;
    };
    const QString setupTitle = QStringLiteral("Réglage détaillé Caméra No.001::") + device;
    EXPECT_TRUE(kdx::test::ProcessEventsUntil([&] { return seen("CKDXMoreSetupDlg", setupTitle); })) << name;
    // The sheet's title and the About box's show whole in their title bars;
    // the sheet's closing told of the master-sync arrangement in its fixed
    // English words.
    for (const QString& title : {setupTitle, QStringLiteral("À propos de KDX")}) {
        const auto shown = walker.Titles().find(title);
        ASSERT_NE(shown, walker.Titles().end()) << title.toStdString();
        EXPECT_TRUE(shown->second) << title.toStdString() << " is cut in its title bar";
    }
    const QStringList& boxes = walker.MessageBoxTexts();
    EXPECT_TRUE(boxes.contains(QStringLiteral("There is no camera of a master synchronous setup ")) ||
                boxes.contains(QStringLiteral("There is two or more master synchronous setup. ")))
        << boxes.join(QLatin1Char('|')).toStdString();
    if (IsDeviceType(GetParam())) {
        CKDXCameraFrame* frame = main->GetCameraFrame();
        constexpr int kParamTrva = 20;
        ASSERT_TRUE(frame->ApplyCameraParameter(1, kParamTrva, 1));
        ASSERT_EQ(frame->SetViewMode(kViewMemory), 1);
        CZvcDataFromCamera* first = app.GetCamera(1);
        const FRAME_PARAMS frames = first->GetInnerFrame();
        {
            camtest::VirtualClockDriver clock;
            ASSERT_EQ(first->DownloadTrvaIrigData(frames.Start, frames.Start + 10), 1) << first->GetErrorCode();
        }
        main->ShowGraphViewers(TRUE, TRUE, 0);
        ASSERT_NE(main->GetGraphViewer(1), nullptr);
        Settle();
        walker.Walk(main->GetGraphViewer(1)->Widget());
        EXPECT_TRUE(seen("GraphViewerDlg", QStringLiteral("Graphe TRVA Caméra No.001::") + device));
        main->ShowGraphViewers(FALSE, TRUE, 0);
        ASSERT_EQ(frame->SetViewMode(kViewLive), 1);
        Settle();
    }

    // A recording opened from disk: the viewer window, its menu, the file
    // pages and the dialogs they open.
    zvctest::OwnerWindow owner;
    zvctest::TestRecording source;
    ASSERT_EQ(source.Init(owner.Hwnd()), 1);
    ASSERT_TRUE(source.SetFrames(12, 8, 4, 8));
    const std::filesystem::path dir = env_ / "rec";
    std::filesystem::create_directories(dir);
    ASSERT_EQ(source.Save(dir.c_str(), "rec", 0, 11, 1, CIH_FORMAT_BMP, 0, nullptr, 1, 0, 0), 1);
    files->Answer((dir / "rec.cih").string());
    ASSERT_TRUE(main->Router().Execute(cmd::kViewerOpen));
    ASSERT_TRUE(kdx::test::ProcessEventsUntil([main] { return main->MenuResource() == kMenuViewer; }));
    Settle();
    walker.Walk(main);
    walker.WalkMenus(main->menuBar());
    auto* viewer = dynamic_cast<CKDXViewerFrameWnd*>(main->GetViewerFrame(1));
    ASSERT_NE(viewer, nullptr);
    RightClick(viewer->View());
    for (int page : {1, 2}) {
        bar->SetActivePage(page);
        Settle();
    }
    for (UINT command : {cmd::kExportTrva, cmd::kExportWave}) {
        main->Router().Execute(command);
        Settle();
    }
    bar->SetActivePage(2);
    Settle();
    Tick(bar->GetFileSavePage(), 1294);
    ClickAll(bar->GetFileSavePage(), {1061});
    bar->SetActivePage(1);
    Settle();
    Tick(bar->GetFileOpenPage(), 1294);
    ClickAll(bar->GetFileOpenPage(), {1061, 1063});
    walker.Walk(main);
    walker.WalkOpenWindows();

    ExpectOnlyFrenchTexts(walker.SeenTexts());

    camtest::VirtualClockDriver clock;
    app.ExitInstance();
}

// The dialogs that other windows build for a moment, built alone and shown.
TEST_F(FrenchRun, DialogsBuiltAloneShowOnlyFrenchTexts) {
    ASSERT_TRUE(InstallDialogLanguage(*QCoreApplication::instance(), 1036));
    FillUiLabelTable(1036);
    WindowWalker walker;
    auto show = [&walker](QDialog& dialog) {
        dialog.show();
        QCoreApplication::processEvents();
        walker.Walk(&dialog);
        dialog.hide();
    };
    {
        CKDXAutoExposureDlg dialog({});
        show(dialog);
    }
    {
        CKDXJpegOptionDlg jpeg;
        CKDXPngOptionDlg png;
        CKDXTiffOptionDlg tiff;
        CKDXRawwOptionDlg raww;
        for (QDialog* dialog : std::initializer_list<QDialog*>{&jpeg, &png, &tiff, &raww}) show(*dialog);
    }
    {
        CKDXSelectDeviceDlg dialog(nullptr, 7);
        show(dialog);
    }
    {
        CKDXGraphScaleDlg scale;
        CKDXSampleOffsetDlg offset;
        CKDXWaveChannelDlg channel;
        for (QDialog* dialog : std::initializer_list<QDialog*>{&scale, &offset, &channel}) show(*dialog);
    }
    {
        CKDXDownloadPartitionDlg partitions;
        CKDXCameraWaitDlg wait;
        CKDXSetupProgressDlg progress(123);
        for (QDialog* dialog : std::initializer_list<QDialog*>{&partitions, &wait, &progress}) show(*dialog);
    }
    {
        CKDXAnalogBoardOpenDlg dialog(nullptr, KdxSettings{});
        show(dialog);
    }
    {
        ScriptedModalRunner modal;
        ScriptedMessageBox boxes;
        CKDXIpAddressDlg dialog(env_.Path().string(), modal, boxes);
        show(dialog);
    }
    {
        ScriptedCheckHost host;
        host.types = {21, 20};
        host.window = true;
        CKDXAutoDownloadCheckDlg dialog(host);
        dialog.Refresh();
        show(dialog);
    }
    {
        CKDXLutCurveDlg curve;
        curve.show();
        walker.Walk(&curve);
    }
    ExpectOnlyFrenchTexts(walker.SeenTexts());
    SetUiLabelsEnglish();

    // Message boxes keep their English texts, but their buttons are the
    // system's, in French.
    QMessageBox box(QMessageBox::Question, QStringLiteral("Warning !"), QStringLiteral("Overwrite?"),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    EXPECT_EQ(box.button(QMessageBox::Yes)->text(), QStringLiteral("&Oui"));
    EXPECT_EQ(box.button(QMessageBox::No)->text(), QStringLiteral("&Non"));
    EXPECT_EQ(box.button(QMessageBox::Cancel)->text(), QStringLiteral("Annuler"));
}

// The auxiliary devices' windows of the running viewer, over a camera with an
// image intensifier on the simulated IEEE 1394 bus and the simulated D/A
// board library of the piezo stage on the module path: the I.I. options
// sheet (GATING, DELAY, SAFETY and SAFETY2 pages) opened by the I.I. bar's
// OPTION button, and the "Piezo Option" dialog of the piezo bar switched on.
TEST_F(FrenchRun, AuxiliaryDeviceWindowsShowOnlyFrenchTexts) {
    kdx::test::ScopedEnv modules{"KDX_MODULE_PATH", kdx::test::DaBoardModulePath()};
    const std::string intensified = R"({ "identity": "0x5036", "kind": 31, "width": 64, "height": 32,
        "color": false, "memory_frames": 100 })";
    ASSERT_TRUE(test::BringIeee1394Cameras(env_ / "hardware.json", intensified, 1));
    WindowWalker walker;

    CKDXApp app(g_argc, g_argv);
    ASSERT_NO_FATAL_FAILURE(StartViewer(app));
    CMainFrame* main = app.GetMainFrame();
    Settle();

    // The I.I. bar shows for the intensified camera; OPTION opens the sheet,
    // whose pages the walker visits in turn before it closes the sheet.
    CKDXIIControlBar* ii = main->GetIIControlBar();
    ASSERT_TRUE(kdx::test::RunVirtualTimeUntil([ii] { return ii->isVisible() && ii->ControlsEnabled(); }));
    walker.Walk(ii);
    FindControl<QPushButton>(ii, kIdIIOption)->click();
    Settle();

    // The piezo bar shows once the start-up probe has found the D/A board;
    // given the live camera's state (1, as the main frame gives it with the
    // piezo option on) and switched on, its Option button opens its dialog.
    EXPECT_EQ(app.GetSettings().PiezoBoardPresent, 1);
    CKDXPiezoBar* piezo = main->GetPiezoBar();
    ASSERT_TRUE(kdx::test::ProcessEventsUntil([piezo] { return piezo->isVisible(); }));
    piezo->SetState(1);
    FindControl<QPushButton>(piezo, kIdPiezoOnOff)->click();
    Settle();
    ASSERT_TRUE(kdx::test::ProcessEventsUntil([piezo] { return piezo->Logic().BoardOpen(); }));
    walker.Walk(piezo);
    FindControl<QPushButton>(piezo, kIdPiezoOption)->click();
    Settle();
    FindControl<QPushButton>(piezo, kIdPiezoOnOff)->click();
    Settle();

    // Both were walked, all four pages of the sheet among them; the sheet's
    // Cancel is the UI label's.
    const std::set<Seen>& seen = walker.SeenTexts();
    for (const char* shown : {"I.I. Options", "Piezo Option", "GATING", "DELAY", "SAFETY", "SAFETY2"})
        EXPECT_TRUE(std::any_of(seen.begin(), seen.end(),
                                [shown](const Seen& s) { return s.text == QString::fromLatin1(shown); }))
            << shown;
    EXPECT_EQ(seen.count({QStringLiteral("CKDXIIOptionsDlg"), QStringLiteral("Annuler")}), 1u);
    ExpectOnlyFrenchTexts(seen);

    camtest::VirtualClockDriver clock;
    app.ExitInstance();
}

// A title that names a camera by its device name between its numbers finds
// its French wording whatever the name holds; numbers elsewhere in it, and
// texts the catalogue lacks, keep to the numbered lookup.
TEST_F(FrenchRun, CameraTitlesFindTheirFrenchWordingWhateverTheDeviceName) {
    ASSERT_TRUE(InstallDialogLanguage(*QCoreApplication::instance(), 1036));
    const struct {
        const char* context;
        const char* english;
        const char* french;
    } cases[] = {
        {"CKDXMoreSetupDlg", "Camera No.001::QUILLOX-ORX RS 250K Detailed Setup",
         "Réglage détaillé Caméra No.001::QUILLOX-ORX RS 250K"},
        {"CKDXMoreSetupDlg", "Camera No.064::CAM Detailed Setup", "Réglage détaillé Caméra No.064::CAM"},
        {"GraphViewerDlg", "Camera No.002::QUILLOX-RUR 120K I2 TRVA Graph",
         "Graphe TRVA Caméra No.002::QUILLOX-RUR 120K I2"},
        // A name the module could not give.
        {"GraphViewerDlg", "Camera No.003:: TRVA Graph", "Graphe TRVA Caméra No.003::"},
        {"GraphViewerDlg", "Viewer No.007 TRVA Graph", "Graphe TRVA Séquence No.007"},
        // Not in the catalogue, or not for this window.
        {"GraphViewerDlg", "Camera No.001::QUILLOX-ORX RS 250K Detailed Setup",
         "Camera No.001::QUILLOX-ORX RS 250K Detailed Setup"},
        {"CKDXMoreSetupDlg", "Camera No.001::QUILLOX-ORX RS 250K Setup", "Camera No.001::QUILLOX-ORX RS 250K Setup"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TranslateText(QString::fromLatin1(c.context), QString::fromUtf8(c.english)).toStdString(), c.french)
            << c.context << ": " << c.english;

    SetDialogLanguage(1033);
    EXPECT_EQ(TranslateText(QStringLiteral("CKDXMoreSetupDlg"), QStringLiteral("Camera No.001::CAM Detailed Setup")),
              QStringLiteral("Camera No.001::CAM Detailed Setup"));
}

// A binary wave data file of `channels` channels of `samples` samples, as
// a graph document opens it.
void WriteWaveFile(const std::filesystem::path& path, int channels, int samples) {
    ADFILEHEADER header{};
    header.channels = channels;
    header.samplesPerChannel = samples;
    header.totalSamples = channels * samples;
    header.images = samples / 10;
    header.waveFrequency = 1000;
    header.imageFrequency = 100;
    std::ofstream out(path, std::ios::binary);
    const char id[16] = "WDV1.0";
    out.write(id, sizeof id);
    out.write(std::string(24, '\0').data(), 24);
    out.write(reinterpret_cast<const char*>(&header), sizeof header);
    for (int c = 0; c < channels; ++c)
        for (int k = 0; k < samples; ++k) {
            const double value = c * 100 + k / 8.0;
            out.write(reinterpret_cast<const char*>(&value), sizeof value);
        }
}

// The board libraries on the module search path for the whole viewer.
std::string AnalogBoardModulePath() {
    const char* path = std::getenv("KDX_MODULE_PATH");
    return std::string(path ? path : "") + ":" KDX_ANALOG_BOARD_DIR;
}

// The analog boards' dialogs and the graph windows of the running viewer:
// the boards opened by command over the simulated maker libraries with their
// setup dialogs, the Graph Viewer and a Graph Window with its setup dialogs
// over a recording with TRVA data, a wave data file as a graph document with
// its menus, and the TRVA Download dialog.
TEST_F(FrenchRun, GraphAndAnalogBoardWindowsShowOnlyFrenchTexts) {
    kdx::test::ScopedEnv modules{"KDX_MODULE_PATH", AnalogBoardModulePath()};
    CaioControls caio;
    FbiadControls fbiad;
    ASSERT_TRUE(caio.module && fbiad.module);
    caio.reset();
    fbiad.reset();
    WindowWalker walker;

    std::optional<kdx::test::ScriptedApp> running;
    {
        camtest::VirtualClockDriver clock;
        running.emplace();
    }
    ASSERT_TRUE(running->started);
    ASSERT_TRUE(DialogLanguageIsFrench());
    CMainFrame* main = running->frame;
    main->resize(1000, 800);
    ScriptedModalRunner& modal = *running->runner;
    auto files = std::make_shared<ScriptedFileDialogs>();
    running->app.SetFileDialogs(files);

    // Each dialog run is walked as it shows, then answered with `button`
    // (after `act`, which may open further windows).
    auto answer = [&walker, &modal](int button, std::function<void(QDialog&)> act = {}) {
        modal.Then([&walker, button, act](QDialog& shown) {
            Settle();
            walker.Walk(&shown);
            if (act) act(shown);
            FindControl<QPushButton>(&shown, button)->click();
            return shown.result() == QDialog::Accepted ? kdx::viewer::IDOK : kdx::viewer::IDCANCEL;
        });
    };
    auto chooseBoard = [&walker, &modal](int kindIndex) {
        modal.Then([&walker, kindIndex](QDialog& shown) {
            FindControl<QComboBox>(&shown, CKDXAnalogBoardOpenDlg::IDC_BOARD_KIND)->setCurrentIndex(kindIndex);
            Settle();
            walker.Walk(&shown);
            FindControl<QPushButton>(&shown, kdx::viewer::IDOK)->click();
            return shown.result() == QDialog::Accepted ? kdx::viewer::IDOK : kdx::viewer::IDCANCEL;
        });
    };

    // The Interface board, set up and kept; its range menu; closed again.
    chooseBoard(0);
    answer(kdx::viewer::IDOK, [](QDialog& setup) {
        if (auto* menu = setup.findChild<QMenu*>(QStringLiteral("range menu"))) {
            menu->popup(QPoint(0, 0));
            Settle();
        }
    });
    ASSERT_TRUE(main->Router().Execute(cmd::kBoardOpen));
    ASSERT_NE(main->GetAnalogBoard(), nullptr);
    ASSERT_TRUE(main->Router().Execute(cmd::kBoardClose));
    // The CONTEC board's setup, cancelled.
    chooseBoard(1);
    answer(kdx::viewer::IDCANCEL);
    ASSERT_TRUE(main->Router().Execute(cmd::kBoardOpen));

    // A recording with TRVA data in a viewer window: its Graph Viewer, and a
    // Graph Window whose setup opens the line style menu and the Y-unit
    // conversion dialog before it is confirmed.
    const std::filesystem::path dir = env_ / "trva";
    ASSERT_TRUE(SaveTrvaRecording(dir, 40));
    files->Answer((dir / "rec.cih").string());
    ASSERT_TRUE(main->Router().Execute(cmd::kViewerOpen));
    ASSERT_TRUE(kdx::test::ProcessEventsUntil([main] { return main->MenuResource() == kMenuViewer; }));
    main->ShowGraphViewers(TRUE, FALSE, 1);
    ASSERT_NE(main->GetGraphViewer(1), nullptr);
    Settle();
    walker.Walk(main->GetGraphViewer(1)->Widget());

    main->graphSource = 1;
    answer(kdx::viewer::IDOK, [&answer](QDialog& setup) {
        // Both act on the selected rows.
        FindControl<QPushButton>(&setup, TrvaGraphSetupLogic::IDC_SELECT_ALL)->click();
        answer(kdx::viewer::IDCANCEL);
        FindControl<QPushButton>(&setup, TrvaGraphSetupLogic::IDC_CONVERSION)->click();
        FindControl<QPushButton>(&setup, TrvaGraphSetupLogic::IDC_LINE_STYLE)->click();
        Settle();
    });
    ASSERT_TRUE(main->OpenGraphWindow(1, FALSE, 1));
    ASSERT_NE(main->GetGraphWindow(1), nullptr);
    EXPECT_EQ(modal.Runs(), (std::vector<std::string>{"290", "291", "290", "Analog Board Setup", "1306", "286"}));
    Settle();
    walker.Walk(main);

    // A wave data file as a graph document, with the document's menus.
    WriteWaveFile(env_ / "wave.wvb", 4, 300);
    ASSERT_TRUE(main->NewGraphFrame(TRUE, (env_ / "wave.wvb").string()));
    Settle();
    walker.Walk(main);
    walker.WalkMenus(main->menuBar());

    {
        CKDXTrvaDownloadDlg download(nullptr, running->app);
        download.OnInitDialog();
        download.show();
        Settle();
        walker.Walk(&download);
    }

    walker.WalkOpenWindows();

    ExpectOnlyFrenchTexts(walker.SeenTexts());

    camtest::VirtualClockDriver clock;
    running.reset();
}

// J8 (21), J8 3K (33) and LYN (23) cameras: the new-generation 1394 cameras
// whose setup pages have French templates (the LYN General page excepted);
// the cameras of the PCI boards, whose setup pages are English only; the
// example optical-link, Ethernet and Gigabit-Ethernet cameras.
INSTANTIATE_TEST_SUITE_P(Cameras, FrenchViewer,
                         ::testing::Values("21", "33", "23", "pci_sig", "pci_rho", "pci_tau", "pci2", "pci_first",
                                           "optical", "ethernet", "gige"),
                         [](const auto& info) {
                             return FrenchViewer::IsDeviceType(info.param) ? "Type" + info.param : info.param;
                         });

// The catalogue is found beside the program in the build tree, and, after
// `cmake --install`, under share/kdx/translations of the installed tree,
// where it loads and gives the French texts.
TEST(FrenchCatalogue, IsFoundInTheBuildTreeAndInAnInstalledTree) {
    const std::filesystem::path programDir = QCoreApplication::applicationDirPath().toStdString();
    const std::filesystem::path built = FindFrenchCatalogue(programDir);
    EXPECT_EQ(built, (programDir / "translations" / kFrenchCatalogue).lexically_normal());

    kdx::test::TempFolder prefix("kdx-install");
    const std::string command = std::string("\"") + KDX_CMAKE_COMMAND + "\" --install \"" + KDX_BUILD_DIR +
                                "\" --component Translations --prefix \"" + prefix.Path().string() + "\" > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    std::filesystem::create_directories(prefix / "bin");
    const std::filesystem::path installed = FindFrenchCatalogue(prefix / "bin");
    EXPECT_EQ(installed, (prefix.Path() / "share" / "kdx" / "translations" / kFrenchCatalogue).lexically_normal());

    QTranslator translator;
    ASSERT_TRUE(translator.load(QString::fromStdString(installed.string())));
    EXPECT_EQ(translator.translate("Menu", "&I.I. Toolbar"), QStringLiteral("Barre de &I.I."));
    EXPECT_TRUE(FindFrenchCatalogue(prefix / "share" / "kdx" / "translations").empty()) << "no catalogue beside another folder";
}

}  // namespace
