/*
 * Ranks cameras by serial number, and turns a device number into a slot through such a ranking,
 * answering 0 for a number it cannot place.
 */
#include "modules/camera_logic/slot_map.h"

int DeviceToSlot(int device, int cameraCount, const std::vector<uint32_t>& order) {
    if (cameraCount <= 0 || device < 0 || device > cameraCount || device > kMaxCameraSlots) return 0;
    if (device == 0) return 1;
    if (static_cast<size_t>(device) > order.size()) return 0;
    uint32_t o = order[device - 1];
    if (o >= static_cast<uint32_t>(kMaxCameraSlots)) return 0;
    return static_cast<int>(o) + 1;
}

std::vector<uint32_t> ComputeSlotOrder(const std::vector<uint32_t>& serials) {
    std::vector<uint32_t> order(serials.size(), 0);
    for (size_t i = 0; i < serials.size(); ++i) {
        uint32_t o = 0;
        for (uint32_t s : serials)
            if (s < serials[i]) ++o;
        // Serials 7, 5, 7 give 1, 0, 2: the second 7 also starts at 1 and steps past the first.
        for (size_t k = 0; k < i; ++k)
            if (order[k] == o) ++o;
        order[i] = o;
    }
    return order;
}
