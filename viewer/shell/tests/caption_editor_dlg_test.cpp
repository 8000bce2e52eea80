// The Caption Editor driven by control id, headless, over a real
// CaptionList.dat in a temporary program folder.
#include <gtest/gtest.h>

#include <fstream>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QHeaderView>

#include "tests/support/temp_folder.h"
#include "viewer/shell/caption_editor_dlg.h"
#include "viewer/shell/kit_list_view.h"
#include "viewer/shell/ui_services.h"

namespace {

using kdx::viewer::CaptionEntry;
using kdx::viewer::CKDXCaptionEditorDlg;
using kdx::viewer::DataListView;

// A key press; the in-place edit ends on the next turn of the event loop.
void Key(QWidget* target, Qt::Key key) {
    // sendEvent delivers the press at once, inside this call, so the queued work it leaves behind
    // is what the next two lines have to run.
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &press);
    QCoreApplication::processEvents();
    // processEvents does not carry out deleteLater when no event loop is running, so the deletions
    // are flushed by hand. Afterwards an editor passed as target may be gone and must not be used
    // again.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

class CaptionEditor : public ::testing::Test {
protected:
    // Binary mode keeps the line ends exactly as the test wrote them. The temporary stream closes
    // at the end of the statement, so the file is complete before a dialog reads it.
    void WriteList(const std::string& text) { std::ofstream(folder_ / "CaptionList.dat", std::ios::binary) << text; }
    std::string ListFile() const {
        std::ifstream file(folder_ / "CaptionList.dat", std::ios::binary);
        // The empty second iterator marks the end of the stream. A file that could not be opened
        // gives an empty string, not a failure.
        return std::string(std::istreambuf_iterator<char>(file), {});
    }
    // The dialog as its callers run it: captions handed in, then shown.
    std::unique_ptr<CKDXCaptionEditorDlg> Open(int cameras, const std::vector<std::string>& captions = {}) {
        // The dialog reports through boxes_, which the tests read afterwards. The fixture owns
        // both boxes_ and the folder, so they outlive a dialog held by a test body.
        auto dialog = std::make_unique<CKDXCaptionEditorDlg>(cameras, folder_.Path().string(), boxes_);
        dialog->SetCaptions(captions, static_cast<int>(captions.size()));
        dialog->show();
        return dialog;
    }
    template <class W>
    static W* Control(QWidget& dialog, int id) {
        // A control is found by its decimal id as object name and by its type, so asking for the
        // wrong widget class gives null too. The expectation does not stop the test, and a caller
        // would then dereference that null.
        W* control = dialog.findChild<W*>(QString::number(id));
        EXPECT_NE(control, nullptr) << id;
        return control;
    }

