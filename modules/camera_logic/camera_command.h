// The camera command record and the command codes of the new-generation
// cameras: one 16-bit code and two 32-bit arguments go to the camera, and
// the camera answers with a record of the same shape. The reply code tells
// which command it answers: code + 48 for the read codes 0-96 and 100-111,
// 177 for codes 97-99 and every code from 112 on.
#pragma once

#include <cstdint>

struct CameraCommand {
    uint32_t code = 0;  // only the low 16 bits are sent and compared
    uint32_t a = 0;
    uint32_t b = 0;
};

// Command codes by what they do. Reads pair with writes (read + 96 mostly).
enum CameraCommandCode : uint32_t {
    // reads (reply code + 48)
    CC_IDENTIFY = 16,
    CC_FIRMWARE_VERSION = 17,
    CC_CAMERA_STATE = 18,
    CC_RESOLUTION = 19,
    CC_COLOR_TEMPERATURE = 20,
    CC_SHUTTER_SPEED = 21,
    CC_RECORD_RATE = 22,
    CC_PLAY_RATE = 23,
    CC_TRIGGER_MODE = 25,
    CC_DATE_TIME = 27,
    CC_PARTITION = 29,
    CC_PARTITION_BLOCKS = 30,
    CC_EXTERNAL_SYNC_MODE = 31,
    CC_EXTERNAL_OUT_MODE = 32,
    CC_CAMERA_LUT_MODE = 33,
    CC_ZOOM_MODE = 34,
    CC_EVENT_FRAME = 36,
    CC_EVENT_WORD = 37,
    CC_OPTION_BYTE = 38,
    CC_GAIN_LEVEL = 40,
    CC_RANDOM_TRIGGER_FRAMES = 41,
    CC_TRVA_IRIG_SWITCHES = 42,
    CC_CAMERA_ID = 43,
    CC_MEMORY_SIZE = 44,
    CC_TWO_STAGE_INFO_1 = 45,
    CC_TWO_STAGE_INFO_2 = 46,
    CC_TWO_STAGE_INFO_3 = 47,
    CC_CHANNEL_GAIN = 49,
    CC_EXTERNAL_IN_MODE = 52,
    CC_EXPOSURE_OPTION = 53,
    CC_STARTUP_VALUE = 54,
    CC_BLACK_LEVEL_STATE = 55,
    CC_HEAD_TYPE = 57,
    CC_HEAD_INFO = 58,
    CC_II_POWER = 59,
    CC_II_GAIN = 60,
    CC_II_GATE_MODE = 61,
    CC_II_GATE_CYCLE = 62,
    CC_II_GATE_WIDTH = 63,
    CC_II_GATE_TIMES = 64,
    CC_II_GATE_DELAY = 65,
    CC_IRIG_OFFSET = 66,
    CC_PARTITION_INCREMENT_MODE = 67,
    CC_SHUTTER_LOCK = 68,
    CC_VARIABLE_MODE_STATE = 69,
    CC_VARIABLE_ENTRY = 70,  // also the crosstalk switch of kinds 20/21
    CC_EDGE_LEVEL = 71,      // also the colour-matrix preset of kinds 20/21
    CC_SHUTTER_SPEED_2 = 72,
    CC_READOUT_ORIGIN = 73,
    CC_COLOR_MATRIX_ROW = 74,
    CC_AE_AREA_PARAM = 75,
    CC_AE_STATE = 76,
    CC_AE_MODE = 77,
    // calibration and auto exposure (96: reply 144; 97-99: reply 177)
    CC_CALIBRATION_STEP = 96,
    CC_AE_VALUE = 97,
    CC_AE_SWITCH = 98,
    CC_AE_MODE_WRITE = 99,
    // writes (reply 177)
    CC_SET_MONITOR_STANDARD = 112,
    CC_SET_CAMERA_STATE = 114,
    CC_SET_RESOLUTION = 115,
    CC_SET_COLOR_TEMPERATURE = 116,
    CC_SET_SHUTTER_SPEED = 117,
    CC_SET_RECORD_RATE = 118,
    CC_SET_PLAY_RATE = 119,
    CC_SET_TRIGGER_MODE = 121,
    CC_SET_DATE_TIME = 123,
    CC_SET_PARTITION = 125,
    CC_SET_PARTITION_BLOCKS = 126,
    CC_SET_EXTERNAL_SYNC_MODE = 127,
    CC_SET_EXTERNAL_OUT_MODE = 128,
    CC_SET_CAMERA_LUT_MODE = 129,
    CC_SET_ZOOM_MODE = 130,
    CC_DELETE_VARIABLE_ENTRY = 131,
    CC_SET_VARIABLE_ENTRY = 132,
    CC_SET_EDGE_LEVEL = 133,
    CC_SET_OPTION_BYTE = 134,
    CC_SET_GAIN_LEVEL = 135,
    CC_SET_RANDOM_TRIGGER_FRAMES = 136,
    CC_SET_TRVA_IRIG_SWITCHES = 137,
    CC_SET_CHANNEL_GAIN = 139,
    CC_SET_DEFECT_ENTRY = 141,
    CC_SET_EXTERNAL_IN_MODE = 142,
    CC_SET_EXPOSURE_OPTION = 143,
    CC_SET_STARTUP_VALUE = 144,
    CC_SET_BLACK_LEVEL_STATE = 145,
    CC_SET_HEAD_INFO = 147,
    CC_SET_II_POWER = 148,
    CC_SET_II_GAIN = 149,
    CC_SET_II_GATE_MODE = 150,
    CC_SET_II_GATE_CYCLE = 151,
    CC_SET_II_GATE_WIDTH = 154,
    CC_SET_II_GATE_TIMES = 155,
    CC_SET_II_GATE_DELAY = 156,
    CC_SET_IRIG_OFFSET = 158,
    CC_SET_PARTITION_INCREMENT_MODE = 159,
    CC_STATE_RECORD_READY = 160,
    CC_STATE_RECORD = 161,
    CC_STATE_LIVE = 162,
    // transfers (reply 177)
    CC_DELIVER_RECORDED_FRAME = 178,
    CC_DELIVER_LIVE_FRAME = 183,
    CC_DELIVER_FRAME_DATA = 184,
    CC_PREPARE_CALIBRATION = 185,
    CC_PREPARE_LUT_UPLOAD = 187,
    CC_ISO_SETUP = 188,
};

