// JPEG reader and writer over libjpeg. The library reports errors through
// its error manager, which jumps back with longjmp: each call sequence runs
// in a small function whose locals are plain data, and everything with a
// destructor lives in the callers.
#include "camera_control/files/jpeg_file.h"

#include <algorithm>
#include <climits>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <vector>

// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>
#include <jerror.h>

#include "camera_control/files/image_file_support.h"

using namespace kdx::imagefile;

namespace {

// libjpeg's tables, pools and row buffers beside the picture's own bytes.
constexpr uint64_t kJpegWorkBytes = 16u << 20;

struct JpegErrors {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    bool endedEarly;  // the data ended before the picture did
};

[[noreturn]] void JumpOut(j_common_ptr info) {
    auto* errors = reinterpret_cast<JpegErrors*>(info->err);
    std::longjmp(errors->jump, 1);
}
void Silent(j_common_ptr) {}

// libjpeg only warns when the data end early and fills the rest of the
// picture with grey; that is a short read, so the reader notes it.
void NoteWarnings(j_common_ptr info, int level) {
    if (level < 0 && info->err->msg_code == JWRN_JPEG_EOF)
        reinterpret_cast<JpegErrors*>(info->err)->endedEarly = true;
}

struct JpegReadHandle {
    jpeg_decompress_struct info{};
    JpegErrors errors{};
    bool created = false;
    ~JpegReadHandle() {
        if (created) jpeg_destroy_decompress(&info);
    }
};

struct JpegWriteHandle {
    jpeg_compress_struct info{};
    JpegErrors errors{};
    unsigned char* memory = nullptr;
    unsigned long memorySize = 0;  // the library's own type for the size
    bool created = false;
    ~JpegWriteHandle() {
        if (created) jpeg_destroy_compress(&info);
        std::free(memory);  // the memory destination allocates with malloc
    }
};

void UseQuietErrors(JpegErrors& errors) {
    jpeg_std_error(&errors.manager);
    errors.manager.error_exit = JumpOut;
    errors.manager.output_message = Silent;
    errors.manager.emit_message = NoteWarnings;
    errors.endedEarly = false;
}

bool ReadJpegHeader(JpegReadHandle* h, std::FILE* file) {
    UseQuietErrors(h->errors);
    h->info.err = &h->errors.manager;
    if (setjmp(h->errors.jump)) return false;
    jpeg_create_decompress(&h->info);
    h->created = true;
    jpeg_stdio_src(&h->info, file);
    jpeg_read_header(&h->info, TRUE);
    if (h->info.num_components == 1)
        h->info.out_color_space = JCS_GRAYSCALE;
    else if (h->info.num_components == 3)
        h->info.out_color_space = JCS_EXT_BGR;
    else
        return false;
    return true;
}

bool ReadJpegRows(JpegReadHandle* h, JSAMPLE* rows, size_t stride) {
    if (setjmp(h->errors.jump)) return false;
    jpeg_start_decompress(&h->info);
    while (h->info.output_scanline < h->info.output_height) {
        JSAMPROW row = rows + size_t{h->info.output_scanline} * stride;
        jpeg_read_scanlines(&h->info, &row, 1);
    }
    jpeg_finish_decompress(&h->info);
    return !h->errors.endedEarly;
}

struct JpegWriteJob {
    JDIMENSION width, height;
    int channels, quality;
    const BYTE* bits;
    size_t stride;
};

bool EncodeJpeg(JpegWriteHandle* h, const JpegWriteJob* job) {
    UseQuietErrors(h->errors);
    h->info.err = &h->errors.manager;
    if (setjmp(h->errors.jump)) return false;
    jpeg_create_compress(&h->info);
    h->created = true;
    jpeg_mem_dest(&h->info, &h->memory, &h->memorySize);
    h->info.image_width = job->width;
    h->info.image_height = job->height;
    h->info.input_components = job->channels;
    h->info.in_color_space = job->channels == 3 ? JCS_EXT_BGR : JCS_GRAYSCALE;
    jpeg_set_defaults(&h->info);
    jpeg_set_quality(&h->info, job->quality, TRUE);
    if (job->channels == 3) {
        // YCbCr with both chroma channels halved across and down.
        jpeg_set_colorspace(&h->info, JCS_YCbCr);
        h->info.comp_info[0].h_samp_factor = 2;
        h->info.comp_info[0].v_samp_factor = 2;
        for (int c = 1; c < 3; ++c) {
            h->info.comp_info[c].h_samp_factor = 1;
            h->info.comp_info[c].v_samp_factor = 1;
        }
    }
    jpeg_start_compress(&h->info, TRUE);
    while (h->info.next_scanline < h->info.image_height) {
        // The DIB's last row is the picture's top row; libjpeg only reads
        // through the row pointer.
        const size_t dibRow = job->height - 1 - h->info.next_scanline;
        JSAMPROW row = const_cast<JSAMPROW>(job->bits + dibRow * job->stride);
        jpeg_write_scanlines(&h->info, &row, 1);
    }
    jpeg_finish_compress(&h->info);
    return true;
}

}  // namespace

