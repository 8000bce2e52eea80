// The camera window's pop-up menus without Qt: items with their command
// ids, check marks and greying, built from a camera's current lists, and
// the service that shows a menu and returns the chosen command.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "camera_control/camera/camera_params.h"
#include "platform/win_types.h"

namespace kdx::viewer {

// Command bases: the command id is the base plus the item index (0-255).
enum CameraMenuBase : UINT {
    kMenuWhole = 0xA000,
    kMenuZoom = 0xA100,
    kMenuLutGamma = 0xA200,
    kMenuLutBrightness = 0xA300,
    kMenuLutContrast = 0xA400,
    kMenuLutReset = 0xA500,
    kMenuFrameRate = 0xA600,
    kMenuShutter = 0xA700,
    kMenuResolution = 0xA800,
    kMenuTrigger = 0xA900,
    kMenuSensitivity = 0xAA00,
    kMenuGamma = 0xAB00,
    kMenuPartition = 0xAC00,
    kMenuMore = 0xAE00,
};

inline constexpr std::array<double, 10> kMenuZoomRates = {0.1, 0.25, 0.5, 1, 1.5, 2, 4, 6, 8, 10};
inline constexpr std::array<int, 7> kMenuLutSteps = {-50, -20, -10, 0, 10, 20, 50};
constexpr int kMenuLutGammaCount = 7;  // 1.0 down to 0.4

struct MenuItem {
    UINT id = 0;  // 0 with no text: a separator
    std::string text;
    bool checked = false;
    bool enabled = true;
    std::vector<MenuItem> sub;  // a sub-menu when not empty
};
using MenuItems = std::vector<MenuItem>;

// What a camera's menu is built from.
struct CameraMenuSource {
    CAMERA_PARAMS params{};
    CAMERA_PARAMS_EX ex{};
    double zoomRate = 1.0;
    bool checkZoom = true;
    double lutGamma = 1.0;
    int lutContrast = 0;
    int lutBrightness = 0;
    std::vector<int> gains;   // the camera's gain-level list (codes)
    std::vector<int> gammas;  // the camera's gamma-correction list (codes)
    bool piezo = false;       // the piezo word of the settings
    int shutterInfoMode = 0;
    bool live = true;
    bool busy = false;
};

// The whole menu (kMenuWhole) or one sub-menu's items (its base).
MenuItems BuildCameraMenu(const CameraMenuSource& source, UINT base);

// The pop-up menu on the screen. Returns the chosen command id, or 0 when
// the menu was closed without a choice.
class PopupMenuService {
public:
    virtual ~PopupMenuService() = default;
    virtual UINT TrackPopupMenu(const MenuItems& items, int x, int y) = 0;
};

}  // namespace kdx::viewer
