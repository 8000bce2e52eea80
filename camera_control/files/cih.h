// The camera information header: how a saved recording was made (camera,
// date and time, rate, shutter, trigger, frame range, image size and depth,
// colour processing, IRIG and TRVA data, analog board, piezo stage, palette).
// In memory it is one record, CAMERAINFOHEADER; on disk it is the text file
// "<title>.cih" beside the saved images. The Cih functions are plain C
// exports: 1 for success, 0 for failure, no state of their own.
#pragma once

#include <cstdint>
#include <climits>
#include <vector>
#include "camera_control/zvclib_api.h"
#include "platform/unique_fd.h"

// Lengths of the fixed text fields: a NUL-terminated string of at most 255
// characters in a 256-character array.
inline constexpr int kCihTextLength = 256;

// Format of the saved image files (the "File Format" entry).
enum CihFileFormatCode : int32_t {
    CIH_FORMAT_BMP = 1,
    CIH_FORMAT_TIFF = 2,
    CIH_FORMAT_JPEG = 3,
    CIH_FORMAT_RAW = 4,
    CIH_FORMAT_PNM = 5,  // Pbm, Pgm or Ppm, told apart by colorBit 1, 8 or 24
    CIH_FORMAT_AVI = 9,
    CIH_FORMAT_RAWW = 11,
    CIH_FORMAT_PNG = 12,
    CIH_FORMAT_QTIF = 13,
};

// Where the IRIG time of the recording is kept.
enum CihIrigMode : int32_t {
    CIH_IRIG_NONE = 0,
    CIH_IRIG_TRIGGER_FRAME = 1,  // the trigger frame's time, in the header
    CIH_IRIG_EVERY_FRAME = 2,    // one record a frame, data block in the header
    CIH_IRIG_FILE = 3,           // one record a frame, in the .irg side file
};

// Where the TRVA data of the recording is kept.
enum CihTrvaMode : int32_t {
    CIH_TRVA_NONE = 0,
    CIH_TRVA_ON_CIH = 1,  // data block in the header
    CIH_TRVA_FILE = 2,    // the .trv side file
};

// Analog input board that sampled alongside the recording.
enum CihAnalogBoard : int32_t {
    CIH_ANALOG_NONE = 0,
    CIH_ANALOG_PCI3525 = 2,
    CIH_ANALOG_AD12_16U = 4,
};

// Palette side file of raw Bayer saves.
enum CihPaletteMode : int32_t {
    CIH_PALETTE_NONE = 0,
    CIH_PALETTE_8BIT = 1,
    CIH_PALETTE_10BIT = 2,
    CIH_PALETTE_16BIT = 3,
};

// Bytes a saved frame takes in the header's data blocks; a block on file
// shorter than one frame is not taken.
inline constexpr int kCihIrigBytesPerFrame = 12;
inline constexpr int kCihTrvaBytesPerFrame = 80;
inline constexpr int kCihMaxEventMarkers = 10;

