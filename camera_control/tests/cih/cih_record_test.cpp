// The record itself: defaults, the data blocks it owns, and copies that the
// recording container hands out.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "camera_control/files/cih.h"
#include "cih_fixture.h"

namespace {

// Gives the fields non-default values first, so that a field which was reset can be told from one
// which was kept.
TEST(CihRecord, ClearSetsDefaultsKeepsTheKeptFieldsAndFreesBlocks) {
    CAMERAINFOHEADER hdr;
    // Fills the whole array and leaves no terminating NUL, so the default text has to bring its
    // own.
    std::memset(hdr.cameraType, 'x', sizeof hdr.cameraType);
    hdr.recordRate = 5;
    hdr.colorMatrix[4] = 3;
    hdr.adjustTriggerPoint = 1;
    hdr.fileFormat = CIH_FORMAT_JPEG;
    hdr.randomMFrames2 = 4;
    hdr.analogBoardNum = 2;
    hdr.chromaMode = 6;
    hdr.paletteMode = CIH_PALETTE_16BIT;
    SetField(hdr.irigFileName, "a.irg");
    SetField(hdr.trvaFileName, "a.trv");
    SetField(hdr.paletteFileName, "a.pal");
    ASSERT_EQ(CihAllocateIRIGBuffer(&hdr, 120), 1);
    ASSERT_EQ(CihAllocateTRVABuffer(&hdr, 800), 1);

    ASSERT_EQ(CihClear(&hdr), 1);
    EXPECT_STREQ(hdr.cameraType, "Unknown");
    EXPECT_EQ(hdr.recordRate, 30);
    EXPECT_EQ(hdr.colorMatrix[4], -1);
    // The default 2 is neither 0 nor 1, so a record on which the setting was not chosen can be
    // told from one set to Off.
    EXPECT_EQ(hdr.adjustTriggerPoint, 2);
    EXPECT_TRUE(hdr.irigData.empty());
    EXPECT_TRUE(hdr.trvaData.empty());
    EXPECT_EQ(hdr.irigDataLength, 0);
    EXPECT_EQ(hdr.trvaDataLength, 0);
    // From here on the values set before the clear are expected again.
    EXPECT_EQ(hdr.fileFormat, CIH_FORMAT_JPEG);
    EXPECT_EQ(hdr.randomMFrames2, 4);
    EXPECT_EQ(hdr.analogBoardNum, 2);
    EXPECT_EQ(hdr.chromaMode, 6);
    EXPECT_EQ(hdr.paletteMode, CIH_PALETTE_16BIT);
    EXPECT_STREQ(hdr.irigFileName, "a.irg");
    EXPECT_STREQ(hdr.trvaFileName, "a.trv");
    EXPECT_STREQ(hdr.paletteFileName, "a.pal");
}

TEST(CihRecord, AllocateGivesZeroedBlocksAndRefusesBadSizes) {
    CAMERAINFOHEADER hdr;
    ASSERT_EQ(CihAllocateIRIGBuffer(&hdr, 36), 1);
    EXPECT_EQ(hdr.irigDataLength, 36);
    EXPECT_EQ(hdr.irigData, std::vector<uint8_t>(36, 0));
    // Marks the old block, so the zeroes expected below prove that the new one was cleared and not
    // just shortened.
    hdr.irigData[0] = 1;
    ASSERT_EQ(CihAllocateIRIGBuffer(&hdr, 12), 1) << "a new block replaces the old one";
    EXPECT_EQ(hdr.irigData, std::vector<uint8_t>(12, 0));

    // A refused size leaves an empty vector and a length of 0, so the two still agree.
    EXPECT_EQ(CihAllocateTRVABuffer(&hdr, -80), 0);
    EXPECT_TRUE(hdr.trvaData.empty());
    EXPECT_EQ(hdr.trvaDataLength, 0);

    EXPECT_EQ(CihDeleteIRIGBuffer(&hdr), 1);
    EXPECT_TRUE(hdr.irigData.empty());
    EXPECT_EQ(hdr.irigDataLength, 0);
    EXPECT_EQ(CihDeleteIRIGBuffer(&hdr), 1) << "deleting twice is harmless";

    // Each of these functions reports a null record with 0 instead of using it.
    EXPECT_EQ(CihClear(nullptr), 0);
    EXPECT_EQ(CihAllocateIRIGBuffer(nullptr, 12), 0);
    EXPECT_EQ(CihAllocateTRVABuffer(nullptr, 80), 0);
    EXPECT_EQ(CihDeleteIRIGBuffer(nullptr), 0);
    EXPECT_EQ(CihDeleteTRVABuffer(nullptr), 0);
}

// Covers copy construction and assignment, each with the other record changed or destroyed
// afterwards.
TEST(CihRecord, CopiesOwnTheirBlocks) {
    auto original = std::make_unique<CAMERAINFOHEADER>();
    ASSERT_EQ(CihAllocateTRVABuffer(original.get(), 80), 1);
    ASSERT_EQ(CihAllocateIRIGBuffer(original.get(), 12), 1);
    original->trvaData[0] = 7;
    original->irigData[11] = 9;

    {
        CAMERAINFOHEADER copy = *original;
        EXPECT_EQ(copy.trvaData, original->trvaData);
        copy.trvaData[0] = 8;
        // Releasing and clearing through the copy would damage the original if the two shared
        // memory.
        CihDeleteIRIGBuffer(&copy);
        CihClear(&copy);
    }  // the copy is gone; the original's blocks are untouched
    EXPECT_EQ(original->trvaData[0], 7);
    EXPECT_EQ(original->irigData.size(), 12u);
    EXPECT_EQ(original->irigData[11], 9);

    CAMERAINFOHEADER assigned;
    assigned = *original;
    // Destroys the source first, so the reads below succeed only if the assigned record has its
    // own bytes.
    original.reset();
    EXPECT_EQ(assigned.trvaData[0], 7);
    EXPECT_EQ(assigned.trvaDataLength, 80);
}

}  // namespace
