// The I.I. config file written and read back as real files: every member
// survives the round trip, the reader takes hand-edited files as the sheet
// always took them, damaged files are refused without touching the object,
// and a failed write leaves the old file as it was.
#include "viewer/setup/ii_config_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/temp_folder.h"

namespace {

using kdx::viewer::CKDXIIConfigFile;
using kdx::viewer::IIConfigReadResult;

// Returns the file's bytes unchanged, so the CR LF checks see exactly what is on disk. A file that
// cannot be opened gives an empty string, not an error, so a caller sees that case as failed text
// comparisons.
std::string Slurp(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Replaces the whole file. The stream is flushed and closed when the function returns, so a Read
// straight afterwards sees the complete text.
void Put(const std::filesystem::path& p, const std::string& text) {
    std::ofstream out(p, std::ios::binary);
    out << text;
}

// The baseline object for the whole file. Several values sit on the edge of what the reader takes:
// gain 460, safetyBase -64, areaRate 100 and protection 5 are accepted, while the damaged-file
// cases show 461, -65, 101 and 6 refused. Other tests rely on single values, such as times 7 and
// delay 350 for "left alone" checks, and gateMode 4 and cycle 1000 for the places where the text
// is cut, so a change here must be followed there.
CKDXIIConfigFile Filled() {
    CKDXIIConfigFile c;
    c.cameraType = "HS head type 2100K";
    c.recordRate = 20000;
    c.gateMode = 4;
    c.gain = 460;
    c.width = 200;
    c.cycle = 1000;
    c.times = 7;
    c.delay = 350;
    c.safetyBase = -64;
    c.safetyValue1 = 11;
    c.safetyValue2 = 22;
    c.safetyValue3 = 33;
    c.safetyValue4 = 44;
    c.safetyLock = 1;
    c.safetyEnable = 1;
    c.areaRate = 100;
    c.safetyArea = 1;
    c.areaDisplay = 0;
    c.selectLine = 2;
    c.lineWidth = 16;
    c.areaLeft = 10;
    c.areaRight = 1000;
    c.areaTop = 20;
    c.areaBottom = 900;
    c.areaOffsetX = 64;
    c.areaOffsetY = -32;
    c.protection = 5;
    c.focusTimeOut = 1;
    return c;
}

// A well-formed file whose members all differ from Filled().
const char kHeader[] = "#Talvern I.I. Config Data\r\n";

// Writes and reads the same path once per gate mode, then checks the literal text of the last
// file. The round trip alone would not notice a key that was misspelt in the same way by writer
// and reader; the text checks do.
TEST(IIConfigFile, EveryMemberSurvivesARoundTripInTheFixedLineFormat) {
    kdx::test::TempFolder dir("iicf");
    const auto path = dir / "config.iicf";
    for (int32_t mode : {1, 2, 3, 4, 5}) {
        CKDXIIConfigFile written = Filled();
        written.gateMode = mode;
        written.selectLine = mode % 3;
        written.areaDisplay = mode & 1;
        ASSERT_TRUE(written.Write(path));
        CKDXIIConfigFile read;
        // The target starts with a different camera type and record rate, so equality after the
        // read can come only from the file for these two members.
        read.cameraType = "other";
        read.recordRate = 1;
        ASSERT_EQ(read.Read(path), IIConfigReadResult::Ok);
        EXPECT_EQ(read, written) << "mode " << mode;
    }

    // The file still holds the last pass, mode 5. That is why the text below expects DELAY, a
    // select line of 2 % 3... 5 % 3 = 2 written as Horizontal, and the area display On because 5 &
    // 1 is 1.
    const std::string text = Slurp(path);
    EXPECT_EQ(text.rfind(kHeader, 0), 0u);
    // The search string begins with the previous line's CR LF and spans several lines, so it fixes
    // the order of the keys and their spacing as well as their words.
    EXPECT_NE(text.find("\r\nCamera Type : HS head type 2100K\r\nRecord Rate(fps) : 20000\r\n"
                        "I.I. GATE : DELAY\r\nI.I. GAIN(x0.1V) : 460\r\n"),
              std::string::npos);
    EXPECT_NE(text.find("\r\nI.I. Safety Area : On\r\nI.I. Safety Area Display : On\r\n"
                        "I.I. Safety Select Line : Horizontal\r\n"),
              std::string::npos);
    EXPECT_NE(text.find("\r\nI.I. Safety Area OffsetY : -32\r\nI.I. Protection : 5\r\n"
                        "I.I. Focus Mode Time Out : On\r\n"),
              std::string::npos);
    // Every line ends in CR LF: no bare LF anywhere.
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n') {
            EXPECT_EQ(text[i - 1], '\r') << "at " << i;
        }
    }
    EXPECT_EQ(text.back(), '\n');
}

