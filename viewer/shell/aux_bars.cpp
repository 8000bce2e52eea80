#include "viewer/shell/aux_bars.h"

#include <QWidget>

CKDXIIControlBar::CKDXIIControlBar(QWidget* parent) : QDockWidget(parent) {
    setObjectName(QStringLiteral("32865"));
    setWindowTitle(QStringLiteral("I.I. Toolbar"));
    setAllowedAreas(Qt::TopDockWidgetArea | Qt::BottomDockWidgetArea);
    setWidget(new QWidget(this));
    hide();
}

CKDXPiezoBar::CKDXPiezoBar(QWidget* parent) : QDockWidget(parent) {
    setObjectName(QStringLiteral("32870"));
    setWindowTitle(QStringLiteral("Piezo"));
    setAllowedAreas(Qt::TopDockWidgetArea | Qt::BottomDockWidgetArea);
    setWidget(new QWidget(this));
    hide();
}
