// Writers of the wave data CSV sheet and ISO-type channel file set.
#include "viewer/analog/wave_export.h"

#include <algorithm>
#include <cstdio>

#include "recording_container/channel_export_files.h"

namespace {

// Compared with the raw value, before slope and intercept are applied; anything above it is
// written as "over".
constexpr double kOverLimit = 999.0;

// Held samples, never more than the buffer has.
int Held(const WaveExportSamples& s) {
    // The channel test also protects the division below from zero.
    if (!s.data || s.record.channels < 1) return 0;
    return static_cast<int>(std::min<int64_t>(s.held, static_cast<int64_t>(s.data->size()) / s.record.channels));
}

// Positions name entries of the record's channel table.
bool ChannelsInTable(const std::vector<int>& channels) {
    return std::all_of(channels.begin(), channels.end(), [](int c) { return c >= 0 && c < kAnalogMaxChannels; });
}

// Sample s of position c when the samples hold it.
bool Holds(const WaveExportSamples& w, int held, int64_t s, int c) {
    // A position can lie inside the 32-entry table and still be beyond the channels sampled.
    // Without the last test the index would run into the next sample's values.
    return s >= 0 && s < held && c < w.record.channels;
}

// A CSV cell of sample s, channel position c: ",over", ",<value>" or ","
// beyond the held samples.
std::string Cell(const WaveExportSamples& w, int held, const AnalogScaling& k, int64_t s, int c) {
    if (!Holds(w, held, s, c)) return ",";
    const float raw = (*w.data)[static_cast<size_t>(s) * w.record.channels + c];
    if (raw > kOverLimit) return ",over";
    // With slope 10 and intercept 1, a raw value of 2 is written as 21.
    return "," + ExportNumber("%f", static_cast<double>(raw) * k.slope[static_cast<size_t>(c)] +
                                        k.intercept[static_cast<size_t>(c)]);
}

// "#Sloap" or "#Intercept" with one value per channel: above each column
// (sheet A) or above the first column of each channel's group (sheet B).
std::string ScalingLine(const char* label, const std::vector<int>& channels, int sheet, int spf,
                        const std::array<float, kAnalogMaxChannels>& values) {
    // The label and its two commas fill the first two columns. For sheet 1 the values start right
    // there and stand spf columns apart: with spf 3 they fall into columns 3 and 6, above "-0" of
    // each channel. For the other sheets a further comma skips the SampleNo column, and the values
    // follow side by side.
    std::string line = std::string(label) + ",,";
    for (size_t i = 0; i < channels.size(); ++i) {
        const std::string v = ExportNumber("%f", values[static_cast<size_t>(channels[i])]);
        if (sheet == 1) line += (i == 0 ? std::string() : std::string(static_cast<size_t>(spf), ',')) + v;
        else line += "," + v;
    }
    return line;
}

}  // namespace

bool ExportChannelList(const int* channels, int count, std::vector<int>& out) {
    // A null list is accepted with a count of zero or less and gives an empty vector; max keeps a
    // negative count from forming a backward range.
    if (count > 0 && !channels) return false;
    out.assign(channels, channels + std::max(count, 0));
    return true;
}

// Uses the same formula as SelectWaveSamples, so an export splits samples into frames as a saved
// file does. If one changes, the other has to follow.
int WaveSamplesPerFrame(float rate, int recordRate) {
    const double perFrame = recordRate > 0 ? static_cast<double>(rate) / recordRate : 1.0;
    return perFrame >= 1.0 && perFrame < 1e9 ? static_cast<int>(perFrame) : 1;
}

