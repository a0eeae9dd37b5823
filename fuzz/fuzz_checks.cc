#include "fuzz/fuzz_checks.h"

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "image/dfuse/dfuse_image.h"
#include "image/bin/bin_image.h"
#include "image/bin/bin_memory.h"
#include "image/elf/elf_image.h"
#include "image/elf/elf_memory.h"
#include "image/memory_reading.h"
#include "image/headers/header_scan.h"
#include "image/hex_digits.h"
#include "image/ihex/ihex_image.h"
#include "image/ihex/ihex_memory.h"
#include "image/image_read.h"
#include "image/sbin/sbin_image.h"
#include "image/sbin/sbin_memory.h"
#include "image/srec/srec_candidates.h"
#include "image/srec/srec_image.h"
#include "image/srec/srec_memory.h"
#include "image/srec/srec_version_line.h"
#include "image/srec/srecord_line.h"
#include "image/titxt/ti_txt_image.h"
#include "image/titxt/ti_txt_memory.h"
#include "image/uf2/uf2_image.h"
#include "image/uf2/uf2_memory.h"
#include "platform/memory_disk.h"
#include "read/work_pool.h"
#include "testing/container_builder.h"
#include "testing/container_references.h"
#include "testing/reference_readers.h"
#include "testing/walked_memory.h"
#include "version/version_layout.h"
#include "version/version_locations.h"

namespace {

// Stops the run on a broken promise, whatever the build's assertions.
void check(bool holds, const char* what) {
  if (!holds) {
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
  }
}

// Reads `content` as the file "f" of `disk` and checks that `reader` finds
// what the reference reading does, at both levels of detail, that a
// version found with the detail has its place, and that a file without a
// version is explained.
void checkRead(ImageReader reader, MemoryDisk& disk, const std::string& content,
               const std::string& reference, const char* what) {
  disk.addFile("f", content);
  for (Detail detail : {Detail::kVersion, Detail::kExplained}) {
    const ImageRead read = reader("f", disk, detail);
    const VersionClass& version = read.version;
    check((version.valid ? version.versionText() : "none") == reference, what);
    check(read.result == (version.valid ? ReadResult::kVersion : ReadResult::kNoVersion),
          "a readable file gives a version or none");
    if (detail == Detail::kExplained) {
      check(!version.valid || read.position.has_value(), "an explained version has its place");
      check(version.valid || !noVersionReason(read.missed, builtInLocations()).empty(),
            "a file without a version is explained");
    }
  }
}

// A small block size that the input itself chooses, so that lines run
// across blocks.
size_t blockSizeOf(const uint8_t* data, size_t size) { return size > 0 ? 1 + data[0] % 80 : 1; }

// Read threads that the input chooses for a file of any size: one or two
// for one input in 64, whose blocks of 65 to 68 characters the threads
// scan, none for the others. The pools live as long as the process, so
// that no input pays for starting threads.
WorkPool* readPoolOf(const uint8_t* data, size_t size) {
  static WorkPool one(2);
  static WorkPool two(3);
  if (size == 0 || (data[0] & 0xFC) != 0xE0) return nullptr;
  return data[0] % 2 == 0 ? &one : &two;
}

// A layout that `choice` picks: its kind, and for str:N and hex:N its N.
VersionLayout layoutChosenBy(uint8_t choice) {
  static const char* const kKinds[] = {"2301", "0123", "3210", "mcuboot",
                                       "u32le", "u32be", "str:", "hex:"};
  const std::string n = choice % 8 >= 6 ? std::to_string(1 + choice / 8) : "";
  return *layoutNamed(kKinds[choice % 8] + n);
}

// Locations that the input chooses: 0x82000 and one at a multiple of
// `step`, with an offset and a layout of its own; an offset near the most
// that a text record carries now and then.
LocationSet locationsChosenBy(const uint8_t* data, size_t size, uint32_t step) {
  const uint32_t offset = size <= 2 ? 2 : data[2] >= 0xF8 ? data[2] - 4 : data[2] % 8;
  return {{chosenLocation(0x82000, 0),
           chosenLocation(size > 1 ? data[1] * step : 0x1000, offset,
                          layoutChosenBy(size > 3 ? data[3] : 0))},
          true};
}

// `request` read by address.
ReadRequest byAddress(ReadRequest request) {
  request.byAddress = true;
  return request;
}

// Checks that a reading by address found what the reference reading of
// `records` by address does, and that a file without a version is explained.
void checkByAddress(const ImageRead& read, const std::vector<ReferenceBytes>& records,
                    const LocationSet& set, Detail detail, const char* what) {
  check((read.version.valid ? read.version.versionText() : "none") ==
            referenceVersionByAddress(records, set),
        what);
  check(detail != Detail::kExplained || read.version.valid ||
            !noVersionReason(read.missed, set).empty(),
        "a file without a version read by address is explained");
}

// Checks what `read` makes of a container at `set`, asked as `base` asks
// (its pool and family), against the reference reading's `records`: at
// both levels of detail, by the record rule the version of the first
// record that gives one, explained with its place or a reason; by address
// the version the records' bytes give.
template <typename Read>
void checkContainerRead(const Read& read, const std::vector<ReferenceRecord>& records,
                        const LocationSet& set, ReadRequest base) {
  const ReferenceVersion expected = referenceRecordVersion(records, set);
  const std::string byAddress = referenceAddressVersion(records, set);
  for (const bool address : {false, true}) {
    for (Detail detail : {Detail::kVersion, Detail::kExplained}) {
      ReadRequest request(detail, set, base.pool, 0);
      request.family = base.family;
      request.byAddress = address;
      const ImageRead got = read(request);
      check(got.result == (got.version.valid ? ReadResult::kVersion : ReadResult::kNoVersion),
            "a readable file gives a version or none");
      const std::string text = got.version.valid ? got.version.versionText() : "none";
      check(text == (address ? byAddress : expected.version),
            "the container reading agrees with the reading in memory");
      if (detail != Detail::kExplained) continue;
      check(got.version.valid || !noVersionReason(got.missed, set).empty(),
            "a file without a version is explained");
      check(address || !got.version.valid ||
                (got.position && got.position->value == expected.record->position &&
                 got.address == expected.record->address),
            "the explained reading places the record of the reading in memory");
    }
  }
}

// The reading of the file "f" of `disk` by `reader`.
auto readerOf(ImageReader reader, MemoryDisk& disk) {
  return [reader, &disk](const ReadRequest& request) { return reader("f", disk, request); };
}

}  // namespace

