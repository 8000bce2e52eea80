// Frame numbering (inner and device numbers, the trigger frame), the
// maximum frame count and the frame transfers, through the scripted module.
#include <gtest/gtest.h>

#include <vector>

#include "transfer_camera.h"

namespace {

using transfer_test::TestCamera;

// Checks how frames are numbered around the trigger, how a new frame count reshapes the cached
// frame records, and what the four frame transfer calls send and return. LoadFrameCount is the
// usual first step: it scripts a count and lets GetMaxFrame read it, which places the trigger
// frame from the cached mode. A test must therefore set the mode before calling it. The transfers
// then turn inner numbers into device numbers with that trigger frame, and the tests compare the
// calls recorded by the scripted module, the buffer contents and the current frame.
class FrameTransferTest : public transfer_test::TransferCameraTest {};

// Sets the maximum frame count on the camera and reads it, which also
// places the trigger frame for the cached trigger mode.
void LoadFrameCount(TestCamera& camera, int frames) {
    scripted::Camera(1).Property(CP_MAX_FRAME, frames);
    int count = 0;
    // A failed ASSERT leaves only this helper; the calling test carries on with whatever count the
    // camera had.
    ASSERT_EQ(camera.GetMaxFrame(count), ZVC_SUCCESS);
    ASSERT_EQ(count, frames);
}

// One row of the trigger table. The manual position counts only in the manual mode; the random and
// two stage rows carry 10 there and still expect 0.
struct TriggerCase {
    const char* name;
    int mode;
    int frames;
    int manualPosition;
    int expectedTrigger;
};

TEST_F(FrameTransferTest, TriggerFrameFollowsModeAndMappingRoundTrips) {
    // Center is the count halved and rounded down, so 1001 gives 500 and 10 gives 5. End is the
    // count less one. Manual is held within 0 to count less one, so with 100 frames 500 becomes 99
    // and -5 becomes 0. The row with extra low bits shows that they do not disturb the choice of
    // mode.
    const TriggerCase cases[] = {
        {"start", TRIGGER_START, 100, 0, 0},
        {"center odd", TRIGGER_CENTER, 1001, 0, 500},
        {"center even", TRIGGER_CENTER, 10, 0, 5},
        {"center with count bits", TRIGGER_CENTER | 7, 10, 0, 5},
        {"end", TRIGGER_END, 100, 0, 99},
        {"end of one frame", TRIGGER_END, 1, 0, 0},
        {"manual", TRIGGER_MANUAL, 100, 30, 30},
        {"manual past the end", TRIGGER_MANUAL, 100, 500, 99},
        {"manual below zero", TRIGGER_MANUAL, 100, -5, 0},
        {"random", TRIGGER_RANDOM + 4, 64, 10, 0},
        {"random manual", TRIGGER_RANDOM_MANUAL, 64, 10, 0},
        {"two stage", TRIGGER_TWO_STAGE_1_4, 37, 10, 0},
        {"end of seven", TRIGGER_END, 7, 0, 6},
    };
    for (const TriggerCase& c : cases) {
        SCOPED_TRACE(c.name);
        TestCamera camera;
        ASSERT_EQ(camera.IsInit(), 0);
        // Written straight into the cached record, and before the count is loaded, because loading
        // the count is what computes the trigger frame.
        camera.Params().TriggerMode = c.mode;
        camera.Params().ManualTriggerPosition = c.manualPosition;
        LoadFrameCount(camera, c.frames);

        EXPECT_EQ(camera.Params().TriggerFrame, c.expectedTrigger);
        FRAME_PARAMS frames{};
        ASSERT_EQ(camera.GetFrameParams(frames), ZVC_SUCCESS);
        EXPECT_EQ(frames.Trigger, c.expectedTrigger);

        // The trigger frame is device frame 1; every inner frame maps to a
        // distinct device frame in 1..N and back.
        const int n = c.frames;
        EXPECT_EQ(camera.InnerToDeviceFrame(c.expectedTrigger), 1);
        // Indexed by device number, so entry 0 stays unused. The two range ASSERTs in the loop
        // must come before the lookup, or a wrong number would index outside the vector. N
        // distinct values within 1 to N also mean that no device frame is left out.
        std::vector<bool> seen(static_cast<size_t>(n) + 1, false);
        for (int inner = 0; inner < n; ++inner) {
            const int device = camera.InnerToDeviceFrame(inner);
            ASSERT_GE(device, 1) << inner;
            ASSERT_LE(device, n) << inner;
            EXPECT_FALSE(seen[static_cast<size_t>(device)]) << inner;
            seen[static_cast<size_t>(device)] = true;
            EXPECT_EQ(camera.DeviceToInnerFrame(device), inner);
        }
        // The live image, inner -1, becomes device 0, but device 0 comes back as inner 0, so the
        // round trip holds for recorded frames only.
        EXPECT_EQ(camera.InnerToDeviceFrame(-1), 0);
        EXPECT_EQ(camera.DeviceToInnerFrame(0), 0);
    }
}

TEST_F(FrameTransferTest, DeviceNumbersCountFromTheTriggerFrame) {
    TestCamera camera;
    LoadFrameCount(camera, 100);  // Start trigger: T = 0
    EXPECT_EQ(camera.InnerToDeviceFrame(0), 1);
    EXPECT_EQ(camera.InnerToDeviceFrame(99), 100);

    camera.Params().TriggerMode = TRIGGER_END;
    LoadFrameCount(camera, 100);  // T = 99
    EXPECT_EQ(camera.InnerToDeviceFrame(99), 1);
    // Frames before the trigger are numbered after those that follow it: device = N - T + inner +
    // 1. With N = 100 and T = 99, inner 0 gives 2 and inner 98 gives 100.
    EXPECT_EQ(camera.InnerToDeviceFrame(0), 2);
    EXPECT_EQ(camera.InnerToDeviceFrame(98), 100);
    EXPECT_EQ(camera.DeviceToInnerFrame(1), 99);
    EXPECT_EQ(camera.DeviceToInnerFrame(2), 0);
}

TEST_F(FrameTransferTest, MaxFrameReshapesFrameParams) {
    TestCamera camera;
    // A reference into the camera's own record, so the checks below see what GetMaxFrame changed
    // in place.
    FRAME_PARAMS& f = camera.Frames();
    f = FRAME_PARAMS{3, 499, 500, 450, 480, 31, 7, 0, 9};
    LoadFrameCount(camera, 200);
    EXPECT_EQ(camera.Params().MaxFrame, 200);
    EXPECT_EQ(f.Total, 200);
    EXPECT_EQ(f.End, 199);
    // The area end of 480 is cut to the new last frame, 199, and the start of 450, now past the
    // end, is pulled down to it.
    EXPECT_EQ(f.AreaEnd, 199);
    EXPECT_EQ(f.AreaStart, 199);
    EXPECT_EQ(f.Start, 3);       // left alone
    EXPECT_EQ(f.AreaTotal, 31);
    EXPECT_EQ(f.Current, 7);
    EXPECT_EQ(f.Key, 9);

    // A shrinking area keeps its start when it still fits.
    f.AreaStart = 10;
    f.AreaEnd = 150;
    LoadFrameCount(camera, 400);
    // The limit only cuts: 150 lies below the new last frame, 399, so a larger memory does not
    // stretch the area.
    EXPECT_EQ(f.AreaEnd, 150);
    EXPECT_EQ(f.AreaStart, 10);

    // An empty memory leaves the area at frame 0.
    LoadFrameCount(camera, 0);
    // The end is simply the count less one and so reaches -1, while the area and the trigger frame
    // are held at 0.
    EXPECT_EQ(f.End, -1);
    EXPECT_EQ(f.AreaEnd, 0);
    EXPECT_EQ(f.AreaStart, 0);
    EXPECT_EQ(camera.Params().TriggerFrame, 0);
}

TEST_F(FrameTransferTest, MaxFrameRefusedOrBusyChangesNothing) {
    TestCamera camera;
    LoadFrameCount(camera, 100);
    const FRAME_PARAMS before = camera.Frames();

    scripted::Camera(1).Unsupported(CP_MAX_FRAME);
    int count = 0;
    EXPECT_EQ(camera.GetMaxFrame(count), ZVC_FAILED);
    // The module's raw answer lands in the output although the call fails, so a caller must look
    // at the return code before using the count.
    EXPECT_EQ(count, DP_RESULT_UNSUPPORTED);
    EXPECT_EQ(camera.Params().MaxFrame, 100);

    // The scripted 50 differs from the cached 100, so a value stored in spite of the timeout would
    // show up in the checks.
    scripted::Camera(1).Property(CP_MAX_FRAME, 50).PropertyBusy(CP_MAX_FRAME, 6000, 100);
    EXPECT_EQ(camera.GetMaxFrame(count), ZVC_TIMEOUT);
    EXPECT_EQ(camera.Params().MaxFrame, 100);
    EXPECT_EQ(camera.Frames().Total, before.Total);
    EXPECT_EQ(camera.Frames().End, before.End);

    scripted::SetDeviceCount(0);  // the probe finds no camera
    TestCamera unbound(IT_IEEE1394);
    EXPECT_EQ(unbound.GetMaxFrame(count), ZVC_NOT_BOUND);
}

// One of the four transfer calls. The two flags pick the camera method, while msg and kind are the
// message and second argument the module should receive.
struct TransferCase {
    const char* name;
    int msg;
    int kind;
    bool sixteenBit;
    bool rawBayer;
};

// One buffer of 16-bit words serves all four calls: the 8-bit ones see it as bytes, so it is
// aligned for either and large enough for both.
int Transfer(TestCamera& camera, const TransferCase& c, int frame, std::vector<uint16_t>& buffer) {
    auto* bytes = reinterpret_cast<unsigned char*>(buffer.data());
    if (c.sixteenBit) {
        return c.rawBayer ? camera.Transfer16BitRawBayer(frame, buffer.data())
                          : camera.Transfer16BitFrame(frame, buffer.data());
    }
    return c.rawBayer ? camera.TransferRawBayer(frame, bytes) : camera.TransferFrame(frame, bytes);
}

// The 8-bit and 16-bit pairs each share a message, so only kind separates plain from raw Bayer in
// the recorded calls.
const TransferCase kTransfers[] = {
    {"8-bit", DP_TRANSFER_FRAME, 0, false, false},
    {"raw Bayer", DP_TRANSFER_FRAME, 1, false, true},
    {"16-bit", DP_TRANSFER_16BIT_FRAME, 0, true, false},
    {"16-bit raw Bayer", DP_TRANSFER_16BIT_FRAME, 1, true, true},
};

TEST_F(FrameTransferTest, FrameTransfersSendDeviceFramesAndSetCurrent) {
    for (const TransferCase& c : kTransfers) {
        SCOPED_TRACE(c.name);
        // The script is reset for each case, so that answers and recorded calls of one transfer do
        // not reach the next.
        scripted::Reset();
        TestCamera camera;
        camera.Params().TriggerMode = TRIGGER_CENTER;
        LoadFrameCount(camera, 100);  // T = 50
        std::vector<uint16_t> buffer(64 * 32, 0);
        scripted::ClearCalls();

        // Inner 10 is device 100 - 50 + 11 = 61.
        ASSERT_EQ(Transfer(camera, c, 10, buffer), ZVC_SUCCESS);
        auto calls = scripted::CallsOf(c.msg);
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].a, 61);
        EXPECT_EQ(calls[0].b, c.kind);
        EXPECT_EQ(camera.Frames().Current, 10);
        if (c.sixteenBit) {
            // The scripted picture carries the device frame and the kind it was asked for, which
            // shows that the data belongs to this request. Word 2 and byte 4 are the same offset
            // in the buffer.
            EXPECT_EQ(buffer[0], scripted::FrameWord(61, c.kind, 0));
            EXPECT_EQ(buffer[2], c.kind);
        } else {
            const auto* bytes = reinterpret_cast<const uint8_t*>(buffer.data());
            EXPECT_EQ(bytes[0], 61);
            EXPECT_EQ(bytes[4], c.kind);
        }

