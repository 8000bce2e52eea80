// qoptdrv on the simulated optical-link board, driven through CreateFile
// and DeviceIoControl as the camera module drives it, in virtual time.
#include <sys/mman.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "drivers/optical/qoptdrv_requests.h"
#include "platform/clock.h"
#include "platform/device_io.h"
#include "platform/kernel/hardware_bus.h"
#include "platform/kernel/pnp_manager.h"
#include "simulated/camera_head/frame_memory.h"
#include "simulated/optical_board/plugged_board.h"

namespace {

using kdx::sim::OpticalBoard;

// A packed 1024 x 1024 frame at ten bits a pixel: 10,485,760 bits, or 1,310,720 bytes. The product
// is formed before the division and still fits an int.
constexpr uint32_t kFrameBytes = 1024 * 1024 * 10 / 8;

// Gives each test a freshly plugged board with two cameras and one open handle. Requests travel
// through that handle like an application's, while Board() reaches the simulation directly, to
// read its log of register writes or to inject a fault. Because the clock is virtual, tests can
// put tight bounds on how long a request took.
class Qoptdrv : public ::testing::Test {
protected:
    void SetUp() override {
        // Virtual time is on before the board is plugged, so the driver's start already runs on
        // it.
        kdx::Clock::Instance().UseVirtualTime(true, 1000);
        kdx::sim::OpticalBoardConfig config;
        kdx::sim::OpticalCameraConfig camera;
        camera.linkId = 3;
        config.cameras.push_back(camera);
        // The same struct is changed and pushed again. The entry for link 3 is already a copy and
        // keeps the default head, whose frames the tests expect to be 1024 x 1024.
        camera.linkId = 9;
        camera.head.width = 512;
        camera.head.height = 512;
        config.cameras.push_back(camera);
        std::string error;
        plugged_ = kdx::sim::PlugOpticalBoard(config, error);
        ASSERT_TRUE(plugged_) << error;
        ASSERT_EQ(plugged_->Node().StartStatus(), kdx::kernel::STATUS_SUCCESS);
        path_ = plugged_->DevicePath();
        ASSERT_FALSE(path_.empty());
        device_ = kdx::DeviceHandle::Open(path_);
        ASSERT_TRUE(device_);
        // Drops whatever the start logged, so that a test sees only the writes its own requests
        // cause.
        Board().ClearWrites();
    }

    void TearDown() override {
        // The handle goes first, because a removal completes only after the last handle closes.
        // The check on plugged_ covers a SetUp that failed before the board existed. After the
        // surprise-removal test this is the second SurpriseRemove on the same board.
        device_.Reset();
        if (plugged_) plugged_->SurpriseRemove();
        plugged_.reset();
        kdx::Clock::Instance().UseVirtualTime(false);
    }

    OpticalBoard& Board() { return plugged_->Board(); }

    // One request; the system error code (0 for success) and the output size.
    DWORD Request(uint32_t code, const void* in, size_t inSize, void* out, size_t outSize, DWORD* returned = nullptr) {
        DWORD bytes = 0;
        BOOL ok = DeviceIoControl(device_.Get(), code, in, static_cast<DWORD>(inSize), out, static_cast<DWORD>(outSize),
                                  &bytes, nullptr);
        // The count is handed out on failure too, so tests can check that a failed request reports
        // 0 bytes.
        if (returned) *returned = bytes;
        // The error code is read only after a failure, since a successful call need not reset it.
        return ok ? 0 : GetLastError();
    }

    // A result of 0 means that the FPGA took the command and interrupted, not that a camera
    // answered; only the Reply that follows tells that.
    DWORD Send(uint32_t linkId, uint32_t code, uint32_t a = 0, uint32_t b = 0) {
        QoptCommandRequest request{linkId, code, a, b};
        return Request(QOPT_IOCTL_SEND_COMMAND, &request, sizeof request, nullptr, 0);
    }

    DWORD Reply(QoptCommandRequest& reply) { return Request(QOPT_IOCTL_READ_REPLY, nullptr, 0, &reply, sizeof reply); }

