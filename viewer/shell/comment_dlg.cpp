/*
 * Edits one comment per recording through a single text box and a combo that picks the entry. The
 * constructor copies each recording's comment into texts_, OnSelect shows an entry, OnEdit stores
 * what is typed, and accept writes all texts back. Until accept runs the recordings stay
 * unchanged, so Cancel simply drops the copies. targets_, texts_ and the combo rows share one
 * index and must keep the same order.
 */
#include "viewer/shell/comment_dlg.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QVBoxLayout>

#include "recording_container/zvc_data.h"
#include "viewer/shell/kit_combo.h"
#include "viewer/shell/ui_services.h"

namespace kdx::viewer {

namespace {

constexpr int kEntries = 1406;
constexpr int kComment = 1397;

QString FromText(const std::string& text) { return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())); }

}  // namespace

CKDXCommentDlg::CKDXCommentDlg(std::vector<CommentTarget> targets, QWidget* parent)
    : QDialog(parent), targets_(std::move(targets)) {
    setObjectName(QStringLiteral("282"));
    setWindowTitle(QStringLiteral("Comment"));
    if (targets_.size() > static_cast<size_t>(kMaxCommentEntries)) targets_.resize(kMaxCommentEntries);
    auto* layout = new QVBoxLayout(this);
    combo_ = new DataComboBox(this);
    combo_->setObjectName(QString::number(kEntries));
    layout->addWidget(combo_);
    layout->addWidget(new QLabel(QStringLiteral("Comment"), this));
    edit_ = new QPlainTextEdit(this);
    edit_->setObjectName(QString::number(kComment));
    layout->addWidget(edit_);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QString::number(IDOK));
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QString::number(IDCANCEL));
    layout->addWidget(ok);
    layout->addWidget(cancel);
    connect(ok, &QPushButton::clicked, this, &CKDXCommentDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    // Each entry starts from its recording's comment.
    for (const CommentTarget& target : targets_) {
        // Zero-filled, so an entry without a recording starts with an empty text; the extra byte
        // holds the terminator.
        char text[kMaxCommentLength + 1] = {};
        if (target.recording) target.recording->GetCommentText(text);
        text[kMaxCommentLength] = '\0';
        texts_.emplace_back(text);
        combo_->AddString(FromText(target.name), target.camera);
    }
    // Connected after the list is filled, so that adding rows does not call OnSelect while texts_
    // is still growing.
    connect(combo_, &QComboBox::currentIndexChanged, this, [this](int index) { OnSelect(index); });
    connect(edit_, &QPlainTextEdit::textChanged, this, [this] { OnEdit(); });
    if (!targets_.empty()) {
        combo_->setEnabled(true);
        combo_->SetCurSel(0);
        // Loads the first text directly instead of relying on a change signal, which Qt does not
        // send when row 0 is already current.
        OnSelect(0);
    }
}

std::string CKDXCommentDlg::EntryText(int index) const {
    if (index < 0 || static_cast<size_t>(index) >= texts_.size()) return {};
    return texts_[static_cast<size_t>(index)];
}

void CKDXCommentDlg::OnSelect(int index) {
    if (index < 0 || static_cast<size_t>(index) >= texts_.size()) return;
    // Without the blocker, setPlainText would raise textChanged and OnEdit would treat the loaded
    // text as typing.
    const QSignalBlocker quiet(edit_);
    edit_->setPlainText(FromText(texts_[static_cast<size_t>(index)]));
}

void CKDXCommentDlg::OnEdit() {
    const int index = combo_->GetCurSel();
    if (index < 0 || static_cast<size_t>(index) >= texts_.size()) return;
    const QString text = edit_->toPlainText();
    if (text.size() > kMaxCommentLength) {
        // Too long: the entry's text comes back, the caret at the limit.
        const QSignalBlocker quiet(edit_);
        // The whole edit is undone, not cut to length: pasting 300 characters over a 10-character
        // comment brings the 10 back, with the caret at min(255, 10) = 10.
        edit_->setPlainText(FromText(texts_[static_cast<size_t>(index)]));
        QTextCursor caret = edit_->textCursor();
        caret.setPosition(std::min<int>(kMaxCommentLength, static_cast<int>(edit_->toPlainText().size())));
        edit_->setTextCursor(caret);
        return;
    }
    // Latin-1 takes one byte per character, so 255 characters fit the recording's 255-byte limit.
    texts_[static_cast<size_t>(index)] = text.toLatin1().toStdString();
}

void CKDXCommentDlg::accept() {
    for (size_t i = 0; i < targets_.size(); ++i)
        if (targets_[i].recording) targets_[i].recording->SetCommentText(texts_[i].c_str());
    QDialog::accept();
}

}  // namespace kdx::viewer
