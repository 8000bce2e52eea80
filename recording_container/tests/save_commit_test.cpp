// A save over an earlier recording replaces it whole or leaves it whole:
// for an image sequence, one AVI file, a divided AVI, an AVI 2.0 file and
// an ISO-type export set, a save killed at chosen steps of its commit (in
// a child process: this program run again), a kill during the recovery
// that follows, a move the file system refuses, and a full disk. After
// each, the files a reader finds are the earlier recording's or the new
// one's, byte for byte, and once the folder is opened again nothing else
// is left in it.
//
// The program stands in for the renames, removals and syncfs: it counts
// the moves of a commit (renames with either end directly in the save's
// folder, named by path or relative to an open folder), can refuse one,
// and can stop the process at a step to be killed there.
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/magic.h>
#include <signal.h>
#include <sys/vfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "camera_control/files/side_files.h"
#include "platform/staging_folder.h"
#include "platform/staging_journal.h"
#include "recording_container/channel_export_files.h"
#include "platform/testing/scripted_ui_services.h"
#include "platform/ui_services.h"
#include "recording_container/tests/support/mounted_disk.h"
#include "recording_container/tests/support/owner_window.h"
#include "recording_container/recording_file_set.h"
#include "recording_container/tests/support/raw_bayer_recording.h"
#include "recording_container/tests/support/save_test_recording.h"
#include "recording_container/zvc_data_from_file.h"
#include "tests/support/exfat_disk.h"
#include "tests/support/folder_changes.h"
#include "tests/support/full_disk.h"
#include "tests/support/child_temp_folder.h"
#include "tests/support/temp_folder.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// ---- The file system as the test sees it ----

// Where a child stops: at the flush of the staged files, after a move,
// before the first header comes in, once the commit is marked complete,
// or after any change (a move or a removal) in the folder or below it.
enum class Hold { None, Flush, Move, Header, Mark, Change };

struct MoveWatch {
    std::string folder;  // the save's folder; empty: nothing is watched
    int moves = 0;
    int changes = 0;
    int refuseAt = 0;  // this move fails with EIO
    std::string refuseSuffix;  // any rename to a name ending so fails
    Hold hold = Hold::None;
    int holdAfter = 0;  // Hold::Move, Hold::Change: after this one
    int readyFd = -1;
};
MoveWatch g_watch;

// The path a call names: relative to the open folder `dir`, or through
// the process's name for an open folder (/proc/self/fd/N/...), as a
// plain path.
std::string FullPath(int dir, const char* path) {
    static const std::string kThrough = "/proc/self/fd/";
    std::error_code ec;
    if (path[0] != '/') {
        if (dir == AT_FDCWD) return path;
        return (fs::read_symlink(kThrough + std::to_string(dir), ec) / path).string();
    }
    const std::string text = path;
    if (text.compare(0, kThrough.size(), kThrough) != 0) return text;
    const size_t slash = text.find('/', kThrough.size());
    const fs::path folder = fs::read_symlink(text.substr(0, slash), ec);
    if (ec) return text;
    return slash == std::string::npos ? folder.string() : (folder / text.substr(slash + 1)).string();
}

bool DirectlyIn(const char* path, const std::string& folder) {
    return fs::path(path).parent_path().lexically_normal() == fs::path(folder).lexically_normal();
}

// In the folder or any folder below it.
bool Below(const char* path, const std::string& folder) {
    const std::string p = fs::path(path).lexically_normal().string();
    const std::string f = fs::path(folder).lexically_normal().string() + "/";
    return p.compare(0, f.size(), f) == 0;
}

bool EndsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// A header: the file a reader opens first.
bool IsHeaderName(const std::string& name) { return EndsWith(name, ".cih") || EndsWith(name, ".ISO"); }

// Tells the parent and waits there to be killed.
[[noreturn]] void HoldHere() {
    const char ready = 1;
    (void)!::write(g_watch.readyFd, &ready, 1);
    for (;;) ::pause();
}

}  // namespace

namespace {

// A move as the commit or a recovery makes it, through `move`.
// Makes `change` of `path` and, when so told, stops after it.
template <typename Change>
int WatchedChange(const char* path, Change change) {
    MoveWatch& w = g_watch;
    if (w.hold != Hold::Change || w.folder.empty() || !Below(path, w.folder)) return change();
    const int result = change();
    if (++w.changes == w.holdAfter) HoldHere();
    return result;
}

template <typename Move>
int WatchedMove(const char* from, const char* to, Move move) {
    MoveWatch& w = g_watch;
    if (!w.refuseSuffix.empty() && EndsWith(to, w.refuseSuffix)) {
        errno = EIO;
        return -1;
    }
    if (w.hold == Hold::Change) return WatchedChange(Below(from, w.folder) ? from : to, move);
    if (w.folder.empty()) return move();
    if (!DirectlyIn(from, w.folder) && !DirectlyIn(to, w.folder)) {
        // Inside the staging folder: the first such rename after the moves
        // marks the commit complete.
        const int result = move();
        if (w.hold == Hold::Mark && w.moves > 0) HoldHere();
        return result;
    }
    ++w.moves;
    if (w.hold == Hold::Header && DirectlyIn(to, w.folder) && IsHeaderName(to)) HoldHere();
    if (w.moves == w.refuseAt) {
        errno = EIO;
        return -1;
    }
    const int result = move();
    if (w.hold == Hold::Move && w.moves == w.holdAfter) HoldHere();
    return result;
}

}  // namespace

extern "C" int rename(const char* from, const char* to) noexcept {
    using Rename = int (*)(const char*, const char*);
    static const auto real = reinterpret_cast<Rename>(::dlsym(RTLD_NEXT, "rename"));
    const std::string a = FullPath(AT_FDCWD, from), b = FullPath(AT_FDCWD, to);
    return WatchedMove(a.c_str(), b.c_str(), [&] { return real(from, to); });
}

extern "C" int renameat(int fromDir, const char* from, int toDir, const char* to) noexcept {
    using RenameAt = int (*)(int, const char*, int, const char*);
    static const auto real = reinterpret_cast<RenameAt>(::dlsym(RTLD_NEXT, "renameat"));
    const std::string a = FullPath(fromDir, from), b = FullPath(toDir, to);
    return WatchedMove(a.c_str(), b.c_str(), [&] { return real(fromDir, from, toDir, to); });
}

// Files move into free names with this call.
extern "C" int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned flags) noexcept {
    using Rename2 = int (*)(int, const char*, int, const char*, unsigned);
    static const auto real = reinterpret_cast<Rename2>(::dlsym(RTLD_NEXT, "renameat2"));
    const std::string a = FullPath(fromDir, from), b = FullPath(toDir, to);
    return WatchedMove(a.c_str(), b.c_str(), [&] { return real(fromDir, from, toDir, to, flags); });
}

// Removals: a recovery drops what a commit left, the files first.
extern "C" int unlink(const char* path) noexcept {
    static const auto real = reinterpret_cast<int (*)(const char*)>(::dlsym(RTLD_NEXT, "unlink"));
    const std::string full = FullPath(AT_FDCWD, path);
    return WatchedChange(full.c_str(), [&] { return real(path); });
}

extern "C" int rmdir(const char* path) noexcept {
    static const auto real = reinterpret_cast<int (*)(const char*)>(::dlsym(RTLD_NEXT, "rmdir"));
    return WatchedChange(path, [&] { return real(path); });
}

extern "C" int remove(const char* path) noexcept {
    static const auto real = reinterpret_cast<int (*)(const char*)>(::dlsym(RTLD_NEXT, "remove"));
    return WatchedChange(path, [&] { return real(path); });
}

