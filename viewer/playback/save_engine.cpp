// The Data Save page's save: which cameras and partitions are saved, the
// support check of the format, and the save of each recording with its
// names, options and side data, then the analog board's wave data.
#include "viewer/playback/save_engine.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>

#include "recording_container/zvc_data_from_camera.h"
#include "viewer/camera/partition_count.h"

namespace kdx::viewer {
namespace {

constexpr unsigned kPlayPause = 2;
// Graph source bits of the analog boards.
constexpr int kSourceInterfaceBoard = 2;
constexpr int kSourceContec = 4;
// The most partitions a camera memory is split into.
constexpr int kMaxPartitions = 256;

constexpr const char* kSaveCompleted = "File save completed.   ";
constexpr const char* kSaveCancelled = "File save was canceled.";
constexpr const char* kSaveStopped = "File save was stoped.";
constexpr const char* kSaveError = "File save error !";
constexpr const char* kRangeError = "Save range error !";
constexpr const char* kAnalogError = "Analog Board Save Error";

// Part 0 of "C001S0001" becomes "C001S0001-00". The 16 bytes hold the dash, any int and the
// terminator.
std::string PartName(const std::string& base, int part) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "-%02d", part);
    return base + suffix;
}

}  // namespace

std::string SaveErrorText(const CZvcData& recording) {
    const std::string cause = recording.GetFailureCause();
    return cause.empty() ? std::string(kSaveError) : std::string(kSaveError) + "\n" + cause;
}

// Returns without a message when no camera window is ready. The settings are copied once here, so
// the whole run works from one set of values even though it spans several recordings.
void CKDXSaveEngine::OnSave() {
    if (!host_.CameraFrameReady()) return;
    host_.DispatchPlayCommand(kPlayPause, 0, 0, 0);
    const KdxSettings settings = host_.GetSettings();
    // With stepping switched off the stored SaveStep is ignored and every frame of the range is
    // written.
    const int step = settings.SaveStepOnOff ? settings.SaveStep : 1;
    if (host_.MultiDisplay())
        SaveAllCameras(settings, step);
    else
        SaveOneCamera(settings, step);
}

// The button, the cursor and the flags are reset before the message is shown, so the engine is
// already idle while the box is up. A null message ends the run silently.
void CKDXSaveEngine::Finish(const char* message, SaveMessageIcon icon) {
    host_.SetButtonState(SaveButtonState::Idle);
    host_.SetArrowCursor();
    selection_.clear();
    if (message) host_.ShowMessage(message, icon);
}

// Both indexes are 0-based, while cameras and partitions are numbered from 1 elsewhere. Anything
// outside the arrays counts as not marked, which includes every query after Finish has emptied
// them.
bool CKDXSaveEngine::Marked(size_t camera, int partition) const {
    return camera < selection_.size() && partition >= 0 &&
           static_cast<size_t>(partition) < selection_[camera].size() && selection_[camera][partition] == 1;
}

// On entry count is the size of each flag array, on success the number of partitions to walk. When
// this returns false, Finish has already run, so the caller only has to return.
bool CKDXSaveEngine::ChoosePartitions(int cameraArgument, int cameras, int& count) {
    host_.SetButtonState(SaveButtonState::Setup);
    // A count the camera reports is checked before arrays of its size are
    // made; a count out of range is a failed allocation.
    if (count < 1 || count > kMaxPartitions) {
        Finish(nullptr, SaveMessageIcon::Exclamation);
        return false;
    }
    selection_.assign(static_cast<size_t>(cameras), std::vector<int>(static_cast<size_t>(count), 0));
    // The dialog writes straight into selection_ through these pointers, so the vectors must not
    // be resized or cleared until it has returned.
    std::vector<int*> table;
    for (auto& flags : selection_) table.push_back(flags.data());
    if (!host_.RunPartitionDialog(cameraArgument, &count, table.data())) {
        Finish(kSaveCancelled, SaveMessageIcon::Exclamation);
        return false;
    }
    // The dialog may lower the count; it never reaches past the arrays.
    count = std::clamp(count, 0, static_cast<int>(selection_.front().size()));
    return true;
}

