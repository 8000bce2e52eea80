// CKDXMoreSetupDlg: the Detailed Setup sheet. It chooses its pages from the
// camera's device type, lets each page read its camera, keeps a snapshot of
// the cameras' parameter records so that Cancel undoes what the pages
// applied, and after it closes checks the synchronous master and copies the
// master's rate, resolution and shutter to the slaves.
//
// MoreSetupFactory gives the camera window one sheet per opening.
#pragma once

#include <memory>
#include <vector>

#include <QDialog>
#include <QPointer>

#include "viewer/camera/camera_apply_services.h"
#include "viewer/setup/more_setup_logic.h"
#include "viewer/setup/setup_context.h"
#include "viewer/setup/setup_page_sets.h"

class QPushButton;

namespace kdx::viewer {

class CKDXPropCameraSetup;
class CKDXPropCameraSetupJ8G2;
class ModalRunner;
class PropertySheet;

class CKDXMoreSetupDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int kApplyButtonId = 0x3021;

    CKDXMoreSetupDlg(const SetupContext& ctx, ModalRunner& modal, QWidget* parent = nullptr);
    ~CKDXMoreSetupDlg() override;

    // Creates and adds the pages of the camera's device type; the page
    // count. Without a camera, or for a type without pages, no sheet.
    int BuildPages(CZvcDataFromCamera* camera, int cameraNo);
    void SetActivePageIndex(int index);
    int GetActivePageIndex() const { return lastPageIndex_; }
    // Runs the sheet and its closing checks: 1 (OK, or the automatic white
    // balance was started) or 2 (Cancel); 2 at once without a sheet.
    int DoModal();

    // The head-setting change of the J8 Extra page; without that page 0,
    // 99 and 0.
    int IsExitRequired() const;
    int GetRestartSetting() const;
    int IsRestartRequired() const;

    int GetPageCount() const { return static_cast<int>(pages_.size()); }
    CKDXPropCameraSetup* GetSetupPage(int index) const;
    // The page of that kind, or null when the set has none.
    CKDXPropCameraSetup* FindPage(SetupPage kind) const;
    PropertySheet* Sheet() const { return sheet_; }
    int ArePagesReady() const { return pagesReady_; }
    const MoreSetupRecords& Records() const { return records_; }

protected:
    void moveEvent(QMoveEvent* event) override;

private:
    int OnInitDialog();
    void OnOk();
    bool AutoWhiteBalanceRequested() const;
    CKDXPropCameraSetupJ8G2* HeadPage() const;

    SetupContext ctx_;
    ModalRunner& modal_;
    PropertySheet* sheet_;
    QPushButton* ok_;
    QPushButton* cancel_;
    int pagesReady_ = 0;
    int lastPageIndex_ = 0;
    int applyPending_ = 0;
    int cameraNo_ = 0;
    CZvcDataFromCamera* camera_ = nullptr;
    MoreSetupRecords records_;
    std::vector<CKDXPropCameraSetup*> pages_;
    std::vector<SetupPage> kinds_;
};

class MoreSetupFactory : public DetailedSetupFactory {
public:
    // A context without a camera wait gets the wait box, run through `modal`.
    MoreSetupFactory(const SetupContext& ctx, ModalRunner& modal, QWidget* parent);
    std::unique_ptr<DetailedSetupSheet> Create() override;

private:
    SetupContext ctx_;
    ModalRunner& modal_;
    QPointer<QWidget> parent_;
};

}  // namespace kdx::viewer
