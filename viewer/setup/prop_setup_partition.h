// CKDXPropCameraSetupPartition: the Partition page of the Detailed Setup
// sheet. The user chooses how many partitions the camera's recording memory
// has, the blocks of each (in the partition rows) and the current one; the
// page collects the changes and writes the layout to the camera only on the
// sheet's OK or Apply. Where the camera has it, the page also switches the
// camera's own partition increment (applied at once).
#pragma once

#include <memory>

#include "viewer/setup/partition_layout.h"
#include "viewer/setup/prop_camera_setup.h"

class CKDXNumEdit;
class QCheckBox;
class QLabel;
class QPushButton;

namespace kdx::viewer {

class CKDXPartitionBlockDlg;
class QtWindowBinding;
class UpDownControl;

class CKDXPropCameraSetupPartition : public CKDXPropCameraSetup {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 210;
    enum ControlId : int {
        kUsedBlocks = 1150,
        kFramesPerBlock = 1151,
        kCount = 1154,
        kSpin = 1155,
        kEqualize = 1156,
        kHardwareIncrement = 1169,
        kAutoIncrement = 1168,
    };

    explicit CKDXPropCameraSetupPartition(const SetupContext& ctx, QWidget* parent = nullptr);
    ~CKDXPropCameraSetupPartition() override;
    int Init(CZvcDataFromCamera* camera, int cameraNo) override;
    // Writes the layout when the page changed it: the block list, then the
    // current partition.
    bool OnApply() override;

    const PartitionLayout& Layout() const { return layout_; }
    CKDXPartitionBlockDlg* BlockView() const { return view_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnCountChange();
    void OnEqualize();
    void OnPartitionChanged();
    void ShowLayout();

    PartitionLayout layout_;
    int spinPending_ = 0;
    int updating_ = 0;
    QLabel* used_;
    QLabel* frames_;
    CKDXNumEdit* count_;
    UpDownControl* spin_;
    QPushButton* equalize_;
    QCheckBox* hardwareIncrement_;
    QCheckBox* autoIncrement_;
    // The window id the partition rows report their changes to; declared
    // before the rows so that it outlives them.
    std::unique_ptr<QtWindowBinding> binding_;
    CKDXPartitionBlockDlg* view_;
};

}  // namespace kdx::viewer
