// Saving a recording: the current image to one file by its extension, and
// a frame range as a numbered image sequence with its header, in-header
// data and side files, asking before anything is overwritten and showing
// the progress dialog with Stop and Cancel.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "camera_control/files/bmp_file.h"
#include "camera_control/files/image_file_names.h"
#include "platform/staging_folder.h"
#include "platform/unique_fd.h"
#include "platform/ui_services.h"
#include "recording_container/recording_file_set.h"
#include "recording_container/zvc_data.h"

namespace fs = std::filesystem;

namespace {

// Code stored for an operation the library does not provide.
constexpr int kNotProvided = -16;

struct SaveFormat {
    const char* extension;
    bool deep;  // frames are loaded as 16-bit pictures
};

const char* PnmExtension(int bitCount) { return bitCount == 1 ? ".pbm" : bitCount == 8 ? ".pgm" : ".ppm"; }

std::string Numbered(const char* title, int n, const char* extension) {
    char number[16];
    std::snprintf(number, sizeof number, "%06d", n);
    return std::string(title) + number + extension;
}

// The question before a save removes or writes over `going` (names in
// `folder`, sorted): about the header of the title when it goes, for it
// stands for its recording; else about the AVI of the title or the first
// part of a divided one, with how many other files go with it.
std::string OverwriteQuestion(const fs::path& folder, const std::string& title,
                              const std::vector<std::string>& going) {
    const std::string header = title + ".cih";
    const auto has = [&](const std::string& name) { return std::find(going.begin(), going.end(), name) != going.end(); };
    const auto isAvi = [](const std::string& name) {
        return name.size() > 4 && name.compare(name.size() - 4, 4, ".avi") == 0;
    };
    std::string named = going.front();
    if (has(header)) {
        named = header;
    } else if (has(title + ".avi")) {
        named = title + ".avi";
    } else if (const auto part = std::find_if(going.begin(), going.end(), isAvi); part != going.end()) {
        named = *part;
    }
    const std::string path = (folder / named).string();
    const size_t others = named == header ? 0 : going.size() - 1;
    const char* const question = "\nDo you want to overwrite?";
    if (others == 0) return path + " already exists." + question;
    if (others == 1) return path + " and 1 other file already exist." + question;
    return path + " and " + std::to_string(others) + " other files already exist." + question;
}

int AskOverwrite(HWND owner, const std::string& text) {
    return MessageBox(owner, text.c_str(), "Warning !", MB_YESNO | MB_ICONEXCLAMATION);
}

// The files a save of `title` writes into its folder: the header and side
// files it is due, a raw Bayer save's palette, and the AVI, its parts or
// the `count` numbered pictures.
SaveTargets SaveTargetsOf(const std::string& title, const char* extension, int format, int firstNumber,
                          int count, bool withHeader, const CAMERAINFOHEADER& h, bool divide, bool bayer) {
    SaveTargets t;
    if (withHeader) {
        t.names.push_back(title + ".cih");
        if (h.trvaMode == CIH_TRVA_FILE) t.names.push_back(title + ".trv");
        if (h.irigMode == CIH_IRIG_FILE) t.names.push_back(title + ".irg");
    }
    if (bayer && (format == CIH_FORMAT_RAW || format == CIH_FORMAT_RAWW)) t.names.push_back(title + ".pal");
    if (format == CIH_FORMAT_AVI) {
        t.names.push_back(title + ".avi");
        t.parts = divide;
        t.frames = count;
    } else {
        t.extension = extension;
        t.firstNumber = firstNumber;
        t.pictures = count;
    }
    return t;
}

}  // namespace

int CZvcData::SaveFile(const char* path, int option1, int option2, int option3) {
    if (!path || !IsInit() || imageBuffer_.empty()) return 0;
    switch (kdx::imagefile::SaveFormatOf(path)) {
        case CIH_FORMAT_BMP: return SaveBmpFile(path);
        case CIH_FORMAT_JPEG: return SaveJpegFile(path, option2);
        case CIH_FORMAT_TIFF: return SaveTiffFile(path, option1, option2, header_.effectiveBitSide);
        case CIH_FORMAT_PNM: return SavePnmFile(path, option3);
        case CIH_FORMAT_RAWW: return SaveRawwFile(path, option1, option2, header_.effectiveBitSide);
        case CIH_FORMAT_RAW: return SaveRawFile(path);
        case CIH_FORMAT_PNG: return SavePngFile(path, option1, option2, header_.effectiveBitSide);
        case CIH_FORMAT_QTIF: {
            BYTE* tables[3] = {};
            for (size_t i = 0; i < 3; ++i)
                tables[i] = bayerLut8_[i].size() >= 256 ? bayerLut8_[i].data() : nullptr;
            return SaveQtifFile(path, tables[0], tables[1], tables[2]);
        }
        default: return 0;
    }
}

