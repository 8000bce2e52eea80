// Shared writers of the CSV sheets and ISO-type channel file sets.
#include "recording_container/channel_export_files.h"

#include <strings.h>

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

bool EndsWithNoCase(const std::string& text, const char* suffix) {
    const size_t n = std::strlen(suffix);
    return text.size() >= n && strcasecmp(text.c_str() + text.size() - n, suffix) == 0;
}

std::string WithoutExtension(const std::string& path) {
    const size_t dot = path.rfind('.');
    // A dot before the last slash belongs to a folder: "run.1/shot" has no extension and comes
    // back unchanged.
    const size_t slash = path.rfind('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path;
    return path.substr(0, dot);
}

}  // namespace

// Text gathered before it goes to the file in one write.
constexpr size_t kPendingBytes = 64 * 1024;

// writer_ is declared before open_, so it is already constructed when this initializer calls Open
// on it.
ExportLineFile::ExportLineFile(const std::string& path) : open_(writer_.Open(path)) {}

// Text arriving after a failure, or once the file is closed, is dropped silently. Callers learn of
// a failed write from Commit.
void ExportLineFile::Append(const char* text, size_t size) {
    if (!open_ || failed_) return;
    pending_.append(text, size);
    if (pending_.size() >= kPendingBytes) Flush();
}

// failed_ is never reset, so one failed write spoils the whole file. The pending text is cleared
// even then.
bool ExportLineFile::Flush() {
    if (!failed_ && !pending_.empty() && !writer_.Write(pending_.data(), pending_.size())) failed_ = true;
    pending_.clear();
    return !failed_;
}

void ExportLineFile::Put(const char* format, ...) {
    char small[256];
    va_list args;
    va_start(args, format);
    // The first vsnprintf uses up `args`, so the second pass for a long text needs its own copy.
    // An output of 300 characters gets a 301-byte string for the terminator, and 300 are appended.
    va_list again;
    va_copy(again, args);
    const int n = std::vsnprintf(small, sizeof small, format, args);
    va_end(args);
    if (n < 0) {
        failed_ = true;
    } else if (static_cast<size_t>(n) < sizeof small) {
        Append(small, static_cast<size_t>(n));
    } else {
        std::string text(static_cast<size_t>(n) + 1, '\0');
        std::vsnprintf(text.data(), text.size(), format, again);
        Append(text.data(), static_cast<size_t>(n));
    }
    va_end(again);
}

void ExportLineFile::Line(const std::string& text) {
    Append(text.data(), text.size());
    Append("\r\n", 2);
}

void ExportLineFile::End() { Append("\r\n", 2); }

bool ExportLineFile::Commit() {
    if (!open_) return false;
    // Closed before the flush, so a second Commit returns false and later text is ignored whatever
    // the outcome here.
    open_ = false;
    if (!Flush()) {
        writer_.Discard();
        return false;
    }
    return writer_.Commit();
}

void ExportLineFile::Discard() {
    open_ = false;
    pending_.clear();
    writer_.Discard();
}

namespace {

// The index title.ISO and the numbered files title.001 (test) onwards.
bool IsoSetMayHold(const std::string& title, const std::string& name) {
    if (name == title + ".ISO") return true;
    if (name.size() != title.size() + 4 || name.compare(0, title.size(), title) != 0) return false;
    // The length test above leaves exactly four characters here, so indexes 0 to 3 are valid.
    const char* number = name.c_str() + title.size();
    return number[0] == '.' && std::isdigit(static_cast<unsigned char>(number[1])) &&
           std::isdigit(static_cast<unsigned char>(number[2])) && std::isdigit(static_cast<unsigned char>(number[3]));
}

const kdx::FileSetKind& IsoSetKind() {
    static const kdx::FileSetKind kind{"iso-export", IsoSetMayHold, {}};
    return kind;
}

}  // namespace

// A staging folder that cannot be opened is not reported here: staged_ stays false and Commit then
// returns false.
ExportFileSet::ExportFileSet(const IsoSetNames& names) : folder_(std::filesystem::path(names.stem).parent_path()) {
    const std::string title = names.title;
    const std::string index = std::filesystem::path(names.IndexFile()).filename().string();
    // Both rules capture copies of their strings, because rule_ is used in Commit, long after
    // these locals are gone.
    rule_.belongs = [title](const std::string& name) { return IsoSetMayHold(title, name); };
    rule_.isHeader = [index](const std::string& name) { return name == index; };
    staged_ = staging_.Open(folder_, title, IsoSetKind());
}

ExportLineFile& ExportFileSet::Add(const std::string& path) {
    const std::filesystem::path target(path);
    // Only a file of the set's own folder, written into the staging folder.
    const bool inSet = staged_ && target.parent_path() == folder_ && target.has_filename();
    // Files are held by pointer so that a reference returned earlier stays valid when the vector
    // grows.
    files_.push_back(std::make_unique<ExportLineFile>(inSet ? (staging_.Path() / target.filename()).string() : ""));
    return *files_.back();
}

