// The AVI save's compression options (AVICOMPRESSOPTIONS) and the codec
// registry: the options dialog lists the registry, and an encoder is made
// from the options it leaves.
#pragma once

#include <cstddef>
#include <memory>

#include "platform/win_types.h"
#include "recording_container/avi_codec.h"

namespace zvc::avi {

// Shows the compression options dialog of the installed user-interface
// services over `parent`, editing `options` in place: 1 options chosen, 0
// cancelled (options unchanged), -2 when no services can show it.
int RunAviCompressOptionsDialog(HWND parent, AVICOMPRESSOPTIONS& options);

// Registry entry of the options' handler; -1 when no entry has it.
int AviCodecIndexOfOptions(const AVICOMPRESSOPTIONS& options);

// An encoder for the options' handler with their quality (0-10000; above
// that, the codec's default) and key-frame rate, for pictures described
// by `format` (`formatSize` bytes). Null when the handler is unknown or
// the encoder cannot be made.
std::unique_ptr<AviEncoder> CreateAviEncoder(const AVICOMPRESSOPTIONS& options,
                                             const BITMAPINFO* format, size_t formatSize);

}  // namespace zvc::avi
