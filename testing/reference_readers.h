// Slow, obviously correct readings of whole files held in memory, for tests
// and fuzzers to hold the real readers against.
#ifndef FWVER_TESTING_REFERENCE_READERS_H_
#define FWVER_TESTING_REFERENCE_READERS_H_

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "version/version_locations.h"

// The lines of `content` by the text-mode rules (cut at the first 0x1A,
// split at line feeds, a carriage return before a line feed dropped), each
// cut to its first `keep` characters.
std::vector<std::string> referenceTextLines(std::string content,
                                            size_t keep = std::string::npos);

// The line of an S-record file that gives its version when every line is
// decoded in full: the version text ("none" when no line does), the
// record's address, the file offset of the line's first character and the
// line's number. Lines are decoded here the plain way, not by the tool's
// decoder.
struct ReferenceVersionLine {
  std::string version = "none";
  uint32_t address = 0;
  uint64_t offset = 0;
  uint64_t line = 0;
};
ReferenceVersionLine referenceSrecVersionLine(const std::string& content,
                                              const LocationSet& set = builtInLocations());

// Why an S-record file without a version has none, when every line is
// decoded in full and noted: the reason that noVersionReason gives.
std::string referenceSrecReason(const std::string& content,
                                const LocationSet& set = builtInLocations());

// The version text that a segmented binary file gives when it is walked in
// memory with every bound checked, or "none".
std::string referenceSbinVersion(const std::string& content,
                                const LocationSet& set = builtInLocations());

// The record of an Intel HEX file that gives its version when every line
// is decoded in full, the plain way, following the base that records of
// type 02 and 04 set, up to a record of type 01.
ReferenceVersionLine referenceIhexVersionLine(const std::string& content,
                                              const LocationSet& set = builtInLocations());

// Why an Intel HEX file has no version, when every line is decoded in full,
// the plain way, and noted, following the base up to a record of type 01:
// the reason that noVersionReason gives, or "version" when a record gives
// one.
std::string referenceIhexReason(const std::string& content,
                                const LocationSet& set = builtInLocations());

// A random Intel HEX file of lines at, just below and covering the version
// locations under their bases, damaged ones among them.
std::string randomIhexImage(std::mt19937& random);

// The record of an ELF file that gives its version, found in memory with
// every field and bound checked, the first in load-address order (ties in
// table order): the version text ("none" when no record does, or when a
// table is damaged), the load address, the file offset of the record's
// bytes and the section's name ("" for a segment).
struct ReferenceElfVersion {
  std::string version = "none";
  uint32_t address = 0;
  uint64_t offset = 0;
  std::string section;
};
ReferenceElfVersion referenceElfVersion(const std::string& content,
                                        const LocationSet& set = builtInLocations());

// One record of an image as a reference reading finds it: its address and
// its bytes.
struct ReferenceBytes {
  uint64_t address;
  std::string bytes;
  uint64_t line = 0;  // a text record's line number
};

// The data records of a file, in file order, each decoded the plain way:
// S1-S3 lines of an S-record file (to the first 0x1A), Intel HEX records
// of type 00 at their base (to the first of type 01), every record of a
// segmented binary file up to the first that runs past its end, and the
// records of an ELF file in load-address order (none when a table is
// damaged).
std::vector<ReferenceBytes> referenceSrecRecords(const std::string& content);
std::vector<ReferenceBytes> referenceIhexRecords(const std::string& content);
std::vector<ReferenceBytes> referenceSbinRecords(const std::string& content);
std::vector<ReferenceBytes> referenceElfRecordsInOrder(const std::string& content);

// The version that reading `records` by address gives: each byte held by
// the first record in order that holds it, below 2^32, the locations of
// `set` tried in order, a field of 0xFF bytes passed over; "none" when no
// field gives one.
std::string referenceVersionByAddress(const std::vector<ReferenceBytes>& records,
                                      const LocationSet& set);

// A random S-record file that often holds lines at and near the version
// locations, damaged ones among them.
std::string randomSrecImage(std::mt19937& random);

// A random segmented binary file with records at and near the version
// locations, and a cut or damaged end now and then.
std::string randomSbinImage(std::mt19937& random);

// A random ELF file: sections and segments at, near and far from the
// version locations, a table or the header damaged now and then, or the
// file cut.
std::string randomElfImage(std::mt19937& random);

#endif  // FWVER_TESTING_REFERENCE_READERS_H_
