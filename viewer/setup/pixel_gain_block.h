// The pixel-gain block that the setup pages of several cameras share: the
// camera's pixel-gain switch, the automatic calibration from ten frames, and
// saving and loading the gain table as a gain data file.
#pragma once

#include <cstdint>
#include <vector>

#include <QWidget>

class QCheckBox;
class QPushButton;
class CZvcDataFromCamera;

namespace kdx::viewer {

class CKDXPropCameraSetup;

class PixelGainBlock : public QWidget {
    Q_OBJECT
public:
    enum ControlId : int {
        kEnable = 1396,
        kCalibration = 1195,
        kDataSave = 1196,
        kDataLoad = 1197,
    };

    explicit PixelGainBlock(CKDXPropCameraSetup& page, QWidget* parent = nullptr);
    ~PixelGainBlock() override;
    void Init(CZvcDataFromCamera* camera, int cameraNo);

private:
    void OnEnable(bool ticked);
    void OnCalibration();
    void OnDataSave();
    void OnDataLoad();

    CKDXPropCameraSetup& page_;
    QCheckBox* enable_;
    QPushButton* calibration_;
    QPushButton* save_;
    QPushButton* load_;
    std::vector<uint16_t> table_;
    std::vector<uint16_t> capture_;
};

}  // namespace kdx::viewer
