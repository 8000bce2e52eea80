// The IRIG trigger watch: one thread per process that, while a camera is in
// record ready with an IRIG board in the computer, waits for the board's
// trigger event and ends once the event has come and the camera records.
// ControlIrigTriggerThread (camera_control.h) starts and stops it.
#pragma once

#include <cstdint>

#include "platform/win_types.h"

class CCameraControl;

namespace kdx::zvc {

// The thread message that asks the watch to end (WM_USER + 2000).
inline constexpr UINT kIrigWatchStopMessage = 3024;
// How long a stop waits for the watch to end.
inline constexpr DWORD kIrigWatchStopWaitMs = 5000;
// The time-out of each wait for the board's trigger event.
inline constexpr uint32_t kIrigTriggerWaitMs = 100;

// The watch's thread procedure: -1 at once when camera is null, a watch is
// already running or no IRIG board is present; else 0 when the watch ends.
int IrigTriggerThreadProc(CCameraControl* camera);

// Whether a watch thread is held (started and not stopped) and whether its
// loop runs; the id of the held thread (0 when none).
bool IrigTriggerWatchHeld();
bool IrigTriggerWatchRunning();
DWORD IrigTriggerWatchThreadId();

}  // namespace kdx::zvc
