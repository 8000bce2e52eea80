// Window messages the recording containers post to their owner windows,
// thread messages to their own worker threads, and the error codes a
// container stores and posts.
#pragma once

#include "platform/win_types.h"

// Window messages to the owner window of a recording (posted, never sent).
constexpr UINT WM_ZVC_PLAYSTOPPED = 2025;  // inner current frame, display current frame
constexpr UINT WM_ZVC_PLAYPAUSED = 2026;   // inner current frame, display current frame
constexpr UINT WM_ZVC_PLAYMODE = 2028;     // the play mode just started, 0
constexpr UINT WM_ZVC_NEWFRAME = 2029;     // inner / display current frame, -1 / -1 live
constexpr UINT WM_ZVC_IMAGESIZE = 2031;    // image width, image height
constexpr UINT WM_ZVC_ERROR = 2044;        // error code (negative), 0

// Thread messages to the library's worker threads; some reuse the values
// above, but they go to threads, not windows.
constexpr UINT WM_ZVC_PLAY_STOP = 2025;
constexpr UINT WM_ZVC_PLAY_PAUSE = 2026;
constexpr UINT WM_ZVC_PLAY_SETPARAM = 2027;
constexpr UINT WM_ZVC_PLAY_SETFRAME = 2029;
constexpr UINT WM_ZVC_SYNC_STOP = 2030;
constexpr UINT WM_ZVC_SYNC_PAUSE = 2031;
constexpr UINT WM_ZVC_SYNC_SETPARAM = 2032;
constexpr UINT WM_ZVC_SYNC_SETFRAME = 2033;
constexpr UINT WM_ZVC_LIVE_STOP = 2038;
constexpr UINT WM_ZVC_MULTILIVE_STOP = 2039;

// Codes a container stores as its error code and posts with WM_ZVC_ERROR.
// Any other value stored there is a camera-control status passed through.
enum ZvcErrorCode : int {
    ZVC_ERROR_REFUSED = -2,        // refused while playing; AVI options dialog could not start
    ZVC_ERROR_TIMEOUT = -3,        // returned (not stored) by Pause
    ZVC_ERROR_NO_DATA = -6,        // the container holds no frames
    ZVC_ERROR_FEW_FRAMES = -7,     // fewer than 2 frames in the play range
    ZVC_ERROR_NOT_LIVE = -8,       // not in live mode (or live when it must not be)
    ZVC_ERROR_FILE_LOAD = -10,     // file open or load failed
    ZVC_ERROR_SAVE = -11,          // save failed
    ZVC_ERROR_FRAME_RANGE = -13,   // frame out of range
    ZVC_ERROR_PLAY_STATE = -14,    // playback state conflict
    ZVC_ERROR_NO_TRVA = -16,       // no TRVA data
};
