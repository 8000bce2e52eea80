// Side files of a saved recording, beside its .cih header: the IRIG time
// codes (.irg, one 20-byte IRIGLIB_TIMECODE a frame), the TRVA data (.trv,
// one 172-byte TRVA_PARAMS a frame) and the palette (.pal, three tables back
// to back). None of them has a header: a side file is the caller's bytes.
#pragma once

#include <cstddef>
#include "camera_control/zvclib_api.h"

extern "C" {

// Read up to `length` bytes of the file into `buffer` (nothing with a null
// buffer or a length of 0). 1 whenever the file opens, a shorter file too.
ZVCLIB_API int CihIrigFileLoad(const char* path, void* buffer, int length);
ZVCLIB_API int CihTrvaFileLoad(const char* path, void* buffer, int length);
ZVCLIB_API int CihPaletteFileLoad(const char* path, void* buffer, int length);

// Write `length` bytes of `buffer` as the file's whole content (an empty
// file with a null buffer or a length of 0). 0 when the file cannot be
// created or not all bytes could be written.
ZVCLIB_API int CihIrigFileSave(const char* path, const void* buffer, int length);
ZVCLIB_API int CihTrvaFileSave(const char* path, const void* buffer, int length);
ZVCLIB_API int CihPaletteFileSave(const char* path, const void* buffer, int length);

// Write `count` records of `recordLength` bytes; record i is taken at
// buffer + i x recordLength x stride (every stride-th record of a frame
// buffer). An empty file with a null buffer, a record length below 1 or a
// count below 1; 0 for a negative stride.
ZVCLIB_API int CihIrigFileSaveEx(const char* path, const void* buffer, int recordLength, int count, int stride);
ZVCLIB_API int CihTrvaFileSaveEx(const char* path, const void* buffer, int recordLength, int count, int stride);

}  // extern "C"

// Palette tables of the image data object. The reader fills each of the
// three tables with a third of the file (so the file size alone tells an
// 8-bit palette of 768 bytes from a 16-bit one of 3 x 2 x 2^bits bytes).
// `tableBytes` is the size of each of the caller's tables: a file whose
// third is larger is refused and no table is touched.
ZVCLIB_API int ReadPaletteFile(const char* path, void* first, void* second, void* third, size_t tableBytes);

// Three tables of 256 bytes (768 bytes in all).
int WritePaletteFile8(const char* path, const unsigned char* first, const unsigned char* second,
                      const unsigned char* third);

// Three tables of 2^bits 16-bit entries, little-endian (bits 0 to 16).
int WritePaletteFile16(const char* path, const unsigned short* first, const unsigned short* second,
                       const unsigned short* third, int bits);
