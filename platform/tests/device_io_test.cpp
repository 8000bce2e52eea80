/*
 * Tests the Win32-style device calls against a fake device that is registered under a path and an
 * interface class, opened, and sent control requests, with return values, last errors and received
 * bytes checked. The registry and the clock are process-wide objects, so the fixture resets them
 * around each test, and time-outs run on virtual time. A pending request is shared by the device
 * and the test, which completes it later from another thread, or tries to after the handle is
 * closed.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/clock.h"
#include "platform/device_io.h"

namespace {

constexpr GUID kClassA = {0x6994AD05, 0x93EF, 0x11D0, {0xA3, 0xCC, 0x00, 0xA0, 0xC9, 0x22, 0x31, 0x96}};
// A second class, there to show that enumeration leaves out interfaces of other classes.
constexpr GUID kClassB = {0x12345678, 0x1, 0x2, {1, 2, 3, 4, 5, 6, 7, 8}};
constexpr DWORD kEcho = 0x220000;     // copies the input to the output
constexpr DWORD kPending = 0x220100;  // stays pending until the test completes it

// A device that echoes its input and keeps overlapped requests pending.
class EchoDevice : public kdx::Device {
public:
    explicit EchoDevice(bool exclusive = false) : exclusive_(exclusive) {}
    bool Exclusive() const override { return exclusive_; }
    uint32_t OnOpen(uint64_t) override { return ++opens, kdx::device_status::kSuccess; }
    void OnClose(uint64_t) override { ++closes; }
    uint32_t Control(uint64_t, uint32_t code, std::span<const uint8_t> in, std::span<uint8_t> out,
                     uint32_t& returned) override {
        if (code != kEcho) return kdx::device_status::kInvalidParameter;
        // The status reaches the caller as a last error: 3 bytes in with room for 2 out ends as
        // ERROR_INSUFFICIENT_BUFFER. The check also keeps the copy below inside the output.
        if (out.size() < in.size()) return kdx::device_status::kInsufficientBuffer;
        std::memcpy(out.data(), in.data(), in.size());
        returned = static_cast<uint32_t>(in.size());
        return kdx::device_status::kSuccess;
    }
    uint32_t ControlAsync(uint64_t id, std::shared_ptr<kdx::AsyncRequest> request) override {
        // Just kPending is held back; other codes take the base class's way.
        if (request->Code() != kPending) return Device::ControlAsync(id, request);
        // The shared pointer keeps the request alive after its handle is closed, which the
        // cancellation test relies on.
        pending = request;
        return kdx::device_status::kIoPending;
    }
    std::shared_ptr<kdx::AsyncRequest> pending;
    int opens = 0, closes = 0;

private:
    bool exclusive_;
};

class DeviceIo : public ::testing::Test {
protected:
    void SetUp() override {
        // A hardware file named in the environment could add devices of its own, so the tests
        // start without one.
        unsetenv("KDX_HARDWARE");
        kdx::DeviceRegistry::Instance().Clear();
        kdx::Clock::Instance().UseVirtualTime(true);
        // Single-threaded time-outs: a wait that would block jumps the clock.
        kdx::Clock::Instance().SetAutoAdvance(true);
    }
    void TearDown() override {
        // The registry and the clock outlive the test, so without this later tests in the process
        // would meet its devices and its virtual time.
        kdx::DeviceRegistry::Instance().Clear();
        kdx::Clock::Instance().UseVirtualTime(false);
    }
    // Hands back the device so that a test can read its counters and complete its pending request.
    std::shared_ptr<EchoDevice> Add(const char* path, const GUID& cls = kClassA, bool exclusive = false) {
        auto dev = std::make_shared<EchoDevice>(exclusive);
        EXPECT_TRUE(kdx::DeviceRegistry::Instance().Register(cls, path, dev));
        return dev;
    }
};

TEST_F(DeviceIo, GuidTextRoundTrip) {
    // Lower-case digits must parse, while the text given back is in upper case.
    auto g = kdx::ParseGuid("{6994ad05-93EF-11D0-A3CC-00A0C9223196}");
    ASSERT_TRUE(g);
    EXPECT_TRUE(*g == kClassA);
    EXPECT_EQ(kdx::GuidToString(kClassA), "{6994AD05-93EF-11D0-A3CC-00A0C9223196}");
    // In turn: nothing at all, a last group of 11 digits instead of 12, missing braces with an x
    // for a dash, and a G that is no hex digit.
    for (const char* bad : {"", "{6994AD05-93EF-11D0-A3CC-00A0C922319}", "6994AD05x93EF-11D0-A3CC-00A0C9223196",
                            "{6994AD05-93EF-11D0-A3CC-00A0C922319G}"})
        EXPECT_FALSE(kdx::ParseGuid(bad)) << bad;
}

TEST_F(DeviceIo, EnumeratesInterfacesOfOneClassInRegistrationOrder) {
    Add("\\\\?\\dev#1");
    Add("\\\\?\\other#1", kClassB);
    Add("\\\\?\\dev#2");
    EXPECT_FALSE(kdx::DeviceRegistry::Instance().Register(kClassA, "\\\\?\\DEV#1", std::make_shared<EchoDevice>()))
        << "paths compare without case";
    kdx::DeviceInterfaceList list(kClassA);
    // Of the four registrations one is refused and one belongs to kClassB, which leaves two: index
    // 1 is dev#2, and index 2 is one past the end.
    ASSERT_EQ(list.Count(), 2u);
    std::string path;
    EXPECT_TRUE(list.Path(1, path));
    EXPECT_EQ(path, "\\\\?\\dev#2");
    EXPECT_FALSE(list.Path(2, path));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_ITEMS));
}

TEST_F(DeviceIo, OpenRequestClose) {
    auto dev = Add("\\\\?\\dev#1");
    EXPECT_EQ(CreateFileA("\\\\?\\nothing", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));

    HANDLE h = CreateFileA("\\\\?\\DEV#1", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    uint8_t in[3] = {1, 2, 3}, out[8] = {};
    // Starts at a value that 3 echoed bytes cannot give, so the check below proves the call wrote
    // it.
    DWORD returned = 99;
    ASSERT_TRUE(DeviceIoControl(h, kEcho, in, 3, out, sizeof out, &returned, nullptr));
    EXPECT_EQ(returned, 3u);
    EXPECT_EQ(out[2], 3);
    EXPECT_FALSE(DeviceIoControl(h, kEcho, in, 3, out, 2, &returned, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    // The device refuses codes other than kEcho here, and its status becomes
    // ERROR_INVALID_PARAMETER.
    EXPECT_FALSE(DeviceIoControl(h, 0x999, in, 3, out, 8, &returned, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

    EXPECT_TRUE(CloseHandle(h));
    EXPECT_EQ(dev->closes, 1);
    EXPECT_FALSE(CloseHandle(h)) << "a closed handle is refused";
    EXPECT_FALSE(DeviceIoControl(h, kEcho, in, 3, out, 8, &returned, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    // A value that did not come from an open must be refused, not followed as a pointer.
    EXPECT_FALSE(DeviceIoControl(reinterpret_cast<HANDLE>(0x12345), kEcho, in, 3, out, 8, &returned, nullptr));
}

TEST_F(DeviceIo, ExclusiveDeviceAdmitsOneHandle) {
    Add("\\\\?\\excl", kClassA, true);
    Add("\\\\?\\shared");
    kdx::DeviceHandle first = kdx::DeviceHandle::Open("\\\\?\\excl");
    ASSERT_TRUE(first);
    kdx::DeviceHandle second = kdx::DeviceHandle::Open("\\\\?\\excl");
    EXPECT_FALSE(second);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    // Both temporaries live until the end of the full expression, so two handles to the shared
    // device are open at once.
    EXPECT_TRUE(kdx::DeviceHandle::Open("\\\\?\\shared") && kdx::DeviceHandle::Open("\\\\?\\shared"));
    // Closing the first handle must free the device for the next open.
    first.Reset();
    EXPECT_TRUE(kdx::DeviceHandle::Open("\\\\?\\excl"));
}

TEST_F(DeviceIo, OverlappedRequestCompletesLaterAndSetsItsEvent) {
    auto dev = Add("\\\\?\\dev#1");
    kdx::DeviceHandle h = kdx::DeviceHandle::Open("\\\\?\\dev#1", FILE_FLAG_OVERLAPPED);
    ASSERT_TRUE(h);
    kdx::Event event(false, false);
    OVERLAPPED ov{};
    ov.hEvent = &event;
    uint32_t in[3] = {1500, 0, 0};
    // The filler differs from the device's 0x5A, so the check of the last byte shows that the data
    // arrived.
    std::vector<uint8_t> buffer(16, 0xEE);
    DWORD returned = 0;
    // False with ERROR_IO_PENDING is the normal start of an overlapped request, not a failure.
    EXPECT_FALSE(DeviceIoControl(h.Get(), kPending, in, sizeof in, buffer.data(), 16, &returned, &ov));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_IO_PENDING));
    // Must stop the test when null, since the thread below dereferences it.
    ASSERT_TRUE(dev->pending);

    // Not yet complete: a bounded wait times out (virtual time, so at once).
    EXPECT_EQ(WaitForSingleObject(&event, 5100), WAIT_TIMEOUT);
    // FALSE asks without waiting, so an unfinished request answers ERROR_IO_INCOMPLETE.
    EXPECT_FALSE(GetOverlappedResult(h.Get(), &ov, &returned, FALSE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_IO_INCOMPLETE));

    // Completes from a second thread, because this one is about to wait with no time limit.
    std::thread device([&] {
        uint8_t data[20];
        std::memset(data, 0x5A, sizeof data);
        dev->pending->Complete(kdx::device_status::kSuccess, data);  // longer than the buffer
    });
    EXPECT_EQ(WaitForSingleObject(&event, INFINITE), WAIT_OBJECT_0);
    device.join();
    ASSERT_TRUE(GetOverlappedResult(h.Get(), &ov, &returned, TRUE));
    // The device offers 20 bytes for a buffer of 16, so 16 are delivered and buffer[15] is the
    // last one changed.
    EXPECT_EQ(returned, 16u) << "the device cannot write past the caller's buffer";
    EXPECT_EQ(buffer[15], 0x5A);
}

TEST_F(DeviceIo, ClosingTheHandleCancelsAPendingRequest) {
    auto dev = Add("\\\\?\\dev#1");
    HANDLE h = CreateFileA("\\\\?\\dev#1", GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
    kdx::Event event(true, false);
    OVERLAPPED ov{};
    ov.hEvent = &event;
    // Held by pointer so that the test can free it before the late completion.
    auto buffer = std::make_unique<std::vector<uint8_t>>(8, 0);
    DWORD returned = 0;
    EXPECT_FALSE(DeviceIoControl(h, kPending, nullptr, 0, buffer->data(), 8, &returned, &ov));
    // The request is still pending, so the 100 ms limit runs out on the virtual clock.
    EXPECT_FALSE(GetOverlappedResultEx(h, &ov, &returned, 100));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SEM_TIMEOUT));
    ASSERT_TRUE(CloseHandle(h));
    EXPECT_TRUE(event.IsSet());
    // Asked through the closed handle, the result must still be the cancelled request's own error.
    // TRUE does not block, as closing has already finished the request.
    EXPECT_FALSE(GetOverlappedResult(h, &ov, &returned, TRUE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_OPERATION_ABORTED));
    buffer.reset();  // the caller frees its buffer once the handle is closed
    uint8_t late[8] = {1};
    // The buffer is gone by now, so a completion this late must be turned down without writing its
    // bytes.
    EXPECT_FALSE(dev->pending->Complete(kdx::device_status::kSuccess, late));
}

TEST_F(DeviceIo, OverlappedNeedsAHandleOpenedForIt) {
    Add("\\\\?\\dev#1");
    // Opened without FILE_FLAG_OVERLAPPED, so the request below must fail at once instead of
    // staying pending.
    kdx::DeviceHandle h = kdx::DeviceHandle::Open("\\\\?\\dev#1");
    OVERLAPPED ov{};
    uint8_t out[4];
    DWORD returned = 0;
    EXPECT_FALSE(DeviceIoControl(h.Get(), kPending, nullptr, 0, out, 4, &returned, &ov));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(DeviceIo, MissingHardwareHostIsReportedAndGivesNoDevices) {
    setenv("KDX_HARDWARE", "/nonexistent/hardware.json", 1);
    setenv("KDX_MODULE_PATH", "/nonexistent", 1);
    // Cleared again after the variables are set, so that the lookup below runs under them.
    kdx::DeviceRegistry::Instance().Clear();
    // Whether the host is found beside this program or not, a missing file
    // brings up no device of the class.
    EXPECT_EQ(kdx::DeviceInterfaceList(kClassA).Count(), 0u);
    unsetenv("KDX_HARDWARE");
}

}  // namespace
