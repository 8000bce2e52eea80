// The flat interface's device table: construction, zvcInit and zvcExit,
// and the library's attach and detach.
#include "camera_control/flat/zvc_flat_table.h"

#include <cstring>

#include "camera_control/camera/iriglib.h"
#include "platform/clock.h"

namespace kdx::zvc::flat {

ZvcDeviceTable& Table() {
    static ZvcDeviceTable table;
    return table;
}

int FindDevice(int device, FlatDevice& out) {
    ZvcDeviceTable& t = Table();
    if (!t.initialised) return ZVC_NOT_BOUND;
    if (device < 1 || device > t.count || device > kZvcMaxDevices) return ZVC_NO_DEVICE;
    const size_t i = static_cast<size_t>(device - 1);
    out.camera = t.cameras[i].get();
    out.image = t.images[i].get();
    if (out.camera == nullptr || out.image == nullptr) return ZVC_NO_DEVICE;
    return ZVC_SUCCESS;
}

void DescribeResolution(CImageData& image, uint32_t resolution) {
    BITMAPINFO* info = image.GetBmpInfo();
    if (info == nullptr) return;
    BITMAPINFOHEADER& h = info->bmiHeader;
    const uint32_t width = resolution >> 16;
    const uint32_t height = resolution & 0xFFFF;
    h.biWidth = static_cast<int32_t>(width);
    h.biHeight = static_cast<int32_t>(height);
    h.biSizeImage = static_cast<uint32_t>(h.biBitCount / 8) * width * height;
}

namespace {

// Image buffer sizes in bytes by device type; 0 for no 16-bit buffer.
struct BufferSizes {
    int bytes8;
    int bytes16;
};

constexpr int kStartImageBytes = 737280;

BufferSizes BufferSizesFor(int deviceType) {
    switch (deviceType) {
    case 10: return {65536, 0};
    case 11: case 267: return {1048576, 0};
    case 16: case 0xFF000A: case 0xFF000C: return {245760, 0};
    case 17: case 0x100464E: case 0x1FF000A: case 0x1FF000C: return {737280, 0};
    case 18: case 22: return {786432, 1572864};
    case 19: case 23: case 102: return {262144, 524288};
    case 20: case 34: case 42: return {3145728, 6291456};
    case 21: case 33: case 41: return {1048576, 2097152};
    case 101: return {131072, 0};
    case 0xFF000B: return {1310720, 0};
    case 0x100000A: return {196608, 0};
    case 0x100000B: case 0x100010B: return {3145728, 0};
    case 0x1FF000B: return {3932160, 0};
    default: return {kStartImageBytes, 0};
    }
}

// The display description of a new device: 24 bits for a colour camera,
// else 8 bits with a grey palette; the size from the resolution.
void DescribeCamera(CImageData& image, int color, uint32_t resolution) {
    BITMAPINFO* info = image.GetBmpInfo();
    if (info == nullptr) return;
    BITMAPINFOHEADER& h = info->bmiHeader;
    if (color != 0) {
        h.biBitCount = 24;
    } else {
        h.biBitCount = 8;
        for (int i = 0; i < 256; ++i) {
            const BYTE level = static_cast<BYTE>(i);
            info->bmiColors[i] = RGBQUAD{level, level, level, 0};
        }
        h.biClrUsed = 256;
    }
    DescribeResolution(image, resolution);
}

// Makes the camera and image objects of device number `device` (entry
// device-1); false when either cannot be initialised.
bool OpenDevice(int interfaceType, int device) {
    ZvcDeviceTable& t = Table();
    const size_t i = static_cast<size_t>(device - 1);
    t.cameras[i] = std::make_unique<CCameraControl>(interfaceType);
    CCameraControl& camera = *t.cameras[i];
    if (camera.Init(device) != ZVC_SUCCESS) return false;

    t.images[i] = std::make_unique<CImageData>();
    CImageData& image = *t.images[i];
    if (image.Init(kStartImageBytes) != 1) return false;

    int type = 0;
    camera.GetDeviceType(type);
    const BufferSizes sizes = BufferSizesFor(type);
    // A buffer that cannot be had leaves the image object unusable.
    if (sizes.bytes8 != kStartImageBytes && image.ReAllocateBuffer(sizes.bytes8, 1) == nullptr) {
        return false;
    }
    if (sizes.bytes16 != 0 && image.ReAllocate16BitBuffer(sizes.bytes16, 1) == nullptr) {
        return false;
    }

    int color = 0;
    uint32_t resolution = 0;
    camera.IsColor(color);
    camera.GetResolution(resolution);
    DescribeCamera(image, color, resolution);
    return true;
}

// Closes and deletes every device; the table is left uninitialised.
void ReleaseAllDevices() {
    ZvcDeviceTable& t = Table();
    t.initialised = false;
    const int count = t.count > kZvcMaxDevices ? kZvcMaxDevices : t.count;
    for (int n = 1; n <= count; ++n) {
        const size_t i = static_cast<size_t>(n - 1);
        if (t.cameras[i]) {
            t.cameras[i]->Exit();
            t.cameras[i].reset();
        }
        if (t.images[i]) {
            t.images[i]->Exit();
            t.images[i].reset();
        }
    }
    t.count = 0;
}

int Construct() {
    ZvcDeviceTable& t = Table();
    if (t.constructed) return 1;
    for (auto& camera : t.cameras) camera.reset();
    for (auto& image : t.images) image.reset();
    t.count = 0;
    t.initialised = false;
    t.constructed = true;
    return 0;
}

void Destruct() {
    ZvcDeviceTable& t = Table();
    if (!t.constructed) return;
    IRIGlibExit();
    ReleaseAllDevices();
    t.constructed = false;
}

int Exit() {
    ReleaseAllDevices();
    Destruct();
    return ZVC_SUCCESS;
}

int Init(int interfaceType) {
    ZvcDeviceTable& t = Table();
    // The probe object holds the module while the previous devices go, so
    // it is not unloaded and loaded again in between.
    auto probe = std::make_unique<CCameraControl>(interfaceType);
    if (t.initialised) Exit();
    if (!t.constructed) Construct();

    int count = 0;
    const int counted = probe->GetNumberOfDevice(count);
    if (counted != ZVC_SUCCESS) return counted;
    if (count <= 0) return ZVC_NO_DEVICE;
    if (count > kZvcMaxDevices) count = kZvcMaxDevices;

    t.count = count;
    for (int n = 1; n <= count; ++n) {
        if (!OpenDevice(interfaceType, n)) {
            ReleaseAllDevices();
            return ZVC_FAILED;
        }
    }
    t.initialised = true;
    return ZVC_SUCCESS;
}

int LibraryEntry(uint32_t reason) {
    if (reason == 1) {
        Construct();
    } else if (reason == 0) {
        Destruct();
    }
    return TRUE;
}

// Process attach and detach of ZvcLib: the table is made when the library
// is mapped, and its devices closed and the IRIG library ended when it is
// unmapped (or the process ends). An object rather than bare load hooks,
// so that the table and the clock - both made before it - are destroyed
// after its detach has used them.
struct FlatInterfaceAttachment {
    FlatInterfaceAttachment() {
        Table();
        kdx::Clock::Instance();
        LibraryEntry(1);
    }
    ~FlatInterfaceAttachment() { LibraryEntry(0); }
    FlatInterfaceAttachment(const FlatInterfaceAttachment&) = delete;
    FlatInterfaceAttachment& operator=(const FlatInterfaceAttachment&) = delete;
};

FlatInterfaceAttachment g_attachment;

}  // namespace

}  // namespace kdx::zvc::flat

namespace kdx::zvc {

int DllMain(void*, uint32_t reason, void*) { return flat::LibraryEntry(reason); }

}  // namespace kdx::zvc

extern "C" {

int zvcConstruct(void) { return kdx::zvc::flat::Construct(); }

void zvcDestruct(void) { kdx::zvc::flat::Destruct(); }

int zvcInit(int interfaceType) { return kdx::zvc::flat::Init(interfaceType); }

int zvcExit(void) { return kdx::zvc::flat::Exit(); }

int zvcGetNumberOfDevice(int* count) {
    const kdx::zvc::flat::ZvcDeviceTable& t = kdx::zvc::flat::Table();
    if (!t.initialised) return ZVC_NOT_BOUND;
    if (count == nullptr) return ZVC_FAILED;
    *count = t.count;
    return ZVC_SUCCESS;
}

}  // extern "C"