// Every exit before the button state first changes is a plain return, because there is nothing for
// Finish to undo yet. After that point each way out goes through Finish, here or in the method
// called.
void CKDXSaveEngine::SaveOneCamera(const KdxSettings& settings, int step) {
    const int number = host_.SelectedCamera();
    CZvcDataFromCamera* camera = number >= 1 ? host_.GetCamera(number) : nullptr;
    if (!camera) return;
    camera->OnLiveThread(0, -1);
    camera->OnLive(0);
    camera->Pause();

    const int format = host_.FileFormat();
    const std::string refusal = SaveFormatRefusal(format, static_cast<uint32_t>(camera->GetCameraParams().DeviceType));
    if (!refusal.empty()) {
        host_.ShowMessage(refusal, SaveMessageIcon::Exclamation);
        return;
    }

    int count = 1;
    bool chosen = false;
    const CAMERA_PARAMS_EX ex = camera->GetCameraParamsEx();
    if (settings.PartitionPackageDownload && ex.HavePartition) {
        count = PartitionCountOf(ex);
        if (!ChoosePartitions(number, 1, count)) return;
        chosen = true;
    }
    host_.SetButtonState(SaveButtonState::Downloading);

    const std::string extension = SaveFileExtension(format, camera->GetCameraInfoHeader().colorBit);
    // Without a partition choice count stays 1, and the single pass saves whichever partition the
    // camera is set to. With one, unmarked partitions are skipped: flags 1,0,1 save partitions 1
    // and 3.
    for (int i = 0; i < count; ++i) {
        if (chosen) {
            if (!Marked(0, i)) continue;
            // Flag index 0 stands for parameter value 1. The switch has to come before
            // SaveRecording, which reads the frame range from the camera.
            host_.ApplyCameraParameter(number, kParamPartition, i + 1);
        }
        // SaveRecording has already reported the failure and cleared the flags, so a second Finish
        // here would show another message.
        if (SaveRecording(*camera, 0, settings, step, format, extension) != Outcome::Saved) return;
    }
    Finish(kSaveCompleted, SaveMessageIcon::Information);
}

// Camera 1 stands for all cameras in the format check, the file extension and the decision whether
// the partition dialog is run.
void CKDXSaveEngine::SaveAllCameras(const KdxSettings& settings, int step) {
    CZvcDataFromCamera* first = host_.GetCamera(1);
    if (!first) return;
    first->OnMultiLiveThread(0, -1);

    const int format = host_.FileFormat();
    const std::string refusal = SaveFormatRefusal(format, static_cast<uint32_t>(first->GetCameraParams().DeviceType));
    if (!refusal.empty()) {
        host_.ShowMessage(refusal, SaveMessageIcon::Exclamation);
        return;
    }

    const int cameras = std::clamp(host_.FrameCameraCount(), 0, kKdxMaxCameras);
    int count = 1;
    // The count offered is the largest of any camera: with 4 and 8 partitions the dialog gets
    // arrays of 8 for both.
    if (settings.PartitionPackageDownload && first->GetCameraParamsEx().HavePartition) {
        for (int c = 1; c <= cameras; ++c)
            if (CZvcDataFromCamera* camera = host_.GetCamera(c))
                count = std::max(count, PartitionCountOf(camera->GetCameraParamsEx()));
        // At least one array is made even for zero cameras, because ChoosePartitions reads the
        // first one to limit the count.
        if (!ChoosePartitions(1, std::max(cameras, 1), count)) return;
    }
    host_.SetButtonState(SaveButtonState::Downloading);

    // The extension is taken once, from camera 1.
    const std::string extension = SaveFileExtension(format, first->GetCameraInfoHeader().colorBit);
    // Partitions form the outer loop because the switch below is sent to all cameras at once, so
    // one partition is saved from each camera before moving on.
    for (int p = 0; p < count; ++p) {
        for (int c = 1; c <= cameras; ++c) {
            CZvcDataFromCamera* camera = host_.GetCamera(c);
            if (!camera) {
                // A camera that is gone ends the whole run without a message. Recordings saved
                // before it stay on disk.
                Finish(nullptr, SaveMessageIcon::Exclamation);
                return;
            }
            camera->OnLive(0);
            const CAMERA_PARAMS_EX ex = camera->GetCameraParamsEx();
            if (settings.PartitionPackageDownload && ex.HavePartition) {
                // The first test is needed because count is the maximum over the cameras: one with
                // 4 partitions is passed over for p = 4 and up. The page's SelectDownload choice
                // is not consulted on this branch.
                if (p >= PartitionCountOf(ex) || !Marked(static_cast<size_t>(c - 1), p)) continue;
                if (camera->GetPartition() != p + 1) host_.ApplyCameraParameterAll(kParamPartition, p + 1);
            } else if (!settings.SelectDownload[static_cast<size_t>(c - 1)]) {
                continue;
            }
            if (SaveRecording(*camera, c, settings, step, format, extension) != Outcome::Saved) return;
        }
    }
    Finish(kSaveCompleted, SaveMessageIcon::Information);
}

