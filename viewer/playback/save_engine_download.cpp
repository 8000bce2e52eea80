/*
 * Begin fixes the format and extension for a whole download, and each Save then writes one
 * recording through the shared engine and returns its code unchanged.
 */
#include "viewer/playback/save_engine_download.h"

#include "recording_container/zvc_data_from_camera.h"

namespace kdx::viewer {

// Save passes the engine's codes straight through, so both sets must stay equal.
static_assert(DownloadSaver::kNameError == CKDXSaveEngine::kWriteNameError);
static_assert(DownloadSaver::kWaveError == CKDXSaveEngine::kWriteWaveError);

void SaveEngineDownloadSaver::Begin(CZvcDataFromCamera* first) {
    format_ = host_.FileFormat();
    extension_ = first ? SaveFileExtension(format_, first->GetCameraInfoHeader().colorBit) : std::string();
}

int SaveEngineDownloadSaver::Save(const DownloadRequest& request) {
    if (!request.camera || request.cameraNo < 1) return kError;
    // Settings are read afresh for each recording.
    const KdxSettings settings = host_.GetSettings();
    const SaveFrameSpan span{request.first, request.last, settings.SaveStepOnOff ? settings.SaveStep : 1};
    return engine_.WriteRecording(*request.camera, request.cameraNo, settings, span, format_, extension_);
}

}  // namespace kdx::viewer
