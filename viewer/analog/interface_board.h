// Up to sixteen Interface Corporation A/D boards used together (the first
// the master of synchronised sampling), driven through the maker's fbiad
// library, which the board loads at run time and binds by name. One board
// at a time is selected; the base members describe the selected board.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "viewer/analog/analog_board.h"
#include "viewer/analog/fbiad_functions.h"
#include "viewer/analog/runtime_library.h"

inline constexpr int kInterfaceMaxBoards = 16;

struct FbiadLibrary {
#define KDX_FBIAD_POINTER(name, signature) std::add_pointer_t<signature> name = nullptr;
    KDX_FBIAD_FUNCTIONS(KDX_FBIAD_POINTER)
#undef KDX_FBIAD_POINTER
    RuntimeLibrary library{"fbiad.dll"};
    void Resolve();
    void Unload();
};

class CKDXInterfaceBoard;

// What the setup dialog chose on OK, per board.
struct InterfaceSetupResult {
    std::array<FbiadSamplingConfig, kInterfaceMaxBoards> configs{};
    std::array<FbiadDeviceInfo, kInterfaceMaxBoards> devices{};
    int32_t externalFrequency = 0;
};
using InterfaceSetupDialog = std::function<bool(CKDXInterfaceBoard& board, InterfaceSetupResult& result)>;

class CKDXInterfaceBoard : public CKDXAnalogBoard {
public:
    explicit CKDXInterfaceBoard(AnalogBoardHost& host, InterfaceSetupDialog setupDialog = {});
    ~CKDXInterfaceBoard() override;

    BOOL Open(const std::vector<std::string>& deviceNames) override;
    void Close() override;
    BOOL Setup() override;
    void PrepareSampling() override;
    void StartSampling() override;
    void StopSampling() override;
    int GetSamplingStatus() override;
    BOOL ReadSamplingData(const float** data, int* samples) override;
    AnalogHeldSamples HeldSamples(int board) override;
    int GetChannelNumber(int index) override;
    void SelectBoard(int board) override;

    // Has the library call InterfaceSamplingCallback when sampling ends.
    void RegisterEndCallback();
    static void InterfaceSamplingCallback(uint32_t user);

    FbiadLibrary& Library() { return library_; }
    FbiadHandle Handle(int board) const;
    const FbiadSamplingConfig& SamplingConfig() const { return samplingConfig_; }
    float Upper(int c) const { return upper_[static_cast<size_t>(c)]; }
    float Lower(int c) const { return lower_[static_cast<size_t>(c)]; }

private:
    // One board's samples per partition.
    struct BoardSet {
        AnalogSampleRecord record{};
        std::vector<AnalogPartitionData> partitions;
    };

    bool SoftwareStart() const { return samplingConfig_.startTrigger == 1; }
    void SyncStart();
    void CloseHandles();

    FbiadLibrary library_;
    InterfaceSetupDialog setupDialog_;
    std::array<FbiadHandle, kInterfaceMaxBoards> handles_{};
    int opened_ = 0;
    FbiadSamplingConfig samplingConfig_{};
    // Each board's own device information (model, id, converter resolution).
    std::array<FbiadDeviceInfo, kInterfaceMaxBoards> deviceInfos_{};
    std::array<float, kAnalogMaxChannels> upper_{};
    std::array<float, kAnalogMaxChannels> lower_{};
    float fullScale_ = 65536.0f;
    std::array<BoardSet, kInterfaceMaxBoards> boards_;
};
