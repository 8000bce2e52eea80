/*
 * Holds the recording options between opening the dialog and confirming it. Prepare copies the
 * settings, the download permission, the partition state and the selected cameras; SetSelection
 * changes that copy; Ok asks its questions first and only then writes the settings and informs the
 * camera window. An answer of No therefore leaves both untouched, though the selection made so far
 * stays in the object.
 */
#include "viewer/camera/recording_option_logic.h"

#include <algorithm>
#include <cstdio>
#include <strings.h>

#include "recording_container/zvc_data_from_camera.h"
#include "viewer/camera/auto_download_class.h"
#include "viewer/camera/camera_popup_path.h"
#include "viewer/camera/partition_advance.h"
#include "viewer/camera/partition_count.h"
#include "viewer/shell/kdx_settings.h"
#include "viewer/shell/ui_services.h"

namespace kdx::viewer {

namespace {

constexpr char kWrapWarning[] =
    " Probably, The recorded data will be overwritten, when a memory partition goes around. \n\n"
    " Do you want to continue ? ";
constexpr char kNextRecordWarning[] =
    " Probably, The recorded data will be overwritten, if you don't stop recording before next record. \n\n"
    " Do you want to continue ?";
constexpr char kNoCameraWarning[] = "No Selected Camera to Download. \n\n Do you want to continue ? ";

}  // namespace

std::string RecordingOptionLogic::RowName(int camera) {
    char text[32];
    std::snprintf(text, sizeof text, "Camera %03d", camera);
    return text;
}

void RecordingOptionLogic::Prepare(int cameraNo, CameraPopupPath& path) {
    const KdxSettings s = path.GetSettings();
    initial_.autoDownload = s.AutoDownloadEnable;
    initial_.alert = s.SaveAlert;
    initial_.loopRecord = s.LoopRec;
    initial_.autoIncrement = s.PartitionAutoIncrement;
    initial_.stopAfterLast = s.StopAutoIncrementAfterLast;
    permission_ = AutoDownloadClassWord(s, path.DeviceType());
    windowAutoDownload_ = path.GetAutoDownload();
    cameraCount_ = std::clamp(path.CameraCount(), 0, kKdxMaxCameras);

    // With several cameras on display, or no frame, the smallest count decides: cameras with 4 and
    // 1 partitions count as not partitioned. Otherwise the page's camera decides, or the shown one
    // when cameraNo is 0.
    if (path.IsMultiDisplay() || !path.HasFrame()) {
        std::vector<int> counts;
        for (int n = 1; n <= cameraCount_; ++n)
            if (CZvcDataFromCamera* c = path.Camera(n)) counts.push_back(PartitionCountOf(c->GetCameraParamsEx()));
        partitioned_ = SmallestPartitionCount(counts.data(), static_cast<int>(counts.size())) > 1;
    } else {
        CZvcDataFromCamera* c = path.Camera(cameraNo > 0 ? cameraNo : path.ShownCameraNo());
        partitioned_ = c && PartitionCountOf(c->GetCameraParamsEx()) > 1;
    }

    // A lone camera counts as selected whatever the settings hold, which keeps Ok from asking
    // about a missing selection.
    if (cameraCount_ < 2) {
        selection_.assign(1, 1);
    } else {
        selection_.resize(static_cast<size_t>(cameraCount_));
        for (int i = 0; i < cameraCount_; ++i) selection_[static_cast<size_t>(i)] = s.SelectDownload[static_cast<size_t>(i)];
    }
}

bool RecordingOptionLogic::SetSelection(const std::string& rowText, int value) {
    for (int n = 1; n <= cameraCount_; ++n) {
        if (strcasecmp(rowText.c_str(), RowName(n).c_str()) == 0) {
            selection_[static_cast<size_t>(n - 1)] = value ? 1 : 0;
            return true;
        }
    }
    return false;
}

bool RecordingOptionLogic::Ok(const Checks& c, MessageBoxService& boxes, CameraPopupPath& path) {
    const bool downloading = c.autoDownload != 0 && permission_ != 0;
    // Loop recording over partitions calls for a question unless downloads run. Auto increment
    // without a stop gets the wrap warning, no auto increment gets the next-record warning, and
    // auto increment with a stop gets none.
    if (partitioned_ && c.loopRecord && !downloading) {
        const char* text = nullptr;
        if (c.autoIncrement && !c.stopAfterLast) text = kWrapWarning;
        else if (!c.autoIncrement) text = kNextRecordWarning;
        if (text && boxes.Show(text, "Warning !", MB_YESNO | MB_ICONEXCLAMATION) == IDNO) return false;
    }
    const bool anySelected = std::any_of(selection_.begin(), selection_.end(), [](int v) { return v == 1; });
    if (!anySelected && boxes.Show(kNoCameraWarning, "Warning!", MB_YESNO | MB_ICONEXCLAMATION) == IDNO)
        return false;
    if (!path.HasFrame()) return false;

    // The settings are read again, so fields this dialog does not set keep their present values.
    KdxSettings s = path.GetSettings();
    s.AutoDownloadEnable = c.autoDownload;
    s.LoopRec = c.loopRecord;
    s.SaveAlert = c.alert;
    s.PartitionAutoIncrement = c.autoIncrement;
    s.StopAutoIncrementAfterLast = c.stopAfterLast;
    for (size_t i = 0; i < selection_.size() && i < s.SelectDownload.size(); ++i) s.SelectDownload[i] = selection_[i];
    path.SetSettings(s);

    // The settings hold the plain tick, while the window gets it only together with the
    // permission. An unchanged tick is not sent, so the window's own download state, which may
    // differ from the settings, is left alone.
    if (c.autoDownload != initial_.autoDownload) path.SetAutoDownload(permission_ != 0 && c.autoDownload != 0);
    path.SetSaveAlert(permission_ != 0 && c.alert != 0 ? 1 : 0);
    path.SetLoopRec(c.loopRecord);
    path.SetPartitionAutoIncrement(c.autoIncrement);
    path.SetStopAfterLastPartition(c.stopAfterLast);
    return true;
}

}  // namespace kdx::viewer