    // Takes a word index, not a byte offset: index 3 is the register at byte 12. A failed read is
    // recorded as a test failure and yields 0.
    uint32_t Register(uint32_t index) {
        uint32_t value = 0;
        EXPECT_EQ(Request(QOPT_IOCTL_READ_REGISTER, &index, 4, &value, 4), 0u);
        return value;
    }

    // The target buffer appears only as a number inside the request, so DeviceIoControl gets no
    // output buffer and the driver itself must lock the caller's pages.
    DWORD FifoDma(const void* address, uint32_t length) {
        QoptFifoDmaRequest request{reinterpret_cast<uint64_t>(address), length, 0};
        return Request(QOPT_IOCTL_READ_FIFO_DMA, &request, sizeof request, nullptr, 0);
    }

    // Values written to one FPGA word since the last ClearWrites, oldest first. The log holds byte
    // offsets, so word 3 matches offset 12.
    std::vector<uint32_t> FpgaWrites(uint32_t word) {
        std::vector<uint32_t> values;
        for (const auto& w : Board().Writes())
            if (w.window == OpticalBoard::Window::Fpga && w.offset == 4 * word) values.push_back(w.value);
        return values;
    }

    // Takes a byte offset as the log holds it, unlike FpgaWrites, which takes a word index.
    std::vector<uint32_t> BridgeWrites(uint32_t offset) {
        std::vector<uint32_t> values;
        for (const auto& w : Board().Writes())
            if (w.window == OpticalBoard::Window::Bridge && w.offset == offset) values.push_back(w.value);
        return values;
    }

    static uint64_t NowUs() { return kdx::Clock::Instance().NowUs(); }

