// The DriverProc contract between the camera-control library and the device
// driver modules: the entry point's call form, the message codes, the camera
// property ids, the camera-mode values, the interface types that choose a
// module file, the trigger-mode codes and the status codes. Every module and
// every caller includes this one definition.
#pragma once

#include <cstdint>

// One entry point per module, found by name after the module is loaded.
// a, b and c carry values or pointers to the caller's buffers, so they are
// pointer-sized; a module narrows a value argument to 32 bits before use.
using DRIVERPROC = int (*)(int msg, int device, intptr_t a, intptr_t b, intptr_t c);

// The name under which every module exports its entry point.
inline constexpr const char kDriverProcName[] = "DriverProc";

// The camera modules' second export: one 16-bit value of the frame the
// module is capturing for a channel-level measurement or a pixel-gain
// computation (camera slot, column, row); 0 when there is none.
using GETCAPTUREDPIXEL = int (*)(int camera, int x, int y);
inline constexpr const char kGetCapturedPixelName[] = "GetCapturedPixel";

// Marks a module's exported entry points (modules are built with hidden
// visibility, so only the symbols marked so leave the file).
#define KDX_DRIVER_EXPORT extern "C" __attribute__((visibility("default")))

// Results of DriverProc that are not values.
enum DriverProcResult : int {
    DP_RESULT_BUSY = -1,         // exchange lock not obtained in time, or no answer
    DP_RESULT_UNSUPPORTED = -2,  // not supported by this module or camera, or failed
};

// Messages of DriverProc (first argument).
enum DriverProcMessage : int {
    DP_OPEN = 0,
    DP_CLOSE = 1,
    DP_GET_DEVICE_COUNT = 2,
    DP_GET_PROPERTY = 3,
    DP_SET_PROPERTY = 4,
    DP_TRANSFER_FRAME = 5,
    DP_GET_RECORD_RATE_LIST = 6,
    DP_GET_SHUTTER_SPEED_LIST = 7,
    DP_GET_RESOLUTION_LIST = 8,
    DP_GET_DEVICE_NAME = 9,
    DP_SETUP_DIALOG = 10,
    DP_GET_TRIGGER_MODE_LIST = 11,
    DP_TRANSFER_TRVA = 12,
    DP_GET_DEFECT_PIXEL_LIST = 13,
    DP_SET_DEFECT_PIXEL_LIST = 14,
    DP_TRANSFER_IRIG = 15,
    DP_GET_GAIN_LEVEL_LIST = 16,
    DP_GET_GAMMA_LIST = 17,
    DP_GET_PARTITION_BLOCK_LIST = 18,
    DP_SET_PARTITION_BLOCK_LIST = 19,
    DP_GET_PARTITION_INFO = 20,
    DP_GET_LUT = 21,
    DP_CALC_LUT = 22,
    DP_GET_LUT_PARAM = 23,
    DP_SET_LUT_PARAM = 24,
    DP_GET_TWO_STAGE_TRIGGER_INFO = 25,
    DP_SET_LINK_CONFIG = 26,
    DP_GET_LINK_CONFIG = 27,
    DP_TRANSFER_16BIT_FRAME = 28,
    DP_GET_RAND_CENTER_MANUAL_FRAMES = 29,
    DP_GET_HEAD_NAME = 30,
    DP_SET_II_POWER_SAFETY = 31,
    DP_GET_VARIABLE_RATE_LIST = 32,
    DP_GET_VARIABLE_MAX_RESOLUTION = 33,
    DP_GET_VARIABLE_MAX_WIDTH = 34,
    DP_GET_VARIABLE_MAX_HEIGHT = 35,
    DP_GET_VARIABLE_SETTING = 36,
    DP_SET_VARIABLE_SETTING = 37,
    DP_GET_VARIABLE_CAM_MODE = 38,
    DP_GET_VARIABLE_MAX_FRAME_RATE = 39,
    DP_CREATE_PIXEL_GAIN = 40,
    DP_TRANSFER_FRAME_USE_GAIN = 41,
    DP_GET_PIXEL_GAIN_PARAM = 42,
    DP_SET_PIXEL_GAIN_PARAM = 43,
    DP_GET_SHUTTER_SPEED_TYPE2_LIST = 44,
    DP_GET_COLOR_MATRIX_R = 45,
    DP_GET_COLOR_MATRIX_G = 46,
    DP_GET_COLOR_MATRIX_B = 47,
    DP_SET_PIXEL_GAIN_DEFAULT = 48,
    DP_SET_SHADING_DEFAULT = 49,
    DP_GET_SHADING_PARAM = 50,
    DP_GET_VSENSOR_POSITION = 51,
    DP_SET_AE_AREA = 52,
    DP_GET_AE_AREA = 53,
    DP_SET_AE_PARAM = 54,
    DP_GET_AE_PARAM = 55,
    DP_APPLY_AE = 56,
    DP_GET_SHUTTER_SPEED_AE_LIST = 57,
    DP_STORE_CONTEXT = -1,
    DP_ABORT = -2,
    DP_SET_OWNER_WINDOW = -3,
    DP_PIXEL_ACCESS = -4,
};

