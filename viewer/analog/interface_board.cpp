// The Interface boards: open every named board, set them up, sample them
// together alongside a recording and read each board's samples per camera
// memory partition, converted to volts by each channel's input range.
#include "viewer/analog/interface_board.h"

#include <algorithm>
#include <cstdio>
#include <new>

#include "platform/ui_services.h"
#include "viewer/analog/analog_board_flags.h"

namespace {

// The most sample values one partition's buffer takes (256 MiB of floats).
constexpr int64_t kMaxBufferValues = int64_t{1} << 26;

void Warn(const char* text) { MessageBox(0, text, "KDX", MB_OK | MB_ICONEXCLAMATION); }

// Lower and upper end of an input range code; false for unknown codes.
bool RangeOf(uint32_t code, float& lower, float& upper) {
    // The codes below 0x10000 start at 0 V, the larger ones are symmetric about 0 V. An unknown
    // code leaves both ends as the caller had them.
    switch (code) {
        case 1: lower = 0.0f, upper = 1.0f; return true;
        case 2: lower = 0.0f, upper = 2.5f; return true;
        case 4: lower = 0.0f, upper = 5.0f; return true;
        case 0x10000: lower = -1.0f, upper = 1.0f; return true;
        case 0x20000: lower = -2.5f, upper = 2.5f; return true;
        case 0x40000: lower = -5.0f, upper = 5.0f; return true;
        default: return false;
    }
}

}  // namespace

// The macro looks each function up by its own spelling, so an entry's name in the function list
// must match the library's export. Open tests the pointers for null afterwards.
void FbiadLibrary::Resolve() {
#define KDX_FBIAD_RESOLVE(name, signature) name = library.Function<std::add_pointer_t<signature>>(#name);
    KDX_FBIAD_FUNCTIONS(KDX_FBIAD_RESOLVE)
#undef KDX_FBIAD_RESOLVE
}

// The pointers are cleared before the library goes, so none is left pointing into unloaded code;
// CloseHandles tests AdClose for this reason.
void FbiadLibrary::Unload() {
#define KDX_FBIAD_CLEAR(name, signature) name = nullptr;
    KDX_FBIAD_FUNCTIONS(KDX_FBIAD_CLEAR)
#undef KDX_FBIAD_CLEAR
    library.Unload();
}

CKDXInterfaceBoard::CKDXInterfaceBoard(AnalogBoardHost& host, InterfaceSetupDialog setupDialog)
    : CKDXAnalogBoard(host), setupDialog_(std::move(setupDialog)) {
    // Board 0's partitions are the base members; the others wait here.
    AllocatePartitions();
    for (int b = 1; b < kInterfaceMaxBoards; ++b)
        boards_[static_cast<size_t>(b)].partitions.assign(kAnalogMaxPartitions, AnalogPartitionData{});
    // The two flags live outside the object, where the static end callback can reach them, so a
    // new board object has to reset them itself.
    InterfaceStartedFlag.store(0);
    InterfaceEndedFlag.store(0);
}

CKDXInterfaceBoard::~CKDXInterfaceBoard() { Close(); }

FbiadHandle CKDXInterfaceBoard::Handle(int board) const {
    return board >= 0 && board < kInterfaceMaxBoards ? handles_[static_cast<size_t>(board)] : 0;
}

// Parks the selected board's record and partitions in its own set and brings in those of board n.
// Going from 0 to 2, the first swap leaves an empty vector in partitions_ and the second hands it
// to set 2, so the selected board's set holds just a placeholder. Swapping copies no samples, and
// pointers into the buffers stay good. The sampling configuration and range tables are not
// switched.
void CKDXInterfaceBoard::SelectBoard(int n) {
    // Until opened_ is set, selecting the current board runs through: both references then name
    // one set and the two swaps cancel out.
    if (n < 0 || n >= kInterfaceMaxBoards || (n == currentBoard_ && opened_)) return;
    BoardSet& from = boards_[static_cast<size_t>(currentBoard_)];
    BoardSet& to = boards_[static_cast<size_t>(n)];
    from.record = current_;
    std::swap(partitions_, from.partitions);
    std::swap(partitions_, to.partitions);
    current_ = to.record;
    currentBoard_ = n;
}

