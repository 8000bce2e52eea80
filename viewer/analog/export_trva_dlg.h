// The modal "Export TRVA data" dialog (template 207): the TRVA (and IRIG)
// data of a camera or of a viewer window's recording over a frame range,
// written by the recording as a CSV sheet or an ISO-type channel file set,
// with the conversion factors of an open Graph Window on the same source.
// Controls carry their ids.
#pragma once

#include <QDialog>
#include <vector>

#include "camera_control/camera/camera_params.h"
#include "viewer/analog/export_adboard_dlg.h"

class CZvcData;
class QCloseEvent;
class QTimer;

namespace kdx::viewer {

class AnalogExportHost;
class CKDXFrameRangeBar;
class MessageBoxService;

class CKDXExportTrvaDlg : public QDialog {
public:
    static constexpr int kTemplateId = 207;
    static constexpr int IDC_LIST_LABEL = 1116;
    static constexpr int IDC_LIST = 1111;
    static constexpr int IDC_TYPE_A = 1145;
    static constexpr int IDC_TYPE_B = 1144;
    static constexpr int IDC_TYPE_ISO = 1148;
    static constexpr int IDC_ANALOG_A = 1153;
    static constexpr int IDC_ANALOG_B = 1154;
    static constexpr int IDC_ANALOG_C = 1247;
    static constexpr int IDC_ANALOG_D = 1248;
    static constexpr int IDC_DIGITAL = 1152;
    static constexpr int IDC_ONE_BIT = 1146;
    static constexpr int IDC_SIX_BIT = 1147;
    static constexpr int IDC_IRIG = 1124;
    static constexpr int IDC_EXPORT = 1143;

    CKDXExportTrvaDlg(QWidget* parent, AnalogExportHost& host, MessageBoxService& boxes, ExportFileChooser chooseFile);
    ~CKDXExportTrvaDlg() override;

    // Set before OnInitDialog: the cameras (1) or the viewer windows (0).
    int cameraMode = 1;

    void OnInitDialog();
    void OnExport();
    int SheetType() const { return sheetType_; }
    int Sources() const { return sources_; }
    int Selection() const { return selection_; }
    bool IsBusy() const { return busy_; }
    CKDXFrameRangeBar& RangeBar() { return *rangeBar_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void EnableControls();
    void OnSelChange();
    void OnSourceToggled(int bit, bool on);
    void SetSheetType(int type);
    void SetBusy(bool busy);
    // The recording of list entry n (1-based).
    CZvcData* Recording(int n);
    void Bind(int n);
    bool Available(const std::vector<bool>& flags) const;
    bool ApplyGraphConversionFactors(CZvcData& data);

    AnalogExportHost& host_;
    MessageBoxService& boxes_;
    ExportFileChooser chooseFile_;
    CKDXFrameRangeBar* rangeBar_ = nullptr;
    QTimer* timer_ = nullptr;
    FRAME_PARAMS frames_{};
    bool initialised_ = false;
    bool busy_ = false;
    int sheetType_ = 0;
    int sources_ = 0;
    int digitalMode_ = 0;
    int selection_ = 1;
    std::vector<bool> trvaAvailable_;  // per entry, from 1
    std::vector<bool> irigAvailable_;
};

}  // namespace kdx::viewer
