#include "platform/replace_file.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/support/temp_folder.h"
#include "tests/support/refused_flock.h"

namespace fs = std::filesystem;

namespace {

std::string Content(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void Put(const fs::path& p, const std::string& text) {
    std::ofstream(p, std::ios::binary) << text;
}

size_t Entries(const fs::path& dir) {
    return static_cast<size_t>(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}


}  // namespace


TEST(ReplaceFile, CommitReplacesTheTargetAndKeepsItsPermissions) {
    kdx::test::TempFolder dir("replace");
    const fs::path target = dir / "values.txt";
    Put(target, "old content");
    ASSERT_EQ(::chmod(target.c_str(), 0640), 0);

    kdx::ReplaceFileWriter writer;
    ASSERT_TRUE(writer.Open(target));
    EXPECT_EQ(writer.TemporaryPath().parent_path(), dir.Path());
    ASSERT_TRUE(writer.Write("new ", 4));
    ASSERT_TRUE(writer.Write("content", 7));
    EXPECT_EQ(Content(target), "old content");  // untouched until the commit
    ASSERT_TRUE(writer.Commit());

    EXPECT_EQ(Content(target), "new content");
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(Entries(dir.Path()), 1u);  // no temporary file left
}

TEST(ReplaceFile, AnUncommittedWriterLeavesTheTargetAndNoTemporaryFile) {
    kdx::test::TempFolder dir("replace");
    const fs::path kept = dir / "kept.bin";
    Put(kept, "before");
    {
        kdx::ReplaceFileWriter writer;
        ASSERT_TRUE(writer.Open(kept));
        ASSERT_TRUE(writer.Write("half", 4));
    }
    EXPECT_EQ(Content(kept), "before");
    {
        kdx::ReplaceFileWriter writer;  // a new file that never completes stays absent
        ASSERT_TRUE(writer.Open(dir / "absent.bin"));
        ASSERT_TRUE(writer.Write("x", 1));
        writer.Discard();
        EXPECT_FALSE(writer.Commit());
    }
    EXPECT_FALSE(fs::exists(dir / "absent.bin"));
    EXPECT_EQ(Entries(dir.Path()), 1u);
}

TEST(ReplaceFile, RefusesPathsThatNameNoWritableFile) {
    kdx::test::TempFolder dir("replace");
    kdx::ReplaceFileWriter writer;
    EXPECT_FALSE(writer.Open(static_cast<const char*>(nullptr)));
    EXPECT_FALSE(writer.Open(""));
    EXPECT_FALSE(writer.Open(dir.Path()));                        // a folder
    EXPECT_FALSE(writer.Open(dir / "missing" / "file.txt"));      // no such folder
    EXPECT_FALSE(writer.Write("x", 1));                            // not open
    EXPECT_FALSE(kdx::ReplaceFileContents(static_cast<const char*>(nullptr), "x", 1));
    EXPECT_EQ(Entries(dir.Path()), 0u);
}

TEST(ReplaceFile, CommitKeepingOpenHandsOverTheNewFile) {
    kdx::test::TempFolder dir("replace");
    const fs::path target = dir / "store.reg";
    Put(target, "old");
    kdx::ReplaceFileWriter writer;
    ASSERT_TRUE(writer.Open(target, 0600));
    ASSERT_TRUE(writer.Write("new", 3));
    const int fd = writer.CommitKeepingOpen();
    ASSERT_GE(fd, 0);
    struct stat open {}, named {};
    ASSERT_EQ(::fstat(fd, &open), 0);
    ASSERT_EQ(::stat(target.c_str(), &named), 0);
    EXPECT_EQ(open.st_ino, named.st_ino);
    EXPECT_EQ(Content(target), "new");
    ::close(fd);
    EXPECT_TRUE(kdx::ReplaceFileContents(target, "again", 5));
    EXPECT_EQ(Content(target), "again");
}

// A commit as a new file takes the name only while no file has it: a file
// there stays as it was, the failure says EEXIST, and no temporary file is
// left; a free name is taken with the data written.
TEST(ReplaceFile, CommitAsNewNeverReplacesAFile) {
    kdx::test::TempFolder dir("replace");
    struct Case {
        const char* what;
        bool taken;
    };
    for (const Case& c : {Case{"a free name", false}, Case{"a name a file has", true}}) {
        SCOPED_TRACE(c.what);
        const fs::path target = dir / "copy.bad";
        fs::remove(target);
        if (c.taken) Put(target, "earlier copy");
        kdx::ReplaceFileWriter writer;
        ASSERT_TRUE(writer.Open(target, 0600));
        ASSERT_TRUE(writer.Write("this copy", 9));
        errno = 0;
        EXPECT_EQ(writer.CommitAsNew(), !c.taken);
        if (c.taken) {
            EXPECT_EQ(errno, EEXIST);
        }
        EXPECT_EQ(Content(target), c.taken ? "earlier copy" : "this copy");
        EXPECT_EQ(Entries(dir.Path()), 1u) << "no temporary file left";
    }
}

// A file given to another owner keeps the mode it was to have. Only root
// may give a file away.
TEST(ReplaceFile, GiveOwnerKeepsTheMode) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a file to another user";
    kdx::test::TempFolder dir("replace");
    const fs::path target = dir / "values.txt";
    Put(target, "old");
    ASSERT_EQ(::chmod(target.c_str(), 06750), 0);
    kdx::ReplaceFileWriter writer;
    ASSERT_TRUE(writer.Open(target));
    ASSERT_TRUE(writer.GiveOwner(4242, 4343));
    ASSERT_TRUE(writer.Write("new", 3));
    ASSERT_TRUE(writer.Commit());
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 4242u);
    EXPECT_EQ(st.st_gid, 4343u);
    EXPECT_EQ(st.st_mode & 07777, 06750u);
}

