// Registration of recordings with their owner windows: window numbers,
// renumbering on Exit, where notifications go, the full registry, and the
// plain header fields of a new recording.
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "recording_container/tests/support/owner_window.h"
#include "recording_container/tests/support/test_recording.h"
#include "recording_container/zvc_instance_registry.h"

namespace {

using zvctest::OwnerWindow;
using zvctest::TestRecording;

// Drives TestRecording objects through the single process-wide ZvcInstanceRegistry and checks each
// step from two sides: the entries the registry holds and the messages that arrive at the
// OwnerWindow objects. Because the tests share that registry, the fixture demands a count of zero
// before and after each one, and Add hands its recordings to the fixture so that TearDown can take
// them out. The RecordingDefaults tests never call Init, so they need neither a window nor the
// fixture.
ZvcInstanceRegistry& Registry() { return ZvcInstanceRegistry::Instance(); }

class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(Registry().Count(), 0); }
    void TearDown() override {
        // Some tests have already called Exit on a recording that is still in the list, so a
        // second Exit must leave the other entries alone. The windows are locals of the test body
        // and are gone by now.
        for (auto& r : recordings_) r->Exit();
        recordings_.clear();
        EXPECT_EQ(Registry().Count(), 0);
    }

    // The returned reference stays valid while further recordings are added, since the vector
    // moves only the pointers when it grows. It ends when the recording is erased or the fixture
    // clears the list.
    TestRecording& Add(HWND owner, HWND second, bool camera) {
        recordings_.push_back(std::make_unique<TestRecording>(camera));
        TestRecording& r = *recordings_.back();
        EXPECT_EQ(r.Init(owner, second), 1);
        return r;
    }

    std::vector<std::unique_ptr<TestRecording>> recordings_;
};

TEST_F(RegistryTest, ExitRenumbersLaterRecordingsWithTheirWindowsAndFlags) {
    OwnerWindow w0, w1, w2, second2;
    TestRecording& r0 = Add(w0.Hwnd(), 0, false);
    TestRecording& r1 = Add(w1.Hwnd(), 0, true);
    TestRecording& r2 = Add(w2.Hwnd(), second2.Hwnd(), true);
    EXPECT_EQ(r0.GetWindowNumber(), 0);
    EXPECT_EQ(r1.GetWindowNumber(), 1);
    EXPECT_EQ(r2.GetWindowNumber(), 2);
    ASSERT_EQ(Registry().Count(), 3);

    // Entry 1 leaves, so r2 moves from 2 to 1 and slot 2 must come back empty, while r0 before the
    // gap keeps number 0.
    EXPECT_EQ(r1.Exit(), 1);
    EXPECT_EQ(Registry().Count(), 2);
    EXPECT_EQ(r2.GetWindowNumber(), 1);
    const ZvcInstanceRegistry::Entry moved = Registry().At(1);
    EXPECT_EQ(moved.container, &r2);
    EXPECT_EQ(moved.owner, w2.Hwnd());
    // Only r2 was given a second window of its own, so this shows that the field moved along with
    // the owner.
    EXPECT_EQ(moved.second, second2.Hwnd());
    EXPECT_EQ(moved.isCamera, 1);
    EXPECT_EQ(Registry().At(2).container, nullptr);
    EXPECT_EQ(Registry().At(0).container, &r0);

    // The moved recording's next notification reaches its own window.
    r2.ReportError(ZVC_ERROR_FRAME_RANGE);
    // This has to be an ASSERT, because the next lines index the first message.
    ASSERT_EQ(w2.Posted().size(), 1u);
    EXPECT_EQ(w2.Posted()[0].message, WM_ZVC_ERROR);
    EXPECT_EQ(static_cast<int>(w2.Posted()[0].wParam), ZVC_ERROR_FRAME_RANGE);
    EXPECT_EQ(w2.Posted()[0].lParam, 0);
    EXPECT_EQ(r2.GetErrorCode(), ZVC_ERROR_FRAME_RANGE);
    // Slot 1 belonged to w1 until the Exit, so a leftover owner there would show up as a message
    // in this window.
    EXPECT_TRUE(w1.Posted().empty());
    EXPECT_TRUE(second2.Posted().empty());
}

TEST_F(RegistryTest, ExitOfTheLastOnlyClearsItsEntry) {
    OwnerWindow w0, w1;
    TestRecording& r0 = Add(w0.Hwnd(), 0, true);
    TestRecording& r1 = Add(w1.Hwnd(), 0, false);
    EXPECT_EQ(r1.Exit(), 1);
    EXPECT_EQ(Registry().Count(), 1);
    EXPECT_EQ(r0.GetWindowNumber(), 0);
    EXPECT_EQ(Registry().At(0).owner, w0.Hwnd());
    EXPECT_EQ(Registry().At(0).isCamera, 1);
    EXPECT_EQ(Registry().At(1).container, nullptr);
    // An error of the recording that left goes nowhere.
    r1.ReportError(-11);
    EXPECT_TRUE(w1.Posted().empty());
}

