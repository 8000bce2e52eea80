// The peer tools of the AVI tests: ffprobe describing a file's video
// stream and ffmpeg decoding its frames, run as child programs.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace zvctest {

// Output of a shell command; `status` gets its exit status.
inline std::string RunCommand(const std::string& command, int* status = nullptr) {
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return out;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    const int rc = ::pclose(pipe);
    if (status) *status = rc;
    return out;
}

// ffprobe's lines "codec_name=…", "width=…", "height=…", "pix_fmt=…",
// "r_frame_rate=…" and "nb_read_frames=…" of the first video stream,
// the frames counted by decoding.
inline std::string ProbeVideo(const std::string& path) {
    return RunCommand("ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                      "stream=codec_name,width,height,pix_fmt,r_frame_rate,nb_read_frames -of default=nw=1 '" +
                      path + "' 2>&1");
}

// Every frame decoded by ffmpeg as `pixFmt` raw pictures, top row first.
inline std::vector<unsigned char> DecodeFrames(const std::string& path, const std::string& pixFmt) {
    const std::string out =
        RunCommand("ffmpeg -v error -i '" + path + "' -fps_mode passthrough -f rawvideo -pix_fmt " + pixFmt + " - 2>/dev/null");
    return std::vector<unsigned char>(out.begin(), out.end());
}

}  // namespace zvctest
