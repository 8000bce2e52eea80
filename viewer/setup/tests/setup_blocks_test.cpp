// The shared blocks of the setup pages on a page in a sheet, applying
// through the camera window to scripted cameras, driven by control id.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <QCheckBox>
#include <QLabel>
#include <QVBoxLayout>

#include "driver_api/driver_proc.h"
#include "scripted_camera.h"
#include "viewer/setup/external_port_block.h"
#include "viewer/setup/sync_output_block.h"
#include "viewer/setup/tests/setup_sheet_fixture.h"
#include "viewer/shell/kit_combo.h"

namespace {

using namespace kdx::viewer;
using kdx::viewer::test::SetupSheetTest;

// A page holding both blocks (the PCI cameras' pages hold one or the other;
// both have a hint 1088, so tests look for it inside its block).
class BlockPage : public CKDXPropCameraSetup {
public:
    explicit BlockPage(const SetupContext& ctx)
        : CKDXPropCameraSetup(1, ctx), sync(new SyncOutputBlock(*this, true, this)),
          ports(new ExternalPortBlock(*this, true, "( Cannot choose\nin the simultaneous mode )", this)) {
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(sync);
        layout->addWidget(ports);
    }
    int Init(CZvcDataFromCamera* camera, int cameraNo) override {
        if (!BeginInit(camera, cameraNo)) return 0;
        sync->Init(camera);
        ports->Init(camera, cameraNo);
        return 1;
    }
    SyncOutputBlock* sync;
    ExternalPortBlock* ports;
};

class SetupBlocksTest : public SetupSheetTest {
protected:
    BlockPage& OpenPage(int cameraNo) {
        sheet_ = std::make_unique<PropertySheet>(true);
        page_ = new BlockPage(SetupContext{&Frame(), host_.get()});  // owned by the sheet
        sheet_->AddPage(page_, "Blocks");
        sheet_->show();
        EXPECT_EQ(page_->Init(host_->GetCamera(1), cameraNo), 1);
        scripted::ClearCalls();
        return *page_;
    }
    void Choose(int id, int64_t data) {
        auto* combo = Control<DataComboBox>(sheet_.get(), id);
        const int item = combo->FindItemData(data);
        ASSERT_GE(item, 0);
        combo->setCurrentIndex(item);
        emit combo->activated(item);
    }
    int64_t Shown(int id) {
        auto* combo = Control<DataComboBox>(sheet_.get(), id);
        return combo->GetItemData(combo->GetCurSel());
    }
    void TearDown() override {
        sheet_.reset();
        SetupSheetTest::TearDown();
    }
    static void TwoPortCamera(int n) {
        scripted::Camera(n).Property(CP_DEVICE_TYPE, 17).Property(CP_EXTERNAL_SYNC_MODE, 1)
            .IndexedProperty(CP_EXTERNAL_OUT_MODE, 0, 7).IndexedProperty(CP_EXTERNAL_OUT_MODE, 1, 1)
            .Property(CP_EXTERNAL_SYNC_OUT_MODE, 0).Property(CP_RANDOM_RESET_TRIGGER, 1);
    }