TEST_F(RegistryTest, NullSecondWindowStoresTheOwner) {
    OwnerWindow w;
    Add(w.Hwnd(), 0, false);
    EXPECT_EQ(Registry().At(0).second, w.Hwnd());
}

TEST_F(RegistryTest, SetOwnerHwndMovesNotifications) {
    OwnerWindow first, view;
    TestRecording& r = Add(first.Hwnd(), 0, true);
    EXPECT_EQ(r.SetOwnerHwnd(view.Hwnd(), 0), 1);
    EXPECT_EQ(Registry().At(0).owner, view.Hwnd());
    // The second window follows the new owner when 0 is passed, as it does at Init.
    EXPECT_EQ(Registry().At(0).second, view.Hwnd());
    r.ReportError(ZVC_ERROR_NO_DATA);
    EXPECT_TRUE(first.Posted().empty());
    ASSERT_EQ(view.Posted().size(), 1u);
    // A null owner changes nothing.
    EXPECT_EQ(r.SetOwnerHwnd(0, first.Hwnd()), 0);
    EXPECT_EQ(Registry().At(0).owner, view.Hwnd());
}

TEST_F(RegistryTest, RefusedRegistrationsWriteNothing) {
    OwnerWindow w;
    // Without image buffers there is nothing to re-own.
    TestRecording bare;
    EXPECT_EQ(bare.SetOwnerHwnd(w.Hwnd(), 0), 0);
    EXPECT_EQ(Registry().Count(), 0);

    // Without an owner window the recording is not registered, and it
    // cannot be re-owned onto another recording's entry.
    TestRecording ownerless;
    EXPECT_EQ(ownerless.Init(0, 0), 0);
    EXPECT_EQ(Registry().Count(), 0);
    Add(w.Hwnd(), 0, false);
    EXPECT_EQ(ownerless.SetOwnerHwnd(w.Hwnd(), 0), 0);
    // Exit answers 1 even for a recording that never got an entry, and it must not take away the
    // one just added.
    EXPECT_EQ(ownerless.Exit(), 1);
    EXPECT_EQ(Registry().Count(), 1);
}

TEST_F(RegistryTest, The129thInitIsRefused) {
    OwnerWindow w;
    // One window may own many entries. Even indexes are cameras, so entry 0 has the flag set and
    // entry 1 does not.
    for (int i = 0; i < ZvcInstanceRegistry::kMaxEntries; ++i) Add(w.Hwnd(), 0, i % 2 == 0);
    ASSERT_EQ(Registry().Count(), 128);
    EXPECT_EQ(recordings_.back()->GetWindowNumber(), 127);

    TestRecording extra;
    EXPECT_EQ(extra.Init(w.Hwnd(), 0), 0);
    EXPECT_EQ(Registry().Count(), 128);
    // A refused recording keeps -1, the number of one that was never registered.
    EXPECT_EQ(extra.GetWindowNumber(), -1);
    extra.ReportError(-13);  // no owner: nothing posted
    EXPECT_TRUE(w.Posted().empty());

    // Removing the first renumbers all the others.
    recordings_.front()->Exit();
    // Erasing the pointer as well makes vector index and window number agree again: 127 recordings
    // remain, and the last goes from 127 to 126.
    recordings_.erase(recordings_.begin());
    for (size_t i = 0; i < recordings_.size(); ++i)
        EXPECT_EQ(recordings_[i]->GetWindowNumber(), static_cast<int>(i));
    EXPECT_EQ(Registry().At(0).isCamera, 0);  // the second one registered
}

TEST_F(RegistryTest, DeletingARegisteredRecordingUnregistersIt) {
    OwnerWindow w0, w1;
    // Held outside the fixture's list so that it can be destroyed without an Exit call. It
    // registers first, so r1 starts at number 1 and must drop to 0.
    auto r0 = std::make_unique<TestRecording>();
    ASSERT_EQ(r0->Init(w0.Hwnd(), 0), 1);
    TestRecording& r1 = Add(w1.Hwnd(), 0, false);
    r0.reset();
    EXPECT_EQ(Registry().Count(), 1);
    EXPECT_EQ(r1.GetWindowNumber(), 0);
}