void checkSRecordLine(const uint8_t* data, size_t size) {
  const std::string_view line(reinterpret_cast<const char*>(data), size);
  SRecordLine record;
  record.data.fill(0xA5);
  record.reset();
  const bool good = static_cast<bool>(decodeSRecordLine(record, line));
  check(record.dataLength >= 0 && record.dataLength <= 252, "dataLength in 0..252");
  if (good) {
    // A line counts only whole: every character of its fields a hex digit.
    const size_t fieldsEnd = 4 + 2 * static_cast<size_t>(record.byteCount);
    check(line.size() >= fieldsEnd, "a good line holds all its fields");
    for (size_t i = 1; i < fieldsEnd; ++i) {
      check(hex_digits::kHexDigits[static_cast<unsigned char>(line[i])] != 0xFF,
            "no line with a character that is no hex digit in its fields is good");
    }
  }
  for (size_t i = static_cast<size_t>(record.dataLength); i < record.data.size(); ++i) {
    check(record.data[i] == 0xA5, "no write past the reported data");
  }
}

// Records of a container's reference reading as the memory checks take them.
std::vector<ReferenceBytes> bytesOf(const std::vector<ReferenceRecord>& records) {
  std::vector<ReferenceBytes> bytes;
  for (const ReferenceRecord& record : records) bytes.push_back({record.address, record.data});
  return bytes;
}

