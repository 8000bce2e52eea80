// The flat interface's image functions: a frame of the camera transferred
// into the device's image object, then handed out, drawn or saved.
#include <cstdint>

#include "camera_control/flat/zvc_flat_table.h"

using kdx::zvc::flat::FindDevice;
using kdx::zvc::flat::FlatDevice;

namespace {

constexpr int kLiveFrame = -1;

// The camera writes a whole frame of its current resolution into the
// buffer, so the buffer is made to hold it first: the resolution is read
// from the camera into the description, and the buffer grows when the
// frame is larger than the size chosen for the device type. -2 when the
// frame cannot be held.
int PrepareFrameBuffer(const FlatDevice& d) {
    uint32_t resolution = 0;
    const int read = d.camera->GetResolution(resolution);
    if (read != ZVC_SUCCESS) return read;
    kdx::zvc::flat::DescribeResolution(*d.image, resolution);
    const BITMAPINFO* info = d.image->GetBmpInfo();
    if (info == nullptr) return ZVC_FAILED;
    const uint64_t bytes = CImageData::RowBytes(resolution >> 16, info->bmiHeader.biBitCount) *
                           (resolution & 0xFFFF);
    if (bytes > static_cast<uint64_t>(CImageData::kMaxImageBytes)) return ZVC_FAILED;
    if (bytes > static_cast<uint64_t>(d.image->GetImageBufferSize()) &&
        d.image->ReAllocateBuffer(static_cast<int>(bytes), 0) == nullptr) {
        return ZVC_FAILED;
    }
    return d.image->GetImageBuff() != nullptr ? ZVC_SUCCESS : ZVC_FAILED;
}

// One frame into the device's image buffer: the camera's answer.
int TransferInto(const FlatDevice& d, int frame) {
    const int prepared = PrepareFrameBuffer(d);
    if (prepared != ZVC_SUCCESS) return prepared;
    return d.camera->TransferFrame(frame, d.image->GetImageBuff());
}

// The checks before a memory frame is used: -13 for a negative frame, the
// failure of IsLive, -8 while the camera is live.
int CheckMemoryFrame(const FlatDevice& d, int frame) {
    if (frame < 0) return ZVC_OUT_OF_RANGE;
    int live = 0;
    const int state = d.camera->IsLive(live);
    if (state != ZVC_SUCCESS) return state;
    return live ? ZVC_WRONG_STATE : ZVC_SUCCESS;
}

// A memory frame transferred, then saved by `save`: 1, the first failure,
// or -2 when the save fails.
template <typename Save>
int SaveFrame(int device, int frame, const char* path, Save save) {
    FlatDevice d;
    const int found = FindDevice(device, d);
    if (found != ZVC_SUCCESS) return found;
    const int checked = CheckMemoryFrame(d, frame);
    if (checked != ZVC_SUCCESS) return checked;
    if (path == nullptr) return ZVC_FAILED;
    const int transferred = TransferInto(d, frame);
    if (transferred != ZVC_SUCCESS) return transferred;
    return save(*d.image, path) == 1 ? ZVC_SUCCESS : ZVC_FAILED;
}

int Draw(const FlatDevice& d, HWND window, int x, int y, double zoom, const RECT* rect) {
    return d.image->DrawImage(window, x, y, zoom, rect, nullptr, nullptr) == 1 ? ZVC_SUCCESS
                                                                               : ZVC_FAILED;
}

}  // namespace

extern "C" {

unsigned char* zvcGetLiveImage(int device) {
    FlatDevice d;
    if (FindDevice(device, d) != ZVC_SUCCESS) return nullptr;
    int live = 0;
    if (d.camera->IsLive(live) != ZVC_SUCCESS || !live) return nullptr;
    if (TransferInto(d, kLiveFrame) != ZVC_SUCCESS) return nullptr;
    return d.image->GetImageBuff();
}

unsigned char* zvcGetMemoryImage(int device, int frame) {
    FlatDevice d;
    if (FindDevice(device, d) != ZVC_SUCCESS) return nullptr;
    if (CheckMemoryFrame(d, frame) != ZVC_SUCCESS) return nullptr;
    if (TransferInto(d, frame) != ZVC_SUCCESS) return nullptr;
    return d.image->GetImageBuff();
}

int zvcDisplayLiveImage(int device, HWND window, int x, int y, double zoom, RECT* rect) {
    FlatDevice d;
    const int found = FindDevice(device, d);
    if (found != ZVC_SUCCESS) return found;
    int live = 0;
    const int state = d.camera->IsLive(live);
    if (state != ZVC_SUCCESS) return state;
    if (!live) return ZVC_WRONG_STATE;
    const int transferred = TransferInto(d, kLiveFrame);
    if (transferred != ZVC_SUCCESS) return transferred;
    return Draw(d, window, x, y, zoom, rect);
}

int zvcDisplayMemoryImage(int device, HWND window, int frame, int x, int y, double zoom,
                          RECT* rect) {
    FlatDevice d;
    const int found = FindDevice(device, d);
    if (found != ZVC_SUCCESS) return found;
    const int checked = CheckMemoryFrame(d, frame);
    if (checked != ZVC_SUCCESS) return checked;
    // A frame that did not arrive is not drawn: the buffer still holds the
    // previous picture.
    const int transferred = TransferInto(d, frame);
    if (transferred != ZVC_SUCCESS) return transferred;
    return Draw(d, window, x, y, zoom, rect);
}

int zvcSaveBmpFile(int device, int frame, const char* path) {
    return SaveFrame(device, frame, path,
                     [](CImageData& image, const char* p) { return image.SaveBmpFile(p); });
}

int zvcSaveTiffFile(int device, int frame, const char* path, int compress) {
    return SaveFrame(device, frame, path, [compress](CImageData& image, const char* p) {
        return image.SaveTiffFile(p, compress);
    });
}

int zvcSaveJpegFile(int device, int frame, const char* path, int quality) {
    return SaveFrame(device, frame, path, [quality](CImageData& image, const char* p) {
        return image.SaveJpegFile(p, quality);
    });
}

int zvcSaveRawFile(int device, int frame, const char* path) {
    return SaveFrame(device, frame, path,
                     [](CImageData& image, const char* p) { return image.SaveRawFile(p); });
}

}  // extern "C"
