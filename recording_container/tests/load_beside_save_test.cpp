// Loads beside saves. A load of a recording that a commit is replacing
// answers with the earlier or the newer recording whole, never a mix, and
// a frame read after a load is the loaded recording's own picture or a
// read error, never another recording's. Loads side by side never wait for
// each other, and a save never waits for a long load. A header that is a
// FIFO, or larger than any save writes, is refused at once. Real saves
// write real files; the other process is a real one.
//
// The program stands in for renameat2 and renameat: a commit's move of a
// header (or of a picture) into a folder the test names can be held there
// until the test lets it go; every other move passes untouched. It stands
// in for fsync, so that a commit's first flush of such a folder after its
// moves fails as a disk error does (the commit is then undone), held there
// when asked; for flock, to tell when a load waits for a folder's lock;
// and for fstatat, to hold a look at a header a load makes after reading a
// picture. Calls the test did not ask about pass untouched.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/folder_lock.h"
#include "platform/unique_fd.h"
#include "platform/testing/scripted_ui_services.h"
#include "platform/ui_services.h"
#include "recording_container/tests/support/loaded_frames.h"
#include "recording_container/tests/support/owner_window.h"
#include "recording_container/tests/support/save_test_recording.h"
#include "recording_container/zvc_data_from_file.h"
#include "tests/support/lock_waiters.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using kdx::testing::ScriptedUiServices;
using zvctest::OwnerWindow;
using zvctest::SaveRecording;
using zvctest::ShownFrame;

constexpr int kWidth = 16, kHeight = 8;
// Recording A is the camera's frames 0 … 29, B its frames 30 … 49: each
// picture's first row tells which frame of which recording it is.
constexpr int kFramesA = 30, kFramesB = 20;
// Longer than any answer takes on a loaded machine, short of a hang.
constexpr auto kAnswerLimit = std::chrono::seconds(60);

// ---- A commit held before a file of its comes in ----

// The move that puts a file of a name the test picks into a folder the
// test names stops there until the test lets it go (a bounded time at
// most): a commit holds the folder's lock exclusive by then, and has moved
// the earlier recording away. Only the first such move is held.
struct MoveHold {
    std::mutex mutex;
    std::condition_variable changed;
    dev_t device = 0;
    ino_t folder = 0;  // 0: no move is held
    std::function<bool(const std::string&)> held;  // by the file's name
    bool reached = false;  // the move is held now, or was
    bool letGo = false;
};
MoveHold g_hold;

// True when `dirFd` and `name` (a path relative to it) name a file of the
// folder known by `device` and `folder` (its inode, so a path and an open
// folder alike name it).
bool IsInFolder(int dirFd, const char* name, dev_t device, ino_t folder) {
    const fs::path target(name);
    const fs::path parent = target.has_parent_path() ? target.parent_path() : fs::path(".");
    struct stat st {};
    return ::fstatat(dirFd, parent.c_str(), &st, 0) == 0 && st.st_dev == device && st.st_ino == folder;
}

// Stops the held move until the test lets it go; leaves errno as it was.
void HoldIfHeldMove(int toDir, const char* to) {
    const int error = errno;
    std::unique_lock<std::mutex> lock(g_hold.mutex);
    if (g_hold.folder != 0 && !g_hold.reached && g_hold.held(fs::path(to).filename().string()) &&
        IsInFolder(toDir, to, g_hold.device, g_hold.folder)) {
        g_hold.reached = true;
        g_hold.changed.notify_all();
        g_hold.changed.wait_for(lock, kAnswerLimit, [] { return g_hold.letGo; });
    }
    errno = error;
}

// ---- A commit undone by a flush that fails ----

// The first flush of a folder the test names after a file of a title it
// names moved into it fails as a disk error does (EIO), held first until
// the test lets it go when asked: the commit whose moves it should have
// made lasting is then undone. Every other flush passes untouched.
struct FlushFailure {
    std::mutex mutex;
    std::condition_variable changed;
    dev_t device = 0;
    ino_t folder = 0;  // 0: none fails
    std::string title;
    bool hold = false;
    bool movedIn = false;  // a file moved into the folder since
    bool reached = false;  // the failing flush came (and is held, if asked)
    bool letGo = false;
};
FlushFailure g_flush;

// Notes a move into the folder whose flush is to fail.
void NoteMove(int toDir, const char* to) {
    const int error = errno;
    std::lock_guard<std::mutex> lock(g_flush.mutex);
    if (g_flush.folder != 0 && !g_flush.reached && fs::path(to).filename().string().rfind(g_flush.title, 0) == 0 &&
        IsInFolder(toDir, to, g_flush.device, g_flush.folder))
        g_flush.movedIn = true;
    errno = error;
}

// True (errno EIO) when the flush of `fd` is the one to fail, after it
// was held as asked.
bool FlushFails(int fd) {
    std::unique_lock<std::mutex> lock(g_flush.mutex);
    struct stat st {};
    if (g_flush.folder == 0 || !g_flush.movedIn || g_flush.reached || ::fstat(fd, &st) != 0 ||
        st.st_dev != g_flush.device || st.st_ino != g_flush.folder)
        return false;
    g_flush.reached = true;
    g_flush.changed.notify_all();
    if (g_flush.hold) g_flush.changed.wait_for(lock, kAnswerLimit, [] { return g_flush.letGo; });
    errno = EIO;
    return true;
}

// ---- A load waiting for a folder's lock ----

// A shared take of a folder's lock that blocks (a load waiting for a
// commit) is told to the test as it starts.
struct LockWaitWatch {
    std::mutex mutex;
    std::condition_variable changed;
    dev_t device = 0;
    ino_t folder = 0;  // 0: none watched
    bool waited = false;
};
LockWaitWatch g_lockWait;

void NoteLockWait(int fd, int operation) {
    if ((operation & LOCK_NB) != 0 || (operation & LOCK_SH) == 0) return;
    const int error = errno;
    struct stat st {};
    std::lock_guard<std::mutex> lock(g_lockWait.mutex);
    if (g_lockWait.folder != 0 && ::fstat(fd, &st) == 0 && st.st_dev == g_lockWait.device &&
        st.st_ino == g_lockWait.folder) {
        g_lockWait.waited = true;
        g_lockWait.changed.notify_all();
    }
    errno = error;
}

// ---- A look at a header held ----

