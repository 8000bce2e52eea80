// The Export ADBoard dialog's rules, without Qt: the board list (the open
// board's boards for a camera export, every viewer's wave data boards for a
// viewer export), the channel rows of the chosen board, and the default
// file names.
#pragma once

#include <string>
#include <vector>

#include "viewer/analog/analog_records.h"

class CKDXAnalogBoard;

namespace kdx::viewer {

class AnalogExportHost;

// The board list holds at most this many entries.
inline constexpr int kAdBoardListMax = 100;

struct AdBoardEntry {
    std::string text;
    int itemData = 0;  // viewer export: viewer number + board index x 65536
    bool hasData = false;
};

// Camera export: "<maker> <model> ID:NN" of each board; an entry has data
// when its record has samples and channels.
std::vector<AdBoardEntry> CameraBoardEntries(::CKDXAnalogBoard& board);
// Viewer export: each viewer's boards, "viewNNN ID:NN export OK" with
// samples, "viewNNN ID:n Nodata" (board index) without, "viewNNN Nodata"
// for a viewer without wave data.
std::vector<AdBoardEntry> ViewerBoardEntries(AnalogExportHost& host);
// The viewer number and board index an entry's item data names.
inline int EntryViewer(int itemData) { return itemData & 0xFFFF; }
inline int EntryBoard(int itemData) { return itemData / 65536; }

struct AdChannelRow {
    std::string text;
    std::string device;  // the maker text
};
// Rows of a record's channels: "ID:NN Channeln" (camera export) or
// "viewNNN ID:NN Channeln" (viewer export, viewer > 0).
std::vector<AdChannelRow> ChannelRows(const AnalogSampleRecord& record, int viewer);

// Default names: "cam_NNN_WaveData.ISO" / "view_NNN_WaveData.ISO" for an
// ISO-type set, "wvd_NNN_WaveData.csv" with the board id for a CSV sheet.
std::string AdBoardIsoName(bool camera, int number);
std::string AdBoardCsvName(int boardId);

}  // namespace kdx::viewer
