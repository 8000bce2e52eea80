// A camera container bound to the scripted camera module, for the tests of
// call sequences and of camera answers the simulated hardware does not
// give: the container's camera is a camera object whose cached records the
// test can set, and its owner window records what is posted.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "camera_control/tests/scripted_camera_fixture.h"
#include "platform/testing/scripted_ui_services.h"
#include "platform/ui_services.h"
#include "recording_container/camera_busy_flag.h"
#include "recording_container/tests/support/owner_window.h"
#include "recording_container/zvc_data_from_camera.h"

namespace zvctest {

class ScriptedContainer : public CZvcDataFromCamera {
public:
    explicit ScriptedContainer(int interfaceType = IT_IEEE1394) : CZvcDataFromCamera(interfaceType) {
        camera_ = std::make_unique<camtest::ExposedCamera>(interfaceType);
    }
    camtest::ExposedCamera& Camera() { return static_cast<camtest::ExposedCamera&>(*camera_); }

    // ---- Reach into the container for tests ----
    void SetData(int on) { dataPresent_ = on; }
    void SetLive(int on) { live_.store(on); }
    DWORD LiveThreadId() const { return liveWorkerThread_ ? liveWorkerThread_->Id() : 0; }
    void SetMovieRecordRate(int rate) { movie_.RecordRate = rate; }
    // Partitions on with `count` entries, the current one 0-based.
    void SetPartitions(int count, int current) {
        partitionsOn_ = 1;
        partitionCount_ = count;
        currentPartition_ = current;
        partitionTable_.assign(kMaxPartitions, ZvcPartitionEntry{0, kPartitionAreaEndUnset, 0, 0, 0});
    }
    ZvcPartitionEntry& Entry(int index) { return partitionTable_.at(static_cast<size_t>(index)); }
    int CurrentPartitionIndex() const { return currentPartition_; }
    int PartitionCount() const { return partitionCount_; }
    std::vector<int>& TrvaFlags() { return trvaLoaded_; }
    std::vector<int>& IrigFlags() { return irigLoaded_; }
    int CurrentFrameNumber() const { return currentFrameNumber_; }
    const std::vector<BYTE>& ImageBuffer() const { return imageBuffer_; }
};

// The scripted session, a registered container with its owner window, and
// scripted user-interface services for the progress dialog.
class ScriptedContainerTest : public camtest::ScriptedModuleTest {
protected:
    void SetUp() override { ZvcCameraBusyFlag().store(0); }
    void TearDown() override {
        container_.reset();
        camtest::ScriptedModuleTest::TearDown();
    }

    // Makes and registers the container (not yet initialised).
    ScriptedContainer& Make(int interfaceType = IT_IEEE1394) {
        container_ = std::make_unique<ScriptedContainer>(interfaceType);
        EXPECT_EQ(container_->Init(owner_.Hwnd(), 0), 1);
        return *container_;
    }
    // Makes, registers and initialises it.
    ScriptedContainer& Open(int interfaceType = IT_IEEE1394) {
        ScriptedContainer& c = Make(interfaceType);
        EXPECT_EQ(c.InitCamera(1), 1);
        return c;
    }

    // The codes of the WM_ZVC_ERROR messages posted so far.
    std::vector<int> Errors() const {
        std::vector<int> codes;
        for (const MSG& m : owner_.Posted())
            if (m.message == WM_ZVC_ERROR) codes.push_back(static_cast<int>(static_cast<intptr_t>(m.wParam)));
        return codes;
    }

    OwnerWindow owner_;
    std::shared_ptr<kdx::testing::ScriptedUiServices> ui_ =
        std::make_shared<kdx::testing::ScriptedUiServices>();
    kdx::ScopedUiServices installed_{ui_};
    std::unique_ptr<ScriptedContainer> container_;
};

}  // namespace zvctest
