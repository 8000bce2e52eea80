// CAMERAINFOHEADER defaults and its two data blocks.
#include "camera_control/files/cih.h"

#include <cstring>
#include <new>

namespace {

// Resets a CAMERAINFOHEADER to its defaults and manages the two byte blocks it owns. Both blocks
// go through the same pair of helpers, which change a vector and its length field together so that
// the two agree. Allocation starts by releasing the old block, and a reset ends by releasing both.
// The exported functions return 0 for a null header.
void SetText(char (&field)[kCihTextLength], const char* text) {
    std::strncpy(field, text, kCihTextLength - 1);
    // strncpy writes no terminator when the text has 255 or more characters, so the last byte is
    // set here.
    field[kCihTextLength - 1] = '\0';
}

// Releases a block and sets its length to 0.
void DeleteBlock(std::vector<uint8_t>& block, int32_t& length) {
    // clear alone keeps the capacity; shrink_to_fit asks for the memory to be given back.
    block.clear();
    block.shrink_to_fit();
    length = 0;
}

// Replaces a block by `size` zeroed bytes. A negative size or a failed
// allocation leaves the block empty and its length 0.
int AllocateBlock(std::vector<uint8_t>& block, int32_t& length, int size) {
    // Released first, so old and new bytes are not held together and each failure return below
    // already has length 0.
    DeleteBlock(block, length);
    // Must come before the cast, which would turn -1 into a huge size. A size of 0 passes and
    // succeeds with an empty block.
    if (size < 0)
        return 0;
    try {
        block.assign(static_cast<size_t>(size), 0);
    } catch (const std::bad_alloc&) {
        block.clear();
        return 0;
    }
    // Set only once the bytes exist.
    length = size;
    return 1;
}

}  // namespace

// Assigns field by field instead of copying a fresh record, so a member not named here keeps its
// value; a new member that needs resetting must be added.
extern "C" int CihClear(CAMERAINFOHEADER* hdr) {
    if (!hdr)
        return 0;
    SetText(hdr->cameraType, "Unknown");
    // Only the first character is cleared, so these fields must be read as terminated strings.
    hdr->sceneName[0] = '\0';
    hdr->commentText[0] = '\0';
    hdr->colorTemperature[0] = '\0';
    hdr->cameraId = 0;
    hdr->sessionNumber = 1;
    hdr->recordRate = 30;
    hdr->shutterSpeed = 30;
    hdr->triggerMode = 0;
    hdr->manualFrames = -1;
    hdr->randomFrames = -1;
    hdr->twoStageLtoH = -1;
    hdr->twoStageHtoL = -1;
    hdr->twoStageDelay = -1;
    hdr->originalTotalFrame = 0;
    hdr->totalFrame = 0;
    hdr->startFrame = 0;
    hdr->correctTriggerFrame = 0;
    hdr->saveStep = 1;
    hdr->saveFileNamesDisplayed = false;
    hdr->adjustTriggerPoint = 2;
    for (int32_t& frame : hdr->eventFrames)
        frame = 0;
    hdr->eventMarkerCount = 0;
    hdr->imageWidth = 0;
    hdr->imageHeight = 0;
    hdr->colorBit = 8;
    hdr->effectiveBitDepth = 8;
    hdr->effectiveBitSide = 0;
    hdr->gainLevel = -1;
    hdr->colorBalanceR = -1;
    hdr->colorBalanceG = -1;
    hdr->colorBalanceB = -1;
    hdr->gammaCorrection = -1.0;
    hdr->isColor = false;
    hdr->isRawBayer = false;
    hdr->dateYear = hdr->dateMonth = hdr->dateDay = 0;
    hdr->timeHour = hdr->timeMinute = 0;
    hdr->irigYear = hdr->irigMonth = hdr->irigDay = hdr->irigDayOfYear = 0;
    hdr->irigHour = hdr->irigMinute = hdr->irigSecond = hdr->irigMicrosecond = 0;
    hdr->irigMode = 0;
    hdr->trvaMode = 0;
    hdr->analogBoardMode = 0;
    hdr->analogBoardFile[0] = '\0';
    hdr->piezoEnabled = 0;
    hdr->piezoSlice = 0;
    hdr->piezoZStroke = 0;
    hdr->piezoRepeat = 0;
    hdr->piezoTimePerCapture = 0;
    hdr->piezoTimelapse = 0;
    hdr->piezoTimelapseInterval = 0;
    hdr->piezoTimelapseRepeat = 0;
    hdr->piezoAdAutoSetup = 0;
    hdr->piezoTriggerTimes = 0;
    hdr->piezoDataDropTimes = 0;
    hdr->shutterType2Usec = -1;
    hdr->edgeEnhance = -1;
    hdr->geometric = 0;
    for (int32_t& value : hdr->colorMatrix)
        value = -1;
    hdr->autoExposure = 0;
    // These calls also zero the two length fields, which is why they are not assigned above.
    CihDeleteIRIGBuffer(hdr);
    CihDeleteTRVABuffer(hdr);
    return 1;
}

extern "C" int CihAllocateIRIGBuffer(CAMERAINFOHEADER* hdr, int size) {
    if (!hdr)
        return 0;
    // The previous contents are lost even when the allocation fails.
    return AllocateBlock(hdr->irigData, hdr->irigDataLength, size);
}

extern "C" int CihDeleteIRIGBuffer(CAMERAINFOHEADER* hdr) {
    if (!hdr)
        return 0;
    DeleteBlock(hdr->irigData, hdr->irigDataLength);
    return 1;
}

extern "C" int CihAllocateTRVABuffer(CAMERAINFOHEADER* hdr, int size) {
    if (!hdr)
        return 0;
    return AllocateBlock(hdr->trvaData, hdr->trvaDataLength, size);
}

extern "C" int CihDeleteTRVABuffer(CAMERAINFOHEADER* hdr) {
    if (!hdr)
        return 0;
    DeleteBlock(hdr->trvaData, hdr->trvaDataLength);
    return 1;
}