// The first look (fstatat) at a file of the name the test gives, by any
// path, stops until the test lets it go: a load that read a picture then
// looks whether its header still stands.
struct LookHold {
    std::mutex mutex;
    std::condition_variable changed;
    std::string name;  // empty: none held
    bool reached = false;
    bool letGo = false;
};
LookHold g_look;

void HoldIfHeldLook(const char* path) {
    const int error = errno;
    std::unique_lock<std::mutex> lock(g_look.mutex);
    if (!g_look.name.empty() && !g_look.reached && path && fs::path(path).filename() == g_look.name) {
        g_look.reached = true;
        g_look.changed.notify_all();
        g_look.changed.wait_for(lock, kAnswerLimit, [] { return g_look.letGo; });
    }
    errno = error;
}

}  // namespace

// Files move into free names with this call.
extern "C" int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned flags) noexcept {
    using Rename2 = int (*)(int, const char*, int, const char*, unsigned);
    static const auto real = reinterpret_cast<Rename2>(::dlsym(RTLD_NEXT, "renameat2"));
    HoldIfHeldMove(toDir, to);
    const int result = real(fromDir, from, toDir, to, flags);
    if (result == 0) NoteMove(toDir, to);
    return result;
}

// ... and with this one where the file system cannot tell a free name in
// the move itself.
extern "C" int renameat(int fromDir, const char* from, int toDir, const char* to) noexcept {
    using RenameAt = int (*)(int, const char*, int, const char*);
    static const auto real = reinterpret_cast<RenameAt>(::dlsym(RTLD_NEXT, "renameat"));
    HoldIfHeldMove(toDir, to);
    const int result = real(fromDir, from, toDir, to);
    if (result == 0) NoteMove(toDir, to);
    return result;
}

// Folders and files are flushed with this call.
extern "C" int fsync(int fd) {
    using Fsync = int (*)(int);
    static const auto real = reinterpret_cast<Fsync>(::dlsym(RTLD_NEXT, "fsync"));
    if (FlushFails(fd)) return -1;
    return real(fd);
}

// A folder's lock is taken with this call.
extern "C" int flock(int fd, int operation) noexcept {
    using Flock = int (*)(int, int);
    static const auto real = reinterpret_cast<Flock>(::dlsym(RTLD_NEXT, "flock"));
    NoteLockWait(fd, operation);
    return real(fd, operation);
}

// A header's identity is looked at with this call.
extern "C" int fstatat(int dirFd, const char* path, struct stat* st, int flags) noexcept {
    using FstatAt = int (*)(int, const char*, struct stat*, int);
    static const auto real = reinterpret_cast<FstatAt>(::dlsym(RTLD_NEXT, "fstatat"));
    HoldIfHeldLook(path);
    return real(dirFd, path, st, flags);
}

namespace {

// The device and inode of `folder` (inode 0 when it cannot be seen).
std::pair<dev_t, ino_t> FolderId(const fs::path& folder) {
    struct stat st {};
    return ::stat(folder.c_str(), &st) == 0 ? std::pair{st.st_dev, st.st_ino} : std::pair<dev_t, ino_t>{0, 0};
}

// Holds the next move of a file `held` picks by its name into `folder`
// while it lives, and lets it go at the latest when it ends.
class HeldMove {
public:
    HeldMove(const fs::path& folder, std::function<bool(const std::string&)> held) {
        std::lock_guard<std::mutex> lock(g_hold.mutex);
        std::tie(g_hold.device, g_hold.folder) = FolderId(folder);
        g_hold.held = std::move(held);
        g_hold.reached = g_hold.letGo = false;
    }
    ~HeldMove() {
        LetGo();
        std::lock_guard<std::mutex> lock(g_hold.mutex);
        g_hold.folder = 0;
    }
    HeldMove(const HeldMove&) = delete;
    HeldMove& operator=(const HeldMove&) = delete;

    // Waits a bounded time for the move to be held; false when it was not.
    bool WaitReached() {
        std::unique_lock<std::mutex> lock(g_hold.mutex);
        return g_hold.changed.wait_for(lock, kAnswerLimit, [] { return g_hold.reached; });
    }
    void LetGo() {
        std::lock_guard<std::mutex> lock(g_hold.mutex);
        g_hold.letGo = true;
        g_hold.changed.notify_all();
    }
};

// Holds the next move of the header `header` into `folder`.
class HeldHeaderMove : public HeldMove {
public:
    HeldHeaderMove(const fs::path& folder, const std::string& header)
        : HeldMove(folder, [header](const std::string& name) { return name == header; }) {}
};

// Makes the first flush of `folder` after a file of `title` moved into it
// fail while it lives, held there until LetGo when `hold` is set (a
// bounded time at most, and at the latest until it ends).
class FailedFlush {
public:
    FailedFlush(const fs::path& folder, const std::string& title, bool hold) {
        std::lock_guard<std::mutex> lock(g_flush.mutex);
        std::tie(g_flush.device, g_flush.folder) = FolderId(folder);
        g_flush.title = title;
        g_flush.hold = hold;
        g_flush.movedIn = g_flush.reached = g_flush.letGo = false;
    }
    ~FailedFlush() {
        LetGo();
        std::lock_guard<std::mutex> lock(g_flush.mutex);
        g_flush.folder = 0;
    }
    FailedFlush(const FailedFlush&) = delete;
    FailedFlush& operator=(const FailedFlush&) = delete;

    // Waits a bounded time for the failing flush; false when it did not come.
    bool WaitReached() {
        std::unique_lock<std::mutex> lock(g_flush.mutex);
        return g_flush.changed.wait_for(lock, kAnswerLimit, [] { return g_flush.reached; });
    }
    // True once the flush failed (or is held to fail).
    bool Reached() {
        std::lock_guard<std::mutex> lock(g_flush.mutex);
        return g_flush.reached;
    }
    void LetGo() {
        std::lock_guard<std::mutex> lock(g_flush.mutex);
        g_flush.letGo = true;
        g_flush.changed.notify_all();
    }
};

// Tells, while it lives, whether anybody started to wait for the shared
// lock of `folder`.
class LockWaitSeen {
public:
    explicit LockWaitSeen(const fs::path& folder) {
        std::lock_guard<std::mutex> lock(g_lockWait.mutex);
        std::tie(g_lockWait.device, g_lockWait.folder) = FolderId(folder);
        g_lockWait.waited = false;
    }
    ~LockWaitSeen() {
        std::lock_guard<std::mutex> lock(g_lockWait.mutex);
        g_lockWait.folder = 0;
    }
    LockWaitSeen(const LockWaitSeen&) = delete;
    LockWaitSeen& operator=(const LockWaitSeen&) = delete;

