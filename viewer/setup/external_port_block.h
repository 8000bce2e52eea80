// The external port block of the earlier PCI cameras' setup pages: Ext Out
// 1 and Ext Out 2 and the Ext Sync In check box in the group "External
// Signal I/O Port", with the hint shown on an all-cameras page. Every choice
// is applied at once through the page that holds the block.
#pragma once

#include <QString>
#include <QWidget>

class QCheckBox;
class QLabel;
class CZvcDataFromCamera;

namespace kdx::viewer {

class CKDXPropCameraSetup;
class DataComboBox;

class ExternalPortBlock : public QWidget {
    Q_OBJECT
public:
    enum ControlId : int {
        kOut1 = 1045,
        kOut2 = 1046,
        kSyncIn = 1083,
        kHint = 1088,
    };

    // `secondOutput`: the page has Ext Out 2; `hint`: the hint as the
    // page's template words it.
    ExternalPortBlock(CKDXPropCameraSetup& page, bool secondOutput, const QString& hint, QWidget* parent = nullptr);
    void Init(CZvcDataFromCamera* camera, int cameraNo);

private:
    void OnSyncIn(bool ticked);

    CKDXPropCameraSetup& page_;
    DataComboBox* out1_;
    DataComboBox* out2_ = nullptr;
    QCheckBox* syncIn_;
    QLabel* hint_;
};

}  // namespace kdx::viewer
