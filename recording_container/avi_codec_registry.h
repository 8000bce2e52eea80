// The video compressors an AVI save can use, in the one order that both
// the AVI options dialog and the AVI 2.0 option window list them: entry 0
// stores frames uncompressed ("No compress", handler "DIB "), the others
// compress through libavcodec. An AVI 2.0 save names its codec by the
// entry's index; an AVI save by the entry's FourCC in AVICOMPRESSOPTIONS.
#pragma once

#include <cstdint>

#include "platform/win_types.h"
#include "recording_container/zvc_records.h"

namespace zvc::avi {

// What a codec can take besides the frames.
enum AviCodecCaps : uint32_t {
    kAviCodecQuality = 0x1,    // a quality 0.0-1.0
    kAviCodecKeyFrame = 0x2,   // a key-frame rate (frames between key frames)
    kAviCodecPFrames = 0x4,    // P-frames between key frames
    kAviCodecConfigure = 0x8,  // a configuration dialog
    kAviCodecAbout = 0x10,     // an About box
};

struct AviCodecInfo {
    const char* name;       // shown in the codec lists
    DWORD fourCC;           // stream handler and biCompression of the frames
    uint32_t caps;          // AviCodecCaps
    double defaultQuality;  // -1 for codecs without quality
    int defaultKeyFrameRate;  // 0: every frame is a key frame
    int defaultPFrames;       // P-frames per key frame by default
    bool lossless;            // decoding gives back the frames exactly
    const char* about;        // text of the About box, empty when none
};

inline constexpr DWORD kAviHandlerDib = MakeFourCC('D', 'I', 'B', ' ');
inline constexpr DWORD kAviStreamTypeVideo = MakeFourCC('v', 'i', 'd', 's');

// Number of entries, "No compress" included.
int AviCodecCount();
// Entry `index` (0 = no compression); null outside 0 .. count - 1.
const AviCodecInfo* AviCodecAt(int index);
// Index of the entry with this handler; "DIB ", 0 and BI_RGB give 0; -1
// when no entry has it. Case of the letters does not matter.
int AviCodecIndexOfFourCC(DWORD fourCC);

// Quality 0.0 (smallest files) to 1.0 (best pictures) as a libavcodec
// quantiser 31 .. 2: better quality never gives a coarser quantiser.
// Values outside 0-1 are clamped.
int AviQualityToQuantiser(double quality);
// Quality as AVICOMPRESSOPTIONS holds it (0-10000) and back.
double AviQualityFromOptions(DWORD quality);
DWORD AviQualityToOptions(double quality);

// The 4-byte codec state of an entry: for the codecs with a key-frame
// rate it is that rate (0 meaning the codec's default); the others keep
// no state and read it as 0.
uint32_t AviCodecDefaultState(int index);
int AviCodecKeyFrameRate(int index, uint32_t state);

}  // namespace zvc::avi
