// The object tables, the selection exports and the library's load and
// unload.
#include "vb_interface/forwarding.h"

#include <new>

#include "vb_interface/zvc4vb.h"

namespace kdx::vb {

namespace {

ObjectTables g_tables;

// Attach and detach as the library is mapped and unmapped. Declared after
// the tables, so the tables exist before the first attach and are still
// there at the last detach.
struct LibraryAttachment {
    LibraryAttachment() { ProcessAttach(); }
    ~LibraryAttachment() { ProcessDetach(); }
    LibraryAttachment(const LibraryAttachment&) = delete;
    LibraryAttachment& operator=(const LibraryAttachment&) = delete;
};
LibraryAttachment g_attachment;

// The first empty slot of a table, or -1 when all are taken.
template <class T>
int FirstEmptySlot(const std::array<std::unique_ptr<T>, kTableSlots>& table) {
    for (int i = 0; i < kTableSlots; ++i) {
        if (!table[static_cast<size_t>(i)]) return i;
    }
    return -1;
}

// Makes a T in the first empty slot: 1, or -1 when the table is full or
// the object cannot be made. The selection does not change.
template <class T, class... Args>
int MakeInFirstEmptySlot(std::array<std::unique_ptr<T>, kTableSlots>& table, Args... args) {
    const int slot = FirstEmptySlot(table);
    if (slot < 0) return -1;
    try {
        table[static_cast<size_t>(slot)] = std::make_unique<T>(args...);
    } catch (const std::bad_alloc&) {
        return -1;
    }
    return 1;
}

bool SlotInRange(int slot) { return slot >= 0 && slot < kTableSlots; }

}  // namespace

ObjectTables& Tables() { return g_tables; }

CCameraControl* CurrentCamera() {
    const ObjectTables& t = Tables();
    return SlotInRange(t.currentCamera) ? t.cameras[static_cast<size_t>(t.currentCamera)].get()
                                        : nullptr;
}

CImageData* CurrentImage() {
    const ObjectTables& t = Tables();
    return SlotInRange(t.currentImage) ? t.images[static_cast<size_t>(t.currentImage)].get()
                                       : nullptr;
}

void ProcessAttach() {
    ObjectTables& t = Tables();
    if (t.initialised == 0) {
        for (auto& camera : t.cameras) camera.reset();
        for (auto& image : t.images) image.reset();
        t.attachCount = 0;
        t.currentCamera = 0;
        t.currentImage = 0;
        t.initialised = 1;
    }
    ++t.attachCount;
}

void ProcessDetach() {
    ObjectTables& t = Tables();
    --t.attachCount;
    if (t.attachCount > 0 || t.initialised == 0) return;
    t.initialised = 0;
    t.currentCamera = 0;
    t.currentImage = 0;
    // The objects go with the library: each camera object gives its module
    // reference back, each image object its buffers.
    for (auto& camera : t.cameras) camera.reset();
    for (auto& image : t.images) image.reset();
}

}  // namespace kdx::vb

using kdx::vb::Tables;

int KDX_VB_CALL CameraControl(int interfaceType) {
    return kdx::vb::MakeInFirstEmptySlot(Tables().cameras, interfaceType);
}

int KDX_VB_CALL ImageData() { return kdx::vb::MakeInFirstEmptySlot(Tables().images); }

int KDX_VB_CALL SetCameraNumber(int n) {
    kdx::vb::ObjectTables& t = Tables();
    if (n < 1 || n > kdx::vb::kTableSlots) return 0;
    const int slot = n - 1;
    CCameraControl* camera = t.cameras[static_cast<size_t>(slot)].get();
    if (camera == nullptr) return 0;
    // The object's device count decides; its status does not. When it
    // writes no count, the number asked for stands as the count.
    int count = n;
    camera->GetNumberOfDevice(count);
    if (count < slot) return 0;
    t.currentCamera = slot;
    return 1;
}

int KDX_VB_CALL GetCameraNumber() {
    return kdx::vb::CurrentCamera() != nullptr ? Tables().currentCamera + 1 : -1;
}

int KDX_VB_CALL SetImageNumber(int n) {
    kdx::vb::ObjectTables& t = Tables();
    if (n < 1 || n > kdx::vb::kTableSlots) return 0;
    if (!t.images[static_cast<size_t>(n - 1)]) return 0;
    t.currentImage = n - 1;
    return 1;
}

int KDX_VB_CALL GetImageNumber() {
    return kdx::vb::CurrentImage() != nullptr ? Tables().currentImage + 1 : -1;
}
