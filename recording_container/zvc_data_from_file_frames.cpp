// The file-fed recording's frames: one frame read from its file by format,
// the display and save images (from the file or the on-memory copy), the
// frame's IRIG time code, and the Bayer palette tables.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <utility>

#include "recording_container/zvc_data_from_file.h"

namespace {

// Geometric code that leaves the picture as it is.
constexpr int kGeometricNone = 26;

int BitsOf(int bits) { return bits < 8 ? 1 : bits / 8; }

}  // namespace

void CZvcDataFromFile::ApplyHeaderColorMatrix() {
    const int* m = header_.colorMatrix;
    SetColorMatrix(m[0], m[1], m[2], m[3], m[4], m[5], m[6], m[7], m[8]);
}

int CZvcDataFromFile::LoadDataFromDevice(int frame) {
    if (waveData_) return 1;
    if (aviOpen_ && fileFormat_ == CIH_FORMAT_AVI) {
        if (!ReadAviFrame(frame)) return 0;
        // AVI frames are bottom-up: the code's vertical flips change places.
        int geometric = GetGeometricModeFileView();
        if (geometric & 0x1)
            geometric = (geometric & ~0x1) | 0x4;
        else if (geometric & 0x4)
            geometric = (geometric & ~0x4) | 0x1;
        GeometricConvertion(geometric);
        return 1;
    }
    const char* name = GetFileName(frame);
    if (!name) return 0;
    const CAMERAINFOHEADER& h = header_;
    const uint32_t cameraType = ConvertCameraNameToCameraType(h.cameraType);
    const bool bayer = bayerDecode_ && h.isRawBayer && cameraType != 0;
    // Raw frames keep the size they were written with while a save of the
    // turned picture holds the header's size exchanged.
    int width = h.imageWidth, height = h.imageHeight;
    if (sizeSwappedForSave_) std::swap(width, height);
    int loaded = 0;
    switch (fileFormat_) {
        case CIH_FORMAT_RAW:
            if (bayer && bayerLut8_[0].size() >= 256) {
                ApplyHeaderColorMatrix();
                loaded = LoadRawBayerFile(name, 0, width, height,
                                          static_cast<int>(cameraType), h.chromaMode, h.edgeEnhance,
                                          h.geometric, bayerLut8_[0].data(), bayerLut8_[1].data(),
                                          bayerLut8_[2].data(), 1);
            } else {
                loaded = LoadRawFile(name, 0, width, height, BitsOf(h.colorBit), 1);
            }
            break;
        case CIH_FORMAT_RAWW:
            if (bayer && bayerLut16_[0].size() >= 1024) {
                ApplyHeaderColorMatrix();
                loaded = LoadRawwBayerFile(name, 0, width, height,
                                           static_cast<int>(cameraType), h.chromaMode, h.edgeEnhance,
                                           h.geometric, 10, h.effectiveBitSide, bayerLut16_[0].data(),
                                           bayerLut16_[1].data(), bayerLut16_[2].data(), 1);
            } else {
                const int words = h.colorBit < 16 ? 1 : h.colorBit / 16;
                loaded = LoadRawwFile(name, 0, width, height, words, 1);
            }
            break;
        case CIH_FORMAT_QTIF:
            ApplyHeaderColorMatrix();
            loaded = LoadFile(name);
            break;
        default:
            loaded = LoadFile(name);
            break;
    }
    // A frame file read while a commit replaced the recording, or after,
    // may be another recording's picture: a read error, never shown as
    // this one's.
    if (!loaded || !HeaderStillSeen()) return 0;
    const int geometric = GetGeometricModeFileView();
    if (geometric != 0 && geometric != kGeometricNone) GeometricConvertion(geometric);
    // 16-bit frames are narrowed through the recording's 16-to-8-bit offset
    // (0 takes bits 15 ... 8, 8 the low eight bits).
    if (deepFrames_ && !Convert16to8BitImage(std::clamp(Get16to8BitOffset(), 0, 8), GetClipHigherBit())) return 0;
    if (header_.imageWidth == 0) {
        header_.imageWidth = bmpInfo_.bmiHeader.biWidth;
        header_.imageHeight = bmpInfo_.bmiHeader.biHeight;
    }
    header_.colorBit = bmpInfo_.bmiHeader.biBitCount * (deepFrames_ ? 2 : 1);
    header_.isColor = header_.colorBit == 24 || header_.colorBit == 48 || header_.isRawBayer;
    return 1;
}

bool CZvcDataFromFile::HeaderStillSeen() const {
    if (!headerSeen_) return true;
    // Through the folder the load opened, following a link of the name as
    // the load did (the user may open a header by a link).
    CihFileIdentity now;
    return CihFileIdentityAt(headerSeen_->folder.Get(), headerSeen_->name.c_str(), true, &now) &&
           now == headerSeen_->identity;
}

