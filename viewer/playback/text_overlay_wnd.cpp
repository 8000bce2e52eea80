/*
 * Keeps rows of styled text in a map and paints them over the parent view, together with black
 * spans where rows were cleared. DrawRowText and ClearRow change the maps and ask for a repaint;
 * paintEvent fills the spans first and draws the texts after them, so text written over a cleared
 * span stays visible. The size setters derive the pane's pixel size from cell counts and cell
 * sizes, and a later font setter replaces cell sizes given earlier through SetRows or SetColumns.
 */
#include "viewer/playback/text_overlay_wnd.h"

#include <cstring>

#include <QPainter>

#include "viewer/shell/font_holder.h"
#include "viewer/shell/qt_font.h"

namespace kdx::viewer {

namespace {

// The low byte is red, so 0x0000FF gives pure red, not blue.
QColor ColourOf(uint32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

}  // namespace

CKDXTextOverlayWnd::CKDXTextOverlayWnd(QWidget* parent, int x, int y, int id) : QWidget(parent), id_(id) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setAutoFillBackground(false);
    // With the default members the pane starts 13 * 7 = 91 pixels wide and 10 * 14 = 140 high.
    setGeometry(x, y, columns_ * columnWidth_, rows_ * rowHeight_);
    show();
}

int CKDXTextOverlayWnd::DrawRowText(const char* text, int row, BOOL bold, BOOL italic, BOOL underline,
                                    COLORREF colour, COLORREF shadow) {
    if (row > rows_ || row < 0) return 0;
    Row next{text ? text : "", bold != 0, italic != 0, underline != 0, colour, shadow};
    auto it = text_.find(row);
    const bool same = it != text_.end() && it->second.text == next.text && it->second.bold == next.bold &&
                      it->second.italic == next.italic && it->second.underline == next.underline &&
                      it->second.colour == next.colour && it->second.shadow == next.shadow;
    // The view rewrites its rows on every paint, so an unchanged row must not call update(), or
    // the two would keep each other repainting.
    if (same) return 1;
    text_[row] = std::move(next);
    update();
    return 1;
}

void CKDXTextOverlayWnd::ClearRow(int row, int columns) {
    if (row < 0 || columns <= 0) return;
    text_.erase(row);
    blanks_[row] = columns;
    update();
}

void CKDXTextOverlayWnd::ClearAllRows() {
    text_.clear();
    blanks_.clear();
    update();
}

std::string CKDXTextOverlayWnd::RowText(int row) const {
    auto it = text_.find(row);
    return it == text_.end() ? std::string() : it->second.text;
}

CKDXTextOverlayWnd::COLORREF CKDXTextOverlayWnd::RowColour(int row) const {
    auto it = text_.find(row);
    return it == text_.end() ? 0 : it->second.colour;
}

bool CKDXTextOverlayWnd::RowUnderlined(int row) const {
    auto it = text_.find(row);
    return it != text_.end() && it->second.underline;
}

void CKDXTextOverlayWnd::SetRows(int rows, int height) {
    if (rows <= 0) return;
    rows_ = rows;
    // A height of 0 or less derives the row height from the font: 12 + 4 = 16 by default.
    rowHeight_ = height <= 0 ? fontHeight_ + 4 : height;
    Resize();
}

void CKDXTextOverlayWnd::SetColumns(int columns, int width) {
    if (columns <= 0) return;
    columns_ = columns;
    columnWidth_ = width <= 0 ? fontWidth_ + 4 : width;
    Resize();
}

void CKDXTextOverlayWnd::SetFontHeight(int height) {
    if (height <= 0) return;
    fontHeight_ = height;
    // Both cell sizes are derived again with a margin of 2, so a height of 20 gives rows of 22
    // and, at font width 5, columns of 7.
    rowHeight_ = height + 2;
    columnWidth_ = fontWidth_ + 2;
    Resize();
}

void CKDXTextOverlayWnd::SetFontWidth(int width) {
    if (width <= 0) return;
    fontWidth_ = width;
    rowHeight_ = fontHeight_ + 2;
    columnWidth_ = width + 2;
    Resize();
}

// Every setter also shows the pane.
void CKDXTextOverlayWnd::Resize() {
    resize(columns_ * columnWidth_, rows_ * rowHeight_);
    show();
    update();
}

void CKDXTextOverlayWnd::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    for (const auto& [row, columns] : blanks_)
        painter.fillRect(QRect(0, row * rowHeight_, columns * columnWidth_, rowHeight_), Qt::black);
    for (const auto& [row, r] : text_) {
        if (r.text.empty()) continue;
        CKDXFontHolder holder(face_.c_str());
        holder.SetHeight(fontHeight_);
        holder.SetWidth(fontWidth_);
        holder.SetBold(r.bold ? TRUE : FALSE);
        holder.SetItalic(r.italic ? 1 : 0);
        holder.SetUnderline(r.underline ? 1 : 0);
        painter.setFont(FontFromLogFont(holder.LogFont()));
        const QString text = QString::fromUtf8(r.text.c_str());
        const int top = row * rowHeight_;
        const QRect shadowBox(1, top + 1, width(), rowHeight_);
        painter.setPen(ColourOf(r.shadow));
        painter.drawText(shadowBox, Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, text);
        // Colour 0 stands for the pane's own colour, white by default, so a row cannot ask for
        // black text this way.
        painter.setPen(ColourOf(r.colour ? r.colour : colour_));
        painter.drawText(shadowBox.translated(-1, -1), Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, text);
    }
}

}  // namespace kdx::viewer
