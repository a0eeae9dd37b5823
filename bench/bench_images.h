// The images the benchmark writes: large S-record, Intel HEX, ".sbin" and
// UF2 images of chosen sizes and line patterns, and many small ones.
#ifndef FWVER_BENCH_BENCH_IMAGES_H_
#define FWVER_BENCH_BENCH_IMAGES_H_

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "testing/image_builder.h"

// The version record that the images hold, and its report.
extern const Bytes kVersionData;
extern const char kVersionText[];

// One data line of an image: the S-record type and address of line `i`,
// and the sum of its bytes with its checksum (0xFF: a good checksum).
struct LineAt {
  int type;
  uint32_t address;
  uint8_t sum = 0xFF;
};

// An ordinary image: addresses climb from above every location.
LineAt ordinaryLine(uint32_t i);

// Every line an S2 line at the location 0x82000 whose checksum is wrong.
LineAt badChecksumLine(uint32_t i);

// The worst case: the low 16 bits of every address are a location's, the
// address above it is none (three and four address bytes in turn).
LineAt quickLookLine(uint32_t i);

// Writes an image of `megabytes` of data lines and, `withVersion`, the
// version line; returns its size in bytes. `tripping`, the data bytes are
// 20 00 repeated, whose digits "2000" a location's low digits are.
uint64_t writeImage(const std::string& path, uint64_t megabytes,
                    const std::function<LineAt(uint32_t)>& lineAt, bool withVersion = true,
                    bool tripping = false);

// Writes an Intel HEX image of `megabytes` of 16-byte data records from
// 0x400000 up, with a linear base record every 64 KiB as objcopy and
// srec_cat write them, and, `withVersion`, the version in its last data
// record; returns its size in bytes.
uint64_t writeIhexImage(const std::string& path, uint64_t megabytes, bool withVersion = true);

// Writes `memory`, from address 0, as an Intel HEX image of 16-byte data
// records with a linear base record every 64 KiB, as writeIhexImage does,
// and an end record; returns its size in bytes.
uint64_t writeIhexMemory(const std::string& path, const Bytes& memory);

// Writes a ".sbin" image of `megabytes` of records of `recordBytes` data
// bytes each from 0x400000 up, and the version in its last record; returns
// its size in bytes.
uint64_t writeSbinImage(const std::string& path, uint64_t megabytes, uint32_t recordBytes);

// Writes a UF2 image of `megabytes` of blocks of 256 payload bytes from
// 0x400000 up, and the version in its last block; returns its size in
// bytes.
uint64_t writeUf2Image(const std::string& path, uint64_t megabytes);

// Writes `count` small ".srec" and `count` small ".sbin" images into `dir`,
// each of a few dozen lines or records with the version on one of them;
// returns their names, a ".srec" and a ".sbin" in turn, and their total
// size.
std::vector<std::string> writeSmallImages(const std::string& dir, int count, uint64_t* size);

#endif  // FWVER_BENCH_BENCH_IMAGES_H_
