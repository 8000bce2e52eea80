// Exports that forward to the current image object. An empty current slot
// answers kNoImage (0; 0.0 for the gamma), and the void exports do nothing.
#include <cstring>

#include "vb_interface/forwarding.h"
#include "vb_interface/zvc4vb.h"

using kdx::vb::AllGiven;
using kdx::vb::kNoImage;
using kdx::vb::OnImage;

// Turns flat calls into member calls on one CImageData object, looked up afresh on each call.
// ImageData must first have filled a slot, and SetImageNumber moves the selection; nothing here
// creates or selects an object. Since the selection is shared by the process, a sequence such as
// InitImageData, SetBmpInfo and a load reaches one image only if no other caller changes the
// selection in between. Pointers that this code itself reads through or binds to references are
// tested before the object is called.
int KDX_VB_CALL InitImageData(int bytes) {
    return OnImage([&](CImageData& i) { return i.Init(bytes); });
}

// The object stays in its slot and stays selected. Reallocation then answers 0, as the buffer test
// shows.
int KDX_VB_CALL ExitImageData() {
    return OnImage([](CImageData& i) { return i.Exit(); });
}

int KDX_VB_CALL SetBmpInfo(BITMAPINFO* info) {
    // The copy below reads through info before any image object is involved, so a null has to be
    // turned away here.
    if (!AllGiven(info)) return kNoImage;
    // The caller's header is the 44-byte record of this interface: the
    // header and one palette entry. The library reads a whole 256-entry
    // palette from a description, so it gets a full copy whose first entry
    // is the caller's and whose others are the grey ramp the library would
    // make.
    BitmapInfo256 full{};
    // The size is that of the caller's record, 40 header bytes plus one 4-byte entry. Using sizeof
    // full would read past its end.
    std::memcpy(&full, info, sizeof(BITMAPINFO));
    // Starting at 1 keeps the caller's entry 0. Entry 128, for example, becomes {128, 128, 128,
    // 0}, whatever palette the caller holds beyond its first entry.
    for (int i = 1; i < 256; ++i) {
        const BYTE level = static_cast<BYTE>(i);
        full.bmiColors[i] = RGBQUAD{level, level, level, 0};
    }
    return OnImage([&](CImageData& i) {
        return i.SetBmpInfo(reinterpret_cast<const BITMAPINFO*>(&full));
    });
}

void KDX_VB_CALL GetImageSize(int* width, int* height) {
    CImageData* image = kdx::vb::CurrentImage();
    // The member takes references, so both pointers must be present before they are dereferenced.
    // If either is missing, neither value is written.
    if (image != nullptr && AllGiven(width, height)) image->GetImageSize(*width, *height);
}

int KDX_VB_CALL ReAllocateBuffer(int bytes, int force) {
    // The caller gets only success or failure, not the buffer's address: a size of -5 gives a null
    // pointer and so 0.
    return OnImage([&](CImageData& i) { return i.ReAllocateBuffer(bytes, force) != nullptr ? 1 : 0; });
}

int KDX_VB_CALL ReAllocate16BitBuffer(int bytes, int force) {
    return OnImage(
        [&](CImageData& i) { return i.ReAllocate16BitBuffer(bytes, force) != nullptr ? 1 : 0; });
}

int KDX_VB_CALL Is16BitImage() {
    return OnImage([](CImageData& i) { return i.Is16BitImage(); });
}

// ---- Look-up tables ----------------------------------------------------------------

void KDX_VB_CALL SetUseLut(int use) {
    CImageData* image = kdx::vb::CurrentImage();
    if (image != nullptr) image->SetUseLut(use);
}

int KDX_VB_CALL GetUseLut() {
    return OnImage([](CImageData& i) { return i.GetUseLut(); });
}

void KDX_VB_CALL InitLut() {
    CImageData* image = kdx::vb::CurrentImage();
    if (image != nullptr) image->InitLut();
}

int KDX_VB_CALL SetLut(int* table, int channel) {
    // A null table gives the same 0 as an empty slot.
    if (!AllGiven(table)) return kNoImage;
    return OnImage([&](CImageData& i) { return i.SetLut(table, channel); });
}

// Channels 0, 1 and 2 stand for R, G and B. The null test and the empty slot are left to SetLut.
int KDX_VB_CALL SetLutR(int* table) { return SetLut(table, 0); }
int KDX_VB_CALL SetLutG(int* table) { return SetLut(table, 1); }
int KDX_VB_CALL SetLutB(int* table) { return SetLut(table, 2); }

int KDX_VB_CALL GetLut(int* table, int channel) {
    if (!AllGiven(table)) return kNoImage;
    return OnImage([&](CImageData& i) { return i.GetLut(table, channel); });
}

