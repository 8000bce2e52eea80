// libtiff handles, the private tag and safe output for the TIFF layers.
#include "camera_control/files/tiff_bitmap_io.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <utility>

#include "camera_control/files/camera_tiff_header.h"
#include "camera_control/files/tiff_bitmap.h"
#include "camera_control/image/image_data.h"
#include "platform/debug_output.h"

namespace {

TIFFExtendProc g_previousExtender = nullptr;

const TIFFFieldInfo kVideoBorderField[] = {
    {static_cast<ttag_t>(kVideoBorderDataTag), TIFF_VARIABLE2, TIFF_VARIABLE2, TIFF_BYTE,
     FIELD_CUSTOM, 1, 1, const_cast<char*>("VideoBorderData")},
};

void ExtendWithVideoBorderTag(TIFF* tif) {
    TIFFMergeFieldInfo(tif, kVideoBorderField, 1);
    if (g_previousExtender) g_previousExtender(tif);
}

// One libtiff message as a line of the debugger output: a file that fails
// to open or to decode is reported by its caller as that operation's own
// failure, so the library's words are a trace, never standard error's.
void TraceTiffMessage(const char* kind, const char* module, const char* format, va_list args) {
    char text[512];
    std::vsnprintf(text, sizeof text, format, args);
    const std::string line = std::string("libtiff ") + kind + (module ? std::string(" ") + module : "") + ": " +
                             text + "\n";
    OutputDebugStringA(line.c_str());
}

#if TIFFLIB_VERSION >= 20221213
int TraceTiffError(TIFF*, void*, const char* module, const char* format, va_list args) {
    TraceTiffMessage("error", module, format, args);
    return 1;  // handled: the process-wide handler, which prints, is not called
}

int TraceTiffWarning(TIFF*, void*, const char* module, const char* format, va_list args) {
    TraceTiffMessage("warning", module, format, args);
    return 1;
}

using TiffOptions = std::unique_ptr<TIFFOpenOptions, void (*)(TIFFOpenOptions*)>;

// Options of every open: the file's errors and warnings to the trace.
TiffOptions TracedOpenOptions() {
    TiffOptions options(TIFFOpenOptionsAlloc(), TIFFOpenOptionsFree);
    if (!options) return options;
    TIFFOpenOptionsSetErrorHandlerExtR(options.get(), TraceTiffError, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options.get(), TraceTiffWarning, nullptr);
    return options;
}

TIFF* OpenTraced(const char* path, const char* mode, TiffOptions options) {
    return options ? TIFFOpenExt(path, mode, options.get()) : nullptr;
}
#else
void TraceTiffErrorAnywhere(const char* module, const char* format, va_list args) {
    TraceTiffMessage("error", module, format, args);
}

void TraceTiffWarningAnywhere(const char* module, const char* format, va_list args) {
    TraceTiffMessage("warning", module, format, args);
}

// A libtiff without handlers of its own per file: the process-wide ones,
// set once before the first open.
TIFF* OpenTraced(const char* path, const char* mode) {
    static std::once_flag once;
    std::call_once(once, [] {
        TIFFSetErrorHandler(TraceTiffErrorAnywhere);
        TIFFSetWarningHandler(TraceTiffWarningAnywhere);
    });
    return TIFFOpen(path, mode);
}
#endif

}  // namespace

void RegisterVideoBorderTag() {
    static std::once_flag once;
    std::call_once(once, [] { g_previousExtender = TIFFSetTagExtender(ExtendWithVideoBorderTag); });
}

TiffHandle OpenTiffForRead(const char* path) {
    RegisterVideoBorderTag();
    if (!path) return nullptr;
#if TIFFLIB_VERSION >= 20221213
    // No single allocation of libtiff larger than the file or the largest
    // picture a reader accepts: a count or size in a directory that claims
    // more fails there instead of taking that memory.
    std::error_code error;
    const uintmax_t fileBytes = std::filesystem::file_size(path, error);
    const auto limit = std::max<uintmax_t>(error ? 0 : fileBytes, CImageData::kMax16BitBytes);
    TiffOptions options = TracedOpenOptions();
    if (!options) return nullptr;
    TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(), static_cast<tmsize_t>(limit));
    return TiffHandle(OpenTraced(path, "r", std::move(options)));
#else
    return TiffHandle(OpenTraced(path, "r"));
#endif
}

TiffOutputFile::TiffOutputFile(const char* path) {
    RegisterVideoBorderTag();
    if (!file_.Open(path)) return;
#if TIFFLIB_VERSION >= 20221213
    tif_.reset(OpenTraced(file_.TemporaryPath().c_str(), "w", TracedOpenOptions()));
#else
    tif_.reset(OpenTraced(file_.TemporaryPath().c_str(), "w"));
#endif
}

// libtiff lets go of the temporary file before the writer removes it.
TiffOutputFile::~TiffOutputFile() { tif_.reset(); }

bool TiffOutputFile::Commit() {
    if (!tif_) return false;
    // TIFFFlush writes the directory; a failure there is a failed file.
    const bool flushed = TIFFFlush(tif_.get()) == 1;
    tif_.reset();
    if (!flushed) return false;
    return file_.Commit();
}

std::vector<uint8_t> ReadVideoBorderData(TIFF* tif) {
    uint32_t count = 0;
    const uint8_t* data = nullptr;
    if (!tif || TIFFGetField(tif, kVideoBorderDataTag, &count, &data) != 1 || !data) return {};
    return std::vector<uint8_t>(data, data + count);
}

int WriteVideoBorderData(TIFF* tif, const uint8_t* bytes, uint32_t count) {
    return TIFFSetField(tif, kVideoBorderDataTag, count, bytes);
}

TiffLayout ReadTiffLayout(TIFF* tif) {
    TiffLayout l;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &l.width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &l.length);
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &l.bitsPerSample);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &l.samplesPerPixel);
    TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &l.photometric);
    return l;
}

bool ReadColorMapBytes(TIFF* tif, uint16_t bps, uint8_t* red, uint8_t* green, uint8_t* blue) {
    if (bps > 8 || !red || !green || !blue) return false;
    uint16_t *r = nullptr, *g = nullptr, *b = nullptr;
    if (TIFFGetField(tif, TIFFTAG_COLORMAP, &r, &g, &b) != 1 || !r || !g || !b) return false;
    const int n = 1 << bps;
    const bool map16 = IsColorMap16Bit(n, r, g, b) == 16;
    auto level = [map16](uint16_t v) {
        return static_cast<uint8_t>(map16 ? v * 255 / 65535 : v & 0xFF);
    };
    for (int i = 0; i < n; ++i) {
        red[i] = level(r[i]);
        green[i] = level(g[i]);
        blue[i] = level(b[i]);
    }
    return true;
}

uint32_t DefaultRowsPerStrip(TIFF* tif) {
    return TIFFDefaultStripSize(tif, static_cast<uint32_t>(-1));
}
