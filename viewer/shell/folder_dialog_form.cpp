/*
 * Shows a FolderDialogModel in Qt widgets and turns clicks and keys into calls on it. After a
 * change in the model ShowModel fills the widgets again, while eventFilter carries the path box's
 * text and selection into the model before a key is applied. The open form has fileName_ and ends
 * through OnOpen; the other two have pathBox_ and end through OnSelect, and the box a form lacks
 * stays null. QtFileDialogs runs the open form modally and adds the default extension and the
 * question about replacing a file.
 */
#include "viewer/shell/folder_dialog_form.h"

#include <filesystem>

#include <QComboBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "viewer/shell/control_id.h"
#include "viewer/shell/ui_labels.h"
#include "viewer/shell/ui_services.h"

namespace kdx::viewer {
namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

constexpr int kIdOk = 1;
constexpr int kIdCancel = 2;
// Marks the list's folder entries (a file may look like a folder's name).
constexpr int kIsFolderRole = Qt::UserRole + 1;

}  // namespace

CDirDialog::CDirDialog(FolderDialogModel::Form form, const std::string& initialFolder, const std::string& filter,
                       MessageBoxService& boxes, const std::string& title, QWidget* parent)
    : QDialog(parent), model_(form, initialFolder, filter, boxes) {
    // The title given is the text of the save form's title box; the window's caption comes from
    // the kind of form instead.
    model_.SetTitle(title);
    setWindowTitle(Q(model_.Title()));
    auto* grid = new QGridLayout(this);
    int row = 0;
    if (form == FolderDialogModel::Form::Save) {
        grid->addWidget(new QLabel("Title:", this), row, 0);
        titleBox_ = SetControlId(new QLineEdit(Q(title), this), kIdSaveTitleBox);
        grid->addWidget(titleBox_, row++, 1, 1, 2);
    }
    grid->addWidget(new QLabel("Look in:", this), row, 0);
    lookIn_ = SetControlId(new QComboBox(this), kIdLookInCombo);
    grid->addWidget(lookIn_, row++, 1, 1, 2);
    list_ = SetControlId(new QListWidget(this), kIdFolderList);
    grid->addWidget(list_, row++, 0, 1, 3);

    const bool open = form == FolderDialogModel::Form::Open;
    auto* cancel = new QPushButton(this);
    if (open) {
        list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
        grid->addWidget(new QLabel("File name:", this), row, 0);
        fileName_ = SetControlId(new QLineEdit(this), kIdFileNameBox);
        grid->addWidget(fileName_, row, 1);
        select_ = SetControlId(new QPushButton("OK", this), kIdOk);
        SetControlId(cancel, kIdCancel);
    } else {
        grid->addWidget(new QLabel(form == FolderDialogModel::Form::Save ? "Path:" : "Folder:", this), row, 0);
        pathBox_ = SetControlId(new QLineEdit(this), kIdFolderPathBox);
        // The filter sees each key before the line edit does, so the model can edit and complete
        // the path itself.
        pathBox_->installEventFilter(this);
        grid->addWidget(pathBox_, row, 1);
        select_ = SetControlId(new QPushButton(form == FolderDialogModel::Form::Save ? "Save" : "Select", this),
                               kIdFolderSelect);
        SetControlId(cancel, kIdFolderCancel);
    }
    cancel->setText(UiLabel(UI_CANCEL));
    // Enter in another box presses this button. In the path box eventFilter takes Enter first, so
    // there it shows the folder and leaves the dialog open.
    select_->setDefault(true);
    grid->addWidget(select_, row++, 2);
    grid->addWidget(new QLabel("Files of type:", this), row, 0);
    fileTypes_ = SetControlId(new QComboBox(this), kIdFileTypeCombo);
    // Entries go in by the model's order, so the combo's index can be handed to SetFileType as it
    // is.
    for (const FileTypeFilter& type : model_.FileTypes()) fileTypes_->addItem(Q(type.text));
    grid->addWidget(fileTypes_, row, 1);
    grid->addWidget(cancel, row, 2);

    // `open` is captured by value because the constructor's local is gone when the button is
    // clicked.
    connect(select_, &QPushButton::clicked, this, [this, open] { open ? OnOpen() : OnSelect(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(list_, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        // A folder is opened; a file in the open form is chosen at once.
        if (item->data(kIsFolderRole).toBool()) {
            // The list is filled anew once the view has done with the
            // click that is still going on over the item.
            const std::string folder = item->text().toStdString();
            // The folder's name is copied, as ShowModel deletes the item. With `this` as the
            // context, Qt drops the queued call if the dialog is destroyed first.
            QMetaObject::invokeMethod(
                this, [this, folder] { if (model_.ChangeFolder(folder)) ShowModel(); }, Qt::QueuedConnection);
        } else if (fileName_) {
            fileName_->setText(item->text());
            OnOpen();
        }
    });
    if (open)
        connect(list_, &QListWidget::itemSelectionChanged, this, [this] { FillFileName(); });
    // `activated` comes only from the user's choice, so ShowModel can clear and fill this combo
    // without setting off another folder change.
    connect(lookIn_, &QComboBox::activated, this, [this](int index) {
        if (model_.ChangeFolder(lookIn_->itemText(index).toStdString())) ShowModel();
    });
    connect(fileTypes_, &QComboBox::activated, this, [this](int index) {
        model_.SetFileType(static_cast<size_t>(index));
        ShowModel();
    });
    // Comes last because ShowModel uses the list, both combos and the path box.
    ShowModel();
}

void CDirDialog::ShowModel() {
    // "Look in": the folder shown and the folders above it.
    lookIn_->clear();
    std::string folder = model_.GetFolderPath();
    // `at` is the length of the path up to and including a slash. "/a/b/" gives 5, 3 and 1, so the
    // entries are "/a/b/", "/a/" and "/".
    for (size_t at = folder.size(); at > 0; at = folder.rfind('/', at - 2) + 1) {
        lookIn_->addItem(Q(folder.substr(0, at)));
        // At the root `at - 2` would wrap to a huge number, rfind would find the last slash again
        // and the loop would not end.
        if (at == 1) break;
    }
    list_->clear();
    for (const std::string& name : model_.Folders()) {
        auto* item = new QListWidgetItem(Q(name), list_);
        item->setData(kIsFolderRole, true);
    }
    // File entries get no role value, which reads as false wherever kIsFolderRole is tested.
    if (model_.GetForm() == FolderDialogModel::Form::Open)
        for (const std::string& name : model_.Files()) list_->addItem(Q(name));
    if (pathBox_) {
        pathBox_->setText(Q(model_.PathText()));
        const auto start = static_cast<int>(model_.SelectionStart());
        const auto end = static_cast<int>(model_.SelectionEnd());
        // After a completion the selection covers the letters that were added, so the next
        // character typed replaces them.
        if (end > start)
            pathBox_->setSelection(start, end - start);
        else
            pathBox_->setCursorPosition(start);
    }
}

bool CDirDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched != pathBox_ || event->type() != QEvent::KeyPress) return QDialog::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    // The model's text follows the box's own editing (a paste, a cut).
    if (pathBox_->text().toStdString() != model_.PathText()) model_.SetPathText(pathBox_->text().toStdString());
    // SetPathText moves the model's caret to the end, so the box's own selection has to be handed
    // over after it. Without selected text selectionStart() is -1, hence the cursor position.
    const int start = pathBox_->hasSelectedText() ? pathBox_->selectionStart() : pathBox_->cursorPosition();
    const int length = pathBox_->hasSelectedText() ? static_cast<int>(pathBox_->selectedText().size()) : 0;
    model_.SetSelection(static_cast<size_t>(start), static_cast<size_t>(start + length));
    switch (key->key()) {
    case Qt::Key_Tab:
        select_->setFocus();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        model_.Enter();
        ShowModel();
        return true;
    // The model's Delete removes no character, it only shows a folder the text names. The key
    // therefore goes on to the box, whose new text the model takes over at the next key or at
    // Select.
    case Qt::Key_Delete:
        model_.Delete();
        ShowModel();
        return false;
    case Qt::Key_Backspace:
        model_.TypeChar('\b');
        ShowModel();
        return true;
    default: break;
    }
    const QString text = key->text();
    // Only a single printable ASCII character is typed through the model. An arrow, Ctrl+V or a
    // letter outside ASCII returns false and is left to the box.
    if (text.size() == 1 && text[0].isPrint() && text[0].unicode() < 0x80) {
        model_.TypeChar(static_cast<char>(text[0].unicode()));
        ShowModel();
        return true;
    }
    return false;
}

