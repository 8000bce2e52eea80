// The image converters: the camera's frame buffer (10-bit samples of the
// window, line after line) through offset subtraction, line-lag
// correction, per-pixel gain, the LUT, defect correction, edge
// enhancement, demosaic and colour matrix for colour heads, and
// orientation, into the caller's image.
#pragma once

#include <cstddef>
#include <cstdint>

#include "modules/pci_sig/sig_module.h"

namespace qlox_sig {

enum class Converter { Mono8, Mono16, Colour8, Colour16, Raw8, Raw16 };

Converter ChooseConverter(const CameraSlot& slot, bool raw, int bits);
size_t ConverterPixelBytes(Converter kind);

// Converts the width x height frame in the slot's frame buffer, whose
// window origin is that of `record`. A colour conversion leaves the gain
// step's results in the frame buffer.
void ConvertFrame(CameraSlot& slot, Converter kind, const LiveInfo& record, uint32_t width, uint32_t height,
                  uint8_t* out, int32_t orientation);
inline void ConvertFrame(CameraSlot& slot, Converter kind, const LiveInfo& record, uint32_t width, uint32_t height,
                         uint8_t* out) {
    ConvertFrame(slot, kind, record, width, height, out, record.ImageProcessMode);
}

}  // namespace qlox_sig
