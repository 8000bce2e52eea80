// CImageData: one picture of a camera or of a file, with what it takes to
// show or save it.
//
// Buffers and layouts:
// - The image buffer holds the 8-bit picture top row first: grey (one byte
//   a pixel) or colour (blue, green, red); each row padded to a multiple of
//   4 bytes (RowBytes).
// - The 16-bit buffer holds one 16-bit sample for each byte position of the
//   8-bit picture: a 16-bit row is RowSamples16 samples, the 8-bit row step
//   widened. Every 16-bit picture of the object - the buffer, its display
//   copy, what the geometric transforms and the 16 <-> 8 bit conversion
//   read and write - uses this one layout.
// - The description is a BITMAPINFOHEADER followed by 256 palette entries
//   in one block (BitmapInfo256), handed out as BITMAPINFO* to the file
//   writers and the display. It always describes the current picture.
// - The display copies (GetWindowsImage, GetWindows16BitImage) are
//   bottom-up DIBs, with the look-up tables applied to the copy only.
//
// The recording container library derives its image classes from this one
// and writes the protected members named below directly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <vector>

#include "camera_control/image/bayer_demosaic.h"
#include "camera_control/camera/camera_params.h"
#include "camera_control/image/lut_control.h"
#include "driver_api/trva_irig_records.h"
#include "platform/win_types.h"
#include "camera_control/zvclib_api.h"

class CCameraTiffHeader;

// The description block: a BITMAPINFO with its full 256-entry palette.
struct BitmapInfo256 {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[256];
};
static_assert(sizeof(BitmapInfo256) == 40 + 256 * 4);
static_assert(offsetof(BitmapInfo256, bmiColors) == offsetof(BITMAPINFO, bmiColors));

// Handed to the image readers so that they can get a buffer of the size
// they need. A reader compares its need with the size field and calls the
// callback only when the buffer is too small: bits 8 grows the image
// buffer, any other bits the 16-bit buffer; the callback stores the buffer
// in *buffer and returns 1, or returns 0 when there is none.
struct ImageBufferRequest {
    int (*callback)(void* context, int bytes, void** buffer, int bits);
    int imageBufferSize;    // current bytes of the image buffer
    void* context;          // the image object
    int image16BufferSize;  // current bytes of the 16-bit buffer
};

// Bytes of the TRVA flag block: ten records of six flag bytes, padded.
constexpr size_t kTrvaFlagBlockBytes = 80;

class ZVCLIB_API CImageData {
public:
    // Largest image buffer, and largest 16-bit buffer, in bytes.
    static constexpr int64_t kMaxImageBytes = 50331648;
    static constexpr int64_t kMax16BitBytes = 50331650;
    static constexpr int32_t kPixelsPerMetre = 2048;

    CImageData();
    virtual ~CImageData();
    // Image objects are not copied: they own their buffers.
    CImageData(const CImageData&) = delete;
    CImageData& operator=(const CImageData&) = delete;

    int Init(int bytes);
    int Exit();
    int IsInit() const { return initialised_; }

    BYTE* GetImageBuff();
    BITMAPINFO* GetBmpInfo();
    void GetImageSize(int& width, int& height) const;
    int SetBmpInfo(const BITMAPINFO* info);

    BYTE* ReAllocateBuffer(int bytes, int force);
    uint16_t* ReAllocate16BitBuffer(int bytes, int force);
    // Bytes held by the two buffers.
    int GetImageBufferSize() const { return static_cast<int>(imageBuffer_.size()); }
    int Get16BitBufferSize() const { return static_cast<int>(buffer16_.size() * 2); }
    uint16_t* Get16BitImageBuff() { return initialised_ ? buffer16_.data() : nullptr; }

    int Is16BitImage() const { return is16Bit_; }
    int GetCurrentGeometricMode() const { return currentGeometricMode_; }

    void SetUseLut(int use);
    int GetUseLut() const { return useLut_; }
    void InitLut();

    // Display copies; a null source means the object's own buffer, a null
    // info its own description.
    BYTE* GetWindowsImage(const BYTE* source = nullptr, const BITMAPINFO* info = nullptr);
    uint16_t* GetWindows16BitImage(const uint16_t* source = nullptr,
                                   const BITMAPINFO* info = nullptr);
    int DrawImage(HWND window, int x, int y, double zoom, const RECT* sourceRect,
                  const BYTE* image = nullptr, const BITMAPINFO* info = nullptr);
    int Convert16to8BitImage(int windowBits, int saturate);

    void SetColorMatrix(int m0, int m1, int m2, int m3, int m4, int m5, int m6, int m7, int m8);
    const int* GetColorMatrix() const { return colorMatrix_; }