TEST_F(RegistryTest, NotificationsFromAWorkerWhileOthersComeAndGo) {
    // A worker thread reports errors of one recording while the user's
    // thread registers and removes recordings before it, so its window
    // number keeps changing: every notification still reaches its window.
    OwnerWindow mine, others;
    // These three take numbers 0 to 2, which puts the watched recording at 3.
    std::vector<std::unique_ptr<TestRecording>> before;
    for (int i = 0; i < 3; ++i) {
        before.push_back(std::make_unique<TestRecording>());
        ASSERT_EQ(before.back()->Init(others.Hwnd(), 0), 1);
    }
    TestRecording& r = Add(mine.Hwnd(), 0, true);
    constexpr int kPosts = 300;
    std::thread worker([&] {
        // The codes run from -1 to -20 and repeat: i = 19 gives -20 and i = 20 gives -1 again, so
        // no call reports 0.
        for (int i = 0; i < kPosts; ++i) r.ReportError(-(i % 20) - 1);
    });
    // Each round removes the oldest and registers a new one at the end. The watched recording goes
    // from 3 to 2, 1 and 0 in the first three rounds, then stays at 0 while the removals happen
    // behind it.
    for (int round = 0; round < 50; ++round) {
        before.front()->Exit();
        before.erase(before.begin());
        before.push_back(std::make_unique<TestRecording>());
        ASSERT_EQ(before.back()->Init(others.Hwnd(), 0), 1);
        // Only this thread changes the registry, so the number cannot go stale between the two
        // calls.
        EXPECT_EQ(Registry().At(r.GetWindowNumber()).container, &r);
    }
    // Joining first means that all 300 reports have been made before the messages are counted.
    worker.join();
    EXPECT_EQ(mine.Posted().size(), static_cast<size_t>(kPosts));
    EXPECT_TRUE(others.Posted().empty());
    for (auto& b : before) b->Exit();
}

TEST(RecordingDefaults, NewRecordingHasItsDefaults) {
    // Read before the constructor runs, so the recording's own time can be slightly later; the
    // minute check below therefore allows a difference of 1.
    const std::time_t before = std::time(nullptr);
    TestRecording r;
    std::tm local{};
    localtime_r(&before, &local);
    const CAMERAINFOHEADER h = r.GetCameraInfoHeader();
    // tm_year counts from 1900 and tm_mon from 0, so 126 and 11 stand for December 2026.
    EXPECT_EQ(h.dateYear, local.tm_year + 1900);
    EXPECT_EQ(h.dateMonth, local.tm_mon + 1);
    EXPECT_EQ(h.dateDay, local.tm_mday);
    EXPECT_EQ(h.timeHour, local.tm_hour);
    EXPECT_NEAR(h.timeMinute, local.tm_min, 1);

    EXPECT_DOUBLE_EQ(r.GetZoomRate(), 1.0);
    EXPECT_EQ(r.SetZoomRate(2.5), 1);
    EXPECT_DOUBLE_EQ(r.GetZoomRate(), 2.5);
    const MOVIE_PARAMS m = r.GetMovieParams();
    EXPECT_EQ(m.PlayMode, 0);
    EXPECT_EQ(m.PlayRate, 33);
    EXPECT_EQ(m.SkipRate, 1);
    EXPECT_EQ(m.RecordRate, 0);
    EXPECT_EQ(r.GetSaveAviPlayrate(), 30);
    EXPECT_EQ(r.GetClipHigherBit(), 1);
    EXPECT_EQ(r.GetThreadUpdateWindow(), 1);
    // This is 2147483648, one more than a 32-bit signed int can hold, so the border needs a 64-bit
    // type.
    EXPECT_EQ(r.GetAviDivideBorder(), 0x80000000LL);
    EXPECT_DOUBLE_EQ(r.GetSaveOpenDMLAviQuality(), 1.0);
    EXPECT_EQ(r.crossCursorColor_, 0x0000FFFFu);
    EXPECT_EQ(r.GetErrorCode(), 0);
    EXPECT_EQ(r.IsData(), 0);
    EXPECT_EQ(r.GetWindowNumber(), -1);
    EXPECT_EQ(r.GetUseOnMemory(), 0);
    const FRAME_PARAMS f = r.GetInnerFrame();
    EXPECT_EQ(f.End, 0);
    EXPECT_EQ(f.Total, 0);
}

TEST(RecordingDefaults, AdBoardFileNameIsCopiedAsGivenAndCut) {
    TestRecording r;
    char out[256];
    // The percent signs must come back untouched, which would fail if the name were used as a
    // format string.
    r.SetCihAdBoardFileName("wave%d_%s.wvd");
    r.GetCihAdBoardFileName(out);
    EXPECT_STREQ(out, "wave%d_%s.wvd");

    const std::string longName(400, 'a');
    r.SetCihAdBoardFileName(longName.c_str());
    r.GetCihAdBoardFileName(out);
    // 400 characters are cut to 255, which with the terminator exactly fills the 256-byte buffer.
    EXPECT_EQ(std::strlen(out), 255u);
}

TEST(RecordingDefaults, HeaderCopyLeavesTheRecordingsDataBlocks) {
    TestRecording r;
    CAMERAINFOHEADER* own = r.GetCameraInfoHeaderAddress();
    ASSERT_EQ(CihAllocateTRVABuffer(own, 160), 1);
    own->trvaData[0] = 7;
    {
        // The copy is changed and then destroyed at the end of this block, so the checks below
        // also show that its destruction leaves the recording's own 160 records in place.
        CAMERAINFOHEADER copy = r.GetCameraInfoHeader();
        copy.trvaData[0] = 9;
    }
    ASSERT_EQ(own->trvaData.size(), 160u);
    EXPECT_EQ(own->trvaData[0], 7);
}

}  // namespace
