// Shading and pixel-gain tables: the shading table made from dark frames
// while tuning the head's read-out level, the user gain table computed from
// a flat image, the three calibration files (1024 x 1024 little-endian
// 16-bit values, no header) and the messages that read and write them.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "driver_api/driver_proc.h"
#include "modules/pci_sig/sig_module.h"

namespace qlox_sig {

namespace {

// Two bytes per table entry, so 1024 x 1024 entries take 2,097,152 bytes. The readers compare the
// byte count they get with this value to detect a short file.
constexpr size_t kFileBytes = kTableEntries * 2;
// Tied to the shift by 4 in MakeShading: changing this count without that shift gives a wrong
// average.
constexpr int kShadingFrames = 16;

// Returns false for a table of the wrong size before the file is touched, so an existing file is
// not truncated in that case.
bool WriteTable(const std::filesystem::path& path, const std::vector<uint16_t>& table) {
    if (table.size() != kTableEntries) return false;
    std::vector<uint8_t> bytes(kFileBytes);
    for (size_t i = 0; i < kTableEntries; ++i) {
        // The low byte goes first whatever the host's byte order: 712 (0x02C8) is stored as C8 02.
        bytes[2 * i] = static_cast<uint8_t>(table[i]);
        bytes[2 * i + 1] = static_cast<uint8_t>(table[i] >> 8);
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // The stream buffers its output, so a full disk may show up only at the flush; testing the
    // stream after it catches that failure too.
    return static_cast<bool>(out.flush());
}

// Lower-cases the whole name, which matters on a case-sensitive file system, before the extension
// is compared with ".gdf". The gain files keep the mixed case of CalibrationFileName.
std::string ShadingFileName(const CameraSlot& slot) {
    std::string name = CalibrationFileName("ShadingData", slot);
    for (char& ch : name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos || name.substr(dot) != ".gdf") name += ".gdf";
    return name;
}

// OpenPciCamera sets the folder to the current directory, so a later change of directory does not
// move where tables are saved.
std::filesystem::path SavePath(const std::string& name) {
    return std::filesystem::path(Module().folder) / name;
}

// -1 when the file cannot be opened, 0 when it is short, else 1.
int ReadShading(CameraSlot& slot) {
    std::ifstream in(ShadingFileName(slot), std::ios::binary);
    if (!in) return -1;
    std::vector<uint8_t> bytes(kFileBytes);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // The table is filled after this check, so a short file leaves slot.shading as it was. Bytes
    // beyond the expected size are ignored.
    if (static_cast<size_t>(in.gcount()) != bytes.size()) return 0;
    for (size_t i = 0; i < kTableEntries; ++i) slot.shading[i] = static_cast<uint16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
    return 1;
}

// Packs the level into the upper half of the register and the word into the lower half: level 400
// with word 5 gives 0x01900005. The head mode write follows the level write, with a pause after
// both.
void ApplyLevel(int camera, uint16_t level, uint16_t word) {
    SigModule& m = Module();
    m.WriteReg(camera, reg::kLevel, static_cast<uint32_t>(level) << 16 | word);
    BoardPause(33);
    m.WriteReg(camera, reg::kHeadMode, 0x1B00010);
    BoardPause(33);
}

// Reads one live frame of the live size and copies it into `table` at the
// window position; the mean of its samples.
bool ReadIntoTable(int camera, std::vector<uint16_t>& table, double* mean) {
    CameraSlot& slot = Module().Slot(camera);
    const LiveInfo& r = slot.live;
    const int32_t w = r.FrameWidth, h = r.FrameHeight;
    // The window must lie inside the sensor, because the loop below indexes the table with the
    // sensor's row length.
    if (w <= 0 || h <= 0 || r.VSensorPosX + w > kSensor || r.VSensorPosY + h > kSensor) return false;
    if (ReadBoardMemory(camera, -1, static_cast<uint32_t>(w * h)) != 1) return false;
    // 64 bits are needed: a full 1024 x 1024 frame of large 16-bit samples sums to far more than
    // 32 bits hold.
    uint64_t sum = 0;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            // The frame is packed with rows of w samples, while the table has rows of kSensor
            // entries. Table entries outside the live window keep what the caller put there.
            const uint16_t v = slot.frame[static_cast<size_t>(y * w + x)];
            table[static_cast<size_t>((r.VSensorPosY + y) * kSensor + r.VSensorPosX + x)] = v;
            sum += v;
        }
    if (mean) *mean = static_cast<double>(sum) / (static_cast<double>(w) * h);
    return true;
}

// Works in two stages: it first steps the read-out level until the frame mean lies within lower
// and upper, then averages 16 frames at that level into slot.shading. During the search
// slot.shading serves as a scratch table. Returns -1 as soon as a frame cannot be read.
int MakeShading(int camera) {
    SigModule& m = Module();
    CameraSlot& slot = m.Slot(camera);
    const bool bright = slot.head.headValue > 99;
    const bool colour = slot.HardWareType == kColourKind;
    const double lower = bright ? (colour ? 264 : 229) : (colour ? 201 : 115);
    const double upper = bright ? (colour ? 275 : 240) : (colour ? 216 : 129);
    slot.settings.debugFlags |= debug::kOffset;
    // Equal shutter speed and frame rate select the open level; the two cases keep separate
    // levels, and the tuned one is stored back to the same field.
    const bool open = slot.live.ShutterSpeed == slot.live.FrameRate;
    int32_t level = open ? slot.VMEM_H_Open : slot.VMEM_H_NotOpen;
    // The camera busy flag is held by the property call this runs in.
    ApplyLevel(camera, static_cast<uint16_t>(level), slot.head.levelWord);
    for (;;) {
        std::fill(slot.shading.begin(), slot.shading.end(), uint16_t{0});
        double mean = 0;
        if (!ReadIntoTable(camera, slot.shading, &mean)) return -1;
        // The search takes the mean to rise with the level. With limits 115 and 129, a mean of 150
        // lowers level 700 to 690, and a mean equal to a limit is accepted.
        int32_t step = 0;
        if (mean > upper)
            step = -10;
        else if (mean < lower)
            step = 10;
        if (step == 0) break;
        level += step;
        // A step past 400 or 1000 is taken back before it reaches the head. From 400, a step down
        // gives 390, which returns to 400, the level the head still has.
        if (level < 400) {
            level += 10;
            break;
        }
        if (level > 1000) {
            level -= 10;
            break;
        }
        ApplyLevel(camera, static_cast<uint16_t>(level), slot.head.levelWord);
    }
    // For head values up to 99 the averaged frames are read with the level word raised by 100; the
    // normal word is put back after the averaging.
    if (!bright) ApplyLevel(camera, static_cast<uint16_t>(level), static_cast<uint16_t>(slot.head.levelWord + 100));
    // Zero-filled, so entries outside the live window average to 0. The 16 tables together take 32
    // MiB while this runs.
    std::vector<std::vector<uint16_t>> frames(kShadingFrames, std::vector<uint16_t>(kTableEntries, 0));
    for (auto& f : frames) {
        if (!ReadIntoTable(camera, f, nullptr)) return -1;
        BoardPause(16);
    }
    for (size_t i = 0; i < kTableEntries; ++i) {
        uint32_t sum = 0;
        for (const auto& f : frames) sum += f[i];
        // Sixteen samples of at most 65535 sum to 1,048,560, which fits 32 bits. The shift divides
        // by 16 and rounds down: a sum of 4007 gives 250.
        slot.shading[i] = static_cast<uint16_t>(sum >> 4);
    }
    if (!bright) ApplyLevel(camera, static_cast<uint16_t>(level), slot.head.levelWord);
    (open ? slot.VMEM_H_Open : slot.VMEM_H_NotOpen) = static_cast<uint16_t>(level);
    return 1;
}

// Works in place: image comes in as a packed w x h picture and goes out as a full sensor table
// with the window at its position. The caller's buffer must hold kTableEntries values even for a
// small window.
int CreatePixelGain(int camera, uint16_t* image) {
    CameraSlot& slot = Module().Slot(camera);
    const int32_t c = GainUnity(slot);
    const LiveInfo& r = slot.live;
    const int32_t w = r.FrameWidth, h = r.FrameHeight, x0 = r.VSensorPosX, y0 = r.VSensorPosY;
    if (w <= 0 || h <= 0 || x0 < 0 || y0 < 0 || x0 + w > kSensor || y0 + h > kSensor) return 0;
    // The copy is needed because input and output use different row lengths in the same buffer.
    const std::vector<uint16_t> copy(image, image + kTableEntries);
    const bool colour = slot.HardWareType == kColourKind;
    std::vector<uint32_t> bins(1024, 0);
    uint64_t counted = 0;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            // On colour heads the samples at even x and even y alone, a quarter of the window, set
            // the reference level.
            if (colour && ((x & 1) || (y & 1))) continue;
            // A 16-bit sample shifted right by 6 is at most 1023, so the index stays inside the
            // 1024 bins.
            ++bins[copy[static_cast<size_t>(y * w + x)] >> 6];
            ++counted;
        }
    // Walking down from the brightest bin until more than 1% of the samples are passed keeps a few
    // very bright pixels from setting the reference. If the walk reaches bin 0, the reference is 0
    // and the gains all stay at unity.
    const uint64_t limit = counted / 100;
    uint64_t sum = 0;
    int32_t bin = 1023;
    for (; bin > 0; --bin) {
        sum += bins[static_cast<size_t>(bin)];
        if (sum > limit) break;
    }
    const int32_t e = bin * 64;
    std::vector<uint16_t> table(kTableEntries, static_cast<uint16_t>(c));
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const int32_t E = copy[static_cast<size_t>(y * w + x)];
            int32_t g = c;
            // Scales darker pixels up to the reference, never below unity. With c 712 and e 32000,
            // a sample of 25000 gets 911, one of 40000 would get 569 and is held at 712, and one
            // of 20000 would get 1139 and is held at 1023.
            if (E != 0 && e != 0) g = static_cast<int32_t>(std::clamp(static_cast<double>(c) * e / E, static_cast<double>(c), 1023.0));
            table[static_cast<size_t>((y0 + y) * kSensor + x0 + x)] = static_cast<uint16_t>(g);
        }
    std::copy(table.begin(), table.end(), image);
    slot.userGain = table;
    // A result of 0 here means the file was not written; the image and slot.userGain already hold
    // the new table.
    return WriteTable(SavePath(CalibrationFileName("PixelGainData_User", slot)), slot.userGain) ? 1 : 0;
}


}  // namespace

