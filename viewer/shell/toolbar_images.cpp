/*
 * Turns a button's image number into a resource path through one table, and builds the icons from
 * that path.
 */
#include "viewer/shell/toolbar_images.h"

#include <QPixmap>
#include <QString>

namespace kdx::viewer {

namespace {

// The position in this list is the image number, so the order must not change.
constexpr const char* kImages[kToolbarImageCount] = {
    "00-camera-open",     "01-viewer-open",   "02-reset-zoom-rate", "03-select-zoom-rate", "04-fit-zoom",
    "05-move-display-area", "06-linear-zoom", "07-area-select-zoom", "08-lut-gamma",       "09-lut-contrast",
    "10-lut-brightness",  "11-lut-reset",     "12-multi-lock",      "13-lut-plane-red",    "14-lut-plane-green",
    "15-lut-plane-blue",  "16-lut-plane-all", "17-cross-cursor",    "18-about",
};

QString PathOf(int index) { return QStringLiteral(":/toolbar/%1.svg").arg(QString::fromLatin1(kImages[index])); }

}  // namespace

QIcon ToolbarImage(int index) {
    if (index < 0 || index >= kToolbarImageCount) return QIcon();
    return QIcon(PathOf(index));
}

bool ToolbarImagesLoad() {
    // Goes through QPixmap because QIcon reads its file on demand and would not reveal an
    // unreadable image here.
    for (int i = 0; i < kToolbarImageCount; ++i)
        if (QPixmap(PathOf(i)).isNull()) return false;
    return true;
}

}  // namespace kdx::viewer