    // Waits a bounded time for a wait for the lock; false when none came.
    bool Wait() {
        std::unique_lock<std::mutex> lock(g_lockWait.mutex);
        return g_lockWait.changed.wait_for(lock, kAnswerLimit, [] { return g_lockWait.waited; });
    }
};

// Holds the next look at a file named `name` while it lives, and lets it
// go at the latest when it ends.
class HeldLook {
public:
    explicit HeldLook(const std::string& name) {
        std::lock_guard<std::mutex> lock(g_look.mutex);
        g_look.name = name;
        g_look.reached = g_look.letGo = false;
    }
    ~HeldLook() {
        LetGo();
        std::lock_guard<std::mutex> lock(g_look.mutex);
        g_look.name.clear();
    }
    HeldLook(const HeldLook&) = delete;
    HeldLook& operator=(const HeldLook&) = delete;

    bool WaitReached() {
        std::unique_lock<std::mutex> lock(g_look.mutex);
        return g_look.changed.wait_for(lock, kAnswerLimit, [] { return g_look.reached; });
    }
    void LetGo() {
        std::lock_guard<std::mutex> lock(g_look.mutex);
        g_look.letGo = true;
        g_look.changed.notify_all();
    }
};

// Runs `call` on a thread of its own; its answer comes through the future.
// What the call uses it must own, so a call that hangs keeps it alive; a
// call that answers lets it go before the answer is told, so the test that
// owned it ends with it.
std::future<int> Started(std::function<int()> call) {
    auto promise = std::make_shared<std::promise<int>>();
    std::future<int> answer = promise->get_future();
    std::thread([promise, call = std::move(call)]() mutable {
        const int result = call();
        call = nullptr;
        promise->set_value(result);
    }).detach();
    return answer;
}

// Waits a bounded time for the answer; none when it did not come.
std::optional<int> AnswerOf(std::future<int>& answer) {
    if (answer.wait_for(kAnswerLimit) != std::future_status::ready) return std::nullopt;
    return answer.get();
}

// Runs `call` on a thread of its own and waits a bounded time for its
// answer; none when it did not come.
std::optional<int> AnswerWithin(std::function<int()> call) {
    std::future<int> answer = Started(std::move(call));
    return AnswerOf(answer);
}

// Runs `call` as AnswerWithin does, watching meanwhile whether the kernel
// shows anybody waiting for the lock of the folder `inode`.
std::optional<int> AnswerWatched(std::function<int()> call, ino_t inode, bool* waited) {
    std::future<int> answer = Started(std::move(call));
    const auto limit = std::chrono::steady_clock::now() + kAnswerLimit;
    while (answer.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready) {
        if (kdx::test::WaiterOn(inode)) *waited = true;
        if (std::chrono::steady_clock::now() > limit) return std::nullopt;
    }
    return answer.get();
}

// Scripted services whose message pump can hold a load inside its read:
// an on-memory load with its progress window pumps the thread's messages
// after each picture it reads, and the pump, once told to, stops there
// until the test lets it go on (or a bounded time has passed).
class PausingUi : public ScriptedUiServices {
public:
    // The `count`-th pump from now stops.
    void PauseAt(int count) {
        std::lock_guard<std::mutex> lock(pauseMutex_);
        pauseIn_ = count;
        paused_ = resumed_ = false;
    }
    // Waits a bounded time for a pump to stop; false when none did.
    bool WaitPaused() {
        std::unique_lock<std::mutex> lock(pauseMutex_);
        return changed_.wait_for(lock, kAnswerLimit, [&] { return paused_; });
    }
    void Resume() {
        std::lock_guard<std::mutex> lock(pauseMutex_);
        resumed_ = true;
        changed_.notify_all();
    }
    void DispatchWaitingMessages() override {
        {
            std::unique_lock<std::mutex> lock(pauseMutex_);
            if (pauseIn_ > 0 && --pauseIn_ == 0) {
                paused_ = true;
                changed_.notify_all();
                changed_.wait_for(lock, kAnswerLimit, [&] { return resumed_; });
            }
        }
        ScriptedUiServices::DispatchWaitingMessages();
    }

    // Lets a stopped pump go on when the test leaves, whatever way.
    struct ResumeAtEnd {
        PausingUi& ui;
        ~ResumeAtEnd() { ui.Resume(); }
    };

private:
    std::mutex pauseMutex_;
    std::condition_variable changed_;
    int pauseIn_ = 0;
    bool paused_ = false;
    bool resumed_ = false;
};

// Everything a test's calls use, owned together so a call run on a thread
// of its own may outlive the test that gave up on it.
struct Bench {
    Bench() {
        camera.Init(owner.Hwnd());
        camera.SetFrames(kFramesA + kFramesB, kWidth, kHeight, 8, 0);
        camera.StoredParams().RecordRate = 500;
        file.Init(owner.Hwnd(), 0);
    }
    ~Bench() {
        file.Exit();
        camera.Exit();
    }
    // A save of recording A or B as `title`, without a question.
    int Save(bool b, const std::string& title, int format, bool divide = false) {
        return SaveInto(folder.Path(), b, title, format, divide);
    }
    int SaveInto(const fs::path& dir, bool b, const std::string& title, int format, bool divide) {
        camera.SetAviDivide(divide ? 1 : 0);
        return camera.Save(dir.c_str(), title.c_str(), b ? kFramesA : 0, b ? kFramesA + kFramesB - 1 : kFramesA - 1,
                           1, format, 0, nullptr, 1, 0, 0);
    }
    // A load of `header` in its own recording, on memory with its progress
    // window when asked (the load that can be held inside its read).
    int Load(const std::string& header, bool onMemory) {
        file.SetUseOnMemory(onMemory ? 1 : 0);
        return file.LoadCihFile(Path(header).c_str(), onMemory ? 1 : 0);
    }
    std::string Path(const std::string& name) const { return (folder.Path() / name).string(); }
    std::vector<int> Errors() const {
        return zvctest::PostedErrors(owner);
    }

