// The Configuration dialog's settings copy: which edits need a restart,
// the divided-AVI border that is only replaced when picked, and the
// hand-over to the IP Address Register.
#include <gtest/gtest.h>

#include "viewer/shell/configuration_model.h"
#include "viewer/shell/ui_services.h"

namespace {

using namespace kdx::viewer;

// Checks the settings copy that the Configuration dialog edits. A model is built from a settings
// struct and a network struct, changed through its selectors or directly through Settings(), then
// read back. Two results are watched: Changed() after picks and register runs, and the message
// ConfirmOk raises through a scripted message box. Stored values reach the combo boxes by lookup,
// which gives the list position, or -1 for a value the list lacks: device 16 is entry 2, device 3
// has none.
TEST(ConfigurationModel, ComboListsFindStoredValues) {
    struct Case {
        std::span<const ComboEntry> entries;
        int32_t value;
        int index;
    };
    const Case cases[] = {
        {CameraDeviceEntries(), 0, 0},    {CameraDeviceEntries(), 16, 2},  {CameraDeviceEntries(), 2, 4},
        {CameraDeviceEntries(), 160, 9},  {CameraDeviceEntries(), 3, -1},  {AviFrameRateEntries(), 10, 6},
        {SandglassZoomEntries(), 150, 2}, {InterpolationEntries(), 4, 2},  {InterpolationEntries(), 3, -1},
    };
    for (const Case& c : cases) EXPECT_EQ(EntryIndexOf(c.entries, c.value), c.index) << c.value;
}

// The stored 3 matches no entry, so the box shows entry 0 while the setting stays 3; a dialog left
// untouched must not turn it into 0. An explicit pick does write: entry 0 stores 0 and entry 1
// stores 2, so list positions and stored values differ.
TEST(ConfigurationModel, AviDivideIsOnlyReplacedWhenPicked) {
    KdxSettings settings;
    settings.AviDivide = 3;
    ConfigurationModel untouched(settings, NetDetectionSettings());
    EXPECT_EQ(untouched.AviDivideIndex(), 0);
    EXPECT_EQ(untouched.Settings().AviDivide, 3);

    ConfigurationModel touched(settings, NetDetectionSettings());
    touched.SelectAviDivide(0);
    EXPECT_EQ(touched.Settings().AviDivide, 0);
    touched.SelectAviDivide(1);
    EXPECT_EQ(touched.Settings().AviDivide, 2);
    EXPECT_EQ(touched.AviDivideIndex(), 1);
    EXPECT_FALSE(touched.Changed());
}

TEST(ConfigurationModel, RestartMessageOnlyForStartUpOptions) {
    KdxSettings settings;
    settings.CameraDevice = 1;
    settings.OnLive = 1;
    struct Case {
        const char* what;
        // Lambdas without captures convert to this plain function pointer, which keeps the table a
        // simple array.
        void (*edit)(ConfigurationModel&);
        bool message;
    };
    const Case cases[] = {
        {"cursor colour", [](ConfigurationModel& m) { m.Settings().CursorColorNormal = 0xFF; }, false},
        {"same device", [](ConfigurationModel& m) { m.SelectCameraDevice(1); }, false},
        {"other device", [](ConfigurationModel& m) { m.SelectCameraDevice(9); }, true},
        {"live at start", [](ConfigurationModel& m) { m.SetOnLive(false); }, true},
    };
    for (const Case& c : cases) {
        // A fresh model for each case, since an earlier edit that needs a restart would otherwise
        // raise the message for the cases after it.
        ConfigurationModel model(settings, NetDetectionSettings());
        c.edit(model);
        ScriptedMessageBox boxes;
        model.ConfirmOk(boxes);
        // Fatal on a mismatch, because the lines below index the first box.
        ASSERT_EQ(boxes.Boxes().size(), c.message ? 1u : 0u) << c.what;
        if (c.message) {
            EXPECT_EQ(boxes.Boxes()[0].text, "Changed setup becomes effective from next KDX startup.");
            EXPECT_EQ(boxes.Boxes()[0].style & MB_ICONMASK, MB_ICONINFORMATION);
        }
    }
}

// A register dialog that records what it was given and answers from a
// script.
class ScriptedRegister : public IpAddressRegister {
public:
    void LoadAddressBook() override { loaded = true; }
    void SetValues(const NetDetectionSettings& net) override { given = net; }
    bool Run() override { return ok; }
    NetDetectionSettings GetValues() const override { return answer; }

    bool loaded = false;
    bool ok = true;
    NetDetectionSettings given;
    NetDetectionSettings answer;
};

// Addresses are held with the first octet in the high byte: 0xC0A80001 is 192.168.0.1. A cancelled
// run still receives the current values but leaves the model unchanged; an accepted run copies
// back the device limit, the address list and the base address.
TEST(ConfigurationModel, IpAddressRegisterHandOver) {
    NetDetectionSettings net;
    net.maxDevices = 2;
    net.timeoutMs = 5000;
    net.addressCount = 1;
    net.addresses[0] = 0xC0A80001;
    net.baseAddress = 0xC0A80000;

    ScriptedRegister cancelled;
    cancelled.ok = false;
    ConfigurationModel model(KdxSettings(), net);
    EXPECT_FALSE(model.RunIpAddressRegister(cancelled));
    EXPECT_TRUE(cancelled.loaded);
    EXPECT_EQ(cancelled.given.maxDevices, 2);
    EXPECT_EQ(cancelled.given.timeoutMs, 5000);
    EXPECT_EQ(cancelled.given.addresses[0], 0xC0A80001u);
    EXPECT_FALSE(model.Changed());

    ScriptedRegister accepted;
    accepted.answer.maxDevices = 4;
    // Differs from the model's 5000 so that a time-out copied back by mistake would show.
    accepted.answer.timeoutMs = 9999;
    accepted.answer.addressCount = 2;
    accepted.answer.addresses[1] = 0x0A000002;
    accepted.answer.baseAddress = 0x0A000000;
    EXPECT_TRUE(model.RunIpAddressRegister(accepted));
    EXPECT_TRUE(model.Changed());
    EXPECT_EQ(model.Net().maxDevices, 4);
    EXPECT_EQ(model.Net().addressCount, 2);
    EXPECT_EQ(model.Net().addresses[1], 0x0A000002u);
    EXPECT_EQ(model.Net().baseAddress, 0x0A000000u);
    // The time-out is not taken back.
    EXPECT_EQ(model.Net().timeoutMs, 5000);

    // A count beyond the list is held to it.
    ScriptedRegister tooMany;
    // An unchecked count of 1000 would make later loops run past the fixed address array.
    tooMany.answer.addressCount = 1000;
    model.RunIpAddressRegister(tooMany);
    EXPECT_EQ(model.Net().addressCount, kMaxNetAddresses);
}

}  // namespace