bool WriteWaveCsv(const std::string& path, int first, int last, const std::vector<int>& channels, int sheet,
                  const TrvaExportSource& h, const WaveExportSamples& w, const AnalogScaling& k) {
    // Checked before the file is opened, so refused arguments touch nothing on disk. The position
    // check also covers the slope, intercept and channel number lookups made later without a test.
    if (!ChannelsInTable(channels) || last < first) return false;
    ExportLineFile out(ExportCsvPath(path));
    if (!out.IsOpen()) return false;
    const int spf = WaveSamplesPerFrame(w.record.rate, h.recordRate);
    const int frames = last - first + 1;
    const int held = Held(w);
    out.Line("#TALVERN WAVE DATA");
    WriteExportSheetHead(out, sheet, h);
    out.Put("#AnalogBoardType,,%s %s,\r\n", w.record.maker, w.record.model);
    out.Put("#AnalogBoardID,,%02d\r\n", w.record.boardId);
    WriteExportFrameLines(out, h, frames);
    out.Put("#SamplingRate(sps),,%f\r\n", static_cast<double>(w.record.rate));
    // The count is that of the rows: 10 frames of 4 samples give 40 on sheet 0 and 10 on sheet 1.
    if (sheet >= 0 && sheet <= 3)
        out.Put("#NumberOfDatas,,%d\r\n", sheet == 1 || sheet == 3 ? frames : frames * spf);
    out.Line(ScalingLine("#Sloap", channels, sheet, spf, k.slope));
    out.Line(ScalingLine("#Intercept", channels, sheet, spf, k.intercept));
    out.End();

    // Counts rows from 0 through the whole sheet, whatever frame the range starts at.
    int dataNo = 0;
    if (sheet == 0) {
        std::string head = "DataNo,FrameNo,SampleNo";
        for (const int c : channels) head += ",Channel " + std::to_string(w.record.channelNumbers[c]);
        out.Line(head);
        for (int f = first; f <= last; ++f) {
            // The mapping to a display number is optional; without one the frame index itself is
            // printed. The samples are looked up by f in both cases.
            const int frameNo = h.displayFrame ? h.displayFrame(f) : f;
            for (int i = 0; i < spf; ++i) {
                std::string row = std::to_string(dataNo++) + "," + std::to_string(frameNo) + "," + std::to_string(i);
                // Sample i of frame f lies at f * spf + i, so frame 5 with spf 4 and i = 2 reads
                // sample 22. The product is taken in 64 bits because a late frame at a high rate
                // can exceed int.
                for (const int c : channels) row += Cell(w, held, k, int64_t{f} * spf + i, c);
                out.Line(row);
            }
        }
    } else if (sheet == 1) {
        std::string head = "DataNo,FrameNo";
        for (const int c : channels)
            for (int i = 0; i < spf; ++i)
                head += ",Channel" + std::to_string(w.record.channelNumbers[c]) + "-" + std::to_string(i);
        out.Line(head);
        for (int f = first; f <= last; ++f) {
            std::string row = std::to_string(dataNo++) + "," + std::to_string(h.displayFrame ? h.displayFrame(f) : f);
            // The nesting, channel outside and sample inside, has to match the heading loop above,
            // or values would land under the wrong title.
            for (const int c : channels)
                for (int i = 0; i < spf; ++i) row += Cell(w, held, k, int64_t{f} * spf + i, c);
            out.Line(row);
        }
    }
    return out.Commit();
}

bool WriteWaveIsoSet(const std::string& path, int first, int last, const std::vector<int>& channels,
                     const TrvaExportSource& h, const WaveExportSamples& w, const AnalogScaling& k, double interval) {
    if (!ChannelsInTable(channels) || last < first) return false;
    const IsoSetNames names = IsoSetNamesOf(path);
    const int spf = WaveSamplesPerFrame(w.record.rate, h.recordRate);
    const int count = (last - first + 1) * spf;
    const int held = Held(w);
    ExportFileSet set(names);
    // The test file comes first and takes number 1, which is why the channel files count from 2.
    if (!WriteIsoTestFile(set, names, interval, h.firstFrameSeconds, count)) return false;

    std::vector<std::string> channelNames;
    int number = 2;
    for (const int c : channels) {
        ExportLineFile& f = set.Add(names.ChannelFile(number++));
        if (!f.IsOpen()) return false;
        const std::string name = names.title + " Channel" + std::to_string(w.record.channelNumbers[c]);
        WriteIsoChannelHead(f, name, interval);
        f.Line(std::string("/") + k.unit);
        char comment[128];
        std::snprintf(comment, sizeof comment, "/Comment (Sloap %f Intercept %f)",
                      static_cast<double>(k.slope[static_cast<size_t>(c)]),
                      static_cast<double>(k.intercept[static_cast<size_t>(c)]));
        f.Line(comment);
        f.Line(ExportNumber("/%g", h.firstFrameSeconds));
        f.Put("/%d\r\n", count);
        // The end is exclusive and covers the last frame whole: frames 2 to 3 with spf 4 run over
        // samples 8 to 15.
        for (int64_t s = int64_t{first} * spf; s < (int64_t{last} + 1) * spf; ++s) {
            if (!Holds(w, held, s, c)) continue;
            const float raw = (*w.data)[static_cast<size_t>(s) * w.record.channels + c];
            // One value a line, the overflow marker too.
            if (raw > kOverLimit) f.Line(",over");
            else f.Line(ExportNumber("%f", static_cast<double>(raw) * k.slope[static_cast<size_t>(c)] +
                                                 k.intercept[static_cast<size_t>(c)]));
        }
        // Names are gathered in file order, since the index file lists the channels from them and
        // can be written only after the loop.
        channelNames.push_back(name);
    }
    // The set is committed only once the index has been written too.
    return WriteIsoIndexFile(set, names, channelNames) && set.Commit();
}
