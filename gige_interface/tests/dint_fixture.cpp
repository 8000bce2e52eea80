#include "dint_fixture.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <future>
#include <thread>

#include <arpa/inet.h>
#include <unistd.h>

#include "platform/clock.h"
#include "platform/datagram_tally.h"
#include "platform/module_loader.h"
#include "platform/registry.h"
#include "platform/timer_queue.h"

namespace kdx::test {

uint32_t Ip(const char* dotted) {
    uint32_t address = 0;
    ::inet_pton(AF_INET, dotted, &address);
    return address;
}

void DintTest::SetUp() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // One folder, which TearDown removes whole: a parameterized test's
    // name ("Name/0") would make a folder within one.
    std::string name = info->name();
    std::replace(name.begin(), name.end(), '/', '-');
    dir_ = std::filesystem::temp_directory_path() / ("kdx-dint-" + std::to_string(::getpid()) + "-" + name);
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    ::setenv("KDX_REGISTRY_DIR", dir_.c_str(), 1);
    handledBefore_ = DatagramTally::Instance().HandledCount();
}

void DintTest::TearDown() {
    for (auto& camera : cameras_) camera->Stop();
    Unload();
    cameras_.clear();
    Clock::Instance().UseVirtualTime(false);
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
}

void DintTest::SetDintValues(const std::map<std::string, uint32_t>& values) {
    RegKey key = RegKey::Create(HKEY_CURRENT_USER, "SOFTWARE\\TALVERN\\KDX\\DINTNET");
    ASSERT_TRUE(key);
    for (const auto& [name, value] : values) ASSERT_TRUE(key.SetDword(name, value));
}

void DintTest::UseShortTimers() {
    SetDintValues({{"ReplyWaitTimer", 500}, {"LeTimer", 0}, {"PacketSize", 8994}});
}

const DintNetExports& DintTest::Load() {
    if (module_ == nullptr) {
        HMODULE module = LoadLibraryA("DintNet.dll");
        EXPECT_NE(module, nullptr) << kdx::ModuleLoadError();
        module_ = module;
        auto bind = [&](auto& slot, const char* name) {
            slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(GetProcAddress(module, name));
            EXPECT_NE(slot, nullptr) << name;
        };
        bind(dint.Start, "DINTStart");
        bind(dint.GetEnvironment, "DINTGetEnvironment");
        bind(dint.SetEnvironment, "DINTSetEnvironment");
        bind(dint.DetectDevice, "DINTDetectDevice");
        bind(dint.OpenDevice, "DINTOpenDevice");
        bind(dint.CloseDevice, "DINTCloseDevice");
        bind(dint.Init, "DINTInit");
        bind(dint.Send, "DINTSend");
        bind(dint.Receive, "DINTReceive");
        bind(dint.Wait, "DINTWait");
        bind(dint.WaitCancel, "DINTWaitCancel");
        bind(dint.GetPointer, "DINTGetPointer");
        bind(dint.GetPointerEnd, "DINTGetPointerEnd");
    }
    return dint;
}

void DintTest::Unload() {
    if (module_ != nullptr) FreeLibrary(static_cast<HMODULE>(module_));
    module_ = nullptr;
    dint = DintNetExports{};
}

int DintTest::Start() {
    Load();
    int err = 99;
    EXPECT_EQ(dint.Start(&err), 0) << "err " << err;
    return err;
}

sim::GigeCamera& DintTest::AddCamera(const std::string& address, uint32_t largestFrame, uint32_t answer) {
    sim::GigeCameraConfig config;
    config.address = address;
    config.largestFrame = largestFrame;
    config.answerValue = answer;
    auto camera = std::make_unique<sim::GigeCamera>(config);
    std::string error;
    EXPECT_TRUE(camera->Start(error)) << error;
    cameras_.push_back(std::move(camera));
    return *cameras_.back();
}

int DintTest::OpenCamera(const sim::GigeCamera& camera) {
    // The open's probe and connect answers are waited for with the clock
    // standing still, so however loaded the machine no answer comes after
    // its wait (a probe waits a tenth of the reply wait only). A camera that
    // does not answer within seconds gets the clock moved past every wait.
    Clock& clock = Clock::Instance();
    const bool stillClock = !clock.IsVirtual();
    if (stillClock) clock.UseVirtualTime(true, clock.NowMs());
    int err = 99;
    auto open = std::async(std::launch::async, [&] { return dint.OpenDevice(0, camera.Address(), &err); });
    if (open.wait_for(std::chrono::seconds(20)) != std::future_status::ready) clock.AdvanceMs(600000);
    const int handle = open.get();
    if (stillClock) clock.UseVirtualTime(false);
    EXPECT_GE(handle, 0) << "err " << err;
    EXPECT_EQ(err, 0);
    return handle;
}

int DintTest::OpenInVirtualTime(const std::map<std::string, uint32_t>& values, sim::GigeCamera*& camera) {
    SetDintValues(values);
    Clock::Instance().UseVirtualTime(true, 1000);
    camera = &AddCamera("127.0.0.2");
    EXPECT_EQ(Start(), 0);
    return OpenCamera(*camera);
}

::testing::AssertionResult DintTest::Settle() {
    using Steady = std::chrono::steady_clock;
    const auto deadline = Steady::now() + std::chrono::seconds(10);
    const DatagramTally& host = DatagramTally::Instance();
    auto recorded = [&] {
        size_t n = 0;
        for (const auto& camera : cameras_) n += camera->Received().size();
        return n;
    };
    auto sent = [&] {
        uint64_t n = 0;
        for (const auto& camera : cameras_) n += camera->SentToHost();
        return n;
    };
    auto quiet = [&] {
        for (const auto& camera : cameras_)
            if (!camera->Quiet()) return false;
        return true;
    };
    for (;;) {
        // The cameras record and answer what reached them; a loaded machine
        // may take a while to run their threads. Their sockets give no
        // wake-up, so this looks again every real millisecond.
        while (!quiet()) {
            if (Steady::now() >= deadline) return ::testing::AssertionFailure() << "a camera is still busy";
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        const size_t recordedBefore = recorded();
        const uint64_t sentBefore = sent();
        // The host handles every answer.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Steady::now());
        const auto leftMs = static_cast<uint32_t>(std::max<int64_t>(left.count(), 0));
        if (!host.WaitHandled(handledBefore_ + sentBefore, leftMs)) {
            return ::testing::AssertionFailure() << "the host handled " << host.HandledCount() - handledBefore_
                                                 << " datagrams of the " << sentBefore << " the cameras sent";
        }
        // At rest when handling them sent the cameras nothing new and they
        // sent nothing more themselves; otherwise the next round.
        if (quiet() && recorded() == recordedBefore && sent() == sentBefore) return ::testing::AssertionSuccess();
    }
}

void DintTest::AdvanceTimersTo(uint64_t targetMs) {
    Clock& clock = Clock::Instance();
    TimerQueue& timers = TimerQueue::Instance();
    for (;;) {
        const auto due = timers.NextDueMs();
        const uint64_t step = due && *due <= targetMs ? *due : targetMs;
        const uint64_t now = clock.NowMs();
        if (step > now) clock.AdvanceMs(step - now);
        ASSERT_TRUE(timers.WaitIdle(5000));
        // What the timers sent arrives while the clock stands still: the
        // cameras record it at this time, and their answers are handled by
        // the host before the next timer can look at the connection.
        ASSERT_TRUE(Settle());
        if (!due || *due > targetMs) break;
    }
}

}  // namespace kdx::test
