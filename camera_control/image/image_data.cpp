// The image object's buffers, description, table wrappers and camera
// metadata store.
#include "camera_control/image/image_data.h"

#include <cstring>
#include <new>

// Keeps one picture's 8-bit and 16-bit buffers, their display copies and the header with palette
// that describes them, and guards them with one initialised flag. Init has to succeed before
// buffers, description or tables can be reached; Exit, or a failed main allocation, puts the
// object back to the uninitialised state. The description and the buffers are set separately, so a
// caller changing the picture size updates both. Table calls pass through to the embedded look-up
// tables, whose colour mode follows the described bit depth. Metadata setters and the colour
// matrix work without Init.
CImageData::CImageData() = default;

CImageData::~CImageData() { Exit(); }

void CImageData::FillGreyPalette() {
    for (int i = 0; i < 256; ++i) {
        RGBQUAD& q = bmpInfo_.bmiColors[i];
        q.rgbBlue = q.rgbGreen = q.rgbRed = static_cast<BYTE>(i);
        q.rgbReserved = 0;
    }
}

// Starts from an emptied object, so a second Init discards the old picture, and a refused size
// also leaves the object uninitialised. Zero bytes is accepted: the buffers are then empty and
// have to be grown before use.
int CImageData::Init(int bytes) {
    Exit();
    // The 16-bit buffer takes twice the bytes, so the size is limited as a
    // reallocation would be.
    if (bytes < 0 || bytes > kMaxImageBytes) return 0;
    try {
        // Set before the first allocation because Exit does nothing while the flag is 0; the catch
        // block relies on it to empty buffers already filled.
        initialised_ = 1;
        imageBuffer_.assign(static_cast<size_t>(bytes), 0);
        bmpInfo_ = BitmapInfo256{};
        BITMAPINFOHEADER& h = bmpInfo_.bmiHeader;
        h.biSize = sizeof(BITMAPINFOHEADER);
        h.biWidth = 0;
        h.biHeight = 0;
        h.biPlanes = 1;
        h.biBitCount = 24;
        h.biCompression = BI_RGB;
        h.biSizeImage = 0;
        h.biXPelsPerMeter = kPixelsPerMetre;
        h.biYPelsPerMeter = kPixelsPerMetre;
        h.biClrUsed = 0;
        h.biClrImportant = 0;
        FillGreyPalette();
        InitLut();
        display8_.assign(static_cast<size_t>(bytes), 0);
        buffer16_.assign(static_cast<size_t>(bytes), 0);  // 2 x bytes bytes
        display16_.assign(static_cast<size_t>(bytes), 0);
    } catch (const std::bad_alloc&) {
        Exit();
        return 0;
    }
    return 1;
}

// Can be called repeatedly and reports 1 even when there was nothing to do. Description, tables,
// colour matrix and camera metadata keep their values; Init later resets the first two.
int CImageData::Exit() {
    if (initialised_) {
        bayerPlanes_ = BayerWorkPlanes{};
        display8_ = {};
        display16_ = {};
        initialised_ = 0;
        imageBuffer_ = {};
        buffer16_ = {};
    }
    return 1;
}

BYTE* CImageData::GetImageBuff() { return initialised_ ? imageBuffer_.data() : nullptr; }

// The pointer leads into the object itself, so it must not outlive it, and writes through it skip
// the checks of SetBmpInfo. The colour mode is refreshed here from the bit depth as it stands now.
BITMAPINFO* CImageData::GetBmpInfo() {
    if (!initialised_) return nullptr;
    lut_.SetColorMode(bmpInfo_.bmiHeader.biBitCount == 24);
    // The block is a BITMAPINFO followed by the rest of its palette.
    return reinterpret_cast<BITMAPINFO*>(&bmpInfo_);
}

void CImageData::GetImageSize(int& width, int& height) const {
    if (!initialised_) {
        width = height = 0;
        return;
    }
    width = bmpInfo_.bmiHeader.biWidth;
    height = bmpInfo_.bmiHeader.biHeight;
}

// For 24 bits, 5 pixels by 4 rows, a row is 15 bytes padded to 16, which gives 64 bytes.
uint64_t CImageData::DescribedImageBytes() const {
    const BITMAPINFOHEADER& h = bmpInfo_.bmiHeader;
    if (h.biWidth <= 0 || h.biHeight <= 0) return 0;
    return RowBytes(static_cast<uint64_t>(h.biWidth), h.biBitCount) *
           static_cast<uint64_t>(h.biHeight);
}

