/*
 * Provides a page that counts its activations and a sheet that handles certain Alt keys before the
 * focused control. An application-wide event filter picks out key presses within the sheet and
 * hands them to PreTranslateMessage(), whose true result swallows the key.
 */
#include "viewer/shell/prop_sheet.h"

#include <QApplication>
#include <QKeyEvent>

#include "viewer/shell/control_id.h"
#include "viewer/shell/main_frame.h"

CKDXPlaceholderPage::CKDXPlaceholderPage(int templateId, QWidget* parent)
    : kdx::viewer::PropertyPage(parent), templateId_(templateId) {
    kdx::viewer::SetControlId(this, templateId);
}

bool CKDXPlaceholderPage::OnSetActive() {
    ++activations_;
    return true;
}

CKDXPropSheet::CKDXPropSheet(const QString& caption, QWidget* parent, int firstPage)
    : kdx::viewer::PropertySheet(false, parent), caption_(caption), firstPage_(firstPage) {
    // The sheet sees the keys of its pages' controls before they do.
    if (qApp) qApp->installEventFilter(this);
}

bool CKDXPropSheet::PreTranslateMessage(int key) {
    switch (key) {
    case Qt::Key_P:
        // Queued, so the command runs from the event loop after this key event has been dealt
        // with; with the main window as context, the call is dropped if that window is destroyed
        // first.
        if (auto* main = qobject_cast<CMainFrame*>(window()))
            QMetaObject::invokeMethod(
                main, [main] { main->Router().Execute(kdx::viewer::cmd::kSpecialSetup); }, Qt::QueuedConnection);
        return true;
    case Qt::Key_A:
    case Qt::Key_Backspace:
        return true;
    default:
        return false;
    }
}

bool CKDXPropSheet::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    // Alt must be down and Ctrl up: Alt+Shift+P passes, Ctrl+Alt+P does not.
    if ((key->modifiers() & (Qt::AltModifier | Qt::ControlModifier)) != Qt::AltModifier) return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    // isAncestorOf() stops at window borders, so keys typed in a separate dialog are left alone.
    if (!widget || (widget != this && !isAncestorOf(widget))) return false;
    if (event->type() == QEvent::ShortcutOverride) {
        // Keeps a mnemonic from taking the key before it is pressed here.
        if (key->key() == Qt::Key_P || key->key() == Qt::Key_A || key->key() == Qt::Key_Backspace) event->accept();
        return false;
    }
    return PreTranslateMessage(key->key());
}
