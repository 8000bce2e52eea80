// The TRVA and IRIG export files: a CSV sheet and the ISO-type channel file
// set. A recording (camera-bound or file-fed) or another exporter of analog
// data fills a source with its header values, its records and its display
// numbers; the writers are the same for every source.
#pragma once

#include <array>
#include <functional>
#include <string>

#include "driver_api/trva_irig_records.h"

// Channels to export (bits).
enum TrvaChannelMask : int {
    TRVA_CHANNEL_ANALOG_A = 0x01,
    TRVA_CHANNEL_ANALOG_B = 0x02,
    TRVA_CHANNEL_DIGITAL = 0x04,
    TRVA_CHANNEL_IRIG = 0x08,
    TRVA_CHANNEL_ANALOG_C = 0x10,
    TRVA_CHANNEL_ANALOG_D = 0x20,
};

// CSV arrangement: A one row a sample, B one row a frame, C as A with the
// digital inputs as six 0/1 columns, D as B with 60 0/1 columns.
enum TrvaSheetType : int { TRVA_SHEET_A = 0, TRVA_SHEET_B = 1, TRVA_SHEET_C = 2, TRVA_SHEET_D = 3 };

struct TrvaExportSource {
    // Header values.
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    std::string cameraType;
    int cameraId = 0;
    int recordRate = 0;
    int saveStep = 1;
    int shutterSpeed = 0;
    int width = 0, height = 0;
    std::string triggerMode;  // as the CSV header shows it
    // Display numbers of the range's first and last frame, and of any frame.
    int displayFirst = 0, displayLast = 0;
    std::function<int(int frame)> displayFrame;
    // The records of a frame (zeros where the source holds none).
    std::function<TRVA_PARAMS(int frame)> record;
    std::function<IRIGLIB_TIMECODE(int frame)> timeCode;
    // Export conversion: value = factor x sample + offset (A, B, C, D).
    std::array<float, 4> factors{1.0f, 1.0f, 1.0f, 1.0f};
    std::array<float, 4> offsets{};
    std::string unit = "V";
    // ISO set: seconds between samples and the first frame's time.
    double intervalSeconds = 0.0;
    double firstFrameSeconds = 0.0;
    // The comment line of analog A reads "/Comment(" without the space.
    bool compactCommentA = false;
};

// Progress of the CSV export: opened with the range, advanced per frame
// (false: the user stopped or cancelled), closed at the end.
struct TrvaExportProgress {
    std::function<void(int range)> open;
    std::function<bool(int position)> advance;
    std::function<void()> close;
};

// The trigger mode as the CSV header shows it ("Start", "Random 12", ...;
// empty for the two-stage modes).
std::string TrvaTriggerModeText(int mode, int framesPerEvent, int frameCount, int manualPosition,
                                int randomManualPosition);

// The CSV sheet of frames first..last: 1 written, 2 stopped (the file is
// deleted), 0 when the file cannot be made. ".csv" is appended to a path
// that does not end in it.
int WriteTrvaCsv(const std::string& path, int first, int last, int channels, int sheet,
                 const TrvaExportSource& source, const TrvaExportProgress& progress);

// The ISO-type set: the test file (.001), one file per selected channel
// (.002 on) and the index (.ISO). 1, or 0 when a file cannot be made
// (files written before stay).
int WriteTrvaIsoSet(const std::string& path, int first, int last, int channels,
                    const TrvaExportSource& source);
