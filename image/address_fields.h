// Reading by address: each location's version field (its layout's bytes
// from ADDRESS+OFFSET on) filled from whichever records hold those bytes,
// whatever address the records start at. Where records overlap, the first
// in file order holds a byte. Only the fields' bytes are kept.
#ifndef FWVER_IMAGE_ADDRESS_FIELDS_H_
#define FWVER_IMAGE_ADDRESS_FIELDS_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "image/image_read.h"
#include "image/missed_version.h"
#include "image/record_position.h"
#include "version/version_locations.h"

// The locations whose target addresses are the last bytes of the version
// fields of `set` (at most 0xFFFFFFFF), each address once: a text
// reading's near scan, which passes lines that start up to a distance
// below a location, then passes every line that can hold a byte of a field.
LocationSet fieldEnds(const LocationSet& set);

// The most bytes of any version field of `set`.
uint32_t widestField(const LocationSet& set);

class AddressFields {
 public:
  explicit AddressFields(const LocationSet& set);

  // Whether a record of `length` bytes at `address` holds a byte that a
  // field still lacks; two compares pass by most records.
  bool wants(uint64_t address, uint64_t length) const {
    return address < highest_ && address + length > lowest_ && wantsAny(address, length);
  }

  // Reads `size` bytes of a record, `offset` bytes into its data, into
  // `into`; false when the read failed.
  using ReadBytes = std::function<bool(uint64_t offset, size_t size, uint8_t* into)>;
  // Where a record stands, asked only of a record that gives a field its
  // first byte.
  using Place = std::function<RecordPosition()>;

  // Takes from the record of `length` bytes at `address` the bytes that
  // the fields lack, each field's with one `read`. False when a read failed.
  bool take(uint64_t address, uint64_t length, const ReadBytes& read, const Place& at);
  // The same, the record's bytes in `data`.
  void take(uint64_t address, const uint8_t* data, uint64_t length, const Place& at);

  // Whether the reading can end: the locations in order, up to the first
  // whose field gives a version (or all of them), have their fields whole.
  bool decided() const { return decided_; }

  // The reading's verdict, once its records are all taken or decided():
  // the version of the first location in order whose whole field gives
  // one, noted in `*read` with the place of the record that holds the
  // field's first byte; true then, and `missed`, when given, holds the
  // whole fields passed over before it (erased or refused). Otherwise,
  // with `missed`, notes there why each location gave none.
  bool conclude(const std::string& name, ImageRead* read, MissedVersion* missed) const;

 private:
  // One location's version field.
  struct Field {
    uint64_t start = 0;
    uint32_t size = 0;
    uint64_t held = 0;  // bit i: byte i is held
    std::optional<RecordPosition> firstAt;  // the record of its first byte
    uint8_t bytes[kMostStringBytes] = {};

    uint64_t whole() const { return size >= 64 ? ~uint64_t{0} : (uint64_t{1} << size) - 1; }
  };

  bool wantsAny(uint64_t address, uint64_t length) const;
  // Why the field of location i gave no version.
  MissedVersion::FieldMiss missOf(size_t i) const;
  // Takes the bytes of `field` that the record at `address` of `length`
  // bytes holds; false when a read failed.
  bool fill(Field& field, uint64_t address, uint64_t length, const ReadBytes& read,
            const Place& at);
  // Whether the field of location i, whole, gives a version.
  bool gives(size_t i) const;
  void decide();

  const LocationSet& set_;
  std::vector<Field> fields_;
  uint64_t lowest_ = UINT64_MAX;  // the fields' first byte
  uint64_t highest_ = 0;          // one past their last
  bool decided_ = false;
};

#endif  // FWVER_IMAGE_ADDRESS_FIELDS_H_