        // The live image is device frame 0; the current frame becomes -1.
        ASSERT_EQ(Transfer(camera, c, -1, buffer), ZVC_SUCCESS);
        calls = scripted::CallsOf(c.msg);
        ASSERT_EQ(calls.size(), 2u);
        EXPECT_EQ(calls[1].a, 0);
        EXPECT_EQ(camera.Frames().Current, -1);

        // Past the memory: refused before any exchange.
        EXPECT_EQ(Transfer(camera, c, 100, buffer), ZVC_OUT_OF_RANGE);
        // The last inner frame is 99. The call count stays at 2 and the current frame keeps the -1
        // of the live transfer.
        EXPECT_EQ(scripted::CallsOf(c.msg).size(), 2u);
        EXPECT_EQ(camera.Frames().Current, -1);
    }
}

TEST_F(FrameTransferTest, FrameTransferFailures) {
    for (const TransferCase& c : kTransfers) {
        SCOPED_TRACE(c.name);
        scripted::Reset();
        TestCamera camera;
        LoadFrameCount(camera, 100);
        std::vector<uint16_t> buffer(64 * 32, 0);

        // A refusal: the plain transfers pass the module's -2 on, the raw
        // Bayer ones report that the camera has no raw Bayer data.
        scripted::Camera(1).Answer(c.msg, DP_RESULT_UNSUPPORTED);
        EXPECT_EQ(Transfer(camera, c, 5, buffer), c.rawBayer ? ZVC_NO_EXTENDED : ZVC_FAILED);
        // A refused transfer still makes its frame current; what leaves the old one in place is a
        // timeout, as checked at the end of the loop.
        EXPECT_EQ(camera.Frames().Current, 5);

        // Any other answer is success for raw Bayer, the answer otherwise.
        scripted::Camera(1).Answer(c.msg, 7);
        EXPECT_EQ(Transfer(camera, c, 6, buffer), c.rawBayer ? ZVC_SUCCESS : 7);

        // Busy past five seconds: -3, and the frame is not made current.
        scripted::Camera(1).MessageBusy(c.msg, 6000, 100);
        EXPECT_EQ(Transfer(camera, c, 8, buffer), ZVC_TIMEOUT);
        EXPECT_EQ(camera.Frames().Current, 6);
    }
}

