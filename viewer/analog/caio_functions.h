// The functions of the CONTEC analog I/O library (caio) that the board binds
// by name at run time, in the order they are bound. Every function but
// AioInit and AioGetErrorString takes the device id first; all answer 0 on
// success or an error code.
#pragma once

#include <cstdint>

// Events the library calls back with.
inline constexpr int16_t kAioEventStart = 4096;  // sampling started
// Both events are message numbers, to be compared for equality and not tested as bits. They arrive
// as the message argument of an AioCallbackProc. The mask that selects which events are reported
// is a separate value handed to AioSetAiCallBackProc, so these constants cannot be used in its
// place. The board's callback turns each of the two into a flag that is looked at later, and
// ignores other messages.
inline constexpr int16_t kAioEventEnd = 4098;    // sampling ended
// AioGetAiStatus bits.
inline constexpr int32_t kAioStatusBusy = 0x1;          // sampling (or armed)
// Can be set together with the busy bit, so the two have to be tested separately.
// GetSamplingStatus counts the board as sampling when busy is set and this bit is not: 0x1 is
// sampling, while 0x3 is armed and still waiting. StartSampling treats either bit as a reason to
// leave the board alone. BoardIdle is stricter and wants the whole status word to be 0.
inline constexpr int32_t kAioStatusStartTrigger = 0x2;  // waiting for the start trigger
// AioInit's answer when the device is not installed.
inline constexpr int32_t kAioErrorNotInstalled = 10003;
// Room for an error text.
inline constexpr int kAioErrorTextBytes = 256;

using AioCallbackProc = int32_t (*)(int16_t id, int16_t message, intptr_t wParam, intptr_t lParam, void* param);

// X(name, result-and-parameters) for each bound function.
#define KDX_CAIO_FUNCTIONS(X)                                                            \
    X(AioInit, int32_t(const char* device, int16_t* id))                                 \
    X(AioExit, int32_t(int16_t id))                                                      \
    X(AioGetErrorString, int32_t(int32_t code, char* text))                              \
    X(AioGetDeviceType, int32_t(const char* device, int16_t* type))                      \
    X(AioGetAiResolution, int32_t(int16_t id, int16_t* bits))                            \
    X(AioSetAiInputMethod, int32_t(int16_t id, int16_t method))                          \
    X(AioGetAiInputMethod, int32_t(int16_t id, int16_t* method))                         \
    X(AioGetAiMaxChannels, int32_t(int16_t id, int16_t* channels))                       \
    X(AioSetAiChannels, int32_t(int16_t id, int16_t channels))                           \
    X(AioGetAiChannels, int32_t(int16_t id, int16_t* channels))                          \
    X(AioSetAiChannelSequence, int32_t(int16_t id, int16_t index, int16_t channel))      \
    X(AioGetAiChannelSequence, int32_t(int16_t id, int16_t index, int16_t* channel))     \
    X(AioSetAiRangeAll, int32_t(int16_t id, int16_t range))                              \
    X(AioGetAiRange, int32_t(int16_t id, int16_t channel, int16_t* range))               \
    X(AioSetAiTransferMode, int32_t(int16_t id, int16_t mode))                           \
    X(AioGetAiTransferMode, int32_t(int16_t id, int16_t* mode))                          \
    X(AioSetAiTransferData, int32_t(int16_t id, int32_t count, int32_t* buffer))         \
    X(AioSetAiMemoryType, int32_t(int16_t id, int16_t type))                             \
    X(AioGetAiMemoryType, int32_t(int16_t id, int16_t* type))                            \
    X(AioSetAiRepeatTimes, int32_t(int16_t id, int32_t times))                           \
    X(AioGetAiRepeatTimes, int32_t(int16_t id, int32_t* times))                          \
    X(AioSetAiClockType, int32_t(int16_t id, int16_t type))                              \
    X(AioGetAiClockType, int32_t(int16_t id, int16_t* type))                             \
    X(AioSetAiSamplingClock, int32_t(int16_t id, float microseconds))                    \
    X(AioGetAiSamplingClock, int32_t(int16_t id, float* microseconds))                   \
    X(AioSetAiStartTrigger, int32_t(int16_t id, int16_t trigger))                        \
    X(AioGetAiStartTrigger, int32_t(int16_t id, int16_t* trigger))                       \
    X(AioSetAiStartLevel, int32_t(int16_t id, int16_t channel, int32_t level, int16_t direction))  \
    X(AioSetAiStartLevelEx, int32_t(int16_t id, int16_t channel, float level, int16_t direction))  \
    X(AioGetAiStartLevel, int32_t(int16_t id, int16_t channel, int32_t* level, int16_t* direction)) \
    X(AioGetAiStartLevelEx, int32_t(int16_t id, int16_t channel, float* level, int16_t* direction)) \
    X(AioSetAiStopTrigger, int32_t(int16_t id, int16_t trigger))                         \
    X(AioGetAiStopTrigger, int32_t(int16_t id, int16_t* trigger))                        \
    X(AioSetAiStopTimes, int32_t(int16_t id, int32_t times))                             \
    X(AioGetAiStopTimes, int32_t(int16_t id, int32_t* times))                            \
    X(AioSetAiStopLevel, int32_t(int16_t id, int16_t channel, int32_t level, int16_t direction))   \
    X(AioSetAiStopLevelEx, int32_t(int16_t id, int16_t channel, float level, int16_t direction))   \
    X(AioGetAiStopLevel, int32_t(int16_t id, int16_t channel, int32_t* level, int16_t* direction))  \
    X(AioGetAiStopLevelEx, int32_t(int16_t id, int16_t channel, float* level, int16_t* direction))  \
    X(AioSetAiStopDelayTimes, int32_t(int16_t id, int32_t times))                        \
    X(AioGetAiStopDelayTimes, int32_t(int16_t id, int32_t* times))                       \
    X(AioSetAiEvent, int32_t(int16_t id, uint32_t window, int32_t mask))                 \
    X(AioGetAiEvent, int32_t(int16_t id, uint32_t* window, int32_t* mask))               \
    X(AioStartAi, int32_t(int16_t id))                                                   \
    X(AioStopAi, int32_t(int16_t id))                                                    \
    X(AioGetAiStatus, int32_t(int16_t id, int32_t* status))                              \
    X(AioGetAiSamplingCount, int32_t(int16_t id, int32_t* count))                        \
    X(AioGetAiStopTriggerCount, int32_t(int16_t id, int32_t* count))                     \
    X(AioGetAiRepeatCount, int32_t(int16_t id, int32_t* count))                          \
    X(AioGetAiSamplingData, int32_t(int16_t id, int32_t* count, int32_t* data))          \
    X(AioGetAiSamplingDataEx, int32_t(int16_t id, int32_t* count, float* data))          \
    X(AioResetDevice, int32_t(int16_t id))                                               \
    X(AioResetAiStatus, int32_t(int16_t id))                                             \
    X(AioResetAiMemory, int32_t(int16_t id))                                             \
    X(AioSetAiCallBackProc, int32_t(int16_t id, AioCallbackProc proc, int32_t events, void* param))