    kdx::test::TempFolder folder_;
    kdx::viewer::ScriptedMessageBox boxes_;
};

TEST_F(CaptionEditor, ListsTheFileAndAddsTheFirstFreeId) {
    // The IDs skip 03, so the first free ID differs both from the row count and from the last ID
    // plus one.
    WriteList("CaptionList\t3\n01\tRun A\n02\tRun B\n04\tRun D\n");
    auto dialog = Open(0);
    auto* list = Control<DataListView>(*dialog, 1109);
    ASSERT_EQ(list->GetItemCount(), 3);
    EXPECT_EQ(list->GetItemText(2, 0), "04");
    // The item data is the entry's zero-based position in the file, not its ID: the third entry,
    // "04", carries 2.
    EXPECT_EQ(list->GetItemData(2), 2);
    // The first item is selected and shown in the caption edit.
    EXPECT_EQ(Control<QLineEdit>(*dialog, 1112)->text(), "Run A");
    // Without cameras the camera side is off.
    for (int id : {1116, 1111, 1158, 1066, 1067}) EXPECT_FALSE(Control<QWidget>(*dialog, id)->isEnabled()) << id;

    auto* caption = Control<QLineEdit>(*dialog, 1112);
    auto* add = Control<QPushButton>(*dialog, 1063);
    caption->setText("Run C");
    ASSERT_TRUE(add->isEnabled());
    add->click();
    ASSERT_EQ(list->GetItemCount(), 4);
    // The new item goes to the end although its ID fills the gap between 02 and 04.
    EXPECT_EQ(list->GetItemText(3, 0), "03");
    EXPECT_EQ(list->GetItemText(3, 1), "Run C");
    EXPECT_EQ(list->GetSelectedRow(), 3);
    // Its ID is open for editing; Escape keeps "03".
    ASSERT_NE(list->LabelEditor(), nullptr);
    Key(list->LabelEditor(), Qt::Key_Escape);
    EXPECT_EQ(list->GetItemText(3, 0), "03");

    // OK writes the list in its order.
    Control<QPushButton>(*dialog, kdx::viewer::IDOK)->click();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    // The count in the header is written anew as 4, and 03 stays behind 04 because nothing sorts
    // the list on saving.
    EXPECT_EQ(ListFile(), "CaptionList\t4\n01\tRun A\n02\tRun B\n04\tRun D\n03\tRun C\n");
}

TEST_F(CaptionEditor, RenamingAnIdInPlace) {
    WriteList("CaptionList\t2\n01\tRun A\n02\tRun B\n");
    auto dialog = Open(0);
    auto* list = Control<DataListView>(*dialog, 1109);
    struct Case {
        const char* typed;
        const char* id;
    };
    // Blanks, empty and a tab keep the ID; anything else replaces it.
    const Case cases[] = {{"   ", "01"}, {"", "01"}, {"A\tB", "01"}, {"X1", "X1"}};
    // The cases share one row and run in order. The three that keep "01" have to come before "X1",
    // which changes the ID for good.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        ASSERT_TRUE(list->SelectRow(0));
        // The signal is emitted directly in place of a mouse double click; column 0 is the ID.
        emit list->itemDoubleClicked(list->topLevelItem(0), 0);
        // The editor is fetched again in each round, since Key ends the edit and flushes its
        // deletion.
        auto* editor = qobject_cast<QLineEdit*>(list->LabelEditor());
        ASSERT_NE(editor, nullptr);
        editor->setText(QString::fromLatin1(c.typed));
        Key(editor, Qt::Key_Return);
        EXPECT_EQ(list->GetItemText(0, 0), c.id);
    }
}

TEST_F(CaptionEditor, ForbiddenCharactersAreRefusedOnceAndEnterClosesNothing) {
    WriteList("CaptionList\t1\n01\tRun A\n");
    auto dialog = Open(2, {"left", "right"});
    auto* caption = Control<QLineEdit>(*dialog, 1112);
    auto* cameraCaption = Control<QLineEdit>(*dialog, 1158);
    // Row 1 is camera 2: rows count from 0, camera numbers from 1, padded to three digits.
    EXPECT_EQ(Control<QListWidget>(*dialog, 1111)->item(1)->text(), " Camera No. 002");
    EXPECT_EQ(cameraCaption->text(), "left");

    for (QLineEdit* edit : {caption, cameraCaption}) {
        SCOPED_TRACE(edit->objectName().toStdString());
        // The text before the change is "Run A" in the first round and "left" in the second, so
        // "Run A?" has to fall back to "Run A".
        const QString before = edit->text();
        const size_t shown = boxes_.Boxes().size();
        edit->setText(before + "?");
        EXPECT_EQ(edit->text(), before);
        // Exactly one box may appear. Putting the old text back changes the edit a second time,
        // and that change must not raise another message.
        ASSERT_EQ(boxes_.Boxes().size(), shown + 1);
        EXPECT_EQ(boxes_.Boxes().back().text,
                  "A caption can't contain any of the following characters:\n       \\/:*?\"<>|");
        EXPECT_EQ(boxes_.Boxes().back().style & kdx::viewer::MB_ICONMASK, kdx::viewer::MB_ICONERROR);
    }
    std::vector<std::string> captions;
    // The refused "left?" must not have reached the stored captions either, although the edit had
    // held it for a moment.
    dialog->GetCaptions(&captions, 2);
    EXPECT_EQ(captions, std::vector<std::string>({"left", "right"}));

    // Enter in the caption edit neither closes nor adds.
    caption->setText("Run Z");
    // Key also runs the event loop, so a close or an add queued by the press would have happened
    // before the checks below.
    Key(caption, Qt::Key_Return);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(Control<DataListView>(*dialog, 1109)->GetItemCount(), 1);
}