int ReadJpegToDib(const char* path, BYTE* buffer, BITMAPINFO* bmi, ImageBufferRequest* request) {
    if (!bmi) return 0;
    File file = OpenForReading(path);
    if (!file) return 0;
    JpegReadHandle handle;
    if (!ReadJpegHeader(&handle, file.get())) return 0;
    const uint64_t w = handle.info.image_width, h = handle.info.image_height;
    const int channels = handle.info.num_components;
    if (w == 0 || h == 0 || w > static_cast<uint64_t>(kMaxSide) || h > static_cast<uint64_t>(kMaxSide))
        return 0;
    const int bitCount = 8 * channels;
    const uint64_t stride = DibRowBytes(w, static_cast<uint64_t>(bitCount));
    const uint64_t imageBytes = stride * h;
    if (imageBytes > static_cast<uint64_t>(CImageData::kMaxImageBytes)) return 0;
    void* target = buffer;
    if (!EnsureReaderBuffer(request, imageBytes, &target, 8)) return 0;
    // libjpeg's own memory, above all the whole-image coefficient buffers of
    // a progressive file (two bytes a sample, rows and columns padded to
    // whole units), within a few times the picture: sampling factors that
    // pad a thin picture far past its size fail instead of taking memory.
    handle.info.mem->max_memory_to_use =
        static_cast<long>(std::min<uint64_t>(3 * imageBytes + kJpegWorkBytes, LONG_MAX));
    if (!ReadJpegRows(&handle, static_cast<JSAMPLE*>(target), static_cast<size_t>(stride))) return 0;

    DescribePicture(bmi->bmiHeader, static_cast<int32_t>(w), static_cast<int32_t>(h), bitCount,
                    channels == 1 ? 256 : 0);
    if (channels == 1) FillGreyRamp(bmi);
    return 1;
}

int WriteDibToJpeg(const char* path, const BYTE* bits, const BITMAPINFO* bmi, int quality) {
    if (!path || !bits || !bmi || quality < 0 || quality > 100) return 0;
    const BITMAPINFOHEADER& h = bmi->bmiHeader;
    const int channels = h.biBitCount / 8;
    if ((channels != 1 && channels != 3) || h.biBitCount % 8 != 0) return 0;
    if (h.biWidth <= 0 || h.biHeight <= 0 || h.biWidth > JPEG_MAX_DIMENSION ||
        h.biHeight > JPEG_MAX_DIMENSION)
        return 0;
    JpegWriteJob job{};
    job.width = static_cast<JDIMENSION>(h.biWidth);
    job.height = static_cast<JDIMENSION>(h.biHeight);
    job.channels = channels;
    job.quality = quality;
    job.bits = bits;
    job.stride = static_cast<size_t>(DibRowBytes(job.width, static_cast<uint64_t>(h.biBitCount)));
    JpegWriteHandle handle;
    if (!EncodeJpeg(&handle, &job)) return 0;
    return WriteWholeFile(path, handle.memory, handle.memorySize) ? 1 : 0;
}