// Covers the writer's two ways with a value it has no word for: the gate falls back to a word,
// while the select line is left out altogether. The read back then shows what each choice does to
// an object that already holds values.
TEST(IIConfigFile, GateOutsideTwoToFiveIsWrittenOffAndSelectLineOutsideRangeIsNotWritten) {
    kdx::test::TempFolder dir("iicf");
    const auto path = dir / "config.iicf";
    CKDXIIConfigFile written = Filled();
    written.gateMode = 9;
    written.selectLine = 3;
    ASSERT_TRUE(written.Write(path));
    const std::string text = Slurp(path);
    EXPECT_NE(text.find("I.I. GATE : OFF\r\n"), std::string::npos);
    EXPECT_EQ(text.find("Select Line"), std::string::npos);

    CKDXIIConfigFile read = Filled();
    read.selectLine = 1;
    ASSERT_EQ(read.Read(path), IIConfigReadResult::Ok);
    EXPECT_EQ(read.gateMode, 1);
    EXPECT_EQ(read.selectLine, 1);
}

// Hand-edited files are read as they always were.
TEST(IIConfigFile, ReadsHandEditedFiles) {
    // One hand-edited body and the check to run on the object after reading it. The checks are
    // lambdas without captures, which is what lets them be stored as plain function pointers.
    struct Case {
        const char* name;
        std::string body;
        void (*expect)(const CKDXIIConfigFile&);
    };
    // Each body is read into a fresh Filled(), so an expected value that does not occur in a body
    // is Filled()'s own and means the key was not taken.
    const std::vector<Case> cases = {
        {"empty record rate and width", "Record Rate(fps) :\r\nI.I. WIDTH(ns) : \r\n",
         [](const CKDXIIConfigFile& c) {
             // An empty number is accepted, but its result depends on the key: the record rate
             // becomes -1, the width 0. Neither keeps the 20000 or 200 from Filled().
             EXPECT_EQ(c.recordRate, -1);
             EXPECT_EQ(c.width, 0);
         }},
        {"gate word is case-sensitive", "I.I. GATE : gating\r\n",
         [](const CKDXIIConfigFile& c) { EXPECT_EQ(c.gateMode, 1); }},
        {"gate word by prefix", "I.I. GATE : EXTERNALLY\r\n",
         [](const CKDXIIConfigFile& c) { EXPECT_EQ(c.gateMode, 3); }},
        {"On by its first two letters", "I.I. Safety Enable : Onward\r\nI.I. Safety Lock : on\r\n",
         [](const CKDXIIConfigFile& c) {
             // Only the first two letters count and their case matters. "Onward" is therefore on,
             // while "on" sets the lock to 0 although it started at 1.
             EXPECT_EQ(c.safetyEnable, 1);
             EXPECT_EQ(c.safetyLock, 0);
         }},
        {"empty words leave members", "I.I. GATE :\r\nI.I. Safety Select Line : \t\r\nCamera Type : \r\n",
         [](const CKDXIIConfigFile& c) {
             // Unlike an empty number, an empty word changes nothing, even when the value consists
             // of blanks or a tab; all three values are Filled()'s.
             EXPECT_EQ(c.gateMode, 4);
             EXPECT_EQ(c.selectLine, 2);
             EXPECT_EQ(c.cameraType, "HS head type 2100K");
         }},
        // The scan goes on right after the unknown key's colon, so its value
        // starts every following key buffer and nothing after it is taken.
        {"unknown key swallows the keys behind it",
         "I.I. Safety1 : 5\r\nLens : 50mm\r\nI.I. TIMES : 3\r\nI.I. DELAY(ns) : 9\r\n",
         [](const CKDXIIConfigFile& c) {
             // The key before the unknown one is taken, and 7 and 350 are Filled()'s values, not
             // the 3 and 9 in the text. The read still ends in Ok, so a caller gets no sign that
             // lines were passed over.
             EXPECT_EQ(c.safetyValue1, 5);
             EXPECT_EQ(c.times, 7);
             EXPECT_EQ(c.delay, 350);
         }},
        {"any order, last of twice wins",
         "I.I. Protection : 2\r\nI.I. Safety Area : Off\r\nI.I. Safety Area Bottom : 5\r\nI.I. Protection : 3\r\n",
         [](const CKDXIIConfigFile& c) {
             // Protection appears as 2 and then as 3, and the later line replaces the earlier one.
             EXPECT_EQ(c.protection, 3);
             EXPECT_EQ(c.safetyArea, 0);
             EXPECT_EQ(c.areaBottom, 5);
             EXPECT_EQ(c.areaDisplay, 0);
         }},
        {"camera type keeps inner blanks, at most 255 characters",
         "Camera Type : " + std::string(300, 'x') + "\r\n",
         [](const CKDXIIConfigFile& c) { EXPECT_EQ(c.cameraType, std::string(255, 'x')); }},
        {"range ends and the 32-bit ends",
         "I.I. GAIN(x0.1V) : 0\r\nI.I. Safety Base : 64\r\nI.I. Safety AreaRate : 0\r\n"
         "I.I. DELAY(ns) : -2147483648\r\nI.I. WIDTH(ns) : +2147483647\r\nI.I. Protection : 0\r\n",
         [](const CKDXIIConfigFile& c) {
             // Both ends of a range are allowed. The delay and the width take the full signed
             // 32-bit range here, and a leading plus sign is accepted.
             EXPECT_EQ(c.gain, 0);
             EXPECT_EQ(c.safetyBase, 64);
             EXPECT_EQ(c.areaRate, 0);
             EXPECT_EQ(c.delay, INT32_MIN);
             EXPECT_EQ(c.width, INT32_MAX);
             EXPECT_EQ(c.protection, 0);
         }},
        {"LF-only lines and a trailing blank line", "I.I. TIMES : 12\nI.I. Safety4 : 8\n\n  \n",
         [](const CKDXIIConfigFile& c) {
             // Neither bare LF line ends nor trailing lines of blanks count as damage; the loop
             // below requires Ok before it runs this check.
             EXPECT_EQ(c.times, 12);
             EXPECT_EQ(c.safetyValue4, 8);
         }},
    };
    kdx::test::TempFolder dir("iicf");
    const auto path = dir / "edited.iicf";
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Put(path, kHeader + k.body);
        // A new object for each case keeps the members set by one body from leaking into the
        // checks of the next.
        CKDXIIConfigFile c = Filled();
        // A failure here ends the whole test, so the cases after it do not run; the trace above
        // names the one that stopped it.
        ASSERT_EQ(c.Read(path), IIConfigReadResult::Ok);
        k.expect(c);
    }
}