// Checks the range, hands the view's cursor and the piezo values to the recording, then turns the
// result of WriteRecording into a message. Every Failed return has been through Finish, while
// Saved leaves the button and flags alone so that the callers can go on with the next recording.
CKDXSaveEngine::Outcome CKDXSaveEngine::SaveRecording(CZvcDataFromCamera& camera, int paneCamera,
                                                      const KdxSettings& settings, int step, int format,
                                                      const std::string& extension) {
    const auto fail = [&](const char* message) {
        Finish(message, SaveMessageIcon::Exclamation);
        return Outcome::Failed;
    };
    const auto failedWriting = [&] {
        const std::string message = SaveErrorText(camera);
        Finish(message.c_str(), SaveMessageIcon::Exclamation);
        return Outcome::Failed;
    };
    // Both ends are inclusive frame indexes: with Total 100 the last valid AreaEnd is 99, and
    // equal ends save one frame.
    const FRAME_PARAMS frames = camera.GetInnerFrame();
    if (frames.AreaStart < 0 || frames.AreaEnd < 0 || frames.AreaStart > frames.AreaEnd ||
        frames.AreaEnd >= frames.Total)
        return fail(kRangeError);

    SaveViewState view;
    if (!host_.GetView(paneCamera, view)) return fail(nullptr);
    // The single pane is asked for as camera 0, so the real number comes from its view. The names
    // need a number from 1 up.
    const int number = paneCamera == 0 ? view.cameraNumber : paneCamera;
    if (number < 1) return fail(nullptr);

    // The cursor is drawn in only when it is locked and the box is ticked. The other branch
    // switches it off explicitly, so the choice of an earlier save does not stay on the recording.
    if (view.cursorLocked && host_.CursorSaveChecked())
        camera.SetCrossCursorSave(1, std::max(view.cursorX, 0), std::max(view.cursorY, 0),
                                  static_cast<uint32_t>(settings.CursorColorLock));
    else
        camera.SetCrossCursorSave(0, 0, 0, static_cast<uint32_t>(settings.CursorColorLock));

    PIEZO_PARAMS piezo{};
    if (host_.GetPiezoParams(piezo)) camera.SetCihPiezoParams(1, piezo);

    const SaveFrameSpan span{frames.AreaStart, frames.AreaEnd, step};
    // Only result 0 asks the recording for a cause. A name error arises before anything is written
    // through it, so it gets the plain text.
    switch (WriteRecording(camera, number, settings, span, format, extension)) {
        case 0: return failedWriting();
        case kWriteNameError: return fail(kSaveError);
        case 2: return fail(kSaveCancelled);
        case 3: return fail(kSaveStopped);
        case kWriteWaveError: return fail(kAnalogError);
        default: break;
    }
    return Outcome::Saved;
}

// Shows no message and leaves the button alone; the caller interprets the code. The options and
// header data are set before camera.Save, and the wave data follows it.
int CKDXSaveEngine::WriteRecording(CZvcDataFromCamera& camera, int number, const KdxSettings& settings,
                                   const SaveFrameSpan& span, int format, const std::string& extension) {
    ApplySaveOptions(camera, format, host_.SaveOptions(), settings);

    // One byte more than the text length, zeroed, leaves room for the terminator.
    char scene[kCihTextLength + 1] = {};
    camera.GetSceneName(scene);
    const SaveNames names = ComposeSaveNames(SaveNameRules::FromSettings(settings), settings.SavePath, scene,
                                             host_.GetCameraCaption(number), number, format, extension);
    if (names.error) return kWriteNameError;

    camera.SetDisplayedFrameNumberSave(settings.DisplayedFrameNumberSave);
    camera.SetTextEmbedding(settings.TextEmbedding);

    const int sources = host_.GraphSourceBits();
    // The interface board wins when both bits are set: sources 6 gives 2. With neither bit the
    // board is 0, and that is still passed on below.
    const int board = sources & kSourceInterfaceBoard ? kSourceInterfaceBoard : sources & kSourceContec ? kSourceContec : 0;
    camera.SetCihAdBoard(board);
    if (board) {
        camera.SetCihAdBoardFileName(WaveDataFileName(names.base).c_str());
        camera.SetCihAdBoardFileNum(host_.AnalogBoardFileNumber());
    }

    // SaveOverWriteCheck is passed inverted.
    const int result = camera.Save(settings.SavePath.c_str(), names.base.c_str(), span.first, span.last, span.step,
                                   format, settings.CreateSubfolder, names.subfolder.c_str(),
                                   !settings.SaveOverWriteCheck, 1, 0);
    // A failed, cancelled or stopped save gets no wave data.
    if (result == 0 || result == 2 || result == 3) return result;

    // This depends on an open board, not on the graph source bits tested above.
    if (host_.AnalogBoardOpen()) {
        const std::string folder = settings.CreateSubfolder
                                       ? (std::filesystem::path(settings.SavePath) / names.subfolder).string()
                                       : settings.SavePath;
        const int rate = camera.GetRecordRate();
        const int parts = camera.GetNumberOfAviDivide();
        // A divided AVI gets one wave file per part, each covering that part's own frames, named
        // with "-00", "-01" and so on. The first that fails ends the loop, and the earlier ones
        // remain.
        if (format == kFormatAvi && camera.GetAviDivide() && parts > 1) {
            for (int k = 0; k < parts; ++k)
                if (host_.SaveAnalogBoardWaveData(folder, PartName(names.base, k), rate,
                                                  camera.GetDivideAviSaveStartFrame(k),
                                                  camera.GetDivideAviSaveEndFrame(k), span.step) != 1)
                    return kWriteWaveError;
        } else if (host_.SaveAnalogBoardWaveData(folder, names.base, rate, span.first, span.last, span.step) != 1) {
            return kWriteWaveError;
        }
    }
    return result;
}


}  // namespace kdx::viewer