extern "C" int unlinkat(int dir, const char* path, int flags) noexcept {
    static const auto real = reinterpret_cast<int (*)(int, const char*, int)>(::dlsym(RTLD_NEXT, "unlinkat"));
    // A name in an open folder: its full path for the watch.
    const std::string full = FullPath(dir, path);
    return WatchedChange(full.c_str(), [&] { return real(dir, path, flags); });
}

extern "C" int syncfs(int fd) noexcept {
    using SyncFs = int (*)(int);
    static const auto real = reinterpret_cast<SyncFs>(::dlsym(RTLD_NEXT, "syncfs"));
    // Only the flush of a staging folder in the save's folder.
    if (!g_watch.folder.empty() && g_watch.hold == Hold::Flush) {
        char link[64];
        std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
        std::error_code ec;
        const fs::path flushed = fs::read_symlink(link, ec);
        if (!ec && DirectlyIn(flushed.c_str(), g_watch.folder)) HoldHere();
    }
    return real(fd);
}

namespace {

using kdx::testing::ScriptedUiServices;
using zvctest::OwnerWindow;
using zvctest::PostedErrors;
using zvctest::SaveRecording;

// TiffOverAvi: the earlier recording one AVI file, the new one a TIFF
// sequence.
enum class Kind { Sequence, Avi, DividedAvi, Avi2, IsoSet, TiffOverAvi, RawSequence };

// With 8-bit frames of 128 bytes a part under this border holds 3 frames.
constexpr int64_t kThreeFrameBorder = 0x100000 + 3 * 128;
constexpr int kFrames = 12;
// The earlier recording is frames 0-7, the new one frames 8-11: fewer
// files (pictures, parts, channels), so none of the earlier may stay.
constexpr int kOldFirst = 0, kOldLast = 7, kNewFirst = 8, kNewLast = 11;

// A fixed recording time (the header's own is the clock's at Init, which
// would part two saves a minute apart) and TRVA records that differ by
// frame, written as the TRVA side file.
void FillTrva(SaveRecording& r) {
    r.Header().dateYear = 2026;
    r.Header().dateMonth = 12;
    r.Header().dateDay = 16;
    r.Header().timeHour = 5;
    r.Header().timeMinute = 30;
    r.Header().trvaMode = CIH_TRVA_FILE;
    r.AllocTrvaBuffer(kFrames);
    for (size_t i = 0; i < r.TrvaRecords().size(); ++i) {
        TRVA_PARAMS& p = r.TrvaRecords()[i];
        std::memset(&p, 0, sizeof p);
        for (int s = 0; s < TRVA_SAMPLES; ++s) {
            p.digital[s] = static_cast<uint8_t>(i * 3 + static_cast<size_t>(s));
            p.analogA[s] = static_cast<float>(i) + 0.25f * static_cast<float>(s);
            p.analogB[s] = -static_cast<float>(i);
        }
    }
}

// The recording every save starts from: frames 0-11 of 16 x 8 pixels at
// 8 bits, with its TRVA records.
void Prepare(SaveRecording& r, const OwnerWindow& owner) {
    r.Init(owner.Hwnd());
    r.SetFrames(kFrames, 16, 8, 8, 0);
    r.StoredParams().RecordRate = 500;
    FillTrva(r);
}

// The ISO set is exported from a recording opened from its files, as the
// viewer exports it: a BMP sequence with its TRVA file, made here.
int ExportIsoSet(const fs::path& dir, bool newer, std::vector<int>* errors) {
    kdx::test::TempFolder source("commit-iso-source");
    OwnerWindow owner;
    {
        SaveRecording r;
        Prepare(r, owner);
        const int saved = r.Save(source.Path().c_str(), "rec", 0, kFrames - 1, 1, CIH_FORMAT_BMP, 0, nullptr, 1, 0, 0);
        r.Exit();
        if (saved != 1) return -1;
    }
    CZvcDataFromFile f;
    f.Init(owner.Hwnd(), 0);
    int answer = -1;
    if (f.LoadCihFile((source.Path() / "rec.cih").c_str(), 0) == 1) {
        const int channels = newer ? TRVA_CHANNEL_ANALOG_A
                                   : TRVA_CHANNEL_ANALOG_A | TRVA_CHANNEL_ANALOG_B | TRVA_CHANNEL_DIGITAL;
        answer = f.ExportTrvaIsoTypeData((dir / "title.ISO").c_str(), newer ? kNewFirst : kOldFirst,
                                         newer ? kNewLast : kOldLast, channels);
    }
    f.Exit();
    if (errors) *errors = PostedErrors(owner);
    return answer;
}

// The earlier or the new recording of `kind` saved into `dir` by a
// recording of its own; the save's answer, with the errors it posted.
int SaveOf(Kind kind, const fs::path& dir, bool newer, std::vector<int>* errors = nullptr) {
    auto ui = std::make_shared<ScriptedUiServices>();
    kdx::ScopedUiServices installed(ui);
    if (kind == Kind::IsoSet) return ExportIsoSet(dir, newer, errors);
    OwnerWindow owner;
    SaveRecording r;
    Prepare(r, owner);
    const bool tiff = kind == Kind::TiffOverAvi && newer;
    r.SetAviDivide(kind == Kind::Avi || kind == Kind::DividedAvi || kind == Kind::TiffOverAvi ? 1 : 0);
    if (kind == Kind::DividedAvi) r.SetAviDivideBorder(kThreeFrameBorder);
    const int format = kind == Kind::Sequence      ? CIH_FORMAT_BMP
                       : kind == Kind::RawSequence ? CIH_FORMAT_RAW
                       : tiff                      ? CIH_FORMAT_TIFF
                                                   : CIH_FORMAT_AVI;
    const int answer = r.Save(dir.c_str(), "title", newer ? kNewFirst : kOldFirst, newer ? kNewLast : kOldLast, 1,
                              format, 0, nullptr, 1, 0, 0);
    r.Exit();
    if (errors) *errors = PostedErrors(owner);
    return answer;
}

// Opens the recording in `dir` as the viewer does (which first finishes
// or undoes what a save left): a sequence or divided AVI by its header,
// one AVI file by itself; the ISO set has no reader, and the next
// export's recovery stands in. The camera frame the opened recording
// shows first; -1 when it did not open (or has no reader).
int OpenAgain(Kind kind, const fs::path& dir) {
    if (kind == Kind::IsoSet) {
        ExportFileSet next(IsoSetNamesOf((dir / "title.ISO").string()));
        return -1;
    }
    OwnerWindow owner;
    CZvcDataFromFile f;
    f.Init(owner.Hwnd(), 0);
    int loaded;
    if (kind == Kind::Avi || kind == Kind::Avi2) {
        loaded = f.LoadAviFile((dir / "title.avi").c_str(), 0);
    } else {
        loaded = f.LoadCihFile((dir / (kind == Kind::DividedAvi ? "title-00.cih" : "title.cih")).c_str(), 0);
    }
    int first = -1;
    if (loaded == 1 && f.SetDisplayImageData(0)) {
        const BYTE* picture = f.GetWindowsImage(nullptr, nullptr);
        if (picture) first = zvctest::TestRecording::FrameNumberOfRow(picture);
    }
    f.Exit();
    return first;
}

// Every entry of a folder with its bytes; a folder shows as "<folder>".
using Files = std::map<std::string, std::string>;
Files Contents(const fs::path& dir) {
    Files files;
    for (const auto& e : fs::directory_iterator(dir)) {
        const std::string name = e.path().filename().string();
        if (name == ".filler") continue;  // the full disk's own
        if (e.is_directory()) {
            files[name] = "<folder>";
            continue;
        }
        std::ifstream in(e.path(), std::ios::binary);
        files[name] = std::string(std::istreambuf_iterator<char>(in), {});
    }
    return files;
}

std::string Names(const Files& files) {
    std::string text;
    for (const auto& [name, bytes] : files) text += name + " ";
    return text;
}

// What a reader finds in `seen` before anything is recovered: each header
// in sight is the earlier recording's or the new one's, and beside an
// earlier header stand exactly the earlier files, beside a new header the
// new files, with their bytes.
void ExpectOneRecordingInSight(const Files& seen, const Files& old, const Files& neu) {
    auto visible = [](const Files& files, bool headers) {
        Files out;
        for (const auto& [name, bytes] : files)
            if (name[0] != '.' && IsHeaderName(name) == headers) out[name] = bytes;
        return out;
    };
    const Files seenFiles = visible(seen, false);
    for (const auto& [name, bytes] : visible(seen, true)) {
        const auto o = old.find(name);
        const auto n = neu.find(name);
        if (o != old.end() && o->second == bytes) {
            EXPECT_EQ(seenFiles, visible(old, false)) << "beside the earlier " << name << ": " << Names(seenFiles);
        } else if (n != neu.end() && n->second == bytes) {
            for (const auto& [file, content] : visible(neu, false)) {
                const auto s = seenFiles.find(file);
                EXPECT_TRUE(s != seenFiles.end() && s->second == content) << "beside the new " << name << ": " << file;
            }
            for (const auto& [file, content] : seenFiles) EXPECT_TRUE(neu.count(file)) << "beside the new " << name << ": " << file;
        } else {
            ADD_FAILURE() << name << " is neither recording's header";
        }
    }
}

// The child's orders, passed in the environment.
constexpr const char* kChildVariable = "KDX_SAVE_COMMIT_CHILD";

struct ChildOrder {
    int kind = 0;
    std::string dir;
    std::string job;  // "save" or "open"
    int hold = 0;
    int holdAfter = 0;
};

// Runs this program again as a child that saves the new recording over
// `dir` (or opens it again) and stops at the hold point; kills it there.
// False when the child ended without reaching the point.
bool KillChildAt(Kind kind, const fs::path& dir, const std::string& job, Hold hold, int holdAfter = 0) {
    int ready[2];
    if (::pipe2(ready, O_CLOEXEC) != 0) return false;
    std::ostringstream order;
    order << static_cast<int>(kind) << ' ' << job << ' ' << static_cast<int>(hold) << ' ' << holdAfter << ' '
          << ready[1] << ' ' << dir.string();
    // What the child makes in the temporary folder (the ISO set's source
    // recording) is removed once it is killed.
    const kdx::test::ChildTempFolder childTemp("commit-child");
    std::vector<std::string> env = {std::string(kChildVariable) + "=" + order.str()};
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string program = "/proc/self/exe", filter = "--gtest_filter=SaveCommitChild.DISABLED_Run",
                disabled = "--gtest_also_run_disabled_tests";
    char* argv[] = {program.data(), filter.data(), disabled.data(), nullptr};
    const pid_t child = ::fork();
    if (child < 0) return false;
    if (child == 0) {
        ::fcntl(ready[1], F_SETFD, 0);  // the write end outlives the exec
        ::execve(argv[0], argv, envp.data());
        ::_exit(127);
    }
    ::close(ready[1]);
    char byte = 0;
    ssize_t n;
    while ((n = ::read(ready[0], &byte, 1)) < 0 && errno == EINTR) {
    }
    ::close(ready[0]);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    return n == 1;
}

class SaveCommitTest : public ::testing::TestWithParam<Kind> {
protected:
    void SetUp() override {
        // The two recordings, each saved into an empty folder.
        kdx::test::TempFolder a("commit-old"), b("commit-new");
        ASSERT_EQ(SaveOf(GetParam(), a.Path(), false), 1);
        ASSERT_EQ(SaveOf(GetParam(), b.Path(), true), 1);
        old_ = Contents(a.Path());
        new_ = Contents(b.Path());
        ASSERT_NE(old_, new_);
        // The moves of a save over the earlier recording: every earlier
        // file aside, every new one in.
        moves_ = static_cast<int>(old_.size() + new_.size());
        aside_ = static_cast<int>(old_.size());
    }
    // A folder holding the earlier recording.
    std::unique_ptr<kdx::test::TempFolder> Earlier() {
        auto dir = std::make_unique<kdx::test::TempFolder>("commit");
        EXPECT_EQ(SaveOf(GetParam(), dir->Path(), false), 1);
        EXPECT_EQ(Contents(dir->Path()), old_);
        return dir;
    }

