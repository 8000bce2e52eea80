// The module loader: name mapping, search order, reference counting and the
// load and unload hooks of a real plug-in.
#include "platform/module_loader.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/tests/module_loader/hook_counter.h"

namespace fs = std::filesystem;

namespace {

// Both folders hold a LoaderHookModule.so; the tests expect variant 1 from dir1 and variant 2 from
// dir2, which shows the folder a load came from.
const std::string kDir1 = std::string(KDX_LOADER_TEST_MODULE_DIR) + "/dir1";
const std::string kDir2 = std::string(KDX_LOADER_TEST_MODULE_DIR) + "/dir2";

using DriverProcFn = int (*)(int, int, intptr_t, intptr_t, intptr_t);

// Asks the module for its variant through DriverProc, which ignores its arguments. A result of 0
// means that DriverProc was not found.
int Variant(HMODULE module) {
    auto proc = reinterpret_cast<DriverProcFn>(GetProcAddress(module, "DriverProc"));
    return proc ? proc(0, 0, 0, 0, 0) : 0;
}

class ModuleLoaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The counts outlive the module, so without this reset those of an earlier test in the
        // same process would add to this one's.
        HookCounterReset();
        unsetenv("KDX_MODULE_PATH_ONLY");
        setenv("KDX_MODULE_PATH", kDir1.c_str(), 1);
    }
    void TearDown() override {
        unsetenv("KDX_MODULE_PATH_ONLY");
        unsetenv("KDX_MODULE_PATH");
    }
};

// A .dll ending in either case becomes .so, and a name without an extension gains it. A trailing
// dot is dropped and nothing is added, so "NoExtension." gives "NoExtension".
TEST(ModuleFileNameTest, WindowsNamesMapToSharedObjects) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"Qlox1394.dll", "Qlox1394.so"},
        {"QLOXOPT.DLL", "QLOXOPT.so"},
        {"Qlox1394", "Qlox1394.so"},
        {"QloxPci.so", "QloxPci.so"},
        {"dir/QloxEth.dll", "dir/QloxEth.so"},
        {"NoExtension.", "NoExtension"},
    };
    for (const Case& c : cases) EXPECT_EQ(kdx::ModuleFileName(c.in), c.out) << c.in;
}

TEST_F(ModuleLoaderTest, HooksRunOnEveryLoadAndUnload) {
    // The second round shows that the module is loaded afresh after a real unload: both counts go
    // to 1, then to 2.
    for (int round = 1; round <= 2; ++round) {
        HMODULE module = LoadLibraryA("LoaderHookModule.dll");
        ASSERT_NE(module, nullptr) << kdx::ModuleLoadError();
        EXPECT_EQ(HookCounterLoads(1), round);
        EXPECT_EQ(Variant(module), 1);
        EXPECT_TRUE(FreeLibrary(module));
        EXPECT_EQ(HookCounterUnloads(1), round) << "the module was not really unloaded";
    }
}

TEST_F(ModuleLoaderTest, SecondLoadSharesTheModuleUntilTheLastFree) {
    HMODULE first = LoadLibraryA("LoaderHookModule.dll");
    HMODULE second = LoadLibraryA("LoaderHookModule.dll");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    EXPECT_EQ(HookCounterLoads(1), 1);
    // Two loads need two frees: after the first the unload count is still 0 and the module can be
    // called.
    EXPECT_TRUE(FreeLibrary(first));
    EXPECT_EQ(HookCounterUnloads(1), 0);
    EXPECT_EQ(Variant(second), 1);
    EXPECT_TRUE(FreeLibrary(second));
    EXPECT_EQ(HookCounterUnloads(1), 1);
}

TEST_F(ModuleLoaderTest, OnlyDriverProcLeavesTheModule) {
    HMODULE module = LoadLibraryA("LoaderHookModule");
    ASSERT_NE(module, nullptr);
    EXPECT_NE(GetProcAddress(module, "DriverProc"), nullptr);
    // This is the mangled C++ name of HookModuleInternal() (18 is the length of the name). The
    // plain name would be missing even if the function were exported.
    EXPECT_EQ(GetProcAddress(module, "_Z18HookModuleInternalv"), nullptr);
    EXPECT_EQ(GetProcAddress(module, "NoSuchFunction"), nullptr);
    EXPECT_EQ(GetProcAddress(nullptr, "DriverProc"), nullptr);
    FreeLibrary(module);
}

