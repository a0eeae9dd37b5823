// The checksum of a run of hex digits at a glance: a line's digits summed
// as bytes, many at once, for a look that needs only whether a line's
// fields are digits and its checksum holds, not the fields themselves.
#ifndef FWVER_IMAGE_HEX_BYTE_SUM_H_
#define FWVER_IMAGE_HEX_BYTE_SUM_H_

#include <cstddef>

// The sum, modulo 256, of the bytes that the `count` characters at `digits`
// spell two by two (a last odd one taken as a high nibble), when all of
// them are hex digits in either case; -1 when one is not.
int hexByteSum(const char* digits, size_t count);

#endif  // FWVER_IMAGE_HEX_BYTE_SUM_H_
