// The outside IRIG time-code library (IrigLib): a board that decodes the
// IRIG time code, captures the time of a trigger event and signals trigger
// events. The camera-control library links it; a machine without the board
// answers IRIGlibInit with a non-zero code.
#pragma once

#include <cstdint>

#include "driver_api/trva_irig_records.h"

extern "C" {

// Opens the board and the library; 0 = board and library ready.
int IRIGlibInit(void);
// Closes the library; 0 = done.
int IRIGlibExit(void);
// Arms the capture of the next trigger event's time; 0 = done.
int IRIGlibResetCapture(void);
// Copies the captured trigger time into *timecode; 0 = done, non-zero when
// the library is not ready or timecode is null.
int IRIGlibGetCapturedTime(IRIGLIB_TIMECODE* timecode);
// Waits up to timeoutMs for a trigger event; 0 when the wait ended (by an
// event or by the time-out), non-zero on a library error.
int IRIGlibWaitTriggerEvent(uint32_t timeoutMs);
// Stores 1 in *flag when a trigger event has come since the last capture
// reset, else 0; 0 = done, non-zero on a library error.
int IRIGlibGetEventFlag(int* flag);

}  // extern "C"
