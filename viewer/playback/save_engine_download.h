// The automatic download after a recording, saved through the save engine:
// the same options, names, header side data and wave data as the Data Save
// page, with the frames the Camera page chose around the new trigger.
#pragma once

#include <string>

#include "viewer/camera/camera_page_services.h"
#include "viewer/playback/save_engine.h"

namespace kdx::viewer {

class SaveEngineDownloadSaver : public DownloadSaver {
public:
    explicit SaveEngineDownloadSaver(SaveEngineHost& host) : host_(host), engine_(host) {}

    // Takes the extension of the application's format once per download,
    // from the first camera (its picture depth picks PBM, PGM or PPM).
    void Begin(CZvcDataFromCamera* first) override;
    int Save(const DownloadRequest& request) override;

private:
    SaveEngineHost& host_;
    CKDXSaveEngine engine_;
    int format_ = 0;
    std::string extension_;
};

}  // namespace kdx::viewer