// The selected board must be answered from the base members, because its own set holds the empty
// placeholder left by SelectBoard.
AnalogHeldSamples CKDXInterfaceBoard::HeldSamples(int board) {
    if (board == currentBoard_) return CKDXAnalogBoard::HeldSamples(board);
    // Another board's partitions wait in its own set.
    if (board < 0 || board >= kInterfaceMaxBoards) return AnalogHeldSamples{nullptr, 0, samplesGeneration_};
    return HeldIn(boards_[static_cast<size_t>(board)].partitions);
}

BOOL CKDXInterfaceBoard::Open(const std::vector<std::string>& deviceNames) {
    if (!library_.library.Load()) {
        Warn("Failed to load DLL");
        return FALSE;
    }
    library_.Resolve();
    // Every function is called through its pointer: a library that lacks
    // one is refused here rather than failing later.
    bool complete = true;
#define KDX_FBIAD_PRESENT(name, signature) complete = complete && library_.name != nullptr;
    KDX_FBIAD_FUNCTIONS(KDX_FBIAD_PRESENT)
#undef KDX_FBIAD_PRESENT
    if (!complete) {
        Warn("Failed to load Library address");
        return FALSE;
    }
    SelectBoard(0);
    boardCount_ = 0;
    // Names beyond the sixteenth are ignored.
    const size_t names = std::min(deviceNames.size(), static_cast<size_t>(kInterfaceMaxBoards));
    for (size_t i = 0; i < names; ++i) {
        const FbiadHandle h = library_.AdOpen(deviceNames[i].c_str());
        if (h == kFbiadInvalidHandle || h == 0) {
            Warn("Failed to open the specified device\nPlease check Device Name or that the device has installed.");
            Close();
            return FALSE;
        }
        handles_[i] = h;
        ++boardCount_;
    }
    // current_ belongs to the selected board, so each board is selected before its maker, model
    // and id are filled in. words[0] of 1234 gives the model "PCI-1234".
    for (int b = 0; b < boardCount_; ++b) {
        SelectBoard(b);
        FbiadDeviceInfo& info = deviceInfos_[static_cast<size_t>(b)];
        if (library_.AdGetDeviceInfo(handles_[static_cast<size_t>(b)], &info) != 0) {
            library_.AdClose(handles_[static_cast<size_t>(b)]);
            // Zeroed so that CloseHandles, run by Close below, does not close the same handle
            // twice.
            handles_[static_cast<size_t>(b)] = 0;
            Warn("Failed to get the device spec");
            Close();
            return FALSE;
        }
        std::snprintf(current_.maker, sizeof current_.maker, "Interface");
        std::snprintf(current_.model, sizeof current_.model, "PCI-%u", info.words[0]);
        current_.boardId = static_cast<int32_t>(info.words[1]);
    }
    SelectBoard(0);
    LoadSettings(GRAPH_SOURCE_INTERFACE_BOARD);
    opened_ = 1;
    return TRUE;
}

// Zeroing each handle lets this run again without effect, as when the destructor follows an
// explicit Close.
void CKDXInterfaceBoard::CloseHandles() {
    for (FbiadHandle& h : handles_) {
        if (h && library_.AdClose) library_.AdClose(h);
        h = 0;
    }
}

void CKDXInterfaceBoard::Close() {
    CloseHandles();
    boardCount_ = 0;
    partitions_.assign(kAnalogMaxPartitions, AnalogPartitionData{});
    // The selected board's set is left out: its samples were in partitions_, emptied just above.
    for (int b = 0; b < kInterfaceMaxBoards; ++b)
        if (b != currentBoard_) boards_[static_cast<size_t>(b)].partitions.assign(kAnalogMaxPartitions, AnalogPartitionData{});
    SamplesChanged();
    AnalogBoardSettings settings = host_.GetAnalogBoardSettings();
    if (settings.SetUp) {
        // Clearing the mark and handing it to the host comes before SaveSettings, so the saved
        // settings no longer say set up. A later Close that finds the mark clear skips this block.
        settings.SetUp = 0;
        host_.SetAnalogBoardSettings(settings);
        SaveSettings(GRAPH_SOURCE_INTERFACE_BOARD);
        library_.Unload();
        opened_ = 0;
    }
}

