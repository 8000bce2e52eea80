/*
 * Runs a modal-style editor in which two line edits stand between the stored data and the user.
 * Selecting a list row or a camera loads its text into the matching edit. Text typed for a camera
 * is stored at once, while list text reaches a row only through Add or Set. The signals are
 * connected in the constructor but the data arrives on the first show, so initialised_ keeps the
 * edit handlers quiet until then. SetCaptions therefore has to come before showing, and the list
 * file is written only by accept().
 */
#include "viewer/shell/caption_editor_dlg.h"

#include <algorithm>
#include <cstdio>

#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "viewer/shell/kit_list_view.h"
#include "viewer/shell/ui_services.h"

namespace kdx::viewer {

namespace {

// Control ids of template 190.
constexpr int kCameraLabel = 1116;
constexpr int kCameraList = 1111;
constexpr int kCameraCaption = 1158;
// These two copy between the line edits only: kToCaption from the camera's edit to the list's
// edit, kToCamera the other way. No list row changes until Add or Set.
constexpr int kToCaption = 1066;
constexpr int kToCamera = 1067;
constexpr int kCaptionList = 1109;
constexpr int kCaption = 1112;
constexpr int kAdd = 1063;
constexpr int kSet = 1065;
constexpr int kDelete = 1064;

// Gives the widget back in its own type, so that it can be created, named and stored in one
// expression. The name is what findChild looks up later.
template <class W>
W* Named(W* widget, int id) {
    widget->setObjectName(QString::number(id));
    return widget;
}

QPushButton* Button(QWidget* parent, const char* text, int id) {
    auto* button = Named(new QPushButton(QString::fromLatin1(text), parent), id);
    // Enter never presses a button by itself.
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}

// Captions are 8-bit texts.
QString FromText(const std::string& text) { return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())); }
// Characters outside Latin-1 do not survive this. Qt may put a question mark in their place, which
// the caption check then refuses as forbidden.
std::string ToText(const QString& text) { return text.toLatin1().toStdString(); }

}  // namespace

