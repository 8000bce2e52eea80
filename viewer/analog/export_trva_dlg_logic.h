// The Export TRVA data dialog's rules, without Qt: the list texts of the
// cameras and viewer windows, the CSV sheet code the recording is asked
// for, and the default file names.
#pragma once

#include <string>

namespace kdx::viewer {

// Source bits beside the TRVA channels (see trva_download_dlg_logic.h).
constexpr int kTrvaSourceIrig = 0x08;
// Sources checked when the dialog opens: analog A-D and digital.
constexpr int kTrvaExportDefaultSources = 0x37;
// Sheet type of the ISO-type channel file set.
constexpr int kTrvaSheetIso = 4;
// The list holds at most this many cameras or viewers.
constexpr int kTrvaExportListMax = 100;

// Type A (0) or B (1) with the digital mode: 1 "1Bit separate" turns them
// into 2 and 3.
int TrvaCsvSheetCode(int sheetType, int digitalMode);

// "cam_NNN  ID:NN  " (with the camera's id) or "cam_NNN", then "TRVA export
// OK" or "No data".
std::string TrvaCameraEntry(int n, bool hasId, int id, bool trva);
// "view_NNN", then "TRVA export OK" or "No data".
std::string TrvaViewerEntry(int n, bool trva);
// "cam_NNN_TrvaData.ISO" / ".csv" or "view_NNN_TrvaData.ISO" / ".csv".
std::string TrvaExportName(bool camera, int n, bool iso);

}  // namespace kdx::viewer
