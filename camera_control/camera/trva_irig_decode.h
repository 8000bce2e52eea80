// Decoders of a camera's per-frame data records: the byte form of the
// legacy kinds (60-byte TRVA record, 12-byte IRIG record) and the word form
// of the newer kinds (80-byte records through the Ethernet module, else
// 400-byte records with one 40-byte slot a sample). Records are read with
// byte helpers; the caller's buffer holds a whole record of its form.
#pragma once

#include <cstdint>

#include "driver_api/trva_irig_records.h"

namespace kdx::zvc {

void DecodeTrvaBytes(const uint8_t* record, TRVA_PARAMS& out);
void DecodeTrvaWords(const uint8_t* record, bool ethernet, TRVA_PARAMS& out);
// Day of year, hour, minute, second and microseconds; bytes 0-7 of `out`
// are left alone. The word form's second is one above the code's digits.
void DecodeIrigBytes(const uint8_t* record, IRIGLIB_TIMECODE& out);
void DecodeIrigWords(const uint8_t* record, bool ethernet, IRIGLIB_TIMECODE& out);

}  // namespace kdx::zvc