// The memory that `walk` lays out of `content`, as `request` asks, is the
// one that `records` lay out; every header that --scan's search finds in it
// lies in that memory.
void checkMemoryWalk(MemoryWalk walk, const std::string& content,
                     const std::vector<ReferenceBytes>& records,
                     const ReadRequest& request = ReadRequest()) {
  const WalkedMemory walked = walkMemory(walk, content, request);
  const std::string difference = memoryDifference(walked, referenceMemory(records));
  if (!difference.empty()) std::fprintf(stderr, "memory walk: %s\n", difference.c_str());
  check(difference.empty(), "the memory walk lays out the reference records' memory");
  MemoryDisk disk;
  disk.addFile("image", content);
  const MemoryReading reading = readMemory("image", disk, request, walk, {true, true});
  check(reading.read.result == ReadResult::kNoVersion, "a file in memory is read to its end");
  for (const FoundHeader& header : reading.headers) {
    check(header.address % 4 == 0 && walked.bytes.count(header.address) == 1,
          "a header found lies, aligned, in the image's memory");
  }
  // The digest is the one of the bytes laid out flat, holes as 0xFF, where
  // that layout is small enough to make here.
  check(reading.sha256.has_value() == reading.noDigest.empty(),
        "the memory is hashed, or the reading says why not");
  const MemoryBytes& bytes = walked.bytes;
  if (reading.sha256 &&
      (bytes.empty() || bytes.rbegin()->first - bytes.begin()->first < (uint64_t{16} << 20))) {
    std::string flat;
    if (!bytes.empty()) {
      flat.assign(static_cast<size_t>(bytes.rbegin()->first - bytes.begin()->first + 1), '\xFF');
      for (const auto& [address, byte] : bytes) {
        flat[static_cast<size_t>(address - bytes.begin()->first)] = static_cast<char>(byte);
      }
    }
    Sha256 flatHash;
    flatHash.update(flat.data(), flat.size());
    check(reading.sha256 && *reading.sha256 == flatHash.finish(),
          "the digest is the one of the memory laid out flat");
  }
}

void checkSrecImage(const uint8_t* data, size_t size) {
  const std::string content(reinterpret_cast<const char*>(data), size);
  checkMemoryWalk(srecMemory, content, referenceSrecRecords(content));
  MemoryDisk disk;
  const ReferenceVersionLine expected = referenceSrecVersionLine(content);
  checkRead(readSrecImage, disk, content, expected.version,
            "S-record reading agrees with decoding every line");

  // At a small block size, chosen by the input itself, so that lines run
  // across blocks, at the built-in locations and at ones the input chooses:
  // the version line found with every scan this processor runs is the one
  // that decoding every line finds, with its number when explained; the
  // near misses are those of decoding every line. The input also chooses
  // how many threads read ahead.
  const size_t blockSize = blockSizeOf(data, size);
  WorkPool* const pool = readPoolOf(data, size);
  const LocationSet chosen = locationsChosenBy(data, size, 0x101);
  for (const LocationSet* set : {&builtInLocations(), &chosen}) {
    const ReferenceVersionLine expected = referenceSrecVersionLine(content, *set);
    for (const CandidateScanner& scanner : availableCandidateScanners()) {
      auto file = disk.openForRead("f");
      const ImageRead read =
          findSrecVersionLine(*file, "f", ReadRequest(Detail::kVersion, *set, pool, 0), scanner,
                              blockSize);
      check(read.version.valid == (expected.version != "none"),
            "every scan finds a version line or none");
      check(!read.version.valid || (read.version.versionText() == expected.version &&
                                    read.address == expected.address),
            "every scan finds the first version line");
    }
    for (const CandidateScanner& scanner : availableCandidateScanners()) {
      auto file = disk.openForRead("f");
      const ImageRead read = findSrecVersionLine(
          *file, "f", ReadRequest(Detail::kExplained, *set, pool, 0), scanner, blockSize);
      if (read.version.valid) {
        check(read.version.versionText() == expected.version &&
                  read.address == expected.address && read.position->value == expected.line,
              "the explained reading finds the first version line and its number");
      } else {
        check(expected.version == "none", "the explained reading finds a version line or none");
        check(noVersionReason(read.missed, *set) == referenceSrecReason(content, *set),
              "the near misses are those of decoding every line");
      }
    }
    const std::vector<ReferenceBytes> records = referenceSrecRecords(content);
    for (const CandidateScanner& scanner : availableCandidateScanners()) {
      for (Detail detail : {Detail::kVersion, Detail::kExplained}) {
        auto file = disk.openForRead("f");
        const ImageRead read = findSrecVersionLine(
            *file, "f", byAddress(ReadRequest(detail, *set, pool, 0)), scanner, blockSize);
        checkByAddress(read, records, *set, detail,
                       "S-record reading by address agrees with the records in memory");
      }
    }
  }
}

