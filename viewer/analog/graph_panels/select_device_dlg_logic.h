// Which graph data sources the Select Device dialog offers, in list order.
#pragma once

#include <vector>

namespace kdx::viewer {

struct SelectDeviceEntry {
    const char* text;
    int source;  // GraphSourceKind bit, the entry's item data
};

// The entries for the offered GraphSourceKind bits: "TRVA", "Interface",
// "CONTEC", each only when its bit is set.
std::vector<SelectDeviceEntry> SelectDeviceEntries(int offeredSources);

}  // namespace kdx::viewer
