/*
 * Keeps one record per camera and ties it to the caller's flag arrays. Setup must come first: it
 * takes the array size from *result and reads the partition counts and ranges. After that, flags
 * are changed in place, and Ok writes the highest chosen partition back into the same *result. The
 * caller's arrays and result therefore have to stay alive as long as this object is used.
 */
#include "viewer/camera/download_partition_logic.h"

#include <algorithm>
#include <cstdio>

#include "recording_container/zvc_data_from_camera.h"
#include "viewer/camera/partition_count.h"

namespace kdx::viewer {

// Display numbers skip 0, so a range that crosses it has one frame fewer: -10 to 20 gives 30,
// while 1 to 20 gives 20. The wider type keeps the subtraction from overflowing.
int PartitionTotalFrames(int start, int end) {
    const long long s = start;
    const long long e = end;
    return static_cast<int>(s < 0 && 0 < e ? e - s : e - s + 1);
}

void DownloadPartitionLogic::Setup(DownloadPartitionSource& source, int cameraNo, int* result, int** flags) {
    cameras_.clear();
    result_ = result;
    allCameras_ = source.ShowsAllCameras();
    // Each flag array holds *result partitions; never more than a camera
    // can have.
    const int arraySize = result ? std::clamp(*result, 0, kMaxPartitions) : 0;
    std::vector<int> numbers;
    if (allCameras_) {
        for (int n = 1; n <= std::min(source.CameraCount(), kMaxCameras); ++n) numbers.push_back(n);
    } else {
        numbers.push_back(cameraNo);
    }
    for (size_t i = 0; i < numbers.size(); ++i) {
        DownloadPartitionCamera c;
        c.number = numbers[i];
        c.recording = source.GetCamera(c.number);
        c.flags = flags ? flags[i] : nullptr;
        // Without a recording or a flag array the camera keeps 0 partitions, and the loops over
        // partitions then pass it by; Ok relies on this when it reads flags without a null test.
        if (c.recording && c.flags) {
            const CAMERA_PARAMS_EX x = c.recording->GetCameraParamsEx();
            c.partitions = x.HavePartition ? std::clamp(PartitionCountOf(x), 0, arraySize) : 0;
        }
        // Preset to unknown, so a range the read leaves alone still counts as unknown.
        c.starts.assign(c.partitions, 0);
        c.ends.assign(c.partitions, kPartitionRangeUnknown);
        ReadRanges(c);
        cameras_.push_back(std::move(c));
    }
}

void DownloadPartitionLogic::ReadRanges(DownloadPartitionCamera& camera) {
    if (camera.recording && camera.partitions > 0)
        camera.recording->GetPartitionDisplayFrame(camera.starts.data(), camera.ends.data(), camera.partitions);
}

std::string DownloadPartitionLogic::CameraText(int number) {
    char text[16];
    std::snprintf(text, sizeof text, "Cam%03d", number);
    return text;
}

std::string DownloadPartitionLogic::PartitionText(int partition) {
    char text[16];
    std::snprintf(text, sizeof text, "%3d", partition);
    return text;
}

DownloadPartitionCamera* DownloadPartitionLogic::CameraOfText(const std::string& text) {
    if (cameras_.empty()) return nullptr;
    // The single camera can have a number above 1, which would not fit the index check below.
    if (!allCameras_) return &cameras_.front();
    if (text.size() < 3) return nullptr;
    // Builds the number digit by digit: "Cam012" gives 0, 1, 12 and so cameras_[11].
    int number = 0;
    for (char ch : text.substr(text.size() - 3)) {
        if (ch < '0' || ch > '9') return nullptr;
        number = number * 10 + (ch - '0');
    }
    // The number indexes the caller's flag arrays: only the cameras there are.
    if (number < 1 || number > static_cast<int>(cameras_.size())) return nullptr;
    return &cameras_[static_cast<size_t>(number - 1)];
}

bool DownloadPartitionLogic::SetFlag(DownloadPartitionCamera& camera, int partition, int value) {
    if (!camera.flags || partition < 1 || partition > camera.partitions) return false;
    camera.flags[partition - 1] = value;
    return true;
}

void DownloadPartitionLogic::SetAllFlags(int value) {
    for (DownloadPartitionCamera& c : cameras_) {
        for (int p = 1; p <= c.partitions; ++p) SetFlag(c, p, value);
    }
}

bool DownloadPartitionLogic::UpdateRange(DownloadPartitionCamera& camera, int partition) {
    if (!camera.recording || partition < 1 || partition > camera.partitions) return false;
    // A range already known, perhaps through an earlier partition's update, costs no further
    // camera call.
    if (camera.ends[partition - 1] == kPartitionRangeUnknown) {
        camera.recording->UpdatePartitionInnerFrame(partition);
        ReadRanges(camera);
    }
    return camera.ends[partition - 1] != kPartitionRangeUnknown;
}

// Flags 0, 1, 0, 1 give 4; no chosen partition gives 1.
int DownloadPartitionLogic::Ok() {
    int highest = 1;
    for (const DownloadPartitionCamera& c : cameras_) {
        for (int p = 1; p <= c.partitions; ++p) {
            if (c.flags[p - 1] == 1) highest = std::max(highest, p);
        }
    }
    if (result_) *result_ = highest;
    return highest;
}

}  // namespace kdx::viewer