TEST_F(FrameTransferTest, BusyFrameTransferIsRetriedUntilAnswered) {
    TestCamera camera;
    LoadFrameCount(camera, 100);
    std::vector<uint8_t> buffer(64 * 32, 0);
    // The busy time of 1000 is well short of the five second limit, so the retries reach an answer
    // instead of a timeout.
    scripted::Camera(1).MessageBusy(DP_TRANSFER_FRAME, 1000, 100);
    scripted::ClearCalls();
    EXPECT_EQ(camera.TransferFrame(3, buffer.data()), ZVC_SUCCESS);
    // Each retry is a separate call to the module, so the recorded calls show that the transfer
    // was repeated and not just delayed.
    EXPECT_GT(scripted::CallsOf(DP_TRANSFER_FRAME).size(), 5u);
    EXPECT_EQ(buffer[0], 4);  // device frame 4 with T = 0
}

TEST_F(FrameTransferTest, BufferAddressAnswersSuccessWhateverTheModuleSays) {
    TestCamera camera;
    scripted::Camera(1).Answer(DP_GET_RESOLUTION_LIST, DP_RESULT_UNSUPPORTED);
    unsigned char marker = 0;
    scripted::ClearCalls();
    EXPECT_EQ(camera.GetBufferAddress(&marker), ZVC_SUCCESS);
    const auto calls = scripted::CallsOf(DP_GET_RESOLUTION_LIST);
    ASSERT_EQ(calls.size(), 1u);
    // The caller's address travels as an integer in the first argument of DP_GET_RESOLUTION_LIST,
    // the message this call uses, whatever its name suggests.
    EXPECT_EQ(calls[0].a, reinterpret_cast<intptr_t>(&marker));
    EXPECT_EQ(calls[0].b, 0);
}

}  // namespace
