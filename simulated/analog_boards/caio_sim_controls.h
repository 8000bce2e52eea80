// Test controls of the simulated CONTEC analog I/O library (caio.so). A test
// reaches them through the same loader the board uses: load "caio.dll" and
// resolve these names. The board state is process-wide and survives the
// library being loaded again only while some load holds it.
//
// The simulated board: devices "AIO000" ... named present by
// CaioSimSetDevices; up to 64 channels; status bit 0 busy, bit 1 waiting
// for the start trigger. Sampling runs on the process clock at the
// sampling clock (microseconds per sample); with stop trigger 0 it ends
// after (stop times + delay) x repeat samples. The start and end events are
// delivered to the registered callback on a thread of the library's own.
// Sample s of board channel c reads c + (s % 1000) / 1000.
#pragma once

#include <cstdint>

extern "C" {

using CaioSimResetFn = void (*)();
// Devices present: "AIO000" to "AIO<count-1 as 3 digits>" (default 1).
using CaioSimSetDevicesFn = void (*)(int count);
// Makes the named library function answer `code` from now on (0 = normal).
using CaioSimFailFn = void (*)(const char* function, int32_t code);
// The external start trigger of every armed device.
using CaioSimFireStartTriggerFn = void (*)();
// Waits until the callback thread has delivered every event due on the
// clock so far; answers the number of events delivered since the reset.
using CaioSimDeliverEventsFn = int (*)();
// The value the board reads for board channel c at sample s.
using CaioSimSampleValueFn = float (*)(int channel, int sample);
// Answers the data-read count as this many samples beyond what was asked
// (a library that misreports; 0 = normal).
using CaioSimOverreportFn = void (*)(int32_t extra);

}  // extern "C"
