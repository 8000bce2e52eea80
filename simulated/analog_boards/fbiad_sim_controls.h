// Test controls of the simulated Interface A/D library (fbiad.so), reached
// through the loader like the library itself. Boards "FBIAD1" ... named
// present by FbiadSimSetDevices (default 1); handles are the board number.
// Status 1 idle, 2 waiting for the start trigger, 3 sampling. Sampling runs
// on the process clock at the configured frequency (the external clock
// runs at 1000 Hz) until the configured samples are taken; the end callback
// registered with AdSetBoardConfig runs on a thread of the library's own.
// Pins 3 and 4 keep the function last set on them (0 at reset).
// Raw sample s of channel number c reads (c * 4096 + s * 7) & 0xFFFF.
#pragma once

#include <cstdint>

extern "C" {

using FbiadSimResetFn = void (*)();
using FbiadSimSetDevicesFn = void (*)(int count);
// Makes the named library function answer `code` (or AdOpen the invalid
// handle) from now on; 0 restores it. `board` 0 means every board.
using FbiadSimFailFn = void (*)(const char* function, int board, int32_t code);
// Word `word` of board `board`'s device information (board from 1).
using FbiadSimSetDeviceInfoFn = void (*)(int board, int word, uint32_t value);
using FbiadSimFireTriggerFn = void (*)();
// Waits until the end events due so far are delivered; answers how many
// were delivered since the reset.
using FbiadSimDeliverEventsFn = int (*)();
using FbiadSimRawFn = uint16_t (*)(int channel, int sample);
// Answers the data-read count as this many samples beyond what was asked.
using FbiadSimOverreportFn = void (*)(uint32_t extra);

}  // extern "C"
