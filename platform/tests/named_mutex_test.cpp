#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/device_io.h"
#include "platform/named_mutex.h"
#include "tests/support/temp_folder.h"

namespace {

// Each test uses names of its own, so parallel runs of this program and
// others do not meet.
std::string UniqueName(const char* base) {
    return std::string(base) + " " + std::to_string(getpid()) + "/" +
           testing::UnitTest::GetInstance()->current_test_info()->name();
}

}  // namespace

// Every test locks in a runtime folder of its own, removed with the lock
// files when the test ends.
class NamedMutex : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(runtime_.Path().empty());
        const char* old = std::getenv("XDG_RUNTIME_DIR");
        hadOld_ = old != nullptr;
        if (old) old_ = old;
        setenv("XDG_RUNTIME_DIR", runtime_.Path().c_str(), 1);
    }
    void TearDown() override {
        if (hadOld_) setenv("XDG_RUNTIME_DIR", old_.c_str(), 1);
        else unsetenv("XDG_RUNTIME_DIR");
    }

    kdx::test::TempFolder runtime_{"nm"};

private:
    bool hadOld_ = false;
    std::string old_;
};

namespace {

TEST_F(NamedMutex, SecondCreatorInTheSameProcessSeesAlreadyExists) {
    const std::string name = UniqueName("KDX application");
    {
        kdx::NamedMutex first(name);
        ASSERT_TRUE(first.IsValid());
        EXPECT_TRUE(first.IsHolder());
        EXPECT_EQ(first.LastError(), static_cast<DWORD>(ERROR_SUCCESS));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));

        kdx::NamedMutex second(name);
        EXPECT_TRUE(second.IsValid());
        EXPECT_FALSE(second.IsHolder());
        EXPECT_TRUE(second.AlreadyExisted());
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));

        kdx::NamedMutex other(name + "x");
        EXPECT_TRUE(other.IsHolder()) << "another name is another mutex";
    }
    // The holder is gone: the next creator holds it again.
    kdx::NamedMutex again(name);
    EXPECT_TRUE(again.IsHolder());
    EXPECT_FALSE(again.AlreadyExisted());
}

// Runs `body` in a child process and returns its exit status.
template <class Body>
int InChild(Body body) {
    pid_t pid = fork();
    if (pid == 0) _exit(body());
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100;
}

TEST_F(NamedMutex, SecondProcessSeesAlreadyExistsUntilTheFirstEnds) {
    const std::string name = UniqueName("KDX application");
    auto probe = [&name]() -> int {
        kdx::NamedMutex m(name);
        if (!m.IsValid()) return 3;
        return m.AlreadyExisted() ? 1 : 0;
    };
    {
        kdx::NamedMutex first(name);
        ASSERT_TRUE(first.IsHolder());
        EXPECT_EQ(InChild(probe), 1);
    }
    EXPECT_EQ(InChild(probe), 0);

    // The child holds it and ends: its lock goes with the process.
    int toParent[2], toChild[2];
    ASSERT_EQ(pipe(toParent), 0);
    ASSERT_EQ(pipe(toChild), 0);
    pid_t pid = fork();
    if (pid == 0) {
        // Only our own ends stay open, so the read below ends (EOF) if the
        // parent goes away.
        close(toParent[0]);
        close(toChild[1]);
        kdx::NamedMutex m(name);
        char c = m.IsHolder() ? 'h' : 'n';
        (void)!write(toParent[1], &c, 1);
        char go;
        (void)!read(toChild[0], &go, 1);  // the parent says when to end
        _exit(0);
    }
    close(toParent[1]);
    close(toChild[0]);
    char c = 0;
    ASSERT_EQ(read(toParent[0], &c, 1), 1);
    EXPECT_EQ(c, 'h');
    {
        kdx::NamedMutex whileChildHolds(name);
        EXPECT_TRUE(whileChildHolds.AlreadyExisted());
    }
    ASSERT_EQ(write(toChild[1], "x", 1), 1);
    int status = 0;
    waitpid(pid, &status, 0);
    close(toParent[0]);
    close(toChild[1]);
    kdx::NamedMutex after(name);
    EXPECT_TRUE(after.IsHolder());
}

TEST_F(NamedMutex, LockFileNameIsSafeAndLivesInTheRuntimeFolder) {
    const std::filesystem::path dir = runtime_.Path();

    const std::string path = kdx::NamedMutex::LockFilePath("../../etc/KDX app*?");
    const std::filesystem::path p(path);
    EXPECT_EQ(p.parent_path(), dir);
    const std::string file = p.filename().string();
    EXPECT_EQ(file.find('/'), std::string::npos);
    EXPECT_EQ(file.find(' '), std::string::npos);
    EXPECT_EQ(file.find('*'), std::string::npos);
    EXPECT_NE(file.find("etc_KDX_app"), std::string::npos);
    // Names that differ only in replaced characters stay apart.
    EXPECT_NE(kdx::NamedMutex::LockFilePath("a/b"), kdx::NamedMutex::LockFilePath("a_b"));
    EXPECT_LT(kdx::NamedMutex::LockFilePath(std::string(5000, 'k')).size(), dir.string().size() + 120);
    {
        kdx::NamedMutex m("../../etc/KDX app*?");
        EXPECT_TRUE(m.IsHolder());
        EXPECT_TRUE(std::filesystem::exists(path));
    }

}

// The lock folder must be the user's own: a runtime folder that is
// relative, a link, or writable by others is passed over for a private
// folder of the user's in /tmp, never /tmp itself, where another user
// could create the lock file first and keep the viewer from starting.
TEST_F(NamedMutex, OnlyAFolderOfTheUsersOwnHoldsTheLocks) {
    namespace fs = std::filesystem;
    const fs::path own = "/tmp/kdx-" + std::to_string(getuid());
    const fs::path open = runtime_.Path() / "open";
    fs::create_directory(open);
    fs::permissions(open, fs::perms::all);
    const fs::path link = runtime_.Path() / "link";
    fs::create_directory_symlink(runtime_.Path(), link);
    for (const std::string& runtime : {std::string("relative/dir"), open.string(), link.string()}) {
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        EXPECT_EQ(fs::path(kdx::NamedMutex::LockFilePath("x")).parent_path(), own) << runtime;
    }
    unsetenv("XDG_RUNTIME_DIR");
    const std::string name = UniqueName("KDX application");
    {
        kdx::NamedMutex m(name);
        EXPECT_TRUE(m.IsHolder());
        struct stat st {};
        ASSERT_EQ(lstat(own.c_str(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_EQ(st.st_uid, getuid());
        EXPECT_EQ(st.st_mode & 077, 0u) << "nobody else may enter the folder";
        EXPECT_EQ(fs::path(kdx::NamedMutex::LockFilePath(name)).parent_path(), own);
    }
    fs::remove(kdx::NamedMutex::LockFilePath(name));
}

TEST_F(NamedMutex, EmptyNameIsRefused) {
    kdx::NamedMutex m("");
    EXPECT_FALSE(m.IsValid());
    EXPECT_FALSE(m.IsHolder());
    EXPECT_EQ(m.LastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

}  // namespace
