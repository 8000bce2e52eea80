// The camera side of the 12-byte camera command protocol: a simulated
// high-speed camera head that takes one command at a time and answers it the
// way the camera firmware does. It knows no transport; the IEEE 1394,
// optical-link, Ethernet and Gigabit-Ethernet simulators carry its commands
// and replies over their own wires.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "simulated/camera_head/recording_run.h"

namespace kdx::sim {

// One command or reply as the camera sees it: a 16-bit code and two 32-bit
// arguments.
struct HeadCommand {
    uint16_t code = 0;
    uint32_t a = 0;
    uint32_t b = 0;
    bool operator==(const HeadCommand&) const = default;
};

// The reply code the camera gives a command code: code + 48 for the read
// codes 0-96 and 100-111, 177 for 97-99 and every code from 112 on.
uint16_t HeadReplyCode(uint16_t code);

// What the camera is, as the hardware file describes it.
struct HeadIdentity {
    uint32_t rawKind = 20;         // answered by command 16 in a
    uint32_t firmware = 215;       // answered by command 17 in b
    uint8_t sensorVariant = 0;     // command 16 b bits 24-31
    uint8_t partitionFlag = 0;     // bits 16-23
    uint8_t monitorStandard = 0;   // bits 8-15
    bool colorSensor = true;       // bits 0-7
    uint32_t width = 1024;
    uint32_t height = 1024;
    uint32_t memoryFrames = 2048;  // command 44
    uint32_t cameraId = 1;         // command 43
    uint32_t headInfo = 1;         // command 58
    uint32_t startupValue = 0x5A;  // command 54
    // Each live frame takes the number of live frames sent before it as its
    // seed, so the live picture moves (a demo's eye sees it live); off, the
    // live picture always has seed 0.
    bool movingLive = false;
};

// The side of the square sensor of a camera that reports `rawKind`: 512
// pixels for the small-sensor heads of model line 2 (raw kinds 22, 23, 28,
// 29 and the heads 47 and 48), 1024 for every other kind. A camera given
// without a size has its whole sensor.
uint32_t FullSensorSide(uint32_t rawKind);

// Camera state: the top byte of the command-18 state word.
enum class HeadState : uint8_t {
    Live = 0,
    RecordReady = 1,
    EndlessRecording = 2,
    Recording = 3,
    Playback = 4,
};

class CameraHead {
public:
    explicit CameraHead(const HeadIdentity& identity = {});

    const HeadIdentity& Identity() const { return identity_; }

    // --- the protocol ---

    // False while the camera is busy: the transport leaves the command
    // waiting (on the 1394 bus the go flag stays set) and asks again later.
    bool AcceptsCommands() const;
    // Executes a command the transport has taken. No value means the camera
    // sends no reply (a fault injected below). A command the camera refuses
    // (a partition outside 1 .. the partitions its memory is divided into,
    // say) is answered with a reply code the host's check rejects.
    std::optional<HeadCommand> Execute(const HeadCommand& command);

    // --- fault injection ---

    // Takes no command until the process clock has advanced by ms.
    void SetBusyFor(uint32_t ms);
    // Stays busy until cleared.
    void SetBusy(bool busy);
    // The next `count` commands are taken but never answered.
    void DropReplies(int count);
    // The next `count` commands are answered with a wrong reply code.
    void CorruptReplyCodes(int count);
    // The next `count` replies carry this code instead of the proper one.
    void ForceReplyCode(uint16_t code, int count);
    // Commands of this code are answered with a wrong reply code, `count`
    // times (a negative count: always), after the first `skip` of them were
    // answered properly.
    void RejectCode(uint16_t code, int count = -1, int skip = 0);

    // --- observation and set-up, for tests ---