    // Camera metadata that the TIFF and QTIF writers put into a file.
    void SetTiffHeaderTime(struct tm time);
    void SetTiffHeaderIRIG(IRIGLIB_TIMECODE irig);
    int SetTiffHeaderTRVA(CAMERA_PARAMS params, CAMERA_PARAMS_EX paramsEx, const BYTE* block);

    // Look-up table wrappers: 0 without effect when not initialised.
    int SetLut(const int* table, int index);
    int SetLutR(const int* table) { return SetLut(table, 0); }
    int SetLutG(const int* table) { return SetLut(table, 1); }
    int SetLutB(const int* table) { return SetLut(table, 2); }
    int GetLut(int* dest, int index);
    int GetLutR(int* dest) { return GetSingleLut(dest, 0); }
    int GetLutG(int* dest) { return GetSingleLut(dest, 1); }
    int GetLutB(int* dest) { return GetSingleLut(dest, 2); }
    int SetLutGamma(double gamma, int index);
    int SetLutContrast(int value, int index);
    int SetLutBrightness(int value, int index);
    double GetLutGamma(int index);
    int GetLutContrast(int index);
    int GetLutBrightness(int index);
    // The embedded tables themselves.
    CLutControl& LutControl() { return lut_; }

    // Geometric conversion by OrientationMode code.
    static void ImageProcess(uint32_t width, uint32_t height, const void* src, void* dst, int bits,
                             int code);
    void GeometricConvertion(int code);
    void GeometricConvertion8bit(const BYTE* source, BYTE* destination, int code);
    void GeometricConvertion16bit(const uint16_t* source, uint16_t* destination, int code);

    // Row step of the 8-bit picture: (bitCount / 8 * width + 3) rounded
    // down to a multiple of 4 bytes.
    static uint64_t RowBytes(uint64_t width, int bitCount) {
        return ((static_cast<uint64_t>(bitCount / 8) * width) + 3) & ~uint64_t{3};
    }
    // Channels (1 or 3), width and height of a described picture; false
    // when it describes none that can be shown.
    static bool DescribePicture(const BITMAPINFO* info, int& channels, uint32_t& w, uint32_t& h);
    // Samples in one row of the 16-bit buffer (the 8-bit row step widened).
    static uint64_t RowSamples16(uint64_t width, int bitCount) { return RowBytes(width, bitCount); }

    // The callback of ImageBufferRequest.
    static int RequestImageBuffer(void* context, int bytes, void** buffer, int bits);
    ImageBufferRequest MakeBufferRequest();

    // --- Image file load and save (LoadFile, SaveFile, the raw loaders and
    // --- writers, palette files) are members of this class too; they are
    // --- declared here as they are added, in their own source files.

    // Loading by extension, the headerless raw files and saving by
    // extension (image_file_*.cpp). LoadFile gives the format code of
    // CihFileFormatCode, the others 1 or 0. Extensions are compared without
    // case; the caller's folder and name are used as given.
    int LoadFile(const char* name);
    int LoadRawFile(const char* name, int headerBytes, int width, int height, int bytesPerPixel,
                    int interleaved);
    int LoadRawwFile(const char* name, int headerBytes, int width, int height,
                     int samplesPerPixel, int interleaved);
    int LoadRawBayerFile(const char* name, int headerBytes, int width, int height, int cameraType,
                         int sharpness, int edgeLevel, int orientation, BYTE* redTable,
                         BYTE* greenTable, BYTE* blueTable, int interleaved);
    int LoadRawwBayerFile(const char* name, int headerBytes, int width, int height,
                          int cameraType, int sharpness, int edgeLevel, int orientation, int bits,
                          int noShift, uint16_t* redTable, uint16_t* greenTable,
                          uint16_t* blueTable, int interleaved);
    int SaveFile(const char* name, int a, int b, int c);
    int SaveBmpFile(const char* name);
    int SaveJpegFile(const char* name, int quality);
    int SavePnmFile(const char* name, int text);
    int SaveRawFile(const char* name);
    int SaveRawwFile(const char* name, int bits, int shiftDown, const uint16_t* source);
    int SavePngFile(const char* name, int a, int b);
    // TIFF and QTIF (image_tiff_save.cpp): the picture as shown, with the
    // camera metadata record when the object holds camera metadata or IRIG
    // time; SaveTiffFile writes 8 bits a sample, SaveTiffFileEx 8 or 16.
    int SaveTiffFile(const char* name, int compress);
    int SaveTiffFileEx(const char* name, int compress, int bitsPerSample);
    int SaveQtifFile(const char* name);
    // Palette files (.pal) named after an image: three tables of 256
    // bytes, or of 2^bits 16-bit entries. Each loader fills every table
    // with a third of the file and refuses a file whose third exceeds the
    // caller's tables: 256 bytes for the 8-bit loader, 2^bits entries for
    // the 16-bit one (so a 10-bit palette of 3 x 2048 bytes is read with
    // Load16bitPaletteFile and bits 10).
    int Save8bitPaletteFile(const char* name, const BYTE* red, const BYTE* green, const BYTE* blue);
    int Save16bitPaletteFile(const char* name, const uint16_t* red, const uint16_t* green,
                             const uint16_t* blue, int bits);
    int Load8bitPaletteFile(const char* name, BYTE* red, BYTE* green, BYTE* blue);
    int Load16bitPaletteFile(const char* name, uint16_t* red, uint16_t* green, uint16_t* blue,
                             int bits = 16);

protected:
    // Bayer demosaic of a packed mosaic into packed blue, green, red pixels.
    void BayerToRGB8to24bit(int cameraType, int sharpness, int edgeLevel, unsigned width,
                            unsigned height, const BYTE* mosaic, BYTE* output, const BYTE* redTable,
                            const BYTE* greenTable, const BYTE* blueTable);
    void BayerToRGB16to48bit(int cameraType, int sharpness, int edgeLevel, unsigned width,
                             unsigned height, const uint16_t* mosaic, uint16_t* output, int bits,
                             int noShift, const uint16_t* redTable, const uint16_t* greenTable,
                             const uint16_t* blueTable);

