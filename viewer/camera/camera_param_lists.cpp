/*
 * Translates between the camera's counted value lists and the items offered for them, in both
 * directions. Each count read from the camera is clamped to 0..kCameraListCapacity before it
 * bounds an index.
 */
#include "viewer/camera/camera_param_lists.h"

#include <algorithm>

namespace kdx::viewer {

int ListEntryOf(int value, bool extraFirst, int count) {
    // With extraFirst and a count of 3, value 0 becomes entry -1 and selects nothing, value 3
    // selects entry 2, and value 4 becomes 3 and is refused.
    const int entry = extraFirst ? value - 1 : value;
    const int entries = std::clamp(count, 0, kCameraListCapacity);
    return entry >= 0 && entry < entries ? entry : -1;
}

std::vector<int> ExpandedTriggerList(const CAMERA_PARAMS& params) {
    constexpr int kRandom = 0x3000000;
    std::vector<int> codes;
    const int count = std::clamp(params.TriggerModeCount, 0, kCameraListCapacity);
    const int numbers = std::clamp(params.RandomTriggerNumberCount, 0, kCameraListCapacity);
    for (int i = 0; i < count; ++i) {
        const int code = params.TriggerModeList[i];
        switch (code) {
            case 0: case 0x1000000: case 0x2000000: case 0x4000000: case 0x5000000: case 0x6000000:
            case 0x7000000: case 0x8000000: case 0x8000001: case 0x8000002: case 0x8000003:
                codes.push_back(code);
                break;
            case kRandom:
                // Without numbers the bare code stays; number 5 gives 0x3000005.
                if (numbers == 0) codes.push_back(code);
                for (int j = 0; j < numbers; ++j)
                    codes.push_back(kRandom + (params.RandomTriggerNumberList[j] & 0xFFFFFF));
                break;
            default:
                break;
        }
    }
    return codes;
}

}  // namespace kdx::viewer
