// A simulated D/A converter board behind the H781_2K functions: open and
// close, a FIFO that holds one wave, arming on the external trigger and the
// status the piezo bar polls. The test controls of h781_sim_controls.h fire
// the trigger and end the output.
#include <algorithm>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "simulated/da_board/h781_sim_controls.h"
#include "viewer/setup/da781_functions.h"

// C linkage keeps the plain function names, and default visibility exports them even if the
// library is built with hidden symbols, so they can be found by name.
#define DA_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr int32_t kErrorNotOpen = 1;
constexpr int32_t kErrorBadArgument = 2;
constexpr int32_t kErrorNoWave = 3;

// The one board of the process. Each exported function takes the mutex for its whole body, so a
// test may fire the trigger while another thread polls. state goes from 0 to 1 with
// DA781_Start_Samp, to 2 with H781SimTrigger and back to 0 with H781SimEndOutput, which also sets
// ended.
struct Board {
    std::mutex mutex;
    // Keyed by the function name passed to Enter; an entry stays in force for every call until it
    // is removed.
    std::map<std::string, int32_t> failures;
    std::map<std::string, int> calls;
    uint32_t fifoBytes = 16384;
    bool open = false;
    std::vector<uint16_t> wave;
    uint32_t length = 0, repeat = 0;
    uint16_t state = 0;  // 0 idle, 1 armed, 2 outputting
    uint32_t ended = 0;

    // Counts the call; answers the failure code set for it, else 0.
    int32_t Enter(const char* name) {
        // Counted before the failure is looked up, so a call made to fail counts too.
        ++calls[name];
        auto it = failures.find(name);
        return it == failures.end() ? 0 : it->second;
    }
};

Board& TheBoard() {
    static Board board;
    return board;
}

}  // namespace

DA_EXPORT int32_t DA781_Open_DASys(void*, int32_t, uint32_t* fifoSize) {
    Board& b = TheBoard();
    std::lock_guard lock(b.mutex);
    // The failure set by a test comes before any other check, so such a call leaves the board and
    // the caller's variable untouched.
    if (int32_t code = b.Enter("DA781_Open_DASys")) return code;
    if (!fifoSize) return kErrorBadArgument;
    *fifoSize = b.fifoBytes;
    b.open = true;
    return 0;
}

// Closing a board that is not open also answers 0. The wave stays in the FIFO.
DA_EXPORT int32_t DA781_Close_DASys() {
    Board& b = TheBoard();
    std::lock_guard lock(b.mutex);
    if (int32_t code = b.Enter("DA781_Close_DASys")) return code;
    b.open = false;
    b.state = 0;
    return 0;
}

DA_EXPORT int32_t DA781_Reset_Board() {
    Board& b = TheBoard();
    std::lock_guard lock(b.mutex);
    if (int32_t code = b.Enter("DA781_Reset_Board")) return code;
    if (!b.open) return kErrorNotOpen;
    // Disarms the board and clears the end mark, but keeps the wave and the open state.
    b.state = 0;
    b.ended = 0;
    return 0;
}

DA_EXPORT int32_t DA781_Set_SampMode(int32_t, int32_t, int32_t) {
    Board& b = TheBoard();
    std::lock_guard lock(b.mutex);
    if (int32_t code = b.Enter("DA781_Set_SampMode")) return code;
    return b.open ? 0 : kErrorNotOpen;
}

DA_EXPORT int32_t DA781_Set_Trigger(int32_t, int32_t) {
    Board& b = TheBoard();
    std::lock_guard lock(b.mutex);
    if (int32_t code = b.Enter("DA781_Set_Trigger")) return code;
    return b.open ? 0 : kErrorNotOpen;
}

DA_EXPORT int32_t DA781_Set_Clock(int32_t, int32_t, int32_t* range, int32_t* period) {
    Board& b = TheBoard();
    std::lock_guard lock(b.mutex);
    if (int32_t code = b.Enter("DA781_Set_Clock")) return code;
    // Arguments are checked before the open state, so a bad range on a closed board answers
    // kErrorBadArgument.
    if (!range || !period || *range <= 0 || *period <= 0) return kErrorBadArgument;
    return b.open ? 0 : kErrorNotOpen;
}

DA_EXPORT int32_t DA781_Clear_Flags(int32_t) {
    Board& b = TheBoard();
    std::lock_guard lock(b.mutex);
    if (int32_t code = b.Enter("DA781_Clear_Flags")) return code;
    if (!b.open) return kErrorNotOpen;
    // Only the end mark goes; an armed or running output carries on.
    b.ended = 0;
    return 0;
}