    // Fills the camera metadata header of a TIFF or QTIF save from what the
    // object holds; false when it holds neither camera metadata with a TRVA
    // block nor an IRIG time (the file then gets no record).
    bool FillTiffSaveHeader(CCameraTiffHeader& hdr) const;
    // Bytes the description says the picture takes in the image buffer.
    uint64_t DescribedImageBytes() const;
    void SwapDescribedSize();
    void FillGreyPalette();
    void ConvertCallerPicture(const void* source, void* destination, int code, int widen);
    int GetSingleLut(int* dest, int index);
    // The display work buffers (8-bit bytes, 16-bit samples), grown to hold
    // at least n; null when memory runs out.
    BYTE* DisplayWorkBuffer8(uint64_t bytes);
    uint16_t* DisplayWorkBuffer16(uint64_t samples);
    // Copies a picture row for row (rows of `stride` values, padding copied
    // unchanged) through the display look-up maps.
    void CopyThroughLut8(const BYTE* source, BYTE* destination, uint32_t width, uint32_t height, int channels,
                         size_t stride);
    bool CopyThroughLut16(const uint16_t* source, uint16_t* destination, uint32_t width, uint32_t height,
                          int channels, size_t stride);
    // The look-up maps of the display copies, blue first (one for grey):
    // 256 entries each made from the tables, 65536 each made from the
    // tables' parameters (kept until those change).
    const BYTE* DisplayMaps8(int channels);
    // The object's own picture, top row first, when its description is one
    // the display copy takes (grey or colour, inside the buffer); else null.
    const BYTE* OwnPictureRows() const;
    const uint16_t* DisplayMaps16(int channels);

    int initialised_ = 0;
    std::vector<BYTE> imageBuffer_;
    BYTE trvaFlags_[kTrvaFlagBlockBytes] = {};
    BitmapInfo256 bmpInfo_{};
    const BYTE* trvaBlock_ = nullptr;  // points at trvaFlags_ once a block is stored
    std::vector<BYTE> display8_;       // bottom-up copy made by GetWindowsImage
    int useLut_ = 0;
    CLutControl lut_;
    struct tm recordingTime_ {};
    int currentFrameNumber_ = 0;  // set by the derived classes
    CAMERA_PARAMS cameraParams_{};
    CAMERA_PARAMS_EX cameraParamsEx_{};
    int cameraMetadataPresent_ = 0;
    int metadataVariant_ = 0;  // 0, or 1 and 2 set by the derived classes
    int irigPresent_ = 0;
    IRIGLIB_TIMECODE irigTime_{};
    std::vector<uint16_t> buffer16_;
    int is16Bit_ = 0;
    std::vector<uint16_t> display16_;  // bottom-up copy made by GetWindows16BitImage
    BYTE maps8_[3][256] = {};
    // The parameters the 16-bit display maps were made from.
    struct DeepMapsKey {
        int channels = 0;
        int brightness[3] = {};
        int contrast[3] = {};
        double gamma[3] = {};
        bool operator==(const DeepMapsKey&) const = default;
    };
    DeepMapsKey deepMapsKey_;
    std::vector<uint16_t> deepMaps_;
    std::vector<BYTE> fileRows_;  // rows of a raw file being saved, reused
    BayerWorkPlanes bayerPlanes_;      // demosaic edge-enhancement work planes
    int currentGeometricMode_ = 0;
    int colorMatrix_[9] = {-1, -1, -1, -1, -1, -1, -1, -1, -1};
};
