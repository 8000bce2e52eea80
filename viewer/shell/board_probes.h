// Start-up probes for the optional boards: which analog input libraries can
// be loaded, and whether the D/A (piezo stage) board answers its open call.
// Nothing is shown when a library is missing.
#pragma once

#include <cstdint>

namespace kdx::viewer {

// GraphSourceKind bits of the analog input libraries found.
constexpr int32_t kGraphSourceInterfaceBoard = 2;  // fbiad
constexpr int32_t kGraphSourceContecBoard = 4;     // caio

// Bit 4 when caio.dll loads, bit 2 when fbiad.dll loads; each library is
// freed again at once.
int32_t ProbeAnalogBoards();

// 1 when H781_2K.dll loads, exports "DA781_Open_DASys" and that call
// returns 0; the library is freed in every case.
int32_t ProbeDaBoard();

}  // namespace kdx::viewer
