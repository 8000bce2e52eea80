// The board's samples of the current camera partition as a CSV sheet or an
// ISO-type channel file set, with the header from the camera.
#include <algorithm>

#include "recording_container/zvc_data_from_camera.h"
#include "viewer/analog/analog_board.h"
#include "viewer/analog/wave_export.h"

// The samples and header of an export: null without camera or samples.
struct CKDXAnalogBoard::ExportInputs {
    // Refers to the partition's buffer without copying it, so it is good only until that buffer is
    // refilled or freed.
    WaveExportSamples samples;
    TrvaExportSource header;
};

// Reads the samples before looking at the partition, so that record, buffer and count all belong
// to the recording just read.
bool CKDXAnalogBoard::PrepareExport(int first, int last, ExportInputs& in) {
    CZvcDataFromCamera* camera = GetCurrentCamera();
    if (!camera) return false;
    const float* data = nullptr;
    int held = 0;
    if (!ReadSamplingData(&data, &held)) return false;
    const AnalogPartitionData* p = Partition(GetCurrentPartition());
    if (!p) return false;
    in.samples.record = p->record;
    in.samples.data = &p->buffer;
    in.samples.held = p->sampleCount;
    in.header = camera->ExportSource(first, last);
    const CAMERA_PARAMS_EX x = camera->GetCameraParamsEx();
    // The number 0 stands in when the camera reports that it has no id.
    in.header.cameraId = x.HaveCameraId ? x.CameraId : 0;
    return true;
}

BOOL CKDXAnalogBoard::ExportCsv(const std::string& path, int first, int last, const int* channels, int channelCount,
                                int sheetType) {
    // Lives until the function returns, so it outlasts the writer's use of scaling_ on every path.
    const OneExportScaling once(scaling_);
    std::vector<int> list;
    ExportInputs in;
    // The channel list is checked first; a bad one ends the export before the board is read.
    if (!ExportChannelList(channels, channelCount, list) || !PrepareExport(first, last, in)) return FALSE;
    return WriteWaveCsv(path, first, last, list, sheetType, in.header, in.samples, scaling_) ? TRUE : FALSE;
}

BOOL CKDXAnalogBoard::ExportIsoSet(const std::string& path, int first, int last, const int* channels,
                                   int channelCount) {
    const OneExportScaling once(scaling_);
    std::vector<int> list;
    ExportInputs in;
    if (!ExportChannelList(channels, channelCount, list) || !PrepareExport(first, last, in)) return FALSE;
    const int spf = WaveSamplesPerFrame(in.samples.record.rate, in.header.recordRate);
    // Seconds between samples: 1000 frames a second with 10 samples per frame gives 1 / 10000 =
    // 0.0001. A record rate of 0 gives 0.0 instead of a division by zero.
    const double interval = in.header.recordRate > 0 ? 1.0 / (static_cast<double>(in.header.recordRate) * spf) : 0.0;
    return WriteWaveIsoSet(path, first, last, list, in.header, in.samples, scaling_, interval) ? TRUE : FALSE;
}