    kdx::test::TempFolder folder{"load-beside"};
    std::shared_ptr<PausingUi> ui = std::make_shared<PausingUi>();
    kdx::ScopedUiServices installed{ui};
    OwnerWindow owner;
    SaveRecording camera;
    CZvcDataFromFile file;
};

class LoadBesideSaveTest : public ::testing::Test {
protected:
    std::shared_ptr<Bench> bench_ = std::make_shared<Bench>();
};

// A recording opened lazily, then replaced by a save of its title: its
// frames read afterwards are read errors for an image sequence (the files
// under its names are another recording's now) and its own for an AVI
// (the open file is read). A new load gives the newer recording whole.
TEST_F(LoadBesideSaveTest, AFrameReadAfterItsRecordingWasReplacedIsItsOwnOrAReadError) {
    struct Case {
        const char* what;
        int format;
        bool divide;
        bool ownFramesAfter;
    };
    for (const Case& c : {Case{"BMP", CIH_FORMAT_BMP, false, false}, Case{"TIFF", CIH_FORMAT_TIFF, false, false},
                          Case{"RAW", CIH_FORMAT_RAW, false, false}, Case{"AVI 2.0", CIH_FORMAT_AVI, false, true},
                          Case{"AVI", CIH_FORMAT_AVI, true, true}}) {
        SCOPED_TRACE(c.what);
        Bench& b = *bench_;
        ASSERT_EQ(b.Save(false, "shot", c.format, c.divide), 1);
        ASSERT_EQ(b.file.LoadCihFile(b.Path("shot.cih").c_str(), 0), 1);
        ASSERT_EQ(b.file.GetInnerFrame().Total, kFramesA);
        EXPECT_EQ(ShownFrame(b.file, 18), 18);
        const size_t errors = b.Errors().size();

        ASSERT_EQ(b.Save(true, "shot", c.format, c.divide), 1);
        for (int frame : {0, 18, 19}) {
            EXPECT_EQ(ShownFrame(b.file, frame), c.ownFramesAfter ? frame : -1) << frame;
        }
        if (!c.ownFramesAfter) {
            ASSERT_GT(b.Errors().size(), errors);
            EXPECT_EQ(b.Errors().back(), ZVC_ERROR_FILE_LOAD);
        }

        CZvcDataFromFile again;
        ASSERT_EQ(again.Init(b.owner.Hwnd(), 0), 1);
        ASSERT_EQ(again.LoadCihFile(b.Path("shot.cih").c_str(), 0), 1);
        EXPECT_EQ(again.GetInnerFrame().Total, kFramesB);
        EXPECT_EQ(ShownFrame(again, 18), kFramesA + 18);
        again.Exit();
        b.file.Exit();
        ASSERT_EQ(b.file.Init(b.owner.Hwnd(), 0), 1);
    }
}

// A load waits a bounded time for a commit's lock of the folder: held for
// good, the load fails with its file-load error; let go, it loads.
TEST_F(LoadBesideSaveTest, ALoadFailsWithItsErrorWhileTheFolderStaysLocked) {
    auto b = bench_;
    ASSERT_EQ(b->Save(false, "shot", CIH_FORMAT_BMP), 1);
    auto lock = std::make_shared<kdx::FolderLock>();
    {
        const int folder = ::open(b->folder.Path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(folder, 0);
        ASSERT_EQ(lock->Take(folder, kdx::FolderLock::Mode::Exclusive, 0), kdx::FolderLock::Result::Taken);
        ::close(folder);
    }
    const size_t errors = b->Errors().size();
    const auto answer = AnswerWithin([b] { return b->file.LoadCihFile(b->Path("shot.cih").c_str(), 0); });
    ASSERT_TRUE(answer.has_value()) << "the load did not answer";
    EXPECT_EQ(*answer, 0);
    ASSERT_EQ(b->Errors().size(), errors + 1);
    EXPECT_EQ(b->Errors().back(), ZVC_ERROR_FILE_LOAD);
    lock->Release();
    EXPECT_EQ(b->file.LoadCihFile(b->Path("shot.cih").c_str(), 0), 1);
    EXPECT_EQ(b->file.GetInnerFrame().Total, kFramesA);
}

// The names in `dir` of files of recording `title`, and every hidden entry
// (a staging folder left, say).
std::set<std::string> NamesOf(const fs::path& dir, const std::string& title) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(title, 0) == 0 || name[0] == '.') names.insert(name);
    }
    return names;
}

// A lazy load of `header` in a recording of its own: the frames it answers
// with, when frame 18 is recording A's; -1 otherwise.
int LazyLoad(const std::shared_ptr<Bench>& b, const std::string& header) {
    CZvcDataFromFile r;
    if (r.Init(b->owner.Hwnd(), 0) != 1) return -1;
    const int answer = r.LoadCihFile(b->Path(header).c_str(), 0);
    const int frames = answer == 1 && ShownFrame(r, 18) == 18 ? r.GetInnerFrame().Total : -1;
    r.Exit();
    return frames;
}

// Loads side by side never wait for each other: a lazy load beside an
// on-memory load held inside its read, and beside a load that holds the
// folder's lock shared while it reads a header, answers with its recording
// while the other is still at it, and nobody waits for the folder's lock
// meanwhile (the kernel shows every waiter). The long load then answers
// with its recording whole.
TEST_F(LoadBesideSaveTest, LoadsSideBySideNeverWaitForEachOther) {
    if (!kdx::test::LocksShown()) GTEST_SKIP() << "the kernel shows no locks to see a waiter by";
    auto b = bench_;
    ASSERT_EQ(b->Save(false, "shot", CIH_FORMAT_BMP), 1);
    const ino_t folder = kdx::test::InodeOf(b->folder.Path());
    for (const bool inRead : {true, false}) {
        SCOPED_TRACE(inRead ? "beside an on-memory load inside its read" : "beside a load holding the lock shared");
        std::future<int> held;
        kdx::FolderLock shared;
        const PausingUi::ResumeAtEnd resume{*b->ui};
        if (inRead) {
            b->ui->PauseAt(10);
            held = Started([b] { return b->Load("shot.cih", true); });
            ASSERT_TRUE(b->ui->WaitPaused()) << "the on-memory load never read its pictures";
        } else {
            const kdx::UniqueFd fd = kdx::OpenFolder(b->folder.Path());
            ASSERT_EQ(shared.Take(fd.Get(), kdx::FolderLock::Mode::Shared, 0), kdx::FolderLock::Result::Taken);
        }
        bool waited = false;
        const auto lazy = AnswerWatched([b] { return LazyLoad(b, "shot.cih"); }, folder, &waited);
        ASSERT_TRUE(lazy.has_value()) << "the lazy load did not answer";
        EXPECT_EQ(*lazy, kFramesA);
        EXPECT_FALSE(waited) << "a load waited for the folder's lock";
        if (!inRead) continue;
        EXPECT_EQ(held.wait_for(std::chrono::seconds(0)), std::future_status::timeout)
            << "the long load was no longer inside its read";
        b->ui->Resume();
        const auto answer = AnswerOf(held);
        ASSERT_TRUE(answer.has_value()) << "the long load did not answer";
        EXPECT_EQ(*answer, 1);
        EXPECT_EQ(b->file.GetInnerFrame().Total, kFramesA);
        for (int frame : {0, 9, 10, kFramesA - 1}) EXPECT_EQ(ShownFrame(b->file, frame), frame);
    }
}