DA_EXPORT int32_t DA781_Write_DLLBuf(int32_t, uint32_t count, uint32_t length, const uint16_t* codes) {
    Board& b = TheBoard();
    std::lock_guard lock(b.mutex);
    if (int32_t code = b.Enter("DA781_Write_DLLBuf")) return code;
    if (!b.open) return kErrorNotOpen;
    // The FIFO holds (bytes / 2) - 2 samples.
    const uint32_t room = b.fifoBytes / 2 > 2 ? b.fifoBytes / 2 - 2 : 0;
    // The default FIFO of 16384 bytes has room for 16384 / 2 - 2 = 8190 samples. With 4 bytes or
    // fewer the room is 0, and each wave is refused.
    if (!codes || count != length || count == 0 || count > room) return kErrorBadArgument;
    // The samples are copied, so the caller may reuse its buffer after the call.
    b.wave.assign(codes, codes + count);
    return 0;
}

DA_EXPORT int32_t DA781_Start_Samp(uint16_t length, uint16_t repeat, int32_t) {
    Board& b = TheBoard();
    std::lock_guard lock(b.mutex);
    if (int32_t code = b.Enter("DA781_Start_Samp")) return code;
    if (!b.open) return kErrorNotOpen;
    // The length must be that of the wave written last. The wave is kept after the output ends, so
    // the board can be armed again without another write.
    if (length == 0 || length != b.wave.size()) return kErrorNoWave;
    b.length = length;
    b.repeat = repeat;
    // Arming only: nothing counts as written until the trigger moves the state to 2.
    b.state = 1;
    b.ended = 0;
    return 0;
}

// The outputs are filled in only when the call succeeds. The end of an output shows as state 0
// with ended at 1, and that mark stays until DA781_Clear_Flags, a new start or a reset.
DA_EXPORT int32_t DA781_Get_Status(int32_t, uint16_t* flags, uint16_t* state, uint32_t* ended, uint32_t* written,
                                   uint32_t* remaining, uint32_t* errors) {
    Board& b = TheBoard();
    std::lock_guard lock(b.mutex);
    if (int32_t code = b.Enter("DA781_Get_Status")) return code;
    if (!b.open) return kErrorNotOpen;
    if (!flags || !state || !ended || !written || !remaining || !errors) return kErrorBadArgument;
    *flags = 0;
    *state = b.state;
    *ended = b.ended;
    *written = b.state == 2 ? b.length : 0;
    *remaining = 0;
    *errors = 0;
    return 0;
}

// ---- test controls ----

DA_EXPORT void H781SimReset() {
    Board& b = TheBoard();
    std::lock_guard lock(b.mutex);
    b.failures.clear();
    b.calls.clear();
    b.fifoBytes = 16384;
    b.open = false;
    b.wave.clear();
    b.length = b.repeat = 0;
    b.state = 0;
    b.ended = 0;
}

DA_EXPORT void H781SimSetFifo(uint32_t bytes) {
    Board& b = TheBoard();
    std::lock_guard lock(b.mutex);
    b.fifoBytes = bytes;
}

// The name must be spelled exactly as the function itself is; code 0 takes the failure away again.
DA_EXPORT void H781SimFail(const char* function, int32_t code) {
    Board& b = TheBoard();
    std::lock_guard lock(b.mutex);
    if (code == 0)
        b.failures.erase(function);
    else
        b.failures[function] = code;
}

DA_EXPORT void H781SimTrigger() {
    Board& b = TheBoard();
    std::lock_guard lock(b.mutex);
    // A trigger that finds the board idle or already outputting is ignored.
    if (b.state == 1) b.state = 2;
}

DA_EXPORT void H781SimEndOutput() {
    Board& b = TheBoard();
    std::lock_guard lock(b.mutex);
    if (b.state == 2) {
        b.state = 0;
        b.ended = 1;
    }
}

DA_EXPORT uint32_t H781SimWave(uint16_t* codes, uint32_t room) {
    Board& b = TheBoard();
    std::lock_guard lock(b.mutex);
    // At most room samples are copied, but the answer is the full size, so a caller can pass null
    // first to learn how much space it needs.
    if (codes) std::copy_n(b.wave.begin(), std::min<size_t>(room, b.wave.size()), codes);
    return static_cast<uint32_t>(b.wave.size());
}

DA_EXPORT int H781SimCalls(const char* function) {
    Board& b = TheBoard();
    std::lock_guard lock(b.mutex);
    auto it = b.calls.find(function);
    return it == b.calls.end() ? 0 : it->second;
}

// The length and repeat are those of the last accepted start and stay after the output has ended.
// The three pointers must be valid.
DA_EXPORT void H781SimStart(uint32_t* length, uint32_t* repeat, int* open) {
    Board& b = TheBoard();
    std::lock_guard lock(b.mutex);
    *length = b.length;
    *repeat = b.repeat;
    *open = b.open ? 1 : 0;
}
