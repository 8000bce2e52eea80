// The IEEE 1394 module's transport for the shared camera logic: commands
// through the register mailbox, blocks through the driver's block requests,
// the module's registry key "Qlox1394" and settings revision 1911.
#pragma once

#include "modules/ieee1394/camera_logic/camera_transport.h"
#include "modules/ieee1394/camera_logic/settings_store.h"

constexpr uint32_t kQlox1394SettingsRevision = 1911;

class Ieee1394Transport : public CameraTransport {
public:
    int SendCameraCommand(int slot, CameraCommand& command) override;
    int IssueCameraCommand(int slot, CameraCommand& command) override;
    int ReceiveCommandReply(int slot, CameraCommand& reply) override;
    int ReadBlock(int slot, uint32_t address, uint32_t packetSize, uint32_t length, void* buffer) override;
    int WriteBlock(int slot, uint32_t address, uint32_t packetSize, uint32_t length, const void* data) override;
    int FinishPendingTransfer(int slot) override;
    int SetBusSpeed(int slot, uint32_t speed) override;
    std::string ModuleKeyName() const override { return "Qlox1394"; }
    uint32_t SettingsRevision() const override { return kQlox1394SettingsRevision; }
    uint32_t MinimumSettingsRevision() const override { return kQlox1394SettingsRevision; }
};

// The module's one transport.
Ieee1394Transport& Transport();
SettingsStoreConfig Qlox1394SettingsStore();
