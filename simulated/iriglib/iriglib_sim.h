// Test controls of the simulated IRIG library. Without a call to
// IrigSimSetBoardPresent(1) the library behaves as a machine without the
// board: IRIGlibInit answers non-zero. IRIGlibWaitTriggerEvent waits on the
// process clock: in virtual time it ends when the clock passes its time-out
// (advanced by the test, or at once with the clock's auto-advance on) or when
// IrigSimRaiseTriggerEvent is called; it returns at once while the event
// flag is already set.
#pragma once

#include <cstdint>

#include "driver_api/trva_irig_records.h"

extern "C" {

// Back to the start state: no board, nothing captured, no event, no errors,
// call counts zero.
void IrigSimReset(void);
// Board present (IRIGlibInit answers 0) or absent.
void IrigSimSetBoardPresent(int present);
// The time IRIGlibGetCapturedTime delivers.
void IrigSimSetCapturedTime(const IRIGLIB_TIMECODE* timecode);
// A trigger event: sets the event flag and wakes IRIGlibWaitTriggerEvent.
void IrigSimRaiseTriggerEvent(void);
// Makes IRIGlibWaitTriggerEvent / IRIGlibGetEventFlag / IRIGlibGetCapturedTime
// answer this error code (0 = no error).
void IrigSimSetWaitError(int code);
void IrigSimSetEventFlagError(int code);
void IrigSimSetCapturedTimeError(int code);

// How often each function was called since the last reset.
enum IrigSimFunction {
    IRIG_SIM_INIT,
    IRIG_SIM_EXIT,
    IRIG_SIM_RESET_CAPTURE,
    IRIG_SIM_GET_CAPTURED_TIME,
    IRIG_SIM_WAIT_TRIGGER_EVENT,
    IRIG_SIM_GET_EVENT_FLAG,
    IRIG_SIM_FUNCTION_COUNT
};
int IrigSimCallCount(int function);

}  // extern "C"
