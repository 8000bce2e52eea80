// Writers of the TRVA and IRIG export files (CSV sheet, ISO-type set).
#include "recording_container/trva_export.h"

#include "recording_container/channel_export_files.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

namespace {

constexpr int kSamples = TRVA_SAMPLES;
// Compared with the raw sample, before factor and offset; 999.0 itself still counts as a value.
constexpr double kOverLimit = 999.0;

// Ties a channel's selection bit to the letter in its titles and to its index in the factors, the
// offsets and Samples().
struct Analog {
    int bit;
    char letter;
    int index;
};
// The order here is the order of the CSV columns and of the ISO channel files.
constexpr Analog kAnalog[] = {{TRVA_CHANNEL_ANALOG_A, 'A', 0},
                              {TRVA_CHANNEL_ANALOG_B, 'B', 1},
                              {TRVA_CHANNEL_ANALOG_C, 'C', 2},
                              {TRVA_CHANNEL_ANALOG_D, 'D', 3}};

// The pointer leads into r and is good only while that record lives.
const float* Samples(const TRVA_PARAMS& r, int index) {
    switch (index) {
        case 0: return r.analogA;
        case 1: return r.analogB;
        case 2: return r.analogC;
        default: return r.analogD;
    }
}

// A converted analog sample, or "over".
std::string Value(const TrvaExportSource& s, int index, float v, const char* format) {
    // Only the raw value decides: 600 with factor 2 stays the number 1200, while 1000 is "over"
    // whatever the factor. There is no lower limit.
    if (v > kOverLimit) return "over";
    return ExportNumber(format, static_cast<double>(s.factors[static_cast<size_t>(index)]) * v +
                              s.offsets[static_cast<size_t>(index)]);
}

// "#Sloap" / "#Interval" with the factors or offsets above their columns.
std::string ConversionLine(const char* label, int channels, int sheet, const std::array<float, 4>& values) {
    bool anyAnalog = false;
    for (const Analog& a : kAnalog) anyAnalog |= (channels & a.bit) != 0;
    std::string line = label;
    if (!anyAnalog) return line;
    // The label stands over DataNo. In sheets A and C these commas reach SampleNo, and each value
    // brings a comma of its own; in the per-frame sheets they already reach the first data column.
    line += ",,";
    const bool digital = channels & TRVA_CHANNEL_DIGITAL;
    const bool perFrame = sheet == TRVA_SHEET_B || sheet == TRVA_SHEET_D;
    // As many commas as the sheet has digital columns: 6 in C, 10 in B, 60 in D, 1 in A.
    if (digital) line += sheet == TRVA_SHEET_C ? std::string(6, ',') : sheet == TRVA_SHEET_B ? std::string(10, ',')
                         : sheet == TRVA_SHEET_D ? std::string(60, ',') : std::string(1, ',');
    bool firstValue = true;
    for (const Analog& a : kAnalog) {
        if (!(channels & a.bit)) continue;
        const std::string v = ExportNumber("%f", values[static_cast<size_t>(a.index)]);
        if (perFrame)
            line += (firstValue ? std::string() : std::string(10, ',')) + v;
        else
            line += "," + v;
        firstValue = false;
    }
    return line;
}

std::string IrigCells(const IRIGLIB_TIMECODE& t) {
    char text[80];
    // Seconds are padded with a blank and microseconds with zeros: 1 s and 250 us give "
    // 1.000250".
    std::snprintf(text, sizeof text, ",%d,%d,%d,%2d.%06d", t.dayOfYear, t.hour, t.minute, t.second,
                  t.microseconds);
    return text;
}

// The cells have to come in the order WriteTrvaCsv fills a row: digital, analog A to D, IRIG. A
// change here needs the same change there and in ConversionLine.
std::string ColumnHeader(int channels, int sheet) {
    const bool perFrame = sheet == TRVA_SHEET_B || sheet == TRVA_SHEET_D;
    std::string h = perFrame ? "DataNo,FrameNo" : "DataNo,FrameNo,SampleNo";
    if (channels & TRVA_CHANNEL_DIGITAL) {
        if (sheet == TRVA_SHEET_A) h += ",Digital";
        if (sheet == TRVA_SHEET_C) h += ",Digital-0, Digital-1, Digital-2, Digital-3, Digital-4, Digital-5";
        for (int s = 0; sheet == TRVA_SHEET_B && s < kSamples; ++s) h += ",Digital" + std::to_string(s);
        for (int s = 0; sheet == TRVA_SHEET_D && s < kSamples; ++s)
            for (int b = 0; b < 6; ++b) h += ",Digital" + std::to_string(s) + "-" + std::to_string(b);
    }
    for (const Analog& a : kAnalog) {
        if (!(channels & a.bit)) continue;
        if (!perFrame) h += std::string(",Analog") + a.letter;
        for (int s = 0; perFrame && s < kSamples; ++s) h += std::string(",Analog") + a.letter + std::to_string(s);
    }
    if (channels & TRVA_CHANNEL_IRIG) h += ",IRIG_Doy,IRIG_Hour,IRIG_Minute,IRIG_Second";
    return h;
}

std::string DigitalBits(uint8_t v) {
    std::string cells;
    // Input 0 comes first and the two top bits are dropped: 20 gives ",0,0,1,0,1,0".
    for (int b = 0; b < 6; ++b) cells += (v >> b) & 1 ? ",1" : ",0";
    return cells;
}

std::string HexCell(uint8_t v) {
    char text[8];
    std::snprintf(text, sizeof text, ",0x%X", v);
    return text;
}

}  // namespace