// The Intel HEX scanner whose near scan goes by the near pattern's places
// alone: an explained reading by the tables of any other says what it says.
const IhexScanner kIhexPlacesScanner = {
    "places", scanIhexScalar,
    [](const IhexNearLines&, const CandidatePattern& pattern, const char* text, size_t from,
       size_t end, uint32_t* marks, LineTally* tally) {
      return scanIhexScalar(&pattern, text, from, end, marks, tally);
    }};

// What an explained reading tells: the outcome, the version's record and the
// reason, as the report and the JSON show them.
std::string explainedText(const ImageRead& read, const LocationSet& set) {
  return std::to_string(static_cast<int>(read.result)) + " " +
         (read.version.valid ? read.version.versionText() : "none") + " " +
         std::to_string(read.address) + " " +
         (read.position ? std::to_string(read.position->value) : "-") + " " +
         noVersionReason(read.missed, set) + " " + passedOverText(read.missed);
}

// Checks that the Intel HEX readings of every scanner agree with decoding
// every line, read as the locations' records or by address, and that an
// explained one says what the scan by the pattern's places has it say.
void checkIhexReadings(MemoryDisk& disk, const std::string& content, const LocationSet& set,
                       WorkPool* pool, size_t blockSize, bool byAddressOfFields) {
  const ReferenceVersionLine expected =
      byAddressOfFields ? ReferenceVersionLine() : referenceIhexVersionLine(content, set);
  const std::vector<ReferenceBytes> records =
      byAddressOfFields ? referenceIhexRecords(content) : std::vector<ReferenceBytes>();
  const auto readWith = [&](const IhexScanner& scanner, Detail detail) {
    auto file = disk.openForRead("f");
    ReadRequest request(detail, set, pool, 0);
    if (byAddressOfFields) request = byAddress(request);
    return findIhexVersionRecord(*file, "f", request, scanner, blockSize);
  };
  const std::string byPlaces = explainedText(readWith(kIhexPlacesScanner, Detail::kExplained), set);
  for (const IhexScanner& scanner : availableIhexScanners()) {
    for (Detail detail : {Detail::kVersion, Detail::kExplained}) {
      const ImageRead read = readWith(scanner, detail);
      if (detail == Detail::kExplained) {
        check(explainedText(read, set) == byPlaces,
              "an explained Intel HEX reading by tables says what one by places says");
      }
      if (byAddressOfFields) {
        checkByAddress(read, records, set, detail,
                       "Intel HEX reading by address agrees with the records in memory");
        continue;
      }
      check((read.version.valid ? read.version.versionText() : "none") == expected.version,
            "Intel HEX reading agrees with decoding every line");
      check(read.result == (read.version.valid ? ReadResult::kVersion : ReadResult::kNoVersion),
            "a readable file gives a version or none");
      if (detail != Detail::kExplained) continue;
      check(!read.version.valid || read.position->value == expected.line,
            "the explained reading finds the version's line");
      check(read.version.valid || !noVersionReason(read.missed, set).empty(),
            "a file without a version is explained");
    }
  }
}

void checkIhexImage(const uint8_t* data, size_t size) {
  const std::string content(reinterpret_cast<const char*>(data), size);
  checkMemoryWalk(ihexMemory, content, referenceIhexRecords(content));
  MemoryDisk disk;
  disk.addFile("f", content);
  const size_t blockSize = blockSizeOf(data, size);
  WorkPool* const pool = readPoolOf(data, size);
  const LocationSet chosen = locationsChosenBy(data, size, 0x1010);
  for (const LocationSet* set : {&builtInLocations(), &chosen}) {
    checkIhexReadings(disk, content, *set, pool, blockSize, false);
    checkIhexReadings(disk, content, *set, pool, blockSize, true);
  }
}

