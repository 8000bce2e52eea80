/*
 * Maps a driver message number to one handler call and returns that handler's result unchanged,
 * apart from the two frame reads that pass through RetryFrameTransfer. The three integer arguments
 * have no fixed meaning: each case decides whether one is a number or an address and casts it
 * accordingly. The router keeps no state and takes no lock itself, so argument checks and locking
 * are left to the handlers.
 */
#include "modules/camera_logic/message_router.h"

#include "driver_api/driver_proc.h"
#include "modules/camera_logic/auto_exposure.h"
#include "modules/camera_logic/camera_module.h"
#include "modules/camera_logic/capability_tables_lists.h"
#include "modules/camera_logic/colour_matrix.h"
#include "modules/camera_logic/defect_map.h"
#include "modules/camera_logic/frame_retry.h"
#include "modules/camera_logic/frame_transfer.h"
#include "modules/camera_logic/intensifier_safety.h"
#include "modules/camera_logic/lut_handlers.h"
#include "modules/camera_logic/partition_handlers.h"
#include "modules/camera_logic/pixel_access.h"
#include "modules/camera_logic/pixel_gain.h"
#include "modules/camera_logic/property_handlers.h"
#include "modules/camera_logic/variable_mode.h"

namespace {

// The address is taken as it comes, with no check for null or type. Sender and case must agree on
// what it points to.
void* Pointer(intptr_t v) { return reinterpret_cast<void*>(v); }
// Keeps the low 32 bits, so -1 comes out right whether the sender widened it with sign or with
// zeros: 0x00000000FFFFFFFF also gives -1.
int32_t Value(intptr_t v) { return static_cast<int32_t>(v); }
int32_t* IntPointer(intptr_t v) { return static_cast<int32_t*>(Pointer(v)); }

}  // namespace

