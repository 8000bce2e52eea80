// The Caption Editor (template 190): the user's list of reusable captions,
// kept in CaptionList.dat in the program's folder, and one caption per
// camera that the caller hands in and reads back. Captions move between
// the list and the cameras with the arrow buttons. Controls carry their ids
// as objectName.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <QDialog>

#include "viewer/shell/caption_list_file.h"

class QLineEdit;
class QListWidget;
class QPushButton;

namespace kdx::viewer {

class DataListView;
class MessageBoxService;

class CKDXCaptionEditorDlg : public QDialog {
    Q_OBJECT
public:
    // The application's camera count and program folder, and where the
    // "forbidden characters" message goes.
    CKDXCaptionEditorDlg(int cameraCount, std::string appDirectory, MessageBoxService& boxes,
                         QWidget* parent = nullptr);

    // Replaces the camera captions with the first count strings (none for
    // count <= 0); call before the dialog is run. Gives 1.
    int SetCaptions(const std::vector<std::string>& captions, int count);
    // Empties `out` and appends the first count camera captions. Gives 1.
    int GetCaptions(std::vector<std::string>* out, int count) const;

    // The list's entries in their current order.
    std::vector<CaptionEntry> ListEntries() const;

    // OK writes the list back and closes; Enter in an edit does neither.
    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Initialise();
    void OnCaptionEdited(const QString& text);
    void OnCameraCaptionEdited(const QString& text);
    void OnAdd();
    void OnSet();
    void OnDelete();
    void OnItemChanged();
    void OnEndLabelEdit(int row, const std::optional<QString>& text);
    void OnColumnClick(int column);
    void OnCameraSelected(int row);
    void UpdateAddSet();
    bool RefuseForbidden(const QString& text);
    int SelectionMark() const;

    int cameraCount_;
    std::string appDirectory_;
    MessageBoxService& boxes_;
    bool initialised_ = false;
    std::vector<std::string> cameraCaptions_;
    QString lastCaption_;
    QString lastCameraCaption_;
    QListWidget* cameras_;
    QLineEdit* cameraCaption_;
    DataListView* list_;
    QLineEdit* caption_;
    QPushButton* add_;
    QPushButton* set_;
    QPushButton* delete_;
    QPushButton* ok_;
};

}  // namespace kdx::viewer
