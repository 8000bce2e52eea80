// Shading data files read by the modules that keep one: the input is the
// file's bytes, written where each module reads them, and the modules are
// loaded as plug-ins over simulated hardware and driven through DriverProc
// as a user does.
//
// - Qlox1394, over an early camera (kind 21, firmware 100), which reads
//   "QloxRurShadingData_" and its slot number at every open: the camera is
//   closed and opened again, then a live frame is read at 8 and 16 bits.
//   The file fills the dark-level table from its start, as far as it holds
//   whole words (the rest of the table is zero), so the read-out of each
//   pixel of the window, with only the channel gains (unity) and the
//   dark-level subtraction on, is the simulated camera's pattern less the
//   file's word at that sensor position, limited to 0 .. 1023.
// - QloxPciC, over a SigPCI board, which reads
//   "shadingdata_sigpci_<model>_<identity 1>_<identity 2>.gdf" when the
//   shading mode is set to 5: the file is loaded, then a frame is read at 8
//   and 16 bits with the offset subtraction on. A file of a whole table
//   replaces the table with its first 1024 x 1024 little-endian words; a
//   shorter one leaves the table as it was.
//
// The files are a table long: the engine needs -max_len=2097152 to try
// whole ones (its default stops at 1 MiB).
#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "module_fuzz_support.h"
#include "simulated/camera_head/frame_memory.h"
#include "simulated/pci_sig/plugged_sig_board.h"

namespace {

using kdx::fuzz::PluginModule;

constexpr size_t kSensorSide = 1024;
constexpr size_t kTableWords = kSensorSide * kSensorSide;
constexpr size_t kTableBytes = kTableWords * 2;
static_assert(std::endian::native == std::endian::little, "the files hold little-endian words, as tables do here");

// The 1394 camera: a small window, so a frame read is cheap; the window is
// centred on the sensor.
constexpr uint32_t kCameraWidth = 64, kCameraHeight = 32;
constexpr size_t kCameraX0 = (kSensorSide - kCameraWidth) / 2, kCameraY0 = (kSensorSide - kCameraHeight) / 2;
constexpr int kCamera = 1;
// Debug switches of the 1394 camera: gain correction (1), dark-level
// subtraction (2) and the kind's default gains (8); no crosstalk
// correction.
constexpr int kGainAndDarkLevel = 1 | 2 | 8;

// The SigPCI head: a small window of the sensor, and the head's model code
// and identity numbers (BCD, so they print as their hexadecimal digits).
constexpr int32_t kBoardWidth = 128, kBoardHeight = 16;
constexpr int kBoard = 1;
constexpr uint16_t kModelCode = 0x1234, kIdentity1 = 0x0005, kIdentity2 = 0x0067;

uint16_t WordAt(const uint8_t* data, size_t index) {
    return static_cast<uint16_t>(data[2 * index] | data[2 * index + 1] << 8);
}

// The two modules over their hardware, brought up once per process: loading
// opens every camera, far too slow to repeat per input.
class Bench {
public:
    static Bench& Instance() {
        static Bench bench;
        return bench;
    }
    const PluginModule& ieee1394() const { return *ieee1394_; }
    const PluginModule& sig() const { return *sig_; }

private:
    Bench() {
        kdx::fuzz::StartSimulatedMachine();
        kdx::fuzz::InTempFolder inFolder;
        kdx::fuzz::AddIeee1394Camera(21, 100, false, kCameraWidth, kCameraHeight, 4);
        Plug();
        ieee1394_ = std::make_unique<PluginModule>("Qlox1394.dll");
        sig_ = std::make_unique<PluginModule>("QloxPciC.dll");
        KDX_FUZZ_CHECK(sig_->Call(DP_SET_PROPERTY, kBoard, CP_RESOLUTION, kBoardWidth << 16 | kBoardHeight) == 1);
    }

    void Plug() {
        kdx::sim::SigBoardConfig c;
        c.head.modelCode = kModelCode;
        c.head.identity1 = kIdentity1;
        c.head.identity2 = kIdentity2;
        c.identity[0] = 0x100;
        std::string error;
        board_ = kdx::sim::PlugSigBoard(c, error);
        if (!board_) {
            std::fprintf(stderr, "fuzz_shading_files: %s\n", error.c_str());
            std::abort();
        }
    }

