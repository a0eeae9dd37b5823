/*
 * Builds UF2 images in memory and compares what readUf2Image makes of them with a wanted outcome.
 * The fixed tables and small images state the outcome as text, either a version with its block's
 * offset or the reason there is none, so the wording of the reasons is tested too. The last test
 * takes its wanted version and position from a separate reference reading of random large images,
 * and its wanted reasons from a reading without a pool. The small helpers above the tests make the
 * version bytes, the damaged blocks and the requests.
 */
#include "image/uf2/uf2_image.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "image/missed_version.h"
#include "platform/memory_disk.h"
#include "read/work_pool.h"
#include "testing/container_builder.h"
#include "testing/container_references.h"
#include "testing/read_outcome.h"

namespace {

const Bytes kV1234 = {3, 4, 1, 2};
const Bytes kV5678 = {7, 8, 5, 6};

// Version 1.2.3.4 at bytes 16-19 of 20, as 0x86000 keeps it.
Bytes at86000(const Bytes& version) { return concat(filled(16, 0x55), version); }

// `image` with the 4 bytes at `offset` set to `value`, little-endian.
std::string patched(std::string image, size_t offset, uint32_t value) {
  // The low byte goes first: 477 is 0x1DD and is stored as DD 01 00 00. The image must hold all 4
  // bytes from `offset`, since nothing here extends it.
  for (int i = 0; i < 4; ++i) image[offset + i] = static_cast<char>(value >> (8 * i));
  return image;
}

ReadRequest familyRequest(uint32_t family) {
  ReadRequest request;
  request.family = family;
  return request;
}

ReadRequest byAddressRequest() {
  ReadRequest request;
  request.byAddress = true;
  return request;
}

TEST(ReadUf2ImageTest, TakesEachCountedBlockAsARecordInFileOrder) {
  const Uf2Block code{0x80000, filled(256, 0xAA)};
  const Uf2Block version{0x82000, kV1234};
  // Its version differs from that of the other family, so the outcome tells which family was read.
  // Appended after two blocks of 512 bytes, it lies at offset 1024.
  const std::string nrf = uf2BlockBytes({0x82000, kV5678, 0x2000, kNrf52840Family}, 0, 1);
  const std::string twoFamilies = uf2Image({code, version}) + nrf;
  // 812 is 512 + 300, so the second block keeps 300 of its 512 bytes. The first holds 8 data bytes
  // where the version at 0x86000 needs 20; of these two reasons, the cut must be the one told.
  const std::string shortThenCut = uf2Image({{0x86000, filled(8, 0x55)}, version}).substr(0, 812);
  const struct {
    const char* what;
    std::string content;
    ReadRequest request;
    std::string outcome;
  } cases[] = {
      {"the second block", uf2Image({code, version}), {}, "1.2.3.4 at offset 512"},
      {"0x86000 with 20 bytes", uf2Image({{0x86000, at86000(kV1234)}}), {},
       "1.2.3.4 at offset 0"},
      {"not main flash passed over",
       uf2Image({{0x82000, kV5678, 0x2001}, {0x3DC010, kV1234, 0}}), {}, "1.2.3.4 at offset 512"},
      {"every family without --family", twoFamilies, {}, "1.2.3.4 at offset 512"},
      {"one family", twoFamilies, familyRequest(kNrf52840Family), "5.6.7.8 at offset 1024"},
      {"the other", twoFamilies, familyRequest(kRp2040Family), "1.2.3.4 at offset 512"},
      {"no block names it", twoFamilies, familyRequest(0x12345678),
       "none: no block names the family 0x12345678"},
      {"a family ID only with its flag", uf2Image({{0x82000, kV1234, 0, kNrf52840Family}}),
       familyRequest(kNrf52840Family), "none: no block names the family 0xADA52840"},
      {"the version before a damaged block",
       uf2Image({version}) + patched(uf2Image({code}), 0, 0), {}, "1.2.3.4 at offset 0"},
      {"a wrong start magic", patched(uf2Image({code, version}), 512 + 4, 0x9E5D5158), {},
       "none: block 1 (offset 512) does not start with the UF2 magic numbers"},
      {"a wrong end magic", patched(uf2Image({code, version}), 512 + 508, 0), {},
       "none: block 1 (offset 512) does not end with the UF2 end magic number"},
      {"a payload too large", patched(uf2Image({version}), 16, 477), {},
       "none: block 0 (offset 0) claims 477 payload bytes; a UF2 block holds at most 476"},
      {"a cut block", uf2Image({code, version}).substr(0, 1000), {},
       "none: the record at offset 512 runs past the end of the file"},
      {"a cut block after a short one", shortThenCut, {},
       "none: the record at offset 512 runs past the end of the file"},
      {"the same read by address", shortThenCut, byAddressRequest(),
       "none: the record at offset 512 runs past the end of the file"},
      {"empty", "", {}, "none: the file is empty"},
      {"a short payload", uf2Image({{0x86000, filled(16, 0x55)}}), {},
       "none: the record at 0x86000 (offset 0) has 16 data bytes; the version is read from data "
       "bytes 16-19 (0x86010-0x86013), so it needs 20"},
      {"a block that covers a location", uf2Image({{0x81F00, filled(476, 1)}}), {},
       "none: the record at offset 0 spans 0x81F00-0x820DB and covers 0x82000, but a version "
       "record must start there"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Rows without a request of their own pass a default one, which names no family and does not
    // read by address.
    EXPECT_EQ(readOutcome(readUf2Image, c.content, c.request), c.outcome);
  }
}

TEST(ReadUf2ImageTest, NamesTheLimitOfABlockWhereNoneCanHoldTheVersion) {
  // The version would take data bytes 476-479, while the largest payload ends at byte 475, so the
  // reason must add the block's limit to the record's own shortage.
  const ReadRequest request(Detail::kExplained,
                            LocationSet{{chosenLocation(0x82000, 476)}, true});
  EXPECT_EQ(readOutcome(readUf2Image, uf2Image({{0x82000, filled(476, 1)}}), request),
            "none: the record at 0x82000 (offset 0) has 476 data bytes; the version is read "
            "from data bytes 476-479 (0x821DC-0x821DF), so it needs 480; a UF2 block carries at "
            "most 476 data bytes");
}

TEST(ReadUf2ImageTest, ReadByAddressFillsAFieldFromSeveralBlocks) {
  // 0x82000-0x82001 end the first block, 0x82002-0x82003 start the third.
  const std::string image =
      uf2Image({{0x81FF0, concat(filled(16, 9), {3, 4})}, {0x82000, kV5678, 0x2001},
                {0x82002, {1, 2, 9}}});
  ReadRequest request;
  request.byAddress = true;
  EXPECT_EQ(readOutcome(readUf2Image, image, request), "1.2.3.4 at offset 0");
  EXPECT_EQ(readOutcome(readUf2Image, image), "none: the record at offset 0 spans "
                                             "0x81FF0-0x82001 and covers 0x82000, but a version "
                                             "record must start there");
}

// A large image of blocks of two families, its version block anywhere or
// nowhere, now and then a damaged block or a cut end: read ahead on
// threads, the reading finds the block that the reading in memory finds,
// and explains a file without one as the reading on one thread does; a
// read that fails before the version fails the reading.
TEST(ReadUf2ImageTest, ReadAheadAgreesWithTheReadingInMemory) {
  // A fixed seed gives the same images on every run, so a failing round can be repeated.
  std::mt19937 random(41);
  for (int round = 0; round < 8; ++round) {
    std::vector<Uf2Block> blocks;
    const size_t count = 24000;  // 12 MiB
    const size_t versionAt = round >= 5 ? count : random() % count;  // none from round 5
    for (size_t i = 0; i < count; ++i) {
      const uint32_t family = random() % 2 ? kRp2040Family : kNrf52840Family;
      // Filler payloads follow each other in steps of 256 bytes without a gap. Block 11712 spans
      // 0x3DC000-0x3DC0FF and so covers 0x3DC010, where the table above finds a version, without
      // starting there.
      blocks.push_back(i == versionAt ? Uf2Block{0x82000, kV1234, 0x2000, family}
                                      : Uf2Block{0x100000 + 256 * uint32_t(i), filled(256, 1),
                                                 0x2000, family});
    }
    // A record at a location too short to hold a version.
    const size_t shortAt = random() % count;
    // The 16 bytes end at 0x8600F, just before the version's place at 0x86010. This block may
    // replace the version block itself, so what follows asks the reference, not `versionAt`,
    // whether there is a version.
    blocks[shortAt] = {0x86000, filled(16, 1), 0x2000, blocks[shortAt].family};
    std::string image = uf2Image(blocks);
    if (round == 6) image.resize(image.size() - 100);
    // Zeroing a block's first 4 bytes breaks its start magic, which ends the reading there. Rounds
    // 6 and 7 hold no version, so the cut and the damage show in the reason compared below.
    if (round == 7) image = patched(image, 512 * (random() % count), 0);
    const std::vector<ReferenceRecord> records = referenceUf2Records(image, {});
    const ReferenceVersion expected = referenceRecordVersion(records, builtInLocations());
    MemoryDisk disk;
    disk.addFile("f.uf2", image);
    // Added only when there is a version, as the loop below reads this file only after its
    // `continue` for images without one.
    if (expected.record) disk.addFailingFile("early.uf2", image, expected.record->position);
    // This request has no pool; its reason is what each reading with a pool must repeat.
    const ImageRead alone = readUf2Image("f.uf2", disk, Detail::kExplained);
    for (unsigned threads : {1, 3}) {
      SCOPED_TRACE("round " + std::to_string(round) + ", " + std::to_string(threads) + " threads");
      WorkPool pool(threads + 1);
      const ReadRequest request(Detail::kExplained, builtInLocations(), &pool, 0);
      const ImageRead read = readUf2Image("f.uf2", disk, request);
      EXPECT_EQ(read.version.valid ? read.version.versionText() : "none", expected.version);
      if (!expected.record) {
        // Compared as text, so the reading ahead must choose the same fault to report, with the
        // same offsets, whatever the number of threads.
        EXPECT_EQ(noVersionReason(read.missed, builtInLocations()),
                  noVersionReason(alone.missed, builtInLocations()));
        continue;
      }
      EXPECT_EQ(read.position->value, expected.record->position);
      EXPECT_EQ(readUf2Image("early.uf2", disk, request).result, ReadResult::kUnableToRead);
    }
  }
}

}  // namespace
