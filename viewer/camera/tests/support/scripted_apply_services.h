// A camera page, a Detailed Setup sheet and an intensifier bar for the
// camera window's apply path in tests: each records what it was asked.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "viewer/camera/camera_apply_services.h"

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

    std::vector<std::string> calls;
    std::array<int, 4> area{};

private:
    void Area(const char* what, const int* a) {
        calls.push_back(what);
        area = {a[0], a[1], a[2], a[3]};
    }
};

struct SheetRecord {
    int built = 0;
    int cameraNo = -1;
    int deviceType = 0;
    int runs = 0;
};

class ScriptedSetupFactory : public DetailedSetupFactory {
public:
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
        int RunModal() override {
            ++r_.runs;
            return 2;
        }
        bool IsRestartRequired() const override { return false; }
        int GetRestartSetting() const override { return 0; }
        bool IsExitRequired() const override { return false; }

    private:
        SheetRecord& r_;
        int page_ = 0;
    };
};

}  // namespace kdx::viewer::test
