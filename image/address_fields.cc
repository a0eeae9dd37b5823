/*
 * Collects the bytes of each location's version field from records that may come in any address
 * order, then picks the first location whose field gives a version. Each take() skips a record
 * that adds nothing, copies what is lacking through fill(), and lets decide() see whether later
 * records could still change the outcome; conclude() then gives the verdict. fields_ and
 * set_.locations are parallel, so one index serves both. The set is kept by reference and must
 * outlive the object.
 */
#include "image/address_fields.h"

#include <algorithm>
#include <bitset>
#include <cstring>

namespace {

// Bits [from, to) of a 64-bit mask.
uint64_t bitsBetween(uint64_t from, uint64_t to) {
  // Shifting a 64-bit value by 64 is undefined, so a range that ends at bit 64 takes the full
  // mask; `from` must stay below 64. For [1, 3): 0b111 without 0b1 leaves 0b110.
  const uint64_t upTo = to >= 64 ? ~uint64_t{0} : (uint64_t{1} << to) - 1;
  return upTo & ~((uint64_t{1} << from) - 1);
}

bool allErased(const uint8_t* bytes, size_t size) {
  return std::all_of(bytes, bytes + size, [](uint8_t b) { return b == 0xFF; });
}

}  // namespace

LocationSet fieldEnds(const LocationSet& set) {
  LocationSet ends{{}, set.chosen};
  for (const VersionLocation& location : set.locations) {
    // Summed in 64 bits so that it cannot wrap: 0x82000 + 300 with 4 bytes ends at 0x8212F.
    const uint64_t last = uint64_t{location.targetAddress} + location.versionOffset +
                          location.layout.size - 1;
    const uint32_t end = static_cast<uint32_t>(std::min<uint64_t>(last, UINT32_MAX));
    // Two fields may end at one address; the scan plans want each address once.
    const bool known = std::any_of(ends.locations.begin(), ends.locations.end(),
                                   [end](const VersionLocation& e) { return e.targetAddress == end; });
    if (!known) ends.locations.push_back(chosenLocation(end, 0, location.layout));
  }
  return ends;
}

uint32_t widestField(const LocationSet& set) {
  uint32_t widest = 0;
  for (const VersionLocation& location : set.locations) {
    widest = std::max<uint32_t>(widest, location.layout.size);
  }
  return widest;
}

AddressFields::AddressFields(const LocationSet& set) : set_(set) {
  for (const VersionLocation& location : set.locations) {
    Field field;
    field.start = uint64_t{location.targetAddress} + location.versionOffset;
    field.size = location.layout.size;
    // Together the two bounds span all fields, gaps included, so wants() can only rule a record
    // out by them; wantsAny() settles the rest.
    lowest_ = std::min(lowest_, field.start);
    highest_ = std::max(highest_, field.start + field.size);
    fields_.push_back(field);
  }
}

bool AddressFields::wantsAny(uint64_t address, uint64_t length) const {
  for (const Field& field : fields_) {
    const uint64_t from = std::max(field.start, address);
    const uint64_t to = std::min(field.start + field.size, address + length);
    // The test for an overlap must come first: without one, the subtractions could wrap and give
    // shifts out of range.
    if (from < to && (field.held & bitsBetween(from - field.start, to - field.start)) !=
                         bitsBetween(from - field.start, to - field.start)) {
      return true;
    }
  }
  return false;
}

bool AddressFields::fill(Field& field, uint64_t address, uint64_t length, const ReadBytes& read,
                         const Place& at) {
  const uint64_t from = std::max(field.start, address);
  const uint64_t to = std::min(field.start + field.size, address + length);
  if (from >= to) return true;
  // For a field of 4 bytes at 0x82002, a record of 19 bytes at 0x81FF0 gives bit 0, and one of 3
  // bytes at 0x82003 gives bits 1 to 3, which makes `held` 0xF.
  const uint64_t bits = bitsBetween(from - field.start, to - field.start);
  if ((field.held & bits) == bits) return true;
  uint8_t got[kMostStringBytes];
  // One read covers the whole overlap, bytes already held included; the loop below skips those, so
  // the earlier record keeps them.
  if (!read(from - address, static_cast<size_t>(to - from), got)) return false;
  for (uint64_t a = from; a < to; ++a) {
    const uint64_t i = a - field.start;
    if (field.held >> i & 1) continue;
    field.bytes[i] = got[a - from];
    field.held |= uint64_t{1} << i;
  }
  // A record that starts inside the field leaves this unset, even if it is the first to give the
  // field any byte.
  if (from == field.start && !field.firstAt) field.firstAt = at();
  return true;
}