TEST(ReplaceFile, WriteRowsGathersRowsInEitherOrderAcrossBatches) {
    kdx::test::TempFolder dir("replace-rows");
    // Rows of 5 bytes 7 apart (2 bytes of padding each), more rows than one
    // gathered write takes, after a head written on its own or gathered with
    // the rows.
    struct Case {
        size_t rows;
        bool backwards;
        bool gatheredHead;
    } cases[] = {{1, false, false},   {3, true, true},     {511, false, false}, {512, true, false},
                 {1023, false, true}, {1024, true, true},  {1025, false, true}, {1300, false, false},
                 {1300, true, true},  {2049, false, true}, {0, false, true}};
    for (const Case& c : cases) {
        std::string picture(c.rows * 7, '.');
        for (size_t i = 0; i < picture.size(); ++i) picture[i] = static_cast<char>('A' + (i * 13 + i / 7) % 26);
        std::string want;
        for (size_t r = 0; r < c.rows; ++r) {
            const size_t row = c.backwards ? c.rows - 1 - r : r;
            want += picture.substr(row * 7, 5);
        }
        const fs::path target = dir / "rows.bin";
        kdx::ReplaceFileWriter writer;
        ASSERT_TRUE(writer.Open(target));
        const char* first = picture.data() + (c.backwards && c.rows > 0 ? (c.rows - 1) * 7 : 0);
        if (c.gatheredHead) {
            ASSERT_TRUE(writer.WriteHeadAndRows("H", 1, first, c.backwards ? -7 : 7, 5, c.rows));
        } else {
            ASSERT_TRUE(writer.Write("H", 1));
            ASSERT_TRUE(writer.WriteRows(first, c.backwards ? -7 : 7, 5, c.rows));
        }
        ASSERT_TRUE(writer.Commit());
        EXPECT_EQ(Content(target), "H" + want) << c.rows << " rows, backwards " << c.backwards;
    }
    kdx::ReplaceFileWriter closed;
    EXPECT_FALSE(closed.WriteRows("abc", 1, 1, 3)) << "no file open";
    EXPECT_FALSE(closed.WriteHeadAndRows("H", 1, "abc", 1, 1, 3)) << "no file open";
}

TEST(ReplaceFile, LargeWritesSetAsideTheirBlocksAndKeepTheLengthExact) {
    kdx::test::TempFolder dir("replace-large");
    // Writes large enough to set their blocks aside first, after a small
    // one and between others, so each one's blocks start where the file
    // stands: the file must hold exactly the bytes written, no more.
    std::string block(300 * 1024, '.');
    for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i * 31 + i / 4093);
    std::string rows(1100 * 400, '.');
    for (size_t i = 0; i < rows.size(); ++i) rows[i] = static_cast<char>(i * 7 + i / 400);
    std::string want = "head" + block;
    for (size_t r = 0; r < 1100; ++r) want += rows.substr((1099 - r) * 400, 399);
    want += "tail";
    const fs::path target = dir / "large.bin";
    kdx::ReplaceFileWriter writer;
    ASSERT_TRUE(writer.Open(target));
    ASSERT_TRUE(writer.Write("head", 4));
    ASSERT_TRUE(writer.Write(block.data(), block.size()));
    ASSERT_TRUE(writer.WriteRows(rows.data() + 1099 * 400, -400, 399, 1100));
    ASSERT_TRUE(writer.Write("tail", 4));
    ASSERT_TRUE(writer.Commit());
    EXPECT_EQ(fs::file_size(target), want.size());
    EXPECT_TRUE(Content(target) == want);
}

