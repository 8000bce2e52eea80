#include "modules/ethernet/eth_module_state.h"

CameraModuleDescription QloxEthDescription() {
    CameraModuleDescription d;
    d.settingsStore = SettingsStoreConfig{"QloxEth", kQloxEthSettingsRevision, kQloxEthSettingsRevision, false};
    d.mutexWaitMs = 3000;
    // No bus speed on this wire, link settings of kind 2, no read-ahead;
    // the reference frame is the packed map alone.
    d.appliesBusSpeed = false;
    d.linkCode = 2;
    d.readAhead = false;
    d.calibrationTransferBytes = kCalibrationMapBytes;
    d.modeChangeFrameInReply = true;
    // The converters: kinds 33 and 34 on the path of 20 and 21, no
    // intensifier check, no edge enhancement, the kind's default gains
    // whenever the channel gains are off; the gain read keeps the crosstalk
    // correction as it is; the raw and monochrome converters leave the
    // received frame for the pixel read-out.
    d.converters.ownPathForKinds33And34 = false;
    d.converters.intensifierCheck = false;
    d.converters.edgeEnhancement = false;
    d.converters.unityGainSwitch = false;
    d.converters.gainReadClearsCrosstalk = false;
    d.converters.monoKeepsReceivedFrame = true;
    return d;
}

EthModuleState::EthModuleState() : CameraModule(QloxEthDescription(), ethTransport), ethTransport(*this) {}

EthModuleState::~EthModuleState() = default;

EthModuleState& EthModule() {
    // Made at the process attach of the module, destroyed after the detach
    // work when the module is unloaded.
    static EthModuleState state;
    return state;
}
