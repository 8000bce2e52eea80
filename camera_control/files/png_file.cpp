// PNG reader and writer over libpng. libpng reports errors by longjmp, so
// every call into it runs in a small function whose locals are plain data,
// and everything with a destructor lives in the callers.
#include "camera_control/files/png_file.h"

#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <new>
#include <vector>

#include "camera_control/files/image_file_support.h"

using namespace kdx::imagefile;

namespace {

// Quiet handlers: a failure is reported by the result, not on stderr.
void PngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void PngWarning(png_structp, png_const_charp) {}

// Owns libpng's read structures. It lives in the caller of the functions that use setjmp, so its
// destructor still runs after libpng has jumped out of one of them. A non-null info implies a
// non-null png, so callers test info alone.
struct PngReadHandle {
    png_structp png = nullptr;
    png_infop info = nullptr;
    PngReadHandle() {
        png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
        if (png) info = png_create_info_struct(png);
    }
    ~PngReadHandle() {
        if (png) png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    }
    // A copy would destroy the same libpng structures a second time.
    PngReadHandle(const PngReadHandle&) = delete;
    PngReadHandle& operator=(const PngReadHandle&) = delete;
};

// Holds the header as the rows will be delivered: depth is 8 or 16 after widening, and colourType
// is grey or RGB once ReadPngHeader has returned true.
struct PngHeader {
    png_uint_32 width, height;
    int depth, colourType;
};

// Bounds what a file can make libpng take: no picture wider or higher than
// any reader accepts, no chunk larger than the file, and no ancillary chunk
// (text, palettes, calibration, profiles, unknown ones) kept or read into
// memory at all: the picture needs none of them, and libpng would otherwise
// take and clear the whole length a text chunk claims before it finds that
// the file ends.
void LimitPngReader(png_structp png, uint64_t fileBytes) {
    png_set_user_limits(png, static_cast<png_uint_32>(kMaxSide), static_cast<png_uint_32>(kMaxSide));
    png_set_chunk_cache_max(png, 16);
    // FileBytes gives 0 when the size is unknown; libpng's own limit then stays in force, since
    // passing 0 would mean no limit.
    if (fileBytes > 0) png_set_chunk_malloc_max(png, static_cast<png_alloc_size_t>(fileBytes));
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
}

// Reads the header and sets up the transforms: blue-green-red order,
// little-endian 16-bit samples, low grey depths widened to 8 bits.
bool ReadPngHeader(png_structp png, png_infop info, std::FILE* file, PngHeader* out) {
    // Each function that calls libpng sets its own jump target, because a target set in a function
    // that has already returned must not be jumped to.
    if (setjmp(png_jmpbuf(png))) return false;
    png_init_io(png, file);
    png_read_info(png, info);
    int interlace = 0;
    png_get_IHDR(png, info, &out->width, &out->height, &out->depth, &out->colourType, &interlace,
                 nullptr, nullptr);
    // Palette pictures and those with an alpha channel are refused, so the row layout is one or
    // three samples a pixel.
    if (out->colourType != PNG_COLOR_TYPE_GRAY && out->colourType != PNG_COLOR_TYPE_RGB)
        return false;
    if (out->colourType == PNG_COLOR_TYPE_GRAY && out->depth < 8) {
        // Widening also scales the values to the full range: a 4-bit sample of 5 becomes 85, and
        // 15 becomes 255. The depth is corrected by hand because it was read before the transform.
        png_set_expand_gray_1_2_4_to_8(png);
        out->depth = 8;
    }
    if (out->colourType == PNG_COLOR_TYPE_RGB) png_set_bgr(png);
    if (out->depth == 16) png_set_swap(png);
    // Interlaced files arrive in several passes, which png_read_image merges into the full set of
    // rows.
    png_set_interlace_handling(png);
    // This must follow the transform settings, as it makes them take effect for the rows.
    png_read_update_info(png, info);
    return true;
}

// Needs one pointer for each picture row, each with room for a full transformed row. An error in
// the chunks after the pixels also fails the read, through png_read_end.
bool ReadPngRows(png_structp png, png_infop info, png_bytepp rows) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_read_image(png, rows);
    png_read_end(png, info);
    return true;
}

