// Saving the picture by the file name's extension, the writers of the
// standard formats, and the palette files named after an image.
#include <string>

#include "camera_control/files/bmp_file.h"
#include "camera_control/files/cih.h"
#include "camera_control/image/image_data.h"
#include "camera_control/files/image_file_names.h"
#include "camera_control/files/jpeg_file.h"
#include "camera_control/files/png_file.h"
#include "camera_control/files/pnm_file.h"
#include "camera_control/files/side_files.h"

using kdx::imagefile::PaletteFileName;
using kdx::imagefile::WithOwnExtension;

// Turns the picture held by the object into a file, and moves palettes between caller arrays and a
// file named after the image. SaveFile picks a format from the name and hands its three numbers on
// with a meaning that depends on the format: b is the sample depth for TIFF and PNG but the
// quality for JPEG, and c matters just for PNM. The savers here then settle the path, fetch the
// rows and give them with GetBmpInfo() to a format writer. Nothing works before the object is
// initialised, and 0 means failure throughout.
int CImageData::SaveFile(const char* name, int a, int b, int c) {
    if (!initialised_ || !name) return 0;
    switch (kdx::imagefile::SaveFormatOf(name)) {
        case CIH_FORMAT_BMP: return SaveBmpFile(name);
        case CIH_FORMAT_TIFF: return SaveTiffFileEx(name, a, b);
        case CIH_FORMAT_JPEG: return SaveJpegFile(name, b);
        case CIH_FORMAT_RAW: return SaveRawFile(name);
        case CIH_FORMAT_PNM: return SavePnmFile(name, c);
        case CIH_FORMAT_RAWW: return SaveRawwFile(name, a, b, nullptr);
        case CIH_FORMAT_PNG: return SavePngFile(name, a, b);
        case CIH_FORMAT_QTIF: return SaveQtifFile(name);
        default: return 0;
    }
}

int CImageData::SaveBmpFile(const char* name) {
    if (!initialised_ || !name) return 0;
    const std::string path = WithOwnExtension(name, ".bmp");
    // Without look-up tables the file's rows are the picture's own.
    if (useLut_ != 1) {
        // These rows run top-down, unlike the bottom-up image used below, so they need the other
        // writer; swapping the two would turn the picture upside down.
        const BYTE* rows = OwnPictureRows();
        return rows ? WriteTopDownToBmp(path.c_str(), rows, GetBmpInfo()) : 0;
    }
    const BYTE* bits = GetWindowsImage();
    if (!bits) return 0;
    return WriteDibToBmp(path.c_str(), bits, GetBmpInfo());
}

// The quality is not checked here: WriteDibToJpeg accepts 0 to 100 and returns 0 for anything
// else, as it does for pictures that are neither 8 nor 24 bits.
int CImageData::SaveJpegFile(const char* name, int quality) {
    if (!initialised_ || !name) return 0;
    const std::string path = WithOwnExtension(name, ".jpg");
    const BYTE* bits = GetWindowsImage();
    if (!bits) return 0;
    return WriteDibToJpeg(path.c_str(), bits, GetBmpInfo(), quality);
}

int CImageData::SavePnmFile(const char* name, int text) {
    if (!initialised_ || !name) return 0;
    const int bitCount = bmpInfo_.bmiHeader.biBitCount;
    // The extension follows the picture's bit count, so 8 gives .pgm, 1 gives .pbm and anything
    // else, such as 24, gives .ppm.
    const char* own = bitCount == 8 ? ".pgm" : bitCount == 1 ? ".pbm" : ".ppm";
    const std::string path = WithOwnExtension(name, own);
    const BYTE* bits = GetWindowsImage();
    if (!bits) return 0;
    return WriteDibToPnm(path.c_str(), bits, GetBmpInfo(), text);
}

int CImageData::SavePngFile(const char* name, int a, int b) {
    if (!initialised_ || !name) return 0;
    const std::string path = WithOwnExtension(name, ".png");
    // a is the compression preset, b the bit depth: 8 writes the display
    // copy, deeper ones the 16-bit display copy.
    const BYTE* bits8 = nullptr;
    // Just one of the two pointers gets set. With b outside 8 to 16 both stay null, and
    // WriteDibToPng turns the call down by its own depth check.
    const uint16_t* bits16 = nullptr;
    if (b == 8) {
        bits8 = GetWindowsImage();
        if (!bits8) return 0;
    } else if (b > 8 && b <= 16) {
        bits16 = GetWindows16BitImage();
        if (!bits16) return 0;
    }
    return WriteDibToPng(path.c_str(), bits8, bits16, GetBmpInfo(), a, b);
}

// The entries come from the caller's arrays, not from the picture, but the object must still be
// initialised.
int CImageData::Save8bitPaletteFile(const char* name, const BYTE* red, const BYTE* green,
                                    const BYTE* blue) {
    if (!initialised_ || !name) return 0;
    return WritePaletteFile8(PaletteFileName(name).c_str(), red, green, blue);
}

int CImageData::Save16bitPaletteFile(const char* name, const uint16_t* red, const uint16_t* green,
                                     const uint16_t* blue, int bits) {
    if (!initialised_ || !name) return 0;
    return WritePaletteFile16(PaletteFileName(name).c_str(), red, green, blue, bits);
}

int CImageData::Load8bitPaletteFile(const char* name, BYTE* red, BYTE* green, BYTE* blue) {
    if (!initialised_ || !name) return 0;
    // 256 is the entry limit given to the reader, so each of the three arrays needs room for that
    // many.
    return ReadPaletteFile(PaletteFileName(name).c_str(), red, green, blue, 256);
}

int CImageData::Load16bitPaletteFile(const char* name, uint16_t* red, uint16_t* green,
                                     uint16_t* blue, int bits) {
    // The range of bits is tested before the shift below uses it, because shifting by a negative
    // count is undefined.
    if (!initialised_ || !name || bits < 0 || bits > 16) return 0;
    return ReadPaletteFile(PaletteFileName(name).c_str(), red, green, blue, size_t{2} << bits);
}
