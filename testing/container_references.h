// Slow, plain readings of UF2, DfuSe and TI-TXT files held in memory: their
// records in file order, and the version that the record rule or the
// reading by address gives of them, for tests and fuzzers to hold the real
// readers against.
#ifndef FWVER_TESTING_CONTAINER_REFERENCES_H_
#define FWVER_TESTING_CONTAINER_REFERENCES_H_

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "version/version_locations.h"

// One record: its bytes at its address, and where it stands (a block's or
// an element's offset, a section's line).
struct ReferenceRecord {
  uint32_t address;
  std::string data;
  uint64_t position;
};

// The records of a UF2 file that count (main flash; of `family`, when one
// is given), up to a block that is no UF2 block or a cut one.
std::vector<ReferenceRecord> referenceUf2Records(const std::string& content,
                                                 std::optional<uint32_t> family);

// The elements of a DfuSe file, up to a header that runs past the image or
// disagrees with its sizes; none when its DFU suffix or CRC is wrong.
std::vector<ReferenceRecord> referenceDfuseRecords(const std::string& content);

// The sections of a TI-TXT file up to its "q" line or its end; a line that
// is no TI-TXT line ends them, the section it stands in with the whole
// bytes before the field that is none.
std::vector<ReferenceRecord> referenceTiTxtRecords(const std::string& content);

// The version of the first of `records` that gives one by the record rule,
// and that record; "none" and null when none does.
struct ReferenceVersion {
  std::string version = "none";
  const ReferenceRecord* record = nullptr;
};
ReferenceVersion referenceRecordVersion(const std::vector<ReferenceRecord>& records,
                                        const LocationSet& set);

// The version that `records` give read by address: each location's field
// filled byte by byte from the first record that holds the byte, the first
// location in order whose whole field, not erased, gives one; or "none".
std::string referenceAddressVersion(const std::vector<ReferenceRecord>& records,
                                    const LocationSet& set);

#endif  // FWVER_TESTING_CONTAINER_REFERENCES_H_
