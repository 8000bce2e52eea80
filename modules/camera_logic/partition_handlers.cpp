/*
 * Answers small driver requests about one camera slot, either from the camera itself or from state
 * the module keeps. The block-list handlers talk to the camera: they take the module lock, finish
 * the pending transfer, and only then send commands through Exchange. The partition, trigger and
 * window getters copy or compute from the slot and settings fields and skip null output pointers.
 * A bus speed accepted by the link setter is kept in the settings, where the link getter finds it.
 */
#include "modules/camera_logic/partition_handlers.h"

#include <algorithm>
#include <cstring>

#include "driver_api/driver_proc.h"
#include "modules/camera_logic/camera_module.h"
#include "modules/camera_logic/property_handlers.h"

namespace {

constexpr int kFailed = -1;

// One command and its reply; false when the camera did not answer.
bool Exchange(CameraModule& m, int slot, uint32_t code, uint32_t a, uint32_t b, CameraCommand& reply) {
    // The same struct carries the request out and the answer back, so after a successful call its
    // words are the camera's, not the ones passed in.
    reply = CameraCommand{code, a, b};
    return m.transport.SendCameraCommand(slot, reply) == 1;
}

struct HeadName {
    int32_t rawKind;
    const char* name;
};

// Searched from the front, so the order is free. Some kinds share a name, so a name does not lead
// back to one kind.
constexpr HeadName kHeadNames[] = {
    {20, "QUILLOX-RUR COLOR"},         {21, "QUILLOX-RUR MONO"},
    {22, "QUILLOX-LYN COLOR"},         {23, "QUILLOX-LYN MONO"},
    {26, "QUILLOX-ORX COLOR"},         {27, "QUILLOX-ORX MONO"},
    {28, "QUILLOX-Brenta512 COLOR"},   {29, "QUILLOX-Brenta512 MONO"},
    {30, "QUILLOX-RUR I.I."},          {31, "QUILLOX-RUR I.I."},
    {32, "QUILLOX-ORX I.I."},          {33, "QUILLOX-ORX RS MONO"},
    {37, "QUILLOX-ORX RS MONO"},       {34, "QUILLOX-ORX RS COLOR"},
    {38, "QUILLOX-ORX RS COLOR"},      {35, "QUILLOX-LYN-3K MONO"},
    {36, "QUILLOX-LYN-3K COLOR"},      {39, "QUILLOX-Brenta512-3K MONO"},
    {40, "QUILLOX-Brenta512-3K COLOR"}, {47, "QUILLOX-LYN I.I."},
    {48, "QUILLOX-Brenta512 I.I."},
};

}  // namespace

int HandleGetPartitionBlockList(CameraModule& m, int slot, uint32_t* blocks) {
    if (!blocks) return kFailed;
    uint32_t framesPerBlock = 0, count = 0;
    {
        // One lock spans both commands, so the two answers belong together; it is released before
        // the caller's list is filled.
        ModuleLock lock(m);
        if (!lock.Owns()) return kFailed;
        if (m.transport.FinishPendingTransfer(slot) == -1) return kFailed;
        CameraCommand r;
        if (!Exchange(m, slot, CC_MEMORY_SIZE, 0, 0, r)) return kFailed;
        framesPerBlock = r.a;
        if (!Exchange(m, slot, CC_PARTITION_BLOCKS, 0, 0, r)) return kFailed;
        count = r.b;
    }
    // The camera's block count sizes the caller's list: it is held to the
    // list the caller can pass.
    count = std::min(count, kMaxPartitionBlocks);
    // A reported 200 blocks is cut to 128 entries and 128 is returned; a count of 0 writes nothing
    // and returns 0.
    std::fill(blocks, blocks + count, framesPerBlock);
    return static_cast<int>(count);
}

int HandleSetPartitionBlockList(CameraModule& m, int slot, int32_t count, const uint32_t* /*blocks*/) {
    // A memory divides into 1 .. 256 blocks.
    if (count < 1 || count > kMaxPartitionBlocksSet) return DP_RESULT_UNSUPPORTED;
    ModuleLock lock(m);
    if (!lock.Owns()) return kFailed;
    if (m.transport.FinishPendingTransfer(slot) == -1) return kFailed;
    CameraCommand r;
    // Only whether the camera answered matters here; the words of the reply are dropped.
    return Exchange(m, slot, CC_SET_PARTITION_BLOCKS, 0, static_cast<uint32_t>(count), r) ? 0 : kFailed;
}