    std::vector<HeadCommand> Log() const;
    void ClearLog();
    // The state at the present time of the process clock: a recording that
    // has run to its end is back in live.
    HeadState State() const;
    // Puts the camera into a state at once; a recording that runs stops.
    void SetState(HeadState state);
    // The recording that runs or ran last (frames written, triggers taken).
    RecordingRun Recording() const;
    // The stored value pair of a read code (what the camera answers for it).
    std::pair<uint32_t, uint32_t> Value(uint16_t readCode) const;
    void SetValue(uint16_t readCode, uint32_t a, uint32_t b);
    // The seed of the next live frame: 0, or with a moving live picture the
    // count of live frames sent so far (the count then advances).
    uint32_t TakeLiveSeed() const;
    uint32_t ChannelGain(uint32_t channel) const;  // channel 1 .. 64
    void SetChannelGain(uint32_t channel, uint32_t gain);
    uint32_t StartupValue() const;
    uint32_t PlaybackType() const;
    // The white balance (R << 16 | G << 8 | B) the camera finds when asked
    // to measure a user balance.
    void SetMeasuredBalance(uint32_t balance);
    // The calibration maps the camera keeps (command 185 makes one ready
    // for reading): map 0 the dark levels, map 1 a quarter of the reference
    // gains, 1024 x 1024 values of 10 bits, bit 9 marking a defective pixel.
    // Map 0 starts at 0 everywhere, map 1 at 128 (unity gain).
    static constexpr uint32_t kCalibrationSide = 1024;
    void SetCalibrationValue(uint32_t map, uint32_t x, uint32_t y, uint16_t value);
    std::vector<uint16_t> CalibrationMap(uint32_t map) const;
    // The colour matrix row the camera answers command 74 with (a: two
    // coefficients, high half first; b: the third in the low half).
    void SetColorMatrixRow(uint32_t row, uint32_t a, uint32_t b);
    // Auto-exposure words 0-3 (area first and second, parameters first and
    // second), as command 97 writes them and command 75 reads them.
    uint32_t AeValue(uint32_t index) const;
    // Variable-resolution entry n (1 .. 20), field 0 .. 4: rate, frame period
    // and exposure in 63 MHz clocks, size (w << 16 | h), position. Command
    // 70 reads an entry, 132 writes a field, 131 deletes an entry and, on
    // raw kinds 33/34/37/38, 130 records with an entry (mode state 1 in
    // command 69, the entry's size in command 19); 130 with 0 leaves the
    // variable mode.
    uint32_t VariableEntry(uint32_t n, uint32_t field) const;
    void SetVariableEntry(uint32_t n, uint32_t field, uint32_t value);
    // Event marker n (1 .. 10) as command 36 with a = n answers it: the
    // frame word in a, the event word (event block in bits 20-23) in b. A
    // marker never set answers 0, 0.
    static constexpr uint32_t kEventMarkers = 10;
    void SetEventMarker(uint32_t n, uint32_t frameWord, uint32_t eventWord);

private:
    HeadCommand Answer(const HeadCommand& command);
    uint32_t StateWord() const;
    // Brings a running recording up to the present time (mutex held): the
    // state follows its phase, and a recording that has ended leaves the
    // camera live.
    void UpdateRecordingLocked() const;
    // Sets the state from the recording's phase at the present time.
    void FollowRecordingLocked() const;
    // The recording the trigger mode, record rate, memory and random-trigger
    // settings ask for (mutex held).
    RecordingPlan PlanLocked() const;
    // Command 161: starts a recording, or is the trigger of one that runs.
    void RecordCommandLocked();
    // Leaves a state: a recording that runs stops there (mutex held).
    void StopRecordingLocked();
    // Partitions the memory is divided into (at least 1); mutex held.
    uint32_t PartitionCount() const;
    bool IsVariableModeKind() const;

    HeadIdentity identity_;
    mutable std::mutex mutex_;
    mutable std::atomic<uint32_t> liveFrames_{0};
    // The recording moves with the clock; a state read brings it up to date.
    mutable HeadState state_ = HeadState::Live;
    mutable RecordingRun recording_;
    uint32_t stateByte2_ = 0;
    uint32_t stateByte1_ = 0;
    uint32_t playbackType_ = 0;
    uint32_t startupValue_;
    bool busy_ = false;
    uint64_t busyUntilMs_ = 0;
    int dropReplies_ = 0;
    int corruptReplies_ = 0;
    int forcedReplies_ = 0;
    uint16_t forcedCode_ = 0;
    std::map<uint16_t, int> rejected_;
    std::map<uint16_t, int> rejectSkip_;
    std::map<uint16_t, std::pair<uint32_t, uint32_t>> values_;
    std::vector<uint32_t> channelGains_;
    std::vector<HeadCommand> log_;
    uint32_t measuredBalance_ = 20u << 16 | 16u << 8 | 12u;
    std::vector<uint16_t> calibration_[2];  // made when first set
    std::pair<uint32_t, uint32_t> colorMatrix_[3] = {{256u << 16, 0}, {256, 0}, {0, 256}};
    uint32_t aeValues_[4] = {};
    // Variable-resolution entries 1 .. 20 of the variable-mode cameras: rate,
    // period, size, position and exposure (index 0 unused).
    static constexpr uint32_t kVariableEntries = 20;
    uint32_t variableEntries_[kVariableEntries + 1][5] = {};
    // Event markers 1 .. 10 (index 0 unused): frame word, event word.
    std::pair<uint32_t, uint32_t> eventMarkers_[kEventMarkers + 1] = {};
};

}  // namespace kdx::sim
