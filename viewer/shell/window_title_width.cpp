#include "viewer/shell/window_title_width.h"

#include <algorithm>

#include <QApplication>
#include <QFontMetrics>
#include <QStyle>
#include <QWidget>

namespace kdx::viewer {

int TitleBarWidth(const QWidget& window, const QString& title) {
    // Title bars are drawn in the font of the framework's title bars, which
    // is at least as wide as the application font.
    const QFontMetrics metrics(QApplication::font("QMdiSubWindowTitleBar"));
    const QFontMetrics plain(QApplication::font());
    const int text = std::max(metrics.horizontalAdvance(title), plain.horizontalAdvance(title));
    // The icon and the minimise, maximise and close buttons are each about
    // a title bar's height wide.
    const int button = std::max(window.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &window),
                                metrics.height() + 8);
    const int frame = window.style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, &window);
    return text + 4 * button + 2 * frame + metrics.averageCharWidth() * 2;
}

void ShowTitleWhole(QWidget& window) {
    const int need = TitleBarWidth(window, window.windowTitle());
    if (!window.testAttribute(Qt::WA_Resized)) window.adjustSize();
    if (window.width() < need) window.resize(need, window.height());
}

}  // namespace kdx::viewer
