// The modal "Export ADBoard" dialog (template 297): the analog board data
// of the camera window's camera (the open board's samples) or of the viewer
// windows (their wave data), a board, its channels and a frame range,
// written as a CSV sheet (Type A or B) or an ISO-type channel file set.
// Controls carry their ids.
#pragma once

#include <QDialog>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "camera_control/camera/camera_params.h"
#include "viewer/analog/export_adboard_dlg_logic.h"
#include "viewer/shell/file_dialog_service.h"

class CKDXAnalogBoard;
class CKDXWaveDataFile;
class CZvcData;
class QCloseEvent;
class QTimer;

namespace kdx::viewer {

class AnalogExportHost;
class CKDXFrameRangeBar;
class MessageBoxService;

// Asks for the name to save under; nothing when cancelled.
using ExportFileChooser = std::function<std::optional<std::string>(const FileDialogRequest& request)>;

class CKDXExportAdBoardDlg : public QDialog {
public:
    static constexpr int kTemplateId = 297;
    static constexpr int IDC_BOARD_LABEL = 1116;
    static constexpr int IDC_BOARD_LIST = 1111;
    static constexpr int IDC_CHANNEL_LABEL = 1446;
    static constexpr int IDC_CHANNEL_LIST = 1443;
    static constexpr int IDC_TYPE_A = 1145;
    static constexpr int IDC_TYPE_B = 1144;
    static constexpr int IDC_TYPE_ISO = 1148;
    static constexpr int IDC_EXPORT = 1143;

    CKDXExportAdBoardDlg(QWidget* parent, AnalogExportHost& host, MessageBoxService& boxes,
                         ExportFileChooser chooseFile);
    ~CKDXExportAdBoardDlg() override;

    // Set before OnInitDialog: the camera window's data (1) or the viewers' (0).
    int fromCamera = 1;

    void OnInitDialog();
    void OnExport();
    int SheetType() const { return sheetType_; }
    int Number() const { return number_; }
    bool IsBusy() const { return busy_; }
    CKDXFrameRangeBar& RangeBar() { return *rangeBar_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void NoData();
    void OnSelChangeBoardList();
    void FillChannelList();
    void EnableControls();
    void SetSheetType(int type);
    // The recording whose frames the range bar shows for the chosen entry.
    CZvcData* EntryRecording();
    void Bind(bool hasData);
    void SetBusy(bool busy);
    void ApplyGraphScaling(::CKDXAnalogBoard* board, CKDXWaveDataFile* wave);
    bool EntryHasData() const;

    AnalogExportHost& host_;
    MessageBoxService& boxes_;
    ExportFileChooser chooseFile_;
    CKDXFrameRangeBar* rangeBar_ = nullptr;
    QTimer* timer_ = nullptr;
    std::vector<AdBoardEntry> entries_;
    FRAME_PARAMS frames_{};
    bool initialised_ = false;
    bool busy_ = false;
    int sheetType_ = 0;
    int number_ = 1;
    int selection_ = 0;
};

}  // namespace kdx::viewer