// Damaged files are refused and the object keeps every member.
TEST(IIConfigFile, RefusesDamagedFilesAndKeepsTheMembers) {
    // Format() gives the text without going through a file. The cuts below search it for known
    // keys, so they depend on the values in Filled(), such as GATING for mode 4.
    const std::string good = Filled().Format();
    struct Case {
        const char* name;
        std::string text;
        IIConfigReadResult want;
    };
    // The cuts are offsets from the start of a key. "I.I. CYCLE(ns) :" is 16 characters long, so
    // +16 stops right after the colon and +19 leaves "I.I. CYCLE(ns) : 10". That 10 would be a
    // valid number, but the value has no line end, so the result is Truncated and not a cycle of
    // 10. The oversized text is good plus as many line feeds as the limit allows, so it exceeds
    // the limit by the length of good.
    const std::vector<Case> cases = {
        {"empty file", "", IIConfigReadResult::WrongHeader},
        {"other header", "#Other I.I. Config Data\r\nI.I. TIMES : 1\r\n", IIConfigReadResult::WrongHeader},
        {"fourth header word missing", "#Talvern I.I. Config\r\n", IIConfigReadResult::WrongHeader},
        {"header only partly there", "#Talv", IIConfigReadResult::WrongHeader},
        {"cut inside a key", good.substr(0, good.find("I.I. CYCLE") + 6), IIConfigReadResult::Truncated},
        {"cut after a colon", good.substr(0, good.find("I.I. CYCLE(ns) :") + 16), IIConfigReadResult::Truncated},
        {"cut inside a number", good.substr(0, good.find("I.I. CYCLE(ns) : 1000") + 19),
         IIConfigReadResult::Truncated},
        {"cut inside a word", good.substr(0, good.find("I.I. GATE : GATING") + 14), IIConfigReadResult::Truncated},
        {"cut inside the camera type", good.substr(0, good.find("head type")), IIConfigReadResult::Truncated},
        {"cut inside a key behind an unknown key", std::string(kHeader) + "Lens : 50mm\r\nI.I. TIM",
         IIConfigReadResult::Truncated},
        {"number is a word", std::string(kHeader) + "I.I. TIMES : many\r\n", IIConfigReadResult::BadNumber},
        {"lone sign", std::string(kHeader) + "I.I. TIMES : -\r\n", IIConfigReadResult::BadNumber},
        {"beyond 32 bits", std::string(kHeader) + "I.I. DELAY(ns) : 2147483648\r\n", IIConfigReadResult::BadNumber},
        {"far beyond 32 bits", std::string(kHeader) + "I.I. DELAY(ns) : -99999999999999999999999\r\n",
         IIConfigReadResult::BadNumber},
        {"gain above 4.60 V", std::string(kHeader) + "I.I. GAIN(x0.1V) : 461\r\n", IIConfigReadResult::OutOfRange},
        {"negative gain", std::string(kHeader) + "I.I. GAIN(x0.1V) : -1\r\n", IIConfigReadResult::OutOfRange},
        {"safety base below -64", std::string(kHeader) + "I.I. Safety Base : -65\r\n",
         IIConfigReadResult::OutOfRange},
        {"negative area rate", std::string(kHeader) + "I.I. Safety AreaRate : -1\r\n", IIConfigReadResult::OutOfRange},
        {"area rate 101", std::string(kHeader) + "I.I. Safety AreaRate : 101\r\n", IIConfigReadResult::OutOfRange},
        {"protection 6", std::string(kHeader) + "I.I. Protection : 6\r\n", IIConfigReadResult::OutOfRange},
        {"damage after good lines", good + "I.I. Protection : 9\r\n", IIConfigReadResult::OutOfRange},
        {"too large", good + std::string(kdx::viewer::kIIConfigMaxFileBytes, '\n'), IIConfigReadResult::TooLarge},
    };
    kdx::test::TempFolder dir("iicf");
    const auto path = dir / "damaged.iicf";
    // These members differ from the text in good: its times is 7 against 99 here, its protection 5
    // against 1. A reader that stored members as it went would be caught by the case whose last
    // line is damaged after many valid ones.
    CKDXIIConfigFile before = Filled();
    before.cameraType = "kept";
    before.times = 99;
    before.protection = 1;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Put(path, k.text);
        CKDXIIConfigFile c = before;
        EXPECT_EQ(c.Read(path), k.want);
        // The whole object is compared, so the rule is all or nothing: any result other than Ok in
        // this table leaves every compared member as it was.
        EXPECT_EQ(c, before);
    }

    CKDXIIConfigFile c = before;
    // Opening can fail in two ways, for a path that does not exist and for a folder. Both give
    // CannotOpen, and the members stay as they were.
    EXPECT_EQ(c.Read(dir / "missing.iicf"), IIConfigReadResult::CannotOpen);
    EXPECT_EQ(c.Read(dir.Path()), IIConfigReadResult::CannotOpen);
    EXPECT_EQ(c, before);
}