int HandleGetPartitionInfo(CameraModule& m, int slot, int32_t* a, int32_t* b, int32_t* c) {
    const CameraSlotCommon& cs = m.Slot(slot);
    const CameraSettings& s = m.settings[slot];
    const uint64_t memory = (cs.kind == 22 || cs.kind == 23) ? 0x40000 : 0x100000;
    // Widened before multiplying so the product cannot wrap at 32 bits.
    const uint64_t frameSize = uint64_t{cs.width} * cs.height;
    // Before the frame size is known there are no frames to report.
    const uint64_t frames = frameSize == 0 ? 0 : memory / frameSize;
    // For a 640 x 480 window of kind 20, 1048576 / 307200 gives 3 whole frames: 6144 with
    // PartitionFlag 0, 18432 with 1.
    const uint64_t total = frames * (2 * uint64_t{s.PartitionFlag} + 1) * 2048;
    if (a) *a = 64;
    // A 1 x 1 window already reaches 2^31 with PartitionFlag 0, one past the largest int32_t, so
    // the total is capped before the cast.
    if (b) *b = static_cast<int32_t>(std::min<uint64_t>(total, INT32_MAX));
    if (c) *c = -1;
    return 1;
}

int HandleGetTwoStageTriggerInfo(CameraModule& m, int slot, int32_t* a, int32_t* b, int32_t* c) {
    const CameraSettings& s = m.settings[slot];
    if (a) *a = static_cast<int32_t>(s.TwoStageInfo[0]);
    if (b) *b = static_cast<int32_t>(s.TwoStageInfo[1]);
    if (c) *c = static_cast<int32_t>(s.TwoStageInfo[2]);
    return 1;
}

int HandleSetLinkConfig(CameraModule& m, int slot, int32_t link, const int32_t* speed) {
    // Checked first, so a foreign link code fails even on a module without a bus speed.
    if (link != m.description.linkCode) return kFailed;
    // A link without a bus speed takes its own code and stores nothing.
    if (!m.description.appliesBusSpeed) return 1;
    if (!speed) return kFailed;
    if (*speed != 100 && *speed != 200 && *speed != 400) return kFailed;
    // The frame read falls back on the bus speed; it changes under the
    // module mutex so no read is in between.
    ModuleLock lock(m);
    if (!lock.Owns()) return kFailed;
    m.settings[slot].ieee1394_speed = static_cast<uint32_t>(*speed);
    m.transport.SetBusSpeed(slot, static_cast<uint32_t>(*speed));
    return 1;
}

int HandleGetLinkConfig(CameraModule& m, int slot, int32_t* link, int32_t* speed) {
    const CameraModuleDescription& d = m.description;
    if (link) *link = d.linkCode;
    if (speed) *speed = static_cast<int32_t>(d.appliesBusSpeed ? m.settings[slot].ieee1394_speed : d.busSpeedDefault);
    return 1;
}

const char* HeadNameOfRawKind(int32_t rawKind) {
    for (const HeadName& h : kHeadNames)
        if (h.rawKind == rawKind) return h.name;
    return "Unknown";
}

int HandleGetHeadName(CameraModule& m, int slot, int32_t head, char* text) {
    const int raw = HandleGetProperty(m, slot, CP_HEAD_TYPE, head);
    if (raw == kFailed || !text) return 0;
    const char* name = HeadNameOfRawKind(raw);
    // The copy includes the terminating zero and takes no buffer size; the longest name needs 27
    // bytes. An unlisted kind still succeeds, with "Unknown" as its text.
    std::memcpy(text, name, std::strlen(name) + 1);
    return 1;
}

int HandleGetVSensorPosition(CameraModule& m, int slot, int32_t* x, int32_t* y) {
    const CameraSlotCommon& cs = m.Slot(slot);
    if (x) *x = static_cast<int32_t>(cs.originX);
    if (y) *y = static_cast<int32_t>(cs.originY);
    return 1;
}