// Builds and connects the controls without reading the list file. The dialog is their Qt parent
// and deletes them, so the raw pointers last as long as it does; `boxes` is kept by reference and
// must outlive the dialog.
CKDXCaptionEditorDlg::CKDXCaptionEditorDlg(int cameraCount, std::string appDirectory, MessageBoxService& boxes,
                                           QWidget* parent)
    : QDialog(parent), cameraCount_(cameraCount), appDirectory_(std::move(appDirectory)), boxes_(boxes) {
    setObjectName(QStringLiteral("190"));
    setWindowTitle(QStringLiteral("Caption Editor"));
    auto* layout = new QGridLayout(this);
    layout->addWidget(Named(new QLabel(QStringLiteral("Cam\u00e9ra List"), this), kCameraLabel), 0, 0);
    cameras_ = Named(new QListWidget(this), kCameraList);
    layout->addWidget(cameras_, 1, 0, 3, 1);
    cameraCaption_ = Named(new QLineEdit(this), kCameraCaption);
    layout->addWidget(cameraCaption_, 4, 0);
    layout->addWidget(Button(this, "===>", kToCaption), 1, 1);
    layout->addWidget(Button(this, "<===", kToCamera), 2, 1);
    list_ = Named(new DataListView(this), kCaptionList);
    layout->addWidget(list_, 0, 2, 4, 3);
    caption_ = Named(new QLineEdit(this), kCaption);
    layout->addWidget(caption_, 4, 2, 1, 3);
    add_ = Button(this, "Add", kAdd);
    set_ = Button(this, "Set", kSet);
    delete_ = Button(this, "Delete", kDelete);
    layout->addWidget(add_, 5, 2);
    layout->addWidget(set_, 5, 3);
    layout->addWidget(delete_, 5, 4);
    ok_ = Button(this, "OK", IDOK);
    auto* cancel = Button(this, "Cancel", IDCANCEL);
    layout->addWidget(ok_, 6, 3);
    layout->addWidget(cancel, 6, 4);

    connect(ok_, &QPushButton::clicked, this, &CKDXCaptionEditorDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(add_, &QPushButton::clicked, this, [this] { OnAdd(); });
    connect(set_, &QPushButton::clicked, this, [this] { OnSet(); });
    connect(delete_, &QPushButton::clicked, this, [this] { OnDelete(); });
    // setText signals only a real change, so the buttons are also updated here for a text that was
    // already in the edit.
    connect(findChild<QPushButton*>(QString::number(kToCaption)), &QPushButton::clicked, this, [this] {
        caption_->setText(cameraCaption_->text());
        UpdateAddSet();
    });
    // The resulting textChanged runs OnCameraCaptionEdited, which stores the text for the selected
    // camera.
    connect(findChild<QPushButton*>(QString::number(kToCamera)), &QPushButton::clicked, this,
            [this] { cameraCaption_->setText(caption_->text()); });
    connect(caption_, &QLineEdit::textChanged, this, [this](const QString& text) { OnCaptionEdited(text); });
    connect(cameraCaption_, &QLineEdit::textChanged, this,
            [this](const QString& text) { OnCameraCaptionEdited(text); });
    connect(cameras_, &QListWidget::currentRowChanged, this, [this](int row) { OnCameraSelected(row); });
    connect(list_, &QTreeWidget::itemSelectionChanged, this, [this] { OnItemChanged(); });
    connect(list_, &QTreeWidget::itemDoubleClicked, this, [this] { list_->EditLabel(SelectionMark()); });
    list_->SetOnColumnClick([this](int column) { OnColumnClick(column); });
    list_->SetOnEndLabelEdit([this](int row, std::optional<QString> text) { OnEndLabelEdit(row, text); });
}

// The smaller of count and the vector's size decides: count 5 with 3 strings keeps 3. Initialise
// later pads the missing cameras with empty captions.
int CKDXCaptionEditorDlg::SetCaptions(const std::vector<std::string>& captions, int count) {
    cameraCaptions_.clear();
    const size_t n = count > 0 ? std::min(static_cast<size_t>(count), captions.size()) : 0;
    cameraCaptions_.assign(captions.begin(), captions.begin() + static_cast<ptrdiff_t>(n));
    return 1;
}

// Gives the working copy, which follows each accepted edit and is not rolled back by Cancel, so
// the caller has to look at the dialog's result first. A null `out` is ignored. With 2 captions
// set for 4 cameras, count 4 gives 2 strings before the first show and 4 afterwards.
int CKDXCaptionEditorDlg::GetCaptions(std::vector<std::string>* out, int count) const {
    if (!out) return 1;
    out->clear();
    const size_t n = count > 0 ? std::min(static_cast<size_t>(count), cameraCaptions_.size()) : 0;
    out->assign(cameraCaptions_.begin(), cameraCaptions_.begin() + static_cast<ptrdiff_t>(n));
    return 1;
}

std::vector<CaptionEntry> CKDXCaptionEditorDlg::ListEntries() const {
    std::vector<CaptionEntry> entries;
    for (int row = 0; row < list_->GetItemCount(); ++row)
        entries.push_back({ToText(list_->GetItemText(row, 0)), ToText(list_->GetItemText(row, 1))});
    return entries;
}

// Filled on the first show only; showing the dialog again keeps the rows and texts it had.
void CKDXCaptionEditorDlg::showEvent(QShowEvent* event) {
    if (!initialised_) Initialise();
    QDialog::showEvent(event);
}

void CKDXCaptionEditorDlg::Initialise() {
    add_->setEnabled(false);
    set_->setEnabled(false);
    delete_->setEnabled(false);
    list_->InsertColumn(QStringLiteral("ID"), 36);
    list_->InsertColumn(QStringLiteral("Caption"), 160);
    const std::vector<CaptionEntry> entries = ReadCaptionList(appDirectory_ + "/" + kCaptionListFileName);
    for (size_t i = 0; i < entries.size(); ++i) {
        const int row = list_->InsertItem(static_cast<int>(i), FromText(entries[i].id), static_cast<int64_t>(i));
        list_->SetItemText(row, 1, FromText(entries[i].caption));
    }
    // OnItemChanged does not test initialised_, so a selection made here already fills the caption
    // edit and enables the buttons.
    list_->SelectRow(0);
    // Every camera has a caption to show, given or not.
    if (cameraCount_ > 0 && cameraCaptions_.size() < static_cast<size_t>(cameraCount_))
        cameraCaptions_.resize(static_cast<size_t>(cameraCount_));
    // Without cameras only the camera side is switched off; the caption list can still be edited.
    if (cameraCount_ <= 0) {
        for (int id : {kCameraLabel, kCameraList, kCameraCaption, kToCaption, kToCamera})
            if (QWidget* control = findChild<QWidget*>(QString::number(id))) control->setEnabled(false);
    } else {
        for (int n = 1; n <= cameraCount_; ++n) {
            char text[32];
            std::snprintf(text, sizeof text, " Camera No. %03d", n);
            cameras_->addItem(QString::fromLatin1(text));
        }
        cameras_->setCurrentRow(0);
        // OnCameraSelected still returns early at this point, so the first camera's caption is put
        // in by hand. Index 0 exists because the captions were padded to the camera count above.
        cameraCaption_->setText(FromText(cameraCaptions_[0]));
    }
    // The limit also cuts text already in an edit: a 100-character caption from the file shows its
    // first 64, and Set would store just those. The remembered texts are taken after the cut so
    // that they match what the edits show.
    caption_->setMaxLength(kMaxCaptionEditLength);
    cameraCaption_->setMaxLength(kMaxCaptionEditLength);
    lastCaption_ = caption_->text();
    lastCameraCaption_ = cameraCaption_->text();
    initialised_ = true;
}

// True means that the message was shown and the caller must put its last accepted text back.
bool CKDXCaptionEditorDlg::RefuseForbidden(const QString& text) {
    if (!HasForbiddenCaptionChar(ToText(text))) return false;
    boxes_.Show(ForbiddenCaptionMessage(), "KDX", MB_OK | MB_ICONERROR);
    return true;
}

void CKDXCaptionEditorDlg::OnCaptionEdited(const QString& text) {
    if (!initialised_) return;
    if (RefuseForbidden(text)) {
        // The whole change is undone, pasted text included. With "ab" accepted, typing "ab:"
        // restores "ab"; that setText signals again and passes through this handler a second time,
        // now without a message.
        caption_->setText(lastCaption_);
        return;
    }
    lastCaption_ = text;
    UpdateAddSet();
}

void CKDXCaptionEditorDlg::OnCameraCaptionEdited(const QString& text) {
    if (!initialised_) return;
    if (RefuseForbidden(text)) {
        cameraCaption_->setText(lastCameraCaption_);
        return;
    }
    lastCameraCaption_ = text;
    // On a change of camera the current row is already the new one when its caption is loaded, so
    // the text is stored back to the camera it came from.
    const int camera = cameras_->currentRow();
    if (camera >= 0 && static_cast<size_t>(camera) < cameraCaptions_.size())
        cameraCaptions_[static_cast<size_t>(camera)] = ToText(text);
}

// With 99 rows Add is off while Set stays on; with no rows it is the reverse, provided there is
// text.
void CKDXCaptionEditorDlg::UpdateAddSet() {
    const bool text = !caption_->text().isEmpty();
    add_->setEnabled(text && list_->GetItemCount() < kMaxCaptions);
    set_->setEnabled(text && list_->GetItemCount() > 0);
}

// Falls back to the current row when none is selected; -1 when there is no current row either.
int CKDXCaptionEditorDlg::SelectionMark() const {
    const int row = list_->GetSelectedRow();
    return row >= 0 ? row : list_->currentIndex().row();
}

void CKDXCaptionEditorDlg::OnAdd() {
    const QString text = caption_->text();
    if (!text.isEmpty() && HasForbiddenCaptionChar(ToText(text.left(1)))) {
        RefuseForbidden(text);
        return;
    }
    if (list_->GetItemCount() >= kMaxCaptions) return;
    // IDs can be edited by the user, so the new one is searched for, not derived from the row
    // count: with "01" and "03" present it is "02".
    std::vector<std::string> ids;
    for (int row = 0; row < list_->GetItemCount(); ++row) ids.push_back(ToText(list_->GetItemText(row, 0)));
    const std::string id = NextCaptionId(ids);
    if (id.empty()) return;
    const int row = list_->InsertItem(list_->GetItemCount(), FromText(id), list_->GetItemCount());
    list_->SetItemText(row, 1, text);
    list_->setFocus();
    list_->SelectRow(row);
    // The proposed ID is opened for editing at once; if that is cancelled, it stays.
    list_->EditLabel(row);
}

void CKDXCaptionEditorDlg::OnSet() {
    const int row = SelectionMark();
    if (row >= 0) list_->SetItemText(row, 1, caption_->text());
}

void CKDXCaptionEditorDlg::OnDelete() {
    const int row = SelectionMark();
    if (row < 0 || !list_->DeleteItem(row)) return;
    caption_->clear();
    add_->setEnabled(false);
    set_->setEnabled(false);
    delete_->setEnabled(false);
    const int count = list_->GetItemCount();
    // The entry that moved up into the gap is selected, or the new last one: deleting row 4 of
    // 0..4 leaves 4 rows and selects row 3.
    if (count > 0) list_->SelectRow(std::min(row, count - 1));
}

void CKDXCaptionEditorDlg::OnItemChanged() {
    const int row = list_->GetSelectedRow();
    if (row < 0) return;
    caption_->setText(list_->GetItemText(row, 1));
    // Needed besides the edit's own signal, which is ignored during Initialise and absent when the
    // text is unchanged.
    UpdateAddSet();
    delete_->setEnabled(true);
}

void CKDXCaptionEditorDlg::OnEndLabelEdit(int row, const std::optional<QString>& text) {
    // Cancelled, empty or only blanks: the ID stays. An ID is one field of
    // one line of the list file, so tabs and line ends are refused too.
    if (!text || text->trimmed().isEmpty()) return;
    if (text->contains(QLatin1Char('\t')) || text->contains(QLatin1Char('\n')) || text->contains(QLatin1Char('\r')))
        return;
    // The cut matches the one made on reading, so the ID comes back whole from the file. An ID
    // equal to another row's is accepted.
    list_->SetItemText(row, 0, text->left(static_cast<qsizetype>(kMaxCaptionFieldLength)));
}

void CKDXCaptionEditorDlg::OnColumnClick(int column) {
    if (column < 0 || column > 1) return;
    // The sort state outlives the dialog: if captions were last sorted ascending, the first click
    // on that header in a newly opened dialog sorts them descending.
    list_->SortByColumnText(column, CaptionListSortState().Click(column));
}

void CKDXCaptionEditorDlg::OnCameraSelected(int row) {
    if (!initialised_ || row < 0 || static_cast<size_t>(row) >= cameraCaptions_.size()) return;
    cameraCaption_->setText(FromText(cameraCaptions_[static_cast<size_t>(row)]));
}

void CKDXCaptionEditorDlg::keyPressEvent(QKeyEvent* event) {
    // Enter closes nothing and adds nothing; only the OK button closes.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Button() turned auto-default off, so Enter on the focused OK button is handled here.
        if (focusWidget() == ok_) accept();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Rows are written in the order shown, so sorting by a header also reorders the file. The dialog
// must have been shown before, since until then the list is empty and would replace the file's
// entries.
void CKDXCaptionEditorDlg::accept() {
    // A list that cannot be written is left as it was; the dialog closes.
    WriteCaptionList(appDirectory_ + "/" + kCaptionListFileName, ListEntries());
    QDialog::accept();
}

}  // namespace kdx::viewer