void checkSbinImage(const uint8_t* data, size_t size) {
  const std::string content(reinterpret_cast<const char*>(data), size);
  checkMemoryWalk(sbinMemory, content, referenceSbinRecords(content));
  MemoryDisk disk;
  checkRead(readSbinImage, disk, content, referenceSbinVersion(content),
            "segmented binary walk agrees with the walk in memory");
  // At locations that the input chooses, by its lead-in.
  const LocationSet chosen = locationsChosenBy(data, size, 0x10101);
  for (Detail detail : {Detail::kVersion, Detail::kExplained}) {
    const ImageRead read = readSbinImage("f", disk, ReadRequest(detail, chosen));
    check((read.version.valid ? read.version.versionText() : "none") ==
              referenceSbinVersion(content, chosen),
          "the walk at chosen locations agrees with the walk in memory");
    check(detail != Detail::kExplained || read.version.valid ||
              !noVersionReason(read.missed, chosen).empty(),
          "a file without a version is explained");
    for (const LocationSet* set : {&builtInLocations(), &chosen}) {
      checkByAddress(readSbinImage("f", disk, byAddress(ReadRequest(detail, *set))),
                     referenceSbinRecords(content), *set, detail,
                     "the walk by address agrees with the records in memory");
    }
  }
}

void checkElfImage(const uint8_t* data, size_t size) {
  const std::string content(reinterpret_cast<const char*>(data), size);
  checkMemoryWalk(elfMemory, content, referenceElfRecordsInOrder(content));
  MemoryDisk disk;
  checkRead(readElfImage, disk, content, referenceElfVersion(content).version,
            "ELF reading agrees with the walk in memory");
  // Bytes 7-10 (the ABI and padding of the identification, which fwver does
  // not read) choose a location and its layout, so that the fuzzer can
  // place one anywhere.
  const uint32_t address = size > 9 ? uint32_t{data[7]} << 16 | uint32_t{data[8]} << 8 : 0x1000;
  const LocationSet chosen{
      {chosenLocation(address, size > 9 ? data[9] % 8 : 0,
                      layoutChosenBy(size > 10 ? data[10] : 0))},
      true};
  for (const LocationSet* set : {&builtInLocations(), &chosen}) {
    const ReferenceElfVersion expected = referenceElfVersion(content, *set);
    for (Detail detail : {Detail::kVersion, Detail::kExplained}) {
      const ImageRead read = readElfImage("f", disk, ReadRequest(detail, *set));
      check((read.version.valid ? read.version.versionText() : "none") == expected.version,
            "the ELF reading finds the version of the walk in memory");
      check(!read.version.valid ||
                (read.address == expected.address && read.position &&
                 read.position->value == expected.offset && read.section == expected.section),
            "the ELF reading finds the record of the walk in memory");
      checkByAddress(readElfImage("f", disk, byAddress(ReadRequest(detail, *set))),
                     referenceElfRecordsInOrder(content), *set, detail,
                     "the ELF reading by address agrees with the records in memory");
    }
  }
}

void checkUf2Image(const uint8_t* data, size_t size) {
  const std::string content(reinterpret_cast<const char*>(data), size);
  MemoryDisk disk;
  disk.addFile("f", content);
  const LocationSet chosen = locationsChosenBy(data, size, 0x100);
  ReadRequest base;
  base.pool = readPoolOf(data, size);
  for (const std::optional<uint32_t> family :
       {std::optional<uint32_t>(), size >= 32 ? std::optional<uint32_t>(
                                                    data[28] | data[29] << 8 | data[30] << 16 |
                                                    uint32_t{data[31]} << 24)
                                              : std::optional<uint32_t>(kRp2040Family)}) {
    base.family = family;
    const std::vector<ReferenceRecord> records = referenceUf2Records(content, family);
    checkMemoryWalk(uf2Memory, content, bytesOf(records), base);
    for (const LocationSet* set : {&builtInLocations(), &chosen}) {
      checkContainerRead(readerOf(readUf2Image, disk), records, *set, base);
    }
  }
}

