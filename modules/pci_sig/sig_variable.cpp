/*
 * Finds the sensor windows that can be read out within a frame period and puts a chosen window on
 * the board. The search functions grow a window step by step and compare ReadOutTime with
 * FramePeriod; VariableMessage hands their results to callers and also reads and writes the stored
 * entries. A new resolution passes through Place, which picks the position by the variable mode,
 * and modes 1 and 2 end in SetVariableWindow. That function takes the frame rate from the record,
 * so the rate has to be set before the window. Packed sizes and positions hold width or x in the
 * upper 16 bits.
 */
#include "modules/pci_sig/sig_variable.h"

#include <algorithm>
#include <cstdlib>

#include "driver_api/driver_proc.h"
#include "modules/pci_rho/access/pci_board_access.h"
#include "modules/pci_sig/sig_module.h"
#include "modules/pci_sig/sig_rate_tables.h"

namespace qlox_sig {

namespace {

// Entry numbers count from 1, while VariableChannel counts from 0. The pointer reaches into the
// live record itself, so a write through it changes the stored entry; null means there is no such
// entry.
VariableEntry* Entry(CameraSlot& slot, int32_t n) {
    // Only entries 1-20 exist.
    if (n < 1 || n > kVariableEntries) return nullptr;
    return &slot.live.variable[static_cast<size_t>(n - 1)];
}

// A standard resolution centred in the stored window of the current
// channel, kept on the sensor; any other at the stored position.
uint32_t StoredPlacement(const LiveInfo& r, int32_t w, int32_t h) {
    // The clamp keeps the lookup inside the array whatever channel the record holds.
    const VariableEntry& e = r.variable[static_cast<size_t>(std::clamp(r.VariableChannel, 0, kVariableEntries - 1))];
    const int32_t sx = static_cast<int32_t>(static_cast<uint32_t>(e.position) >> 16), sy = e.position & 0xFFFF;
    if (!IsStandardResolution(w, h)) return static_cast<uint32_t>(e.position);
    const int32_t ww = static_cast<int32_t>(static_cast<uint32_t>(e.window) >> 16), wh = e.window & 0xFFFF;
    // A stored window 512 wide at x 100 puts a 256 wide picture at (512 - 256) / 2 + 100 = 228. A
    // picture wider than the stored window makes the first term negative, and the clamp then stops
    // it at the sensor's edge. std::clamp needs w and h no larger than kSensor.
    const int32_t x = std::clamp((ww - w) / 2 + sx, 0, kSensor - w);
    const int32_t y = std::clamp((wh - h) / 2 + sy, 0, kSensor - h);
    return static_cast<uint32_t>(x) << 16 | static_cast<uint32_t>(y);
}

// On a 1024 x 1024 sensor a 128 x 16 window lands at 448, 504. For a size beyond the sensor the
// result means nothing, but SetVariableWindow refuses such a size before it uses the position.
uint32_t Centred(int32_t w, int32_t h) {
    return static_cast<uint32_t>((kSensor - w) / 2) << 16 | static_cast<uint32_t>((kSensor - h) / 2);
}

// Places a record's resolution by its variable mode.
int Place(int camera, const LiveInfo& r) {
    const int32_t w = static_cast<int32_t>(static_cast<uint32_t>(r.Resolution) >> 16), h = r.Resolution & 0xFFFF;
    // SetVariableWindow leaves mode 2 behind on the outside clock, so a later resolution is
    // centred there instead of following a stored entry. The position is worked out before the
    // call, because r may be the very live record that SetVariableWindow changes.
    switch (r.VariableMode) {
    case 2: return SetVariableWindow(camera, static_cast<uint32_t>(r.Resolution), Centred(w, h));
    case 1: return SetVariableWindow(camera, static_cast<uint32_t>(r.Resolution), StoredPlacement(r, w, h));
    default: return SetResolution(camera, static_cast<uint32_t>(r.Resolution));
    }
}

// Grows a window from startWidth x 16, in turn by 16 lines until it is
// square and by 128 columns, while its read-out time stays `margin` counts
// short of the frame period; the last window that did, or the one at the
// sensor's edge.
WindowSize GrowWindow(int32_t rate, int32_t startWidth, int32_t margin) {
    // At 2000 fps the period is 9855 counts. Starting from 128 x 16 the window reaches 768 x 672
    // with 9849 counts; 768 x 688 would take 10081, so the search ends there.
    const int32_t period = FramePeriod(rate);
    int32_t w = startWidth, h = 16;
    bool heightStep = true;
    for (;;) {
        if (h < w) {
            h += 16;
            heightStep = true;
        } else {
            w += 128;
            heightStep = false;
        }
        // Past the sensor's edge the step just made is taken back, without measuring the window
        // again.
        if (h > kSensor) return {w, h - 16};
        if (w > kSensor) return {w - 128, h};
        const int32_t t = ReadOutTime(w, h);
        if (t >= period || t >= period - margin) break;
    }
    // Only the dimension changed last is undone, which is what heightStep remembers. The starting
    // window is never measured: if startWidth x 32 is already too slow, startWidth x 16 is
    // returned.
    return heightStep ? WindowSize{w, h - 16} : WindowSize{w - 128, h};
}

}  // namespace

WindowSize LargestWindow(int32_t rate) { return GrowWindow(rate, 128, kMargin); }

uint32_t ExternalLineValue(int32_t rate, int32_t startWidth, int32_t margin, uint16_t headValue, uint32_t period) {
    const WindowSize s = GrowWindow(rate, startWidth == 0 ? 128 : startWidth, margin);
    // Older heads take the counts left after the read-out.
    if (headValue < 100)
        return static_cast<uint32_t>(std::max(margin, FramePeriod(rate) - ReadOutTime(s.width, s.height)));
    // Newer heads take the outside period as line times of the window and
    // the counts left over, which must be more than 2: a shorter remainder
    // borrows one line time, so the two always add up to the period.
    const int64_t counts = static_cast<int64_t>(period / 4) - 105;
    // Period 39420 leaves 9855 - 105 = 9750 counts. A window 768 wide has a line time of 24 + 5 =
    // 29, which gives 336 lines and a rest of 6.
    const int64_t line = s.width / 32 + 5;
    int64_t lines = counts / line, rest = counts % line;
    // Period 39396 leaves 9744 counts, exactly 336 lines of 29 with no rest. Borrowing turns this
    // into 335 lines and a rest of 29, still 9744 in total.
    if (rest <= 2) {
        lines -= 1;
        rest += line;
    }
    return static_cast<uint32_t>(lines) << 16 | (static_cast<uint32_t>(rest) & 0xFFFF);
}

int32_t LargestWidth(int32_t rate, int32_t height) {
    const int32_t period = FramePeriod(rate);
    // The loop stops at the first width that is too slow or off the sensor, so the answer is one
    // step back. The smallest width, 128, is returned untested when 256 already fails.
    int32_t w = 256;
    while (ReadOutTime(w, height) < period - kMargin && w <= kSensor) w += 128;
    return std::max(w - 128, 128);
}

int32_t LargestHeightFor(int32_t rate, int32_t width) {
    const int32_t period = FramePeriod(rate);
    // At 2000 fps a width of 1024 gives 512 lines: they take 9577 of 9855 counts, while 528 lines
    // would take 9873. As with the width, the minimum of 16 is returned without a test.
    int32_t h = 32;
    while (ReadOutTime(width, h) < period - kMargin && h <= kSensor) h += 16;
    return std::max(h - 16, 16);
}

int SetVariableWindow(int camera, uint32_t resolution, uint32_t position) {
    SigModule& m = Module();
    CameraSlot& slot = m.Slot(camera);
    const int32_t w = static_cast<int32_t>(resolution >> 16), h = static_cast<int32_t>(resolution & 0xFFFF);
    const int32_t x = static_cast<int32_t>(position >> 16), y = static_cast<int32_t>(position & 0xFFFF);
    // The window must lie on the sensor: the converters index the per-pixel
    // tables at its sensor positions.
    if (w < 128 || w > kSensor || w % 128 != 0 || h < 16 || h > kSensor || h % 16 != 0 || x + w > kSensor ||
        y + h > kSensor)
        return -1;
    // In state 0 the rate comes from the current partition's record, which stays untouched; in the
    // other states the live record supplies the rate and is updated below.
    const bool live = slot.state != 0;
    LiveInfo& r = live ? slot.live : slot.Current().live;
    if (live) r.VariableMode = 1;
    // Without the outside clock the head reads as many lines as the rate allows at this width, not
    // just the window: 512 x 256 at 2000 fps is read out with 928 lines. The max keeps a requested
    // height that is above that limit.
    int32_t H = std::max(LargestHeight(r.FrameRate, w), h);
    if (OnExternalClock(slot)) {
        // The head times its frames from the outside period: it is told the
        // period for this window and reads out just the window's lines.
        const WindowSize largest = LargestWindow(r.FrameRate);
        // A start of 0 lets ExternalLineValue grow from 128 and arrive at this same largest
        // window. Otherwise growth begins at the window's own width, so 1024 x 64 at 2000 fps is
        // timed as 1024 x 512.
        const int32_t start = (w == largest.width && h == largest.height) ? 0 : w;
        const uint32_t lines = ExternalLineValue(r.FrameRate, start, kMargin, slot.head.headValue, slot.externalPeriod);
        if (m.WriteReg(camera, reg::kExternalLines, lines) != 1) return -1;
        if (live) r.VariableMode = 2;
        H = h;
    }
    if (m.WriteReg(camera, reg::kReadOut, static_cast<uint32_t>(H) << 16 | static_cast<uint32_t>(w)) != 1) return -1;
    BoardPause(33);
    // The chain covers one frame of the window at two bytes a pixel, so it follows h and not the
    // read-out height H.
    if (qlox_pci::BuildDmaChain(m.Handle(camera), static_cast<uint32_t>(w * h * 2), slot.frame.data()) != 1) return -1;
    BoardPause(33);
    if (live) {
        r.FrameWidth = w;
        r.FrameHeight = h;
        r.Resolution = static_cast<int32_t>(resolution);
        // The frame capacity depends on the window size, so the counts derived from it are renewed
        // here. RandomFrames and ManualAfterFrame are only ever lowered to fit, the latter to
        // MaxFrame - 1 but not below 1.
        const MemoryGeometry g = GeometryOf(slot.DDRDimm, w, h);
        r.BlockFileNumBank = g.framesPerBlock;
        r.BlockFileNum = slot.Current().BlockSize * g.framesPerBlock;
        r.MaxFrame = r.BlockFileNum;
        r.RandomFrames = std::min(r.RandomFrames, r.MaxFrame);
        r.ManualAfterFrame = std::min(r.ManualAfterFrame, std::max(r.MaxFrame - 1, 1));
    }
    if (m.WriteReg(camera, reg::kWindowOrigin, static_cast<uint32_t>(y) << 16 | static_cast<uint32_t>(x)) != 1) return -1;
    BoardPause(33);
    if (m.WriteReg(camera, reg::kFrameSize, static_cast<uint32_t>(h) << 16 | static_cast<uint32_t>(w)) != 1) return -1;
    BoardPause(33);
    if (m.WriteReg(camera, reg::kWindowOffset, 0) != 1) return -1;
    BoardPause(33);
    if (live) {
        r.VSensorPosX = x;
        r.VSensorPosY = y;
    }
    return 1;
}

int SetLiveResolution(int camera, uint32_t resolution) {
    CameraSlot& slot = Module().Slot(camera);
    // Works on a copy, so the new resolution enters the slot's record only through the setter that
    // Place calls.
    LiveInfo r = slot.InUse();
    r.Resolution = static_cast<int32_t>(resolution);
    return Place(camera, r);
}

void ApplyLiveWindow(int camera) {
    CameraSlot& slot = Module().Slot(camera);
    SetRecordRate(camera, slot.live.FrameRate);
    Place(camera, slot.live);
}

void ApplyPartitionWindow(int camera) {
    SigModule& m = Module();
    CameraSlot& slot = m.Slot(camera);
    // In state 0 SetVariableWindow reads this same partition record, so the rate written here and
    // the read-out height belong together. A rate or size of 0 skips its step.
    const LiveInfo& r = slot.Current().live;
    if (r.FrameRate > 0) {
        m.WriteReg(camera, reg::kRate, static_cast<uint32_t>(r.FrameRate));
        BoardPause(33);
    }
    if (r.FrameWidth > 0 && r.FrameHeight > 0) {
        const int32_t w = r.FrameWidth, h = r.FrameHeight;
        SetVariableWindow(camera, static_cast<uint32_t>(r.Resolution),
                          static_cast<uint32_t>(std::clamp(r.VSensorPosX, 0, kSensor - w)) << 16 |
                              static_cast<uint32_t>(std::clamp(r.VSensorPosY, 0, kSensor - h)));
    }
}

int SelectVariableEntry(int camera, int32_t n) {
    CameraSlot& slot = Module().Slot(camera);
    VariableEntry* e = Entry(slot, n);
    // An entry with rate 0 or an empty window side is refused before the live record is touched.
    if (!e || e->rate == 0 || e->rate > MaxRate(slot) || (e->window >> 16) == 0 || (e->window & 0xFFFF) == 0)
        return DP_RESULT_UNSUPPORTED;
    // Copied because e points into the live record, which the calls below work on.
    const VariableEntry entry = *e;
    LiveInfo& live = slot.live;
    live.VariableMode = 1;
    live.VariableChannel = n - 1;
    SetRecordRate(camera, entry.rate);
    live.ShutterSpeed = entry.rate;
    SetShutterSpeed(camera, entry.rate);
    const uint32_t pos = static_cast<uint32_t>(entry.position);
    return SetVariableWindow(camera, static_cast<uint32_t>(entry.window), (pos >> 16) << 16 | (pos & 0xFFFF));
}

int ClearVariableEntry(int camera, int32_t n) {
    if (VariableEntry* e = Entry(Module().Slot(camera), n)) *e = VariableEntry();
    return 0;
}

int32_t NearestShutter(int camera, int32_t speed) {
    CameraSlot& slot = Module().Slot(camera);
    const auto& list = ShutterListOf(slot.live.FrameWidth).nominal;
    // An empty list gives the speed back unchanged, and a speed at or below the first entry gives
    // that entry. Later entries must be strictly nearer to win, so with 100 and 200 in the list
    // 150 gives 100.
    if (list.empty() || speed <= list.front()) return list.empty() ? speed : list.front();
    int32_t best = list.front();
    for (int32_t v : list)
        if (std::abs(v - speed) < std::abs(best - speed)) best = v;
    return best;
}

int VariableMessage(int camera, int msg, intptr_t a, intptr_t b, intptr_t c) {
    CameraSlot& slot = Module().Slot(camera);
    auto* pb = reinterpret_cast<int32_t*>(b);
    auto* pc = reinterpret_cast<int32_t*>(c);
    const int32_t ia = static_cast<int32_t>(a);
    switch (msg) {
    case DP_GET_VARIABLE_RATE_LIST: {
        auto* out = reinterpret_cast<int32_t*>(a);
        if (!out) return -1;
        // The caller's array needs room for every settable rate up to the camera's maximum; the
        // number written is not reported.
        int n = 0;
        for (int32_t r : kSettableRates)
            if (r <= MaxRate(slot)) out[n++] = r;
        return 1;
    }
    case DP_GET_VARIABLE_MAX_RESOLUTION: {
        const WindowSize s = LargestWindow(ia);
        if (pb) *pb = s.width;
        if (pc) *pc = s.height;
        return 1;
    }
    case DP_GET_VARIABLE_MAX_WIDTH:
        if (pc) *pc = LargestWidth(ia, static_cast<int32_t>(b));
        return 1;
    case DP_GET_VARIABLE_MAX_HEIGHT:
        if (pc) *pc = LargestHeightFor(ia, static_cast<int32_t>(b));
        return 1;
    case DP_GET_VARIABLE_SETTING: {
        VariableEntry* e = Entry(slot, ia);
        if (!e) return -1;
        if (pb) *pb = e->window;
        if (pc) *pc = e->position;
        return e->rate;
    }
    case DP_SET_VARIABLE_SETTING: {
        // The entry number sits in the low byte and the rate above it: 1 | 2000 << 8 stores 2000
        // fps in entry 1. Rate and window are stored unchecked and judged when the entry is
        // selected.
        VariableEntry* e = Entry(slot, ia & 0xFF);
        if (!e) return -1;
        *e = VariableEntry{static_cast<int32_t>(static_cast<uint32_t>(ia) >> 8), static_cast<int32_t>(b),
                           static_cast<int32_t>(c)};
        return 1;
    }
    case DP_GET_VARIABLE_CAM_MODE: {
        auto* mode = reinterpret_cast<int32_t*>(a);
        // Asking for the mode also resets the stored channel to 0 unless mode 1 is active.
        if (slot.live.VariableMode != 1) slot.live.VariableChannel = 0;
        if (mode) *mode = slot.live.VariableMode;
        if (pb) *pb = slot.live.VariableChannel;
        return 1;
    }
    case DP_GET_VARIABLE_MAX_FRAME_RATE: {
        // The window comes from the caller: one with no read-out time has no rate.
        const int32_t time = ReadOutTime(ia, static_cast<int32_t>(b)) + kMargin;
        return time > 0 ? kShutterClock / time : -1;
    }
    default:
        return DP_RESULT_UNSUPPORTED;
    }
}

}  // namespace qlox_sig
