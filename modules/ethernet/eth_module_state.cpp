#include "modules/ethernet/eth_module_state.h"

CameraModuleDescription QloxEthDescription() {
    CameraModuleDescription d;
    d.settingsStore = SettingsStoreConfig{"QloxEth", kQloxEthSettingsRevision, kQloxEthSettingsRevision, false};
    d.mutexWaitMs = 3000;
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