bool AddressFields::take(uint64_t address, uint64_t length, const ReadBytes& read,
                         const Place& at) {
  // Addresses are 32 bits: a record holds no byte past them.
  const uint64_t top = uint64_t{UINT32_MAX} + 1;
  // The cut also keeps address + length from overflowing in the compares that follow.
  length = address >= top ? 0 : std::min(length, top - address);
  if (!wants(address, length)) return true;
  for (Field& field : fields_) {
    if (!fill(field, address, length, read, at)) return false;
  }
  decide();
  return true;
}

void AddressFields::take(uint64_t address, const uint8_t* data, uint64_t length,
                         const Place& at) {
  // The result can be dropped, as this callback never fails.
  take(address, length,
       [data](uint64_t offset, size_t size, uint8_t* into) {
         std::memcpy(into, data + offset, size);
         return true;
       },
       at);
}

bool AddressFields::gives(size_t i) const {
  const Field& field = fields_[i];
  // No name is needed here, since only whether a version comes out counts; conclude() decides
  // again with the real one.
  return !allErased(field.bytes, field.size) &&
         decideField(set_.locations[i], field.bytes, std::string()).has_value();
}

void AddressFields::decide() {
  for (size_t i = 0; i < fields_.size(); ++i) {
    // A field still incomplete may yet give a version and outrank those after it, so nothing is
    // decided.
    if (fields_[i].held != fields_[i].whole()) return;
    if (gives(i)) break;
  }
  decided_ = true;
}

MissedVersion::FieldMiss AddressFields::missOf(size_t i) const {
  const Field& field = fields_[i];
  MissedVersion::FieldMiss miss;
  miss.start = field.start;
  miss.size = field.size;
  miss.location = set_.locations[i].targetAddress;
  miss.offset = set_.locations[i].versionOffset;
  miss.heldBytes = static_cast<uint32_t>(std::bitset<64>(field.held).count());
  if (field.held != field.whole()) {
    miss.kind = miss.heldBytes == 0 ? MissedVersion::FieldMiss::kNotHeld
                                    : MissedVersion::FieldMiss::kHeldInPart;
  } else if (allErased(field.bytes, field.size)) {
    miss.kind = MissedVersion::FieldMiss::kErased;
  } else {
    miss.kind = MissedVersion::FieldMiss::kRefused;
    miss.layout = set_.locations[i].layout;
    // A default refusal stands in when layoutRefusal() returns none.
    miss.refusal = layoutRefusal(miss.layout, field.bytes).value_or(LayoutRefusal{});
  }
  return miss;
}

bool AddressFields::conclude(const std::string& name, ImageRead* read,
                             MissedVersion* missed) const {
  std::vector<MissedVersion::FieldMiss> misses;
  for (size_t i = 0; i < fields_.size(); ++i) {
    const Field& field = fields_[i];
    const VersionLocation& location = set_.locations[i];
    if (field.held == field.whole() && !allErased(field.bytes, field.size)) {
      if (auto version = decideField(location, field.bytes, name)) {
        read->version = *version;
        read->address = location.targetAddress;
        read->position = field.firstAt;
        // A whole field passed over on the way is told, a field not held is not.
        if (missed == nullptr) return true;
        for (const MissedVersion::FieldMiss& miss : misses) {
          if (miss.kind == MissedVersion::FieldMiss::kErased ||
              miss.kind == MissedVersion::FieldMiss::kRefused) {
            missed->fields.push_back(miss);
          }
        }
        return true;
      }
    }
    // If no location gives a version, this ends up with one entry for each field, in the order of
    // the locations.
    misses.push_back(missOf(i));
  }
  if (missed != nullptr) {
    missed->fields = std::move(misses);
    missed->byAddress = true;
  }
  return false;
}