// A save whose commit comes while an on-memory load is inside its read
// commits at once and leaves the newer recording whole and alone. The load
// answers with the earlier recording whole where it reads the file it
// opened (an AVI); where the pictures under its names are the newer
// recording's now (a sequence), it reads the title again once the commit
// is over and answers with the newer recording whole: never a mix.
TEST_F(LoadBesideSaveTest, ASaveBesideALongLoadCommitsAtOnce) {
    struct Case {
        const char* title;
        int format;
        bool divide;
        bool earlierWhole;
    };
    auto b = bench_;
    for (const Case& c : {Case{"bmp", CIH_FORMAT_BMP, false, false}, Case{"avi", CIH_FORMAT_AVI, true, true},
                          Case{"odml", CIH_FORMAT_AVI, false, true}}) {
        SCOPED_TRACE(c.title);
        const std::string title = c.title, header = title + ".cih";
        // What a save of the newer recording alone leaves.
        kdx::test::TempFolder alone("load-beside-alone");
        ASSERT_EQ(b->SaveInto(alone.Path(), true, title, c.format, c.divide), 1);
        const std::set<std::string> newer = NamesOf(alone.Path(), title);

        ASSERT_EQ(b->Save(false, title, c.format, c.divide), 1);
        const PausingUi::ResumeAtEnd resume{*b->ui};
        b->ui->PauseAt(10);
        auto held = Started([b, header] { return b->Load(header, true); });
        ASSERT_TRUE(b->ui->WaitPaused()) << "the on-memory load never read its frames";
        const auto saved = AnswerWithin([b, c, title] { return b->Save(true, title, c.format, c.divide); });
        ASSERT_TRUE(saved.has_value()) << "the save did not answer";
        EXPECT_EQ(*saved, 1);
        EXPECT_EQ(held.wait_for(std::chrono::seconds(0)), std::future_status::timeout)
            << "the long load was no longer inside its read";
        EXPECT_EQ(NamesOf(b->folder.Path(), title), newer);

        b->ui->Resume();
        const auto answer = AnswerOf(held);
        ASSERT_TRUE(answer.has_value()) << "the long load did not answer";
        EXPECT_EQ(*answer, 1);
        const int total = c.earlierWhole ? kFramesA : kFramesB, offset = c.earlierWhole ? 0 : kFramesA;
        ASSERT_EQ(b->file.GetInnerFrame().Total, total);
        for (int frame = 0; frame < total; ++frame) EXPECT_EQ(ShownFrame(b->file, frame), offset + frame) << frame;
        // A load now gives the newer recording whole.
        CZvcDataFromFile again;
        ASSERT_EQ(again.Init(b->owner.Hwnd(), 0), 1);
        ASSERT_EQ(again.LoadCihFile(b->Path(header).c_str(), 0), 1);
        EXPECT_EQ(again.GetInnerFrame().Total, kFramesB);
        EXPECT_EQ(ShownFrame(again, 18), kFramesA + 18);
        again.Exit();
    }
}

// Waits a bounded time until the kernel shows somebody waiting for the
// lock of the folder `inode`; false when `answer` came first or nobody did.
bool WaitsForLock(std::future<int>& answer, ino_t inode) {
    const auto limit = std::chrono::steady_clock::now() + kAnswerLimit;
    while (!kdx::test::WaiterOn(inode)) {
        if (answer.wait_for(std::chrono::milliseconds(1)) == std::future_status::ready) return false;
        if (std::chrono::steady_clock::now() > limit) return false;
    }
    return true;
}

// An on-memory load that read part of its pictures, then the rest while a
// commit of a newer recording of the title had moved its pictures in but
// not yet its header, waits for the commit to end before it looks at its
// header again; it then reads the title again and answers with the newer
// recording whole: never a mix of the two. The save commits, and a new
// load gives the newer recording whole.
TEST_F(LoadBesideSaveTest, ALoadReadingWhileACommitMovesPicturesNeverAnswersWithAMix) {
    struct Case {
        const char* title;
        int format;
    };
    auto b = bench_;
    const ino_t folder = kdx::test::InodeOf(b->folder.Path());
    for (const Case& c : {Case{"bmp", CIH_FORMAT_BMP}, Case{"tiff", CIH_FORMAT_TIFF}}) {
        SCOPED_TRACE(c.title);
        const std::string title = c.title, header = title + ".cih";
        ASSERT_EQ(b->Save(false, title, c.format), 1);
        const PausingUi::ResumeAtEnd resume{*b->ui};
        b->ui->PauseAt(10);
        auto loaded = Started([b, header] { return b->Load(header, true); });
        ASSERT_TRUE(b->ui->WaitPaused()) << "the on-memory load never read its pictures";

        HeldHeaderMove held(b->folder.Path(), header);
        auto saved = Started([b, c, title] { return b->Save(true, title, c.format); });
        ASSERT_TRUE(held.WaitReached()) << "the commit never came to its header";
        const size_t errors = b->Errors().size();

        // The load goes on with its pictures, whose names hold the newer
        // recording's now, then waits for the commit.
        b->ui->Resume();
        if (kdx::test::LocksShown()) {
            EXPECT_TRUE(WaitsForLock(loaded, folder)) << "the load did not wait for the commit";
            EXPECT_EQ(loaded.wait_for(std::chrono::seconds(0)), std::future_status::timeout)
                << "the load answered while the commit was halfway";
        }
        held.LetGo();
        const auto save = AnswerOf(saved);
        ASSERT_TRUE(save.has_value()) << "the save did not answer";
        EXPECT_EQ(*save, 1);
        const auto answer = AnswerOf(loaded);
        ASSERT_TRUE(answer.has_value()) << "the load did not answer";
        EXPECT_EQ(*answer, 1);
        EXPECT_EQ(b->Errors().size(), errors);
        ASSERT_EQ(b->file.GetInnerFrame().Total, kFramesB);
        for (int frame = 0; frame < kFramesB; ++frame) EXPECT_EQ(ShownFrame(b->file, frame), kFramesA + frame) << frame;

        CZvcDataFromFile again;
        ASSERT_EQ(again.Init(b->owner.Hwnd(), 0), 1);
        again.SetUseOnMemory(1);
        ASSERT_EQ(again.LoadCihFile(b->Path(header).c_str(), 0), 1);
        EXPECT_EQ(again.GetInnerFrame().Total, kFramesB);
        for (int frame = 0; frame < kFramesB; ++frame) EXPECT_EQ(ShownFrame(again, frame), kFramesA + frame) << frame;
        again.Exit();
    }
}