int CZvcDataFromFile::Load16BitDataFromDevice(int frame) {
    const int result = LoadDataFromDevice(frame);
    return deepFrames_ ? result : 0;
}

void CZvcDataFromFile::UpdateTimeCode(int frame) {
    if (!irigEnabled_ || frame < 0) return;
    const size_t index = static_cast<size_t>(frame);
    if (header_.irigMode == CIH_IRIG_EVERY_FRAME) {
        // Only frames the header's data block holds have a time code.
        EveryFrameTimeCode(frame, &currentTimeCode_);
    } else if (header_.irigMode == CIH_IRIG_FILE) {
        // Frames past what the side file held have a zero time code.
        currentTimeCode_ = index < irigRecords_.size() ? irigRecords_[index] : IRIGLIB_TIMECODE{};
    }
}

int CZvcDataFromFile::ShowOrLoad(int frame) {
    if (!dataPresent_) {
        ReportError(ZVC_ERROR_NO_DATA);
        return 0;
    }
    const FRAME_PARAMS f = GetInnerFrame();
    if (frame < f.Start || frame > f.End) {
        ReportError(ZVC_ERROR_FRAME_RANGE);
        return 0;
    }
    SetInnerCurrentFrame(frame);
    auto lock = LockImage();
    const GlobalMemoryBlock* image = onMemory_ ? GetOnMemoryBlock(kOnMemoryImage, frame) : nullptr;
    const GlobalMemoryBlock* record = onMemory_ ? GetOnMemoryBlock(kOnMemoryRecord, frame) : nullptr;
    if (image && record && image->InUse() && record->InUse() &&
        record->Size() == static_cast<int>(sizeof(BitmapInfo256))) {
        // The stored copy becomes the picture shown.
        const size_t bytes = static_cast<size_t>(image->Size());
        if (imageBuffer_.size() < bytes && !ReAllocateBuffer(image->Size(), 0)) return 0;
        std::memcpy(imageBuffer_.data(), image->Pointer(), bytes);
        std::memcpy(&bmpInfo_, record->Pointer(), sizeof(BitmapInfo256));
    } else if (!LoadDataFromDevice(frame)) {
        ReportError(ZVC_ERROR_FILE_LOAD);
        return 0;
    }
    UpdateTimeCode(frame);
    return 1;
}

int CZvcDataFromFile::SetDisplayImageData(int frame) {
    const int width = bmpInfo_.bmiHeader.biWidth;
    const int height = bmpInfo_.bmiHeader.biHeight;
    if (!ShowOrLoad(frame)) return 0;
    if (bmpInfo_.bmiHeader.biWidth != width || bmpInfo_.bmiHeader.biHeight != height)
        PostToOwner(WM_ZVC_IMAGESIZE, static_cast<WPARAM>(bmpInfo_.bmiHeader.biWidth),
                    static_cast<LPARAM>(bmpInfo_.bmiHeader.biHeight));
    return 1;
}

int CZvcDataFromFile::SetSaveImageData(int frame) {
    const int mode = GetPlayMode();
    if (mode != ZVC_PLAY_STOPPED && mode != ZVC_PLAY_PAUSED) {
        ReportError(ZVC_ERROR_REFUSED);
        return 0;
    }
    return ShowOrLoad(frame);
}

int CZvcDataFromFile::SetSave16BitImageData(int frame) {
    const int result = SetSaveImageData(frame);
    return deepFrames_ ? result : 0;
}

int CZvcDataFromFile::LoadBayerLut(const char*) {
    if (!header_.isRawBayer) return 0;
    for (auto& t : bayerLut8_) t.clear();
    for (auto& t : bayerLut16_) t.clear();
    // The palette is found beside the header, by its file name only.
    const std::string name = std::filesystem::path(header_.paletteFileName).filename().string();
    if (name.empty()) return 0;
    const std::string path = (std::filesystem::path(cihFolder_) / name).string();
    int ok;
    if (header_.colorBit == 8 || header_.colorBit == 24) {
        for (auto& t : bayerLut8_) t.assign(256, 0);
        ok = Load8bitPaletteFile(path.c_str(), bayerLut8_[0].data(), bayerLut8_[1].data(),
                                 bayerLut8_[2].data());
        if (!ok)
            for (auto& t : bayerLut8_) t.clear();
    } else {
        for (auto& t : bayerLut16_) t.assign(1024, 0);
        ok = Load16bitPaletteFile(path.c_str(), bayerLut16_[0].data(), bayerLut16_[1].data(),
                                  bayerLut16_[2].data(), 10);
        if (!ok)
            for (auto& t : bayerLut16_) t.clear();
    }
    return ok ? 1 : 0;
}
