// The viewer's command line as a document program reads it: a parameter
// that starts with '/' or '-' is a switch, compared without case. Two
// switches change the start: "Embedding" (started by another program to
// hold an embedded object) and "Automation" (started to be driven by
// another program). Either way the viewer initialises no camera and shows
// no window.
#pragma once

#include <string>
#include <vector>

namespace kdx::viewer {

struct ShellCommandLine {
    bool runEmbedded = false;
    bool runAutomated = false;
};

// The parameters after the program name.
ShellCommandLine ParseShellCommandLine(const std::vector<std::string>& parameters);

}  // namespace kdx::viewer