void CDirDialog::OnSelect() {
    // Text pasted with the mouse has not passed through eventFilter, so the box is read once more
    // before the checks.
    model_.SetPathText(pathBox_->text().toStdString());
    if (model_.Select() == 1) {
        accept();
        return;
    }
    ShowModel();
    pathBox_->setFocus();
}

void CDirDialog::FillFileName() {
    // The files selected, in list order; a selection of folders alone
    // leaves what was typed.
    std::vector<std::string> names;
    for (int row = 0; row < list_->count(); ++row) {
        const QListWidgetItem* item = list_->item(row);
        if (item->isSelected() && !item->data(kIsFolderRole).toBool()) names.push_back(item->text().toStdString());
    }
    // Written in the form SplitFileNames reads back in OnOpen: a.bmp and b.bmp become "a.bmp"
    // "b.bmp", each in its quotes.
    if (!names.empty()) fileName_->setText(Q(JoinFileNames(names)));
}

void CDirDialog::OnOpen() {
    std::vector<std::string> names = SplitFileNames(fileName_->text().toStdString());
    if (names.empty()) return;
    // One name that is a folder (in the folder shown, or a whole path)
    // opens that folder instead.
    if (names.size() == 1 && model_.ChangeFolder(names.front())) {
        fileName_->clear();
        ShowModel();
        return;
    }
    // The names are not checked for existing files, which lets a save give a new name. They must
    // be set before accept(), as the caller reads GetPathNames once exec() returns.
    model_.SetFileNames(std::move(names));
    accept();
}

