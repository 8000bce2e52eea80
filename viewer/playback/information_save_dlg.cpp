/*
 * Builds the dialog's widgets in code and turns user actions into calls on the logic object, whose
 * boolean answer decides whether the pane repaints at once or later. The pane draws a DIB it
 * borrows from the logic, so Show hands it the current pointers again after a change, and both
 * ways of closing clear them before the logic releases the memory. Construction creates the
 * controls first and then runs OnInitDialog, which loads the settings, fills the lists and
 * connects the combo boxes last.
 */
#include "viewer/playback/information_save_dlg.h"

#include <cstring>

#include <QCheckBox>
#include <QFontDialog>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include "viewer/shell/control_id.h"
#include "viewer/shell/kit_combo.h"
#include "viewer/shell/qt_font.h"
#include "viewer/shell/ui_services.h"

namespace kdx::viewer {
namespace {

// The font dialog of the system, on screen fonts.
bool RunFontDialog(QWidget* parent, LOGFONTA& font) {
    bool ok = false;
    const QFont chosen = QFontDialog::getFont(&ok, FontFromLogFont(font), parent);
    if (!ok) return false;
    // Starting from the caller's font keeps the fields that are not set below, such as the
    // character set.
    LOGFONTA out = font;
    std::memset(out.lfFaceName, 0, sizeof out.lfFaceName);
    const QByteArray face = chosen.family().toLatin1();
    // The array was zeroed and its last byte is left out of the copy, so the name stays
    // terminated: with the 32-byte array, a 40-character family is cut to 31.
    std::memcpy(out.lfFaceName, face.constData(), std::min<size_t>(face.size(), sizeof out.lfFaceName - 1));
    // A negative lfHeight gives the character height rather than the cell height, so 16 pixels is
    // stored as -16.
    if (chosen.pixelSize() > 0) out.lfHeight = -chosen.pixelSize();
    out.lfWeight = chosen.bold() ? 700 : 400;
    out.lfItalic = chosen.italic() ? 1 : 0;
    out.lfUnderline = chosen.underline() ? 1 : 0;
    out.lfStrikeOut = chosen.strikeOut() ? 1 : 0;
    font = out;
    return true;
}

}  // namespace

// ---- Preview pane ----

CKDXInformationPreviewWnd::CKDXInformationPreviewWnd(QWidget* parent) : QAbstractScrollArea(parent) {
    setObjectName(QStringLiteral("280"));
    setFrameShape(QFrame::NoFrame);
    // A scroll redraws the whole viewport, because paintEvent picks the visible part of the image
    // from the bar values.
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, viewport(), [this] { viewport()->update(); });
    connect(verticalScrollBar(), &QScrollBar::valueChanged, viewport(), [this] { viewport()->update(); });
}

// Only the pointers are kept, so the memory must stay valid until the next call replaces them. A
// null info counts as a picture of 0 by 0 and leaves the pane empty.
void CKDXInformationPreviewWnd::SetImage(const BITMAPINFO* info, const BYTE* bits) {
    info_ = info;
    bits_ = bits;
    const int w = info ? info->bmiHeader.biWidth : 0;
    const int h = info ? std::abs(static_cast<int>(info->bmiHeader.biHeight)) : 0;
    // A picture of unchanged size keeps the scroll position, so the view stays put while settings
    // are tried out at full size.
    if (w != width_ || h != height_) {
        width_ = w;
        height_ = h;
        horizontalScrollBar()->setValue(0);
        verticalScrollBar()->setValue(0);
    }
    UpdateBars();
}

void CKDXInformationPreviewWnd::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    UpdateBars();
}

// Works out bar visibility, ranges and steps from the picture size, the pane size and the fit
// flag, so it has to run after a change to any of them.
void CKDXInformationPreviewWnd::UpdateBars() {
    const auto policy = [&](bool shown) { return shown ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff; };
    if (fit_) {
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    } else {
        // The client without bars decides which bars are needed.
        const QSize whole = size();
        // The outer size is compared because the viewport shrinks once a bar is shown, and the
        // test would then depend on its own result.
        setVerticalScrollBarPolicy(policy(whole.height() < height_));
        setHorizontalScrollBarPolicy(policy(whole.width() < width_));
    }
    // Read after the policies are set, since a visible bar takes room from the viewport. A picture
    // 1024 wide in a client of 400 gives a range of 0 to 624 and a page step of 20.
    const QSize client = viewport()->size();
    horizontalScrollBar()->setRange(0, PreviewScrollMax(width_, client.width()));
    horizontalScrollBar()->setPageStep(PreviewPageStep(client.width()));
    horizontalScrollBar()->setSingleStep(1);
    verticalScrollBar()->setRange(0, PreviewScrollMax(height_, client.height()));
    verticalScrollBar()->setPageStep(PreviewPageStep(client.height()));
    verticalScrollBar()->setSingleStep(1);
    viewport()->update();
}

