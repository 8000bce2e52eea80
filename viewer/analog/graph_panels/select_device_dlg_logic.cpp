/*
 * Filters a fixed table by bit mask, keeping the table's order: a mask of 6 gives Interface and
 * CONTEC, and a mask of 0 gives an empty list.
 */
#include "viewer/analog/graph_panels/select_device_dlg_logic.h"

#include "viewer/analog/analog_records.h"

namespace kdx::viewer {

std::vector<SelectDeviceEntry> SelectDeviceEntries(int offeredSources) {
    static constexpr SelectDeviceEntry kAll[] = {
        {"TRVA", GRAPH_SOURCE_TRVA},
        {"Interface", GRAPH_SOURCE_INTERFACE_BOARD},
        {"CONTEC", GRAPH_SOURCE_CONTEC_BOARD},
    };
    std::vector<SelectDeviceEntry> entries;
    for (const SelectDeviceEntry& entry : kAll)
        if (offeredSources & entry.source) entries.push_back(entry);
    return entries;
}

}  // namespace kdx::viewer