// Holds the process's file-size limit low (writes beyond it fail with EFBIG
// rather than stopping the program) and puts it back afterwards.
class FileSizeLimit {
public:
    // The order matters. The old limit is saved first, and SIGXFSZ is ignored before the limit
    // drops, because its default action ends the process. Only the soft limit is lowered; the hard
    // limit is kept, since a process without privileges could not raise it again.
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &old_);
        oldHandler_ = signal(SIGXFSZ, SIG_IGN);
        rlimit low = old_;
        low.rlim_cur = bytes;
        ok_ = setrlimit(RLIMIT_FSIZE, &low) == 0;
    }
    // The limit goes back before the handler does, so there is no moment at which the low limit is
    // combined with a signal that ends the process.
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &old_);
        signal(SIGXFSZ, oldHandler_);
    }
    // False when the system refused the lower limit. A test must check it, or the write would run
    // without a limit and succeed.
    bool ok() const { return ok_; }

private:
    rlimit old_{};
    sighandler_t oldHandler_ = SIG_DFL;
    bool ok_ = false;
};

// Forces a write to fail partway through and checks both the old file and the folder, then tries
// targets that cannot be written at all.
TEST(IIConfigFile, FailedWriteLeavesTheExistingFileIntact) {
    kdx::test::TempFolder dir("iicf");
    const auto path = dir / "config.iicf";
    const std::string old = "#Talvern I.I. Config Data\r\nI.I. TIMES : 3\r\n";
    Put(path, old);
    {
        // The old text is 43 bytes and fits under 64, while the text of Filled() is far longer and
        // hits the limit. The surrounding block ends the limit before the checks, also when the
        // assertion below leaves the test early.
        FileSizeLimit limit(64);
        ASSERT_TRUE(limit.ok());
        EXPECT_FALSE(Filled().Write(path));
    }
    EXPECT_EQ(Slurp(path), old);
    // Exactly one entry means that the failed write left no second file beside config.iicf.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);

    // A folder in place of the file, or a missing folder: false, nothing made.
    EXPECT_FALSE(Filled().Write(dir.Path()));
    EXPECT_FALSE(Filled().Write(dir / "no" / "config.iicf"));
    // Still one entry: the writer did not create the absent folder "no" on its way to the file.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);
}

}  // namespace
