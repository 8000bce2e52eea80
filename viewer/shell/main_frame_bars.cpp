// The main window's toolbar, status bar and menus. Toolbar buttons and menu
// items are actions bound to command ids: they run through the main
// window's router, whose update handlers enable and check them.
#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>

#include <vector>

#include "viewer/shell/command_actions.h"
#include "viewer/shell/main_frame.h"

namespace {

using namespace kdx::viewer::cmd;

struct Item {
    UINT id;  // 0: separator
    const char* text;
};

// Toolbar 128. The camera window's tools find Select Zoom Rate at button 4
// and LUT Plane at button 10 (separators count as buttons).
constexpr Item kToolBarButtons[] = {
    {kCameraOpen, "Camera Open"},
    {kViewerOpen, "Viewer Open"},
    {0, nullptr},
    {32771, "Reset Zoom Rate"},
    {kSelectZoomRate, "Select Zoom Rate"},
    {32772, "Fit Zoom"},
    {0, nullptr},
    {32773, "Move Display Area"},
    {32774, "Linear Zoom "},
    {32775, "Area Select Zoom"},
    {kLutPlane, "LUT Plane"},
    {32788, "LUT Gamma"},
    {32789, "LUT Contrast"},
    {32787, "LUT Brightness"},
    {32792, "LUT Reset"},
    {0, nullptr},
    {32791, "Multi Lock"},
    {32863, "Cross Cursor"},
    {0, nullptr},
    {kAbout, "About"},
};

struct Menu {
    const char* title;
    std::vector<Item> items;
};

std::vector<Menu> MenusOf(int resource) {
    std::vector<Menu> menus;
    Menu file{"&File", {{kCameraOpen, "&Camera Open"}, {kViewerOpen, "&Viewer Open..."}}};
    if (resource == kMenuViewer) {
        file.items.push_back({0, nullptr});
        file.items.push_back({kViewerFileOpen, "&Open..."});
        file.items.push_back({32856, "&Save..."});
        file.items.push_back({32858, "&Export..."});
    }
    file.items.push_back({0, nullptr});
    file.items.push_back({kExit, "E&xit"});
    menus.push_back(std::move(file));
    menus.push_back({"&View",
                     {{kToolBar, "&Toolbar"},
                      {kStatusBar, "&Status Bar"},
                      {kControlTab, "&Control Tab"},
                      {kIIToolbar, "&I.I. Toolbar"},
                      {kPiezoBar, "&Piezo Stage Bar"}}});
    menus.push_back({"&Setup", {{kConfiguration, "&Configuration"}}});
    menus.push_back({"&Analog Input Board",
                     {{kBoardOpen, "&Open"}, {kBoardClose, "&Close"}, {kBoardSetup, "&Setup"}}});
    if (resource != kMenuNoCamera) {
        menus.push_back({"&Window",
                         {{kNormalSplit, "&Normal Split"},
                          {kHorizontalSplit, "&Horizontal split"},
                          {kVerticalSplit, "&Vertical split"},
                          {0, nullptr},
                          {kAutoTile, "&Auto Tile"},
                          {kCascade, "&Cascade"},
                          {kTileVertical, "&Vertical Tile"},
                          {kTileHorizontal, "&Horizontal Tile"}}});
    }
    Menu help{"&Help", {{kAbout, "&About KDX..."}}};
    if (resource != kMenuNoCamera) help.items.push_back({kDeviceInformation, "&Device Information"});
    menus.push_back(std::move(help));
    return menus;
}

}  // namespace

bool CMainFrame::CreateToolBar() {
    toolBar_ = new QToolBar(QStringLiteral("Toolbar"), this);
    toolBar_->setObjectName(QStringLiteral("128"));
    for (const Item& button : kToolBarButtons) {
        if (button.id == 0) {
            toolBar_->addSeparator();
            continue;
        }
        QAction* action = toolBar_->addAction(QString::fromLatin1(button.text));
        action->setToolTip(action->text());
        actions_->Bind(action, button.id);
    }
    addToolBar(Qt::TopToolBarArea, toolBar_);
    return true;
}

bool CMainFrame::CreateStatusBar() {
    // Two text panes, then the caps-lock, num-lock and scroll-lock
    // indicators; pane 1 is 180 pixels wide.
    static constexpr const char* kPanes[] = {"", "", "CAP", "NUM", "SCRL"};
    QStatusBar* bar = statusBar();
    for (int i = 0; i < 5; ++i) {
        auto* pane = new QLabel(QString::fromLatin1(kPanes[i]), bar);
        pane->setObjectName(QStringLiteral("pane%1").arg(i));
        if (i == 0) {
            bar->addWidget(pane, 1);
        } else {
            if (i == 1) pane->setFixedWidth(180);
            bar->addPermanentWidget(pane);
        }
    }
    return true;
}

void CMainFrame::ShowMenu(int resource) {
    if (resource == menuResource_) return;
    menuResource_ = resource;
    QMenuBar* bar = menuBar();
    std::vector<QMenu*> old;
    for (QAction* action : bar->actions())
        if (action->menu()) old.push_back(action->menu());
    bar->clear();
    for (QMenu* menu : old) delete menu;
    bar->setObjectName(QString::number(resource));
    for (const Menu& menu : MenusOf(resource)) {
        QMenu* m = bar->addMenu(QString::fromLatin1(menu.title));
        for (const Item& item : menu.items) {
            if (item.id == 0) {
                m->addSeparator();
                continue;
            }
            actions_->Bind(m->addAction(QString::fromLatin1(item.text)), item.id);
        }
        actions_->WatchMenu(m);
    }
}