int CZvcData::SaveBmpFile(const char* path) {
    if (!path || !IsInit() || imageBuffer_.empty()) return 0;
    const std::string name = kdx::imagefile::WithOwnExtension(path, ".bmp");
    const BYTE* bits;
    const BITMAPINFO* info;
    if (!SavePicture(bits, info)) return 0;
    return WriteDibToBmp(name.c_str(), bits, info);
}

int CZvcData::GetFileNameStartNumber(int start, int step, int zeroBased) const {
    if (!displayedFrameNumberSave_) return 1;
    if (step < 1) step = 1;
    if (GetUseKeyFrame()) {
        const int d = start - GetInnerKeyFrame();
        const int q = d / step;
        if (d > 0) return q + 1;
        if (d == 0) return 1;
        return d % step ? q - 1 : q;
    }
    const int s = header_.saveStep < 1 ? 1 : header_.saveStep;
    const int d = s * start - GetInnerTriggerFrame();
    const int q = d / (s * step);
    if (d < 0) return d % (s * step) ? q - 1 : q;
    return zeroBased ? q : q + 1;
}

void CZvcData::SetCihPiezoParams(int enable, PIEZO_PARAMS p) {
    if (!enable) {
        header_.piezoEnabled = 0;
        return;
    }
    header_.piezoEnabled = 1;
    header_.piezoSlice = p.Value[0];
    header_.piezoZStroke = p.Value[1];
    header_.piezoTimePerCapture = p.Value[2];
    header_.piezoRepeat = p.Value[3];
    header_.piezoTimelapse = p.Value[4];
    header_.piezoTimelapseInterval = p.Value[5];
    header_.piezoTimelapseRepeat = p.Value[6];
    header_.piezoAdAutoSetup = p.Value[7];
    header_.piezoTriggerTimes = p.Value[9];
    header_.piezoDataDropTimes = p.Value[10];
}

void CZvcData::GetCihPiezoParams(int* enable, PIEZO_PARAMS* p) const {
    // Nothing at all is written when the header holds no piezo data.
    if (!header_.piezoEnabled) return;
    if (enable) *enable = 1;
    if (!p) return;
    p->Value[0] = header_.piezoSlice;
    p->Value[1] = header_.piezoZStroke;
    p->Value[2] = header_.piezoTimePerCapture;
    p->Value[3] = header_.piezoRepeat;
    p->Value[4] = header_.piezoTimelapse;
    p->Value[5] = header_.piezoTimelapseInterval;
    p->Value[6] = header_.piezoTimelapseRepeat;
    p->Value[7] = header_.piezoAdAutoSetup;
    p->Value[9] = header_.piezoTriggerTimes;
    p->Value[10] = header_.piezoDataDropTimes;
}

void CZvcData::ClearDivideAviStartEndFrame() {
    for (auto& part : divideAviFrames_) part = DIVIDE_AVI_SAVE_FRAME{0, 0};
}

