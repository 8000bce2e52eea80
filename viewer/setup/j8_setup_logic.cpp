/*
 * Stateless mappings from camera readings to the choices on a setup page; the two selection
 * functions give -1 when a reading fits no choice.
 */
#include "viewer/setup/j8_setup_logic.h"

namespace kdx::viewer {

namespace {

constexpr int32_t kTriggerRandomReset = 0x5000000;
constexpr int32_t kDualSlopeShutterLimit = 100000;
constexpr int32_t kDualSlopeFirstVersion = 116;

}  // namespace

// For example, 5 gives 4, 7 gives 6 and 10 gives 8, while 11 or a negative reading gives -1.
int ChromaItemOf(int value) {
    if (value == 0) return 0;
    if (value >= 3 && value <= 5) return 4;
    if (value == 6 || value == 7) return 6;
    if (value >= 8 && value <= 10) return 8;
    // Anything else is taken as an entry index: 1 "Chroma +1", 2 "Chroma +2".
    if (value == 1) return 8;
    if (value == 2) return 6;
    return -1;
}

bool DualSlopeOffered(int32_t deviceType, int32_t version, int32_t triggerMode, int32_t shutterValue) {
    if (deviceType != 33 && deviceType != 34) return true;
    return (deviceType == 33 || version >= kDualSlopeFirstVersion) && triggerMode != kTriggerRandomReset &&
           shutterValue < kDualSlopeShutterLimit;
}

// Heads 0 and 1 share the first choice, so 3 becomes 2.
int HeadChoiceOf(int head) {
    if (head == 0 || head == 1) return 0;
    if (head == 2 || head == 3) return head - 1;
    return -1;
}

}  // namespace kdx::viewer
