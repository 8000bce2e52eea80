/*
 * Runs a table of parameter lists through the shell's command line parser and compares the two
 * flags that come back. The flags are independent: one list can set both, and a file name beside a
 * switch does not disturb it. A word that is not exactly a switch is passed over without an error.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "viewer/shell/command_line.h"

namespace {

using kdx::viewer::ParseShellCommandLine;

struct CommandLineCase {
    std::vector<std::string> parameters;
    bool embedded;
    bool automated;
};

TEST(ShellCommandLine, EmbeddingAndAutomationSwitchesInEitherFormAndAnyCase) {
    const CommandLineCase cases[] = {
        {{}, false, false},
        {{"/Embedding"}, true, false},
        {{"-Embedding"}, true, false},
        {{"/EMBEDDING"}, true, false},
        {{"-embedding"}, true, false},
        {{"/Automation"}, false, true},
        {{"-AUTOMATION"}, false, true},
        {{"recording.cih", "/automation"}, false, true},
        {{"/Embedding", "-Automation"}, true, true},
        // Not the switches: no switch mark, another mark, a longer or
        // shorter name, the mark alone.
        {{"Embedding"}, false, false},
        {{"+Embedding"}, false, false},
        {{"/Embeddings"}, false, false},
        {{"-Embed"}, false, false},
        {{"/"}, false, false},
        {{"-"}, false, false},
        {{""}, false, false},
    };
    for (const CommandLineCase& c : cases) {
        const auto line = ParseShellCommandLine(c.parameters);
        // front() on an empty list is undefined, so the case without parameters gets a label of
        // its own.
        const std::string shown = c.parameters.empty() ? "(none)" : c.parameters.front();
        EXPECT_EQ(line.runEmbedded, c.embedded) << shown;
        EXPECT_EQ(line.runAutomated, c.automated) << shown;
    }
}

}  // namespace
