/*
 * Turns plain values into the list texts, the sheet code and the file names that the export dialog
 * needs. The functions keep no state between calls and can run in any order.
 */
#include "viewer/analog/export_trva_dlg_logic.h"

#include <cstdio>

namespace kdx::viewer {

namespace {

const char kTrvaOk[] = "TRVA export OK";
const char kNoData[] = "No data";

}  // namespace

int TrvaCsvSheetCode(int sheetType, int digitalMode) {
    // Only types 0 and 1 have a separate-bit form: type 1 with mode 1 gives 3, while the ISO type
    // 4 passes through unchanged.
    if (digitalMode == 1 && (sheetType == 0 || sheetType == 1)) return sheetType + 2;
    return sheetType;
}

std::string TrvaCameraEntry(int n, bool hasId, int id, bool trva) {
    char text[64];
    if (hasId)
        std::snprintf(text, sizeof text, "cam_%03d  ID:%02d  ", n, id);
    else
        std::snprintf(text, sizeof text, "cam_%03d", n);
    return std::string(text) + (trva ? kTrvaOk : kNoData);
}

std::string TrvaViewerEntry(int n, bool trva) {
    char text[32];
    std::snprintf(text, sizeof text, "view_%03d", n);
    return std::string(text) + (trva ? kTrvaOk : kNoData);
}

std::string TrvaExportName(bool camera, int n, bool iso) {
    char text[48];
    std::snprintf(text, sizeof text, "%s_%03d_TrvaData.%s", camera ? "cam" : "view", n, iso ? "ISO" : "csv");
    return text;
}

}  // namespace kdx::viewer
