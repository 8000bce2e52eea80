// The functions of the outside D/A converter board library (H781_2K) that
// drives the piezo Z stage, as the bar binds them by name. Every function
// answers 0 on success and a non-zero error code otherwise.
#pragma once

#include <cstdint>

extern "C" {

// (window, 1, FIFO size out): the FIFO size in bytes.
using DA781_Open_DASysFn = int32_t (*)(void* window, int32_t mode, uint32_t* fifoSize);
using DA781_Close_DASysFn = int32_t (*)();
using DA781_Reset_BoardFn = int32_t (*)();
using DA781_Set_SampModeFn = int32_t (*)(int32_t a, int32_t b, int32_t c);
// (1, 0): output starts on the external trigger.
using DA781_Set_TriggerFn = int32_t (*)(int32_t source, int32_t edge);
// (0, 0, 2, 500): 2000 samples per second.
using DA781_Set_ClockFn = int32_t (*)(int32_t a, int32_t b, int32_t* range, int32_t* period);
using DA781_Clear_FlagsFn = int32_t (*)(int32_t flags);
// (0, n, n, n codes): loads the wave.
using DA781_Write_DLLBufFn = int32_t (*)(int32_t channel, uint32_t count, uint32_t length, const uint16_t* codes);
// (n, repeat, 1): arms the board; after the trigger the wave is output
// repeat times.
using DA781_Start_SampFn = int32_t (*)(uint16_t length, uint16_t repeat, int32_t mode);
// (0, flags, state, ended, written, remaining, errors): state is 1 while
// armed, above 1 while outputting; ended is 1 once the output is over.
using DA781_Get_StatusFn = int32_t (*)(int32_t channel, uint16_t* flags, uint16_t* state, uint32_t* ended,
                                       uint32_t* written, uint32_t* remaining, uint32_t* errors);

}  // extern "C"
