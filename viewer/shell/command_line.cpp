/*
 * Scans the parameters for two switches and sets a flag for each one found, ignoring the rest.
 */
#include "viewer/shell/command_line.h"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace kdx::viewer {

namespace {

bool SameWithoutCase(std::string_view a, std::string_view b) {
    // Sizes are compared first because this form of std::equal would otherwise read past the end
    // of b.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // std::tolower is undefined for negative char values, hence the casts.
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

}  // namespace

ShellCommandLine ParseShellCommandLine(const std::vector<std::string>& parameters) {
    ShellCommandLine line;
    for (const std::string& parameter : parameters) {
        if (parameter.size() < 2 || (parameter[0] != '/' && parameter[0] != '-')) continue;
        const std::string_view name = std::string_view(parameter).substr(1);
        if (SameWithoutCase(name, "Embedding")) line.runEmbedded = true;
        else if (SameWithoutCase(name, "Automation")) line.runAutomated = true;
    }
    return line;
}

}  // namespace kdx::viewer
