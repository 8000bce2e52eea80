/*
 * Answers questions about a camera kind or trigger mode from a fixed table and plain comparisons,
 * without keeping state or talking to a camera. The rules build on each other: the word and the
 * legacy record kinds together form the IRIG file kinds, which in turn decide the IRIG mode. An
 * unlisted kind gets zero sizes or false, so a new kind has to be entered in each rule that
 * applies to it.
 */
#include "recording_container/camera_kind_rules.h"

#include "camera_control/files/cih.h"
#include "driver_api/driver_proc.h"

namespace {

struct KindRow {
    int kind;
    CameraBufferSizes sizes;
};

// The rows with a 16-bit size, which is twice the 8-bit one, are the same kinds that IsTenBitKind
// lists; keep the two in step.
constexpr KindRow kRows[] = {
    {10, {0x10000, 0}},
    {11, {0x100000, 0}},
    {267, {0x100000, 0}},
    {16, {0x3C000, 0}},
    {0xFF000A, {0x3C000, 0}},
    {0xFF000C, {0x3C000, 0}},
    {17, {0xB4000, 0}},
    {0x100464E, {0xB4000, 0}},
    {0x1FF000A, {0xB4000, 0}},
    {0x1FF000C, {0xB4000, 0}},
    {18, {0xC0000, 0x180000}},
    {22, {0xC0000, 0x180000}},
    {19, {0x40000, 0x80000}},
    {23, {0x40000, 0x80000}},
    {102, {0x40000, 0x80000}},
    {20, {0x300000, 0x600000}},
    {34, {0x300000, 0x600000}},
    {42, {0x300000, 0x600000}},
    {21, {0x100000, 0x200000}},
    {33, {0x100000, 0x200000}},
    {41, {0x100000, 0x200000}},
    {101, {0x20000, 0}},
    {0xFF000B, {0x140000, 0}},
    {0x100000A, {0x30000, 0}},
    {0x100000B, {0x300000, 0}},
    {0x100010B, {0x300000, 0}},
    {0x1FF000B, {0x3C0000, 0}},
};

}  // namespace

CameraBufferSizes CameraBufferSizesOfKind(int kind) {
    for (const KindRow& row : kRows)
        if (row.kind == kind) return row.sizes;
    return {};
}

bool IsTenBitKind(int kind) {
    switch (kind) {
    case 18: case 19: case 20: case 21: case 22: case 23:
    case 33: case 34: case 41: case 42: case 102:
        return true;
    default:
        return false;
    }
}

bool IsWordRecordKind(int kind) { return (kind >= 20 && kind <= 23) || kind == 33 || kind == 34; }

bool IsLegacyRecordKind(int kind) {
    return kind == 11 || kind == 267 || kind == 0x100000B || kind == 0x100010B;
}

bool IsIrigFileKind(int kind) { return IsWordRecordKind(kind) || IsLegacyRecordKind(kind); }

int IrigModeOf(int kind, bool haveIrig, bool irigOn) {
    // Either condition missing overrides the kind. With both true, kind 20 gives the side file and
    // kind 18 the trigger frame.
    if (!haveIrig || !irigOn) return CIH_IRIG_NONE;
    return IsIrigFileKind(kind) ? CIH_IRIG_FILE : CIH_IRIG_TRIGGER_FRAME;
}

int TriggerCode(int mode) {
    const int top = mode & kTriggerModeMask;
    return top == TRIGGER_TWO_STAGE_1_1 ? mode : top;
}

bool IsSegmentedRandomKind(int kind) { return kind == 18 || kind == 19 || kind == 41 || kind == 42; }

bool IsAbsoluteTriggerKind(int kind) {
    // The numbers after the segmented kinds equal those in IsWordRecordKind, but a change there
    // does not carry over.
    return IsSegmentedRandomKind(kind) || (kind >= 20 && kind <= 23) || kind == 33 || kind == 34;
}
