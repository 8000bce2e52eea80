// The public TIFF file functions: copy between the caller's picture
// (description and pixels) and the TIFF bitmap layer.
#pragma once

#include <cstdint>

#include "camera_control/image/image_data.h"
#include "platform/win_types.h"
#include "camera_control/zvclib_api.h"

class CCameraTiffHeader;

// Writes a bottom-up picture as a TIFF file: sampleBits 16 takes pixels16
// (16-bit samples in the widened row layout), any other value pixels8;
// packBits non-zero compresses with PackBits; recordType picks the camera
// metadata record (0 maker, 1 type 4, 2 type 5); hdr null writes none.
// 1 on success, 0 on failure.
ZVCLIB_API int WriteDibToTiff(const char* path, const unsigned char* pixels8, const unsigned short* pixels16,
                   const BITMAPINFO* bmi, int packBits, int sampleBits, int recordType,
                   const CCameraTiffHeader* hdr);

// Reads a TIFF file into the caller's buffers, top row first: 16-bit files
// into pixels16 (sampleBits 16), others into pixels8. The buffer is grown
// through the request when it is smaller than the picture. The description
// and palette go to bmi. 1 on success, 0 on failure.
ZVCLIB_API int ReadTiffToDib(const char* path, unsigned char* pixels8, unsigned short* pixels16,
                  BITMAPINFO* bmi, int* sampleBits, ImageBufferRequest* request,
                  CCameraTiffHeader* hdr);
