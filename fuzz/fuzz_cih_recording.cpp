// A recording opened from its header: the input is a .cih file placed in a
// folder with a few frame files and side files, and loaded as a file-fed
// recording. The first input byte sets how many of the following bytes
// become the .irg, .trv and .pal side files (short or long, whatever the
// header claims), the second byte turns the existence check on; the rest is
// the header. Every frame the load gives is read and shown. Properties: the
// load answers 0 or 1; a loaded recording has one file for each frame, no
// more files than the header's total and than the files beside it can
// back (the frame files, or the records of the side data),
// and side buffers no larger than their files; frame reads outside the
// frame model are refused. Headers of any total are loaded.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "camera_control/files/cih.h"
#include "camera_control/files/side_files.h"
#include "fuzz_support.h"
#include "platform/window_messages.h"
#include "recording_container/zvc_data_from_file.h"

namespace {

namespace fs = std::filesystem;

// Grey and colour frames of a few sizes under the names a header asks for.
void WriteFrames(const fs::path& folder) {
    static const char* const kNumbers[] = {"-00001", "000000", "000001", "000002", "000003"};
    for (const char* number : kNumbers) {
        const std::string title = std::string("rec") + number;
        std::ofstream grey(folder / (title + ".pgm"), std::ios::binary);
        grey << "P5\n6 3\n255\n" << std::string(18, '\x40');
        std::ofstream colour(folder / (title + ".ppm"), std::ios::binary);
        colour << "P6\n2 2\n255\n" << std::string(12, '\x7f');
        std::ofstream raw(folder / (title + ".raw"), std::ios::binary);
        raw << std::string(64 * 32, '\x11');
        std::ofstream raww(folder / (title + ".raww"), std::ios::binary);
        raww << std::string(2 * 64 * 32, '\x02');
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const size_t sideBytes = std::min<size_t>(static_cast<size_t>(data[0]) * 8, size - 2);
    const int verify = data[1] & 1;
    const uint8_t* side = data + 2;
    const uint8_t* cihText = side + sideBytes;
    const size_t cihSize = size - 2 - sideBytes;

    static const fs::path folder = [] {
        fs::path f = kdx::fuzz::TempFolder::Path() / "recording";
        fs::create_directories(f);
        WriteFrames(f);
        return f;
    }();
    const fs::path cih = folder / "rec.cih";
    kdx::fuzz::WriteFile(cih, cihText, cihSize);
    kdx::fuzz::WriteFile(folder / "rec.irg", side, sideBytes);
    kdx::fuzz::WriteFile(folder / "rec.trv", side, sideBytes);
    kdx::fuzz::WriteFile(folder / "rec.pal", side, sideBytes);

    CAMERAINFOHEADER probe{};
    CihFileLoad(cih.c_str(), &probe);

    auto sink = std::make_shared<kdx::RecordingMessageSink>();
    kdx::WindowBinding window(sink);
    CZvcDataFromFile recording;
    KDX_FUZZ_CHECK(recording.Init(window.Hwnd(), 0) == 1);
    recording.SetVerifyExistFile(verify);
    const int loaded = recording.LoadCihFile(cih.c_str(), 0);
    KDX_FUZZ_CHECK(loaded == 0 || loaded == 1);
    if (loaded) {
        const int files = recording.GetNumberOfFiles();
        KDX_FUZZ_CHECK(files == recording.GetInnerTotalFrame());
        KDX_FUZZ_CHECK(files <= std::max(probe.totalFrame, 0));
        // Whole records and a last partial one of what the side files hold.
        auto records = [sideBytes](size_t record) { return (sideBytes + record - 1) / record; };
        // Five numbered frames of each format, or one a side data record
        // (in the header or its side files), or for analog boards, whose
        // files are not there, the frames listed before they are read.
        const bool boards = probe.analogBoardMode != CIH_ANALOG_NONE && probe.analogBoardNum > 0;
        const uintmax_t held = std::max<uintmax_t>(
            {5, boards ? uintmax_t{65536} : 0, records(sizeof(TRVA_PARAMS)), records(sizeof(IRIGLIB_TIMECODE)),
             static_cast<uintmax_t>(std::max(probe.trvaDataLength, 0)) / kCihTrvaBytesPerFrame,
             static_cast<uintmax_t>(std::max(probe.irigDataLength, 0)) / kCihIrigBytesPerFrame});
        KDX_FUZZ_CHECK(static_cast<uintmax_t>(files) <= held);
        KDX_FUZZ_CHECK(static_cast<size_t>(recording.GetTrvaFrameCount()) <= records(sizeof(TRVA_PARAMS)));
        KDX_FUZZ_CHECK(static_cast<size_t>(recording.GetIrigFrameCount()) <= records(sizeof(IRIGLIB_TIMECODE)));
        if (recording.GetCameraInfoHeader().isRawBayer) {
            recording.bayerDecode_ = recording.LoadBayerLut(nullptr);
        }
        const int shown = std::min(files, 8);
        for (int frame = 0; frame < shown; ++frame) {
            recording.SetDisplayImageData(frame);
            recording.GetTimeCodeFromFrame(frame, 0);
        }
        KDX_FUZZ_CHECK(recording.SetDisplayImageData(files) == 0);
        KDX_FUZZ_CHECK(recording.SetDisplayImageData(-1) == 0);
    }
    recording.Exit();
    return 0;
}