// Copies the borrowed DIB into a QImage that owns its pixels. Missing data, a zero size or a depth
// other than 8 or 24 bits gives a null image, which paintEvent takes as nothing to draw.
QImage CKDXInformationPreviewWnd::Picture() const {
    if (!info_ || !bits_) return {};
    const BITMAPINFOHEADER& h = info_->bmiHeader;
    if (h.biWidth <= 0 || h.biHeight == 0 || (h.biBitCount != 8 && h.biBitCount != 24)) return {};
    const int width = h.biWidth;
    const int height = std::abs(static_cast<int>(h.biHeight));
    // BGR888 has the byte order of a 24-bit DIB, so rows can be copied without swapping channels.
    QImage image(width, height, h.biBitCount == 8 ? QImage::Format_Indexed8 : QImage::Format_BGR888);
    if (image.isNull()) return image;
    if (h.biBitCount == 8) {
        QList<QRgb> table(256);
        // All 256 entries are read, so an 8-bit description must have a full colour table in
        // memory behind its header.
        for (int i = 0; i < 256; ++i) {
            const RGBQUAD& c = info_->bmiColors[i];
            table[i] = qRgb(c.rgbRed, c.rgbGreen, c.rgbBlue);
        }
        image.setColorTable(table);
    }
    // DIB rows are padded to four bytes while QImage has its own row length, so just the pixel
    // bytes are copied: a 24-bit row of 5 pixels is 15 bytes in a stride of 16.
    const size_t stride = DibStride(static_cast<uint32_t>(width), h.biBitCount);
    const size_t rowBytes = static_cast<size_t>(width) * (h.biBitCount / 8);
    // A positive biHeight means the bottom row is stored first: at height 480, image row 0 comes
    // from stored row 479. A negative height is stored top down and copied in order.
    for (int y = 0; y < height; ++y)
        std::memcpy(image.scanLine(y), bits_ + static_cast<size_t>(h.biHeight > 0 ? height - 1 - y : y) * stride,
                    rowBytes);
    return image;
}

void CKDXInformationPreviewWnd::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    const QImage image = Picture();
    if (image.isNull()) return;
    const QSize client = viewport()->size();
    if (fit_) {
        const PreviewRect r = FitPreviewRect(client.width(), client.height(), image.width(), image.height());
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRect(r.x, r.y, r.width, r.height), image);
        return;
    }
    const PreviewRect r = FullPreviewRect(client.width(), client.height(), image.width(), image.height());
    // An offset above 0 means the image is centred in that direction and drawn from its first
    // pixel; otherwise the bar gives the first visible one. A 1024 by 200 image in a 400 by 300
    // client is drawn at y 50 from row 0, and at x 0 from the scrolled column.
    const int sx = r.x ? 0 : horizontalScrollBar()->value();
    const int sy = r.y ? 0 : verticalScrollBar()->value();
    painter.drawImage(QPoint(r.x, r.y), image, QRect(sx, sy, client.width(), client.height()));
}

// ---- Dialog ----

CKDXInformationSaveDlg::CKDXInformationSaveDlg(InformationSaveHost& host, QWidget* parent,
                                               std::function<bool(LOGFONTA&)> chooseFont)
    : QDialog(parent), logic_(host), chooseFont_(std::move(chooseFont)) {
    setObjectName(QStringLiteral("278"));
    setWindowTitle(QStringLiteral("Information Save"));
    // Without a supplied chooser the system font dialog is used, with this dialog as its parent.
    if (!chooseFont_) chooseFont_ = [this](LOGFONTA& font) { return RunFontDialog(this, font); };

    auto* layout = new QGridLayout(this);
    auto* left = new QVBoxLayout;
    left->addWidget(new QLabel(QStringLiteral("Display Position"), this));
    position_ = SetControlId(new DataComboBox(this), kDisplayPosition);
    left->addWidget(position_);
    left->addWidget(new QLabel(QStringLiteral("Data Displayed"), this));
    data_ = SetControlId(new DataComboBox(this), kDataDisplayed);
    left->addWidget(data_);
    left->addWidget(new QLabel(QStringLiteral("Columns"), this));
    columns_ = SetControlId(new DataComboBox(this), kColumns);
    left->addWidget(columns_);
    for (const InformationItem& item : InformationItems()) {
        auto* box = SetControlId(new QCheckBox(QString::fromLatin1(item.label), this), item.id);
        left->addWidget(box);
        // clicked is not emitted by setChecked, so the initial check marks set in OnInitDialog do
        // not flip bits in the logic. The bit is captured by value and toggled, which stays in
        // step with the box because both start from the same mask.
        connect(box, &QCheckBox::clicked, this, [this, bit = item.bit] { Show(logic_.ToggleItem(bit)); });
    }
    layout->addLayout(left, 0, 0);

    auto* frame = SetControlId(new QFrame(this), kPreviewFrame);
    frame->setFrameShape(QFrame::Box);
    frame->setMinimumSize(320, 240);
    auto* frameLayout = new QVBoxLayout(frame);
    frameLayout->setContentsMargins(0, 0, 0, 0);
    preview_ = new CKDXInformationPreviewWnd(frame);
    frameLayout->addWidget(preview_);
    layout->addWidget(frame, 0, 1);

    auto* buttons = new QHBoxLayout;
    auto* full = SetControlId(new QPushButton(QStringLiteral("100%"), this), kFullSize);
    auto* fit = SetControlId(new QPushButton(QStringLiteral("FIT"), this), kFit);
    auto* font = SetControlId(new QPushButton(QStringLiteral("Font"), this), kFont);
    auto* ok = SetControlId(new QPushButton(QStringLiteral("OK"), this), IDOK);
    auto* cancel = SetControlId(new QPushButton(QStringLiteral("Cancel"), this), IDCANCEL);
    for (QPushButton* b : {full, fit, font, ok, cancel}) buttons->addWidget(b);
    layout->addLayout(buttons, 1, 0, 1, 2);
    connect(ok, &QPushButton::clicked, this, &CKDXInformationSaveDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &CKDXInformationSaveDlg::reject);
    connect(full, &QPushButton::clicked, this, [this] {
        // SetFit just stores the flag. The SetImage call inside Show recomputes the bars from it,
        // so the flag has to be set first.
        preview_->SetFit(false);
        Show(logic_.SetFit(false));
    });
    connect(fit, &QPushButton::clicked, this, [this] {
        preview_->SetFit(true);
        Show(logic_.SetFit(true));
    });
    connect(font, &QPushButton::clicked, this, &CKDXInformationSaveDlg::OnFont);

    // Runs last because it uses the combo boxes, the pane and the check boxes, which it finds by
    // object name.
    OnInitDialog();
}