// True when `code` was posted among `errors` from `from` on.
bool Posted(const std::vector<int>& errors, size_t from, int code) {
    return errors.size() > from && std::find(errors.begin() + static_cast<std::ptrdiff_t>(from), errors.end(), code) !=
                                       errors.end();
}

// An on-memory load inside its read beside a commit of a newer recording
// of the title that is undone (its flush of the folder after its moves
// fails): held where the earlier recording has left and no newer picture
// is in yet, or where the newer recording is in whole. The pictures the
// load reads meanwhile are gone or the newer recording's; once the commit
// is undone, its header is back as it was. The load answers with the
// earlier recording whole (it reads the title again once the commit is
// over) or fails with its file-load error: never with the pictures it read
// before the commit came. The save fails and leaves the earlier recording
// whole and alone.
TEST_F(LoadBesideSaveTest, AnOnMemoryLoadBesideAnUndoneCommitNeverAnswersWithPartOfTheRecording) {
    enum class Held { FirstPictureMove, FailingFlush };
    struct Case {
        const char* title;
        int format;
        Held held;
    };
    auto b = bench_;
    for (const Case& c : {Case{"bmpmove", CIH_FORMAT_BMP, Held::FirstPictureMove},
                          Case{"bmpflush", CIH_FORMAT_BMP, Held::FailingFlush},
                          Case{"tiffmove", CIH_FORMAT_TIFF, Held::FirstPictureMove},
                          Case{"tiffflush", CIH_FORMAT_TIFF, Held::FailingFlush}}) {
        SCOPED_TRACE(c.title);
        const std::string title = c.title, header = title + ".cih";
        kdx::test::TempFolder alone("load-beside-alone");
        ASSERT_EQ(b->SaveInto(alone.Path(), false, title, c.format, false), 1);
        const std::set<std::string> earlier = NamesOf(alone.Path(), title);

        ASSERT_EQ(b->Save(false, title, c.format), 1);
        const PausingUi::ResumeAtEnd resume{*b->ui};
        b->ui->PauseAt(10);
        auto loaded = Started([b, header] { return b->Load(header, true); });
        ASSERT_TRUE(b->ui->WaitPaused()) << "the on-memory load never read its pictures";

        FailedFlush flush(b->folder.Path(), title, c.held == Held::FailingFlush);
        std::optional<HeldMove> move;
        if (c.held == Held::FirstPictureMove)
            move.emplace(b->folder.Path(), [title, header](const std::string& name) {
                return name.rfind(title, 0) == 0 && name != header;
            });
        LockWaitSeen lockWait(b->folder.Path());
        const size_t errors = b->Errors().size();
        auto saved = Started([b, c, title] { return b->Save(true, title, c.format); });
        ASSERT_TRUE(move ? move->WaitReached() : flush.WaitReached()) << "the commit never came to the point held";

        // The load reads on, meets a picture gone or the newer recording's,
        // and waits for the commit to end.
        b->ui->Resume();
        ASSERT_TRUE(lockWait.Wait()) << "the load did not wait for the commit";
        if (move) move->LetGo();
        flush.LetGo();
        const auto save = AnswerOf(saved);
        ASSERT_TRUE(save.has_value()) << "the save did not answer";
        EXPECT_EQ(*save, 0);
        EXPECT_TRUE(flush.Reached()) << "the commit never flushed the folder";

        const auto answer = AnswerOf(loaded);
        ASSERT_TRUE(answer.has_value()) << "the load did not answer";
        if (*answer == 1) {
            ASSERT_EQ(b->file.GetInnerFrame().Total, kFramesA);
            for (int frame = 0; frame < kFramesA; ++frame) EXPECT_EQ(ShownFrame(b->file, frame), frame) << frame;
        } else {
            EXPECT_EQ(*answer, 0);
            EXPECT_TRUE(Posted(b->Errors(), errors, ZVC_ERROR_FILE_LOAD));
        }

        EXPECT_EQ(NamesOf(b->folder.Path(), title), earlier);
        CZvcDataFromFile again;
        ASSERT_EQ(again.Init(b->owner.Hwnd(), 0), 1);
        again.SetUseOnMemory(1);
        ASSERT_EQ(again.LoadCihFile(b->Path(header).c_str(), 0), 1);
        EXPECT_EQ(again.GetInnerFrame().Total, kFramesA);
        for (int frame = 0; frame < kFramesA; ++frame) EXPECT_EQ(ShownFrame(again, frame), frame) << frame;
        again.Exit();
    }
}

