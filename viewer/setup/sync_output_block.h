// The external synchronisation and output block that the setup pages of the
// later PCI cameras share: Ext Sync In, Ext Sync Out and General Out in the
// group "External Signal I/O Port", and the Random Reset Trigger check box.
// Every choice is applied at once through the page that holds the block.
#pragma once

#include <functional>

#include <QWidget>

class QCheckBox;
class QLabel;
class CZvcDataFromCamera;

namespace kdx::viewer {

class CKDXPropCameraSetup;
class DataComboBox;

class SyncOutputBlock : public QWidget {
    Q_OBJECT
public:
    enum ControlId : int {
        kSyncIn = 1207,
        kSyncOut = 1208,
        kGeneralOut = 1209,
        kHint = 1088,
        kRandomReset = 1084,
    };

    // `realTimeExpose`: the General Out list also offers the real-time
    // expose signals.
    SyncOutputBlock(CKDXPropCameraSetup& page, bool realTimeExpose, QWidget* parent = nullptr);
    // Fills and enables the controls from the camera.
    void Init(CZvcDataFromCamera* camera);
    // Runs after the Random Reset choice was applied (a page's own rule).
    void SetAfterRandomReset(std::function<void()> after) { afterRandomReset_ = std::move(after); }
    // Runs after an Ext Sync In choice was applied and read back (a page's
    // own refresh).
    void SetAfterSyncIn(std::function<void()> after) { afterSyncIn_ = std::move(after); }

private:
    void OnSyncIn();
    void SelectSyncIn(int mode);

    CKDXPropCameraSetup& page_;
    DataComboBox* syncIn_;
    DataComboBox* syncOut_;
    DataComboBox* generalOut_;
    QLabel* hint_;
    QCheckBox* randomReset_;
    std::function<void()> afterRandomReset_;
    std::function<void()> afterSyncIn_;
};

}  // namespace kdx::viewer
