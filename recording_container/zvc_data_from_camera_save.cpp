// The camera recording's save: the side data of the saved range come from
// the camera first, the header takes the camera's current settings, QTIF
// saves get the camera's look-up tables, and a raw Bayer save writes its
// palette file into the saved set.
#include "recording_container/zvc_data_from_camera.h"

namespace {

// Sampling every fourth of these entries gives the 256 values an 8-bit table needs.
constexpr int kCameraTableEntries = 1024;
constexpr uint32_t kGetCameraTable = 47;  // ExtraCommand: one channel's table

}  // namespace

// Fills the channels in order, each vector sized and zeroed before the camera gets its raw
// address, since the command is handed no length. The first failing channel ends the read with
// false; channels before it stay filled, so callers must go by the result and not by the contents.
bool CZvcDataFromCamera::ReadCameraTables(std::array<std::vector<uint16_t>, 3>& tables) {
    if (!camera_) return false;
    for (size_t channel = 0; channel < 3; ++channel) {
        tables[channel].assign(kCameraTableEntries, 0);
        const int status = WithCamera([&](CCameraControl& c) {
            return c.ExtraCommand(kGetCameraTable, 0, channel, reinterpret_cast<uintptr_t>(tables[channel].data()));
        });
        if (status != ZVC_SUCCESS) return false;
    }
    return true;
}

int CZvcDataFromCamera::Save(const char* folder, const char* title, int start, int end, int step,
                             int format, int makeSubfolder, const char* subfolder, int noQuestion,
                             int showProgress, int zeroBased) {
    // Runs before the base save so that the records of the range are in the buffers by then. Its
    // result is not looked at: the save goes on after a stopped or cancelled download.
    if (header_.trvaMode == CIH_TRVA_FILE || header_.irigMode == CIH_IRIG_FILE)
        DownloadTrvaIrigData(start, end);

    if (camera_) {
        CAMERA_PARAMS p{};
        CAMERA_PARAMS_EX x{};
        CopyCameraRecords(p, x);
        header_.chromaMode = x.HaveChromaMode ? x.ChromaMode : 0;
        header_.recordRate = p.RecordRate;
        header_.shutterSpeed = p.ShutterSpeed;
        // Width sits in the upper 16 bits and height in the lower: 0x04000300 gives 1024 by 768.
        // The unsigned cast keeps the shift from spreading a sign bit.
        header_.imageWidth = static_cast<int32_t>(static_cast<uint32_t>(p.Resolution) >> 16);
        header_.imageHeight = static_cast<int32_t>(static_cast<uint32_t>(p.Resolution) & 0xFFFF);
        header_.shutterType2Usec = x.HaveShutterSpeedType2 ? x.ShutterSpeedType2 : -1;
        // Edge level, geometry and auto exposure keep the header's earlier value when the camera
        // has none, whereas chroma mode falls back to 0 and shutter type 2 and the colour matrix
        // to -1.
        if (x.HaveEdgeLevel) header_.edgeEnhance = x.EdgeLevel;
        if (x.HaveGeometricConvert) header_.geometric = x.GeometricConvert;
        for (int i = 0; i < 9; ++i) header_.colorMatrix[i] = x.HaveColorMatrix ? x.ColorMatrix[i] : -1;
        if (x.HaveAutoExposure) header_.autoExposure = x.AutoExposure;

        if (format == CIH_FORMAT_QTIF) {
            // The 256-entry tables take the high byte of every fourth entry.
            std::array<std::vector<uint16_t>, 3> tables;
            const bool read = ReadCameraTables(tables);
            for (size_t c = 0; c < 3; ++c) {
                // Cleared even when the read failed, so tables from an earlier save cannot pass
                // for the present ones.
                bayerLut8_[c].clear();
                if (!read) continue;
                bayerLut8_[c].resize(256);
                for (size_t i = 0; i < 256; ++i)
                    bayerLut8_[c][i] = static_cast<BYTE>(tables[c][4 * i] >> 8);
            }
            cameraParams_ = p;
            cameraParamsEx_ = x;
        }
    }

    paletteFileName_.clear();
    const int result = CZvcData::Save(folder, title, start, end, step, format, makeSubfolder,
                                      subfolder, noQuestion, showProgress, zeroBased);

    if (crossCursorBurnIn_) SetDisplayImageData(end);
    return result;
}

// Answers 1 when the save needs no palette, 0 when the camera's tables cannot be read, and
// otherwise the file writer's own result.
int CZvcDataFromCamera::WriteSavePalette(const char* path, int format) {
    if (!header_.isRawBayer || (format != CIH_FORMAT_RAW && format != CIH_FORMAT_RAWW)) return 1;
    std::array<std::vector<uint16_t>, 3> tables;
    if (!ReadCameraTables(tables)) return 0;
    if (format == CIH_FORMAT_RAW) {
        std::array<std::array<BYTE, 256>, 3> high{};
        for (size_t c = 0; c < 3; ++c)
            for (size_t i = 0; i < 256; ++i) high[c][i] = static_cast<BYTE>(tables[c][4 * i] >> 8);
        return Save8bitPaletteFile(path, high[0].data(), high[1].data(), high[2].data());
    }
    // 10-bit entries: the tables' 16-bit values moved down by 6.
    for (auto& table : tables)
        for (uint16_t& v : table) v = static_cast<uint16_t>(v >> 6);
    return Save16bitPaletteFile(path, tables[0].data(), tables[1].data(), tables[2].data(), 10);
}
