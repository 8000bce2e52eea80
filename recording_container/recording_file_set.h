// The files a recording saved under a title keeps in its folder, as one set
// for a staging folder's commit: the header title.cih, its side files
// (title.trv, title.irg) and palette (title.pal), the single AVI title.avi,
// the numbered pictures of an image sequence (title000001.bmp,
// title-00003.tif, ...) and, for a divided AVI, its parts with their
// headers and side files (title-00.avi, title-00.cih, ...).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/staging_folder.h"

// The names a recording of a title can have: what a recovery of a
// recording's staging folder accepts in its journal.
const kdx::FileSetKind& RecordingSetKind();

// The files of the earlier recording saved under `title` in the folder
// open as `folderFd` that a new save of the title replaces: those its
// header title.cih names (the header, its AVI or the pictures of its format
// and numbering, the side files and palette it names under the title), or,
// where no title.cih stands, the parts of a divided AVI of the title,
// title-00 on, each with the files its own header names, as long as their
// headers tell one recording (one date, time and camera, each part's frames
// following on from the part before). A file no such header names is none
// of them; every file one names is, whatever the new save's format. Every
// header is read relative to `folderFd`. A listing of the folder that
// fails makes the rule unknown (FileSetRule::known), so the commit fails.
kdx::FileSetRule RecordingFileSet(int folderFd, const std::string& title);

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
    // The frames a divided AVI saves (0: not known): each part holds one
    // at least, so fewer than 101 never reach part 100.
    int frames = 0;
    // The bytes of one frame's picture as written uncompressed and the
    // divide border (0: not known): a part is full by the divided save's
    // own rule (AviPartFull), so the parts it writes are told before it
    // writes any. A compressed frame takes no more than its picture.
    int64_t frameBytes = 0;
    int64_t border = 0;
};

// Room a part of a divided AVI keeps for its headers and index: a part's
// byte counter starts here.
inline constexpr int64_t kAviPartHeaderRoom = 0x100000;
// True when a part of a divided AVI whose byte counter stands at
// `counter` after a frame of `bytes` can take no further frame of that
// size under `border`.
inline bool AviPartFull(int64_t counter, int64_t bytes, int64_t border) { return counter + bytes > border; }
// The parts a divided AVI save of `frames` frames of `frameBytes` bytes
// each writes under `border`: each part holds frames until it is full,
// one at least. 0 when not known.
int64_t DividedAviParts(int64_t frames, int64_t frameBytes, int64_t border);

// The files of the folder open as `folderFd` that a save of `title`
// writing `targets` would remove or write over, by name in sorted order:
// those of the earlier recording of the title (RecordingFileSet) and those
// the save writes. Empty when there are none; none at all when the folder
// could not be listed whole.
std::optional<std::vector<std::string>> FilesASaveReplaces(int folderFd, const std::string& title,
                                                           const SaveTargets& targets);

// True when every name a save of `title` writing `targets` gives a file
// (its pictures with the widest numbers of the run, its header, side
// files, palette and parts) fits the file system's name limit.
bool SaveNamesFit(const std::string& title, const SaveTargets& targets);
