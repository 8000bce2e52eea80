// AVI files: the RIFF reader's parse and index walk, frame reads and the
// uncompressed decoder, then the file opened as a recording. Properties:
// every indexed frame lies within the file and there are no more of them
// than the file has room for index entries; a frame read gives at most the
// file's bytes; a decoder's pictures are exactly its stated size; a
// recording that opens has frames whose pictures are read whole (a picture
// larger than its buffer shows under the address checks).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "fuzz_support.h"
#include "platform/window_messages.h"
#include "recording_container/avi_frame_coder.h"
#include "recording_container/avi_riff_reader.h"
#include "recording_container/zvc_data_from_file.h"

namespace {

// Frames read of each input, so that one input stays quick.
constexpr uint32_t kFramesRead = 16;

void CheckReader(const char* path) {
    zvc::avi::AviRiffReader reader;
    if (!reader.Open(path)) return;
    const uint64_t fileSize = reader.FileSize();
    KDX_FUZZ_CHECK(reader.Format().size() >= zvc::avi::kBitmapHeaderSize);
    KDX_FUZZ_CHECK(reader.Format().size() <= zvc::avi::AviRiffReader::kMaxFormatBytes);
    KDX_FUZZ_CHECK(reader.FrameCount() <= fileSize / 8);
    for (const auto& e : reader.Frames()) KDX_FUZZ_CHECK(e.pos <= fileSize && e.size <= fileSize - e.pos);

    auto decoder = zvc::avi::MakeAviDecoder(reader.StreamHeader().fccHandler, reader.Format());
    std::vector<uint8_t> chunk, picture;
    for (uint32_t i = 0; i < std::min(reader.FrameCount(), kFramesRead); ++i) {
        if (!reader.ReadFrame(i, chunk)) continue;
        KDX_FUZZ_CHECK(chunk.size() <= fileSize);
        if (!decoder) continue;
        const BITMAPINFOHEADER& out = decoder->Output();
        KDX_FUZZ_CHECK(out.biBitCount == 8 || out.biBitCount == 24);
        KDX_FUZZ_CHECK(out.biSizeImage == DibStride(static_cast<uint32_t>(out.biWidth), out.biBitCount) *
                                              static_cast<uint64_t>(out.biHeight));
        KDX_FUZZ_CHECK(decoder->OutputColours().size() <= 256);
        if (decoder->Decode(chunk.data(), chunk.size(), picture)) KDX_FUZZ_CHECK(picture.size() == out.biSizeImage);
    }
}

void CheckRecording(const char* path) {
    auto sink = std::make_shared<kdx::RecordingMessageSink>();
    kdx::WindowBinding window(sink);
    CZvcDataFromFile recording;
    KDX_FUZZ_CHECK(recording.Init(window.Hwnd(), 0) == 1);
    const int loaded = recording.LoadAviFile(path, 0);
    KDX_FUZZ_CHECK(loaded == 0 || loaded == 1);
    if (loaded) {
        const int frames = recording.GetInnerTotalFrame();
        KDX_FUZZ_CHECK(frames >= 1);
        for (int i = 0; i < std::min<int>(frames, kFramesRead); ++i) {
            if (!recording.SetDisplayImageData(i)) continue;
            const BYTE* picture = recording.GetWindowsImage(nullptr, nullptr);
            KDX_FUZZ_CHECK(picture != nullptr);
            volatile unsigned sum = 0;
            const DWORD bytes = recording.GetBmpInfo()->bmiHeader.biSizeImage;
            for (DWORD k = 0; k < bytes; ++k) sum = sum + picture[k];
        }
    }
    recording.Exit();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kdx::fuzz::TempFile file(data, size, ".avi");
    CheckReader(file.Path());
    CheckRecording(file.Path());
    return 0;
}
