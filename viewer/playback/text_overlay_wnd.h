// CKDXTextOverlayWnd: a transparent text pane over an image view. It
// paints no background: the view's image shows around the text. Rows are
// row height pixels high, the pane rows x row height by columns x column
// width. A written row keeps its text (drawn with a one-pixel black shadow
// below right) until it is written or cleared again. A cleared span is
// blanked in black until the view paints its picture under the pane again:
// every paint of the view rewrites the rows over a fresh picture. Mouse
// input passes through to the view under it.
#pragma once

#include <map>
#include <string>

#include <QWidget>

#include "platform/win_types.h"

namespace kdx::viewer {

class CKDXTextOverlayWnd : public QWidget {
    Q_OBJECT
public:
    using COLORREF = uint32_t;  // 0x00BBGGRR

    // Created at (x, y) of the parent's client area with the given id.
    CKDXTextOverlayWnd(QWidget* parent, int x, int y, int id);

    // 0 for a row above the row count; otherwise the row is written: 1.
    int DrawRowText(const char* text, int row, BOOL bold, BOOL italic, BOOL underline, COLORREF colour,
                    COLORREF shadow);
    void ClearRow(int row, int columns);
    void SetRows(int rows, int height);
    void SetColumns(int columns, int width);
    void SetFontHeight(int height);
    void SetFontWidth(int width);

    int GetRows() const { return rows_; }
    int GetColumns() const { return columns_; }
    int GetRowHeight() const { return rowHeight_; }
    int GetColumnWidth() const { return columnWidth_; }
    int GetFontHeight() const { return fontHeight_; }
    int GetFontWidth() const { return fontWidth_; }
    int GetId() const { return id_; }
    // The text of a row ("" when none), for the views that read it back.
    std::string RowText(int row) const;
    COLORREF RowColour(int row) const;
    bool RowUnderlined(int row) const;
    // Forgets every written row.
    void ClearAllRows();
    // The view painted its picture under the pane: the blanked spans are
    // gone with the old picture (called from the view's paint, so it asks
    // for no paint itself).
    void PictureRepainted() { blanks_.clear(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Row {
        std::string text;
        bool bold = false;
        bool italic = false;
        bool underline = false;
        COLORREF colour = 0;
        COLORREF shadow = 0;
    };
    void Resize();

    std::string face_ = "MS UI Gothic";
    int rows_ = 10;
    int columns_ = 13;
    int rowHeight_ = 14;
    int columnWidth_ = 7;
    int fontHeight_ = 12;
    int fontWidth_ = 5;
    COLORREF colour_ = 0xFFFFFF;
    int id_ = 0;
    std::map<int, Row> text_;
    // Spans (row -> columns) blanked until the view paints again.
    std::map<int, int> blanks_;
};

}  // namespace kdx::viewer
