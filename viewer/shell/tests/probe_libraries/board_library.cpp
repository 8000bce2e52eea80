// Stand-ins for the outside board libraries the viewer probes for at
// start-up: they only have to load, and the D/A library's open call answers
// what the build gives it.
#ifdef DA_OPEN_ANSWER
#include <cstdint>
extern "C" __attribute__((visibility("default"))) int32_t DA781_Open_DASys(void*, int32_t, uint32_t* fifoSize) {
    if (fifoSize) *fifoSize = 16384;
    return DA_OPEN_ANSWER;
}
#else
extern "C" __attribute__((visibility("default"))) int BoardLibraryPresent() { return 1; }
#endif