// Camera property ids carried by DP_GET_PROPERTY and DP_SET_PROPERTY (a).
enum CameraPropertyId : int {
    CP_DEBUG_FLAGS = -1,
    CP_DEVICE_VERSION = 1,
    CP_CAMERA_STATE = 2,
    CP_RESOLUTION = 3,
    CP_COLOR_TEMPERATURE = 4,
    CP_SHUTTER_SPEED = 5,
    CP_RECORD_RATE = 6,
    CP_PLAY_RATE = 7,
    CP_GAIN_LEVEL = 10,
    CP_TRIGGER_MODE = 11,
    CP_CAMERA_MODE = 16,
    CP_STATE_FLAGS = 17,
    CP_RESOLUTION_WIDTH = 18,
    CP_RESOLUTION_HEIGHT = 19,
    CP_MAX_FRAME = 20,
    CP_COLOR = 21,
    CP_DEVICE_TYPE = 22,
    CP_SESSION_NUMBER = 23,
    CP_EXTERNAL_SYNC_MODE = 24,
    CP_OPTION_BYTE = 25,
    CP_EDGE_ENHANCEMENT = 26,
    CP_ZOOM_MODE = 27,
    CP_BLOCK_MODE = 28,
    CP_BLOCK_AREA_START = 29,
    CP_BLOCK_AREA_END = 30,
    CP_GAMMA_CORRECTION = 31,
    CP_EXTERNAL_OUT_MODE = 32,
    CP_MONITOR_OUT_MODE = 33,
    CP_ENABLE_TRVA = 34,
    CP_DATE_OF_RECORDING = 35,
    CP_TIME_OF_RECORDING = 36,
    CP_ENABLE_RESTRICTION_TIME = 38,
    CP_RESTRICTION_TIME_1 = 39,
    CP_RESTRICTION_TIME_2 = 40,
    CP_DEFECT_CORRECTION = 41,
    CP_CURRENT_FRAME = 42,
    CP_ENABLE_IRIG = 43,
    CP_CAMERA_ID = 44,
    CP_RANDOM_RESET_TRIGGER = 45,
    CP_SENSOR_BITSHIFT = 46,
    CP_PARTITION_BLOCK_INFO = 47,
    CP_PARTITION = 48,
    CP_GEOMETRIC_CONVERT = 49,
    CP_SHADING_MODE = 50,
    CP_LIVE_RESOLUTION_MODE = 51,
    CP_RANDOM_TRIGGER_NUMBER = 52,
    CP_RANDOM_TRIGGER_TIMES = 53,
    CP_CHROMA_MODE = 54,
    CP_EXPOSURE_OPTION = 55,
    CP_EXTERNAL_IN_MODE = 56,
    CP_EXTERNAL_SYNC_MODE_2 = 57,
    CP_EXTERNAL_SYNC_OUT_MODE = 58,
    CP_LUT_MODE = 59,
    CP_UPLOAD_LUT = 60,
    CP_MAX_RANDOM_TIMES = 61,
    CP_STATE_DETAIL = 62,
    CP_IRIG_OFFSET = 63,
    CP_PARTITION_INCREMENT_MODE = 64,
    CP_DEVICE_ID_1 = 65,
    CP_DEVICE_ID_2 = 66,
    CP_DEVICE_ID_3 = 67,
    CP_DEVICE_ID_4 = 68,
    CP_II_POWER = 69,
    CP_II_GAIN = 70,
    CP_II_GATE_MODE = 71,
    CP_II_GATE_CYCLE = 72,
    CP_II_GATE_WIDTH = 73,
    CP_II_GATE_TIMES = 74,
    CP_II_GATE_DELAY = 75,
    CP_HEAD_TYPE = 76,
    CP_HEAD_INFO = 77,
    CP_SHUTTER_LOCK = 78,
    CP_II_GAIN_MIN = 79,
    CP_READ_AHEAD = 80,
    CP_EVENT_FRAME = 81,
    CP_EVENT_BLOCK = 82,
    CP_EVENT_WORD = 83,
    CP_VARIABLE_CHANNEL = 86,
    CP_DELETE_VARIABLE_ENTRY = 87,
    CP_II_GATE_WIDTH_MIN = 88,
    CP_PIXEL_GAIN = 89,
    CP_EDGE_LEVEL = 90,
    CP_SHUTTER_SPEED_TYPE2 = 91,
    CP_COLOR_MATRIX_ENABLE = 92,
    CP_AUTO_EXPOSURE = 93,
    CP_AE_SHUTTER_LIMIT = 94,
    CP_FRAME_PERIOD = 95,
    CP_II_PROTECTION_LEVEL = 96,
};