std::string TrvaTriggerModeText(int mode, int framesPerEvent, int frameCount, int manualPosition,
                                int randomManualPosition) {
    // A mode not listed below leaves this empty, and the result is an empty string.
    char text[64] = "";
    switch (mode) {
        case 0: return "Start";
        case 0x1000000: return "Center";
        case 0x2000000: return "End";
        case 0x3000000: std::snprintf(text, sizeof text, "Random %d", framesPerEvent); break;
        // Shows what remains after the position: 1000 frames with position 300 give "Manual 700".
        case 0x4000000: std::snprintf(text, sizeof text, "Manual %d", frameCount - manualPosition); break;
        case 0x5000000: std::snprintf(text, sizeof text, "RandomR %d", framesPerEvent); break;
        case 0x6000000: std::snprintf(text, sizeof text, "RandomC %d", framesPerEvent); break;
        case 0x7000000:
            std::snprintf(text, sizeof text, "RandomM %d %d", framesPerEvent, framesPerEvent - randomManualPosition);
            break;
        default: break;
    }
    return text;
}

// Writes the head lines, then the rows of frames first to last, both included, and puts the file
// in place with Commit. Answers 1 when that succeeds, 0 when the file cannot be opened or
// committed, and 2 when progress.advance asks to stop.
int WriteTrvaCsv(const std::string& path, int first, int last, int channels, int sheet,
                 const TrvaExportSource& s, const TrvaExportProgress& progress) {
    const std::string name = ExportCsvPath(path);
    ExportLineFile out(name);
    if (!out.IsOpen()) return 0;
    // An unknown sheet still gives a file with the head and conversion lines, but no data count,
    // column header or rows.
    const bool known = sheet >= 0 && sheet <= 3;
    const bool perFrame = sheet == TRVA_SHEET_B || sheet == TRVA_SHEET_D;
    const int frames = last - first + 1;
    out.Line("#TALVERN TRVA DATA");
    WriteExportSheetHead(out, sheet, s);
    WriteExportFrameLines(out, s, frames);
    out.Put("#SamplingRate(sps),,%d\r\n", s.recordRate * 10);
    if (known) out.Put("#NumberOfDatas,,%d\r\n", perFrame ? frames : frames * kSamples);
    out.Line(ConversionLine("#Sloap", channels, sheet, s.factors));
    out.Line(ConversionLine("#Interval", channels, sheet, s.offsets));
    out.End();

    // Gets the number of the last step, not the count: four frames are steps 0 to 3, as passed to
    // advance.
    if (progress.open) progress.open(last - first);
    if (known) {
        out.Line(ColumnHeader(channels, sheet));
        int dataNo = 0;
        for (int frame = first; frame <= last; ++frame) {
            // Each callback may be absent: a default record or time code is used instead, and the
            // frame number is then the raw one.
            const TRVA_PARAMS r = s.record ? s.record(frame) : TRVA_PARAMS{};
            // Built once a frame, so all ten sample rows of a frame show the same time code.
            const std::string irig = channels & TRVA_CHANNEL_IRIG
                                         ? IrigCells(s.timeCode ? s.timeCode(frame) : IRIGLIB_TIMECODE{})
                                         : std::string();
            const int frameNo = s.displayFrame ? s.displayFrame(frame) : frame;
            if (perFrame) {
                std::string row = std::to_string(dataNo++) + "," + std::to_string(frameNo);
                for (int i = 0; (channels & TRVA_CHANNEL_DIGITAL) && i < kSamples; ++i)
                    row += sheet == TRVA_SHEET_B ? HexCell(r.digital[i]) : DigitalBits(r.digital[i]);
                for (const Analog& a : kAnalog)
                    for (int i = 0; (channels & a.bit) && i < kSamples; ++i)
                        row += "," + Value(s, a.index, Samples(r, a.index)[i], "%f");
                out.Line(row + irig);
            } else {
                for (int i = 0; i < kSamples; ++i) {
                    std::string row = std::to_string(dataNo++) + "," + std::to_string(frameNo) + "," + std::to_string(i);
                    if (channels & TRVA_CHANNEL_DIGITAL)
                        row += sheet == TRVA_SHEET_A ? HexCell(r.digital[i]) : DigitalBits(r.digital[i]);
                    for (const Analog& a : kAnalog)
                        if (channels & a.bit) row += "," + Value(s, a.index, Samples(r, a.index)[i], "%f");
                    out.Line(row + irig);
                }
            }
            // Asked after the rows of the frame are written, so a stop on the last frame also
            // drops the file.
            if (progress.advance && !progress.advance(frame - first)) {
                // Cancelled: the new file is dropped, an earlier one stays.
                if (progress.close) progress.close();
                out.Discard();
                return 2;
            }
        }
    }
    if (progress.close) progress.close();
    return out.Commit() ? 1 : 0;
}

