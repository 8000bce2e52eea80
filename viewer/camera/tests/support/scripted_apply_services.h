// A camera page, a Detailed Setup sheet and an intensifier bar for the
// camera window's apply path in tests: each records what it was asked.
#pragma once

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "viewer/camera/camera_apply_services.h"
#include "viewer/camera/camera_frame_tools.h"
#include "viewer/camera/camera_menu_model.h"

namespace kdx::viewer::test {

class ScriptedCameraPage : public CameraPageService {
public:
    void BindVariableRateDlg(int camera) override { calls.push_back("rate " + std::to_string(camera)); }
    void BindVariableResolutionDlg(int camera) override {
        calls.push_back("resolution " + std::to_string(camera));
    }
    void BindAutoExposureDlg(int camera) override { calls.push_back("ae " + std::to_string(camera)); }
    void OpenManualTriggerPosDlg() override { calls.push_back("manual dialog"); }
    void OpenRandomTriggerDlg() override { calls.push_back("random dialog"); }
    void OpenTriggerPositionDlg() override { calls.push_back("position dialog"); }
    void SetVariableRateArea(const int* a) override { Area("rate area", a); }
    void SetVariableResolutionArea(const int* a) override { Area("resolution area", a); }
    void SetAeArea(const int* a) override { Area("ae area", a); }

    // One log for all requests in the order they came, with the camera number appended where there
    // is one, such as "rate 2".
    std::vector<std::string> calls;
    std::array<int, 4> area{};

private:
    // `a` must point to at least four ints. They are copied, and a later call of any kind of area
    // replaces them, so `calls` tells which one came last.
    void Area(const char* what, const int* a) {
        calls.push_back(what);
        area = {a[0], a[1], a[2], a[3]};
    }
};

struct SheetRecord {
    int built = 0;
    // Stays -1 until a sheet's BuildPages has run.
    int cameraNo = -1;
    int deviceType = 0;
    int runs = 0;
};

class ScriptedSetupFactory : public DetailedSetupFactory {
public:
    // Every sheet writes to the same record, so the counts add up over all sheets. The factory
    // must outlive them, as they hold a reference.
    std::unique_ptr<DetailedSetupSheet> Create() override { return std::make_unique<Sheet>(record); }
    SheetRecord record;

private:
    class Sheet : public DetailedSetupSheet {
    public:
        explicit Sheet(SheetRecord& r) : r_(r) {}
        void BuildPages(CZvcDataFromCamera*, int cameraNo) override {
            ++r_.built;
            r_.cameraNo = cameraNo;
        }
        void SetActivePageIndex(int index) override { page_ = index; }
        int GetActivePageIndex() const override { return page_; }
        // Counts the run and returns at once, so a test never waits for a user.
        int RunModal() override {
            ++r_.runs;
            return 2;
        }
        bool IsRestartRequired() const override { return false; }
        int GetRestartSetting() const override { return 0; }
        bool IsExitRequired() const override { return false; }

    private:
        SheetRecord& r_;
        // Kept in the sheet and not in the record, so each new sheet starts at page 0.
        int page_ = 0;
    };
};

class ScriptedIIBar : public IIBarService {
public:
    void UpdateFromCamera() override { ++updates; }
    void ShowOptions() override { ++options; }
    int updates = 0;
    int options = 0;
};

class ScriptedToolbar : public CameraToolbarService {
public:
    struct State {
        bool checked = false;
        bool enabled = true;
    };
    // Keeps only the latest state for each button. Reading a missing id with [] would add an
    // unchecked, enabled entry, so use find or count to learn whether a button was set.
    void SetButtonState(UINT id, bool checked, bool enabled) override { states[id] = {checked, enabled}; }
    // Unlike the states, image changes are all kept, in order.
    void SetButtonImage(int index, int image) override { images.push_back({index, image}); }
    // A made-up position that differs for each button: index 2 gives (148, 40).
    POINT PointBelowButton(int index) const override { return POINT{100 + index * 24, 40}; }

    std::map<UINT, State> states;
    std::vector<std::pair<int, int>> images;
};

// Shows nothing: keeps each menu it was given and answers with `choose`
// (none: closed without a choice).
class ScriptedPopupMenu : public PopupMenuService {
public:
    UINT TrackPopupMenu(const MenuItems& items, int x, int y) override {
        // The menu and its position are stored before `choose` runs, so `choose` can already read
        // them, and entry i of `menus` belongs to entry i of `points`.
        menus.push_back(items);
        points.push_back({x, y});
        return choose ? choose(items) : 0;
    }
    std::function<UINT(const MenuItems&)> choose;
    std::vector<MenuItems> menus;
    std::vector<std::pair<int, int>> points;
};

}  // namespace kdx::viewer::test
