// Test controls of the simulated D/A converter board library (H781_2K.so).
// A test reaches them through the loader: load "H781_2K.dll" and resolve
// these names. The board state is process-wide.
//
// The simulated board: Open reports a FIFO of 16384 bytes unless set;
// Start_Samp arms it (state 1); the external trigger starts the output
// (state 2); the end of output sets the ended flag (state 0). Write_DLLBuf
// refuses a wave longer than the FIFO holds and keeps a copy of the one
// loaded.
#pragma once

#include <cstdint>

extern "C" {

using H781SimResetFn = void (*)();
// FIFO size in bytes that Open reports.
using H781SimSetFifoFn = void (*)(uint32_t bytes);
// Makes the named library function answer `code` from now on (0 = normal).
using H781SimFailFn = void (*)(const char* function, int32_t code);
// The external trigger: an armed board starts its output.
using H781SimTriggerFn = void (*)();
// The output in progress ends.
using H781SimEndOutputFn = void (*)();
// Copies up to `room` codes of the wave loaded last; answers its length.
using H781SimWaveFn = uint32_t (*)(uint16_t* codes, uint32_t room);
// Calls made of a library function since the reset.
using H781SimCallsFn = int (*)(const char* function);
// Start_Samp's last length and repeat, and whether the board is open.
using H781SimStartFn = void (*)(uint32_t* length, uint32_t* repeat, int* open);

}  // extern "C"
