// The files a recording saved under a title keeps in its folder, as one set
// for a staging folder's commit: the header title.cih, its side files
// (title.trv, title.irg) and palette (title.pal), the single AVI title.avi,
// the numbered pictures of an image sequence (title000001.bmp,
// title-00003.tif, ...) and, for a divided AVI, its parts with their
// headers and side files (title-00.avi, title-00.cih, ...).
#pragma once

#include <filesystem>
#include <string>

#include "platform/staging_folder.h"

// The names a recording of a title can have: what a recovery of a
// recording's staging folder accepts in its journal.
const kdx::FileSetKind& RecordingSetKind();

// The files of the recording saved under `title` in `folder` that a new
// save of the title replaces.
kdx::FileSetRule RecordingFileSet(const std::filesystem::path& folder, const std::string& title);