// Changes the description without touching the buffers; growing them is left to the caller. A
// refused description leaves the old one in place.
int CImageData::SetBmpInfo(const BITMAPINFO* info) {
    if (!initialised_ || !info) return 0;
    const BITMAPINFOHEADER& in = info->bmiHeader;
    // A picture must be top-down with a positive size, and no larger than
    // the image buffer may grow.
    if (in.biWidth < 0 || in.biHeight < 0) return 0;
    const uint64_t bytes = RowBytes(static_cast<uint64_t>(in.biWidth), in.biBitCount) *
                           static_cast<uint64_t>(in.biHeight);
    if (bytes > static_cast<uint64_t>(kMaxImageBytes)) return 0;

    BITMAPINFOHEADER& h = bmpInfo_.bmiHeader;
    h.biWidth = in.biWidth;
    h.biHeight = in.biHeight;
    h.biBitCount = in.biBitCount;
    h.biCompression = in.biCompression;
    // Computed from the size just checked, not taken from the caller's header, so it includes row
    // padding; the cast fits because of the limit above.
    h.biSizeImage = static_cast<DWORD>(bytes);
    // For any depth but 24 the caller's block must carry all 256 palette entries, since each one
    // is read. Blue is copied to all three channels, so the stored palette is always grey.
    if (h.biBitCount != 24) {
        h.biClrUsed = 256;
        for (int i = 0; i < 256; ++i) {
            RGBQUAD& q = bmpInfo_.bmiColors[i];
            q.rgbBlue = q.rgbGreen = q.rgbRed = info->bmiColors[i].rgbBlue;
            q.rgbReserved = 0;
        }
    }
    lut_.SetColorMode(h.biBitCount == 24);
    return 1;
}

// Unless force is set, a buffer that is large enough is returned untouched with its picture.
// Otherwise the contents are lost and the new bytes are zero.
BYTE* CImageData::ReAllocateBuffer(int bytes, int force) {
    if (!initialised_ || bytes < 1 || bytes > kMaxImageBytes) return nullptr;
    if (!force && imageBuffer_.size() >= static_cast<size_t>(bytes)) return imageBuffer_.data();
    try {
        // Dropping the old storage first keeps the old and new buffers from being held at the same
        // time.
        imageBuffer_ = std::vector<BYTE>();
        imageBuffer_.resize(static_cast<size_t>(bytes));
    } catch (const std::bad_alloc&) {
        // The old picture is already gone here, so the whole object becomes uninitialised and
        // needs Init again.
        Exit();
        return nullptr;
    }
    try {
        display8_ = std::vector<BYTE>();
        display8_.resize(static_cast<size_t>(bytes));
    } catch (const std::bad_alloc&) {
        // The new buffer stays; the display copy grows when it is next made.
        return nullptr;
    }
    return imageBuffer_.data();
}