// Writes the test file, a file for each selected analog channel, six for the digital inputs, and
// last the index, which needs the names collected on the way. Each early return leaves the set
// without Commit. IRIG selects nothing here.
int WriteTrvaIsoSet(const std::string& path, int first, int last, int channels, const TrvaExportSource& s) {
    const IsoSetNames names = IsoSetNamesOf(path);
    const double t = s.intervalSeconds;
    const int n = (last - first + 1) * kSamples;
    ExportFileSet set(names);
    if (!WriteIsoTestFile(set, names, t, s.firstFrameSeconds, n)) return 0;

    std::vector<std::string> channelNames;
    // The test file comes first as .001, so channels start at 2 and are numbered without gaps: A
    // and C alone become .002 and .003.
    int counter = 2;
    for (const Analog& a : kAnalog) {
        if (!(channels & a.bit)) continue;
        ExportLineFile& f = set.Add(names.ChannelFile(counter++));
        if (!f.IsOpen()) return 0;
        const std::string channel = names.title + " Analog-" + a.letter;
        WriteIsoChannelHead(f, channel, t);
        f.Line("/" + s.unit);
        char comment[128];
        const float factor = s.factors[static_cast<size_t>(a.index)];
        const float offset = s.offsets[static_cast<size_t>(a.index)];
        // The compact form, without the blank after Comment, applies to channel A alone.
        std::snprintf(comment, sizeof comment,
                      s.compactCommentA && a.index == 0 ? "/Comment(Sloap %f Intercept %f)"
                                                        : "/Comment (Sloap %f Intercept %f)",
                      factor, offset);
        f.Line(comment);
        f.Line(ExportNumber("/%g", s.firstFrameSeconds));
        f.Put("/%d\r\n", n);
        // Records are fetched again for each channel file, so s.record has to give the same answer
        // for a frame every time.
        for (int frame = first; frame <= last; ++frame) {
            const TRVA_PARAMS r = s.record ? s.record(frame) : TRVA_PARAMS{};
            for (int i = 0; i < kSamples; ++i) f.Line(Value(s, a.index, Samples(r, a.index)[i], "%g"));
        }
        channelNames.push_back(channel);
    }
    for (int d = 0; (channels & TRVA_CHANNEL_DIGITAL) && d < 6; ++d) {
        ExportLineFile& f = set.Add(names.ChannelFile(counter++));
        if (!f.IsOpen()) return 0;
        const std::string channel = names.title + " Digital-" + std::to_string(d);
        WriteIsoChannelHead(f, channel, t);
        f.Line("/0");
        f.Line("/Comment");
        f.Line(ExportNumber("/%g", s.firstFrameSeconds));
        f.Put("/%d\r\n", n);
        for (int frame = first; frame <= last; ++frame) {
            const TRVA_PARAMS r = s.record ? s.record(frame) : TRVA_PARAMS{};
            for (int i = 0; i < kSamples; ++i) f.Put("%d\r\n", (r.digital[i] >> d) & 1);
        }
        channelNames.push_back(channel);
    }
    // Commit runs only when the index was written.
    return WriteIsoIndexFile(set, names, channelNames) && set.Commit() ? 1 : 0;
}
