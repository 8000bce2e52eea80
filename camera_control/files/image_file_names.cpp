// Extension matching of the image object's load and save.
#include "camera_control/files/image_file_names.h"

#include <cctype>

#include "camera_control/files/cih.h"

namespace kdx::imagefile {

namespace {

// Position of the extension's '.' in the last component, or npos.
size_t ExtensionStart(const std::string& name) {
    const size_t slash = name.find_last_of('/');
    const size_t dot = name.find_last_of('.');
    if (dot == std::string::npos) return std::string::npos;
    // A dot before the last slash belongs to a folder: in "run.v2/shot" the dot is at 3 and the
    // slash at 6, so the name has no extension.
    if (slash != std::string::npos && dot < slash) return std::string::npos;
    return dot;
}

bool BeginsWith(const std::string& ext, const char* prefix) {
    // An extension shorter than the prefix, or an empty one, does not match, so names without an
    // extension need no test of their own.
    return ext.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

}  // namespace

std::string LowerExtension(const std::string& name) {
    const size_t dot = ExtensionStart(name);
    if (dot == std::string::npos) return {};
    std::string ext = name.substr(dot);
    // tolower is undefined for negative values, which a plain char may give for bytes of 0x80 and
    // above.
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

int LoadFormatOf(const std::string& name) {
    const std::string ext = LowerExtension(name);
    if (BeginsWith(ext, ".bmp")) return CIH_FORMAT_BMP;
    if (BeginsWith(ext, ".jpg")) return CIH_FORMAT_JPEG;
    if (BeginsWith(ext, ".tif")) return CIH_FORMAT_TIFF;
    if (BeginsWith(ext, ".pbm") || BeginsWith(ext, ".pgm") || BeginsWith(ext, ".ppm"))
        return CIH_FORMAT_PNM;
    if (BeginsWith(ext, ".png")) return CIH_FORMAT_PNG;
    if (BeginsWith(ext, ".qtif")) return CIH_FORMAT_QTIF;
    return 0;
}

int SaveFormatOf(const std::string& name) {
    const std::string ext = LowerExtension(name);
    // ".raww" also begins with ".raw", so in the other order every RAWW name would be taken for
    // RAW.
    if (BeginsWith(ext, ".raww")) return CIH_FORMAT_RAWW;
    if (BeginsWith(ext, ".raw")) return CIH_FORMAT_RAW;
    return LoadFormatOf(name);
}

std::string WithOwnExtension(const std::string& name, const std::string& own) {
    // `own` must be in lower case and include its dot, since it is compared with the lowered
    // extension. The name keeps its case: SHOT.TIFF with ".tif" is returned unchanged.
    if (BeginsWith(LowerExtension(name), own.c_str())) return name;
    return name + own;
}

std::string PaletteFileName(const std::string& name) {
    static const char* const kReplaced[] = {".avi", ".bmp", ".jpg", ".tif", ".pbm", ".pgm",
                                            ".ppm", ".png", ".cih", ".raw", ".raww", ".pal"};
    const std::string ext = LowerExtension(name);
    // Here the whole extension must be equal, not just its beginning. shot.BMP becomes shot.pal,
    // while shot.dat becomes shot.dat.pal.
    if (!ext.empty())
        for (const char* known : kReplaced)
            if (ext == known) return name.substr(0, ExtensionStart(name)) + ".pal";
    return name + ".pal";
}

}  // namespace kdx::imagefile