void checkDfuseImage(const uint8_t* data, size_t size) {
  const std::string content(reinterpret_cast<const char*>(data), size);
  const LocationSet chosen = locationsChosenBy(data, size, 0x100);
  for (const std::string& file : {content, withDfuSuffix(content)}) {
    MemoryDisk disk;
    disk.addFile("f", file);
    const std::vector<ReferenceRecord> records = referenceDfuseRecords(file);
    checkMemoryWalk(dfuseMemory, file, bytesOf(records));
    for (const LocationSet* set : {&builtInLocations(), &chosen}) {
      checkContainerRead(readerOf(readDfuseImage, disk), records, *set, ReadRequest());
    }
  }
}

void checkTiTxtImage(const uint8_t* data, size_t size) {
  const std::string content(reinterpret_cast<const char*>(data), size);
  checkMemoryWalk(tiTxtMemory, content, bytesOf(referenceTiTxtRecords(content)));
  MemoryDisk disk;
  disk.addFile("f", content);
  const std::vector<ReferenceRecord> records = referenceTiTxtRecords(content);
  const LocationSet chosen = locationsChosenBy(data, size, 0x10);
  const size_t blockSize = blockSizeOf(data, size);
  const auto inBlocks = [&](const ReadRequest& request) {
    auto file = disk.openForRead("f");
    return findTiTxtVersion(*file, "f", request, blockSize);
  };
  for (const LocationSet* set : {&builtInLocations(), &chosen}) {
    checkContainerRead(readerOf(readTiTxtImage, disk), records, *set, ReadRequest());
    checkContainerRead(inBlocks, records, *set, ReadRequest());
  }
}

void checkBinImage(const uint8_t* data, size_t size) {
  const std::string content(reinterpret_cast<const char*>(data), size);
  MemoryDisk disk;
  disk.addFile("f", content);
  // Bases that put the file over the built-in locations, or against 2^32.
  const uint8_t choice = size > 0 ? data[0] : 0;
  const uint64_t base = (choice & 0x80) != 0 ? uint64_t{0xFFFFFFFF} - (choice & 0x7F)
                                             : uint64_t{0x81F00} + 0x10 * choice;
  LocationSet inFile = locationsChosenBy(data, size, 1);
  inFile.locations[1].targetAddress += static_cast<uint32_t>(base);
  const LocationSet& chosen = inFile;
  const std::vector<ReferenceBytes> records = {{base, content}};
  ReadRequest atBase;
  atBase.base = base;
  checkMemoryWalk(binMemory, content, records, atBase);
  for (const LocationSet* set : {&builtInLocations(), &chosen}) {
    for (Detail detail : {Detail::kVersion, Detail::kExplained}) {
      ReadRequest request(detail, *set);
      request.base = base;
      checkByAddress(readBinImage("f", disk, request), records, *set, detail,
                     "the raw binary reading agrees with its bytes in memory");
    }
  }
}

namespace {

// Scans `size` bytes at `data` as memory from `base` and checks each
// header found: aligned, within the bytes, found again where it stands.
std::vector<FoundHeader> checkedScan(const uint8_t* data, size_t size, uint64_t base) {
  const MemoryView view = memoryViewOf(data, size, base);
  const std::vector<FoundHeader> found = scanHeaders(view);
  uint64_t previous = 0;
  for (const FoundHeader& header : found) {
    check(header.address % 4 == 0, "a header stands on an aligned address");
    check(header.address >= previous, "the headers come by address");
    previous = header.address;
    const uint64_t offset = header.address - base;
    check(header.address >= base && offset < size && header.size <= size - offset,
          "a header lies within the input");
    const std::optional<FoundHeader> again = recogniseHeader(header.kind, view, header.address);
    check(again.has_value() && *again == header, "a header found is recognised again");
  }
  return found;
}

}  // namespace

void checkHeaderScan(const uint8_t* data, size_t size) {
  const std::vector<FoundHeader> low = checkedScan(data, size, 0);
  const uint64_t base = (0 - uint64_t{size}) & ~uint64_t{3};  // the input's end below 2^64
  std::vector<FoundHeader> high = checkedScan(data, size, base);
  for (FoundHeader& header : high) header.address -= base;
  check(high == low, "a scan finds the same headers wherever the memory stands");
}