TEST_F(CaptionEditor, ArrowsMoveCaptionsBetweenListAndCameras) {
    WriteList("CaptionList\t1\n01\tRun A\n");
    auto dialog = Open(3, {"one"});
    auto* cameras = Control<QListWidget>(*dialog, 1111);
    auto* cameraCaption = Control<QLineEdit>(*dialog, 1158);
    // Camera 3 had no caption handed in: it starts empty.
    cameras->setCurrentRow(2);
    EXPECT_EQ(cameraCaption->text(), "");
    // The list side still shows its first item, "Run A", so that is the caption camera 3 receives.
    Control<QPushButton>(*dialog, 1067)->click();  // <===
    EXPECT_EQ(cameraCaption->text(), "Run A");
    // Moving to another camera must not lose what camera 3 was just given; GetCaptions checks that
    // further down.
    cameras->setCurrentRow(0);
    EXPECT_EQ(cameraCaption->text(), "one");
    Control<QPushButton>(*dialog, 1066)->click();  // ===>
    EXPECT_EQ(Control<QLineEdit>(*dialog, 1112)->text(), "one");
    // The old content of the vector has to be replaced, not added to, and a count of 99 is cut to
    // the 3 cameras the dialog was opened with.
    std::vector<std::string> captions{"stale"};
    dialog->GetCaptions(&captions, 99);
    EXPECT_EQ(captions, std::vector<std::string>({"one", "", "Run A"}));

    // Set and Delete act on the selected item.
    Control<QPushButton>(*dialog, 1065)->click();
    auto* list = Control<DataListView>(*dialog, 1109);
    EXPECT_EQ(list->GetItemText(0, 1), "one");
    // Deleting the last item leaves nothing selected, so the caption edit empties and the Delete
    // button goes off.
    Control<QPushButton>(*dialog, 1064)->click();
    EXPECT_EQ(list->GetItemCount(), 0);
    EXPECT_EQ(Control<QLineEdit>(*dialog, 1112)->text(), "");
    EXPECT_FALSE(Control<QPushButton>(*dialog, 1064)->isEnabled());
}

TEST_F(CaptionEditor, HeaderClicksSortAndTheDirectionOutlivesTheDialog) {
    // The capital G tells the two ways of sorting apart: ignoring case gives alpha, beta, Gamma,
    // while plain byte order would put Gamma first.
    WriteList("CaptionList\t3\n02\tbeta\n01\tGamma\n03\talpha\n");
    {
        // This block ends the first dialog's life before the second is made, so the direction
        // can't be carried over by the dialog object itself.
        auto dialog = Open(0);
        auto* list = Control<DataListView>(*dialog, 1109);
        emit list->header()->sectionClicked(1);
        EXPECT_EQ(list->GetItemText(0, 1), "alpha");
        EXPECT_EQ(list->GetItemText(2, 1), "Gamma");
    }
    auto dialog = Open(0);
    auto* list = Control<DataListView>(*dialog, 1109);
    // The same column in a new dialog: the direction reverses.
    emit list->header()->sectionClicked(1);
    EXPECT_EQ(list->GetItemText(0, 1), "Gamma");
    // Changing to another column starts ascending again, whatever direction the last one had.
    emit list->header()->sectionClicked(0);
    EXPECT_EQ(list->GetItemText(0, 0), "01");
}

}  // namespace
