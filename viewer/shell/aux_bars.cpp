#include "viewer/shell/aux_bars.h"

#include <QWidget>

namespace {

// A bar docked at the top or bottom, known by its control id, hidden until
// shown.
void SetUpBar(QDockWidget& bar, const char* id, const char* title) {
    bar.setObjectName(QString::fromLatin1(id));
    bar.setWindowTitle(QString::fromLatin1(title));
    bar.setAllowedAreas(Qt::TopDockWidgetArea | Qt::BottomDockWidgetArea);
    bar.setWidget(new QWidget(&bar));
    bar.hide();
}

}  // namespace

CKDXPiezoBar::CKDXPiezoBar(QWidget* parent) : QDockWidget(parent) { SetUpBar(*this, "32870", "Piezo"); }