    std::unique_ptr<PropertySheet> sheet_;
    BlockPage* page_ = nullptr;
};

TEST_F(SetupBlocksTest, SyncBlockShowsTheCameraAndAppliesEachChoice) {
    OpenCameras(1, [] { TwoPortCamera(1); });
    BlockPage& page = OpenPage(1);
    EXPECT_EQ(Shown(SyncOutputBlock::kSyncIn), 1);
    EXPECT_EQ(Shown(SyncOutputBlock::kSyncOut), 1);
    EXPECT_EQ(Shown(SyncOutputBlock::kGeneralOut), 7);
    auto* reset = Control<QCheckBox>(sheet_.get(), SyncOutputBlock::kRandomReset);
    EXPECT_TRUE(reset->isChecked());
    EXPECT_TRUE(reset->isEnabled());

    // Following another device leaves no random reset; Disable gives it back.
    Choose(SyncOutputBlock::kSyncIn, 3);
    EXPECT_EQ(scripted::Camera(1).PropertyValue(CP_EXTERNAL_SYNC_MODE), 3);
    EXPECT_FALSE(reset->isEnabled());
    Choose(SyncOutputBlock::kSyncIn, 0);
    EXPECT_TRUE(reset->isEnabled());

    Choose(SyncOutputBlock::kGeneralOut, 3);
    EXPECT_EQ(scripted::Camera(1).PropertyValue(CP_EXTERNAL_OUT_MODE, 0), 3);
    Choose(SyncOutputBlock::kSyncOut, 0);
    EXPECT_EQ(scripted::Camera(1).PropertyValue(CP_EXTERNAL_SYNC_OUT_MODE), 0);
    reset->click();
    EXPECT_EQ(scripted::Camera(1).PropertyValue(CP_RANDOM_RESET_TRIGGER), 0);
    EXPECT_EQ(page.IsChanged(), 1);
    EXPECT_TRUE(page.IsModified());
}

TEST_F(SetupBlocksTest, SyncInRefusedByTheCameraShowsTheModeItReports) {
    OpenCameras(1, [] {
        TwoPortCamera(1);
        scripted::Camera(1).Property(CP_EXTERNAL_SYNC_MODE, 2).ReadOnly(CP_EXTERNAL_SYNC_MODE);
    });
    OpenPage(1);
    Choose(SyncOutputBlock::kSyncIn, 4);
    EXPECT_EQ(Shown(SyncOutputBlock::kSyncIn), 2);
    EXPECT_TRUE(Control<QCheckBox>(sheet_.get(), SyncOutputBlock::kRandomReset)->isEnabled());
}

TEST_F(SetupBlocksTest, SyncBlockWithoutTheFeaturesStaysDisabled) {
    OpenCameras(1, [] { scripted::Camera(1).Property(CP_DEVICE_TYPE, 17); });
    OpenPage(1);
    for (int id : {SyncOutputBlock::kSyncIn, SyncOutputBlock::kSyncOut, SyncOutputBlock::kGeneralOut,
                   SyncOutputBlock::kRandomReset})
        EXPECT_FALSE(Control<QWidget>(sheet_.get(), id)->isEnabled()) << id;
}

TEST_F(SetupBlocksTest, PortBlockAppliesOutputsAndAsksBeforeSyncIn) {
    OpenCameras(1, [] {
        TwoPortCamera(1);
        scripted::Camera(1).Property(CP_EXTERNAL_SYNC_MODE, 0);
    });
    BlockPage& page = OpenPage(1);
    EXPECT_EQ(Shown(ExternalPortBlock::kOut1), 2) << "7 is not an Ext Out 1 entry";
    EXPECT_EQ(Shown(ExternalPortBlock::kOut2), 1);
    EXPECT_FALSE(Control<QLabel>(page_->ports, ExternalPortBlock::kHint)->isVisibleTo(sheet_.get()));

    Choose(ExternalPortBlock::kOut1, 5);
    EXPECT_EQ(scripted::Camera(1).PropertyValue(CP_EXTERNAL_OUT_MODE, 0), 5);
    Choose(ExternalPortBlock::kOut2, 0);
    EXPECT_EQ(scripted::Camera(1).PropertyValue(CP_EXTERNAL_OUT_MODE, 1), 0) << "port 1 from the second byte";

    auto* sync = Control<QCheckBox>(sheet_.get(), ExternalPortBlock::kSyncIn);
    ASSERT_TRUE(sync->isEnabled());
    host_->boxes.Answer(kdx::viewer::IDNO);
    sync->click();
    EXPECT_FALSE(sync->isChecked());
    EXPECT_TRUE(Sets(CP_EXTERNAL_SYNC_MODE).empty());
    ASSERT_EQ(host_->boxes.Boxes().size(), 1u);
    EXPECT_EQ(host_->boxes.Boxes()[0].caption, "Caution!");
    EXPECT_EQ(host_->boxes.Boxes()[0].style, kdx::viewer::MB_YESNO | kdx::viewer::MB_ICONEXCLAMATION);

    host_->boxes.Answer(kdx::viewer::IDYES);
    sync->click();
    EXPECT_TRUE(sync->isChecked());
    EXPECT_EQ(scripted::Camera(1).PropertyValue(CP_EXTERNAL_SYNC_MODE), 1);
    // Removing the tick asks nothing.
    sync->click();
    EXPECT_EQ(host_->boxes.Boxes().size(), 2u);
    EXPECT_EQ(scripted::Camera(1).PropertyValue(CP_EXTERNAL_SYNC_MODE), 0);
    EXPECT_EQ(page.IsChanged(), 1);
}

TEST_F(SetupBlocksTest, AllCamerasPortBlockShowsTheHintAndAppliesToEveryCamera) {
    OpenCameras(2, [] {
        TwoPortCamera(1);
        TwoPortCamera(2);
    });
    OpenPage(0);
    EXPECT_TRUE(Control<QLabel>(page_->ports, ExternalPortBlock::kHint)->isVisibleTo(sheet_.get()));
    EXPECT_FALSE(Control<QCheckBox>(sheet_.get(), ExternalPortBlock::kSyncIn)->isEnabled());
    Choose(ExternalPortBlock::kOut1, 4);
    EXPECT_EQ(scripted::Camera(1).PropertyValue(CP_EXTERNAL_OUT_MODE, 0), 4);
    EXPECT_EQ(scripted::Camera(2).PropertyValue(CP_EXTERNAL_OUT_MODE, 0), 4);
}

}  // namespace
