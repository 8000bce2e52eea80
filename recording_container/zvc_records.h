// Records of a recording container that cross the library border by value:
// the playback record, the times of the frame record, the parts of a
// divided AVI save and the AVI compression options.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/win_types.h"

// Playback state of a recording, nine ints.
struct MOVIE_PARAMS {
    int32_t DisplayMode;   // stored for the owner
    int32_t PlayMode;      // ZvcPlayMode
    int32_t PlayRate;      // ms between frames while playing
    int32_t SkipRate;      // step between stored frames of the recording
    int32_t RecordRate;    // frames per second of the recording
    int32_t AreaPlay;      // 1: play only inside the play area
    int32_t RepeatPlay;    // 1: wrap at the range ends
    int32_t SyncPlay;      // 1: member of synchronised playback
    int32_t PlayRateMode;  // stored for the owner
};
static_assert(sizeof(MOVIE_PARAMS) == 9 * 4);
static_assert(offsetof(MOVIE_PARAMS, SkipRate) == 3 * 4);
static_assert(offsetof(MOVIE_PARAMS, PlayRateMode) == 8 * 4);

// The nine positions of FRAME_PARAMS as times, in the same order.
struct TIME_PARAMS {
    double Start;
    double End;
    double Total;
    double AreaStart;
    double AreaEnd;
    double AreaTotal;
    double Current;
    double Trigger;
    double Key;
};
static_assert(sizeof(TIME_PARAMS) == 9 * 8);

// Units of the time conversions; any other value means seconds.
enum ZvcTimeUnit : int {
    ZVC_TIME_SECONDS = 1,
    ZVC_TIME_MILLISECONDS = 2,
    ZVC_TIME_MICROSECONDS = 3,
};

// Play modes of MOVIE_PARAMS and of synchronised playback.
enum ZvcPlayMode : int {
    ZVC_PLAY_STOPPED = 0,
    ZVC_PLAY_PAUSED = 1,
    ZVC_PLAY_FORWARD = 2,
    ZVC_PLAY_REVERSE = 3,
    ZVC_PLAY_FORWARD2 = 4,
    ZVC_PLAY_REVERSE2 = 5,
    ZVC_PLAY_SYNC_FORWARD = 6,
    ZVC_PLAY_SYNC_REVERSE = 7,
    ZVC_PLAY_SYNC_FORWARD2 = 8,
    ZVC_PLAY_SYNC_REVERSE2 = 9,
};

// First and last inner frame of one part of a divided AVI save.
struct DIVIDE_AVI_SAVE_FRAME {
    int32_t StartFrame;
    int32_t EndFrame;
};
static_assert(sizeof(DIVIDE_AVI_SAVE_FRAME) == 8);
inline constexpr int kMaxAviDivideParts = 128;

// AVICOMPRESSOPTIONS lives in platform/win_types.h.

// Four-character code, first character in the low byte.
constexpr DWORD MakeFourCC(char a, char b, char c, char d) {
    return static_cast<DWORD>(static_cast<BYTE>(a)) |
           (static_cast<DWORD>(static_cast<BYTE>(b)) << 8) |
           (static_cast<DWORD>(static_cast<BYTE>(c)) << 16) |
           (static_cast<DWORD>(static_cast<BYTE>(d)) << 24);
}

// Piezo-stage settings of a recording: slice, Z stroke, time per capture,
// repeat, time-lapse on, interval and repeat, A/D auto set-up, (unused),
// trigger times, data-drop times.
struct PIEZO_PARAMS {
    int32_t Value[11];
};
static_assert(sizeof(PIEZO_PARAMS) == 11 * 4);
