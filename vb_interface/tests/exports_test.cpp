// The library's dynamic symbol table holds exactly the 195 functions of
// its export list, each found by name.
#include <cstdio>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "zvc4vb_loader.h"

namespace {

// The names of the export list, in its order.
std::vector<std::string> ExportList() {
    std::ifstream in(ZVC4VB_EXPORT_LIST);
    std::vector<std::string> names;
    std::string line;
    bool global = false;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string word;
        if (!(words >> word)) continue;
        if (word == "global:") global = true;
        else if (word == "local:") global = false;
        else if (global && word.back() == ';') names.push_back(word.substr(0, word.size() - 1));
    }
    return names;
}

// Defined symbols of the dynamic symbol table, as nm reads them.
std::set<std::string> DefinedDynamicSymbols(const std::string& file) {
    const std::string command = "nm -D --defined-only '" + file + "'";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    std::set<std::string> names;
    if (!pipe) return names;
    char buffer[512];
    while (fgets(buffer, sizeof buffer, pipe.get()) != nullptr) {
        std::istringstream fields(buffer);
        std::string address, type, name;
        if (fields >> address >> type >> name) names.insert(name);
    }
    return names;
}

TEST(Zvc4VBExports, DynamicSymbolTableHoldsExactlyTheExportList) {
    const std::vector<std::string> list = ExportList();
    const std::set<std::string> expected(list.begin(), list.end());
    ASSERT_EQ(list.size(), 195u);
    ASSERT_EQ(expected.size(), 195u) << "a name is listed twice";

    EXPECT_EQ(DefinedDynamicSymbols(ZVC4VB_FILE), expected);

    vbtest::LoadedZvc4VB lib;
    ASSERT_TRUE(lib.Loaded());
    for (const std::string& name : list) {
        EXPECT_NE(dlsym(lib.Handle(), name.c_str()), nullptr) << name;
    }
    // The library's own helpers stay inside.
    EXPECT_EQ(dlsym(lib.Handle(), "_ZN3kdx2vb6TablesEv"), nullptr);
}

}  // namespace
