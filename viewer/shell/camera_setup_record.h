// The camera setup file (.kcs): a 12-byte header (version, device type of
// camera 1, camera count) and one 2828-byte record per camera, all integers
// little-endian, no padding. One field table (camera_setup_record.cpp)
// places every group of the record at its offset and is used both to write
// and to read; the whole file is checked before anything is taken from it.
//
// Only version 2008 is read. The older versions carry an unspecified prefix
// of the 2008 groups whose exact words cannot be reconstructed, so a file of
// any other version is refused like a damaged one.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace kdx::viewer {

constexpr int32_t kKcsVersion = 2008;
constexpr size_t kKcsHeaderBytes = 12;
constexpr size_t kKcsRecordBytes = 2828;
constexpr int32_t kKcsMaxCameras = 64;

// One camera's record, group by group in file order. The word groups hold
// the values as the file does; camera_setup_file.cpp maps them to the
// settings, the save defaults and the camera's parameter records.
struct KcsCameraRecord {
    std::array<int32_t, 17> general{};         //    0: Enable .. IIPowerDialog
    std::array<int32_t, 5> textEmbedding{};    //   68
    std::array<int32_t, 3> playArea{};         //   88: start, end, current frame
    std::array<int32_t, 3> fileFormat{};       //  100: FileFormat, TIFF compression, JPEG quality
    std::array<int32_t, 11> aviOptions{};      //  112: the AVI compression options (pointers 0)
    std::array<int32_t, 6> saveFlags{};        //  156
    std::array<int32_t, 4> saveDefaults{};     //  180: PNG compression, PNG depth, RAWW side, codec
    std::array<int32_t, 2> openDmlQuality{};   //  196: the double's bits, low word first
    std::array<int32_t, 4> openDmlState{};     //  204: state word and three zero words
    std::array<int32_t, 1> selectDownload{};   //  220
    std::array<int32_t, 287> cameraParams{};   //  224
    std::array<int32_t, 256> paramsBlock{};    // 1372
    std::array<int32_t, 9> paramsTail{};       // 2396
    std::array<uint8_t, 256> caption{};        // 2432
    std::array<int32_t, 3> cursor{};           // 2688
    std::array<int32_t, 9> lut{};              // 2700: gamma x10 R G B, contrast R G B, brightness R G B
    std::array<int32_t, 2> paramsWords{};      // 2736: one camera word, one extended word
    std::array<uint8_t, 60> extended{};        // 2744
    std::array<int32_t, 6> paramsEx{};         // 2804
};

struct KcsFile {
    int32_t version = kKcsVersion;
    int32_t deviceType = 0;
    std::vector<KcsCameraRecord> cameras;
};

// The header alone (for the device-type check before the rest); nothing
// when the data is shorter than the header.
struct KcsHeader {
    int32_t version;
    int32_t deviceType;
    int32_t count;
};
std::optional<KcsHeader> ReadKcsHeader(std::span<const uint8_t> data);

// The whole file: a known version, 1..64 cameras and exactly the size of
// that many records; nothing otherwise.
std::optional<KcsFile> ParseKcsFile(std::span<const uint8_t> data);

// The bytes of a file (version 2008 and at most 64 cameras; empty otherwise).
std::vector<uint8_t> SerializeKcsFile(const KcsFile& file);

}  // namespace kdx::viewer
