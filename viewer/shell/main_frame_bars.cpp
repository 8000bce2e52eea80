// The main window's toolbar, status bar and menus. Toolbar buttons and menu
// items are actions bound to command ids: they run through the main
// window's router, whose update handlers enable and check them.
#include <QAction>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "viewer/analog/export_commands.h"
#include "viewer/camera/camera_frame_tools.h"
#include "viewer/playback/viewer_frame.h"
#include "viewer/shell/command_actions.h"
#include "viewer/shell/main_frame.h"
#include "viewer/shell/pixel_readout.h"
#include "viewer/shell/toolbar_images.h"
#include "viewer/shell/ui_services.h"

namespace {

using namespace kdx::viewer::cmd;

struct Item {
    UINT id;  // 0: separator
    const char* text;
    int image = -1;  // in the toolbar's image strip (toolbar_images.h)
};

// Toolbar 128. The camera window's tools find Select Zoom Rate at button 4
// and LUT Plane at button 10 (separators count as buttons).
constexpr Item kToolBarButtons[] = {
    {kCameraOpen, "Camera Open", 0},
    {kViewerOpen, "Viewer Open", 1},
    {0, nullptr},
    {32771, "Reset Zoom Rate", 2},
    {kSelectZoomRate, "Select Zoom Rate", 3},
    {32772, "Fit Zoom", 4},
    {0, nullptr},
    {32773, "Move Display Area", 5},
    {32774, "Linear Zoom ", 6},
    {32775, "Area Select Zoom", 7},
    {kLutPlane, "LUT Plane", 16},  // plane 4 (all) at start; 13 + plane after
    {32788, "LUT Gamma", 8},
    {32789, "LUT Contrast", 9},
    {32787, "LUT Brightness", 10},
    {32792, "LUT Reset", 11},
    {0, nullptr},
    {32791, "Multi Lock", 12},
    {32863, "Cross Cursor", 17},
    {0, nullptr},
    {kAbout, "About", 18},
};

// A menu entry: a command (id 0: separator) or, with entries of its own, a
// sub-menu. A shortcut shown after a tab is carried out by the main
// window's accelerators, not by the item.
struct MenuEntry {
    UINT id;
    const char* text;
    const char* tip = nullptr;
    std::vector<MenuEntry> submenu = {};
};

struct Menu {
    const char* title;
    std::vector<MenuEntry> items;
};

// File > Export, in the camera and the viewer window's menus.
MenuEntry ExportMenu() {
    return {0, "&Export", nullptr,
            {{kdx::viewer::cmd::kExportTrva, "&TRVA data", "Export TRVA data file"},
             {kdx::viewer::cmd::kExportWave, "&Wave data", "Export Wave data file"}}};
}

std::vector<Menu> MenusOf(int resource) {
    std::vector<Menu> menus;
    Menu file{"&File", {{kCameraOpen, "&Camera Open"}, {kViewerOpen, "&Viewer Open..."}}};
    if (resource == kMenuViewer) {
        file.items.push_back({0, nullptr});
        file.items.push_back({kViewerFileOpen, "&Open..."});
        file.items.push_back({kdx::viewer::kViewerSaveCommand, "&Save...\tCtrl+S"});
    }
    if (resource != kMenuNoCamera) {
        file.items.push_back({0, nullptr});
        file.items.push_back(ExportMenu());
        file.items.push_back({kdx::viewer::kCmdGraphViewer, "&Graph Viewer", "Show the TRVA graph viewer"});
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

void AddMenuEntries(kdx::viewer::CommandActions& actions, QMenu* menu, const std::vector<MenuEntry>& entries) {
    for (const MenuEntry& entry : entries) {
        if (!entry.submenu.empty()) {
            AddMenuEntries(actions, menu->addMenu(QString::fromLatin1(entry.text)), entry.submenu);
        } else if (entry.id == 0) {
            menu->addSeparator();
        } else {
            QAction* action = actions.Bind(menu->addAction(QString::fromLatin1(entry.text)), entry.id);
            if (entry.tip) action->setStatusTip(QString::fromLatin1(entry.tip));
        }
    }
    actions.WatchMenu(menu);
}

}  // namespace

bool CMainFrame::CreateToolBar() {
    toolBar_ = new QToolBar(QStringLiteral("Toolbar"), this);
    toolBar_->setObjectName(QStringLiteral("128"));
    // The buttons show their images, their texts as tool tips; without the
    // image strip the toolbar shows the texts.
    if (!kdx::viewer::ToolbarImagesLoad()) MessageBoxes().Show("Error", "KDX", kdx::viewer::MB_OK);
    for (const Item& button : kToolBarButtons) {
        if (button.id == 0) {
            toolBar_->addSeparator();
            continue;
        }
        QAction* action = toolBar_->addAction(kdx::viewer::ToolbarImage(button.image), QString::fromLatin1(button.text));
        action->setProperty("image", button.image);
        action->setToolTip(action->text());
        actions_->Bind(action, button.id);
    }
    addToolBar(Qt::TopToolBarArea, toolBar_);
    return true;
}

namespace {

// Pane 1 holds the image views' pixel readout: 180 pixels wide, or wider
// where the font needs more for the readout at its widest, so that no
// value is cut.
int ReadoutPaneWidth(const QLabel& pane) {
    const QFontMetrics metrics = pane.fontMetrics();
    int widest = 0;
    for (int digit = 0; digit <= 9; ++digit) {
        const int four = digit * 1111;
        const int three = digit * 111;
        const std::string text = kdx::viewer::PixelReadoutText(four, four, three, three, three);
        widest = std::max(widest, metrics.horizontalAdvance(QString::fromStdString(text)));
    }
    // What the label's frame and margins take from its width.
    const int around = pane.width() - pane.contentsRect().width() + 2 * pane.margin();
    return std::max(180, widest + around);
}

}  // namespace

bool CMainFrame::CreateStatusBar() {
    // Two text panes, then the caps-lock, num-lock and scroll-lock
    // indicators; pane 1 fits the pixel readout.
    static constexpr const char* kPanes[] = {"", "", "CAP", "NUM", "SCRL"};
    QStatusBar* bar = statusBar();
    for (int i = 0; i < 5; ++i) {
        auto* pane = new QLabel(QString::fromLatin1(kPanes[i]), bar);
        pane->setObjectName(QStringLiteral("pane%1").arg(i));
        if (i == 0) {
            bar->addWidget(pane, 1);
        } else {
            if (i == 1) pane->setFixedWidth(ReadoutPaneWidth(*pane));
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
    // A command of the old menu may be the one that switched the menus: its
    // menu goes once that command has returned.
    for (QMenu* menu : old) menu->deleteLater();
    bar->setObjectName(QString::number(resource));
    for (const Menu& menu : MenusOf(resource))
        AddMenuEntries(*actions_, bar->addMenu(QString::fromLatin1(menu.title)), menu.items);
}

// The main accelerator table: keys that carry out a command wherever the
// focus is in the main window. The setup tools without a menu entry are
// reached by Ctrl+Alt keys: Backspace for the pixel-defects tool, A for
// Auto Download Setup (the only way to switch automatic download on for a
// camera class).
void CMainFrame::CreateAccelerators() {
    static constexpr std::pair<UINT, QKeyCombination> kAccelerators[] = {
        {kdx::viewer::kViewerSaveCommand, Qt::CTRL | Qt::Key_S},
        {kPixelDefects, Qt::CTRL | Qt::ALT | Qt::Key_Backspace},
        {kAutoDownloadSetup, Qt::CTRL | Qt::ALT | Qt::Key_A},
    };
    for (const auto& [id, keys] : kAccelerators) actions_->BindAccelerator(this, id, QKeySequence(keys));
}
