#include "modules/camera_logic/pixel_unpack.h"

#include <algorithm>

size_t UnpackPixels10(std::span<const uint8_t> stream, size_t count, std::span<uint16_t> dst) {
    const size_t wanted = (count + 3) / 4;
    const size_t groups = std::min({wanted, dst.size() / 4, stream.size() / 5});
    const uint8_t* in = stream.data();
    uint16_t* out = dst.data();
    for (size_t g = 0; g < groups; ++g, in += 5, out += 4) {
        const uint32_t r0 = in[0], r1 = in[1], r2 = in[2], r3 = in[3], r4 = in[4];
        out[0] = static_cast<uint16_t>(r0 | (r1 & 0x03) << 8);
        out[1] = static_cast<uint16_t>(r1 >> 2 | (r2 & 0x0F) << 6);
        out[2] = static_cast<uint16_t>(r2 >> 4 | (r3 & 0x3F) << 4);
        out[3] = static_cast<uint16_t>(r3 >> 6 | r4 << 2);
    }
    return groups * 4;
}