// The slot is handed on without a range check, so it must be valid before the call. A new case has
// to follow the argument positions its senders use, since the signature cannot reveal a mix-up
// between a, b and c.
int RouteCameraMessage(CameraModule& m, int msg, int slot, intptr_t a, intptr_t b, intptr_t c) {
    switch (msg) {
    case DP_TRANSFER_FRAME:
    case DP_TRANSFER_16BIT_FRAME: {
        // Both messages share one path and differ in this depth alone.
        const int bits = msg == DP_TRANSFER_FRAME ? 8 : 16;
        // The read is wrapped in a callable so that it can be run again. It captures this call's
        // arguments by reference, so RetryFrameTransfer must finish with it before returning and
        // must not keep it.
        return RetryFrameTransfer(Value(a),
                                  [&] { return HandleTransferFrame(m, slot, Value(a), Value(b), Pointer(c), bits); });
    }
    case DP_TRANSFER_FRAME_USE_GAIN:
        // The destination is in a here, not in c as for the plain frame reads. The two zeros and
        // the depth of 16 are fixed, and the call is made once, without the retry wrapper.
        return HandleTransferFrameWithGain(m, slot, 0, 0, Pointer(a), 16);
    case DP_GET_PROPERTY:
        return HandleGetProperty(m, slot, Value(a), Value(b));
    case DP_GET_RECORD_RATE_LIST:
        return HandleGetRecordRateList(m, slot, static_cast<uint32_t*>(Pointer(a)));
    case DP_GET_SHUTTER_SPEED_LIST:
        return HandleGetShutterSpeedList(m, slot, static_cast<uint32_t*>(Pointer(a)));
    case DP_GET_RESOLUTION_LIST:
        return HandleGetResolutionList(m, slot, static_cast<uint32_t*>(Pointer(a)));
    case DP_GET_DEVICE_NAME:
        return HandleGetDeviceName(m, slot, static_cast<char*>(Pointer(a)));
    case DP_GET_TRIGGER_MODE_LIST:
        return HandleGetTriggerModeList(m, slot, static_cast<uint32_t*>(Pointer(a)));
    case DP_GET_GAIN_LEVEL_LIST:
        return HandleGetGainLevelList(m, slot, static_cast<uint32_t*>(Pointer(a)));
    case DP_GET_SHUTTER_SPEED_TYPE2_LIST:
        return HandleGetShutterSpeedType2List(m, slot, static_cast<uint32_t*>(Pointer(a)));
    case DP_GET_VARIABLE_RATE_LIST:
        return HandleGetVariableRateList(m, slot, static_cast<int32_t*>(Pointer(a)), Value(b));
    case DP_GET_VARIABLE_MAX_RESOLUTION:
        // Neither module nor slot is passed, so the limit cannot depend on the camera asked. The
        // same holds for the width, height and frame rate limits below.
        return HandleGetVariableResolutionLimit(Value(a), static_cast<int32_t*>(Pointer(b)),
                                                static_cast<int32_t*>(Pointer(c)));
    case DP_GET_VARIABLE_MAX_WIDTH:
        return HandleGetVariableWidthLimit(Value(a), Value(b), static_cast<int32_t*>(Pointer(c)));
    case DP_GET_VARIABLE_MAX_HEIGHT:
        return HandleGetVariableHeightLimit(Value(a), Value(b), static_cast<int32_t*>(Pointer(c)));
    case DP_GET_VARIABLE_SETTING:
        return HandleGetVariableSetting(m, slot, Value(a), static_cast<int32_t*>(Pointer(b)),
                                        static_cast<int32_t*>(Pointer(c)));
    case DP_SET_VARIABLE_SETTING:
        return HandleSetVariableSetting(m, slot, Value(a), Value(b), Value(c));
    case DP_GET_VARIABLE_CAM_MODE:
        return HandleGetVariableCamMode(m, slot, static_cast<int32_t*>(Pointer(a)),
                                        static_cast<int32_t*>(Pointer(b)));
    case DP_GET_VARIABLE_MAX_FRAME_RATE:
        // Unlike the other limits, this one has no output pointer: the answer is the return value
        // itself.
        return HandleGetVariableFrameRateLimit(Value(a), Value(b));
    case DP_GET_DEFECT_PIXEL_LIST:
        return HandleGetDefectPixelList(m, slot, static_cast<int32_t*>(Pointer(a)),
                                        static_cast<uint32_t*>(Pointer(b)));
    case DP_SET_DEFECT_PIXEL_LIST:
        return HandleSetDefectPixelList(m, slot, Value(a), static_cast<uint32_t*>(Pointer(b)));
    case DP_GET_PARTITION_BLOCK_LIST:
        return HandleGetPartitionBlockList(m, slot, static_cast<uint32_t*>(Pointer(a)));
    case DP_SET_PARTITION_BLOCK_LIST:
        return HandleSetPartitionBlockList(m, slot, Value(a), static_cast<const uint32_t*>(Pointer(b)));
    case DP_GET_PARTITION_INFO:
        return HandleGetPartitionInfo(m, slot, IntPointer(a), IntPointer(b), IntPointer(c));
    case DP_GET_TWO_STAGE_TRIGGER_INFO:
        return HandleGetTwoStageTriggerInfo(m, slot, IntPointer(a), IntPointer(b), IntPointer(c));
    case DP_SET_LINK_CONFIG:
        return HandleSetLinkConfig(m, slot, Value(a), IntPointer(b));
    case DP_GET_LINK_CONFIG:
        return HandleGetLinkConfig(m, slot, IntPointer(a), IntPointer(b));
    case DP_GET_HEAD_NAME:
        return HandleGetHeadName(m, slot, Value(a), static_cast<char*>(Pointer(b)));
    case DP_SET_II_POWER_SAFETY:
        // Here c is a number, not an address, and is reduced to its low 32 bits without sign.
        return HandleSetIIPowerSafety(m, slot, Value(a), IntPointer(b), static_cast<uint32_t>(c));
    case DP_GET_VSENSOR_POSITION:
        return HandleGetVSensorPosition(m, slot, IntPointer(a), IntPointer(b));
    case DP_GET_COLOR_MATRIX_R:
    case DP_GET_COLOR_MATRIX_G:
    case DP_GET_COLOR_MATRIX_B:
        // The row is the distance from the R message, so the three message numbers must stay
        // consecutive in the order R, G, B: G gives 1 and B gives 2.
        return HandleGetColorMatrixRow(m, slot, msg - DP_GET_COLOR_MATRIX_R, IntPointer(a), IntPointer(b),
                                       IntPointer(c));
    case DP_SET_AE_AREA:
        // The casts make both values unsigned, so a sender's -1 reaches the handler as 4294967295.
        return HandleSetAeArea(m, slot, static_cast<uint32_t>(a), static_cast<uint32_t>(b));
    case DP_GET_AE_AREA:
        return HandleGetAeArea(m, slot, IntPointer(a), IntPointer(b));
    case DP_SET_AE_PARAM:
        return HandleSetAeParam(m, slot, static_cast<uint32_t>(a), static_cast<uint32_t>(b));
    case DP_GET_AE_PARAM:
        return HandleGetAeParam(m, slot, IntPointer(a), IntPointer(b));
    case DP_APPLY_AE:
        return HandleApplyAe(m, slot);
    case DP_GET_SHUTTER_SPEED_AE_LIST:
        return HandleGetShutterSpeedAeList(m, slot, IntPointer(a), Value(b));
    case DP_CREATE_PIXEL_GAIN:
        return HandleCreatePixelGain(m, slot, Pointer(a));
    case DP_GET_PIXEL_GAIN_PARAM:
        return HandleGetPixelGainParam(m, slot, Pointer(a));
    case DP_SET_PIXEL_GAIN_PARAM:
        return HandleSetPixelGainParam(m, slot, Pointer(a));
    case DP_PIXEL_ACCESS:
        // The last two arguments go on at full width, because narrowing them with Value would cut
        // a 64-bit address.
        return HandlePixelAccess(m, slot, Value(a), b, c);
    case DP_GET_LUT:
        // The channel is in b and the destination in c; a is ignored. The handler itself gives -2
        // for a channel outside 0 to 2, so that result alone does not prove that a message is
        // unknown.
        return HandleGetLut(m, slot, Value(b), Pointer(c));
    case DP_CALC_LUT:
        // Rebuilds the tables for the given mode without storing it: LutMode and the user
        // parameters keep their values, unlike with DP_SET_LUT_PARAM.
        return ComputeLut(m, slot, Value(a));
    case DP_GET_LUT_PARAM:
        // The buffer is in b, the same position as in DP_SET_LUT_PARAM, where a holds the
        // selector.
        return HandleGetLutParam(m, slot, Pointer(b));
    case DP_SET_LUT_PARAM:
        return HandleSetLutParam(m, slot, Value(a), Pointer(b));
    default:
        return DP_RESULT_UNSUPPORTED;
    }
}