    // A step of the commit a kill falls on, and whether the new recording
    // stands once the folder is opened again.
    struct CommitStep {
        Hold hold;
        int after;
        bool newWins;
    };
    // Each step of a save's commit: staged with nothing moved, the first
    // earlier header aside, every earlier file aside, the first new file
    // in, all but the headers in, all in but not yet marked complete, and
    // marked complete with the earlier files not yet dropped.
    std::vector<CommitStep> CommitSteps() const {
        return {{Hold::Flush, 0, false},         {Hold::Move, 1, false},   {Hold::Move, aside_, false},
                {Hold::Move, aside_ + 1, false}, {Hold::Header, 0, false}, {Hold::Move, moves_, false},
                {Hold::Mark, 0, true}};
    }

    Files old_, new_;
    int moves_ = 0;
    int aside_ = 0;
};

TEST_P(SaveCommitTest, ASaveOverTheEarlierRecordingLeavesExactlyTheNewOne) {
    auto dir = Earlier();
    g_watch = MoveWatch{};
    g_watch.folder = dir->Path().string();
    std::vector<int> errors;
    EXPECT_EQ(SaveOf(GetParam(), dir->Path(), true, &errors), 1);
    const int moves = g_watch.moves;
    g_watch = MoveWatch{};
    EXPECT_EQ(errors, std::vector<int>{});
    EXPECT_EQ(moves, moves_);
    EXPECT_EQ(Contents(dir->Path()), new_) << Names(Contents(dir->Path()));
}

TEST_P(SaveCommitTest, AKillAtAnyStepOfTheCommitLeavesOneRecordingWhole) {
    struct Point {
        Hold hold;
        int after;
        bool newWins;  // the new recording stands once the folder is opened again
    };
    const std::vector<Point> points = {
        {Hold::Flush, 0, false},           // staged, nothing moved
        {Hold::Move, 1, false},            // the first earlier header aside
        {Hold::Move, aside_, false},       // every earlier file aside
        {Hold::Move, aside_ + 1, false},   // the first new file in
        {Hold::Header, 0, false},          // all but the headers in
        {Hold::Move, moves_, false},       // all in, not yet marked complete
        {Hold::Mark, 0, true},             // marked complete, earlier files not yet dropped
    };
    for (const Point& p : points) {
        SCOPED_TRACE(testing::Message() << "hold " << static_cast<int>(p.hold) << " after move " << p.after);
        auto dir = Earlier();
        ASSERT_TRUE(KillChildAt(GetParam(), dir->Path(), "save", p.hold, p.after));
        ExpectOneRecordingInSight(Contents(dir->Path()), old_, new_);
        // The load finishes or undoes the commit before it reads, and
        // shows the recording that stands.
        const int first = OpenAgain(GetParam(), dir->Path());
        if (GetParam() != Kind::IsoSet) {
            EXPECT_EQ(first, p.newWins ? kNewFirst : kOldFirst);
        }
        const Files after = Contents(dir->Path());
        EXPECT_EQ(after, p.newWins ? new_ : old_) << Names(after);
        // The next save over it is whole again.
        EXPECT_EQ(SaveOf(GetParam(), dir->Path(), true), 1);
        EXPECT_EQ(Contents(dir->Path()), new_);
    }
}

TEST_P(SaveCommitTest, AKillDuringTheRecoveryIsRecoveredTheSameWay) {
    for (const int after : {1, 2, aside_}) {
        SCOPED_TRACE(after);
        auto dir = Earlier();
        // Killed with the earlier files aside and two new ones in ...
        ASSERT_TRUE(KillChildAt(GetParam(), dir->Path(), "save", Hold::Move, aside_ + 2));
        // ... then killed again while the open undoes that ...
        ASSERT_TRUE(KillChildAt(GetParam(), dir->Path(), "open", Hold::Move, after));
        ExpectOneRecordingInSight(Contents(dir->Path()), old_, new_);
        // ... and the next open finishes the undoing.
        OpenAgain(GetParam(), dir->Path());
        EXPECT_EQ(Contents(dir->Path()), old_) << Names(Contents(dir->Path()));
    }
}

// The changes (moves and removals) the recovery of the folder as it stands
// makes: counted on a copy of it (`cp -a`, the times kept), opened here.
int RecoveryChanges(Kind kind, const fs::path& dir) {
    kdx::test::TempFolder scratch("commit-count");
    const fs::path copy = scratch / "copy";
    const std::string command = "cp -a '" + dir.string() + "' '" + copy.string() + "'";
    if (std::system(command.c_str()) != 0) return -1;
    g_watch = MoveWatch{};
    g_watch.folder = copy.string();
    g_watch.hold = Hold::Change;
    OpenAgain(kind, copy);
    const int changes = g_watch.changes;
    g_watch = MoveWatch{};
    return changes;
}

// A save killed at a random move of its commit (or once it is marked
// complete), then opens killed at random changes of their recovery (moves
// and removals), each planned inside the changes that recovery has left to
// make, several in a row, then an open that runs through: the folder holds
// the earlier recording byte for byte (or, once the commit was marked
// complete, the new one), and nothing else. Every planned kill fires.
// Seeded; the seed shows with a failure and KDX_SAVE_COMMIT_SEED repeats a
// run.
TEST_P(SaveCommitTest, RandomKillsOfTheCommitAndOfItsRecoveriesLeaveOneRecordingWhole) {
    const char* given = std::getenv("KDX_SAVE_COMMIT_SEED");
    const unsigned seed = given ? static_cast<unsigned>(std::strtoul(given, nullptr, 10)) : std::random_device{}();
    SCOPED_TRACE(testing::Message() << "seed " << seed << " (KDX_SAVE_COMMIT_SEED)");
    std::mt19937 random(seed);
    const auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    int planned = 0, fired = 0;
    for (int round = 0; round < 3; ++round) {
        auto dir = Earlier();
        // Any move of the commit, or after the mark.
        const int after = pick(1, moves_ + 1);
        const bool marked = after > moves_;
        std::ostringstream path;
        path << "save killed " << (marked ? "once marked complete" : "after move " + std::to_string(after));
        ASSERT_TRUE(KillChildAt(GetParam(), dir->Path(), "save", marked ? Hold::Mark : Hold::Move, marked ? 0 : after))
            << path.str();
        for (int kills = pick(1, 3); kills > 0; --kills) {
            const int left = RecoveryChanges(GetParam(), dir->Path());
            ASSERT_GE(left, 0);
            // Nothing left to recover: no kill can fall inside it.
            if (left == 0) break;
            const int m = pick(1, left);
            path << ", open killed after change " << m << " of " << left;
            ++planned;
            if (KillChildAt(GetParam(), dir->Path(), "open", Hold::Change, m)) ++fired;
            ExpectOneRecordingInSight(Contents(dir->Path()), old_, new_);
        }
        OpenAgain(GetParam(), dir->Path());
        const Files found = Contents(dir->Path());
        EXPECT_EQ(found, marked ? new_ : old_) << path.str() << ": " << Names(found);
        if (HasFailure()) return;
    }
    EXPECT_EQ(fired, planned);
    EXPECT_GT(planned, 0);
}

TEST_P(SaveCommitTest, ARefusedMoveUndoesTheCommitAtOnceAndFailsTheSave) {
    for (const int refused : {1, aside_, aside_ + 1, moves_}) {
        SCOPED_TRACE(refused);
        auto dir = Earlier();
        g_watch = MoveWatch{};
        g_watch.folder = dir->Path().string();
        g_watch.refuseAt = refused;
        std::vector<int> errors;
        const int answer = SaveOf(GetParam(), dir->Path(), true, &errors);
        g_watch = MoveWatch{};
        EXPECT_EQ(answer, 0);
        // The ISO export answers by its result alone.
        if (GetParam() != Kind::IsoSet) {
            EXPECT_EQ(errors, std::vector<int>{ZVC_ERROR_SAVE});
        }
        EXPECT_EQ(Contents(dir->Path()), old_) << Names(Contents(dir->Path()));
    }
}

// A header or side file that cannot be written (its rename into the
// staging folder refused) fails the save with the save error, before
// anything of the earlier recording moves.
TEST_P(SaveCommitTest, AHeaderOrSideFileThatCannotBeWrittenFailsTheSave) {
    const bool iso = GetParam() == Kind::IsoSet;
    for (const char* suffix : {iso ? ".ISO" : ".cih", iso ? ".002" : ".trv"}) {
        SCOPED_TRACE(suffix);
        auto dir = Earlier();
        g_watch = MoveWatch{};
        g_watch.refuseSuffix = suffix;
        std::vector<int> errors;
        const int answer = SaveOf(GetParam(), dir->Path(), true, &errors);
        g_watch = MoveWatch{};
        EXPECT_EQ(answer, 0);
        if (!iso) {
            EXPECT_EQ(errors, std::vector<int>{ZVC_ERROR_SAVE});
        }
        EXPECT_EQ(Contents(dir->Path()), old_) << Names(Contents(dir->Path()));
    }
}

TEST_P(SaveCommitTest, AFullDiskFailsTheSaveAndKeepsTheEarlierRecording) {
    kdx::test::TempFolder mountPoint("commit-full");
    const Kind kind = GetParam();
    const Files old = old_;
    const std::string answer =
        kdx::test::OnFullDisk(mountPoint.Path(), [&](const fs::path& dir, const kdx::test::FillDisk& fill) {
            if (SaveOf(kind, dir, false) != 1) return std::string("the earlier recording could not be saved");
            if (!fill(0)) return std::string("the disk could not be filled");
            std::string wrong;
            std::vector<int> errors;
            if (SaveOf(kind, dir, true, &errors) != 0) wrong += "the save answered success; ";
            if (kind != Kind::IsoSet && errors != std::vector<int>{ZVC_ERROR_SAVE}) wrong += "no save error posted; ";
            if (Contents(dir) != old) wrong += "the folder holds " + Names(Contents(dir));
            return wrong;
        });
    if (answer.rfind("skip:", 0) == 0) GTEST_SKIP() << answer;
    EXPECT_EQ(answer, "");
}

std::string KindName(const testing::TestParamInfo<Kind>& info) {
    switch (info.param) {
        case Kind::Sequence: return "ImageSequence";
        case Kind::Avi: return "SingleAvi";
        case Kind::DividedAvi: return "DividedAvi";
        case Kind::Avi2: return "Avi2";
        case Kind::IsoSet: return "IsoExport";
        case Kind::TiffOverAvi: return "TiffOverAvi";
        case Kind::RawSequence: return "RawSequence";
    }
    return "Unknown";
}

INSTANTIATE_TEST_SUITE_P(EveryKind, SaveCommitTest,
                         testing::Values(Kind::Sequence, Kind::Avi, Kind::DividedAvi, Kind::Avi2, Kind::IsoSet),
                         KindName);

// A save killed at each step of its commit, then, before the folder is
// opened again, the header touched, every file touched, their mode
// changed, a user attribute set, files put back with their own bytes
// under new inodes (the header copied back from the hidden folder, an
// editor's save of it, a picture or every file of the title replaced by a
// copy of itself, and the header copied back with every picture then
// replaced), or the folder copied with new numbers and times: the opening
// shows and leaves the recording it shows with the folder left alone, one
// recording whole.
class SaveCommitChangeTest : public SaveCommitTest {
protected:
    // Every kill point with every change, in folders made under the
    // system's temporary folder.
    void ExpectChangesEndAsTheKillAlone();
    // The same with the temporary folder on `base`.
    void ExpectChangesEndAsTheKillAloneIn(const fs::path& base) {
        const char* was = std::getenv("TMPDIR");
        const std::string saved = was ? was : "";
        ::setenv("TMPDIR", base.c_str(), 1);
        ExpectChangesEndAsTheKillAlone();
        if (was) {
            ::setenv("TMPDIR", saved.c_str(), 1);
        } else {
            ::unsetenv("TMPDIR");
        }
    }
};

TEST_P(SaveCommitChangeTest, AChangeOfTimesModeOrPlaceAfterAKillEndsAsTheKillAlone) {
    ExpectChangesEndAsTheKillAlone();
}

// On tmpfs, which gives birth times too, held in memory.
TEST_P(SaveCommitChangeTest, OnTmpfsAChangeAfterAKillEndsAsTheKillAlone) {
    struct statfs fs {};
    if (::statfs("/dev/shm", &fs) != 0 || fs.f_type != TMPFS_MAGIC) GTEST_SKIP() << "no tmpfs at /dev/shm";
    ExpectChangesEndAsTheKillAloneIn("/dev/shm");
}

// On ext2 with 128-byte inodes, which keep no birth time: the inode's
// generation tells a file.
TEST_P(SaveCommitChangeTest, OnADiskWithoutBirthTimesAChangeAfterAKillEndsAsTheKillAlone) {
    zvctest::CheckOnOwnDisk([this](const fs::path& disk) { ExpectChangesEndAsTheKillAloneIn(disk); });
}

void SaveCommitChangeTest::ExpectChangesEndAsTheKillAlone() {
    struct Point {
        Hold hold;
        int after;
        bool newWins;
    };
    const std::vector<Point> points = {
        {Hold::Flush, 0, false},         {Hold::Move, 1, false}, {Hold::Move, aside_, false},
        {Hold::Move, aside_ + 1, false}, {Hold::Header, 0, false}, {Hold::Move, moves_, false},
        {Hold::Mark, 0, true},
    };
    std::vector<kdx::test::FolderChange> changes = kdx::test::MetadataChanges("title.cih");
    const auto isTitle = [](const std::string& name) { return name.rfind("title", 0) == 0; };
    const auto isPicture = [=](const std::string& name) {
        return isTitle(name) && !EndsWith(name, ".cih") && !EndsWith(name, ".trv") && !EndsWith(name, ".irg") &&
               !EndsWith(name, ".pal");
    };
    for (kdx::test::FolderChange& change : kdx::test::CopyChanges("title.cih", isTitle, isPicture))
        changes.push_back(std::move(change));
    changes.push_back({"the folder copied, new numbers and times", nullptr});
    const int oldFirst = kOldFirst, newFirst = kNewFirst;
    for (const Point& p : points) {
        SCOPED_TRACE(testing::Message() << "hold " << static_cast<int>(p.hold) << " after move " << p.after);
        for (const kdx::test::FolderChange& change : changes) {
            SCOPED_TRACE(change.what);
            auto dir = Earlier();
            ASSERT_TRUE(KillChildAt(GetParam(), dir->Path(), "save", p.hold, p.after));
            fs::path opened = dir->Path();
            kdx::test::TempFolder copies("commit-copy");
            if (change.make) {
                ASSERT_TRUE(change.make(dir->Path()));
            } else {
                opened = copies / "copy";
                ASSERT_TRUE(kdx::test::CopyWithNewTimes(dir->Path(), opened));
            }
            EXPECT_EQ(OpenAgain(GetParam(), opened), p.newWins ? newFirst : oldFirst);
            const Files after = Contents(opened);
            EXPECT_EQ(after, p.newWins ? new_ : old_) << Names(after);
            if (HasFailure()) return;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(SequenceAndAvi, SaveCommitChangeTest,
                         testing::Values(Kind::Sequence, Kind::TiffOverAvi, Kind::Avi), KindName);

// A save killed with the earlier header aside and the first new file in,
// then a header of neither recording written in the earlier one's place
// (the earlier header with another date, by hand): it names the earlier
// pictures, which are the earlier recording's, so no newer recording
// stands whole. The opening fails and removes nothing, the hidden folder
// with the earlier header kept: a header beside another recording's
// pictures never opens as one recording, and nothing goes on a guess.
TEST(SaveCommit, AHeaderOfNeitherRecordingBesideTheEarlierPicturesRemovesNothing) {
    kdx::test::TempFolder a("commit-old"), b("commit-new");
    ASSERT_EQ(SaveOf(Kind::Sequence, a.Path(), false), 1);
    ASSERT_EQ(SaveOf(Kind::Sequence, b.Path(), true), 1);
    const Files old = Contents(a.Path());
    const auto aside = static_cast<int>(old.size());
    std::string header = old.at("title.cih");
    const size_t date = header.find("Date : ");
    ASSERT_NE(date, std::string::npos);
    header[date + 7] = header[date + 7] == '1' ? '2' : '1';
    kdx::test::TempFolder dir("commit-neither");
    ASSERT_EQ(SaveOf(Kind::Sequence, dir.Path(), false), 1);
    ASSERT_TRUE(KillChildAt(Kind::Sequence, dir.Path(), "save", Hold::Move, aside + 1));
    ASSERT_FALSE(fs::exists(dir / "title.cih")) << "the earlier header is aside";
    std::ofstream(dir / "title.cih", std::ios::binary) << header;
    const auto everything = [&] {
        std::map<std::string, std::string> tree;
        for (const fs::path& file : kdx::test::FilesOf(dir.Path(), true)) {
            std::ifstream in(file, std::ios::binary);
            tree[fs::relative(file, dir.Path()).string()] = std::string(std::istreambuf_iterator<char>(in), {});
        }
        return tree;
    };
    const auto before = everything();
    EXPECT_EQ(OpenAgain(Kind::Sequence, dir.Path()), -1);
    EXPECT_EQ(everything(), before);
    bool headerAside = false;
    for (const auto& [name, bytes] : before)
        headerAside = headerAside || (name.ends_with("/.kdx-old/title.cih") && bytes == old.at("title.cih"));
    EXPECT_TRUE(headerAside) << "the earlier header waits in the hidden folder";
}

// A save killed once its commit was marked complete, before the earlier
// files aside were dropped, then the new header removed by hand: no
// recording stands whole, so the opening fails and the earlier files stay
// aside in the hidden folder, where the user can take them back.
TEST(SaveCommit, ANewHeaderRemovedAfterACompletedCommitKeepsTheEarlierFilesAside) {
    kdx::test::TempFolder dir("commit-done-removed");
    ASSERT_EQ(SaveOf(Kind::Sequence, dir.Path(), false), 1);
    const Files old = Contents(dir.Path());
    ASSERT_TRUE(KillChildAt(Kind::Sequence, dir.Path(), "save", Hold::Mark));
    ASSERT_TRUE(fs::remove(dir / "title.cih"));
    const auto aside = [&] {
        Files files;
        for (const fs::path& file : kdx::test::FilesOf(dir.Path(), true)) {
            if (file.parent_path().filename() != kdx::staging::kOldFolder) continue;
            std::ifstream in(file, std::ios::binary);
            files[file.filename().string()] = std::string(std::istreambuf_iterator<char>(in), {});
        }
        return files;
    };
    ASSERT_EQ(aside(), old) << "every earlier file waits aside";
    EXPECT_EQ(OpenAgain(Kind::Sequence, dir.Path()), -1);
    EXPECT_EQ(aside(), old) << "and still does";
}

// How the folder's entries `found` differ from `wanted`, by name: what is
// missing, what is more, and what holds other bytes; empty when alike.
std::string Unlike(const Files& found, const Files& wanted) {
    std::string missing, more, other;
    for (const auto& [name, bytes] : wanted) {
        const auto f = found.find(name);
        if (f == found.end()) missing += name + " ";
        else if (f->second != bytes) other += name + " ";
    }
    for (const auto& [name, bytes] : found)
        if (!wanted.count(name)) more += name + " ";
    std::string text;
    if (!missing.empty()) text += "missing: " + missing;
    if (!more.empty()) text += "more: " + more;
    if (!other.empty()) text += "other bytes: " + other;
    return text;
}

// A third recording of the title made from the earlier one `old`: its
// files with other pixels and other TRVA samples (the last byte of each
// picture and side file changed; of one AVI file, the last byte of its
// last frame), under the earlier header's own bytes (the same camera
// data, `sameHeader`) or under a header of its own (another date).
Files ThirdRecordingOf(const Files& old, bool sameHeader) {
    Files third = old;
    for (auto& [name, bytes] : third) {
        if (name == "title.cih") continue;
        size_t at = bytes.size() - 1;
        if (EndsWith(name, ".avi")) {
            // The last frame's chunk: the index after the frames names
            // chunks too.
            const size_t index = bytes.rfind("idx1");
            const size_t chunk = index == std::string::npos ? index : bytes.rfind("00db", index);
            uint32_t size = 0;
            if (chunk == std::string::npos || chunk + 8 > bytes.size()) continue;
            std::memcpy(&size, bytes.data() + chunk + 4, sizeof size);
            if (size == 0 || chunk + 8 + size > bytes.size()) continue;
            at = chunk + 8 + size - 1;
        }
        bytes[at] = static_cast<char>(bytes[at] ^ 0x5a);
    }
    if (!sameHeader) {
        std::string& header = third.at("title.cih");
        const size_t date = header.find("Date : ");
        if (date != std::string::npos) header[date + 7] = header[date + 7] == '1' ? '2' : '1';
    }
    return third;
}

// A save of `kind` killed at each step of its commit, then a third
// recording of the title (ThirdRecordingOf) put in by the user: the
// title's files the user sees removed first (`inPlace` false), or copied
// over them as cp does without removing anything first (`inPlace`): a
// file of a name that stands is written into in place and keeps the inode
// and stamp the cut save (or the earlier recording) gave it. It stands
// whole and is neither recording: the opening shows it, keeps every file
// of it as it is, and the hidden folder goes. Folders are made under the
// system's temporary folder.
void ExpectAThirdRecordingOpensWhole(Kind kind, bool inPlace) {
    kdx::test::TempFolder a("commit-old"), b("commit-new");
    ASSERT_EQ(SaveOf(kind, a.Path(), false), 1);
    ASSERT_EQ(SaveOf(kind, b.Path(), true), 1);
    const Files old = Contents(a.Path());
    const auto aside = static_cast<int>(old.size());
    const auto moves = static_cast<int>(old.size() + Contents(b.Path()).size());
    const std::pair<Hold, int> points[] = {{Hold::Flush, 0},         {Hold::Move, 1},  {Hold::Move, aside},
                                           {Hold::Move, aside + 1},  {Hold::Header, 0}, {Hold::Move, moves},
                                           {Hold::Mark, 0}};
    for (const bool sameHeader : {true, false}) {
        const Files third = ThirdRecordingOf(old, sameHeader);
        ASSERT_EQ(third.size(), old.size());
        for (const auto& [name, bytes] : third) {
            const bool changed = bytes != old.at(name);
            ASSERT_TRUE(changed || (name == "title.cih" && sameHeader)) << name;
        }
        for (const auto& [hold, afterMove] : points) {
            SCOPED_TRACE(testing::Message() << (sameHeader ? "the earlier header's bytes" : "a header of its own")
                                            << ", hold " << static_cast<int>(hold) << " after move " << afterMove);
            kdx::test::TempFolder dir("commit-third");
            ASSERT_EQ(SaveOf(kind, dir.Path(), false), 1);
            ASSERT_TRUE(KillChildAt(kind, dir.Path(), "save", hold, afterMove));
            if (!inPlace)
                for (const auto& e : fs::directory_iterator(dir.Path()))
                    if (e.path().filename().string()[0] != '.') fs::remove(e.path());
            // std::ofstream truncates a file that stands and writes into it.
            for (const auto& [name, bytes] : third) std::ofstream(dir / name, std::ios::binary) << bytes;
            EXPECT_EQ(OpenAgain(kind, dir.Path()), kOldFirst);
            const Files after = Contents(dir.Path());
            EXPECT_TRUE(after == third) << Unlike(after, third);
            if (::testing::Test::HasFailure()) return;
        }
    }
}

TEST(SaveCommit, AThirdRecordingCopiedInAfterAKillOpensWhole) {
    ExpectAThirdRecordingOpensWhole(Kind::Sequence, false);
}

// The same with the third recording copied over the title's files in
// place, for a BMP sequence, one AVI file and a RAW sequence, on the
// disk the tests run on and on tmpfs.
class SaveCommitThirdInPlaceTest : public ::testing::TestWithParam<Kind> {};

TEST_P(SaveCommitThirdInPlaceTest, AThirdRecordingCopiedOverTheTitlesFilesAfterAKillOpensWhole) {
    ExpectAThirdRecordingOpensWhole(GetParam(), true);
    struct statfs fs {};
    if (HasFailure() || ::statfs("/dev/shm", &fs) != 0 || fs.f_type != TMPFS_MAGIC) return;
    SCOPED_TRACE("on tmpfs");
    const char* was = std::getenv("TMPDIR");
    const std::string saved = was ? was : "";
    ::setenv("TMPDIR", "/dev/shm", 1);
    ExpectAThirdRecordingOpensWhole(GetParam(), true);
    if (was) {
        ::setenv("TMPDIR", saved.c_str(), 1);
    } else {
        ::unsetenv("TMPDIR");
    }
}

INSTANTIATE_TEST_SUITE_P(BmpAviAndRaw, SaveCommitThirdInPlaceTest,
                         testing::Values(Kind::Sequence, Kind::Avi, Kind::RawSequence), KindName);

// A recording of another title, four frames as BMP pictures, saved into
// `dir` without the overwrite question; the save's answer.
int SaveOtherTitle(const fs::path& dir) {
    auto ui = std::make_shared<ScriptedUiServices>();
    kdx::ScopedUiServices installed(ui);
    OwnerWindow owner;
    SaveRecording r;
    Prepare(r, owner);
    const int answer = r.Save(dir.c_str(), "other", 0, 3, 1, CIH_FORMAT_BMP, 0, nullptr, 1, 0, 0);
    r.Exit();
    return answer;
}

// Saves on an exFAT disk (the kind a camera's removable disk carries)
// through the user-space exFAT driver, which numbers files afresh at each
// mount in the order they are looked up, stamps none and shows every
// folder 0777: BMP over BMP, and TIFF over one AVI file. Every save here
// is made without the overwrite question, as the viewer saves with "Ask
// whether to overwrite each time" off: it looks up nothing of the title
// before its staging folder and mark.
using SaveCommitExfatTest = SaveCommitTest;

// A save killed at each step of its commit, the disk taken out and put
// back before the killed save and after it, then the title opened, at once
// or after a save of another title into the folder: the save and the
// recovery that follows each look up the staging folder and its mark
// before any other file, so the mark gets back the number the journal
// noted while every other file is numbered anew. Each ends as the same
// kill in another folder of the disk, opened with the disk left in.
TEST_P(SaveCommitExfatTest, ASaveCutShortOnAnExfatDiskTakenOutAroundItEndsAsWithTheDiskLeftIn) {
    kdx::test::ExfatDisk disk;
    if (!disk.Why().empty()) GTEST_SKIP() << disk.Why();
    // The other title's files, as its save into an empty folder leaves them.
    const fs::path alone = disk / "other";
    fs::create_directory(alone);
    ASSERT_EQ(SaveOtherTitle(alone), 1);
    const Files other = Contents(alone);
    ASSERT_FALSE(other.empty());
    int row = 0;
    for (const CommitStep& p : CommitSteps()) {
        SCOPED_TRACE(testing::Message() << "hold " << static_cast<int>(p.hold) << " after move " << p.after);
        const std::string tag = std::to_string(++row);
        // The same kill with the disk left in.
        const fs::path left = disk / ("left" + tag);
        fs::create_directory(left);
        ASSERT_EQ(SaveOf(GetParam(), left, false), 1);
        ASSERT_TRUE(KillChildAt(GetParam(), left, "save", p.hold, p.after));
        const int expectedFirst = OpenAgain(GetParam(), left);
        const Files expected = Contents(left);
        EXPECT_EQ(Unlike(expected, p.newWins ? new_ : old_), "");
        for (const bool otherFirst : {false, true}) {
            SCOPED_TRACE(otherFirst ? "another title saved first" : "opened at once");
            const fs::path d = disk / ("out" + tag + (otherFirst ? "b" : "a"));
            fs::create_directory(d);
            ASSERT_EQ(SaveOf(GetParam(), d, false), 1);
            // Out and in around the killed save: nothing looked up between.
            ASSERT_TRUE(disk.Remount());
            ASSERT_TRUE(KillChildAt(GetParam(), d, "save", p.hold, p.after));
            ASSERT_TRUE(disk.Remount());
            if (otherFirst) {
                ASSERT_EQ(SaveOtherTitle(d), 1);
            }
            EXPECT_EQ(OpenAgain(GetParam(), d), expectedFirst);
            Files wanted = expected;
            if (otherFirst) wanted.insert(other.begin(), other.end());
            EXPECT_EQ(Unlike(Contents(d), wanted), "");
            fs::remove_all(d);
        }
        fs::remove_all(left);
    }
}

// A folder with a save cut short at each step of its commit, on this
// machine's own disk, copied onto the exFAT disk (cp -r) and back, keeping
// the disk's modes (cp -a: every folder 0777) or under the umask of a user
// with a group of their own (cp -r, umask 002: 0775): the hidden staging
// folder comes back wider than it was made, yet no wider than the folder
// it stands in, and is still the user's. Opening the copy ends as opening
// the original does, and no hidden folder is left in the copy.
TEST_P(SaveCommitExfatTest, AFolderCutShortCopiedOntoAnExfatDiskAndBackEndsAsTheOriginal) {
    kdx::test::ExfatDisk disk;
    if (!disk.Why().empty()) GTEST_SKIP() << disk.Why();
    struct Back {
        const char* what;
        const char* how;
        const char* umask;
        fs::perms mode;  // the staging folder's, once back
    };
    const Back backs[] = {{"back with cp -a", "-a", "022", fs::perms::all},
                          {"back with cp -r under umask 002", "-r", "002", fs::perms::all & ~fs::perms::others_write}};
    const auto hiddenFolders = [](const Files& files) {
        std::vector<std::string> hidden;
        for (const auto& [name, bytes] : files)
            if (name.rfind(".kdx-save.", 0) == 0) hidden.push_back(name);
        return hidden;
    };
    int row = 0;
    for (const CommitStep& p : CommitSteps()) {
        SCOPED_TRACE(testing::Message() << "hold " << static_cast<int>(p.hold) << " after move " << p.after);
        auto original = Earlier();
        ASSERT_TRUE(KillChildAt(GetParam(), original->Path(), "save", p.hold, p.after));
        const fs::path onDisk = disk / ("copy" + std::to_string(++row));
        ASSERT_TRUE(kdx::test::CopyFolder(original->Path(), onDisk, "-r"));
        kdx::test::TempFolder copies("commit-exfat-back");
        std::vector<fs::path> back;
        for (const Back& b : backs) {
            back.push_back(copies / b.how);
            ASSERT_TRUE(kdx::test::CopyFolder(onDisk, back.back(), b.how, b.umask));
            const std::vector<std::string> hidden = hiddenFolders(Contents(back.back()));
            ASSERT_EQ(hidden.size(), 1u) << b.what;
            EXPECT_EQ(fs::status(back.back() / hidden[0]).permissions(), b.mode) << b.what;
        }
        fs::remove_all(onDisk);
        // The original, opened where it was cut short.
        const int expectedFirst = OpenAgain(GetParam(), original->Path());
        const Files expected = Contents(original->Path());
        EXPECT_EQ(Unlike(expected, p.newWins ? new_ : old_), "");
        for (size_t i = 0; i < back.size(); ++i) {
            SCOPED_TRACE(backs[i].what);
            EXPECT_EQ(OpenAgain(GetParam(), back[i]), expectedFirst);
            const Files after = Contents(back[i]);
            EXPECT_EQ(Unlike(after, expected), "");
            EXPECT_EQ(hiddenFolders(after), std::vector<std::string>{});
        }
    }
}

INSTANTIATE_TEST_SUITE_P(BmpOverBmpAndTiffOverAvi, SaveCommitExfatTest,
                         testing::Values(Kind::Sequence, Kind::TiffOverAvi), KindName);

// A save cut short once every file moved, whose journal cannot tell the
// new header now (noted without its bytes, the folder copied with new
// numbers and times): the opening of the copy fails and changes nothing,
// the staging folder and the earlier header in it kept, and a save of the
// title there fails the same way; a recording of another title in the
// folder opens.
TEST(SaveCommit, ASaveCutShortThatCannotBeToldKeepsEveryFileAndFailsItsLoad) {
    kdx::test::TempFolder work("commit-untold"), earlier("commit-untold-earlier");
    const fs::path dir = work / "shots";
    fs::create_directory(dir);
    ASSERT_EQ(SaveOf(Kind::Sequence, dir, true), 1);
    ASSERT_EQ(SaveOf(Kind::Sequence, earlier.Path(), false), 1);
    const Files neu = Contents(dir);
    // Another title beside it (its save would recover what follows).
    {
        OwnerWindow owner;
        SaveRecording r;
        Prepare(r, owner);
        ASSERT_EQ(r.Save(dir.c_str(), "other", 0, 3, 1, CIH_FORMAT_BMP, 0, nullptr, 1, 0, 0), 1);
        r.Exit();
    }
    // A staging folder of the title, as a save killed at once leaves it.
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        kdx::StagingFolder staging;
        ::_exit(staging.Open(dir, "title", RecordingSetKind()) ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    fs::path staging;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().rfind(".kdx-save.", 0) == 0) staging = e.path();
    ASSERT_FALSE(staging.empty());
    // Its commit with every move made: the earlier header aside, the new
    // files in, and a journal that notes no header's bytes.
    const fs::path aside = staging / kdx::staging::kOldFolder;
    fs::create_directory(aside);
    fs::copy_file(earlier / "title.cih", aside / "title.cih");
    kdx::staging::Journal j;
    const auto identity = [](const fs::path& file) {
        kdx::staging::FileIdentity id;
        EXPECT_TRUE(kdx::staging::IdentityAt(AT_FDCWD, file.string(), id));
        return id;
    };
    j.mark = identity(staging / kdx::staging::kMark);
    for (const auto& [name, bytes] : neu)
        if (name != "title.cih" && name.rfind("title", 0) == 0) j.incoming.push_back({name, identity(dir / name)});
    j.incoming.push_back({"title.cih", identity(dir / "title.cih")});
    j.outgoing.push_back({"title.cih", identity(aside / "title.cih")});
    {
        std::ofstream out(staging / kdx::staging::kJournal, std::ios::binary);
        out << kdx::staging::EncodeJournal(j);
    }
    const fs::path copy = work / "copy";
    ASSERT_TRUE(kdx::test::CopyWithNewTimes(dir, copy));
    const auto everything = [](const fs::path& folder) {
        Files all;
        for (const fs::path& file : kdx::test::FilesOf(folder, true)) {
            std::ifstream in(file, std::ios::binary);
            all[fs::relative(file, folder).string()] = std::string(std::istreambuf_iterator<char>(in), {});
        }
        return all;
    };
    const Files before = everything(copy);
    EXPECT_EQ(OpenAgain(Kind::Sequence, copy), -1);
    EXPECT_EQ(everything(copy), before);
    EXPECT_EQ(SaveOf(Kind::Sequence, copy, false), 0);
    EXPECT_EQ(everything(copy), before);
    OwnerWindow owner;
    CZvcDataFromFile other;
    other.Init(owner.Hwnd(), 0);
    EXPECT_EQ(other.LoadCihFile((copy / "other.cih").c_str(), 0), 1);
    other.Exit();
}

// A save killed before its commit leaves its staging folder; the next save
// in the folder, of any title, removes it.
TEST(SaveCommit, AKilledSavesStagingFolderGoesWithTheNextSaveOfAnyTitle) {
    kdx::test::TempFolder dir("commit-stale");
    ASSERT_EQ(SaveOf(Kind::Sequence, dir.Path(), false), 1);
    const Files old = Contents(dir.Path());
    ASSERT_TRUE(KillChildAt(Kind::Sequence, dir.Path(), "save", Hold::Flush));
    EXPECT_EQ(Contents(dir.Path()).size(), old.size() + 1);

    auto ui = std::make_shared<ScriptedUiServices>();
    kdx::ScopedUiServices installed(ui);
    OwnerWindow owner;
    SaveRecording other;
    other.Init(owner.Hwnd());
    other.SetFrames(2, 16, 8, 8, 0);
    ASSERT_EQ(other.Save(dir.Path().c_str(), "other", 0, 1, 1, CIH_FORMAT_BMP, 0, nullptr, 1, 0, 0), 1);
    other.Exit();
    Files after = Contents(dir.Path());
    for (const auto& [name, bytes] : after) EXPECT_NE(name[0], '.') << name;
    for (const auto& [name, bytes] : old) EXPECT_EQ(after[name], bytes) << name;
}

// The parts after a first file written whole: that file becomes part 00
// (the same bytes), and the file of the save's own name, with its header
// and side file, leaves with the earlier set once the parts are in.
TEST(SaveCommit, DividingAfterAFirstFileMakesItPartZero) {
    class Dividing : public SaveRecording {
    public:
        using CZvcData::DivideSaveAviFile;
    };
    kdx::test::TempFolder dir("commit-divide");
    auto ui = std::make_shared<ScriptedUiServices>();
    kdx::ScopedUiServices installed(ui);
    OwnerWindow owner;
    Dividing r;
    ASSERT_EQ(r.Init(owner.Hwnd()), 1);
    ASSERT_TRUE(r.SetFrames(kFrames, 16, 8, 8, 0));
    FillTrva(r);
    r.SetAviDivide(1);
    ASSERT_EQ(r.Save(dir.Path().c_str(), "title", 0, 2, 1, CIH_FORMAT_AVI, 0, nullptr, 1, 0, 0), 1);
    const Files first = Contents(dir.Path());
    ASSERT_EQ(Names(first), "title.avi title.cih title.trv ");

    const std::string path = (dir.Path() / "title.avi").string();
    ASSERT_EQ(r.DivideSaveAviFile("title", path.c_str(), 0, 5, 1, 3, 0), 1);
    const Files parts = Contents(dir.Path());
    EXPECT_EQ(Names(parts), "title-00.avi title-00.cih title-00.trv title-01.avi title-01.cih title-01.trv ");
    EXPECT_EQ(parts.at("title-00.avi"), first.at("title.avi"));
    CAMERAINFOHEADER h;
    ASSERT_EQ(CihFileLoad((dir.Path() / "title-01.cih").c_str(), &h), 1);
    EXPECT_EQ(h.totalFrame, 3);
    r.Exit();
}

// A header that cannot be read posts the file error.
TEST(SaveCommit, AHeaderThatCannotBeReadPostsTheFileError) {
    kdx::test::TempFolder dir("commit-open");
    OwnerWindow owner;
    CZvcDataFromFile f;
    ASSERT_EQ(f.Init(owner.Hwnd(), 0), 1);
    EXPECT_EQ(f.LoadCihFile((dir.Path() / "missing.cih").c_str(), 0), 0);
    EXPECT_EQ(PostedErrors(owner), std::vector<int>{ZVC_ERROR_FILE_LOAD});
    f.Exit();
}

// A raw Bayer re-save whose palette cannot be written fails with the save
// error and leaves the earlier recording of the title as it was, palette
// included.
TEST(SaveCommit, APaletteThatCannotBeWrittenFailsTheBayerResave) {
    constexpr int kCount = 2;
    kdx::test::TempFolder in("commit-bayer-in"), out("commit-bayer-out");
    ASSERT_TRUE(zvctest::WriteRawBayerRecording(in.Path(), 8, 4, kCount).written);

    auto ui = std::make_shared<ScriptedUiServices>();
    kdx::ScopedUiServices installed(ui);
    OwnerWindow owner;
    CZvcDataFromFile f;
    ASSERT_EQ(f.Init(owner.Hwnd(), 0), 1);
    ASSERT_EQ(f.LoadCihFile((in.Path() / "title.cih").c_str(), 0), 1);
    ASSERT_EQ(f.LoadBayerLut(nullptr), 1);
    f.SetReSaveBayer(1);
    ASSERT_EQ(f.Save(out.Path().c_str(), "mosaic", 0, kCount - 1, 1, CIH_FORMAT_RAW, 0, nullptr, 1, 0, 0), 1);
    const Files earlier = Contents(out.Path());
    ASSERT_TRUE(earlier.count("mosaic.pal"));
    CAMERAINFOHEADER saved;
    ASSERT_EQ(CihFileLoad((out.Path() / "mosaic.cih").c_str(), &saved), 1);
    EXPECT_STREQ(saved.paletteFileName, "mosaic.pal");

    g_watch = MoveWatch{};
    g_watch.refuseSuffix = ".pal";
    const int answer = f.Save(out.Path().c_str(), "mosaic", 1, kCount - 1, 1, CIH_FORMAT_RAW, 0, nullptr, 1, 0, 0);
    g_watch = MoveWatch{};
    EXPECT_EQ(answer, 0);
    EXPECT_EQ(PostedErrors(owner), std::vector<int>{ZVC_ERROR_SAVE});
    EXPECT_EQ(Contents(out.Path()), earlier);
    f.Exit();
}

// The child: run again by KillChildAt, it does its job and waits at the
// hold point to be killed. Without the order it does nothing.
TEST(SaveCommitChild, DISABLED_Run) {
    const char* text = std::getenv(kChildVariable);
    if (!text) GTEST_SKIP();
    std::istringstream order(text);
    int kind = 0, hold = 0, after = 0, fd = -1;
    std::string job, dir;
    order >> kind >> job >> hold >> after >> fd;
    std::getline(order >> std::ws, dir);
    g_watch = MoveWatch{};
    g_watch.folder = dir;
    g_watch.hold = static_cast<Hold>(hold);
    g_watch.holdAfter = after;
    g_watch.readyFd = fd;
    if (job == "save") {
        SaveOf(static_cast<Kind>(kind), dir, true);
    } else {
        OpenAgain(static_cast<Kind>(kind), dir);
    }
    // Not held: the parent sees the pipe close without a byte.
    ::_exit(3);
}

}  // namespace