// Owns libpng's write structures and the encoded file. The vector sits here and not in EncodePng
// so that a jump out of that function skips no destructor.
struct PngWriteHandle {
    png_structp png = nullptr;
    png_infop info = nullptr;
    std::vector<uint8_t> out;
    bool outOfMemory = false;
    PngWriteHandle() {
        png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
        if (png) info = png_create_info_struct(png);
    }
    ~PngWriteHandle() {
        if (png) png_destroy_write_struct(&png, info ? &info : nullptr);
    }
    PngWriteHandle(const PngWriteHandle&) = delete;
    PngWriteHandle& operator=(const PngWriteHandle&) = delete;
};

void AppendToMemory(png_structp png, png_bytep data, png_size_t length) {
    auto* handle = static_cast<PngWriteHandle*>(png_get_io_ptr(png));
    try {
        handle->out.insert(handle->out.end(), data, data + length);
    } catch (const std::bad_alloc&) {
        // The failure is just noted here and raised after the catch block has ended, so that no
        // C++ exception passes through libpng and the jump does not leave an active handler.
        handle->outOfMemory = true;
    }
    if (handle->outOfMemory) png_error(png, "out of memory");
}

// Without a flush function libpng would fall back on its own, which takes the I/O pointer for a
// FILE*, while here it is a PngWriteHandle.
void FlushNothing(png_structp) {}

// depth is the stored sample size, 8 or 16, while sbit is how many of those bits are significant:
// a bit depth of 12 is stored as depth 16 with sbit 12.
struct PngWriteJob {
    png_uint_32 width, height;
    int depth, sbit, colourType, preset;
    png_bytepp rows;
};

bool EncodePng(PngWriteHandle* handle, const PngWriteJob* job) {
    png_structp png = handle->png;
    png_infop info = handle->info;
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_write_fn(png, handle, AppendToMemory, FlushNothing);
    png_set_IHDR(png, info, job->width, job->height, job->depth, job->colourType,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color_8 sig{};
    // All the channels share one depth; libpng uses the grey or the colour fields according to the
    // colour type.
    sig.red = sig.green = sig.blue = sig.gray = static_cast<png_byte>(job->sbit);
    png_set_sBIT(png, info, &sig);
    switch (job->preset) {
        // Preset 1 favours speed: no row filter and no search for repeated strings, just Huffman
        // coding.
        case 1:
            png_set_compression_level(png, 1);
            png_set_compression_strategy(png, Z_HUFFMAN_ONLY);
            png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
            break;
        // Preset 2 favours size: the highest level, with libpng free to choose among all filters
        // for each row.
        case 2:
            png_set_compression_level(png, 9);
            png_set_compression_strategy(png, Z_FILTERED);
            png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_ALL_FILTERS);
            break;
        default:
            png_set_compression_level(png, Z_DEFAULT_COMPRESSION);
            png_set_compression_strategy(png, Z_DEFAULT_STRATEGY);
            break;
    }
    png_write_info(png, info);
    // The rows are blue-green-red in memory while PNG stores red first. Both transforms have to be
    // in place before the first row is written.
    if (job->colourType == PNG_COLOR_TYPE_RGB) png_set_bgr(png);
    if (job->depth == 16) png_set_swap(png);  // our samples are little-endian
    png_write_image(png, job->rows);
    png_write_end(png, info);
    return true;
}

}  // namespace