    std::shared_ptr<kdx::sim::PluggedOpticalBoard> plugged_;
    std::string path_;
    kdx::DeviceHandle device_;
};

// The bytes a camera of this size sends for a live frame. Live frames use seed 0, where recorded
// ones take theirs from RecordedFrameSeed.
std::vector<uint8_t> LiveFrameBytes(uint32_t width, uint32_t height) {
    return kdx::sim::PackPixels10(kdx::sim::FramePixels(width, height, 0, 1));
}

// Codes 111 and 112 lie on either side of the driver's switch to the long time-out: the second
// gets 200 times the first one's value and one pulse on each of bits 10 and 11.
TEST_F(Qoptdrv, CommandSetsTheTimeOutWordPulsesOnlyForLongCodesAndBuildsTheCommandWord) {
    struct Case {
        uint32_t code;
        uint32_t timeout;
        size_t pulses;
    } cases[] = {{111, 625000, 0}, {112, 125000000, 1}};
    for (const Case& c : cases) {
        Board().ClearWrites();
        // Sampled before the command, because the driver copies these eight status bits from word
        // 1 into the top byte of the command word.
        const uint32_t statusBits = (Register(1) >> 16) & 0xFF;
        ASSERT_EQ(Send(3, c.code, 0x11, 0x22), 0u) << c.code;
        // Comparing with a one-element vector also checks that the word is written exactly once.
        EXPECT_EQ(FpgaWrites(3), std::vector<uint32_t>{c.timeout}) << c.code;
        size_t bit10 = 0, bit11 = 0;
        // Each write with the bit set counts, so a pulse held over two writes would show up as 2.
        for (uint32_t v : FpgaWrites(0)) {
            bit10 += (v >> 10) & 1;
            bit11 += (v >> 11) & 1;
        }
        EXPECT_EQ(bit10, c.pulses) << c.code;
        EXPECT_EQ(bit11, c.pulses) << c.code;
        EXPECT_EQ(statusBits, 0xFEu);
        // For code 111 on link 3 with status 0xFE the word is 0x6F | 0x30000 | 0xFE000000 =
        // 0xFE03006F.
        EXPECT_EQ(FpgaWrites(4), std::vector<uint32_t>{c.code | 3u << 16 | statusBits << 24}) << c.code;
        EXPECT_EQ(FpgaWrites(2), std::vector<uint32_t>{7}) << c.code;
        // Parameter 2 is written before parameter 1.
        auto writes = Board().Writes();
        // Byte offsets 24 and 20 are FPGA words 6 and 5.
        auto p2 = std::find_if(writes.begin(), writes.end(), [](auto& w) { return w.offset == 24; });
        auto p1 = std::find_if(writes.begin(), writes.end(), [](auto& w) { return w.offset == 20; });
        EXPECT_LT(p2 - writes.begin(), p1 - writes.begin());
        ASSERT_FALSE(Board().Commands().empty());
        EXPECT_EQ(Board().Commands().back().command, (kdx::sim::HeadCommand{static_cast<uint16_t>(c.code), 0x11, 0x22}));
    }
}

// Bit 0 of word 1 is sampled before and after the read, which ties the acknowledgement to
// QOPT_IOCTL_READ_REPLY rather than to the command.
TEST_F(Qoptdrv, ReplyGivesIdCodeAndParametersAndAcknowledgesIt) {
    ASSERT_EQ(Send(3, 16), 0u);
    EXPECT_EQ(Register(1) & 1, 1u) << "reply ready";
    QoptCommandRequest reply{};
    DWORD returned = 0;
    ASSERT_EQ(Request(QOPT_IOCTL_READ_REPLY, nullptr, 0, &reply, sizeof reply, &returned), 0u);
    EXPECT_EQ(returned, 16u);
    EXPECT_EQ(reply.linkId, 3u);
    EXPECT_EQ(reply.code, 64u);
    EXPECT_EQ(reply.a, 20u) << "the camera's kind";
    EXPECT_EQ(Register(1) & 1, 0u) << "acknowledged";
}

// The send succeeds because the FPGA did its part; the missing camera shows only when the reply is
// read. The closing exchange with link 3 checks that the time-out leaves nothing behind that
// blocks later commands.
TEST_F(Qoptdrv, ALinkIdWithoutCameraTimesOutAfterTheBoardsFewMilliseconds) {
    const uint64_t t0 = NowUs();
    ASSERT_EQ(Send(5, 16), 0u) << "the FPGA takes the command and interrupts at its time-out";
    const uint64_t took = NowUs() - t0;
    EXPECT_GE(took, 5000u);
    EXPECT_LT(took, 6000u);
    QoptCommandRequest reply{};
    EXPECT_EQ(Reply(reply), static_cast<DWORD>(ERROR_SEM_TIMEOUT));
    // The next command to a camera works.
    ASSERT_EQ(Send(3, 16), 0u);
    ASSERT_EQ(Reply(reply), 0u);
    EXPECT_EQ(reply.code, 64u);
}

TEST_F(Qoptdrv, ACommandNeverTakenFailsAfterAboutOneMillisecondAndIsWithdrawn) {
    // Only one command is refused, so the second Send below can succeed without resetting
    // anything.
    Board().RefuseCommands(1);
    const uint64_t t0 = NowUs();
    EXPECT_EQ(Send(3, 16), static_cast<DWORD>(ERROR_SEM_TIMEOUT));
    const uint64_t took = NowUs() - t0;
    EXPECT_GE(took, 1100u);
    EXPECT_LT(took, 1200u);
    // Bit 0 of word 0 is the start bit. Left set, it would keep the refused command pending on the
    // board.
    EXPECT_EQ(Register(0) & 1, 0u) << "start bit withdrawn";
    ASSERT_EQ(Send(3, 16), 0u);
}

// Unlike the case of a missing camera, here the Send itself fails: no interrupt arrives, so the
// driver's own wait has to run out. The upper bound of 100 ms is loose and only shows that the
// wait ends.
TEST_F(Qoptdrv, ABoardThatNeverInterruptsEndsTheWaitAfterItsTimeOut) {
    Board().BridgeWindow()->Write32(0x68, 0);  // PCI interrupt off
    const uint64_t t0 = NowUs();
    EXPECT_EQ(Send(3, 16), static_cast<DWORD>(ERROR_SEM_TIMEOUT));
    const uint64_t took = NowUs() - t0;
    EXPECT_GE(took, 5000u);
    EXPECT_LT(took, 100000u);
}

TEST_F(Qoptdrv, DataCommandWritesHalfTheBytesAsWordsAndTheLength) {
    // Three data bytes make 3 / 2 = 1 word. The input is exactly header plus length, 23 bytes, the
    // shortest the driver accepts for this header.
    std::vector<uint8_t> in(sizeof(QoptDataCommand) + 3);
    QoptDataCommand header{3, 187, 1, 2, 3};
    std::memcpy(in.data(), &header, sizeof header);
    // The data starts at byte 20, right behind the header. Bytes 0x34, 0x12 form the little-endian
    // word 0x1234, and the odd third byte 0x56 must not reach the board.
    in[20] = 0x34;
    in[21] = 0x12;
    in[22] = 0x56;
    ASSERT_EQ(Request(QOPT_IOCTL_SEND_COMMAND_DATA, in.data(), in.size(), nullptr, 0), 0u);
    ASSERT_FALSE(Board().Commands().empty());
    const auto sent = Board().Commands().back();
    EXPECT_EQ(sent.lengthWord, 9u);
    EXPECT_EQ(sent.data, std::vector<uint16_t>{0x1234});
    EXPECT_EQ(FpgaWrites(8), std::vector<uint32_t>{0x1234});
}

TEST_F(Qoptdrv, ProgrammedFifoReadTakesAtMostTheWordsThatFit) {
    ASSERT_EQ(Send(3, 183), 0u);
    const size_t queued = Board().ReceiveFifoBytes();
    ASSERT_EQ(queued, kFrameBytes);
    // Ten bytes hold two whole 32-bit words, so 8 bytes are read and the last two stay unused. The
    // queue must shrink by those 8 and no more.
    uint8_t out[10] = {};
    DWORD returned = 0;
    ASSERT_EQ(Request(QOPT_IOCTL_READ_FIFO, nullptr, 0, out, sizeof out, &returned), 0u);
    EXPECT_EQ(returned, 8u);
    EXPECT_EQ(Board().ReceiveFifoBytes(), queued - 8);
    const auto frame = LiveFrameBytes(1024, 1024);
    EXPECT_TRUE(std::equal(out, out + 8, frame.begin()));

    ASSERT_EQ(Send(3, 16), 0u) << "a new command empties the receive FIFO";
    EXPECT_EQ(Board().ReceiveFifoBytes(), 0u);
    // With the FIFO empty, the read waits at least one virtual second before it fails. The count
    // was 8 after the first read, so the 0 below comes from this call.
    const uint64_t t0 = NowUs();
    EXPECT_EQ(Request(QOPT_IOCTL_READ_FIFO, nullptr, 0, out, sizeof out, &returned),
              static_cast<DWORD>(ERROR_GEN_FAILURE));
    EXPECT_EQ(returned, 0u);
    EXPECT_GE(NowUs() - t0, 1000000u);
}

// Runs on link 9, the 512 x 512 camera, to show that frame sizes follow the head. The order of the
// cases matters: code 184 passes only a count of two, and it starts at frame 5 because the entry
// before it selected that frame.
TEST_F(Qoptdrv, WhatTheCameraSendsAfterFrameRecordAndMapCommandsFillsTheReceiveFifo) {
    using kdx::sim::FramePixels;
    using kdx::sim::PackPixels10;
    using kdx::sim::RecordedFrameSeed;
    struct Case {
        uint32_t code, a, b;
        std::vector<uint8_t> expected;
    } cases[] = {
        {183, 0, 0, PackPixels10(FramePixels(512, 512, 0, 1))},                         // live, always
        {178, 5, 0, PackPixels10(FramePixels(512, 512, RecordedFrameSeed(5, 0), 1))},  // recorded frame
        {178, 5, 0x20000, {}},                                                          // selects records only
        {184, 2, 0, {}},                                                                // two records of frame 5
        {185, 1, 0, {}},                                                                // reference map
    };
    {
        // Records use the seed for b = 0x20000, the value the selecting command passed. The two
        // follow each other in the FIFO without a gap, frame 5 first.
        auto r5 = kdx::sim::FrameRecord(RecordedFrameSeed(5, 0x20000));
        auto r6 = kdx::sim::FrameRecord(RecordedFrameSeed(6, 0x20000));
        cases[3].expected = r5;
        cases[3].expected.insert(cases[3].expected.end(), r6.begin(), r6.end());
        // The map is 1024 x 1024 even for this 512 x 512 head, so it packs to 1,310,720 bytes,
        // while a live frame here takes 327,680.
        std::vector<uint16_t> map(1024 * 1024, 128);
        cases[4].expected = PackPixels10(map);
    }
    for (const Case& c : cases) {
        ASSERT_EQ(Send(9, c.code, c.a, c.b), 0u) << c.code;
        ASSERT_EQ(Board().ReceiveFifoBytes(), c.expected.size()) << c.code << " b " << c.b;
        // Nothing is queued for a selecting command, and a DMA of length 0 would be refused.
        if (c.expected.empty()) continue;
        std::vector<uint8_t> buffer(c.expected.size());
        ASSERT_EQ(FifoDma(buffer.data(), static_cast<uint32_t>(buffer.size())), 0u) << c.code;
        EXPECT_EQ(buffer, c.expected) << c.code;
    }
}

TEST_F(Qoptdrv, CodesOutsideTheSetSucceedWithNoDataAndNoRegisterAccess) {
    // The first code works out to 0x220010, the gap between 0x22000C and 0x220014 in the request
    // set.
    for (uint32_t code : {CTL_CODE(0x22, 4, METHOD_BUFFERED, FILE_ANY_ACCESS), 0x220040u, 0x220080u}) {
        uint8_t out[16];
        // The 0xAB fill and the starting count of 99 make it visible whether the request touched
        // the buffer or set the count.
        std::memset(out, 0xAB, sizeof out);
        DWORD returned = 99;
        EXPECT_EQ(Request(code, nullptr, 0, out, sizeof out, &returned), 0u);
        EXPECT_EQ(returned, 0u);
        EXPECT_EQ(out[0], 0xAB);
    }
    EXPECT_TRUE(Board().Writes().empty());
}

// Seventeen words of four bytes give the 68 bytes returned. Word 3 is still 0 before the first
// command and holds the time-out value afterwards.
TEST_F(Qoptdrv, RegistersAreReadWholeOrOneByOne) {
    uint32_t words[17] = {};
    DWORD returned = 0;
    ASSERT_EQ(Request(QOPT_IOCTL_READ_REGISTERS, nullptr, 0, words, sizeof words, &returned), 0u);
    EXPECT_EQ(returned, 68u);
    EXPECT_EQ(words[3], 0u);
    ASSERT_EQ(Send(3, 16), 0u);
    EXPECT_EQ(Register(3), 625000u);
    // Word 12 holds the reply: code 64 in the low bits and link id 3 in the top byte, together
    // 0x03000040.
    EXPECT_EQ(Register(12), 64u | 3u << 24);
}

// The Send after the refused stop shows that the board still works. The remove is refused for
// another reason, the fixture's open handle.
TEST_F(Qoptdrv, QueryStopIsRefusedAndTheBoardStaysStarted) {
    EXPECT_FALSE(plugged_->Node().RequestStop());
    ASSERT_EQ(Send(3, 16), 0u);
    EXPECT_FALSE(plugged_->Node().RequestRemove()) << "a handle is open";
}

TEST_F(Qoptdrv, PowerAndSystemControlArePassedDown) {
    EXPECT_EQ(plugged_->Node().SetPower({false, 1}), kdx::kernel::STATUS_SUCCESS);
    EXPECT_EQ(plugged_->Node().SystemControl(0), kdx::kernel::STATUS_NOT_SUPPORTED);
}

// The frame's descriptors, read back from the chain the driver left in
// its common buffer.
struct Descriptor {
    // Read as raw memory, so order and width of the fields must match the 16-byte descriptors in
    // the buffer. Descriptors are 16-byte aligned, which leaves the low four bits of next free for
    // flags; bit 1 marks the last one.
    uint32_t pci, local, count, next;
};

// Follows the chain from the value written to the bridge's descriptor pointer, whose low four bits
// are flags and are masked off. An unreadable address ends the walk with what was found so far.
std::vector<Descriptor> ReadChain(uint64_t first) {
    std::vector<Descriptor> chain;
    uint64_t at = first & ~0xFull;
    // The bound ends the walk even if the chain runs in a circle; it is twice the 2048 descriptors
    // the driver allows.
    for (int i = 0; i < 4096; ++i) {
        Descriptor d{};
        if (!kdx::kernel::HardwareBus::Instance().ReadMemory(at, reinterpret_cast<uint8_t*>(&d), sizeof d)) break;
        chain.push_back(d);
        // Tested after the push, so that the last descriptor is part of the result.
        if (d.next & 2) break;
        at = d.next & ~0xFu;
    }
    return chain;
}

TEST_F(Qoptdrv, FifoDmaOfAPackedFrameFillsScatteredPagesOneDescriptorPerRun) {
    ASSERT_EQ(Send(3, 183), 0u);
    std::vector<uint8_t> buffer(kFrameBytes + 64, 0xEE);
    // Starts 32 bytes into the buffer, leaving 32 guard bytes of 0xEE on each side to reveal a
    // transfer that writes outside its range.
    uint8_t* target = buffer.data() + 32;
    ASSERT_EQ(FifoDma(target, kFrameBytes), 0u);
    const auto frame = LiveFrameBytes(1024, 1024);
    EXPECT_TRUE(std::equal(frame.begin(), frame.end(), target));
    EXPECT_TRUE(std::all_of(buffer.begin(), buffer.begin() + 32, [](uint8_t b) { return b == 0xEE; }));
    EXPECT_TRUE(std::all_of(buffer.end() - 32, buffer.end(), [](uint8_t b) { return b == 0xEE; }));

    auto pointer = BridgeWrites(0x90);
    ASSERT_FALSE(pointer.empty());
    EXPECT_EQ(pointer.back() & 0xF, 9u);
    auto chain = ReadChain(pointer.back());
    ASSERT_GT(chain.size(), 1u) << "scattered pages make several runs";
    uint64_t total = 0;
    for (size_t i = 0; i < chain.size(); ++i) {
        EXPECT_EQ(chain[i].local, 0x28u);
        total += chain[i].count;
        if (i + 1 < chain.size()) {
            // Descriptors lie next to each other: with the first at address B, the next field of
            // descriptor 0 is (B + 16) | 9.
            EXPECT_EQ(chain[i].next, ((pointer.back() & ~0xFu) + 16 * (i + 1)) | 9);
            // Two runs that touch should have been one descriptor. The sum is taken in 64 bits so
            // that it cannot wrap at 4 GB.
            EXPECT_NE(uint64_t{chain[i].pci} + chain[i].count, chain[i + 1].pci) << "runs are maximal";
        }
    }
    // The last descriptor carries the same flags, 9, plus the end bit 2, and no address.
    EXPECT_EQ(chain.back().next, 11u);
    EXPECT_EQ(total, kFrameBytes);
    auto commands = BridgeWrites(0xA8);
    EXPECT_NE(std::find(commands.begin(), commands.end(), 3u), commands.end()) << "enable and start";
}

// The board delivers only 1000 bytes of the frame, so the DMA can never complete and the driver's
// two-second wait must end it.
TEST_F(Qoptdrv, ShortDataTimesOutAfterTwoSecondsAndAbortsTheDma) {
    Board().ShortenOutputs(1, 1000);
    ASSERT_EQ(Send(3, 183), 0u);
    std::vector<uint8_t> buffer(kFrameBytes);
    const uint64_t t0 = NowUs();
    EXPECT_EQ(FifoDma(buffer.data(), kFrameBytes), static_cast<DWORD>(ERROR_SEM_TIMEOUT));
    const uint64_t took = NowUs() - t0;
    EXPECT_GE(took, 2000000u);
    EXPECT_LT(took, 2100000u);
    auto commands = BridgeWrites(0xA8);
    EXPECT_NE(std::find(commands.begin(), commands.end(), 4u), commands.end()) << "aborted";
    // The last write to 0x80 is the same whether the abort finishes, as here, or the bridge is
    // reinitialised, as in the next test.
    EXPECT_EQ(BridgeWrites(0x80).back(), 0x20FC3u);
    const auto frame = LiveFrameBytes(1024, 1024);
    // Bytes that arrived before the abort stay in the caller's buffer, although the request fails.
    EXPECT_TRUE(std::equal(frame.begin(), frame.begin() + 1000, buffer.begin()));
}

TEST_F(Qoptdrv, AnAbortThatDoesNotFinishReinitialisesTheBridgeAndTheNextTransferWorks) {
    Board().ShortenOutputs(1, 1000);
    Board().StallAborts(1);
    // Compared as a difference, so resets made before this point do not count.
    const uint32_t resets = Board().SoftwareResets();
    ASSERT_EQ(Send(3, 183), 0u);
    std::vector<uint8_t> buffer(kFrameBytes);
    EXPECT_EQ(FifoDma(buffer.data(), kFrameBytes), static_cast<DWORD>(ERROR_SEM_TIMEOUT));
    EXPECT_EQ(Board().SoftwareResets(), resets + 1);
    EXPECT_EQ(BridgeWrites(0x80).back(), 0x20FC3u);

    // Both faults were set for one occurrence only, so this frame arrives in full and shows that
    // the bridge works again after its reset.
    ASSERT_EQ(Send(3, 183), 0u);
    ASSERT_EQ(FifoDma(buffer.data(), kFrameBytes), 0u);
    const auto frame = LiveFrameBytes(1024, 1024);
    EXPECT_TRUE(std::equal(frame.begin(), frame.end(), buffer.begin()));
}

TEST_F(Qoptdrv, BuffersThatCannotBeLockedAreRefusedWithoutAFault) {
    ASSERT_EQ(Send(3, 183), 0u);
    // Four pages: writable, a hole, read-only, a hole.
    auto* base = static_cast<uint8_t*>(mmap(nullptr, 4 * 4096, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(static_cast<void*>(base), MAP_FAILED);
    munmap(base + 4096, 4096);
    // The DMA writes into the caller's memory, so a page that can only be read has to be refused
    // like an unmapped one.
    ASSERT_EQ(mprotect(base + 2 * 4096, 4096, PROT_READ), 0);
    munmap(base + 3 * 4096, 4096);
    const struct {
        const void* address;
        uint32_t length;
    } cases[] = {{nullptr, 4096}, {base + 2 * 4096, 4096}, {base + 3 * 4096, 4096}, {base, 8192}, {base, 0}};
    // The range {base, 8192} starts in a writable page and runs into the hole, which shows that
    // every page is checked and not just the first.
    for (const auto& c : cases) EXPECT_EQ(FifoDma(c.address, c.length), static_cast<DWORD>(ERROR_GEN_FAILURE));
    // Fresh anonymous memory reads as zero, so any other value would mean that data reached the
    // page.
    EXPECT_EQ(base[0], 0) << "nothing written";
    munmap(base, 4096);
    munmap(base + 2 * 4096, 4096);
    EXPECT_EQ(Board().DmaTransfers(), 0u);
}

TEST_F(Qoptdrv, ShortRequestsAndOutOfRangeValuesAreRefusedBeforeAnyRegisterIsTouched) {
    uint8_t in[64] = {};
    uint8_t out[128] = {};
    // The header announces 10 bytes of data. The case that passes 20 + 9 bytes falls one short of
    // that.
    QoptDataCommand data{3, 187, 0, 0, 10};
    std::memcpy(in, &data, sizeof data);
    uint32_t index32 = 32;
    // The address is 2^64 - 11, so adding 100 bytes wraps round to 89.
    QoptFifoDmaRequest wrap{~0ull - 10, 100, 0};
    const struct {
        const char* what;
        uint32_t code;
        const void* in;
        size_t inSize;
        size_t outSize;
    } cases[] = {
        {"command of 15 bytes", QOPT_IOCTL_SEND_COMMAND, in, 15, 0},
        {"reply into 15 bytes", QOPT_IOCTL_READ_REPLY, nullptr, 0, 15},
        {"registers into 67 bytes", QOPT_IOCTL_READ_REGISTERS, nullptr, 0, 67},
        {"register index beyond the window", QOPT_IOCTL_READ_REGISTER, &index32, 4, 4},
        {"register index of 3 bytes", QOPT_IOCTL_READ_REGISTER, in, 3, 4},
        {"register into 3 bytes", QOPT_IOCTL_READ_REGISTER, in, 4, 3},
        {"data header of 19 bytes", QOPT_IOCTL_SEND_COMMAND_DATA, in, 19, 0},
        {"data shorter than its length", QOPT_IOCTL_SEND_COMMAND_DATA, in, 20 + 9, 0},
        {"DMA request of 15 bytes", QOPT_IOCTL_READ_FIFO_DMA, in, 15, 0},
        {"DMA range that wraps", QOPT_IOCTL_READ_FIFO_DMA, &wrap, sizeof wrap, 0},
    };
    for (const auto& c : cases) {
        // Cleared for each case, so that a stray write is blamed on the request that made it.
        Board().ClearWrites();
        EXPECT_EQ(Request(c.code, c.in, c.inSize, out, c.outSize), static_cast<DWORD>(ERROR_INVALID_PARAMETER))
            << c.what;
        EXPECT_TRUE(Board().Writes().empty()) << c.what;
    }
}

TEST_F(Qoptdrv, ADmaNeedingMoreThan2048DescriptorsIsRefused) {
    ASSERT_EQ(Send(3, 183), 0u);
    // The Send above writes registers itself; without this the final check would see those writes.
    Board().ClearWrites();
    // Runs are at most four pages long, so 9000 pages need over 2048 of them.
    std::vector<uint8_t> huge(9000u * 4096u);
    EXPECT_EQ(FifoDma(huge.data(), static_cast<uint32_t>(huge.size())), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_TRUE(Board().Writes().empty());
}

TEST_F(Qoptdrv, ASecondOpenFailsWhileAHandleIsOpen) {
    // Both sharing flags are given, so the refusal does not come from the share mode asked for
    // here.
    HANDLE second = CreateFileA(path_.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_EQ(second, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    device_.Reset();
    // Stored in the fixture's handle, so TearDown closes it before removing the board.
    device_ = kdx::DeviceHandle::Open(path_);
    EXPECT_TRUE(device_);
}

// Removal comes in two stages: requests and new opens fail at once, but the node counts as removed
// only when the handle opened before is closed.
TEST_F(Qoptdrv, AfterSurpriseRemovalRequestsFailAndTheRemoveWaitsForTheLastHandle) {
    plugged_->SurpriseRemove();
    EXPECT_EQ(Send(3, 16), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    std::vector<uint8_t> buffer(4096);
    EXPECT_EQ(FifoDma(buffer.data(), 4096), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_FALSE(plugged_->Node().Removed()) << "a handle is still open";
    EXPECT_FALSE(kdx::DeviceHandle::Open(path_)) << "the interface is gone";
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    device_.Reset();
    EXPECT_TRUE(plugged_->Node().Removed());
}

// Does without the fixture, whose SetUp insists on a successful start. With an empty resource list
// the start fails, yet the interface exists and can be opened, so the driver itself must refuse
// the request.
TEST(QoptdrvStart, RequestsBeforeAStartAreRefused) {
    std::string error;
    auto node = kdx::kernel::PnpManager::Instance().AddBoard("qoptdrv", "optical_without_resources", {}, error);
    ASSERT_TRUE(node) << error;
    EXPECT_EQ(node->StartStatus(), kdx::kernel::STATUS_INSUFFICIENT_RESOURCES);
    ASSERT_EQ(node->InterfacePaths().size(), 1u);
    auto device = kdx::DeviceHandle::Open(node->InterfacePaths().front());
    ASSERT_TRUE(device);
    QoptCommandRequest request{3, 16, 0, 0};
    DWORD returned = 0;
    EXPECT_FALSE(DeviceIoControl(device.Get(), QOPT_IOCTL_SEND_COMMAND, &request, sizeof request, nullptr, 0,
                                 &returned, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    // An open handle would make the remove request fail.
    device.Reset();
    EXPECT_TRUE(node->RequestRemove());
    EXPECT_TRUE(node->Removed());
}

}  // namespace
