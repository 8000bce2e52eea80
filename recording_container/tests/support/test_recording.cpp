/*
 * Supplies synthetic recordings: instead of reading a device or disk, each request for a frame
 * paints a pattern computed from its number. SetFrames must succeed after Init and before frames
 * are requested, because the fills rely on the range, bitmap header and data flag it sets. The
 * 16-bit path runs the 8-bit fill first and widens its result.
 */
#include "recording_container/tests/support/test_recording.h"

#include <cstring>

namespace zvctest {

int TestRecording::Init(HWND owner, HWND second) {
    if (!CZvcData::Init(owner, second)) return 0;
    SetRegistryIsCamera(camera_ ? 1 : 0);
    return 1;
}

bool TestRecording::SetFrames(int count, int width, int height, int bitCount, int trigger) {
    if (!IsInit() || count < 1) return false;
    BitmapInfo256 info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = static_cast<WORD>(bitCount);
    const uint64_t bytes = RowBytes(width, bitCount) * height;
    info.bmiHeader.biSizeImage = static_cast<DWORD>(bytes);
    for (int i = 0; i < 256; ++i)
        info.bmiColors[i] = RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0};
    if (!SetBmpInfo(reinterpret_cast<const BITMAPINFO*>(&info))) return false;
    if (!ReAllocateBuffer(static_cast<int>(bytes), 0)) return false;
    // The 16-bit buffer holds one two-byte sample per image byte, so 32 image bytes need 64 here.
    if (!ReAllocate16BitBuffer(static_cast<int>(bytes * 2), 0)) return false;
    FRAME_PARAMS f{};
    f.Start = 0;
    f.End = count - 1;
    f.AreaStart = 0;
    f.AreaEnd = count - 1;
    f.Current = trigger;
    f.Trigger = trigger;
    SetInnerFrame(f);
    dataPresent_ = 1;
    return true;
}

// Frame 258, row 3 is filled with (258 + 3) & 0xFF = 5, then its first four bytes become 2, 1, 0,
// 0. Rows under four bytes have no room for the number and keep only the fill.
void TestRecording::FillFrame(BYTE* bits, int frame, int width, int height, int bitCount) {
    const size_t stride = static_cast<size_t>(RowBytes(width, bitCount));
    for (int y = 0; y < height; ++y) {
        BYTE* row = bits + static_cast<size_t>(y) * stride;
        std::memset(row, (frame + y) & 0xFF, stride);
        if (stride >= 4) {
            const int32_t n = frame;
            std::memcpy(row, &n, 4);
        }
    }
}

int32_t TestRecording::FrameNumberOfRow(const BYTE* row) {
    int32_t n;
    std::memcpy(&n, row, 4);
    return n;
}

// A refused request reports its error and leaves both the picture and the current frame as they
// were.
int TestRecording::SetDisplayImageData(int frame) {
    const FRAME_PARAMS f = GetInnerFrame();
    if (!dataPresent_) {
        ReportError(ZVC_ERROR_NO_DATA);
        return 0;
    }
    if (frame < f.Start || frame > f.End) {
        ReportError(ZVC_ERROR_FRAME_RANGE);
        return 0;
    }
    const BITMAPINFOHEADER& hdr = GetBmpInfo()->bmiHeader;
    FillFrame(GetImageBuff(), frame, hdr.biWidth, hdr.biHeight, hdr.biBitCount);
    SetInnerCurrentFrame(frame);
    return 1;
}

int TestRecording::SetSave16BitImageData(int frame) {
    // This call is virtual, so a derived class that counts or holds fills sees 16-bit requests
    // too.
    if (!SetDisplayImageData(frame)) return 0;
    // Each 16-bit sample is its 8-bit sample times 256 plus the row.
    const BITMAPINFOHEADER& hdr = GetBmpInfo()->bmiHeader;
    const size_t samples = static_cast<size_t>(RowBytes(hdr.biWidth, hdr.biBitCount)) * hdr.biHeight;
    const BYTE* bits = GetImageBuff();
    uint16_t* wide = Get16BitImageBuff();
    for (size_t i = 0; i < samples; ++i) wide[i] = static_cast<uint16_t>(bits[i] << 8);
    is16Bit_ = 1;
    return 1;
}

void TestRecording::SetPartitions(int count, int current) {
    partitionsOn_ = 1;
    partitionCount_ = count;
    currentPartition_ = current;
    partitionTable_.assign(static_cast<size_t>(count),
                           ZvcPartitionEntry{0, kPartitionAreaEndUnset, 0, 0, 0});
    // Comment slots stop at kMaxPartitions even when the table is longer; each new text is zeroed
    // and so reads as empty.
    for (int i = 0; i < count && i < kMaxPartitions; ++i) {
        partitionComments_[static_cast<size_t>(i)] = std::make_unique<char[]>(kTextBytes);
    }
}

}  // namespace zvctest
