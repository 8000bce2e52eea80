// The files a recording saved under a title keeps in its folder, as one set
// for a staging folder's commit: the header title.cih, its side files
// (title.trv, title.irg) and palette (title.pal), the single AVI title.avi,
// the numbered pictures of an image sequence (title000001.bmp,
// title-00003.tif, ...) and, when the folder holds a divided AVI of the
// title, its parts with their headers and side files (title-00.avi,
// title-00.cih, ...). A save of the title replaces all of them: a shorter
// save, or one in another format, leaves none of the earlier recording
// behind beside its own header.
#pragma once

#include <filesystem>
#include <string>

#include "platform/staging_folder.h"

kdx::FileSetRule RecordingFileSet(const std::filesystem::path& folder, const std::string& title);