// A lazy load reads one of its pictures while a commit of a newer
// recording of the title has it in place (the commit held at its flush of
// the folder, which then fails), and looks at its header only once the
// commit was undone: the header is back as it was, moved away and back.
// The picture is read again under the folder's lock, where no commit is
// halfway and the undone one has put the earlier pictures back: the frame
// shown is the earlier recording's, never the newer one's, and so is every
// frame read after the undo. The earlier recording stands whole. So too
// where the header the user opened is a link to a header elsewhere (the
// commit moves the link away and back).
TEST_F(LoadBesideSaveTest, ALazyLoadBesideAnUndoneCommitNeverShowsTheNewerRecording) {
    struct Case {
        const char* title;
        int format;
        bool linked;
    };
    auto b = bench_;
    kdx::test::TempFolder elsewhere("load-beside-elsewhere");
    for (const Case& c : {Case{"bmp", CIH_FORMAT_BMP, false}, Case{"tiff", CIH_FORMAT_TIFF, false},
                          Case{"raw", CIH_FORMAT_RAW, false}, Case{"linked", CIH_FORMAT_BMP, true}}) {
        SCOPED_TRACE(c.title);
        const std::string title = c.title, header = title + ".cih";
        ASSERT_EQ(b->Save(false, title, c.format), 1);
        if (c.linked) {
            fs::rename(b->Path(header), elsewhere.Path() / header);
            fs::create_symlink(elsewhere.Path() / header, b->Path(header));
        }
        ASSERT_EQ(b->Load(header, false), 1);
        ASSERT_EQ(b->file.GetInnerFrame().Total, kFramesA);
        EXPECT_EQ(ShownFrame(b->file, 18), 18);

        FailedFlush flush(b->folder.Path(), title, true);
        auto saved = Started([b, c, title] { return b->Save(true, title, c.format); });
        ASSERT_TRUE(flush.WaitReached()) << "the commit never flushed the folder";
        std::future<int> shown;
        {
            HeldLook look(header);
            shown = Started([b] { return ShownFrame(b->file, 18); });
            ASSERT_TRUE(look.WaitReached()) << "the frame's read never looked at its header";
            flush.LetGo();
            const auto save = AnswerOf(saved);
            ASSERT_TRUE(save.has_value()) << "the save did not answer";
            EXPECT_EQ(*save, 0);
        }
        const auto frame = AnswerOf(shown);
        ASSERT_TRUE(frame.has_value()) << "the frame's read did not answer";
        EXPECT_EQ(*frame, 18);

        for (int index = 0; index < kFramesA; ++index) EXPECT_EQ(ShownFrame(b->file, index), index) << index;
        std::vector<int> whole(kFramesA);
        for (int index = 0; index < kFramesA; ++index) whole[static_cast<size_t>(index)] = index;
        EXPECT_EQ(zvctest::FramesOfRecording(b->owner.Hwnd(), b->Path(header)), whole);
        b->file.Exit();
        ASSERT_EQ(b->file.Init(b->owner.Hwnd(), 0), 1);
    }
}

// A recording one of whose pictures is truly missing (removed by hand, no
// commit near) ends before it when loaded on memory, as it always did; one
// without its first picture does not load.
TEST_F(LoadBesideSaveTest, AnOnMemoryLoadOfARecordingMissingAPictureEndsBeforeIt) {
    struct Case {
        const char* title;
        int missing;  // the index of the picture removed
    };
    auto b = bench_;
    for (const Case& c : {Case{"gap", 10}, Case{"nofirst", 0}}) {
        SCOPED_TRACE(c.title);
        const std::string title = c.title;
        ASSERT_EQ(b->Save(false, title, CIH_FORMAT_BMP), 1);
        char number[16];
        std::snprintf(number, sizeof number, "%06d", c.missing + 1);
        ASSERT_TRUE(fs::remove(b->Path(title + number + ".bmp")));
        const size_t errors = b->Errors().size();
        const int answer = b->Load(title + ".cih", true);
        if (c.missing > 0) {
            EXPECT_EQ(answer, 1);
            ASSERT_EQ(b->file.GetInnerFrame().Total, c.missing);
            for (int frame = 0; frame < c.missing; ++frame) EXPECT_EQ(ShownFrame(b->file, frame), frame) << frame;
        } else {
            EXPECT_EQ(answer, 0);
            EXPECT_TRUE(Posted(b->Errors(), errors, ZVC_ERROR_FILE_LOAD));
        }
    }
}

// A FIFO named as the title's header neither hangs a load nor a save of
// the title: each answers at once.
TEST_F(LoadBesideSaveTest, AFifoNamedAsTheHeaderIsNoHeaderAndNothingWaitsOnIt) {
    auto b = bench_;
    ASSERT_EQ(::mkfifo(b->Path("shot.cih").c_str(), 0600), 0);
    auto answer = AnswerWithin([b] {
        CAMERAINFOHEADER h;
        return CihFileLoad(b->Path("shot.cih").c_str(), &h);
    });
    ASSERT_TRUE(answer.has_value()) << "reading the header did not answer";
    EXPECT_EQ(*answer, 0);
    answer = AnswerWithin([b] { return b->file.LoadCihFile(b->Path("shot.cih").c_str(), 0); });
    ASSERT_TRUE(answer.has_value()) << "the load did not answer";
    EXPECT_EQ(*answer, 0);
    for (int noQuestion : {1, 0}) {
        SCOPED_TRACE(noQuestion);
        fs::remove(b->Path("shot.cih"));
        ASSERT_EQ(::mkfifo(b->Path("shot.cih").c_str(), 0600), 0);
        b->ui->AnswerQuestions({IDYES});
        answer = AnswerWithin([b, noQuestion] {
            return b->camera.Save(b->folder.Path().c_str(), "shot", 0, 2, 1, CIH_FORMAT_BMP, 0, nullptr, noQuestion,
                                  0, 0);
        });
        ASSERT_TRUE(answer.has_value()) << "the save did not answer";
        EXPECT_EQ(*answer, 1);
    }
    // What the save put in the FIFO's place is its recording.
    EXPECT_EQ(b->file.LoadCihFile(b->Path("shot.cih").c_str(), 0), 1);
    EXPECT_EQ(b->file.GetInnerFrame().Total, 3);
}

// A header file larger than any save writes is refused without being
// read; so is it by a save of the title, whose earlier recording it is not.
TEST_F(LoadBesideSaveTest, AHeaderLargerThanAnySaveWritesIsRefused) {
    Bench& b = *bench_;
    ASSERT_EQ(b.Save(false, "shot", CIH_FORMAT_BMP), 1);
    CAMERAINFOHEADER h;
    ASSERT_EQ(CihFileLoad(b.Path("shot.cih").c_str(), &h), 1);
    // The same header with room for data blocks no save makes (a sparse
    // file: no disk is spent on it).
    ASSERT_EQ(::truncate(b.Path("shot.cih").c_str(), kCihMaxFileBytes + 1), 0);
    EXPECT_EQ(CihFileLoad(b.Path("shot.cih").c_str(), &h), 0);
    EXPECT_EQ(b.file.LoadCihFile(b.Path("shot.cih").c_str(), 0), 0);
    // Its pictures are no recording's a shorter save replaces.
    ASSERT_EQ(b.camera.Save(b.folder.Path().c_str(), "shot", 0, 0, 1, CIH_FORMAT_BMP, 0, nullptr, 1, 0, 0), 1);
    EXPECT_TRUE(fs::exists(b.Path("shot000002.bmp")));
    EXPECT_TRUE(fs::exists(b.Path("shot000030.bmp")));
    EXPECT_LT(fs::file_size(b.Path("shot.cih")), 64u * 1024);
}

