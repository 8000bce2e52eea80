/*
 * Turns a device frame number into a camera command; in the random trigger modes it splits the
 * number into an event and a position rotated within that event.
 */
#include "modules/camera_logic/frame_command.h"

namespace {

constexpr uint32_t kRandomCentre = 0x6000000;
constexpr uint32_t kRandomManual = 0x7000000;

}  // namespace

bool BuildFrameCommand(const CameraSettings& s, uint32_t f, uint32_t requestBits, CameraCommand& command,
                       uint32_t blockOutsideRandom) {
    if (f == 0 && requestBits == kRequestFrame) {
        command = CameraCommand{CC_DELIVER_LIVE_FRAME, 0, kRequestFrame | (s.LiveResokutionMode << 8)};
        return true;
    }
    uint32_t a = f;
    uint32_t block = (blockOutsideRandom & 0xF) << 20;
    if (s.TriggerMode == kRandomCentre || s.TriggerMode == kRandomManual) {
        const uint32_t n = s.RandomFrames;
        if (n == 0) return false;
        const uint32_t e = (f - 1) / n;
        const uint32_t r = f - n * e;
        if (s.TriggerMode == kRandomCentre) {
            // Rotates the position by half an event, one more for early positions when n is odd:
            // with n = 8, f = 11 gives e = 1, r = 3 and a = 7.
            const uint32_t h = n / 2;
            a = r > h ? r - h : r + h + (n & 1);
        } else {
            const uint32_t manual = s.RandomManualFrames;
            a = r > n - manual ? r + manual - n : r + manual;
        }
        block = e < (s.RandomTimes >> 8) ? (e + 1) << 20 : 1u << 20;
    }
    command = CameraCommand{CC_DELIVER_RECORDED_FRAME, a, (s.Partition << 24) | block | requestBits};
    return true;
}