std::optional<std::string> QtFileDialogs::Choose(const FileDialogRequest& request) {
    // Only the folder of the initial name is used. A bare name gives an empty folder, and the
    // model then starts in the current one.
    std::string folder = std::filesystem::path(request.initialName).parent_path().string();
    for (;;) {
        CDirDialog dlg(FolderDialogModel::Form::Open, folder, request.filter, boxes_, {}, parent_);
        // Saving uses the open form as well, since Form::Save picks a folder and has no file name
        // box; only the caption differs.
        if (request.save) dlg.setWindowTitle("Save");
        if (dlg.exec() != QDialog::Accepted) return std::nullopt;
        const std::vector<std::string> names = dlg.GetPathNames();
        if (names.empty()) return std::nullopt;
        std::filesystem::path path(names.front());
        // Added before the test for an existing file, so the question concerns the name really
        // returned: "scan" with "bmp" becomes "scan.bmp", while "scan.tif" stays.
        if (request.save && !request.defaultExtension.empty() && path.extension().empty())
            path += "." + request.defaultExtension;
        std::error_code ec;
        if (!request.save || !request.overwritePrompt || !std::filesystem::exists(path, ec)) return path.string();
        // Declined: the chooser comes back for another name.
        if (boxes_.Show(path.string() + " already exists.\nDo you want to replace it?", "Save",
                        MB_YESNO | MB_ICONEXCLAMATION) == IDYES)
            return path.string();
        // The next form opens where the declined name was, which may be a folder the user had
        // moved to.
        folder = path.parent_path().string();
    }
}

std::optional<std::vector<std::string>> QtFileDialogs::ChooseFiles(const FileDialogRequest& request) {
    const std::filesystem::path initial(request.initialName);
    CDirDialog dlg(FolderDialogModel::Form::Open, initial.parent_path().string(), request.filter, boxes_, {},
                   parent_);
    if (dlg.exec() != QDialog::Accepted) return std::nullopt;
    std::vector<std::string> names = dlg.GetPathNames();
    if (names.empty()) return std::nullopt;
    return names;
}

// accept() and reject() both end here, so this one place covers Save and Cancel. Forms without a
// title box keep the title given to the constructor.
void CDirDialog::done(int result) {
    // The title box's text is kept however the form ends.
    if (titleBox_) model_.SetTitle(titleBox_->text().toStdString());
    QDialog::done(result);
}

}  // namespace kdx::viewer
