// File names of the image object's load and save: the format an extension
// stands for, the writer's own extension and the palette file beside an
// image. Extensions are compared without case; the folder and the name
// are never changed, only an extension is appended or replaced.
#pragma once

#include <string>

namespace kdx::imagefile {

// The extension of the name's last component, from its last '.', in lower
// case; empty when there is none.
std::string LowerExtension(const std::string& name);

// Format code (CihFileFormatCode) of a name for loading: BMP, TIFF, JPEG,
// PNM, PNG and QTIF; 0 for anything else (RAW and RAWW too) and for a name
// without extension.
int LoadFormatOf(const std::string& name);

// Format code of a name for saving: the loadable formats and RAW, RAWW
// (".raww" is tested before ".raw"); 0 when unknown.
int SaveFormatOf(const std::string& name);

// The name a writer creates: unchanged when its extension begins with the
// writer's own (".tiff" counts as ".tif"), else with the own extension
// appended to the whole name (shot.bmp saved as TIFF is shot.bmp.tif).
std::string WithOwnExtension(const std::string& name, const std::string& own);

// The palette file of an image: a known image or recording extension is
// replaced by ".pal", ".pal" stays, anything else gets ".pal" appended.
std::string PaletteFileName(const std::string& name);

}  // namespace kdx::imagefile
