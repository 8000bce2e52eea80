// The files a recording saved under a title keeps in its folder, as one set
// for a staging folder's commit: the header title.cih, its side files
// (title.trv, title.irg) and palette (title.pal), the single AVI title.avi,
// the numbered pictures of an image sequence (title000001.bmp,
// title-00003.tif, ...) and, for a divided AVI, its parts with their
// headers and side files (title-00.avi, title-00.cih, ...).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/staging_folder.h"

// The names a recording of a title can have: what a recovery of a
// recording's staging folder accepts in its journal.
const kdx::FileSetKind& RecordingSetKind();

// The files of the earlier recording saved under `title` in `folder` that a
// new save of the title replaces: those its header title.cih names (the
// header, its AVI or the pictures of its format and numbering, the side
// files and palette it names under the title), and the parts of a divided
// AVI of the title, title-00 on, each with the files its own header names.
// A file no header of the title names is none of them, nor is any file of
// `reading` (the files the save reads its frames from).
kdx::FileSetRule RecordingFileSet(const std::filesystem::path& folder, const std::string& title,
                                  const std::vector<std::string>& reading = {});

// The files a save of a title writes into its folder.
struct SaveTargets {
    // Header, side files, palette, AVI: names in the folder.
    std::vector<std::string> names;
    // An image sequence: `pictures` files with `extension` (".bmp", ...),
    // numbered from `firstNumber` on with 0 skipped.
    std::string extension;
    int firstNumber = 1;
    int pictures = 0;
    // A divided AVI: parts title-00 on, as many as the save needs.
    bool parts = false;
};

// True when a save of `title` into `folder` that writes `targets` would
// remove or write over a file there: one of the earlier recording of the
// title (RecordingFileSet) or one the save writes.
bool SaveReplacesFiles(const std::filesystem::path& folder, const std::string& title,
                       const std::vector<std::string>& reading, const SaveTargets& targets);

// False for a title that names no file of its own in the folder: one
// holding a path separator, "." or "..", or starting with the system's
// own ".kdx-".
bool IsSaveTitle(const std::string& title);
