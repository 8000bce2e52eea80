#include "modules/gige/geth_module_state.h"

#include "modules/camera_logic/frame_command.h"
#include "modules/gige/geth_ae_shutter_table.h"

CameraModuleDescription QloxGEthDescription() {
    CameraModuleDescription d;
    d.settingsStore = SettingsStoreConfig{"QloxGEth", kQloxGEthSettingsRevision, kQloxGEthSettingsRevision, false};
    d.mutexWaitMs = 60000;
    d.appliesBusSpeed = false;
    d.linkCode = 4;
    d.readAhead = false;
    // A change between live and playback makes the camera push a frame.
    d.drainsModeChangeFrames = true;
    // The reference maps come as one block of the packed map alone; the
    // per-frame records follow the command's reply.
    d.calibrationTransferBytes = kCalibrationMapBytes;
    d.frameRecords.dataAfterReply = true;
    d.frameRecords.waitBeforeData = false;
    // Command 184 asks for at least 11 records; a transfer holds what the
    // 2 MB receive buffer holds, larger or negative counts are refused.
    d.frameRecords.fewestAsked = 11;
    d.frameRecords.limit = kReceiveBufferBytes / kFrameRecordBytes;
    d.frameRecords.refuseBeyondLimit = true;
    d.aeShutters = &kGEthAeShutters;
    // Recorded frames outside the random trigger modes are asked for from
    // block 1, their data records without a block.
    d.frameBlockOutsideRandom = 1;
    // The camera reads out any window of even sides (a size off its list
    // of standard sizes is a variable one): the Bayer pattern needs pairs.
    d.frameSideStep = 2;
    // The defect's echo is repaired with the neighbours of its own place.
    d.converters.echoOwnNeighbours = true;
    return d;
}

GEthModuleState::GEthModuleState() : CameraModule(QloxGEthDescription(), gethTransport), gethTransport(*this) {}

GEthModuleState::~GEthModuleState() = default;

GEthModuleState& GEthModule() {
    static GEthModuleState state;
    return state;
}