CKDXInformationSaveDlg::~CKDXInformationSaveDlg() = default;

void CKDXInformationSaveDlg::OnInitDialog() {
    // The values come from the settings before the lists are filled.
    const bool preview = logic_.Init();
    const char* positions[] = {"TOP", "LEFT", "RIGHT", "BOTTOM"};
    // The item data are 1 to 4 in the order of InformationMode, so the handler below can pass them
    // on as the mode.
    for (int i = 0; i < 4; ++i) position_->AddString(QString::fromLatin1(positions[i]), i + 1);
    const int mode = logic_.Mode();
    // A mode other than left, right or bottom shows as TOP.
    position_->SetCurSel(mode == kInfoLeft ? 1 : mode == kInfoRight ? 2 : mode == kInfoBottom ? 3 : 0);
    data_->AddString(QStringLiteral("Outside Image"), 0);
    data_->AddString(QStringLiteral("Inside Image"), 1);
    data_->SetCurSel(logic_.Position() == 1 ? 1 : 0);
    for (int c = 1; c <= kInfoMaxColumns; ++c) columns_->AddString(QString::number(c), c);
    // Counts start at 1 and indexes at 0, so 8 columns selects index 7.
    columns_->SetCurSel(logic_.Columns() - 1);
    columns_->setEnabled(logic_.ColumnsEnabled());
    for (const InformationItem& item : InformationItems())
        findChild<QCheckBox*>(QString::number(item.id))->setChecked((logic_.Items() & item.bit) != 0);

    // Connected after the lists are filled: QComboBox selects the first item added to it, so an
    // earlier connection would have overwritten the loaded mode with 1 and rendered for nothing.
    connect(position_, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index < 0) return;
        const bool erase = logic_.SetMode(static_cast<int>(position_->GetItemData(index)));
        columns_->setEnabled(logic_.ColumnsEnabled());
        Show(erase);
    });
    connect(data_, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0) Show(logic_.SetPosition(static_cast<int>(data_->GetItemData(index))));
    });
    connect(columns_, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0) Show(logic_.SetColumns(static_cast<int>(columns_->GetItemData(index))));
    });

    // Matches the fit state that Init gives the logic. If Init produced no preview, the pane stays
    // empty until a later Show has one.
    preview_->SetFit(true);
    if (preview) preview_->SetImage(logic_.PreviewInfo(), logic_.PreviewBits());
}

// The pointers are handed over first, since the handler that just ran may have replaced them.
// repaint() paints before returning, while update() queues a paint that Qt can merge with others.
void CKDXInformationSaveDlg::Show(bool erase) {
    preview_->SetImage(logic_.PreviewInfo(), logic_.PreviewBits());
    if (erase)
        preview_->viewport()->repaint();
    else
        preview_->viewport()->update();
}

void CKDXInformationSaveDlg::OnFont() {
    // A copy is edited, so cancelling the font dialog leaves the logic's font as it was.
    LOGFONTA font = logic_.Font();
    if (chooseFont_(font)) Show(logic_.SetFont(font));
}

// The order matters: Ok stores the values, the pane then lets go of the pixels, and after that
// Destroy may free them.
void CKDXInformationSaveDlg::accept() {
    logic_.Ok();
    preview_->SetImage(nullptr, nullptr);
    logic_.Destroy();
    QDialog::accept();
}

// QDialog also comes here for Escape and for closing the window, so those restore the target and
// free the preview just as the Cancel button does.
void CKDXInformationSaveDlg::reject() {
    logic_.Cancel();
    preview_->SetImage(nullptr, nullptr);
    logic_.Destroy();
    QDialog::reject();
}

}  // namespace kdx::viewer