    std::shared_ptr<kdx::sim::PluggedSigBoard> board_;
    std::unique_ptr<PluginModule> ieee1394_;
    std::unique_ptr<PluginModule> sig_;
};

// Reads the live frame of a monochrome camera at 8 and 16 bits, each into
// a buffer of exactly its size, allocated on its own.
void ReadFrames(const PluginModule& module, int device, size_t pixels) {
    auto bytes = std::make_unique<uint8_t[]>(pixels);
    KDX_FUZZ_CHECK(module.Call(DP_TRANSFER_FRAME, device, 0, 0, reinterpret_cast<intptr_t>(bytes.get())) == 1);
    auto words = std::make_unique<uint16_t[]>(pixels);
    KDX_FUZZ_CHECK(module.Call(DP_TRANSFER_16BIT_FRAME, device, 0, 0, reinterpret_cast<intptr_t>(words.get())) == 1);
}

void CheckIeee1394(const uint8_t* data, size_t size) {
    const PluginModule& module = Bench::Instance().ieee1394();
    char name[40];
    std::snprintf(name, sizeof name, "QloxRurShadingData_%03d", kCamera);
    kdx::fuzz::WriteFile(name, data, size);
    KDX_FUZZ_CHECK(module.Call(DP_CLOSE, kCamera) == 1);
    KDX_FUZZ_CHECK(module.Call(DP_OPEN, kCamera) == 1);
    ReadFrames(module, kCamera, size_t{kCameraWidth} * kCameraHeight);
    KDX_FUZZ_CHECK(module.Call(DP_SET_PROPERTY, kCamera, CP_DEBUG_FLAGS, kGainAndDarkLevel) == 1);
    ReadFrames(module, kCamera, size_t{kCameraWidth} * kCameraHeight);
    const size_t words = std::min(size / 2, kTableWords);
    for (uint32_t y = 0; y < kCameraHeight; ++y)
        for (uint32_t x = 0; x < kCameraWidth; ++x) {
            const size_t at = (kCameraY0 + y) * kSensorSide + kCameraX0 + x;
            const int32_t dark = at < words ? WordAt(data, at) : 0;
            const int32_t expected = std::clamp<int32_t>(kdx::sim::FramePatternPixel(x, y, 0) - dark, 0, 1023);
            KDX_FUZZ_CHECK(module.Call(DP_PIXEL_ACCESS, kCamera, 0, x, y) == expected);
        }
}

void CheckSig(const uint8_t* data, size_t size) {
    const PluginModule& module = Bench::Instance().sig();
    // The table before the load (what a short file leaves) and after it;
    // kept from one input to the next, as they are large.
    static std::vector<uint16_t> before(kTableWords), table(kTableWords);
    KDX_FUZZ_CHECK(module.Call(DP_GET_SHADING_PARAM, kBoard, reinterpret_cast<intptr_t>(before.data())) == 1);
    char name[64];
    std::snprintf(name, sizeof name, "shadingdata_sigpci_%04x_%04x_%04x.gdf", kModelCode, kIdentity1, kIdentity2);
    kdx::fuzz::WriteFile(name, data, size);
    KDX_FUZZ_CHECK(module.Call(DP_SET_PROPERTY, kBoard, CP_SHADING_MODE, 5) == 1);
    KDX_FUZZ_CHECK(module.Call(DP_GET_PROPERTY, kBoard, CP_SHADING_MODE) == 1);
    KDX_FUZZ_CHECK(module.Call(DP_GET_SHADING_PARAM, kBoard, reinterpret_cast<intptr_t>(table.data())) == 1);
    if (size < kTableBytes)
        KDX_FUZZ_CHECK(table == before);
    else
        KDX_FUZZ_CHECK(std::memcmp(table.data(), data, kTableBytes) == 0);
    ReadFrames(module, kBoard, size_t{kBoardWidth} * kBoardHeight);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The modules read their shading files from the working folder, and
    // keep the folder of a camera's open for the files they write.
    kdx::fuzz::InTempFolder inFolder;
    Bench::Instance();
    CheckIeee1394(data, size);
    CheckSig(data, size);
    return 0;
}