TEST_F(ModuleLoaderTest, NameIsMatchedWithoutCaseWhenNoExactFileExists) {
    // The case differs in both the stem and the extension from LoaderHookModule.so on disk.
    HMODULE module = LoadLibraryA("loaderhookmodule.DLL");
    ASSERT_NE(module, nullptr) << kdx::ModuleLoadError();
    EXPECT_EQ(Variant(module), 1);
    FreeLibrary(module);
}

TEST_F(ModuleLoaderTest, ModulePathFoldersAreSearchedInOrder) {
    // A folder without the module: the last case must pass over it, and over the empty entry
    // between the two colons, to reach dir2.
    const std::string empty = ::testing::TempDir();
    struct Case {
        std::string path;
        int variant;
    } cases[] = {
        {kDir1 + ":" + kDir2, 1},
        {kDir2 + ":" + kDir1, 2},
        {empty + "::" + kDir2, 2},
    };
    for (const Case& c : cases) {
        setenv("KDX_MODULE_PATH", c.path.c_str(), 1);
        HMODULE module = LoadLibraryA("LoaderHookModule.dll");
        ASSERT_NE(module, nullptr) << c.path;
        EXPECT_EQ(Variant(module), c.variant) << c.path;
        FreeLibrary(module);
    }
}

TEST_F(ModuleLoaderTest, PathWithFolderIsLoadedAsItStands) {
    // With no module path set, only the folder in the name can lead to dir2; the .dll ending is
    // still mapped to .so.
    unsetenv("KDX_MODULE_PATH");
    HMODULE module = LoadLibraryA((kDir2 + "/LoaderHookModule.dll").c_str());
    ASSERT_NE(module, nullptr) << kdx::ModuleLoadError();
    EXPECT_EQ(Variant(module), 2);
    FreeLibrary(module);
}

TEST_F(ModuleLoaderTest, ProgramFolderIsSearchedAfterTheModulePath) {
    // A uniquely named copy beside the test program, found with no path set.
    std::error_code ec;
    const fs::path exeDir = fs::read_symlink("/proc/self/exe").parent_path();
    // The process id keeps runs in parallel from sharing a copy, and the name matches no module in
    // dir1 or dir2.
    const std::string stem = "LoaderHookCopy" + std::to_string(getpid());
    const fs::path copy = exeDir / (stem + ".so");
    fs::copy_file(kDir2 + "/LoaderHookModule.so", copy, fs::copy_options::overwrite_existing, ec);
    ASSERT_FALSE(ec) << ec.message();

    unsetenv("KDX_MODULE_PATH");
    HMODULE module = LoadLibraryA((stem + ".dll").c_str());
    // EXPECT rather than ASSERT, so that a failed load still reaches the removal of the copy at
    // the end.
    EXPECT_NE(module, nullptr) << kdx::ModuleLoadError();
    if (module) {
        EXPECT_EQ(Variant(module), 2);
        FreeLibrary(module);
    }

    // Limited to the module path, the same name is not found.
    setenv("KDX_MODULE_PATH", kDir1.c_str(), 1);
    // The copy is still beside the program here, so a null result comes from the limit and not
    // from a missing file. It must be removed only after this check.
    setenv("KDX_MODULE_PATH_ONLY", "1", 1);
    EXPECT_EQ(LoadLibraryA((stem + ".dll").c_str()), nullptr);
    fs::remove(copy, ec);
}

TEST_F(ModuleLoaderTest, MissingModuleGivesNullAndAReason) {
    EXPECT_EQ(LoadLibraryA("NoSuchModule.dll"), nullptr);
    // The reason names the mapped file, so the search is for .so although .dll was asked for.
    EXPECT_NE(kdx::ModuleLoadError().find("NoSuchModule.so"), std::string::npos);
    EXPECT_EQ(LoadLibraryA(nullptr), nullptr);
    EXPECT_EQ(LoadLibraryA(""), nullptr);
    EXPECT_FALSE(FreeLibrary(nullptr));
}

}  // namespace