BOOL CKDXInterfaceBoard::Setup() {
    if (!handles_[0]) return FALSE;
    InterfaceSetupResult result;
    if (!setupDialog_ || !setupDialog_(*this, result)) return FALSE;
    // Copies the dialog's choice into each board's record. The last board stays selected
    // afterwards and its configuration stays in samplingConfig_, which is what SoftwareStart looks
    // at; the dialog gives the boards the same start trigger.
    for (int b = 0; b < boardCount_; ++b) {
        SelectBoard(b);
        samplingConfig_ = result.configs[static_cast<size_t>(b)];
        float rate = samplingConfig_.frequency;
        // Frequency 0 means an external clock, whose rate the user entered. 20 MHz is kept as 10
        // MHz with doubleRate 2 and is turned back into 20 MHz here.
        if (rate == 0.0f) rate = static_cast<float>(result.externalFrequency);
        if (rate == 10000000.0f && samplingConfig_.doubleRate == 2) rate = 20000000.0f;
        current_.rate = rate;
        current_.samples = static_cast<int32_t>(samplingConfig_.samples);
        current_.boardId = static_cast<int32_t>(result.devices[static_cast<size_t>(b)].words[1]);
        current_.channels = static_cast<int32_t>(std::min<uint32_t>(samplingConfig_.channelCount, kAnalogMaxChannels));
        for (int c = 0; c < current_.channels; ++c)
            current_.channelNumbers[c] = static_cast<int32_t>(samplingConfig_.channels[c].channel);
    }
    return TRUE;
}

// Board 0, the master, is started last, so that the others are already waiting when it begins.
void CKDXInterfaceBoard::SyncStart() {
    for (int b = 1; b < boardCount_; ++b) library_.AdSyncSampling(handles_[static_cast<size_t>(b)], 2);
    library_.AdSyncSampling(handles_[0], 1);
}

// With a software start the boards just get their buffers here and StartSampling starts them
// later; with another trigger they are started now and wait for it. The partition is noted first
// because GetSamplingStatus clears that partition's read flag.
void CKDXInterfaceBoard::PrepareSampling() {
    if (!handles_[0]) return;
    currentPartition_ = GetCurrentPartition();
    if (SoftwareStart()) {
        // Every board gets its buffer before the record command starts them.
        for (int b = boardCount_ - 1; b >= 0; --b) library_.AdAllocateSamplingBuffer(handles_[static_cast<size_t>(b)]);
        return;
    }
    if (boardCount_ == 1) library_.AdStartSampling(handles_[0], 2);
    else SyncStart();
    InterfaceStartedFlag.store(1);
    GetSamplingStatus();
}

// Does nothing for other triggers, since PrepareSampling has started those boards already.
void CKDXInterfaceBoard::StartSampling() {
    if (!handles_[0] || !SoftwareStart()) return;
    if (boardCount_ == 1) library_.AdStartSampling(handles_[0], 2);
    else SyncStart();
    InterfaceStartedFlag.store(1);
    GetSamplingStatus();
}

void CKDXInterfaceBoard::StopSampling() {
    if (!handles_[0]) return;
    library_.AdStopSampling(handles_[0]);
    InterfaceStartedFlag.store(0);
    InterfaceEndedFlag.store(0);
    // Called for its effect: each board's samples are fetched into its current partition, and the
    // returned pointer is not needed.
    for (int b = 0; b < boardCount_; ++b) {
        SelectBoard(b);
        const float* data = nullptr;
        int samples = 0;
        ReadSamplingData(&data, &samples);
    }
}

int CKDXInterfaceBoard::GetSamplingStatus() {
    if (!handles_[0]) return -1;
    // All ones becomes -1 in the return value if no call fills the status in. With several boards
    // the result is the last board's status.
    uint32_t status = 0xFFFFFFFFu;
    for (int b = 0; b < boardCount_; ++b) {
        if (boardCount_ > 1) SelectBoard(b);
        uint32_t count = 0, available = 0;
        library_.AdGetStatus(handles_[static_cast<size_t>(b)], &status, &count, &available);
        // While a board samples, or once a started run has ended, the partition's old samples are
        // out of date; a clear flag makes ReadSamplingData fetch them anew.
        if (status == kFbiadStatusSampling || (InterfaceStartedFlag.load() && InterfaceEndedFlag.load()))
            if (AnalogPartitionData* p = Partition(currentPartition_)) p->readFlag = 0;
    }
    return static_cast<int>(status);
}