bool ExportFileSet::Commit() {
    if (!staged_) return false;
    // Each file must first be complete in the staging folder. One that is not open or fails to
    // commit stops here, before the earlier set is touched.
    for (auto& f : files_)
        if (!f->IsOpen() || !f->Commit()) return false;
    return staging_.Commit(rule_);
}

std::string ExportNumber(const char* format, double v) {
    char text[64];
    std::snprintf(text, sizeof text, format, v);
    return text;
}

// "run.CSV" stays as it is, "run" becomes "run.csv" and "run.txt" becomes "run.txt.csv".
std::string ExportCsvPath(const std::string& path) { return EndsWithNoCase(path, ".csv") ? path : path + ".csv"; }

void WriteExportSheetHead(ExportLineFile& out, int sheet, const TrvaExportSource& s) {
    static const char* const kSheets[] = {"A", "B", "C", "D"};
    out.Line(std::string("#SheetType,,") + (sheet >= 0 && sheet <= 3 ? kSheets[sheet] : ""));
    out.Put("#Date,,%d/%d/%d\r\n", s.year, s.month, s.day);
    out.Put("#Time,,%d:%d:%d\r\n", s.hour, s.minute, s.second);
    out.Line("#CameraType,," + s.cameraType);
    out.Put("#CameraID,,%d\r\n", s.cameraId);
}

void WriteExportFrameLines(ExportLineFile& out, const TrvaExportSource& s, int frames) {
    out.Put("#FrameRate(fps),,%d\r\n", s.recordRate);
    out.Put("#SaveStep,,%d\r\n", s.saveStep);
    out.Put("#ShutterSpeed(sec),,1/%d\r\n", s.shutterSpeed);
    out.Put("#ImageWidth,,%d\r\n", s.width);
    out.Put("#ImageHeight,,%d\r\n", s.height);
    out.Line("#TriggerMode,," + s.triggerMode);
    out.Put("#NumberOfFrames,,%d\r\n", frames);
    out.Put("#FrameRange,,%d to %d\r\n", s.displayFirst, s.displayLast);
}

std::string IsoSetNames::ChannelFile(int number) const {
    // Room for the dot, the longest int (11 characters) and the terminator.
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, ".%03d", number);
    return stem + suffix;
}

// "/d/shot.002" gives the stem "/d/shot", the test file "/d/shot.001" and the title "shot".
IsoSetNames IsoSetNamesOf(const std::string& path) {
    IsoSetNames n;
    n.stem = WithoutExtension(path);
    n.testFile = EndsWithNoCase(path, ".001") ? path : n.stem + ".001";
    const size_t slash = n.stem.rfind('/');
    n.title = slash == std::string::npos ? n.stem : n.stem.substr(slash + 1);
    return n;
}

// True means only that the file was opened and its lines handed over; a failed write shows up in
// the set's Commit.
bool WriteIsoTestFile(ExportFileSet& set, const IsoSetNames& names, double interval, double firstSeconds,
                      int count) {
    ExportLineFile& test = set.Add(names.testFile);
    if (!test.IsOpen()) return false;
    test.Line("/Customer test reference number");
    test.Line("/Test object number");
    test.Line("/Time");
    for (const char* line : {"/Location", "/Direction", "/Filter type", "/Filter class", "/Channnel amplitude class"})
        test.Line(line);
    test.Line(ExportNumber("/%g", interval));
    test.Line("/ms");
    test.Line("/Comment");
    test.Line(ExportNumber("/%g", firstSeconds));
    test.Put("/%d\r\n", count);
    // Each time is computed from its index, not by adding up, so rounding errors do not
    // accumulate. With firstSeconds 0.5 and interval 0.001 the lines read 500, 501, 502.
    for (int i = 0; i < count; ++i) test.Line(ExportNumber("%g", firstSeconds * 1000.0 + i * interval * 1000.0));
    return true;
}

// Mirrors the head of the test file, with the channel name in place of "/Time". The caller appends
// what follows the interval.
void WriteIsoChannelHead(ExportLineFile& f, const std::string& channelName, double interval) {
    f.Line("/Customer test reference number");
    f.Line("/Test object number");
    f.Line("/" + channelName);
    for (const char* line : {"/Location", "/Direction", "/Filter type", "/Filter class", "/Channnel amplitude class"})
        f.Line(line);
    f.Line(ExportNumber("/%g", interval));
}

bool WriteIsoIndexFile(ExportFileSet& set, const IsoSetNames& names, const std::vector<std::string>& channels) {
    ExportLineFile& index = set.Add(names.IndexFile());
    if (!index.IsOpen()) return false;
    for (const char* line : {"Name of the laboratory", "Contact name", "Contact phone", "Contact fax",
                             "Name of the customer", "Laboratory test reference number",
                             "Customer test reference number", "Title", "Medium number", "Comments",
                             "Type of the test", "Data", "0"})
        index.Line(line);
    // The count and the names come from the same vector, so they agree, and an empty one writes 0
    // and no names.
    index.Put("%d\r\n", static_cast<int>(channels.size()));
    for (const std::string& name : channels) index.Line(name);
    return true;
}
