#include "fuzz/fuzz_checks.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "app/scanner.h"
#include "image/sbin_image.h"
#include "image/srec_candidates.h"
#include "image/srec_image.h"
#include "image/srec_version_line.h"
#include "image/srecord_line.h"
#include "image/text_line_reader.h"
#include "platform/memory_disk.h"
#include "testing/reference_readers.h"
#include "version/version_locations.h"

namespace {

// Stops the run on a broken promise, whatever the build's assertions.
void check(bool holds, const char* what) {
  if (!holds) {
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
  }
}

// Scans `content` as the file "f" of `disk` and checks that `scanner` finds
// what the reference reading does, at both levels of detail, and that a
// file without a version is explained.
void checkScan(Scanner scanner, MemoryDisk& disk, const std::string& content,
               const std::string& reference, const char* what) {
  disk.addFile("f", content);
  for (Detail detail : {Detail::kVersion, Detail::kExplained}) {
    const Outcome outcome = scanner("f", disk, detail);
    const VersionClass& version = outcome.version;
    check((version.valid ? version.versionText() : "none") == reference, what);
    check(outcome.kind == (version.valid ? OutcomeKind::kVersion : OutcomeKind::kNoVersion),
          "a readable file gives a version or none");
    if (detail == Detail::kExplained && !version.valid) {
      check(!outcome.reason.empty(), "a file without a version is explained");
    }
  }
}

}  // namespace

void checkSRecordLine(const uint8_t* data, size_t size) {
  const std::string_view line(reinterpret_cast<const char*>(data), size);
  SRecordLine record;
  record.data.fill(0xA5);
  record.reset();
  const bool accepted = decodeSRecordLine(record, line);
  check(record.dataLength >= 0 && record.dataLength <= 252, "dataLength in 0..252");
  for (size_t i = static_cast<size_t>(record.dataLength); i < record.data.size(); ++i) {
    check(record.data[i] == 0xA5, "no write past the reported data");
  }
  if (!accepted || size < 4) return;
  check(sRecordLineAddress(line) == record.address, "first look gives the address");
}

void checkSrecImage(const uint8_t* data, size_t size) {
  const std::string content(reinterpret_cast<const char*>(data), size);
  MemoryDisk disk;
  checkScan(readSrecImage, disk, content, referenceSrecVersion(content),
            "S-record scan agrees with decoding every line");

  // The line reader at a small block size, chosen by the input itself, so
  // that lines run across blocks.
  const size_t blockSize = size > 0 ? 1 + data[0] % 80 : 1;
  const size_t keep = size > 1 ? 1 + data[1] % 40 : 4;
  auto file = disk.openForRead("f");
  TextLineReader reader(*file, keep, blockSize);
  std::vector<std::string> lines;
  reader.forEachLine([&](std::string_view head) {
    lines.emplace_back(head);
    return false;
  });
  check(lines == referenceTextLines(content, keep), "lines agree with the whole-file reading");

  // The version line found with every candidate scan this processor runs,
  // at that block size: the line that decoding every line finds.
  const ReferenceVersionLine expected = referenceSrecVersionLine(content);
  for (const CandidateScanner& scanner : availableCandidateScanners()) {
    Outcome outcome;
    outcome.name = "f";
    auto scanned = disk.openForRead("f");
    const bool found = findSrecVersionLine(*scanned, scanner.scan, &outcome, blockSize) ==
                       CandidateLineReader::Status::kStopped;
    check(found == (expected.version != "none"), "every scan finds a version line or none");
    check(!found || (outcome.version.versionText() == expected.version &&
                     outcome.address == expected.address &&
                     outcome.position == expected.offset),
          "every scan finds the first version line");
  }
}

void checkSbinImage(const uint8_t* data, size_t size) {
  const std::string content(reinterpret_cast<const char*>(data), size);
  MemoryDisk disk;
  checkScan(readSbinImage, disk, content, referenceSbinVersion(content),
            "segmented binary walk agrees with the walk in memory");
}
