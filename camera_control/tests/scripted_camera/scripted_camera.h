// A scripted camera behind a real device driver module. The module files
// (Qlox1394.so, QloxOpt.so, QloxEth.so ... one per module name, all serving
// the same cameras) live in ModuleFolder(), a test-only folder; their
// DriverProc answers from the state a test sets up here: a property store,
// value lists, per-message and per-property answers (a value, -2
// unsupported, or busy for a while), the camera-mode state machine (live,
// record ready, endless, recording, playback) and frame data with the frame
// number in it. Every DriverProc call is logged with its arguments.
//
// The state lives in the library kdx_scripted_camera, so it is set up before
// a CCameraControl loads the module and outlives the module being unloaded.
//
// Using it from a test program's CMake (an extra.cmake beside the tests):
//     target_link_libraries(${KDX_TEST_TARGET} PRIVATE kdx_scripted_camera)
//     add_dependencies(${KDX_TEST_TARGET} scripted_camera_modules)
// and in the test:
//     scripted::Session session;          // module path, virtual time, Reset()
//     scripted::Camera(1).Property(CP_RECORD_RATE, 500);
//     CCameraControl camera(1);           // binds the scripted Qlox1394
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace scripted {

// ---- Session ---------------------------------------------------------------

// Folder of the scripted module files.
std::string ModuleFolder();

// Back to the default camera set (Defaults below) with `cameraCount`
// cameras, an empty log and zero hook counts.
void Reset(int cameraCount = 1);

// For the length of a test: the module search limited to ModuleFolder(),
// virtual time on (from 1000 ms), Reset(cameraCount). The destructor turns
// virtual time off and restores the module path.
class Session {
public:
    explicit Session(int cameraCount = 1);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

private:
    std::string oldPath_;
    std::string oldOnly_;
    bool hadPath_ = false;
    bool hadOnly_ = false;
};

// Module-wide answers (before any camera check).
void SetDeviceCount(int count);             // DP_GET_DEVICE_COUNT; default = camera count
void SetOpenAnswers(std::vector<int> answers);  // successive DP_OPEN answers, the last repeats

// ---- Call log ----------------------------------------------------------------

struct Call {
    std::string module;  // module file name without extension
    int msg;
    int device;
    intptr_t a;
    intptr_t b;
    intptr_t c;
    // Input buffers copied while the call ran: the entries of
    // DP_SET_PARTITION_BLOCK_LIST, the 15 words of DP_SET_LUT_PARAM's block,
    // the 10 values of DP_SET_II_POWER_SAFETY (factors, rate, area switch,
    // area left, top, right, bottom),
    // the header word and addresses of DP_SET_LINK_CONFIG.
    std::vector<int32_t> payload;
};
std::vector<Call> Calls();
// Only the calls of one message (and, for DP_GET_PROPERTY / DP_SET_PROPERTY,
// of one property id when id >= -1 is given).
std::vector<Call> CallsOf(int msg, int propertyId = -1000);
void ClearCalls();

int Loads(const std::string& module);
int Unloads(const std::string& module);

// ---- Frame data ----------------------------------------------------------------

// The 8-bit frame pattern: bytes 0-3 the device frame number (little
// endian), byte 4 the transfer kind (b: 0 processed, 1 raw Bayer), then byte
// i = (i + frame) & 0xFF.
uint8_t FrameByte(int deviceFrame, int kind, size_t i);
// The 16-bit pattern: words 0 and 1 the low and high half of the frame
// number, word 2 the kind, then word i = (i + frame) & 0x3FF, shifted left
// by 6 as the modules deliver 10-bit data.
uint16_t FrameWord(int deviceFrame, int kind, size_t i);
// The frame-data record of DP_TRANSFER_TRVA / DP_TRANSFER_IRIG by default:
// 400 bytes per frame (`count` frames when b asks for a block), each record's
// first four bytes its device frame number, the rest zero.
std::vector<uint8_t> DefaultFrameData(int msg, int deviceFrame, int count);

// ---- One camera -------------------------------------------------------------------

// Camera-mode state machine, as CP_CAMERA_MODE reads (set values in
// driver_proc.h, CameraModeValue):
//   set 0: not live, playback stopped      set 1: live
//   set 2: record ready                    set 4: from record ready -> endless
//     (8) when EndlessRecordReady is on, else recording (4); from endless ->
//     recording (4); a recording lasts RecordFrames frames at the record rate
//     of virtual time (0 = until FinishRecording), then the camera is not
//     live (0) with the recording in memory
//   set 0x100-0x400: playback (reads 0), 0x500 pause, 0x600 / 0x700 step
//     the current frame (CP_CURRENT_FRAME, device numbers 1..MaxFrame,
//     wrapping), 0x800 current frame = 1 (the trigger frame)
class Camera {
public:
    explicit Camera(int number = 1);  // 1-based; device 0 also means camera 1

    // Property store. Get answers the stored value; set stores b (and, for an
    // indexed property, under the index in c; get then reads the index from
    // b). A property never stored answers -2 to get and set.
    Camera& Property(int id, int value);
    Camera& IndexedProperty(int id, int index, int value);  // e.g. CP_EXTERNAL_IN_MODE
    int PropertyValue(int id, int index = -1) const;
    bool HasProperty(int id) const;
    Camera& Unsupported(int id);                 // -2 to get and set
    Camera& ReadOnly(int id);                    // set answers -2, value kept
    Camera& GetAnswer(int id, int answer);       // get answers this instead of the value
    Camera& SetAnswer(int id, int answer);       // set answers this (value still stored unless -1/-2)
    Camera& PropertyBusy(int id, uint32_t ms, uint32_t stepMs = 50);  // busy from its next call
    // Every get and set of the property answers only after `ms` of the
    // process clock (virtual time moved on, else real time slept), as a
    // call that waited for a board a frame read held.
    Camera& PropertyTakes(int id, uint32_t ms);

    // Messages other than the properties.
    Camera& List(int msg, std::vector<int> entries);  // lists 6, 7, 8, 11, 16, 17, 18, 32, 44, 57
    // ... and DP_GET_RAND_CENTER_MANUAL_FRAMES: entry j - 1 is the frame
    // count of random segment j (0 past the list).
    Camera& Outputs(int msg, std::vector<int> values);  // ints written through the pointer args
    // Bytes copied into the buffer a message's argument `arg` (0 = a, 1 = b,
    // 2 = c) points to, e.g. DP_GET_LUT's table or DP_GET_LUT_PARAM's block;
    // the message then answers 1 unless Answer says otherwise.
    Camera& Fill(int msg, int arg, std::vector<uint8_t> bytes);
    Camera& Answer(int msg, int answer);          // answer of a message (lists: instead of the count)
    Camera& MessageBusy(int msg, uint32_t ms, uint32_t stepMs = 50);
    Camera& DeviceName(const std::string& name);
    Camera& HeadName(int head, const std::string& name);
    Camera& FrameData(std::function<std::vector<uint8_t>(int msg, int deviceFrame, int count)> make);
    Camera& BytesPerPixel(int bytes);             // 8-bit transfers: 1 mono (default), 3 colour

    // State machine.
    Camera& Mode(int value);                      // the raw value CP_CAMERA_MODE reads
    int Mode() const;
    Camera& EndlessRecordReady(bool on);
    Camera& RecordFrames(int frames);
    Camera& FinishRecording();
    bool Playing() const;
    int PlayType() const;                         // last playback value 0x100-0x400
    bool IsOpen() const;                          // DP_OPEN came and no DP_CLOSE since

private:
    int number_;
};

// Defaults of every camera after Reset: kind 21 (CP_DEVICE_TYPE), version
// 215, monochrome, "Scripted Camera", live (mode 1), 64 x 32 pixels, record
// rate 1000, shutter 1000, 100 frames of memory, current frame 1, trigger
// Start, session 1, gain 1, gamma 1, colour temperature 0, and these lists:
// record rates 60 125 250 500 1000 2000; shutter 60 125 250 500 1000 2000;
// resolutions 64x32 32x16; trigger modes Start Center End Manual Random(1,2,4)
// RandomManual; gains 1 2 4; gammas 1 2. Other properties are unsupported
// until a test stores them.

}  // namespace scripted