TEST(ReplaceFile, TheNextWriterOfATargetRemovesTheTemporaryOfAKilledOne) {
    kdx::test::TempFolder dir("replace");
    const fs::path target = dir / "title.avi";
    Put(target, "earlier");
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // A save killed part-way: its temporary is written but never
        // committed or dropped.
        kdx::ReplaceFileWriter writer;
        const std::string half(100000, 'x');
        const bool open = writer.Open(target) && writer.Write(half.data(), half.size());
        const char answer = open ? '1' : '0';
        (void)!::write(ready[1], &answer, 1);
        for (;;) ::pause();
    }
    ::close(ready[1]);
    char answer = 0;
    ASSERT_EQ(::read(ready[0], &answer, 1), 1);
    ::close(ready[0]);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    ASSERT_EQ(answer, '1');
    ASSERT_EQ(Entries(dir.Path()), 2u);  // the target and the killed save's temporary

    // A live writer of the same target and a writer of another one keep
    // their temporaries; the dead one's goes when the target is opened.
    kdx::ReplaceFileWriter other;
    ASSERT_TRUE(other.Open(dir / "other.avi"));
    kdx::ReplaceFileWriter live;
    ASSERT_TRUE(live.Open(target));
    EXPECT_EQ(Entries(dir.Path()), 3u);
    kdx::ReplaceFileWriter next;
    ASSERT_TRUE(next.Open(target));
    EXPECT_EQ(Entries(dir.Path()), 4u);  // target, other's, live's and next's
    EXPECT_TRUE(fs::exists(live.TemporaryPath()));
    ASSERT_TRUE(live.Write("live", 4));
    ASSERT_TRUE(live.Commit());
    EXPECT_EQ(Content(target), "live");
    next.Discard();
    other.Discard();
    EXPECT_EQ(Entries(dir.Path()), 1u);
}

// Where the disk keeps no lock on files, a living writer's temporary file
// cannot be told from a killed one's: a writer keeps every one it finds,
// unless the writers of its target take turns under a lock the writer
// holds (the settings files), which makes any one found a killed writer's,
// removed. Another target's is kept either way.
TEST(ReplaceFile, WhereNoFileIsLockedOnlyWritersThatTakeTurnsRemoveAKilledOnesTemporary) {
    struct Case {
        const char* what;
        bool turns;
        size_t left;  // entries once the next writer of the target has opened
    };
    for (const Case& c : {Case{"writers that take turns", true, 3}, Case{"any writer", false, 4}}) {
        SCOPED_TRACE(c.what);
        kdx::test::TempFolder dir("replace");
        const fs::path target = dir / "settings.reg";
        Put(target, "earlier");
        kdx::test::RefusedFlockError() = ENOLCK;
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // A writer killed before its commit.
            kdx::ReplaceFileWriter writer;
            if (writer.Open(target) && writer.Write("half", 4)) ::raise(SIGKILL);
            ::_exit(1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "killed with its temporary file written";
        kdx::ReplaceFileWriter other;
        ASSERT_TRUE(other.Open(dir / "other.reg"));
        ASSERT_EQ(Entries(dir.Path()), 3u);  // the target, the killed writer's and other's temporaries

        kdx::ReplaceFileWriter next;
        if (c.turns) next.WritersTakeTurns();
        ASSERT_TRUE(next.Open(target));
        EXPECT_EQ(Entries(dir.Path()), c.left);  // with next's own temporary
        EXPECT_TRUE(fs::exists(other.TemporaryPath()));
        ASSERT_TRUE(next.Write("next", 4));
        ASSERT_TRUE(next.Commit());
        other.Discard();
        kdx::test::RefusedFlockError() = 0;
        EXPECT_EQ(Content(target), "next");
        EXPECT_EQ(Entries(dir.Path()), c.left - 2);
    }
}
