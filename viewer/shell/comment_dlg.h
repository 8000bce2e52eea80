// The Comment dialog (template 282): edits the comment text of the
// recording header of the active viewer's recording, of the camera shown in
// the camera window, or of every camera when the camera window shows them
// all. Controls carry their ids as objectName: combo 1406 (entries), edit
// 1397 (the comment, at most 255 characters).
#pragma once

#include <string>
#include <vector>

#include <QDialog>

class CZvcData;
class QPlainTextEdit;

namespace kdx::viewer {

class DataComboBox;

// Comments are kept to 255 characters.
constexpr int kMaxCommentLength = 255;
// At most this many entries (cameras) are listed.
constexpr int kMaxCommentEntries = 64;

struct CommentTarget {
    std::string name;               // " Viewer No.001", " Camera No. 001"
    CZvcData* recording = nullptr;  // whose header comment is edited
    int camera = 0;                 // camera number (item data), 0 for a viewer
};

class CKDXCommentDlg : public QDialog {
    Q_OBJECT
public:
    // The entries to edit; without any the dialog has nothing to show and
    // IsReady is false (its initialisation fails).
    CKDXCommentDlg(std::vector<CommentTarget> targets, QWidget* parent = nullptr);
    bool IsReady() const { return !targets_.empty(); }
    // The text an entry holds now.
    std::string EntryText(int index) const;

    // OK writes every entry back to its recording.
    void accept() override;

private:
    void OnSelect(int index);
    void OnEdit();

    std::vector<CommentTarget> targets_;
    std::vector<std::string> texts_;
    DataComboBox* combo_;
    QPlainTextEdit* edit_;
};

}  // namespace kdx::viewer