int32_t GainUnity(const CameraSlot& slot) { return slot.head.headValue < 100 ? 712 : 768; }

// Numbers are padded to at least four digits: model 12 with identities 3 and 4567 gives
// PixelGainData_User_SigPCI_0012_0003_4567.gdf.
std::string CalibrationFileName(const char* kind, const CameraSlot& slot) {
    char name[96];
    std::snprintf(name, sizeof name, "%s_SigPCI_%04d_%04d_%04d.gdf", kind, slot.head.modelCode, slot.head.identity1,
                  slot.head.identity2);
    return name;
}

// Changes the table only after a complete read, so OpenPciCamera can fill it with unity first and
// keep that when the file is absent or short.
bool ReadGainFile(const std::string& path, std::vector<uint16_t>& table) {
    if (table.size() != kTableEntries) return false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::vector<uint8_t> bytes(kFileBytes);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (static_cast<size_t>(in.gcount()) != bytes.size()) return false;
    for (size_t i = 0; i < kTableEntries; ++i) table[i] = static_cast<uint16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
    return true;
}

int ShadingControl(int camera, int32_t value) {
    CameraSlot& slot = Module().Slot(camera);
    switch (value) {
    case 0:
        slot.settings.debugFlags &= ~debug::kOffset;
        return 1;
    case 1: return MakeShading(camera);
    case 4:
        WriteTable(SavePath(ShadingFileName(slot)), slot.shading);
        return 1;
    case 5:
        slot.settings.debugFlags |= debug::kOffset;
        // Only a file that cannot be opened turns the offset flag off. A short file leaves the
        // flag on and the table in memory unchanged.
        if (ReadShading(slot) == -1) slot.settings.debugFlags &= ~debug::kOffset;
        return 1;
    default: return 1;
    }
}

