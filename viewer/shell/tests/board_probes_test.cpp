// The start-up board probes against real libraries loaded through the
// module loader: analog boards by which libraries load, the D/A board by
// whether its open call answers 0.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "viewer/shell/board_probes.h"
#include "viewer/shell/tests/scoped_env.h"

namespace {

using kdx::test::ScopedEnv;

std::string Folder(const char* name) {
    return (std::filesystem::path(KDX_PROBE_LIBRARY_DIR) / name).string();
}

TEST(BoardProbes, ByTheLibrariesFound) {
    ScopedEnv only("KDX_MODULE_PATH_ONLY", "1");
    struct Case {
        const char* folder;
        int32_t analog;
        int32_t da;
    } cases[] = {
        {"none", 0, 0},
        {"all", 4 | 2, 1},                // caio, fbiad, a D/A board that opens
        {"contec_da_refused", 4, 0},      // caio; the D/A open call answers 1
    };
    for (const Case& c : cases) {
        ScopedEnv path("KDX_MODULE_PATH", Folder(c.folder));
        EXPECT_EQ(kdx::viewer::ProbeAnalogBoards(), c.analog) << c.folder;
        EXPECT_EQ(kdx::viewer::ProbeDaBoard(), c.da) << c.folder;
    }
}

}  // namespace