// Fetches and converts the samples once per run, then serves them from the partition until its
// read flag is cleared. The partition keeps ownership of the buffer. On FALSE the two outputs are
// not written.
BOOL CKDXInterfaceBoard::ReadSamplingData(const float** data, int* samples) {
    const FbiadHandle h = Handle(currentBoard_);
    if (!h) return FALSE;
    AnalogPartitionData* p = Partition(GetCurrentPartition());
    if (!p) return FALSE;
    if (!p->readFlag) {
        library_.AdBmGetSamplingConfig(h, &samplingConfig_);
        // The board's counts lay out the buffer: at most 32 channels (the
        // range and channel tables), a converter of 1-24 bits.
        const uint32_t channels = samplingConfig_.channelCount;
        const uint32_t bits = deviceInfos_[static_cast<size_t>(currentBoard_)].words[5];
        if (channels < 1 || channels > kAnalogMaxChannels || bits < 1 || bits > 24) return FALSE;
        // The number of converter steps: 12 bits give 4096, 16 bits give 65536.
        fullScale_ = static_cast<float>(uint32_t{1} << bits);
        for (uint32_t c = 0; c < channels; ++c) RangeOf(samplingConfig_.channels[c].range, lower_[c], upper_[c]);
        const uint32_t wanted = samplingConfig_.samples;
        // Multiplied in 64 bits so the product cannot wrap. With 32 channels the limit is 2097152
        // samples per channel.
        if (int64_t{wanted} * channels > kMaxBufferValues) return FALSE;
        std::vector<uint16_t> raw;
        try {
            raw.assign(static_cast<size_t>(wanted) * channels, 0);
        } catch (const std::bad_alloc&) {
            return FALSE;
        }
        uint32_t count = wanted;
        if (library_.AdGetSamplingData(h, raw.data(), &count) != 0 || count == 0) return FALSE;
        count = std::min(count, wanted);  // never more than the room given
        // Announced before the resize, which may move or shrink the buffer that others were given.
        SamplesChanged();
        try {
            p->buffer.resize(static_cast<size_t>(count) * channels);
        } catch (const std::bad_alloc&) {
            return FALSE;
        }
        for (size_t i = 0; i < p->buffer.size(); ++i) {
            const size_t c = i % channels;
            // Samples are interleaved by channel, so i % channels picks the range. With 12 bits
            // and -5 to 5 V, raw 2048 gives 10 * 2048 / 4096 - 5 = 0 V.
            p->buffer[i] = (upper_[c] - lower_[c]) * static_cast<float>(raw[i]) / fullScale_ + lower_[c];
        }
        p->sampleCount = static_cast<int>(count);
        p->record = current_;
        p->record.samples = static_cast<int32_t>(count);
        // When the board reports another channel count than Setup recorded, the board's own
        // channel list replaces the recorded one, so that it matches the buffer's layout.
        if (p->record.channels != static_cast<int32_t>(channels)) {
            for (uint32_t c = 0; c < channels; ++c) p->record.channelNumbers[c] = static_cast<int32_t>(samplingConfig_.channels[c].channel);
            p->record.channels = static_cast<int32_t>(channels);
        }
        // Set last, so a read that failed on the way is tried again at the next call.
        p->readFlag = 1;
    }
    *data = p->buffer.data();
    *samples = p->sampleCount;
    return TRUE;
}

int CKDXInterfaceBoard::GetChannelNumber(int index) {
    if (index < 0 || index >= static_cast<int>(std::min<uint32_t>(samplingConfig_.channelCount, 256))) return -1;
    return static_cast<int>(samplingConfig_.channels[index].channel);
}

// Just board 0 gets the callback; its end stands for that of the whole group.
void CKDXInterfaceBoard::RegisterEndCallback() {
    if (handles_[0]) library_.AdSetBoardConfig(handles_[0], nullptr, &CKDXInterfaceBoard::InterfaceSamplingCallback, 3);
}

// Sets a flag and leaves the rest to GetSamplingStatus, which checks it at its next call.
void CKDXInterfaceBoard::InterfaceSamplingCallback(uint32_t) { InterfaceEndedFlag.store(1); }
