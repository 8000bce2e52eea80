/*
 * Turns analog board records into what the Export ADBoard dialog displays: board list entries,
 * channel rows and default file names. Both list builders select one board after another and read
 * its sample record, so the board object or wave data they walk through is left on the last board
 * selected. An entry's item data leads back to its source, and ChannelRows formats the channels of
 * one such record.
 */
#include "viewer/analog/export_adboard_dlg_logic.h"

#include <algorithm>
#include <cstdio>

#include "viewer/analog/analog_board.h"
#include "viewer/analog/export_host.h"
#include "viewer/analog/recording_wave_data.h"

namespace kdx::viewer {

namespace {

template <class... A>
std::string Format(const char* format, A... args) {
    // Longer results are cut to 199 characters and a NUL. The longest text built here, two
    // 64-character fields with an id, stays below that.
    char text[200];
    std::snprintf(text, sizeof text, format, args...);
    return text;
}

// A record's text field, up to its NUL or its end.
std::string Field(const char (&text)[64]) { return std::string(text, strnlen(text, sizeof text)); }

}  // namespace

std::vector<AdBoardEntry> CameraBoardEntries(::CKDXAnalogBoard& board) {
    std::vector<AdBoardEntry> entries;
    const int count = std::min(board.GetBoardCount(), kAdBoardListMax);
    for (int i = 0; i < count; ++i) {
        board.SelectBoard(i);
        AnalogSampleRecord r{};
        board.GetSampleRecord(r);
        entries.push_back({Format("%s %s ID:%02d", Field(r.maker).c_str(), Field(r.model).c_str(), r.boardId), i,
                           r.samples > 0 && r.channels > 0});
    }
    return entries;
}

std::vector<AdBoardEntry> ViewerBoardEntries(AnalogExportHost& host) {
    std::vector<AdBoardEntry> entries;
    const int viewers = host.GetViewerCount();
    // The cap is tested in both loops because one viewer can add several entries.
    for (int v = 1; v <= viewers && static_cast<int>(entries.size()) < kAdBoardListMax; ++v) {
        CKDXWaveDataFile* wave = host.GetViewerWaveData(v);
        if (!wave) {
            entries.push_back({Format("view%03d Nodata", v), v, false});
            continue;
        }
        for (int j = 0; j < wave->GetFileCount() && static_cast<int>(entries.size()) < kAdBoardListMax; ++j) {
            wave->SelectBoard(j);
            AnalogSampleRecord r{};
            wave->GetSampleRecord(r);
            // Item data packs both numbers: viewer 2 with board 1 gives 2 + 65536 = 65538, which
            // EntryViewer masks back to 2 and EntryBoard divides back to 1.
            if (r.samples > 0)
                entries.push_back({Format("view%03d ID:%02d export OK", v, r.boardId), v + j * 65536, true});
            else
                entries.push_back({Format("view%03d ID:%d Nodata", v, j), v + j * 65536, false});
        }
    }
    return entries;
}

std::vector<AdChannelRow> ChannelRows(const AnalogSampleRecord& record, int viewer) {
    std::vector<AdChannelRow> rows;
    // A negative channel count gives no rows, and an oversized one stops at kAnalogMaxChannels.
    const int channels = std::clamp(record.channels, 0, kAnalogMaxChannels);
    for (int k = 0; k < channels; ++k) {
        const int channel = record.channelNumbers[k];
        rows.push_back({viewer > 0 ? Format("view%03d ID:%02d Channel%d", viewer, record.boardId, channel)
                                   : Format("ID:%02d Channel%d", record.boardId, channel),
                        Field(record.maker)});
    }
    return rows;
}

std::string AdBoardIsoName(bool camera, int number) {
    return Format(camera ? "cam_%03d_WaveData.ISO" : "view_%03d_WaveData.ISO", number);
}

std::string AdBoardCsvName(int boardId) { return Format("wvd_%03d_WaveData.csv", boardId); }

}  // namespace kdx::viewer
