// The scripted cameras' state and the DriverProc that serves it.
#include "scripted_camera.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>

#include "driver_api/driver_proc.h"
#include "camera_control/tests/busy_window.h"
#include "platform/clock.h"
#include "scripted_camera_module.h"

namespace scripted {
namespace {

// Size in bytes of the name buffer a caller must supply. CopyName clears the whole buffer and
// keeps at most 63 characters, so the text stays terminated.
constexpr int kNameLength = 64;
constexpr int kAnyIndex = -1;

using kdx::test::BusyAnswer;
using kdx::test::BusyNow;
using kdx::test::BusyWindow;

// How one property behaves. supported starts false because setters such as ReadOnly or
// PropertyBusy may create the entry first, and that alone must not make the property exist.
struct PropertyScript {
    bool supported = false;
    bool indexed = false;
    bool readOnly = false;
    std::map<int, int> values;  // by index; kAnyIndex for a plain property
    // When set, this replaces the stored value for reads, including those of the camera mode and
    // the current frame.
    std::optional<int> getAnswer;
    // Answer for sets, 1 when absent. Busy and unsupported leave the state alone; other answers
    // are returned after the value has been stored.
    std::optional<int> setAnswer;
    BusyWindow busy;
    // Time a get or set of this property takes before it is served; 0 means it is served at once.
    uint32_t takesMs = 0;
};

// Everything scripted for one camera. lists, outputs, fills, answers and busy are keyed by driver
// message, properties by property id and headNames by head number.
struct CameraState {
    std::map<int, PropertyScript> properties;
    std::map<int, std::vector<int>> lists;
    std::map<int, std::vector<int>> outputs;
    // For a message, the position of the pointer argument (0 to 2) and the bytes to copy there.
    std::map<int, std::pair<int, std::vector<uint8_t>>> fills;
    std::map<int, int> answers;
    std::map<int, BusyWindow> busy;
    std::map<int, std::string> headNames;
    std::string name = "Scripted Camera";
    std::function<std::vector<uint8_t>(int, int, int)> frameData;
    int bytesPerPixel = 1;
    int mode = CM_LIVE;
    bool endlessRecordReady = false;
    // Length of a timed recording in frames. With 0 the recording does not end by itself.
    int recordFrames = 0;
    uint64_t recordStartMs = 0;
    bool playing = false;
    int playType = 0;
    // Device frame numbers start at 1. A set may also store 0 or a number past the end, since it
    // is not checked.
    int currentFrame = 1;
    bool open = false;
    intptr_t ownerWindow = 0;
};

struct ModuleHooks {
    int loads = 0;
    int unloads = 0;
};

// State shared by the test side and the driver side, guarded by one mutex. The mutex is recursive,
// so a frameData callback, which runs with the lock held, may call the functions here from the
// same thread.
struct State {
    std::recursive_mutex mutex;
    std::vector<CameraState> cameras;
    // Number of cameras reported and served. It is separate from the size of cameras, which can be
    // larger.
    int deviceCount = 1;
    // Answers for successive opens, the last one repeating. It must not be empty, because the
    // index is taken from size() - 1.
    std::vector<int> openAnswers{1};
    size_t openCalls = 0;
    std::vector<Call> calls;
    std::map<std::string, ModuleHooks> hooks;
};

State& S() {
    // Created on first use, so it is ready even when code in another source file calls in during
    // static initialization.
    static State state;
    return state;
}

using Lock = std::lock_guard<std::recursive_mutex>;

void ApplyDefaults(CameraState& c);

// Camera `number` (1-based); a camera beyond the set is added with the
// defaults (the module still reports only the device count).
CameraState& Cam(int number) {
    State& s = S();
    if (number < 1) number = 1;
    // Growing the vector can move its elements, so a reference from an earlier Cam call may become
    // invalid. Callers hold the lock and look the camera up again instead of keeping a reference.
    while (s.cameras.size() < static_cast<size_t>(number)) {
        s.cameras.emplace_back();
        ApplyDefaults(s.cameras.back());
    }
    return s.cameras[static_cast<size_t>(number - 1)];
}

void Store(CameraState& c, int id, int value, int index = kAnyIndex) {
    PropertyScript& p = c.properties[id];
    // Storing a value makes the property supported but leaves its read-only flag, scripted answers
    // and busy window as they were.
    p.supported = true;
    p.values[index] = value;
}

int Stored(const CameraState& c, int id, int index = kAnyIndex) {
    auto p = c.properties.find(id);
    if (p == c.properties.end()) return 0;
    auto v = p->second.values.find(index);
    // An index without its own value falls back to the plain value, then to 0. With a plain 5 and
    // index 2 set to 9, index 2 gives 9 and index 3 gives 5. The lookup adds no entries.
    if (v == p->second.values.end()) v = p->second.values.find(kAnyIndex);
    return v == p->second.values.end() ? 0 : v->second;
}

void ApplyDefaults(CameraState& c) {
    // Starts from an empty state, so whatever a test scripted before is gone and not merged with
    // the defaults.
    c = CameraState{};
    Store(c, CP_DEVICE_TYPE, 21);
    Store(c, CP_DEVICE_VERSION, 215);
    Store(c, CP_COLOR, 0);
    // Two 16-bit halves in one int: 64 in the upper half and 32 in the lower. TransferFrame
    // multiplies them to get 2048 pixels.
    Store(c, CP_RESOLUTION, (64 << 16) | 32);
    Store(c, CP_RECORD_RATE, 1000);
    Store(c, CP_SHUTTER_SPEED, 1000);
    Store(c, CP_MAX_FRAME, 100);
    Store(c, CP_TRIGGER_MODE, TRIGGER_START);
    Store(c, CP_SESSION_NUMBER, 1);
    Store(c, CP_GAIN_LEVEL, 1);
    Store(c, CP_GAMMA_CORRECTION, 1);
    Store(c, CP_COLOR_TEMPERATURE, 0);
    // These two get no stored value because they are served from mode and currentFrame. They still
    // have to be marked as supported, or gets and sets would be refused.
    c.properties[CP_CAMERA_MODE].supported = true;
    c.properties[CP_CURRENT_FRAME].supported = true;
    c.lists[DP_GET_RECORD_RATE_LIST] = {60, 125, 250, 500, 1000, 2000};
    c.lists[DP_GET_SHUTTER_SPEED_LIST] = {60, 125, 250, 500, 1000, 2000};
    c.lists[DP_GET_RESOLUTION_LIST] = {(64 << 16) | 32, (32 << 16) | 16};
    c.lists[DP_GET_TRIGGER_MODE_LIST] = {TRIGGER_START,      TRIGGER_CENTER,     TRIGGER_END,
                                         TRIGGER_MANUAL,     TRIGGER_RANDOM + 1, TRIGGER_RANDOM + 2,
                                         TRIGGER_RANDOM + 4, TRIGGER_RANDOM_MANUAL};
    c.lists[DP_GET_GAIN_LEVEL_LIST] = {1, 2, 4};
    c.lists[DP_GET_GAMMA_LIST] = {1, 2};
}

// Ends a timed recording whose time has come.
void Advance(CameraState& c) {
    // No timer runs: the end of a recording is noticed when the mode is next read or a mode is
    // set. Endless recordings and those without a length are left alone.
    if (c.mode != CM_RECORDING || c.recordFrames <= 0) return;
    const int rate = std::max(1, Stored(c, CP_RECORD_RATE));
    // 500 frames at rate 1000 last 500 ms. The division rounds down, so one frame at rate 2000
    // lasts 0 ms and is over at the next look. The rate is at least 1, which avoids dividing by
    // zero.
    const uint64_t lengthMs = static_cast<uint64_t>(c.recordFrames) * 1000u / static_cast<uint64_t>(rate);
    if (kdx::Clock::Instance().NowMs() - c.recordStartMs >= lengthMs) c.mode = CM_NOT_LIVE;
}

int MaxFrame(const CameraState& c) { return std::max(1, Stored(c, CP_MAX_FRAME)); }

void SetCameraMode(CameraState& c, int value, int extra) {
    switch (value) {
    case CM_SET_LIVE_OFF:
        c.mode = CM_NOT_LIVE;
        c.playing = false;
        break;
    case CM_SET_LIVE_ON:
        c.mode = CM_LIVE;
        c.playing = false;
        break;
    case CM_SET_RECORD_READY:
        c.mode = CM_RECORD_READY;
        break;
    case CM_SET_RECORD:
        // The endless form needs both the ready state and the flag. In other cases this is a timed
        // recording, and its start time is taken now for Advance.
        if (c.mode == CM_RECORD_READY && c.endlessRecordReady) {
            c.mode = CM_ENDLESS_RECORDING;
        } else {
            c.mode = CM_RECORDING;
            c.recordStartMs = kdx::Clock::Instance().NowMs();
        }
        break;
    case CM_PLAY_TYPE_4:
    case CM_PLAY_TYPE_2:
    case CM_PLAY_TYPE_3:
    case CM_PLAY_TYPE_5:
        c.mode = CM_NOT_LIVE;
        c.playing = true;
        // Keeps the mode value as sent, such as 0x200, and not the type number passed to Play.
        c.playType = value;
        break;
    case CM_PAUSE:
        c.playing = false;
        break;
    case CM_STEP_FORWARD:
        // Wraps from the last frame to 1. The comparison is >= because a stored frame may lie past
        // the end, and such a number also goes to 1.
        c.currentFrame = c.currentFrame >= MaxFrame(c) ? 1 : c.currentFrame + 1;
        break;
    case CM_STEP_BACK:
        // The reverse wrap: with 100 frames, 1 goes to 100. A stored 0 goes there too.
        c.currentFrame = c.currentFrame <= 1 ? MaxFrame(c) : c.currentFrame - 1;
        break;
    case CM_GO_TRIGGER:
        c.currentFrame = 1;
        break;
    default:
        c.mode = value;  // anything else is taken as the state to report
        break;
    }
}

int GetProperty(CameraState& c, int id, intptr_t b) {
    auto it = c.properties.find(id);
    if (it == c.properties.end() || !it->second.supported) return DP_RESULT_UNSUPPORTED;
    PropertyScript& p = it->second;
    // A fixed answer comes before the special cases, so reading the mode this way does not end a
    // recording whose time has come.
    if (p.getAnswer) return *p.getAnswer;
    if (id == CP_CAMERA_MODE) {
        Advance(c);
        return c.mode;
    }
    if (id == CP_CURRENT_FRAME) return c.currentFrame;
    // For a read the index comes in b. A plain property ignores b.
    return Stored(c, id, p.indexed ? static_cast<int>(b) : kAnyIndex);
}

int SetProperty(CameraState& c, int id, intptr_t b, intptr_t extra) {
    auto it = c.properties.find(id);
    if (it == c.properties.end() || !it->second.supported) return DP_RESULT_UNSUPPORTED;
    PropertyScript& p = it->second;
    if (p.readOnly) return DP_RESULT_UNSUPPORTED;
    const int answer = p.setAnswer.value_or(1);
    // Returns before the state changes, so a refused set has no effect. An answer such as 2 passes
    // this point and the value is still stored.
    if (answer == DP_RESULT_BUSY || answer == DP_RESULT_UNSUPPORTED) return answer;
    const int value = static_cast<int>(b);
    if (id == CP_CAMERA_MODE) {
        Advance(c);
        SetCameraMode(c, value, static_cast<int>(extra));
    } else if (id == CP_CURRENT_FRAME) {
        c.currentFrame = value;
    } else {
        // For a set, b holds the value, so the index moves to the third argument, unlike in
        // GetProperty.
        p.values[p.indexed ? static_cast<int>(extra) : kAnyIndex] = value;
    }
    return answer;
}

int WriteList(CameraState& c, int msg, intptr_t a, intptr_t b) {
    auto it = c.lists.find(msg);
    if (it == c.lists.end()) return DP_RESULT_UNSUPPORTED;
    const std::vector<int>& list = it->second;
    // The partition block list has no capacity argument.
    size_t n = list.size();
    // The capacity counts entries, not bytes, and a negative one counts as 0. The default record
    // rate list has six entries, so a capacity of 4 copies four and returns 4.
    if (msg != DP_GET_PARTITION_BLOCK_LIST) n = std::min(n, static_cast<size_t>(std::max<intptr_t>(b, 0)));
    // A null target skips the copy but not the count, so a caller can ask how many entries would
    // fit.
    if (a != 0 && n > 0) std::memcpy(reinterpret_cast<int32_t*>(a), list.data(), n * sizeof(int32_t));
    auto answer = c.answers.find(msg);
    // A scripted answer changes the return value alone; the entries have already been written.
    return answer != c.answers.end() ? answer->second : static_cast<int>(msg == DP_GET_PARTITION_BLOCK_LIST ? list.size() : n);
}

// Which of a, b, c carry int pointers that a message fills.
std::vector<int> PointerArgs(int msg) {
    // The numbers are positions in (a, b, c), and scripted value i goes to the i-th position
    // listed. For {1, 2} the first value goes through b and the second through c.
    switch (msg) {
    case DP_GET_PARTITION_INFO:
    case DP_GET_TWO_STAGE_TRIGGER_INFO:
    case DP_GET_COLOR_MATRIX_R:
    case DP_GET_COLOR_MATRIX_G:
    case DP_GET_COLOR_MATRIX_B:
        return {0, 1, 2};
    case DP_GET_RAND_CENTER_MANUAL_FRAMES:
    case DP_GET_VARIABLE_CAM_MODE:
    case DP_GET_VSENSOR_POSITION:
    case DP_GET_AE_AREA:
    case DP_GET_AE_PARAM:
        return {0, 1};
    case DP_GET_VARIABLE_MAX_RESOLUTION:
    case DP_GET_VARIABLE_SETTING:
        return {1, 2};
    case DP_GET_VARIABLE_MAX_WIDTH:
    case DP_GET_VARIABLE_MAX_HEIGHT:
        return {2};
    default:
        return {};
    }
}

int WriteOutputs(CameraState& c, int msg, intptr_t a, intptr_t b, intptr_t cc) {
    auto it = c.outputs.find(msg);
    if (it == c.outputs.end()) return DP_RESULT_UNSUPPORTED;
    const intptr_t args[3] = {a, b, cc};
    const std::vector<int> slots = PointerArgs(msg);
    // Stops at the shorter of the two lists, so pointers without a scripted value keep what they
    // held. Null pointers are skipped.
    for (size_t i = 0; i < slots.size() && i < it->second.size(); ++i) {
        const intptr_t ptr = args[slots[i]];
        if (ptr != 0) *reinterpret_cast<int32_t*>(ptr) = it->second[i];
    }
    auto answer = c.answers.find(msg);
    return answer != c.answers.end() ? answer->second : 1;
}

int TransferFrame(CameraState& c, int msg, intptr_t a, intptr_t b, intptr_t buffer) {
    const int frame = static_cast<int>(a);
    const int kind = static_cast<int>(b);
    // Frame 0 is accepted as well as 1 up to the last frame.
    if (frame < 0 || frame > MaxFrame(c) || buffer == 0) return DP_RESULT_UNSUPPORTED;
    const uint32_t res = static_cast<uint32_t>(Stored(c, CP_RESOLUTION));
    // Kind 1 has one sample per pixel, other kinds bytesPerPixel samples. At 64 by 32 with 3 that
    // is 6144, which means 6144 bytes for the 8-bit message and twice that for the 16-bit one. The
    // buffer size is not passed, so the caller must provide enough.
    const size_t pixels = static_cast<size_t>(res >> 16) * (res & 0xFFFF) *
                          static_cast<size_t>(kind == 1 ? 1 : c.bytesPerPixel);
    if (msg == DP_TRANSFER_FRAME) {
        uint8_t* out = reinterpret_cast<uint8_t*>(buffer);
        for (size_t i = 0; i < pixels; ++i) out[i] = FrameByte(frame, kind, i);
    } else {
        uint16_t* out = reinterpret_cast<uint16_t*>(buffer);
        for (size_t i = 0; i < pixels; ++i) out[i] = FrameWord(frame, kind, i);
    }
    auto answer = c.answers.find(msg);
    return answer != c.answers.end() ? answer->second : 1;
}

int TransferFrameData(CameraState& c, int msg, intptr_t a, intptr_t b, intptr_t buffer) {
    if (buffer == 0) return DP_RESULT_UNSUPPORTED;
    // A count of zero or less means one frame.
    const int count = b > 0 ? static_cast<int>(b) : 1;
    const std::vector<uint8_t> data =
        c.frameData ? c.frameData(msg, static_cast<int>(a), count) : DefaultFrameData(msg, static_cast<int>(a), count);
    // Copies as much as the callback or the default produced, whatever count was asked for, so the
    // buffer must be large enough for that.
    if (!data.empty()) std::memcpy(reinterpret_cast<void*>(buffer), data.data(), data.size());
    auto answer = c.answers.find(msg);
    return answer != c.answers.end() ? answer->second : 1;
}

// DP_GET_RAND_CENTER_MANUAL_FRAMES from a list: the frame count of the
// 1-based segment *a, 0 for a segment the list does not hold.
int WriteSegmentFrames(CameraState& c, int msg, intptr_t a, intptr_t b) {
    if (a == 0 || b == 0) return DP_RESULT_UNSUPPORTED;
    const std::vector<int>& frames = c.lists[msg];
    // Here a points to an input, unlike in WriteOutputs, where it receives a value. With frames
    // {10, 20}, segment 2 gives 20, while 0 and 3 give 0.
    const int segment = *reinterpret_cast<const int32_t*>(a);
    *reinterpret_cast<int32_t*>(b) =
        segment >= 1 && static_cast<size_t>(segment) <= frames.size() ? frames[static_cast<size_t>(segment) - 1] : 0;
    auto answer = c.answers.find(msg);
    return answer != c.answers.end() ? answer->second : 1;
}

int CopyName(const std::string& name, intptr_t buffer) {
    if (buffer == 0) return DP_RESULT_UNSUPPORTED;
    char* out = reinterpret_cast<char*>(buffer);
    std::memset(out, 0, kNameLength);
    std::memcpy(out, name.data(), std::min<size_t>(name.size(), kNameLength - 1));
    return 1;
}

int Serve(CameraState& c, int msg, intptr_t a, intptr_t b, intptr_t cc) {
    // A fixed answer replaces the return value of most messages but does not stop their data from
    // being written. Properties and head names do not use it.
    auto fixed = c.answers.find(msg);
    switch (msg) {
    case DP_GET_PROPERTY:
        return GetProperty(c, static_cast<int>(a), b);
    case DP_SET_PROPERTY:
        return SetProperty(c, static_cast<int>(a), b, cc);
    case DP_TRANSFER_FRAME:
    case DP_TRANSFER_16BIT_FRAME:
        return TransferFrame(c, msg, a, b, cc);
    case DP_TRANSFER_TRVA:
    case DP_TRANSFER_IRIG:
        return TransferFrameData(c, msg, a, b, cc);
    case DP_GET_DEVICE_NAME:
        // The comma expression copies the name first and then returns the fixed answer, so the
        // buffer is filled even when a failure is scripted.
        return fixed != c.answers.end() ? (CopyName(c.name, a), fixed->second) : CopyName(c.name, a);
    case DP_GET_HEAD_NAME: {
        auto head = c.headNames.find(static_cast<int>(a));
        if (head == c.headNames.end()) return DP_RESULT_UNSUPPORTED;
        return CopyName(head->second, b);
    }
    case DP_SET_OWNER_WINDOW:
        // The window is remembered even when the message is answered as unsupported, which is the
        // default.
        c.ownerWindow = a;
        return fixed != c.answers.end() ? fixed->second : DP_RESULT_UNSUPPORTED;
    case DP_GET_RECORD_RATE_LIST:
    case DP_GET_SHUTTER_SPEED_LIST:
    case DP_GET_RESOLUTION_LIST:
    case DP_GET_TRIGGER_MODE_LIST:
    case DP_GET_GAIN_LEVEL_LIST:
    case DP_GET_GAMMA_LIST:
    case DP_GET_PARTITION_BLOCK_LIST:
    case DP_GET_VARIABLE_RATE_LIST:
    case DP_GET_SHUTTER_SPEED_TYPE2_LIST:
    case DP_GET_SHUTTER_SPEED_AE_LIST:
        return WriteList(c, msg, a, b);
    case DP_GET_RAND_CENTER_MANUAL_FRAMES:
        // A list script selects the segment lookup. Without one, the message goes on to the fixed
        // outputs below.
        if (c.lists.count(msg)) return WriteSegmentFrames(c, msg, a, b);
        break;
    default:
        break;
    }
    // Outputs take precedence over fills when a message has both.
    if (!PointerArgs(msg).empty() && c.outputs.count(msg)) return WriteOutputs(c, msg, a, b, cc);
    auto fill = c.fills.find(msg);
    if (fill != c.fills.end()) {
        const intptr_t args[3] = {a, b, cc};
        // The position is a valid index because Camera::Fill limits it to 0 to 2.
        const intptr_t target = args[fill->second.first];
        const std::vector<uint8_t>& bytes = fill->second.second;
        if (target != 0 && !bytes.empty()) std::memcpy(reinterpret_cast<void*>(target), bytes.data(), bytes.size());
        return fixed != c.answers.end() ? fixed->second : 1;
    }
    // A message with no data can still succeed through a scripted answer; with nothing scripted it
    // is unsupported.
    return fixed != c.answers.end() ? fixed->second : DP_RESULT_UNSUPPORTED;
}

// Input buffers worth keeping in the log, copied while they are valid.
std::vector<int32_t> Payload(int msg, intptr_t a, intptr_t b, intptr_t c) {
    auto copy = [](intptr_t ptr, size_t n) {
        // Starts as n zeros, so a null pointer would give zeros and not an empty result. The
        // callers below check for null before they copy.
        std::vector<int32_t> out(n);
        if (ptr != 0 && n > 0) std::memcpy(out.data(), reinterpret_cast<const int32_t*>(ptr), n * 4);
        return out;
    };
    switch (msg) {
    case DP_SET_PARTITION_BLOCK_LIST:
        // Here a is the number of entries. The copy stops at 256 of them.
        return b != 0 && a > 0 ? copy(b, static_cast<size_t>(std::min<intptr_t>(a, 256))) : std::vector<int32_t>{};
    case DP_SET_LUT_PARAM:
        return b != 0 ? copy(b, 15) : std::vector<int32_t>{};
    case DP_SET_II_POWER_SAFETY:
        return b != 0 ? copy(b, 10) : std::vector<int32_t>{};
    case DP_SET_LINK_CONFIG:
        if (c != 0) {
            // The low 16 bits of the first word give the number of words that follow. A first word
            // of 0x00010003 means four words are kept, itself included; at most 64 are taken after
            // it.
            const uint32_t head = *reinterpret_cast<const uint32_t*>(c);
            return copy(c, 1 + std::min<size_t>(head & 0xFFFF, 64));
        }
        return {};
    default:
        return {};
    }
}

}  // namespace

// ---- Session ------------------------------------------------------------------

std::string ModuleFolder() { return KDX_SCRIPTED_CAMERA_DIR; }

void Reset(int cameraCount) {
    Lock lock(S().mutex);
    State& s = S();
    cameraCount = std::max(1, cameraCount);
    // Replaces the cameras, so references into the old set become invalid. Camera objects hold a
    // number and not a reference, so they can still be used afterwards.
    s.cameras.assign(static_cast<size_t>(cameraCount), CameraState{});
    for (CameraState& c : s.cameras) ApplyDefaults(c);
    s.deviceCount = cameraCount;
    s.openAnswers = {1};
    s.openCalls = 0;
    s.calls.clear();
    s.hooks.clear();
}

Session::Session(int cameraCount) {
    if (const char* p = std::getenv("KDX_MODULE_PATH")) {
        // The flag tells an unset variable from an empty one, so the destructor can restore
        // either. The text is copied because setenv may invalidate the pointer from getenv.
        hadPath_ = true;
        oldPath_ = p;
    }
    if (const char* o = std::getenv("KDX_MODULE_PATH_ONLY")) {
        hadOnly_ = true;
        oldOnly_ = o;
    }
    setenv("KDX_MODULE_PATH", ModuleFolder().c_str(), 1);
    setenv("KDX_MODULE_PATH_ONLY", "1", 1);
    // Time moves when code advances it, so busy spells and recordings need no real waiting.
    kdx::Clock::Instance().UseVirtualTime(true, 1000);
    Reset(cameraCount);
}

Session::~Session() {
    kdx::Clock::Instance().UseVirtualTime(false);
    if (hadPath_) setenv("KDX_MODULE_PATH", oldPath_.c_str(), 1);
    else unsetenv("KDX_MODULE_PATH");
    if (hadOnly_) setenv("KDX_MODULE_PATH_ONLY", oldOnly_.c_str(), 1);
    else unsetenv("KDX_MODULE_PATH_ONLY");
}

void SetDeviceCount(int count) {
    Lock lock(S().mutex);
    // The scripted cameras stay in place. Those numbered above the count are answered as busy
    // until the count is raised again.
    S().deviceCount = count;
}

void SetOpenAnswers(std::vector<int> answers) {
    Lock lock(S().mutex);
    // An empty list becomes {1}, which keeps the rule that there is at least one answer. With {0,
    // 1} the first open gets 0 and later ones get 1.
    S().openAnswers = answers.empty() ? std::vector<int>{1} : std::move(answers);
    S().openCalls = 0;
}

// ---- Log ------------------------------------------------------------------------

std::vector<Call> Calls() {
    Lock lock(S().mutex);
    return S().calls;
}

std::vector<Call> CallsOf(int msg, int propertyId) {
    std::vector<Call> out;
    // Calls returns a copy, so the log can grow while this loop runs without the lock.
    for (const Call& c : Calls()) {
        if (c.msg != msg) continue;
        // The id is compared for property messages alone; for other messages it has no effect. A
        // value below -1 turns the comparison off.
        if (propertyId >= -1 && (msg == DP_GET_PROPERTY || msg == DP_SET_PROPERTY) && c.a != propertyId) continue;
        out.push_back(c);
    }
    return out;
}

void ClearCalls() {
    Lock lock(S().mutex);
    S().calls.clear();
}

int Loads(const std::string& module) {
    Lock lock(S().mutex);
    // A name not seen since the last Reset gets a new entry with zero counts, so the result is 0
    // and not an error.
    return S().hooks[module].loads;
}

int Unloads(const std::string& module) {
    Lock lock(S().mutex);
    return S().hooks[module].unloads;
}

// ---- Frame data -----------------------------------------------------------------

uint8_t FrameByte(int deviceFrame, int kind, size_t i) {
    const uint32_t f = static_cast<uint32_t>(deviceFrame);
    // The frame number is spread over four bytes, lowest first: frame 1000 gives E8 03 00 00 in
    // hex. Byte 4 is the kind, and a ramp that depends on the frame follows, so tests can tell
    // which frame they received.
    if (i < 4) return static_cast<uint8_t>(f >> (8 * i));
    if (i == 4) return static_cast<uint8_t>(kind);
    return static_cast<uint8_t>((i + f) & 0xFF);
}

uint16_t FrameWord(int deviceFrame, int kind, size_t i) {
    const uint32_t f = static_cast<uint32_t>(deviceFrame);
    if (i == 0) return static_cast<uint16_t>(f & 0xFFFF);
    if (i == 1) return static_cast<uint16_t>(f >> 16);
    if (i == 2) return static_cast<uint16_t>(kind);
    // A 10-bit ramp placed in the upper bits of the word, leaving the lowest six bits zero. Frame
    // 1 at index 3 gives 4 << 6, which is 256.
    return static_cast<uint16_t>(((i + f) & 0x3FF) << 6);
}

std::vector<uint8_t> DefaultFrameData(int msg, int deviceFrame, int count) {
    constexpr size_t kRecord = 400;
    std::vector<uint8_t> out(kRecord * static_cast<size_t>(std::max(1, count)), 0);
    for (int k = 0; k < std::max(1, count); ++k) {
        // Records are 400 bytes apart and hold consecutive frame numbers, with no wrap at the end
        // of the memory. Three records from frame 10 hold 10, 11 and 12 at offsets 0, 400 and 800.
        const uint32_t f = static_cast<uint32_t>(deviceFrame + k);
        for (size_t i = 0; i < 4; ++i) out[kRecord * static_cast<size_t>(k) + i] = static_cast<uint8_t>(f >> (8 * i));
    }
    return out;
}

// ---- Camera ---------------------------------------------------------------------

Camera::Camera(int number) : number_(number < 1 ? 1 : number) {}

Camera& Camera::Property(int id, int value) {
    Lock lock(S().mutex);
    Store(Cam(number_), id, value);
    return *this;
}

Camera& Camera::IndexedProperty(int id, int index, int value) {
    Lock lock(S().mutex);
    CameraState& c = Cam(number_);
    // From now on the driver index is used for this property. A plain value stored earlier stays
    // as the fallback for indexes without their own.
    c.properties[id].indexed = true;
    Store(c, id, value, index);
    return *this;
}

int Camera::PropertyValue(int id, int index) const {
    Lock lock(S().mutex);
    CameraState& c = Cam(number_);
    // Looks at the state directly: no call is logged, and scripted answers, busy windows and
    // missing support are ignored. A timed recording can still end here.
    if (id == CP_CAMERA_MODE) {
        Advance(c);
        return c.mode;
    }
    if (id == CP_CURRENT_FRAME) return c.currentFrame;
    return Stored(c, id, index);
}

bool Camera::HasProperty(int id) const {
    Lock lock(S().mutex);
    const CameraState& c = Cam(number_);
    auto it = c.properties.find(id);
    return it != c.properties.end() && it->second.supported;
}

Camera& Camera::Unsupported(int id) {
    Lock lock(S().mutex);
    // Stored values are kept but can no longer be reached through the driver until the property is
    // made supported again.
    Cam(number_).properties[id].supported = false;
    return *this;
}

Camera& Camera::ReadOnly(int id) {
    Lock lock(S().mutex);
    // Does not make the property supported. If it has no value yet, reads are refused as well as
    // sets.
    Cam(number_).properties[id].readOnly = true;
    return *this;
}

Camera& Camera::GetAnswer(int id, int answer) {
    Lock lock(S().mutex);
    PropertyScript& p = Cam(number_).properties[id];
    // Support is checked before the scripted answer, so without this line the answer would not be
    // used.
    p.supported = true;
    p.getAnswer = answer;
    return *this;
}

Camera& Camera::SetAnswer(int id, int answer) {
    Lock lock(S().mutex);
    PropertyScript& p = Cam(number_).properties[id];
    p.supported = true;
    p.setAnswer = answer;
    return *this;
}

Camera& Camera::PropertyBusy(int id, uint32_t ms, uint32_t stepMs) {
    Lock lock(S().mutex);
    Cam(number_).properties[id].busy = BusyWindow::Lasting(ms, stepMs);
    return *this;
}

Camera& Camera::PropertyTakes(int id, uint32_t ms) {
    Lock lock(S().mutex);
    Cam(number_).properties[id].takesMs = ms;
    return *this;
}

Camera& Camera::List(int msg, std::vector<int> entries) {
    Lock lock(S().mutex);
    Cam(number_).lists[msg] = std::move(entries);
    return *this;
}

Camera& Camera::Outputs(int msg, std::vector<int> values) {
    Lock lock(S().mutex);
    Cam(number_).outputs[msg] = std::move(values);
    return *this;
}

Camera& Camera::Fill(int msg, int arg, std::vector<uint8_t> bytes) {
    Lock lock(S().mutex);
    Cam(number_).fills[msg] = {std::clamp(arg, 0, 2), std::move(bytes)};
    return *this;
}

Camera& Camera::Answer(int msg, int answer) {
    Lock lock(S().mutex);
    Cam(number_).answers[msg] = answer;
    return *this;
}

Camera& Camera::MessageBusy(int msg, uint32_t ms, uint32_t stepMs) {
    Lock lock(S().mutex);
    Cam(number_).busy[msg] = BusyWindow::Lasting(ms, stepMs);
    return *this;
}

Camera& Camera::DeviceName(const std::string& name) {
    Lock lock(S().mutex);
    Cam(number_).name = name;
    return *this;
}

Camera& Camera::HeadName(int head, const std::string& name) {
    Lock lock(S().mutex);
    Cam(number_).headNames[head] = name;
    return *this;
}

Camera& Camera::FrameData(std::function<std::vector<uint8_t>(int, int, int)> make) {
    Lock lock(S().mutex);
    Cam(number_).frameData = std::move(make);
    return *this;
}

Camera& Camera::BytesPerPixel(int bytes) {
    Lock lock(S().mutex);
    Cam(number_).bytesPerPixel = std::clamp(bytes, 1, 4);
    return *this;
}

Camera& Camera::Mode(int value) {
    Lock lock(S().mutex);
    // Sets the state directly and logs no call. The playing flag and the recording start time keep
    // their values.
    Cam(number_).mode = value;
    return *this;
}

int Camera::Mode() const { return PropertyValue(CP_CAMERA_MODE); }

Camera& Camera::EndlessRecordReady(bool on) {
    Lock lock(S().mutex);
    Cam(number_).endlessRecordReady = on;
    return *this;
}

Camera& Camera::RecordFrames(int frames) {
    Lock lock(S().mutex);
    Cam(number_).recordFrames = frames;
    return *this;
}

Camera& Camera::FinishRecording() {
    Lock lock(S().mutex);
    CameraState& c = Cam(number_);
    // Ends a recording whatever time is left, which is how a test stops an endless one. Other
    // modes are left alone.
    if (c.mode == CM_RECORDING || c.mode == CM_ENDLESS_RECORDING || c.mode == CM_RECORDING_16) c.mode = CM_NOT_LIVE;
    return *this;
}

bool Camera::Playing() const {
    Lock lock(S().mutex);
    return Cam(number_).playing;
}

int Camera::PlayType() const {
    Lock lock(S().mutex);
    return Cam(number_).playType;
}

bool Camera::IsOpen() const {
    Lock lock(S().mutex);
    return Cam(number_).open;
}

// ---- Module side ------------------------------------------------------------------

int ModuleDriverProc(const char* module, int msg, int device, intptr_t a, intptr_t b, intptr_t c) {
    State& s = S();
    std::unique_lock lock(s.mutex);
    // Logged before the message is handled, so busy and refused calls count too. Tests rely on
    // this to see whether a call was repeated.
    s.calls.push_back(Call{module, msg, device, a, b, c, Payload(msg, a, b, c)});

    switch (msg) {
    case DP_OPEN: {
        // Past the end of the list the last answer is used again.
        const int answer = s.openAnswers[std::min(s.openCalls, s.openAnswers.size() - 1)];
        ++s.openCalls;
        if (answer == 1 && !s.cameras.empty()) {
            const int n = device == 0 ? 1 : device;
            // The size is checked first because Cam would otherwise add a camera for a number
            // beyond the set.
            if (n >= 1 && static_cast<size_t>(n) <= s.cameras.size()) Cam(n).open = true;
        }
        return answer;
    }
    case DP_GET_DEVICE_COUNT:
        return s.deviceCount;
    case DP_STORE_CONTEXT:
    case DP_ABORT:
        return 1;
    default:
        break;
    }

    // Every other message needs a camera: device 0 is the first.
    const int number = device == 0 ? 1 : device;
    if (number < 1 || number > s.deviceCount || static_cast<size_t>(number) > s.cameras.size()) {
        return DP_RESULT_BUSY;
    }
    CameraState& cam = Cam(number);
    // Closing is handled before the busy windows, so a busy camera can still be closed.
    if (msg == DP_CLOSE) {
        cam.open = false;
        return 1;
    }

    uint32_t step = 0;
    auto busy = cam.busy.find(msg);
    // A window on the whole message comes before one on the single property. BusyNow fills step,
    // which BusyAnswer then uses.
    if (busy != cam.busy.end() && BusyNow(busy->second, step)) {
        lock.unlock();
        return BusyAnswer(step);
    }
    if (msg == DP_GET_PROPERTY || msg == DP_SET_PROPERTY) {
        auto p = cam.properties.find(static_cast<int>(a));
        if (p != cam.properties.end() && BusyNow(p->second.busy, step)) {
            lock.unlock();
            return BusyAnswer(step);
        }
        if (p != cam.properties.end() && p->second.takesMs != 0) {
            // Copied while the lock is held, because p may no longer be valid once another thread
            // can change the state.
            const uint32_t takesMs = p->second.takesMs;
            lock.unlock();
            kdx::Clock& clock = kdx::Clock::Instance();
            if (clock.IsVirtual()) clock.AdvanceMs(takesMs);
            else clock.SleepMs(takesMs);
            lock.lock();
            // The camera is looked up again because the set may have been replaced or grown while
            // the lock was released, which would leave cam pointing to old memory.
            return Serve(Cam(number), msg, a, b, c);
        }
    }
    return Serve(cam, msg, a, b, c);
}

void ModuleLoaded(const char* module) {
    Lock lock(S().mutex);
    // Counted per module name and cleared by Reset, so the counts cover what happened since then.
    ++S().hooks[module].loads;
}

void ModuleUnloaded(const char* module) {
    Lock lock(S().mutex);
    ++S().hooks[module].unloads;
}

}  // namespace scripted