// Values of CP_CAMERA_MODE. Read: the camera's state (bits above the low
// byte pass through). Written: the state change or playback command.
enum CameraModeValue : int {
    // read
    CM_NOT_LIVE = 0,          // stopped, or playing back from camera memory
    CM_LIVE = 1,
    CM_RECORD_READY = 2,
    CM_RECORDING = 4,
    CM_ENDLESS_RECORDING = 8,
    CM_RECORDING_16 = 16,
    // written
    CM_SET_LIVE_OFF = 0,      // live off; stop playback
    CM_SET_LIVE_ON = 1,       // live on; also leaves record ready and recording
    CM_SET_RECORD_READY = 2,
    CM_SET_RECORD = 4,        // start recording; trigger
    CM_PLAY_TYPE_4 = 0x100,   // playback by play type 4
    CM_PLAY_TYPE_2 = 0x200,   // playback by play type 2
    CM_PLAY_TYPE_3 = 0x300,   // playback by play type 3
    CM_PLAY_TYPE_5 = 0x400,   // playback by play type 5
    CM_PAUSE = 0x500,         // c = the pause argument; also sent before every play
    CM_STEP_FORWARD = 0x600,
    CM_STEP_BACK = 0x700,
    CM_GO_TRIGGER = 0x800,    // sent with c = 255
};

// Interface types: each selects one module file. Any other value (0 and 65
// included) given to the constructor runs auto-detection.
enum InterfaceType : int {
    IT_UNBOUND = -1,
    IT_AUTO_DETECT = 0,
    IT_IEEE1394 = 1,      // "Qlox1394.dll"
    IT_PCI = 2,           // "QloxPci.dll"
    IT_PCI_D = 4,         // "QloxPciD.dll"
    IT_PCI_2 = 8,         // "QloxPci2.dll"
    IT_ETHERNET = 16,     // "QloxEth.dll"
    IT_OPTICAL = 32,      // "QloxOpt.dll"
    IT_PCI_B = 64,        // "QloxPciB.dll"
    IT_AUX = 65,          // "QloxAux.dll", auto-detection only
    IT_PCI_C = 128,       // "QloxPciC.dll"
    IT_GIGABIT_ETHERNET = 160,  // "QloxGEth.dll"
};

// Trigger modes: the code sits in bits 24-31 of CP_TRIGGER_MODE, bits 0-23
// carry a frame count or position where the mode has one.
enum TriggerModeCode : int {
    TRIGGER_START = 0,
    TRIGGER_CENTER = 0x1000000,
    TRIGGER_END = 0x2000000,
    TRIGGER_RANDOM = 0x3000000,
    TRIGGER_MANUAL = 0x4000000,
    TRIGGER_RANDOM_RESET = 0x5000000,
    TRIGGER_RANDOM_CENTER = 0x6000000,
    TRIGGER_RANDOM_MANUAL = 0x7000000,
    TRIGGER_TWO_STAGE_1_1 = 0x8000000,
    TRIGGER_TWO_STAGE_1_2 = 0x8000001,
    TRIGGER_TWO_STAGE_1_4 = 0x8000002,
    TRIGGER_TWO_STAGE_1_8 = 0x8000003,
};
inline constexpr int kTriggerModeMask = static_cast<int>(0xFF000000u);
inline constexpr int kTriggerValueMask = 0x00FFFFFF;

// Status codes every CCameraControl operation returns.
enum ZvcStatus : int {
    ZVC_SUCCESS = 1,
    ZVC_NO_CONFIG = 0,            // GetGEtherConfig only: its registry key is missing
    ZVC_NOT_BOUND = -1,           // not bound; DP_OPEN refused; a module -1 passed on
    ZVC_FAILED = -2,              // module -2 passed on; parameter out of range; busy on a single attempt
    ZVC_TIMEOUT = -3,             // busy for more than 5000 ms
    ZVC_NOT_SUPPORTED = -4,       // module answered -2, or capability flag clear
    ZVC_NO_DEVICE = -5,
    ZVC_NO_RECORDING_ENABLED = -6,
    ZVC_WRONG_STATE = -8,
    ZVC_OUT_OF_RANGE = -13,
    ZVC_UNKNOWN_PLAY_TYPE = -14,
    ZVC_NO_MODULE = -15,
    ZVC_NO_TRVA = -16,
    ZVC_NO_IRIG = -17,
    ZVC_NO_EXTENDED = -18,
};