int CZvcData::Save(const char* folder, const char* title, int start, int end, int step,
                   int format, int makeSubfolder, const char* subfolder, int noQuestion,
                   int showProgress, int zeroBased) {
    ClearFailureCause();
    if (!dataPresent_) {
        ReportError(ZVC_ERROR_NO_DATA);
        return 0;
    }
    // A step below 1 would never reach the end of the range.
    if (start < GetInnerStartFrame() || end > GetInnerEndFrame() || step < 1) {
        ReportError(ZVC_ERROR_FRAME_RANGE);
        return 0;
    }
    SaveFormat fmt{};
    const int bitCount = bmpInfo_.bmiHeader.biBitCount;
    switch (format) {
        case CIH_FORMAT_BMP: fmt = {".bmp", false}; break;
        case CIH_FORMAT_TIFF: fmt = {".tif", tiffDepth_ == 16}; break;
        case CIH_FORMAT_JPEG: fmt = {".jpg", false}; break;
        case CIH_FORMAT_RAW: fmt = {".raw", false}; break;
        case CIH_FORMAT_PNM: fmt = {PnmExtension(bitCount), false}; break;
        case CIH_FORMAT_RAWW: fmt = {".raww", true}; break;
        case CIH_FORMAT_PNG: fmt = {".png", pngDepth_ == 16}; break;
        case CIH_FORMAT_QTIF: fmt = {".qtif", false}; break;
        case CIH_FORMAT_AVI: fmt = {".avi", false}; break;
        default:
            ReportError(ZVC_ERROR_SAVE);
            return 0;
    }
    int option1 = 0, option2 = 0;
    switch (format) {
        case CIH_FORMAT_TIFF: option1 = tiffCompression_; option2 = tiffDepth_; break;
        case CIH_FORMAT_JPEG: option2 = jpegQuality_; break;
        case CIH_FORMAT_PNM: option1 = pnmAscii_; break;
        case CIH_FORMAT_RAWW: option1 = header_.effectiveBitDepth; option2 = rawwEffectiveBitSide_; break;
        case CIH_FORMAT_PNG: option1 = pngCompression_; option2 = pngDepth_; break;
        default: break;
    }
    if (end - start < 1) showProgress = 0;
    if (!folder || !title) return 0;
    const bool withHeader = saveOutputCih_ != 0;
    const int count = start <= end ? (end - start) / step + 1 : 0;
    const int firstNumber = format != CIH_FORMAT_AVI && displayedFrameNumberSave_
                                ? GetFileNameStartNumber(start, step, zeroBased)
                                : 1;
    const auto targetsOf = [&] {
        SaveTargets t = SaveTargetsOf(title, fmt.extension, format, firstNumber, count, withHeader, header_,
                                      aviDivide_ != 0, bayerSave_ != 0);
        if (t.parts) DescribeAviParts(t);
        return t;
    };
    // A title names files of the destination folder alone, never the
    // system's own staging names there, and every name it gives a file
    // fits the file system: refused before anything is made.
    if (!kdx::UsableSetName(title) || !SaveNamesFit(title, targetsOf())) {
        ReportError(ZVC_ERROR_SAVE);
        return 0;
    }

    // The destination folder, made with every folder above it. A folder
    // that cannot be made fails the save without an error code; why is
    // kept where it is one the user can act on.
    std::error_code ec;
    fs::path destination(folder);
    fs::create_directories(destination, ec);
    const std::error_code made = ec;
    if (!fs::is_directory(destination, ec)) {
        KeepFailureCause(FileErrorCause(made.value()));
        return 0;
    }
    if (makeSubfolder) {
        destination /= subfolder ? subfolder : title;
        fs::create_directory(destination, ec);
        if (ec && ec != std::errc::permission_denied) {
            KeepFailureCause(FileErrorCause(ec.value()));
            return 0;
        }
    }

    if (withHeader) {
        if (header_.irigMode == CIH_IRIG_EVERY_FRAME) CihAllocateIRIGBuffer(&header_, count * kCihIrigBytesPerFrame);
        if (header_.trvaMode == CIH_TRVA_ON_CIH) CihAllocateTRVABuffer(&header_, count * kCihTrvaBytesPerFrame);
    }
    auto freeHeaderData = [&] {
        if (!withHeader) return;
        CihDeleteIRIGBuffer(&header_);
        CihDeleteTRVABuffer(&header_);
    };
    const bool caption = textEmbedding_ && format != CIH_FORMAT_RAW && format != CIH_FORMAT_RAWW;
    auto closeDialogs = [&] {
        if (showProgress) ShowProgressDlg(0, 1, "");
        if (caption) FreeTextEmbeddingBuffer();
    };

    // The question is asked once, before anything is written, whenever the
    // save would remove or write over a file, and names what would go.
    if (!noQuestion) {
        // A portable anymap's kind, and so its names, follow the picture:
        // the first frame is loaded before the names are worked out.
        if (format == CIH_FORMAT_PNM && count > 0) {
            if (!SetSaveImageData(start)) {
                ReportError(errorCode_.load());
                freeHeaderData();
                return 0;
            }
            fmt.extension = PnmExtension(bmpInfo_.bmiHeader.biBitCount);
        }
        errno = 0;
        const kdx::UniqueFd folderHandle = kdx::OpenFolder(destination);
        const std::optional<std::vector<std::string>> going = FilesASaveReplaces(folderHandle.Get(), title, targetsOf());
        // A folder that cannot be listed whole cannot be asked about.
        if (!going) {
            ReportSaveError(errno);
            closeDialogs();
            freeHeaderData();
            return 0;
        }
        if (!going->empty() &&
            AskOverwrite(GetOwnerHwnd(), OverwriteQuestion(destination, title, *going)) != IDYES) {
            closeDialogs();
            freeHeaderData();
            return 2;
        }
    }

    // Raw Bayer pictures are saved as 8-bit mosaics without look-up tables.
    const BITMAPINFOHEADER keptInfo = bmpInfo_.bmiHeader;
    const int keptUseLut = useLut_;
    if (bayerSave_) {
        useLut_ = 0;
        BITMAPINFOHEADER& h = bmpInfo_.bmiHeader;
        h.biBitCount = 8;
        h.biClrUsed = 256;
        h.biSizeImage = static_cast<DWORD>(((h.biWidth + 3) & ~3) * h.biHeight);
    }
    header_.adjustTriggerPoint = GetUseKeyFrame() == 1 ? 1 : 0;
    auto restore = [&] {
        if (!bayerSave_) return;
        bmpInfo_.bmiHeader = keptInfo;
        useLut_ = keptUseLut;
        SetDisplayImageData(end);
        GetWindowsImage(nullptr, nullptr);
    };
    auto fail = [&] {
        closeDialogs();
        restore();
        freeHeaderData();
        return 0;
    };

    if (format == CIH_FORMAT_AVI) {
        const fs::path path = destination / (std::string(title) + ".avi");
        header_.saveFileNamesDisplayed = 0;
        int saved = 0;
        if (aviDivide_)
            saved = SaveAviFile(title, path.c_str(), start, end, step, showProgress);
        else
            saved = SaveOpenDMLAviFile(title, path.c_str(), start, end, step, showProgress);
        closeDialogs();
        restore();
        freeHeaderData();
        return saved;
    }

    // The frames, side files and header are written into a staging folder
    // and moved into place together at the end: a failed, cancelled or
    // killed save leaves an earlier recording of the title whole.
    const SaveSideNames keptNames = KeepSideFileNames();
    kdx::StagingFolder staging;
    if (!OpenSaveStaging(staging, destination, title)) return fail();
    if (showProgress) ShowProgressDlg(1, end - start, "File Writing");
    int n = firstNumber;
    header_.saveFileNamesDisplayed = displayedFrameNumberSave_ != 0;
    if (caption) AllocTextEmbeddingBuffer(fmt.deep ? 1 : 0, 0, 0);

    int result = 1;
    int index = 0;
    for (int f = start; f <= end; f += step, ++n, ++index) {
        frameBeingSaved_ = f;
        if (n == 0) n = 1;  // numbers run ..., -2, -1, 1, 2, ...
        if (!(fmt.deep ? SetSave16BitImageData(f) : SetSaveImageData(f))) {
            ReportError(errorCode_.load());
            return fail();
        }
        // A portable anymap's kind follows the picture loaded, as its
        // saver and the header's colour bits do.
        if (format == CIH_FORMAT_PNM) fmt.extension = PnmExtension(bmpInfo_.bmiHeader.biBitCount);
        const fs::path name = staging.Path() / Numbered(title, n, fmt.extension);
        if (withHeader) StoreFrameHeaderData(index);
        errno = 0;
        if (!SaveFile(name.c_str(), option1, option2, option1)) {
            ReportSaveError(errno);
            return fail();
        }
        if (showProgress) {
            const int click = ClickCheckProgressDlg();
            if (click == 1) {
                // Cancel: the frames written go with the staging folder.
                closeDialogs();
                staging.Discard();
                restore();
                freeHeaderData();
                return 2;
            }
            if (click == 2) {
                end = f;
                result = 3;
                break;
            }
            UpdateProgressDlg(f - start);
        }
        // The last frame that fits in an int ends the range.
        if (f > end - step) break;
    }
    closeDialogs();

    const std::string headerName = std::string(title) + ".cih";
    if (withHeader) {
        const int saved = start <= end ? (end - start) / step + 1 : 0;
        errno = 0;
        if (!WriteSaveSideFiles(staging.Path().string(), title, start, step, saved)) {
            ReportSaveError(errno);
            return fail();
        }
        if (header_.irigMode == CIH_IRIG_EVERY_FRAME) header_.irigDataLength = saved * kCihIrigBytesPerFrame;
        if (header_.trvaMode == CIH_TRVA_ON_CIH) header_.trvaDataLength = saved * kCihTrvaBytesPerFrame;
        SetSavePaletteFields(format, title);
        errno = 0;
        if (!SaveCihFile((staging.Path() / headerName).c_str(), start, end, step, format, zeroBased)) {
            ReportSaveError(errno);
            return fail();
        }
    }
    // A raw Bayer save's palette joins the set.
    const std::string pictureName = std::string(title) + fmt.extension;
    errno = 0;
    if (bayerSave_ && !WriteSavePalette((staging.Path() / pictureName).c_str(), format)) {
        ReportSaveError(errno);
        return fail();
    }
    // The whole set replaces every file of the earlier recording of the
    // title, the header last, once every file it names is there.
    if (!CommitSaveSet(staging, title, keptNames)) return fail();
    restore();
    if (bayerSave_) paletteFileName_ = (destination / pictureName).string();
    freeHeaderData();
    return result;
}