int KDX_VB_CALL GetLutR(int* table) {
    // Unlike the setters, this calls the image's own per-channel member instead of going through
    // GetLut, so it needs its own null test.
    if (!AllGiven(table)) return kNoImage;
    return OnImage([&](CImageData& i) { return i.GetLutR(table); });
}

int KDX_VB_CALL GetLutG(int* table) {
    if (!AllGiven(table)) return kNoImage;
    return OnImage([&](CImageData& i) { return i.GetLutG(table); });
}

int KDX_VB_CALL GetLutB(int* table) {
    if (!AllGiven(table)) return kNoImage;
    return OnImage([&](CImageData& i) { return i.GetLutB(table); });
}

int KDX_VB_CALL SetLutGamma(double gamma, int channel) {
    return OnImage([&](CImageData& i) { return i.SetLutGamma(gamma, channel); });
}

double KDX_VB_CALL GetLutGamma(int channel) {
    CImageData* image = kdx::vb::CurrentImage();
    // The result is a double, so the empty slot is handled here rather than through the int
    // kNoImage.
    return image != nullptr ? image->GetLutGamma(channel) : 0.0;
}

int KDX_VB_CALL SetLutContrast(int value, int channel) {
    return OnImage([&](CImageData& i) { return i.SetLutContrast(value, channel); });
}

int KDX_VB_CALL GetLutContrast(int channel) {
    // A 0 can also mean an empty slot; GetImageNumber answers -1 in that case and tells the two
    // apart.
    return OnImage([&](CImageData& i) { return i.GetLutContrast(channel); });
}

int KDX_VB_CALL SetLutBrightness(int value, int channel) {
    return OnImage([&](CImageData& i) { return i.SetLutBrightness(value, channel); });
}

int KDX_VB_CALL GetLutBrightness(int channel) {
    return OnImage([&](CImageData& i) { return i.GetLutBrightness(channel); });
}

// ---- Image files ------------------------------------------------------------------------

int KDX_VB_CALL LoadFile(const char* name) {
    return OnImage([&](CImageData& i) { return i.LoadFile(name); });
}

int KDX_VB_CALL LoadRawFile(const char* name, int headerBytes, int width, int height,
                            int bytesPerPixel, int interleaved) {
    // With no header, a 5 x 3 picture at 1 byte per pixel takes a 15-byte file.
    return OnImage([&](CImageData& i) {
        return i.LoadRawFile(name, headerBytes, width, height, bytesPerPixel, interleaved);
    });
}

int KDX_VB_CALL LoadRawwFile(const char* name, int headerBytes, int width, int height,
                             int samplesPerPixel, int interleaved) {
    // Sizes count 16-bit samples here: 7 x 2 at 1 sample per pixel is 14 samples, or 28 bytes.
    // After such a load Is16BitImage answers 1.
    return OnImage([&](CImageData& i) {
        return i.LoadRawwFile(name, headerBytes, width, height, samplesPerPixel, interleaved);
    });
}

int KDX_VB_CALL SaveFile(const char* name, int a, int b, int c) {
    return OnImage([&](CImageData& i) { return i.SaveFile(name, a, b, c); });
}

int KDX_VB_CALL SaveBmpFile(const char* name) {
    return OnImage([&](CImageData& i) { return i.SaveBmpFile(name); });
}

int KDX_VB_CALL SaveQtifFile(const char* name) {
    return OnImage([&](CImageData& i) { return i.SaveQtifFile(name); });
}

int KDX_VB_CALL SaveJpegFile(const char* name, int quality) {
    return OnImage([&](CImageData& i) { return i.SaveJpegFile(name, quality); });
}

int KDX_VB_CALL SavePngFile(const char* name, int a, int b) {
    return OnImage([&](CImageData& i) { return i.SavePngFile(name, a, b); });
}

int KDX_VB_CALL SavePnmFile(const char* name, int text) {
    return OnImage([&](CImageData& i) { return i.SavePnmFile(name, text); });
}

int KDX_VB_CALL SaveRawFile(const char* name) {
    return OnImage([&](CImageData& i) { return i.SaveRawFile(name); });
}

int KDX_VB_CALL SaveRawwFile(const char* name, int bits, int shiftDown, unsigned short* source) {
    // The source pointer goes on as given, null included, so its meaning is settled by the image
    // object.
    return OnImage([&](CImageData& i) { return i.SaveRawwFile(name, bits, shiftDown, source); });
}

int KDX_VB_CALL SaveTiffFile(const char* name, int compress) {
    return OnImage([&](CImageData& i) { return i.SaveTiffFile(name, compress); });
}

int KDX_VB_CALL SaveTiffFileEx(const char* name, int compress, int bitsPerSample) {
    // This calls a separate member, not SaveTiffFile, so a change to one export does not reach the
    // other.
    return OnImage([&](CImageData& i) { return i.SaveTiffFileEx(name, compress, bitsPerSample); });
}