uint16_t* CImageData::ReAllocate16BitBuffer(int bytes, int force) {
    if (!initialised_ || bytes < 1 || bytes > kMax16BitBytes) return nullptr;
    // The size is in bytes but the buffer counts samples, rounded up: 7 bytes give 4 samples.
    const size_t samples = (static_cast<size_t>(bytes) + 1) / 2;
    if (!force && buffer16_.size() >= samples) return buffer16_.data();
    try {
        buffer16_ = std::vector<uint16_t>();
        buffer16_.resize(samples);
    } catch (const std::bad_alloc&) {
        Exit();
        return nullptr;
    }
    try {
        display16_ = std::vector<uint16_t>();
        display16_.resize(samples);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    return buffer16_.data();
}

// The size is in bytes for either buffer. On failure *buffer is left as it was, and the object may
// have become uninitialised.
int CImageData::RequestImageBuffer(void* context, int bytes, void** buffer, int bits) {
    auto* image = static_cast<CImageData*>(context);
    if (!image || !buffer) return 0;
    void* grown = bits == 8 ? static_cast<void*>(image->ReAllocateBuffer(bytes, 0))
                            : static_cast<void*>(image->ReAllocate16BitBuffer(bytes, 0));
    if (!grown) return 0;
    *buffer = grown;
    return 1;
}

ImageBufferRequest CImageData::MakeBufferRequest() {
    // The two sizes are a snapshot, out of date once a buffer is reallocated, and the object must
    // outlive the request.
    return ImageBufferRequest{&CImageData::RequestImageBuffer, GetImageBufferSize(), this,
                              Get16BitBufferSize()};
}

void CImageData::SetUseLut(int use) {
    useLut_ = use;
    if (initialised_) lut_.SetColorMode(bmpInfo_.bmiHeader.biBitCount == 24);
}

void CImageData::InitLut() { lut_.ResetTable(CLutControl::kAllTables); }

void CImageData::SetColorMatrix(int m0, int m1, int m2, int m3, int m4, int m5, int m6, int m7,
                                int m8) {
    const int m[9] = {m0, m1, m2, m3, m4, m5, m6, m7, m8};
    bool none = false;
    // A single -1 anywhere turns all nine entries into -1, the state of a new object, so -1 cannot
    // serve as one coefficient among others.
    for (int v : m) none = none || v == -1;
    for (int i = 0; i < 9; ++i) colorMatrix_[i] = none ? -1 : m[i];
}

void CImageData::SetTiffHeaderTime(struct tm time) { recordingTime_ = time; }

void CImageData::SetTiffHeaderIRIG(IRIGLIB_TIMECODE irig) {
    irigTime_ = irig;
    irigPresent_ = 1;
}

// A null block withdraws the metadata by clearing the flag; the stored parameters stay. Otherwise
// the block must have kTrvaFlagBlockBytes readable bytes.
int CImageData::SetTiffHeaderTRVA(CAMERA_PARAMS params, CAMERA_PARAMS_EX paramsEx,
                                  const BYTE* block) {
    if (!block) {
        cameraMetadataPresent_ = 0;
        return 0;
    }
    metadataVariant_ = 0;
    cameraParams_ = params;
    cameraParamsEx_ = paramsEx;
    cameraMetadataPresent_ = 1;
    // The block is copied, so the caller may release it afterwards. The test covers a caller
    // passing the object's own flags, as memcpy must not be given overlapping memory.
    if (block != trvaFlags_) std::memcpy(trvaFlags_, block, kTrvaFlagBlockBytes);
    trvaBlock_ = trvaFlags_;
    return 1;
}

// --- Table wrappers ---

int CImageData::SetLut(const int* table, int index) {
    if (!initialised_ || !table) return 0;
    lut_.SetTable(table, index);
    return 1;
}

// The destination must hold every table copied: with 256 levels in colour mode, kAllTables writes
// 768 ints, or 1024 with alpha.
int CImageData::GetLut(int* dest, int index) {
    if (!initialised_ || !dest) return 0;
    const size_t level = static_cast<size_t>(lut_.GetLevel());
    if (lut_.GetColorMode() && index == CLutControl::kAllTables) {
        // Red, green, blue (and alpha when it is in use), one table after
        // the other, as SetLut takes them.
        const int tables = 3 + (lut_.GetUseAlphaPlane() ? 1 : 0);
        for (int n = 0; n < tables; ++n)
            std::memcpy(dest + n * level, lut_.GetTable(n), level * sizeof(int));
        return 1;
    }
    const int* table = lut_.GetTable(index);
    if (!table) return 0;
    std::memcpy(dest, table, level * sizeof(int));
    return 1;
}

// Copies exactly one table whatever the colour mode, so its destination needs just one level count
// of ints.
int CImageData::GetSingleLut(int* dest, int index) {
    if (!initialised_ || !dest) return 0;
    const int* table = lut_.GetTable(index);
    if (!table) return 0;
    std::memcpy(dest, table, static_cast<size_t>(lut_.GetLevel()) * sizeof(int));
    return 1;
}

int CImageData::SetLutGamma(double gamma, int index) {
    // Written as a negated range so that a NaN gamma, which fails both comparisons, is refused
    // too.
    if (!initialised_ || !(gamma > 0.0 && gamma <= 2.0)) return 0;
    lut_.SetGamma(gamma, index);
    return 1;
}

int CImageData::SetLutContrast(int value, int index) {
    if (!initialised_) return 0;
    lut_.SetContrast(value, index);
    return 1;
}

int CImageData::SetLutBrightness(int value, int index) {
    if (!initialised_) return 0;
    lut_.SetBrightness(value, index);
    return 1;
}

// When uninitialised the result is 0.0, a gamma that SetLutGamma refuses.
double CImageData::GetLutGamma(int index) { return initialised_ ? lut_.GetGamma(index) : 0.0; }
int CImageData::GetLutContrast(int index) { return initialised_ ? lut_.GetContrast(index) : 0; }
int CImageData::GetLutBrightness(int index) { return initialised_ ? lut_.GetBrightness(index) : 0; }

// --- Demosaic members ---

void CImageData::BayerToRGB8to24bit(int cameraType, int sharpness, int edgeLevel, unsigned width,
                                    unsigned height, const BYTE* mosaic, BYTE* output,
                                    const BYTE* redTable, const BYTE* greenTable,
                                    const BYTE* blueTable) {
    // The object's colour matrix goes along with each call, so SetColorMatrix must come before the
    // conversion it is meant for.
    DemosaicBayer8(cameraType, sharpness, edgeLevel, width, height, mosaic, output, redTable,
                   greenTable, blueTable, colorMatrix_, bayerPlanes_);
}

void CImageData::BayerToRGB16to48bit(int cameraType, int sharpness, int edgeLevel, unsigned width,
                                     unsigned height, const uint16_t* mosaic, uint16_t* output,
                                     int bits, int noShift, const uint16_t* redTable,
                                     const uint16_t* greenTable, const uint16_t* blueTable) {
    DemosaicBayer16(cameraType, sharpness, edgeLevel, width, height, mosaic, output, bits, noShift,
                    redTable, greenTable, blueTable, colorMatrix_, bayerPlanes_);
}
