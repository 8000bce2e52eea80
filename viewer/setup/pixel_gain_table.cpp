/*
 * Averages captured frames into a gain table and moves such tables to and from files; the
 * functions keep no state, and writer and reader must agree on the byte layout.
 */
#include "viewer/setup/pixel_gain_table.h"

#include <fstream>

#include "platform/replace_file.h"

namespace kdx::viewer {

void AverageGainFrames(const std::vector<uint16_t>& capture, std::vector<uint16_t>& table) {
    table.resize(kPixelGainWords);
    // A capture of fewer than ten tables is not averaged, and the table keeps its earlier values.
    if (capture.size() < kPixelGainWords * kPixelGainFrames) return;
    for (size_t i = 0; i < kPixelGainWords; ++i) {
        // Ten values of at most 65,535 add up to 655,350, too much for 16 bits; the mean fits
        // again.
        uint32_t sum = 0;
        for (size_t k = 0; k < static_cast<size_t>(kPixelGainFrames); ++k) sum += capture[k * kPixelGainWords + i];
        table[i] = static_cast<uint16_t>(sum / kPixelGainFrames);
    }
}

bool WriteGainFile(const std::string& path, const std::vector<uint16_t>& table) {
    std::vector<uint8_t> bytes(table.size() * 2);
    for (size_t i = 0; i < table.size(); ++i) {
        // Low byte first whatever the host's byte order: 0x1234 is stored as 0x34, 0x12.
        bytes[2 * i] = static_cast<uint8_t>(table[i] & 0xFF);
        bytes[2 * i + 1] = static_cast<uint8_t>(table[i] >> 8);
    }
    return kdx::ReplaceFileContents(std::filesystem::path(path), bytes.data(), bytes.size());
}

GainFileRead ReadGainFile(const std::string& path, std::vector<uint16_t>& table) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return GainFileRead::NotOpened;
    std::vector<uint8_t> bytes(table.size() * 2);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (static_cast<size_t>(in.gcount()) != bytes.size()) return GainFileRead::Short;
    for (size_t i = 0; i < table.size(); ++i)
        table[i] = static_cast<uint16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    return GainFileRead::Read;
}

}  // namespace kdx::viewer
