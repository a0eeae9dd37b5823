// What the walk of a container (UF2, DfuSe, TI-TXT) does with each record
// it meets: decides it by the record rule (a record that starts at a
// location and carries the version gives it) or, read by address, gives
// its bytes to the version fields; and, explained, notes the near misses.
#ifndef FWVER_IMAGE_RECORD_TAKER_H_
#define FWVER_IMAGE_RECORD_TAKER_H_

#include <cstdint>
#include <string>

#include "image/address_fields.h"
#include "image/image_read.h"
#include "image/missed_version.h"
#include "read/read_end.h"

class RecordTaker {
 public:
  // Notes what it finds in `*read`, which outlives it.
  RecordTaker(const ReadRequest& request, const std::string& name, ImageRead* read);

  bool byAddress() const { return byAddress_; }
  // Explained: where the near misses go; else null.
  MissedVersion* missed() const { return missed_; }

  // By the record rule: the location that a record at `address` starts at,
  // or null. Two compares pass most records by.
  const VersionLocation* locationAt(uint32_t address) const {
    if (address - lowest_ > highest_ - lowest_) return nullptr;
    return findVersionLocation(set_, address);
  }

  // By the record rule: decides the record of `length` data bytes at
  // `address`, which stands at `at`. `leading` holds leadingBytesToRead of
  // its location when it starts at one, and may be null when not. True
  // when it gives the version, which is noted; explained, a record that
  // gives none is noted as a near miss, with what its kind carries.
  bool decide(uint32_t address, uint64_t length, const uint8_t* leading, RecordPosition at,
              RecordLimit limit = {});

  // Read by address: the version fields that the records fill.
  AddressFields& fields() { return fields_; }

  // How the reading ended once the walk ended with `end`: read by address,
  // a walk that went through (or stopped with the fields decided) ends
  // with the fields' verdict.
  ReadEnd conclude(ReadEnd end);

 private:
  const LocationSet& set_;
  const std::string& name_;
  ImageRead* read_;
  MissedVersion* missed_;
  const bool byAddress_;
  AddressFields fields_;
  uint32_t lowest_ = UINT32_MAX;  // the lowest location's address
  uint32_t highest_ = 0;          // the highest's
};

#endif  // FWVER_IMAGE_RECORD_TAKER_H_