// The reply code a camera must give the command code (low 16 bits).
constexpr uint32_t ExpectedReplyCode(uint32_t code) {
    uint32_t c = code & 0xFFFF;
    if (c <= 96 || (c >= 100 && c <= 111)) return c + 48;
    return 177;
}

// True when `reply` answers `command` (codes compared in their low 16 bits).
constexpr bool ReplyAnswers(uint32_t command, uint32_t reply) {
    return (reply & 0xFFFF) == ExpectedReplyCode(command);
}

// How a wire checks the code of a reply. Some links answer a write (97-99
// and every code from 112 up) with the code + 16 as well as with 177, and
// a command that carries data has its own rule, under which 99 counts
// among the reads.
enum class ReplyRule {
    Standard,     // ExpectedReplyCode
    WriteEcho,    // also code + 16 for 97-99 and from 112 up
    DataCommand,  // 97, 98 and from 112 up: 177 or code + 16; others (99 too): (code & 0x7F) + 48
};

constexpr bool ReplyAccepted(ReplyRule rule, uint32_t command, uint32_t reply) {
    const uint32_t c = command & 0xFFFF, r = reply & 0xFFFF;
    switch (rule) {
    case ReplyRule::Standard:
        return r == ExpectedReplyCode(c);
    case ReplyRule::WriteEcho:
        if ((c >= 97 && c <= 99) || c >= 112) return r == 177 || r == ((c + 16) & 0xFFFF);
        return r == (c & 0x7F) + 48;
    case ReplyRule::DataCommand:
        if (c == 97 || c == 98 || c >= 112) return r == 177 || r == ((c + 16) & 0xFFFF);
        return r == (c & 0x7F) + 48;
    }
    return false;
}

// Takes the reply into the caller's record when it answers the command;
// otherwise leaves the record as it was. True when taken.
inline bool AcceptReply(CameraCommand& command, const CameraCommand& reply) {
    if (!ReplyAnswers(command.code, reply.code)) return false;
    command = reply;
    return true;
}