// Returns 1 on success and 0 on failure. bmi and bitDepth are written only after all rows have
// been read, so a failure leaves them untouched, though the pixel buffer may already hold part of
// the picture.
int ReadPngToDib(const char* path, BYTE* buffer8, uint16_t* buffer16, BITMAPINFO* bmi,
                 int* bitDepth, ImageBufferRequest* request) {
    if (!bmi) return 0;
    File file = OpenForReading(path);
    if (!file) return 0;
    PngReadHandle handle;
    if (!handle.info) return 0;
    // The limits must be set before the header is read, since png_read_info already walks the
    // chunks ahead of the pixels.
    LimitPngReader(handle.png, FileBytes(file.get()));
    PngHeader header{};
    if (!ReadPngHeader(handle.png, handle.info, file.get(), &header)) return 0;
    if (header.width == 0 || header.height == 0 || header.width > kMaxSide ||
        header.height > kMaxSide)
        return 0;

    const int bitCount = header.colourType == PNG_COLOR_TYPE_RGB ? 24 : 8;
    const uint64_t stride = DibRowBytes(header.width, static_cast<uint64_t>(bitCount));
    const bool deep = header.depth == 16;
    // A 16-bit row is twice the padded 8-bit step, not padded afresh: 5 grey pixels have a step of
    // 8 bytes, so the deep row takes 16 although its samples fill 10.
    const uint64_t rowBytes = deep ? 2 * stride : stride;
    // Sides of at most 2^20 keep this product below 2^43, so it cannot overflow before the
    // comparison.
    const uint64_t needed = rowBytes * header.height;
    if (needed > static_cast<uint64_t>(deep ? CImageData::kMax16BitBytes : CImageData::kMaxImageBytes))
        return 0;

    // From here on the rows must be built on target and not on the parameters, as growing may have
    // moved the buffer.
    void* target = deep ? static_cast<void*>(buffer16) : static_cast<void*>(buffer8);
    if (!EnsureReaderBuffer(request, needed, &target, deep ? 16 : 8)) return 0;

    std::vector<png_bytep> rows;
    try {
        rows.resize(header.height);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    for (png_uint_32 y = 0; y < header.height; ++y)
        rows[y] = static_cast<png_bytep>(target) + uint64_t{y} * rowBytes;
    if (!ReadPngRows(handle.png, handle.info, rows.data())) return 0;

    DescribePicture(bmi->bmiHeader, static_cast<int32_t>(header.width),
                    static_cast<int32_t>(header.height), bitCount, bitCount == 8 ? 256 : 0);
    if (bitCount == 8) FillGreyRamp(bmi);
    if (bitDepth) *bitDepth = header.depth;
    return 1;
}

int WriteDibToPng(const char* path, const BYTE* dib8, const uint16_t* dib16, const BITMAPINFO* bmi,
                  int preset, int bitDepth) {
    if (!path || !bmi) return 0;
    if (bitDepth < 8 || bitDepth > 16 || preset < 0 || preset > 2) return 0;
    const BITMAPINFOHEADER& h = bmi->bmiHeader;
    const int channels = h.biBitCount / 8;
    if (channels != 1 && channels != 3) return 0;
    if (h.biWidth <= 0 || h.biHeight <= 0) return 0;
    const bool deep = bitDepth > 8;
    // Only the buffer that matches the depth is required; the other may be null.
    if (deep ? !dib16 : !dib8) return 0;

    const uint64_t stride = DibRowBytes(static_cast<uint64_t>(h.biWidth), h.biBitCount);
    const uint64_t rowBytes = deep ? 2 * stride : stride;
    const auto* base = deep ? reinterpret_cast<const uint8_t*>(dib16) : dib8;

    PngWriteHandle handle;
    if (!handle.info) return 0;
    std::vector<png_bytep> rows;
    try {
        rows.resize(static_cast<size_t>(h.biHeight));
    } catch (const std::bad_alloc&) {
        return 0;
    }
    // The DIB's last row is the picture's top row. libpng does not write
    // through the row pointers; its interface just is not const.
    for (int32_t y = 0; y < h.biHeight; ++y)
        rows[static_cast<size_t>(y)] = const_cast<png_bytep>(
            base + static_cast<uint64_t>(h.biHeight - 1 - y) * rowBytes);

    // The row table has to outlive the encoding, because the job just points to it.
    PngWriteJob job{};
    job.width = static_cast<png_uint_32>(h.biWidth);
    job.height = static_cast<png_uint_32>(h.biHeight);
    job.depth = deep ? 16 : 8;
    job.sbit = bitDepth;
    job.colourType = channels == 3 ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_GRAY;
    job.preset = preset;
    job.rows = rows.data();
    if (!EncodePng(&handle, &job)) return 0;
    // The file is touched only after the whole picture has been encoded, so an encoding error
    // leaves an existing file alone.
    return WriteWholeFile(path, handle.out.data(), handle.out.size()) ? 1 : 0;
}
