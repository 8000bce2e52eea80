// The Select Device dialog offscreen, driven by control id: the entries it
// offers and the source it answers.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QPushButton>
#include <optional>
#include <string>
#include <vector>

#include "viewer/analog/graph_panels/select_device_dlg.h"
#include "viewer/shell/control_id.h"

namespace kdx::viewer {
namespace {

// Checks the dialog as a user meets it: set the offered bits, fill the list, pick an entry, click
// a button found by id, then compare the result code and the stored source. The dialogs are not
// run modally; a click reaches accept or reject directly, so the result can be read straight after
// it.
std::vector<std::string> Entries(const QComboBox& list) {
    std::vector<std::string> texts;
    for (int i = 0; i < list.count(); ++i) texts.push_back(list.itemText(i).toStdString());
    return texts;
}

TEST(SelectDeviceDlg, OffersTheAvailableSourcesAndAnswersTheChosenOne) {
    struct Case {
        std::optional<int> mainFrame;
        int offered;
        std::vector<std::string> entries;
        int choose;  // index picked before OK, -1 keeps the first
        int answer;
    };
    // Sources are bits: 1 is TRVA, 2 Interface, 4 CONTEC. In the second row the offered 0 falls
    // back to the main frame's 1 | 4, and picking index 1 answers 4.
    const Case cases[] = {
        {1, 0, {"TRVA"}, -1, 1},
        {1 | 4, 0, {"TRVA", "CONTEC"}, 1, 4},
        {7, 0, {"TRVA", "Interface", "CONTEC"}, 1, 2},
        {7, 2 | 4, {"Interface", "CONTEC"}, -1, 2},  // the caller's bits win
        {0, 0, {}, -1, -1},
        {std::nullopt, 7, {}, -1, -1},  // no main frame: nothing offered
    };
    for (const Case& c : cases) {
        // Labels a failure with both masks in one number: main frame 7 with offered 6 prints 76.
        SCOPED_TRACE(c.offered + 10 * c.mainFrame.value_or(-1));
        CKDXSelectDeviceDlg dialog(nullptr, c.mainFrame);
        dialog.offeredSources = c.offered;
        dialog.OnInitDialog();
        auto* list = FindControl<QComboBox>(&dialog, CKDXSelectDeviceDlg::IDC_DEVICE_LIST);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(Entries(*list), c.entries);
        EXPECT_EQ(list->currentIndex(), c.entries.empty() ? -1 : 0);
        if (c.choose >= 0) list->setCurrentIndex(c.choose);
        FindControl<QPushButton>(&dialog, 1)->click();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(dialog.selectedSource, c.answer);
    }
}

TEST(SelectDeviceDlg, CancelLeavesTheAnswerAlone) {
    // The mask 5 offers two entries, so index 1 is a real selection that Cancel then has to
    // ignore.
    CKDXSelectDeviceDlg dialog(nullptr, 5);
    dialog.OnInitDialog();
    FindControl<QComboBox>(&dialog, CKDXSelectDeviceDlg::IDC_DEVICE_LIST)->setCurrentIndex(1);
    FindControl<QPushButton>(&dialog, 2)->click();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    // Still the initial 0, because only accept writes the answer.
    EXPECT_EQ(dialog.selectedSource, 0);
    EXPECT_EQ(dialog.windowTitle(), "Select Device");
    EXPECT_EQ(dialog.objectName(), "294");
}

}  // namespace
}  // namespace kdx::viewer
