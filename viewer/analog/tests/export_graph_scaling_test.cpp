// The exports in the running viewer take the Y-unit conversion of the Graph
// Window that plots the data they write: a viewer window of a recording
// with TRVA data and two analog boards' wave data, Graph Windows opened on
// it and set up through their setup dialog, and the CSV sheets the export
// commands write, read back.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTableWidget>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "camera_control/files/cih.h"
#include "viewer/analog/export_adboard_dlg.h"
#include "viewer/analog/export_commands.h"
#include "viewer/analog/export_trva_dlg.h"
#include "viewer/analog/graph_window.h"
#include "viewer/analog/tests/trva_test_recording.h"
#include "viewer/analog/trva_graph_setup_dlg_logic.h"
#include "viewer/shell/control_id.h"
#include "viewer/shell/file_dialog_service.h"
#include "viewer/shell/tests/app_test_support.h"
#include "viewer/shell/tests/scripted_app.h"

namespace kdx::viewer {
namespace {

using S = TrvaGraphSetupLogic;
constexpr int kFrames = 30;
constexpr int kGraphTrva = 1;
constexpr int kGraphContec = 4;

std::string ScalingFileText(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The cells of the first line of `sheet` that starts with `start`.
std::vector<std::string> Cells(const std::string& sheet, const std::string& start) {
    const size_t at = sheet.find("\r\n" + start);
    if (at == std::string::npos) return {};
    const std::string line = sheet.substr(at + 2, sheet.find("\r\n", at + 2) - at - 2);
    std::vector<std::string> cells;
    std::stringstream in(line);
    for (std::string cell; std::getline(in, cell, ',');) cells.push_back(cell);
    return cells;
}

double Number(const std::vector<std::string>& cells, size_t i) {
    return i < cells.size() ? std::stod(cells[i]) : -12345.0;
}

void Type(QDialog& d, int id, const std::string& text) {
    auto* edit = FindControl<QLineEdit>(&d, id);
    edit->setText(QString::fromStdString(text));
    emit edit->textEdited(edit->text());
    emit edit->editingFinished();
}

// The user's way to a conversion: the setup dialog's rows `rows` get user
// unit 1 `unit` with `slope` and `intercept`, then OK.
void ScriptSetup(kdx::test::ScriptedApp& running, std::vector<int> rows, std::string unit, double slope,
                 double intercept) {
    auto runner = running.runner;
    running.runner->Then([=](QDialog& d) {
        auto* list = FindControl<QTableWidget>(&d, S::IDC_LIST);
        list->clearSelection();
        for (int r : rows)
            list->selectionModel()->select(list->model()->index(r, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
        runner->Then([=](QDialog& c) {
            FindControl<QComboBox>(&c, UnitConvertLogic::IDC_UNIT)->setCurrentIndex(2);
            Type(c, UnitConvertLogic::IDC_TEXT, unit);
            Type(c, UnitConvertLogic::IDC_SLOPE, std::to_string(slope));
            Type(c, UnitConvertLogic::IDC_INTERCEPT, std::to_string(intercept));
            FindControl<QPushButton>(&c, IDOK)->click();
            return IDOK;
        });
        FindControl<QPushButton>(&d, S::IDC_CONVERSION)->click();
        FindControl<QPushButton>(&d, IDOK)->click();
        return IDOK;
    });
}

class ExportGraphScaling : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(running_.started);
        main_ = running_.frame;
        main_->resize(1000, 800);
        running_.app.SetFileDialogs(dialogs_);
        // A recording with TRVA data and two CONTEC boards of two channels
        // each, ten samples a frame: board b's first channel holds b x t,
        // its second -t, at sample t.
        const std::filesystem::path dir = env_ / "rec";
        ASSERT_TRUE(SaveTrvaRecording(dir, kFrames));
        CAMERAINFOHEADER h;
        ASSERT_EQ(CihFileLoad((dir / "rec.cih").c_str(), &h), 1);
        h.analogBoardMode = CIH_ANALOG_AD12_16U;
        std::strcpy(h.analogBoardFile, "rec.wvd");
        h.analogBoardNum = 2;
        ASSERT_EQ(CihFileSave((dir / "rec.cih").c_str(), &h), 1);
        for (int board = 1; board <= 2; ++board)
            ASSERT_TRUE(WriteTestBoard((dir / "rec").string(), board, static_cast<float>(h.recordRate) * 10.0f,
                                       kFrames * 10, [board](int t, int c) {
                                           return static_cast<float>(c == 0 ? board * t : -t);
                                       }));
        dialogs_->Answer((dir / "rec.cih").string());
        ASSERT_TRUE(main_->Router().Execute(cmd::kViewerOpen));
        QCoreApplication::processEvents();
        ASSERT_EQ(main_->GetViewerCount(), 1);
    }

    // File > Export > TRVA data of viewer 1 as a Type A sheet.
    std::string ExportTrva(const std::string& name) {
        dialogs_->Answer((env_ / name).string());
        running_.runner->Then([](QDialog& shown) {
            FindControl<QPushButton>(&shown, CKDXExportTrvaDlg::IDC_EXPORT)->click();
            FindControl<QPushButton>(&shown, 1)->click();
            return IDOK;
        });
        EXPECT_TRUE(main_->Router().Execute(cmd::kExportTrva));
        return ScalingFileText(env_ / name);
    }
    // File > Export > Wave data of board `board` (0-based) of viewer 1.
    std::string ExportWave(int board, const std::string& name) {
        dialogs_->Answer((env_ / name).string());
        running_.runner->Then([board](QDialog& shown) {
            FindControl<QListWidget>(&shown, CKDXExportAdBoardDlg::IDC_BOARD_LIST)->setCurrentRow(board);
            FindControl<QPushButton>(&shown, CKDXExportAdBoardDlg::IDC_EXPORT)->click();
            FindControl<QPushButton>(&shown, 1)->click();
            return IDOK;
        });
        EXPECT_TRUE(main_->Router().Execute(cmd::kExportWave));
        return ScalingFileText(env_ / name);
    }
    // Opens a Graph Window of `source` kind on viewer 1 with a conversion.
    GraphWindowDlg* OpenGraph(int source, std::vector<int> rows, const std::string& unit, double slope,
                              double intercept) {
        main_->graphSource = source;
        ScriptSetup(running_, std::move(rows), unit, slope, intercept);
        EXPECT_TRUE(main_->OpenGraphWindow(source, FALSE, 1));
        for (int n = 64; n >= 1; --n)
            if (auto* w = dynamic_cast<GraphWindowDlg*>(main_->GetGraphWindow(n))) return w;
        return nullptr;
    }
    // Brings the window in front of the other Graph Windows, then the
    // viewer window in front of all (the export commands act on the active
    // viewer window). Events still queued from a closed dialog are handled
    // first: they would deactivate the windows again.
    void Raise(GraphWindowDlg* window) {
        const auto frameOf = [this](QWidget* inner) -> QMdiSubWindow* {
            for (QMdiSubWindow* sub : main_->MdiArea()->subWindowList())
                if (sub->isAncestorOf(inner)) return sub;
            return nullptr;
        };
        QCoreApplication::processEvents();
        main_->MdiArea()->setActiveSubWindow(frameOf(window));
        main_->MdiArea()->setActiveSubWindow(frameOf(main_->GetViewerFrame(1)->Widget()));
        ASSERT_NE(main_->GetActiveViewerFrame(), nullptr);
    }

    kdx::test::AppEnvironment env_;
    kdx::test::ScriptedApp running_;
    CMainFrame* main_ = nullptr;
    std::shared_ptr<ScriptedFileDialogs> dialogs_ = std::make_shared<ScriptedFileDialogs>();
};

// TRVA sheet Type A: DataNo, FrameNo, SampleNo, digital, A, B, C, D. Inner
// frame 4, sample 3 holds A = 4 / 4 + 3 / 100.
constexpr double kRawA = 1.03;
std::vector<std::string> TrvaRow(const std::string& sheet) { return Cells(sheet, "43,5,3,"); }

TEST_F(ExportGraphScaling, TrvaExportTakesTheConversionOfTheViewersTrvaGraph) {
    // Without a Graph Window the values go out as recorded.
    const std::string plain = ExportTrva("plain.csv");
    ASSERT_FALSE(plain.empty());
    EXPECT_NEAR(Number(TrvaRow(plain), 4), kRawA, 1e-6) << plain.substr(0, 600);
    EXPECT_EQ(Cells(plain, "#Sloap")[4], "1.000000");

    // A TRVA Graph Window converting every channel to kPa = 2.5 x V - 1,
    // behind a board Graph Window of the same viewer that converts too.
    GraphWindowDlg* trva = OpenGraph(kGraphTrva, {0, 1, 2, 3}, "kPa", 2.5, -1.0);
    ASSERT_NE(trva, nullptr);
    ASSERT_FLOAT_EQ(trva->Logic().GetSeries(0)->GetSlope(0), 2.5f);
    ASSERT_EQ(trva->GetUserYUnit(), "kPa");
    GraphWindowDlg* board = OpenGraph(kGraphContec, {0, 1, 2, 3}, "mm", 10.0, 0.0);
    ASSERT_NE(board, nullptr);
    ASSERT_NE(board, trva);
    Raise(board);

    const std::string scaled = ExportTrva("scaled.csv");
    const std::vector<std::string> row = TrvaRow(scaled);
    EXPECT_NEAR(Number(row, 4), 2.5 * kRawA - 1.0, 1e-5) << scaled.substr(0, 600);
    EXPECT_NEAR(Number(row, 5), 2.5 * -kRawA - 1.0, 1e-5);
    const std::vector<std::string> slopes = Cells(scaled, "#Sloap");
    ASSERT_GE(slopes.size(), 5u);
    EXPECT_EQ(slopes[4], "2.500000");
    EXPECT_EQ(Cells(scaled, "#Interval")[4], "-1.000000");
    EXPECT_EQ(running_.boxes->Boxes().back().text, "File save completed.   ");
}

TEST_F(ExportGraphScaling, WaveExportTakesTheConversionOfTheExportedBoardsSeries) {
    // Wave CSV Type A: DataNo, FrameNo, SampleNo, then the channels; sample
    // 43 (frame 5, sample 3) holds b x 43 and -43.
    const auto row = [](const std::string& sheet) { return Cells(sheet, "43,5,3,"); };
    const std::string plain = ExportWave(1, "plain.csv");
    EXPECT_NEAR(Number(row(plain), 3), 86.0, 1e-6) << plain.substr(0, 600);
    EXPECT_NEAR(Number(row(plain), 4), -43.0, 1e-6);

    // Board 2's first channel in mm = 10 x V + 3; a TRVA window of the same
    // viewer in front of it lends nothing to a board's export.
    GraphWindowDlg* board = OpenGraph(kGraphContec, {2}, "mm", 10.0, 3.0);
    ASSERT_NE(board, nullptr);
    ASSERT_EQ(board->Logic().SeriesCount(), 2);
    GraphWindowDlg* trva = OpenGraph(kGraphTrva, {0, 1, 2, 3}, "kPa", 2.5, -1.0);
    ASSERT_NE(trva, nullptr);
    Raise(trva);

    const std::string second = ExportWave(1, "second.csv");
    EXPECT_NEAR(Number(row(second), 3), 10.0 * 86.0 + 3.0, 1e-3) << second.substr(0, 600);
    EXPECT_NEAR(Number(row(second), 4), -43.0, 1e-6);
    EXPECT_EQ(Cells(second, "#Sloap")[3], "10.000000");
    // Board 1 keeps its own (unit) conversion.
    const std::string first = ExportWave(0, "first.csv");
    EXPECT_NEAR(Number(row(first), 3), 43.0, 1e-6) << first.substr(0, 600);
    EXPECT_EQ(Cells(first, "#Sloap")[3], "1.000000");

    // With the Graph Windows closed the export is unconverted again.
    main_->CloseGraphWindows(FALSE, 0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(main_->HasGraphWindows());
    const std::string again = ExportWave(1, "again.csv");
    EXPECT_NEAR(Number(row(again), 3), 86.0, 1e-6);
}

TEST_F(ExportGraphScaling, TheFrontmostOfTwoWindowsOnTheViewerLends) {
    GraphWindowDlg* two = OpenGraph(kGraphTrva, {0, 1, 2, 3}, "x2", 2.0, 0.0);
    GraphWindowDlg* three = OpenGraph(kGraphTrva, {0, 1, 2, 3}, "x3", 3.0, 0.0);
    ASSERT_NE(two, nullptr);
    ASSERT_NE(three, nullptr);
    ASSERT_NE(two, three);
    Raise(two);
    EXPECT_NEAR(Number(TrvaRow(ExportTrva("two.csv")), 4), 2.0 * kRawA, 1e-5);
    Raise(three);
    EXPECT_NEAR(Number(TrvaRow(ExportTrva("three.csv")), 4), 3.0 * kRawA, 1e-5);
}

}  // namespace
}  // namespace kdx::viewer