// One recording's header. A plain record of public fields, copied by value
// between the libraries and their callers. The two data blocks are owned by
// value, so a copy carries its own bytes and destroying either record never
// touches the other's. `irigDataLength` / `trvaDataLength` give how many of
// the block's bytes are written to a .cih file; the allocate functions keep
// them equal to the block size.
struct CAMERAINFOHEADER {
    char cameraType[kCihTextLength] = "Unknown";
    char sceneName[kCihTextLength] = {};
    char commentText[kCihTextLength] = {};
    char colorTemperature[kCihTextLength] = {};
    int32_t cameraId = 0;
    int32_t sessionNumber = 1;  // 0 or less: none
    int32_t recordRate = 30;    // frames per second
    int32_t shutterSpeed = 30;  // denominator n of 1/n s
    int32_t triggerMode = 0;    // TriggerModeCode
    int32_t fileFormat = 0;     // CihFileFormatCode
    int32_t manualFrames = -1;
    int32_t randomFrames = -1;
    int32_t randomMFrames2 = 0;
    int32_t twoStageLtoH = -1;
    int32_t twoStageHtoL = -1;
    int32_t twoStageDelay = -1;
    int32_t originalTotalFrame = 0;
    int32_t totalFrame = 0;
    int32_t startFrame = 0;
    int32_t correctTriggerFrame = 0;
    int32_t saveStep = 1;
    bool saveFileNamesDisplayed = false;
    int32_t adjustTriggerPoint = 2;  // 1 on, any other value off
    int32_t eventFrames[kCihMaxEventMarkers] = {};
    int32_t eventMarkerCount = 0;  // 0 .. 10
    int32_t imageWidth = 0;
    int32_t imageHeight = 0;
    int32_t colorBit = 8;
    int32_t effectiveBitDepth = 8;  // -1 unknown
    int32_t effectiveBitSide = 0;   // 0 higher bits, 1 lower bits
    int32_t gainLevel = -1;
    int32_t colorBalanceR = -1;
    int32_t colorBalanceG = -1;
    int32_t colorBalanceB = -1;
    double gammaCorrection = -1.0;  // negative: unknown
    bool isColor = false;
    bool isRawBayer = false;
    int32_t dateYear = 0;
    int32_t dateMonth = 0;
    int32_t dateDay = 0;
    int32_t timeHour = 0;
    int32_t timeMinute = 0;
    int32_t irigYear = 0;
    int32_t irigMonth = 0;
    int32_t irigDay = 0;
    int32_t irigDayOfYear = 0;
    int32_t irigHour = 0;
    int32_t irigMinute = 0;
    int32_t irigSecond = 0;
    int32_t irigMicrosecond = 0;
    int32_t irigMode = 0;  // CihIrigMode
    int32_t irigDataLength = 0;
    int32_t trvaMode = 0;  // CihTrvaMode
    int32_t trvaDataLength = 0;
    std::vector<uint8_t> trvaData;
    std::vector<uint8_t> irigData;
    char irigFileName[kCihTextLength] = {};
    char trvaFileName[kCihTextLength] = {};
    int32_t analogBoardMode = 0;  // CihAnalogBoard
    char analogBoardFile[kCihTextLength] = {};
    int32_t analogBoardNum = 0;
    int32_t piezoEnabled = 0;
    int32_t piezoSlice = 0;
    int32_t piezoZStroke = 0;  // micrometres
    int32_t piezoRepeat = 0;
    int32_t piezoTimePerCapture = 0;  // milliseconds
    int32_t piezoTimelapse = 0;
    int32_t piezoTimelapseInterval = 0;  // seconds
    int32_t piezoTimelapseRepeat = 0;
    int32_t piezoAdAutoSetup = 0;
    int32_t piezoTriggerTimes = 0;
    int32_t piezoDataDropTimes = 0;
    int32_t chromaMode = 0;
    int32_t paletteMode = 0;  // CihPaletteMode
    char paletteFileName[kCihTextLength] = {};
    int32_t shutterType2Usec = -1;  // -1 none
    int32_t edgeEnhance = -1;       // -1 none
    int32_t geometric = 0;          // geometric-conversion flags, 0 none
    int32_t colorMatrix[9] = {-1, -1, -1, -1, -1, -1, -1, -1, -1};  // rows R, G, B
    int32_t autoExposure = 0;
};

// The largest .cih file a save writes. Its text is a few hundred lines of
// at most 255 characters a value (well under 64 KiB); what grows is the two
// data blocks, 80 TRVA and 12 IRIG bytes a frame, each behind its 32-bit
// byte count. A block's count is a positive 32-bit number, so a save holds
// at most INT32_MAX / 80 frames of TRVA data: 26,843,545 frames, 92 bytes
// each with both blocks, 2,469,606,140 bytes. An IRIG block alone stays
// under INT32_MAX bytes. A larger file is no header.
inline constexpr int64_t kCihMaxTextBytes = 64 * 1024;
inline constexpr int64_t kCihMaxDataFrames = INT32_MAX / kCihTrvaBytesPerFrame;
inline constexpr int64_t kCihMaxFileBytes =
    kCihMaxTextBytes + 2 * 4 + kCihMaxDataFrames * (kCihTrvaBytesPerFrame + kCihIrigBytesPerFrame);
