// Reading a .cih file into a CAMERAINFOHEADER: the three words of the first
// line, then "key : value" entries in any order. Keys are compared as
// prefixes of the text before the colon; each key's value has its own form
// (number pattern, text, word, exact word, trigger word or data block), and
// an empty value has its own effect.
#include "camera_control/files/cih.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <utility>

#include "camera_control/files/cih_scan.h"
#include "driver_api/driver_proc.h"
#include "platform/byte_digest.h"
#include "platform/unique_fd.h"

namespace kdx::cih {
namespace {

constexpr size_t kMaxKeptChars = 255;

// How one entry ended: its value was taken, it was empty (taken by the
// key's empty action, not counted), or the file ended inside it.
enum class Entry { Read, Empty, End };

CihFileIdentity IdentityOf(const struct stat& st) {
    CihFileIdentity id;
    id.device = static_cast<uint64_t>(st.st_dev);
    id.inode = static_cast<uint64_t>(st.st_ino);
    id.size = static_cast<int64_t>(st.st_size);
    id.modifiedNs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
    id.changedNs = static_cast<int64_t>(st.st_ctim.tv_sec) * 1'000'000'000 + st.st_ctim.tv_nsec;
    id.nameChangedNs = id.changedNs;
    return id;
}

// A header's bytes told again through the platform's digest.
class ByteDigest {
public:
    void Add(const char* data, size_t size) { digest_.Add(data, size); }
    CihFileDigest Value() const {
        const kdx::Digest128 v = digest_.Value();
        return CihFileDigest{v.high, v.low};
    }

private:
    kdx::ByteDigest digest_;
};

// The change time of the entry `name` itself (a link, not what it points
// to) into `seen`: a header read through a link is moved as the link.
// False when the name is gone.
bool TakeNameChangeTime(int dirFd, const char* name, CihFileIdentity* seen) {
    struct stat st {};
    if (::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    if (S_ISLNK(st.st_mode))
        seen->nameChangedNs = IdentityOf(st).changedNs;
    return true;
}

// The bytes of the open file; false when it is no regular file, is larger
// than any header, or cannot be read. A file whose first non-blank bytes
// cannot start a header is not read past its beginning.
bool ReadCihBytes(int fd, std::vector<char>& bytes, CihFileIdentity* seen) {
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kCihMaxFileBytes)
        return false;
    if (seen)
        *seen = IdentityOf(st);
    constexpr size_t kChunk = 64 * 1024;
    std::vector<char> chunk(kChunk);
    bool checked = false;
    for (;;) {
        ssize_t got = ::read(fd, chunk.data(), chunk.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (got == 0)
            return true;
        // A file that grew past the bound as it was read is no header either.
        if (static_cast<int64_t>(bytes.size()) + got > kCihMaxFileBytes)
            return false;
        bytes.insert(bytes.end(), chunk.data(), chunk.data() + got);
        if (!checked) {
            size_t i = 0;
            while (i < bytes.size() && std::strchr(" \t\r\n\v\f", bytes[i]) && bytes[i] != '\0')
                ++i;
            if (i < bytes.size()) {
                std::string_view start(bytes.data() + i, bytes.size() - i);
                std::string_view magic = "#Camera";
                if (start.substr(0, magic.size()) != magic.substr(0, start.size()))
                    return true;  // not a header; the word check refuses it
                checked = start.size() >= magic.size();
            }
        }
    }
}

// Opened without waiting: a FIFO or device of the name answers at once and
// is then refused as no regular file.
int OpenHeader(int dirFd, const char* name, bool followLink) {
    return ::openat(dirFd, name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (followLink ? 0 : O_NOFOLLOW));
}

class CihLoader {
public:
    CihLoader(CihCursor& in, CAMERAINFOHEADER& hdr) : in_(in), h_(hdr) {}

    // Reads the entries after the first line; false when none was read.
    bool ReadEntries() {
        std::string key;
        for (;;) {
            size_t keyStart = 0;
            if (!ReadKey(key, keyStart))
                break;
            Entry entry = ApplyEntry(key);
            if (entry == Entry::End)
                break;
            if (entry == Entry::Read)
                ++entriesRead_;
        }
        return entriesRead_ > 0;
    }

    bool KeyFrameRead() const { return keyFrameRead_; }

    bool ReadFirstLine() {
        static constexpr std::string_view kWords[3] = {"#Camera", "Information", "Header"};
        for (std::string_view expected : kWords) {
            in_.SkipWhiteSpace();
            std::string word;
            while (!in_.AtEnd() && !IsWordEnd(in_.Peek())) {
                int c = in_.Get();
                if (word.size() < kMaxKeptChars)
                    word.push_back(static_cast<char>(c));
            }
            if (!StartsWith(word, expected))
                return false;
        }
        in_.SkipWhiteSpace();
        return true;
    }

private:
    static bool IsWordEnd(int c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }
    static bool IsLineEnd(int c) { return c == '\r' || c == '\n'; }

    // Key text up to the first colon (the colon is consumed); CR and LF
    // before the key are skipped. False at the end of the file.
    bool ReadKey(std::string& key, size_t& keyStart) {
        key.clear();
        while (IsLineEnd(in_.Peek()))
            in_.Get();
        keyStart = in_.Position();
        for (;;) {
            if (in_.AtEnd())
                return false;
            int c = in_.Get();
            if (c == ':')
                return true;
            if (key.size() < kMaxKeptChars)
                key.push_back(static_cast<char>(c));
        }
    }

    // Blanks after the colon; then End at the end of the file, Empty when
    // the line ends here, else Read (a value follows).
    Entry ValueStart() {
        in_.SkipBlanks();
        if (in_.AtEnd())
            return Entry::End;
        return IsLineEnd(in_.Peek()) ? Entry::Empty : Entry::Read;
    }

    // Characters up to the line end, at most 255 kept; a value the file
    // ends inside is lost.
    bool ReadLine(std::string& text) {
        text.clear();
        for (;;) {
            if (in_.AtEnd())
                return false;
            if (IsLineEnd(in_.Peek()))
                return true;
            int c = in_.Get();
            if (text.size() < kMaxKeptChars)
                text.push_back(static_cast<char>(c));
        }
    }

    template <typename EmptyAction>
    Entry Number(std::string_view pattern, std::initializer_list<ScanTarget> targets, EmptyAction empty) {
        Entry start = ValueStart();
        if (start == Entry::Empty)
            empty();
        if (start != Entry::Read)
            return start;
        ScanValue(in_, pattern, targets);
        return Entry::Read;
    }

    Entry Number(std::string_view pattern, int32_t& target, int32_t emptyValue) {
        return Number(pattern, {&target}, [&] { target = emptyValue; });
    }

    // A word value: `apply` gets the text as read (exact words) or in lower
    // case (words).
    template <typename Apply>
    Entry Word(bool lowerCase, Apply apply) {
        Entry start = ValueStart();
        if (start != Entry::Read)
            return start;
        std::string text;
        if (!ReadLine(text))
            return Entry::End;
        apply(lowerCase ? ToLowerAscii(text) : text);
        return Entry::Read;
    }

    // A text value: the line as read, at most 255 characters.
    Entry Text(char (&field)[kCihTextLength]) {
        return Word(false, [&](const std::string& text) {
            std::memcpy(field, text.data(), text.size());
            field[text.size()] = '\0';
        });
    }

    // A number whose entry also marks a group of values as valid: a value
    // read sets the flag, an empty one gives -1 and clears it.
    Entry FlaggedNumber(int32_t& target, int32_t& flag) {
        Entry e = Number("%d\n", {&target}, [&] {
            target = -1;
            flag = 0;
        });
        if (e == Entry::Read)
            flag = 1;
        return e;
    }

    Entry OnOff(int32_t& target) {
        return Word(false, [&](const std::string& v) { target = StartsWith(v, "On") ? 1 : 0; });
    }

    Entry TriggerMode();
    Entry DataBlock(bool irig);
    Entry EventMarkers();
    Entry ApplyEntry(const std::string& key);

    CihCursor& in_;
    CAMERAINFOHEADER& h_;
    int entriesRead_ = 0;
    bool keyFrameRead_ = false;
};

Entry CihLoader::TriggerMode() {
    Entry start = ValueStart();
    if (start != Entry::Read)
        return start;
    std::string word;
    for (;;) {
        if (in_.AtEnd())
            return Entry::End;
        int c = in_.Peek();
        if (c == ' ' || c == '\t' || IsLineEnd(c) || word.size() >= kMaxKeptChars)
            break;
        word.push_back(static_cast<char>(in_.Get()));
    }
    word = ToLowerAscii(word);
    h_.manualFrames = -1;
    h_.randomFrames = -1;
    // Prefix tests in this order: "randomc", "randomm" and "randomr" before
    // "random".
    if (StartsWith(word, "start")) {
        h_.triggerMode = TRIGGER_START;
    } else if (StartsWith(word, "center")) {
        h_.triggerMode = TRIGGER_CENTER;
    } else if (StartsWith(word, "end")) {
        h_.triggerMode = TRIGGER_END;
    } else if (StartsWith(word, "randomc")) {
        h_.triggerMode = TRIGGER_RANDOM_CENTER;
        ScanValue(in_, "%d", {&h_.randomFrames});
    } else if (StartsWith(word, "randomm")) {
        h_.triggerMode = TRIGGER_RANDOM_MANUAL;
        ScanValue(in_, "%d %d", {&h_.randomFrames, &h_.randomMFrames2});
    } else if (StartsWith(word, "randomr")) {
        h_.triggerMode = TRIGGER_RANDOM_RESET;
        ScanValue(in_, "%d", {&h_.randomFrames});
    } else if (StartsWith(word, "random")) {
        h_.triggerMode = TRIGGER_RANDOM;
        ScanValue(in_, "%d", {&h_.randomFrames});
    } else if (StartsWith(word, "manual")) {
        h_.triggerMode = TRIGGER_MANUAL;
        ScanValue(in_, "%d", {&h_.manualFrames});
    } else if (StartsWith(word, "twostage1/1")) {
        h_.triggerMode = TRIGGER_TWO_STAGE_1_1;
        h_.twoStageLtoH = h_.twoStageHtoL = h_.twoStageDelay = -1;
    } else if (StartsWith(word, "twostage1/2") || StartsWith(word, "twostage1/4") ||
               StartsWith(word, "twostage1/8")) {
        char divider = word[10];
        h_.triggerMode = divider == '2' ? TRIGGER_TWO_STAGE_1_2
                         : divider == '4' ? TRIGGER_TWO_STAGE_1_4
                                          : TRIGGER_TWO_STAGE_1_8;
        ScanValue(in_, " LtoH%d(Delay%d) HtoL%d", {&h_.twoStageLtoH, &h_.twoStageDelay, &h_.twoStageHtoL});
    }
    // Any other word leaves the trigger mode as it was.
    in_.SkipToLineEnd();
    return Entry::Read;
}

// "IRIG Data :" / "TRVA Data :": a 32-bit little-endian byte count right
// after the colon, then the bytes. A count below one frame's record, or
// beyond the end of the file, is not taken: the mode becomes 0 and the
// bytes are not skipped.
Entry CihLoader::DataBlock(bool irig) {
    if (in_.Remaining() < 4) {
        in_.Advance(in_.Remaining());
        return Entry::End;
    }
    const auto* b = reinterpret_cast<const unsigned char*>(in_.Here());
    auto count = static_cast<int32_t>(static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
                                      static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24);
    in_.Advance(4);
    int32_t& mode = irig ? h_.irigMode : h_.trvaMode;
    int32_t minimum = irig ? kCihIrigBytesPerFrame : kCihTrvaBytesPerFrame;
    if (count < minimum || static_cast<size_t>(count) > in_.Remaining()) {
        mode = 0;
        return Entry::Empty;
    }
    int allocated = irig ? CihAllocateIRIGBuffer(&h_, count) : CihAllocateTRVABuffer(&h_, count);
    if (!allocated) {
        mode = 0;
        in_.Advance(static_cast<size_t>(count));
        return Entry::Empty;
    }
    std::vector<uint8_t>& block = irig ? h_.irigData : h_.trvaData;
    std::memcpy(block.data(), in_.Here(), static_cast<size_t>(count));
    in_.Advance(static_cast<size_t>(count));
    mode = irig ? int32_t{CIH_IRIG_EVERY_FRAME} : int32_t{CIH_TRVA_ON_CIH};
    return Entry::Read;
}

// "Number Of Event Marker" and the "Event Frame" lines after it, at most
// the ten the record holds. A line of another key ends the list early and
// is read again as an ordinary entry.
Entry CihLoader::EventMarkers() {
    Entry entry = Number("%d\n", h_.eventMarkerCount, 0);
    if (entry != Entry::Read)
        return entry;
    int32_t announced = h_.eventMarkerCount;
    if (announced < 1) {
        h_.eventMarkerCount = 0;
        return Entry::Read;
    }
    int32_t limit = announced > kCihMaxEventMarkers ? kCihMaxEventMarkers : announced;
    h_.eventMarkerCount = limit;
    std::string key;
    for (int32_t slot = 0; slot < limit; ++slot) {
        size_t keyStart = 0;
        if (!ReadKey(key, keyStart)) {
            h_.eventMarkerCount = slot;
            return Entry::Read;
        }
        if (!StartsWith(key, "Event Frame")) {
            h_.eventMarkerCount = slot;
            in_.Seek(keyStart);
            return Entry::Read;
        }
        Entry start = ValueStart();
        if (start != Entry::Read) {
            h_.eventMarkerCount = slot;
            return Entry::Read;
        }
        ScanValue(in_, "%d\n", {&h_.eventFrames[slot]});
    }
    return Entry::Read;
}

Entry CihLoader::ApplyEntry(const std::string& key) {
    auto is = [&](std::string_view name) { return StartsWith(key, name); };
    CAMERAINFOHEADER& h = h_;

    if (is("Camera Type")) return Text(h.cameraType);
    if (is("Camera ID")) return Number("%d\n", h.cameraId, 0);
    if (is("Scene Name")) return Text(h.sceneName);
    if (is("Comment Text")) return Text(h.commentText);
    if (is("Trigger Mode")) return TriggerMode();
    if (is("Color/Mono"))
        return Word(true, [&](const std::string& v) { h.isColor = StartsWith(v, "color"); });
    if (is("Color Type"))
        return Word(true, [&](const std::string& v) {
            if (StartsWith(v, "rawbayer")) {
                h.isColor = true;
                h.isRawBayer = true;
            } else {
                h.isColor = StartsWith(v, "color");
                h.isRawBayer = false;
            }
        });
    if (is("File Format"))
        return Word(true, [&](const std::string& v) {
            static constexpr struct { std::string_view word; int32_t code; } kFormats[] = {
                {"bmp", CIH_FORMAT_BMP},   {"tiff", CIH_FORMAT_TIFF}, {"jpeg", CIH_FORMAT_JPEG},
                {"ppm", CIH_FORMAT_PNM},   {"pgm", CIH_FORMAT_PNM},   {"pbm", CIH_FORMAT_PNM},
                {"raww", CIH_FORMAT_RAWW}, {"raw", CIH_FORMAT_RAW},   {"avi", CIH_FORMAT_AVI},
                {"png", CIH_FORMAT_PNG},   {"qtif", CIH_FORMAT_QTIF},
            };
            for (const auto& format : kFormats)
                if (StartsWith(v, format.word)) {
                    h.fileFormat = format.code;
                    return;
                }
        });
    if (is("EffectiveBit Depth")) return Number("%d\n", h.effectiveBitDepth, -1);
    if (is("EffectiveBit Side")) {
        Entry e = Word(true, [&](const std::string& v) { h.effectiveBitSide = StartsWith(v, "lower") ? 1 : 0; });
        if (e == Entry::Empty)
            h.effectiveBitSide = 0;
        return e;
    }
    if (is("Color Temperature")) return Text(h.colorTemperature);
    if (is("Session Number")) return Number("%d\n", h.sessionNumber, -1);
    if (is("Record Rate")) return Number("%d\n", h.recordRate, -1);
    if (is("Shutter Speed")) return Number("1/%d\n", h.shutterSpeed, -1);
    if (is("Original Total Frame")) return Number("%d\n", h.originalTotalFrame, -1);
    if (is("Total Frame")) return Number("%d\n", h.totalFrame, -1);
    if (is("Start Frame")) return Number("%d\n", h.startFrame, -1);
    if (is("Key Frame")) {
        Entry e = Number("%d\n", h.correctTriggerFrame, 1);
        if (e == Entry::Read)
            keyFrameRead_ = true;
        return e;
    }
    if (is("Correct Trigger Frame")) return Number("%d\n", h.correctTriggerFrame, 1);
    if (is("Save Step")) return Number("%d\n", h.saveStep, -1);
    if (is("Image Width")) return Number("%d\n", h.imageWidth, -1);
    if (is("Image Height")) return Number("%d\n", h.imageHeight, -1);
    if (is("Color Bit")) return Number("%d\n", h.colorBit, -1);
    if (is("Gain Level")) return Number("%d\n", h.gainLevel, -1);
    if (is("Gamma Correction"))
        return Number("%lf\n", {&h.gammaCorrection}, [&] { h.gammaCorrection = -1.0; });
    if (is("Color Balance R")) return Number("%d\n", h.colorBalanceR, -1);
    if (is("Color Balance G")) return Number("%d\n", h.colorBalanceG, -1);
    if (is("Color Balance B")) return Number("%d\n", h.colorBalanceB, -1);
    if (is("Date"))
        return Number("%d/%d/%d\n", {&h.dateYear, &h.dateMonth, &h.dateDay},
                      [&] { h.dateYear = h.dateMonth = h.dateDay = -1; });
    if (is("Time"))
        return Number("%d:%d\n", {&h.timeHour, &h.timeMinute}, [&] { h.timeHour = h.timeMinute = -1; });
    if (is("IRIG Mode"))
        return Word(false, [&](const std::string& v) {
            if (StartsWith(v, "Every Frame"))
                h.irigMode = CIH_IRIG_EVERY_FRAME;
            else if (StartsWith(v, "Trigger Frame"))
                h.irigMode = CIH_IRIG_TRIGGER_FRAME;
            else if (StartsWith(v, "File"))
                h.irigMode = CIH_IRIG_FILE;
        });
    if (is("IRIG Data")) return DataBlock(true);
    if (is("IRIG Date"))
        return Number("%04d/%d/%d(DoY %d)\n", {&h.irigYear, &h.irigMonth, &h.irigDay, &h.irigDayOfYear},
                      [&] { h.irigYear = h.irigMonth = h.irigDay = h.irigDayOfYear = 0; });
    if (is("IRIG Time")) {
        Entry e = Number("%02d:%02d:%02d.%06d\n", {&h.irigHour, &h.irigMinute, &h.irigSecond, &h.irigMicrosecond},
                         [&] { h.irigHour = h.irigMinute = h.irigSecond = h.irigMicrosecond = 0; });
        if (e == Entry::Read)
            h.irigMode = CIH_IRIG_TRIGGER_FRAME;
        return e;
    }
    if (is("TRVA Mode"))
        return Word(false, [&](const std::string& v) {
            if (StartsWith(v, "On Cih"))
                h.trvaMode = CIH_TRVA_ON_CIH;
            else if (StartsWith(v, "File"))
                h.trvaMode = CIH_TRVA_FILE;
        });
    if (is("TRVA Data")) return DataBlock(false);
    if (is("IRIG File")) return Text(h.irigFileName);
    if (is("TRVA File")) return Text(h.trvaFileName);
    if (is("PALETTE Mode"))
        return Word(false, [&](const std::string& v) {
            h.paletteMode = StartsWith(v, "8Bit")    ? CIH_PALETTE_8BIT
                            : StartsWith(v, "10Bit") ? CIH_PALETTE_10BIT
                            : StartsWith(v, "16Bit") ? CIH_PALETTE_16BIT
                                                     : CIH_PALETTE_NONE;
        });
    if (is("PALETTE File")) return Text(h.paletteFileName);
    if (is("Chroma Mode")) return Number("%d\n", h.chromaMode, 0);
    if (is("Save-File Names")) {
        Entry e = Word(false, [&](const std::string& v) { h.saveFileNamesDisplayed = StartsWith(v, "Displayed Frame"); });
        if (e == Entry::Empty)
            h.saveFileNamesDisplayed = false;
        return e;
    }
    if (is("Adjust Trigger Point")) {
        Entry e = OnOff(h.adjustTriggerPoint);
        if (e == Entry::Empty)
            h.adjustTriggerPoint = 0;
        return e;
    }
    if (is("Number Of Event Marker")) return EventMarkers();
    if (is("Shutter Type2")) return Number("%d\n", h.shutterType2Usec, -1);
    if (is("Edge Enhance")) return Number("%d\n", h.edgeEnhance, -1);
    if (is("Geometric")) return Number("%x\n", h.geometric, 0);
    for (int row = 0; row < 3; ++row) {
        static constexpr std::string_view kRows[3] = {"Color Matrix R", "Color Matrix G", "Color Matrix B"};
        if (is(kRows[row])) {
            int32_t* m = h.colorMatrix + row * 3;
            return Number("%d:%d:%d\n", {&m[0], &m[1], &m[2]}, [&] { m[0] = m[1] = m[2] = -1; });
        }
    }
    if (is("AnalogBoard Mode"))
        return Word(false, [&](const std::string& v) {
            if (StartsWith(v, "PCI-3525"))
                h.analogBoardMode = CIH_ANALOG_PCI3525;
            else if (StartsWith(v, "AD12"))
                h.analogBoardMode = CIH_ANALOG_AD12_16U;
        });
    if (is("AnalogBoard File")) return Text(h.analogBoardFile);
    if (is("AnalogBoard Num")) return Number("%d\n", h.analogBoardNum, -1);
    if (is("PIEZO Slice")) return FlaggedNumber(h.piezoSlice, h.piezoEnabled);
    if (is("PIEZO Repeat")) return Number("%d\n", h.piezoRepeat, -1);
    if (is("PIEZO ZStroke[um]")) return Number("%d\n", h.piezoZStroke, -1);
    if (is("PIEZO Time / Capture[ms]")) return Number("%d\n", h.piezoTimePerCapture, -1);
    if (is("PIEZO Timelaps Interval[s]"))
        return FlaggedNumber(h.piezoTimelapseInterval, h.piezoTimelapse);
    if (is("PIEZO Timelaps Repeat")) return Number("%d\n", h.piezoTimelapseRepeat, -1);
    if (is("PIEZO AD AutoSetup")) return OnOff(h.piezoAdAutoSetup);
    if (is("PIEZO Trigger Times")) return Number("%d\n", h.piezoTriggerTimes, -1);
    if (is("PIEZO DataDrop Times")) return Number("%d\n", h.piezoDataDropTimes, -1);
    if (is("Auto Exposure")) return OnOff(h.autoExposure);

    // Any other key ("Not Use", "Event Frame" outside a marker list, keys of
    // later versions): the rest of its line is skipped.
    in_.SkipToLineEnd();
    return Entry::Read;
}

void PostProcess(CAMERAINFOHEADER& h, bool keyFrameRead) {
    // The Manual line carries the frames after the manual position.
    h.manualFrames = static_cast<int32_t>(static_cast<int64_t>(h.totalFrame) - h.manualFrames);
    // Older headers counted the key frame from 0 within the saved range.
    if (keyFrameRead) {
        if (h.startFrame == 1 && h.correctTriggerFrame >= 1)
            ++h.correctTriggerFrame;
        if (h.startFrame > 1 && h.correctTriggerFrame >= h.startFrame)
            ++h.correctTriggerFrame;
    }
    if (h.effectiveBitDepth == -1)
        h.effectiveBitDepth = (h.isColor && !h.isRawBayer) ? h.colorBit / 3 : h.colorBit;
}

}  // namespace
}  // namespace kdx::cih

namespace {

int LoadFrom(int fd, CAMERAINFOHEADER* hdr, CihFileIdentity* seen, CihFileDigest* digest) {
    using namespace kdx::cih;
    if (!hdr)
        return 0;
    hdr->paletteFileName[0] = '\0';
    CihClear(hdr);
    try {
        std::vector<char> bytes;
        if (!ReadCihBytes(fd, bytes, seen))
            return 0;
        if (digest) {
            ByteDigest d;
            d.Add(bytes.data(), bytes.size());
            *digest = d.Value();
        }
        CihCursor in(std::move(bytes));
        CihLoader loader(in, *hdr);
        if (!loader.ReadFirstLine())
            return 0;
        if (!loader.ReadEntries())
            return 0;
        PostProcess(*hdr, loader.KeyFrameRead());
        return 1;
    } catch (...) {
        return 0;
    }
}

}  // namespace

int CihFileLoadSeen(int dirFd, const char* name, bool followLink, CAMERAINFOHEADER* hdr, CihFileIdentity* seen,
                    CihFileDigest* digest, kdx::UniqueFd* opened) {
    if (!name) {
        if (hdr) {
            hdr->paletteFileName[0] = '\0';
            CihClear(hdr);
        }
        return 0;
    }
    kdx::UniqueFd fd(kdx::cih::OpenHeader(dirFd, name, followLink));
    if (!LoadFrom(fd.Get(), hdr, seen, digest))
        return 0;
    // A name that changed after the file was opened leaves an identity no
    // later look matches.
    if (seen && followLink && !kdx::cih::TakeNameChangeTime(dirFd, name, seen))
        return 0;
    if (opened)
        *opened = std::move(fd);
    return 1;
}

bool CihFileIdentityAt(int dirFd, const char* name, bool followLink, CihFileIdentity* seen) {
    struct stat st {};
    if (!name || ::fstatat(dirFd, name, &st, followLink ? 0 : AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    CihFileIdentity id = kdx::cih::IdentityOf(st);
    if (followLink && !kdx::cih::TakeNameChangeTime(dirFd, name, &id))
        return false;
    if (seen)
        *seen = id;
    return true;
}

bool CihFileBytesAt(int dirFd, const char* name, bool followLink, CihFileIdentity* seen, CihFileDigest* digest) {
    using namespace kdx::cih;
    if (!name)
        return false;
    const kdx::UniqueFd fd(OpenHeader(dirFd, name, followLink));
    struct stat st {};
    if (!fd || ::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kCihMaxFileBytes)
        return false;
    CihFileIdentity id = IdentityOf(st);
    ByteDigest d;
    int64_t total = 0;
    try {
        std::vector<char> chunk(64 * 1024);
        for (;;) {
            const ssize_t got = ::read(fd.Get(), chunk.data(), chunk.size());
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                return false;
            if (got == 0)
                break;
            total += got;
            // A file that grew as it was read is not the one its size told.
            if (total > st.st_size)
                return false;
            d.Add(chunk.data(), static_cast<size_t>(got));
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (total != st.st_size)
        return false;
    // The name's own change time after the bytes, as a load takes it.
    if (followLink && !TakeNameChangeTime(dirFd, name, &id))
        return false;
    if (seen)
        *seen = id;
    if (digest)
        *digest = d.Value();
    return true;
}

extern "C" int CihFileLoad(const char* path, CAMERAINFOHEADER* hdr) {
    return CihFileLoadSeen(AT_FDCWD, path, true, hdr, nullptr);
}

extern "C" int CihFileLoadAt(int dirFd, const char* name, CAMERAINFOHEADER* hdr) {
    return CihFileLoadSeen(dirFd, name, false, hdr, nullptr);
}
