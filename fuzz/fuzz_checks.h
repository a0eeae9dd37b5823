// What each fuzz target checks of one input, beyond "no crash": shared by
// the fuzzers and by the regression test that replays their findings. Each
// image check also holds the format's memory walk, which --scan reads,
// against the records of the reference reading, and searches the memory
// for headers.
#ifndef FWVER_FUZZ_FUZZ_CHECKS_H_
#define FWVER_FUZZ_FUZZ_CHECKS_H_

#include <cstddef>
#include <cstdint>

// Decodes the input as one line: the decoder never reports more than 252
// data bytes and never writes past the ones it reports.
void checkSRecordLine(const uint8_t* data, size_t size);

// Reads the input as an S-record file: the same version as decoding every
// line of a whole-file reading, at both levels of detail and with every
// candidate scan, at any block size, at the built-in locations and at ones
// the input chooses, with layouts it chooses; explained, the same line
// number, or the same reason for a file without a version.
void checkSrecImage(const uint8_t* data, size_t size);

// Reads the input as an Intel HEX file: the same version, and explained
// the same line, as decoding every line in memory, at both levels of
// detail and with every scan, at any block size, at the built-in locations
// and at ones the input chooses, with layouts it chooses; a file without a
// version is explained.
void checkIhexImage(const uint8_t* data, size_t size);

// Reads the input as a segmented binary file: the same version as a walk
// over it in memory with every bound checked, at the built-in locations and
// at ones the input chooses, with layouts it chooses.
void checkSbinImage(const uint8_t* data, size_t size);

// Reads the input as an ELF file: the same record as a walk over it in
// memory with every field and bound checked (its version, address, the
// offset of its bytes and its section's name), at both levels of detail, at
// the built-in locations and at one that bytes 7-10 of the input choose,
// with its layout.
void checkElfImage(const uint8_t* data, size_t size);

// Reads the input as a UF2 file, for every family and for the family its
// first block names, at the built-in locations and at ones the input
// chooses, at both levels of detail, by the record rule and by address:
// the same version as the plain reading in memory, explained with its
// block's offset or a reason.
void checkUf2Image(const uint8_t* data, size_t size);

// Reads the input as a DfuSe file, and the input with a DFU suffix that
// holds, as checkUf2Image does (without families).
void checkDfuseImage(const uint8_t* data, size_t size);

// Reads the input as a TI-TXT file, as checkUf2Image does (without
// families), in blocks of the size the input chooses and in whole.
void checkTiTxtImage(const uint8_t* data, size_t size);

// Reads the input as a raw binary file at a base that its first byte
// chooses (now and then just below 2^32): the version that reading its
// bytes by address in memory gives, at both levels of detail, at the
// built-in locations and at ones the input chooses, with layouts it
// chooses; a file without a version is explained.
void checkBinImage(const uint8_t* data, size_t size);

// Scans the input for firmware headers as memory at address 0 and again
// just below 2^64: every header found lies within the input, on an aligned
// address, and is found again by its kind's recogniser there; both scans
// find the same headers, the high one's moved by its base.
void checkHeaderScan(const uint8_t* data, size_t size);

#endif  // FWVER_FUZZ_FUZZ_CHECKS_H_
