/*
 * Helpers for pages whose widgets carry numeric ids as object names. State flows from the logic to
 * the widgets in ShowPageControls, which asks a callback for the state behind an id, while clicks
 * on the format radios travel the other way through the callback given to AddFormatRadios.
 */
#include "viewer/playback/page_controls.h"

#include <algorithm>

#include <QAbstractButton>
#include <QLineEdit>
#include <QRadioButton>

#include "viewer/playback/file_save_page_logic.h"
#include "viewer/shell/control_id.h"

namespace kdx::viewer {
namespace {

using namespace file_save;

bool IsFormatRadio(int id) {
    return id == kRadioBmp || id == kRadioTiff || id == kRadioJpeg || id == kRadioRaw || id == kRadioAvi;
}

}  // namespace

void AddFormatRadios(QWidget* page, const std::function<void(int id)>& clicked) {
    const std::pair<int, const char*> radios[] = {
        {kRadioBmp, "BMP"}, {kRadioTiff, "TIFF"}, {kRadioJpeg, "JPEG"}, {kRadioRaw, "RAW"}, {kRadioAvi, "AVI"}};
    for (auto [id, label] : radios) {
        auto* radio = SetControlId(new QRadioButton(QString::fromLatin1(label), page), id);
        radio->hide();
        // The callback and id are copied into the connection, which outlives this call and ends
        // with the page.
        QObject::connect(radio, &QRadioButton::clicked, page, [clicked, id = id] { clicked(id); });
    }
}

void SetPageToolTips(QWidget* page, std::span<const PageToolTip> tips) {
    // Ids without a control on this page are skipped.
    for (const PageToolTip& tip : tips)
        if (auto* control = FindControl<QWidget>(page, tip.id)) control->setToolTip(QString::fromLatin1(tip.text));
}

void ShowPageControls(QWidget* page, const std::function<const PageControl&(int id)>& control) {
    for (QWidget* w : page->findChildren<QWidget*>()) {
        bool ok = false;
        const int id = w->objectName().toInt(&ok);
        // Widgets whose name is not a number have no logic state and are left alone.
        if (!ok) continue;
        const PageControl& c = control(id);
        // setChecked and setText emit change signals, which could feed the state being shown back
        // into its source.
        const QSignalBlocker quiet(w);
        w->setEnabled(c.enabled);
        if (!IsFormatRadio(id)) w->setVisible(c.visible);
        if (auto* box = qobject_cast<QAbstractButton*>(w); box && box->isCheckable()) box->setChecked(c.checked);
        const QString text = QString::fromLocal8Bit(c.text.data(), static_cast<qsizetype>(c.text.size()));
        // Unchanged text is not set again, which would disturb the caret and selection while the
        // user types.
        if (auto* line = qobject_cast<QLineEdit*>(w); line && line->text() != text) {
            const int caret = line->cursorPosition();
            line->setText(text);
            // A caret at 7 moves to 4 when the new text has four characters.
            line->setCursorPosition(std::min<int>(caret, static_cast<int>(line->text().size())));
        }
    }
}

}  // namespace kdx::viewer
