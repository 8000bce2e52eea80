// DintNet: whole messages between the host and Gigabit-Ethernet cameras
// over UDP. These thirteen functions are the library's only exports. Each
// answers 0 (or a handle) or -1 and writes a DintErrorCode through its last
// argument.
//
// The library exports its functions by name only: shared objects have no
// ordinals, so a module links them by name.
#pragma once

#include <cstdint>

#if defined(DINTNET_BUILDING)
#define DINT_EXPORT extern "C" __attribute__((visibility("default")))
#else
#define DINT_EXPORT extern "C"
#endif

// One camera that answered detection.
struct DINT_DEVICE_INFO {
    uint32_t answer;   // the device answer value (host byte order)
    uint32_t address;  // the camera's IPv4 address (network byte order)
};
static_assert(sizeof(DINT_DEVICE_INFO) == 8);

enum DintErrorCode : int {
    DINT_OK = 0,
    DINT_ERR_STARTED_OR_CLOSED = -1,
    DINT_ERR_ADDRESS_COUNT = -2,
    DINT_ERR_HANDLE = -10,
    DINT_ERR_START_ALLOC = -11,
    DINT_ERR_NO_KEY = -12,
    DINT_ERR_NO_DEVICE = -13,
    DINT_ERR_CLOSED_DURING_CALL = -14,
    DINT_ERR_KEEP_ALIVE_OPEN = -15,
    DINT_ERR_FAILED = -19,
    DINT_ERR_SOCKET = -100,
    DINT_ERR_NO_HANDLE = -101,
    DINT_ERR_CONNECTION_ALLOC = -102,
    DINT_ERR_BUFFER_ALLOC = -103,
    DINT_ERR_OBJECT_CREATE = -104,
    DINT_ERR_RING_ALLOC = -105,
    DINT_ERR_DESTINATION_ALLOC = -106,
    DINT_ERR_SEND_TIMEOUT = -1001,
    DINT_ERR_BUSY = -1002,
    DINT_ERR_LENGTH = -1003,
    DINT_ERR_NO_ACKNOWLEDGE = -1004,
    DINT_ERR_NO_PROBE_ANSWER = -2000,
    DINT_ERR_NO_CONNECT_ANSWER = -2001,
    DINT_ERR_NO_CLOSE_ANSWER = -2002,
    DINT_ERR_NO_INIT_ANSWER = -2003,
    DINT_MESSAGE_WAITING = -3000,
    DINT_ERR_NO_MESSAGE = -3001,
    DINT_ERR_BUFFER_SMALL = -3002,
    DINT_ERR_LINK_LOST = -3003,
    DINT_ERR_WAIT_TIMEOUT = -3004,
};

DINT_EXPORT int DINTStart(int* err);
DINT_EXPORT int DINTGetEnvironment(void* env, int* err);
DINT_EXPORT int DINTSetEnvironment(void* env, int* err);
DINT_EXPORT int DINTDetectDevice(const uint32_t* addresses, int count, DINT_DEVICE_INFO* found, int* foundCount,
                                 int* err);
DINT_EXPORT int DINTOpenDevice(int reserved, uint32_t address, int* err);
DINT_EXPORT int DINTCloseDevice(int handle, int* err);
DINT_EXPORT int DINTInit(int handle, int* err);
DINT_EXPORT int DINTSend(int handle, const void* data, int length, int* err);
DINT_EXPORT int DINTReceive(int handle, void* buffer, int size, int* length, int* err);
DINT_EXPORT int DINTWait(int handle, int ms, int* length, int* err);
DINT_EXPORT int DINTWaitCancel(int handle, int* err);
DINT_EXPORT int DINTGetPointer(int handle, char** data, int* length, int* err);
DINT_EXPORT int DINTGetPointerEnd(int handle, int* err);

// Function types, for callers that bind the library at run time.
using DINTStartProc = int (*)(int*);
using DINTEnvironmentProc = int (*)(void*, int*);
using DINTDetectDeviceProc = int (*)(const uint32_t*, int, DINT_DEVICE_INFO*, int*, int*);
using DINTOpenDeviceProc = int (*)(int, uint32_t, int*);
using DINTHandleProc = int (*)(int, int*);
using DINTSendProc = int (*)(int, const void*, int, int*);
using DINTReceiveProc = int (*)(int, void*, int, int*, int*);
using DINTWaitProc = int (*)(int, int, int*, int*);
using DINTGetPointerProc = int (*)(int, char**, int*, int*);