// The argument is the address of a caller's buffer of kTableEntries 16-bit values, read or written
// in full. The set messages update memory before the file, so 0 means the table is in use but was
// not saved.
int CalibrationMessage(int camera, int msg, intptr_t a) {
    CameraSlot& slot = Module().Slot(camera);
    // The tables exist from open to close.
    if (slot.shading.empty()) return -1;
    auto* table = reinterpret_cast<uint16_t*>(a);
    if (!table) return -1;
    auto fill = [table](std::vector<uint16_t>& dst) { std::copy(table, table + kTableEntries, dst.begin()); };
    switch (msg) {
    case DP_CREATE_PIXEL_GAIN: return CreatePixelGain(camera, table);
    case DP_GET_PIXEL_GAIN_PARAM:
        std::copy(slot.userGain.begin(), slot.userGain.end(), table);
        return 1;
    case DP_SET_PIXEL_GAIN_PARAM:
        fill(slot.userGain);
        return WriteTable(SavePath(CalibrationFileName("PixelGainData_User", slot)), slot.userGain) ? 1 : 0;
    case DP_SET_PIXEL_GAIN_DEFAULT:
        fill(slot.defaultGain);
        return WriteTable(SavePath(CalibrationFileName("PixelGainData_Default", slot)), slot.defaultGain) ? 1 : 0;
    case DP_SET_SHADING_DEFAULT:
        fill(slot.shading);
        slot.settings.debugFlags |= debug::kOffset;
        return WriteTable(SavePath(ShadingFileName(slot)), slot.shading) ? 1 : 0;
    case DP_GET_SHADING_PARAM:
        std::copy(slot.shading.begin(), slot.shading.end(), table);
        return 1;
    default: return DP_RESULT_UNSUPPORTED;
    }
}

}  // namespace qlox_sig