static_assert(kCihMaxFileBytes == 2'469'671'684);

// What a reader saw of a header file: a file replaced under its name, or
// written again, no longer has it. Every rename sets a file's change time,
// so a header moved away and back (a commit that was undone) no longer has
// it either, though it is the same file again; where the name is a link,
// the link's own change time tells that of the link.
struct CihFileIdentity {
    uint64_t device = 0;
    uint64_t inode = 0;
    int64_t size = -1;
    int64_t modifiedNs = 0;
    int64_t changedNs = 0;
    int64_t nameChangedNs = 0;  // of the name's own entry (the link, if one)
    bool operator==(const CihFileIdentity&) const = default;
};

// What a reader saw of a header file's bytes: their digest (128-bit
// FNV-1a). A header whose times alone changed (a chmod, a touch, a hard
// link made elsewhere) keeps it; one written again with other bytes, even
// of the same size, does not (a change of one byte always tells).
struct CihFileDigest {
    uint64_t high = 0;
    uint64_t low = 0;
    bool operator==(const CihFileDigest&) const = default;
};

// CihFileLoadAt that may follow a link of the name (a header the user
// opened by a link) and tells the identity of the file it read and, when
// `digest` is given, the digest of its bytes. When `opened` is given, the
// file read is handed over in it, still open: while it is, no other file
// of its disk takes its inode number.
ZVCLIB_API int CihFileLoadSeen(int dirFd, const char* name, bool followLink, CAMERAINFOHEADER* hdr,
                               CihFileIdentity* seen, CihFileDigest* digest = nullptr,
                               kdx::UniqueFd* opened = nullptr);
// The identity of the file `name` of the folder open as `dirFd` now,
// following a link of the name only when `followLink` is set (as the
// reader that saw it did); false when there is none.
ZVCLIB_API bool CihFileIdentityAt(int dirFd, const char* name, bool followLink, CihFileIdentity* seen);
// The identity of the file `name` of the folder open as `dirFd` now and
// the digest of its bytes, read whole, as CihFileIdentityAt finds it;
// false when there is none, it is no regular file, is larger than any
// header, or cannot be read whole.
ZVCLIB_API bool CihFileBytesAt(int dirFd, const char* name, bool followLink, CihFileIdentity* seen,
                               CihFileDigest* digest);

extern "C" {

// Sets the defaults and releases both data blocks. fileFormat,
// randomMFrames2, irigFileName, trvaFileName, analogBoardNum, chromaMode,
// paletteMode and paletteFileName keep their values.
ZVCLIB_API int CihClear(CAMERAINFOHEADER* hdr);

// Writes the record as a .cih file (created or replaced).
ZVCLIB_API int CihFileSave(const char* path, CAMERAINFOHEADER* hdr);

// Clears the record and reads a .cih file into it; 1 when the file is a
// header and at least one entry after its first line was read. Only a
// regular file is read (a FIFO or device of the name is refused at once,
// never waited on), and only up to kCihMaxFileBytes.
ZVCLIB_API int CihFileLoad(const char* path, CAMERAINFOHEADER* hdr);

// The same for the file `name` of the folder open as `dirFd`, a link of
// that name not followed.
ZVCLIB_API int CihFileLoadAt(int dirFd, const char* name, CAMERAINFOHEADER* hdr);

// Replace the IRIG / TRVA data block by `size` zeroed bytes and set its
// length; on failure the block is empty, its length 0 and the result 0.
ZVCLIB_API int CihAllocateIRIGBuffer(CAMERAINFOHEADER* hdr, int size);
ZVCLIB_API int CihDeleteIRIGBuffer(CAMERAINFOHEADER* hdr);
ZVCLIB_API int CihAllocateTRVABuffer(CAMERAINFOHEADER* hdr, int size);
ZVCLIB_API int CihDeleteTRVABuffer(CAMERAINFOHEADER* hdr);

}  // extern "C"