// Relative to its folder a header is read only as the file of its name:
// a link of the name is not followed there, so a save's rule never reads
// another folder's recording as the title's. A user who opens a header by
// a link loads what it points to.
TEST_F(LoadBesideSaveTest, AHeaderReadRelativeToItsFolderIsNoLinkOfItsName) {
    Bench& b = *bench_;
    kdx::test::TempFolder elsewhere("load-beside-elsewhere");
    ASSERT_EQ(b.camera.Save(elsewhere.Path().c_str(), "shot", 0, 2, 1, CIH_FORMAT_BMP, 0, nullptr, 1, 0, 0), 1);
    fs::create_symlink(elsewhere / "shot.cih", b.Path("shot.cih"));
    const int folder = ::open(b.folder.Path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    CAMERAINFOHEADER h;
    EXPECT_EQ(CihFileLoadAt(folder, "shot.cih", &h), 0);
    EXPECT_EQ(CihFileLoadAt(folder, "missing.cih", &h), 0);
    ::close(folder);
    EXPECT_EQ(CihFileLoad(b.Path("shot.cih").c_str(), &h), 1);
    EXPECT_EQ(h.totalFrame, 3);
}

// Another process that saves the title, recording A first and then B and A
// in turn, one save each time it is told to; it tells the answer of each
// save once done. The test tells it as a load begins and waits for its
// answer before the next load, so a save runs beside a load whatever their
// relative speeds, and the saver never runs ahead of the loads.
class SaverProcess {
public:
    SaverProcess(Bench& b, int format) {
        int go[2], done[2];
        if (::pipe2(go, O_CLOEXEC) != 0) return;
        if (::pipe2(done, O_CLOEXEC) != 0) {
            ::close(go[0]);
            ::close(go[1]);
            return;
        }
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(go[1]);
            ::close(done[0]);
            // Saves until the test closes its end of the pipe.
            for (int round = 0;; ++round) {
                char byte = 0;
                if (round > 0 && ::read(go[0], &byte, 1) != 1) break;
                const char saved = static_cast<char>(b.Save(round % 2 == 1, "shot", format));
                if (::write(done[1], &saved, 1) != 1) break;
            }
            ::_exit(0);
        }
        ::close(go[0]);
        ::close(done[1]);
        go_ = kdx::UniqueFd(go[1]);
        done_ = kdx::UniqueFd(done[0]);
        if (pid_ < 0) {
            go_.Reset();
            done_.Reset();
        }
    }
    ~SaverProcess() { Stop(); }
    SaverProcess(const SaverProcess&) = delete;
    SaverProcess& operator=(const SaverProcess&) = delete;

    // The next save begins.
    bool Begin() {
        const char byte = 1;
        return go_ && ::write(go_.Get(), &byte, 1) == 1;
    }
    // Waits for the save that began last (the first one at the start) and
    // gives its answer; -1 when the saver is gone.
    int Answer() {
        char saved = 0;
        return done_ && ::read(done_.Get(), &saved, 1) == 1 ? saved : -1;
    }
    // Lets the saver end once its save is done; true when it ended well.
    bool Stop() {
        if (pid_ <= 0) return false;
        go_.Reset();
        int status = 0;
        const bool reaped = ::waitpid(pid_, &status, 0) == pid_;
        pid_ = 0;
        done_.Reset();
        return reaped && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

private:
    pid_t pid_ = -1;
    kdx::UniqueFd go_;
    kdx::UniqueFd done_;
};

// Another process saves the title again and again, recording A and B in
// turn; this one loads it and reads its frames meanwhile. A load answers 1
// only with A or B whole, and every frame read is the loaded recording's
// own or a read error. Every other load runs beside a save from its start
// to its frame reads; the loads between run while the saver waits, so each
// of them sees the recording the save before left, A and B in turn.
TEST_F(LoadBesideSaveTest, ALoadBesideSavesInAnotherProcessGetsOneRecordingWhole) {
    struct Case {
        const char* what;
        int format;
        int onMemory;
    };
    for (const Case& c : {Case{"BMP", CIH_FORMAT_BMP, 0}, Case{"TIFF", CIH_FORMAT_TIFF, 0},
                          Case{"RAW", CIH_FORMAT_RAW, 0}, Case{"BMP on memory", CIH_FORMAT_BMP, 1}}) {
        SCOPED_TRACE(c.what);
        Bench& b = *bench_;
        SaverProcess saver(b, c.format);
        ASSERT_EQ(saver.Answer(), 1) << "the saver's first save failed";

        int loads = 0, refused = 0, seenA = 0, seenB = 0, readErrors = 0, besideSaves = 0, failedSaves = 0;
        while (loads < 5000 && (loads < 60 || seenA < 3 || seenB < 3)) {
            ++loads;
            const bool besideSave = loads % 2 == 1;
            if (besideSave) {
                ASSERT_TRUE(saver.Begin()) << "the saver is gone";
                ++besideSaves;
            }
            {
                CZvcDataFromFile r;
                ASSERT_EQ(r.Init(b.owner.Hwnd(), 0), 1);
                r.SetUseOnMemory(c.onMemory);
                if (r.LoadCihFile(b.Path("shot.cih").c_str(), 0) != 1) {
                    ++refused;
                } else {
                    const int total = r.GetInnerFrame().Total;
                    ASSERT_TRUE(total == kFramesA || total == kFramesB) << "a load gave " << total << " frames";
                    const int offset = total == kFramesA ? 0 : kFramesA;
                    (total == kFramesA ? seenA : seenB)++;
                    for (int frame = 0; frame < total; ++frame) {
                        const int shown = ShownFrame(r, frame);
                        if (shown == -1) {
                            ++readErrors;
                            continue;
                        }
                        ASSERT_EQ(shown, frame + offset) << "frame " << frame << " of a " << total << "-frame load";
                    }
                    r.Exit();
                }
            }
            if (besideSave) {
                const int saved = saver.Answer();
                ASSERT_NE(saved, -1) << "the saver is gone";
                if (saved != 1) ++failedSaves;
            }
        }
        EXPECT_TRUE(saver.Stop());
        EXPECT_GE(seenA, 3);
        EXPECT_GE(seenB, 3);
        RecordProperty(std::string(c.what) + " loads", loads);
        std::printf("%s: %d loads (%d beside a save), %d refused, %d of A, %d of B, %d frame read errors, "
                    "%d saves failed\n",
                    c.what, loads, besideSaves, refused, seenA, seenB, readErrors, failedSaves);
    }
}

}  // namespace
