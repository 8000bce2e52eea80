// Pieces the analog data exports share: the CR LF text file they write, the
// CSV name rule, the header lines every CSV sheet carries, and the names,
// test file, channel-file head and index file of an ISO-type channel set.
// The TRVA exports and the analog board exports both build on them.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/replace_file.h"
#include "platform/staging_folder.h"
#include "recording_container/trva_export.h"

// A text file written line by line with CR LF ends (binary mode). It
// replaces a file of the name only when Commit succeeds: until then, and
// after any failed write, the earlier file stays as it was.
class ExportLineFile {
public:
    explicit ExportLineFile(const std::string& path);
    ~ExportLineFile() { Discard(); }
    ExportLineFile(const ExportLineFile&) = delete;
    ExportLineFile& operator=(const ExportLineFile&) = delete;
    bool IsOpen() const { return open_; }
    __attribute__((format(printf, 2, 3))) void Put(const char* format, ...);
    void Line(const std::string& text);
    void End();
    // Writes what is pending and puts the file in place of the name; false
    // when any write of the file failed (the earlier file then stays).
    bool Commit();
    // Drops the new file; the earlier one stays.
    void Discard();

private:
    void Append(const char* text, size_t size);
    bool Flush();

    kdx::ReplaceFileWriter writer_;
    std::string pending_;
    bool open_ = false;
    bool failed_ = false;
};

// The names of an ISO-type set: the test file (the path itself when it
// ends in ".001", else its extension replaced by ".001"), the stem the
// channel and index files extend, and the file title the channel names
// start with.
struct IsoSetNames {
    std::string testFile;
    std::string stem;
    std::string title;
    std::string ChannelFile(int number) const;  // ".%03d"
    std::string IndexFile() const { return stem + ".ISO"; }
};
IsoSetNames IsoSetNamesOf(const std::string& path);

// The files of one ISO-type export, written into a staging folder beside
// the set and moved into place together by Commit, the index file last:
// the earlier set of the name (its index and every numbered file, also
// those a smaller set no longer writes) is replaced whole or kept whole.
class ExportFileSet {
public:
    explicit ExportFileSet(const IsoSetNames& names);
    // The next file of the set (a name in the set's folder); check IsOpen.
    ExportLineFile& Add(const std::string& path);
    // Writes every file and replaces the earlier set; false when anything
    // failed (the earlier set then stays as it was).
    bool Commit();

private:
    std::filesystem::path folder_;
    kdx::FileSetRule rule_;
    kdx::StagingFolder staging_;
    bool staged_ = false;
    std::vector<std::unique_ptr<ExportLineFile>> files_;
};

// One number through a C format ("%f", "%g", "/%g").
std::string ExportNumber(const char* format, double v);

// The CSV file name: ".csv" appended unless the path ends in it (any case).
std::string ExportCsvPath(const std::string& path);

// "#SheetType" to "#CameraID" (letter A-D for sheet 0-3, else empty).
void WriteExportSheetHead(ExportLineFile& out, int sheet, const TrvaExportSource& s);
// "#FrameRate(fps)" to "#FrameRange" for `frames` frames.
void WriteExportFrameLines(ExportLineFile& out, const TrvaExportSource& s, int frames);


// The test (time) file: `count` times in milliseconds from the first
// frame's time, `interval` seconds apart. False when it cannot be made.
bool WriteIsoTestFile(ExportFileSet& set, const IsoSetNames& names, double interval, double firstSeconds, int count);
// The head of a channel file up to its sampling interval line.
void WriteIsoChannelHead(ExportLineFile& f, const std::string& channelName, double interval);
// The index file with the channel names in file order (the set is
// committed by the caller).
bool WriteIsoIndexFile(ExportFileSet& set, const IsoSetNames& names, const std::vector<std::string>& channels);
