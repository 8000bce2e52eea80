// The Qt forms of the folder picker and of the open and save forms made from
// it. All rules live in FolderDialogModel; the form shows the model and
// hands it the keys of the path box. Controls carry their ids as names.
#pragma once

#include <QDialog>

#include "viewer/shell/file_dialog_service.h"
#include "viewer/shell/folder_dialogs.h"

class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace kdx::viewer {

class CDirDialog : public QDialog {
    Q_OBJECT
public:
    // `form` Folder: the picker ("Select Folder"); Open: the open form;
    // Save: the picker with the title box, the title starting as `title`.
    CDirDialog(FolderDialogModel::Form form, const std::string& initialFolder, const std::string& filter,
               MessageBoxService& boxes, const std::string& title = {}, QWidget* parent = nullptr);

    FolderDialogModel& Model() { return model_; }
    // The chosen folder, ending in '/'.
    std::string GetFolderPath() const { return model_.GetFolderPath(); }
    // The save form's title as typed, whether the form ended with Save or Cancel.
    std::string GetTitle() const { return model_.GetTitle(); }
    // The open form's chosen files.
    std::vector<std::string> GetPathNames() const { return model_.GetPathNames(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void done(int result) override;

private:
    void ShowModel();
    void OnSelect();
    void OnOpen();
    // The open form's name box shows the files selected in the list.
    void FillFileName();

    FolderDialogModel model_;
    QComboBox* lookIn_ = nullptr;
    QListWidget* list_ = nullptr;
    QLineEdit* pathBox_ = nullptr;
    QLineEdit* fileName_ = nullptr;
    QLineEdit* titleBox_ = nullptr;
    QComboBox* fileTypes_ = nullptr;
    QPushButton* select_ = nullptr;
};

// The viewer's file choosers: the open form, for a file to open or a name
// to save under (the default extension added to a name without one).
class QtFileDialogs : public FileDialogService {
public:
    QtFileDialogs(MessageBoxService& boxes, QWidget* parent = nullptr) : boxes_(boxes), parent_(parent) {}
    std::optional<std::string> Choose(const FileDialogRequest& request) override;
    std::optional<std::vector<std::string>> ChooseFiles(const FileDialogRequest& request) override;

private:
    MessageBoxService& boxes_;
    QWidget* parent_;
};

}  // namespace kdx::viewer
