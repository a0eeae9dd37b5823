#include "image/dfuse/dfuse_image.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>

#include "image/dfuse/dfu_crc.h"
#include "platform/memory_disk.h"
#include "testing/container_builder.h"
#include "testing/read_outcome.h"

namespace {

const Bytes kV1234 = {3, 4, 1, 2};
const Bytes kV5678 = {7, 8, 5, 6};

// Offsets in a body of dfuseBody: the prefix's fields, a target's, an
// element's.
constexpr size_t kFirstTarget = 11;
constexpr size_t kFirstElement = kFirstTarget + 274;

// `body` with the 4 bytes at `offset` set to `value`, little-endian.
std::string patched(std::string body, size_t offset, uint32_t value) {
  for (int i = 0; i < 4; ++i) body[offset + i] = static_cast<char>(value >> (8 * i));
  return body;
}

std::string hex32(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", value);
  return text;
}

// The CRC that the last 4 bytes of a file store.
uint32_t storedCrc(const std::string& file) {
  uint32_t crc = 0;
  for (int i = 0; i < 4; ++i) crc |= uint32_t(uint8_t(file[file.size() - 4 + i])) << (8 * i);
  return crc;
}

const DfuseTarget kFlash{0, "Internal Flash", {{0x08000000, filled(24, 0xAA)}, {0x82000, kV1234}}};
const DfuseTarget kOptions{1, "Option Bytes", {{0x86000, concat(filled(16, 0x55), kV5678)}}};

TEST(ReadDfuseImageTest, TakesTheElementsOfEachTargetInFileOrder) {
  const std::string body = dfuseBody({kFlash, kOptions});
  const size_t second = kFirstElement + 8 + 24;  // the element at 0x82000
  const size_t secondTarget = kFirstTarget + 274 + 44;
  const struct {
    const char* what;
    std::string content;
    std::string outcome;
  } cases[] = {
      {"the second element", withDfuSuffix(body), "1.2.3.4 at offset " + std::to_string(second)},
      {"the second target", dfuseImage({{0, "", {{0x1000, {}}}}, kOptions}),
       "5.6.7.8 at offset " + std::to_string(kFirstTarget + 274 + 8 + 274)},
      {"the first in file order", dfuseImage({kOptions, kFlash}),
       "5.6.7.8 at offset " + std::to_string(kFirstElement)},
      {"a version before a damaged target", withDfuSuffix(patched(body, secondTarget, 0)),
       "1.2.3.4 at offset " + std::to_string(second)},
      {"a target without a name", dfuseImage({{0, "", {{0x3DC010, kV1234}}}}),
       "1.2.3.4 at offset " + std::to_string(kFirstElement)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(readOutcome(readDfuseImage, c.content), c.outcome);
  }
}

TEST(ReadDfuseImageTest, ExplainsASuffixOrAHeaderThatIsWrong) {
  // One target of elements at no location: 24 bytes at 0x1000, 4 at 0x2000.
  const DfuseTarget target{0, "Flash", {{0x1000, filled(24, 0xAA)}, {0x2000, {1, 2, 3, 4}}}};
  const std::string body = dfuseBody({target});
  const std::string two = dfuseBody({target, target});
  const struct {
    const char* what;
    std::string content;
    std::string reason;
  } cases[] = {
      {"empty", "", "the file is empty"},
      {"too short", "abc", "the file holds 3 bytes, too few for a DFU suffix of 16"},
      {"no suffix", body + std::string(16, 'x'),
       "the file has no DFU suffix: its last 16 bytes do not hold 'UFD' and the length 16"},
      {"a suffix alone", withDfuSuffix(""), "not a DfuSe file: no prefix before the DFU suffix"},
      {"not DfuSe", withDfuSuffix("DfuSx" + body.substr(5)),
       "not a DfuSe file: it does not start with 'DfuSe'"},
      {"version 2", withDfuSuffix(body.substr(0, 5) + '\x02' + body.substr(6)),
       "the DfuSe prefix gives version 2; only version 1 is read"},
      {"an image size that disagrees", withDfuSuffix(patched(body, 6, 99)),
       "the DfuSe prefix gives an image of 99 bytes, but the file holds 329 before its DFU "
       "suffix"},
      {"no 'Target'", withDfuSuffix(patched(body, kFirstTarget, 0)),
       "target 0 (offset 11) does not start with 'Target'"},
      {"a target past the image", withDfuSuffix(patched(body, kFirstTarget + 266, 5000)),
       "target 0 (offset 11) gives its elements 5000 bytes, past the end of the image"},
      {"an element past its target", withDfuSuffix(patched(body, kFirstElement + 4, 40)),
       "element 0 (offset 285) of target 0 (offset 11) runs past the end of its target"},
      {"more elements than its size holds", withDfuSuffix(patched(body, kFirstTarget + 270, 3)),
       "element 2 (offset 329) of target 0 (offset 11) runs past the end of its target"},
      {"fewer elements than its size holds", withDfuSuffix(patched(body, kFirstTarget + 270, 1)),
       "target 0 (offset 11) gives its elements 44 bytes, but its 1 elements hold 32"},
      {"more targets than the prefix counts",
       withDfuSuffix(two.substr(0, 10) + '\x01' + two.substr(11)),
       "the DfuSe image's 1 targets end at offset 329, but its prefix gives 647 bytes"},
      {"a target past the prefix's count",
       withDfuSuffix(body.substr(0, 10) + '\x02' + body.substr(11)),
       "target 1 (offset 329) runs past the end of the image"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(readOutcome(readDfuseImage, c.content), "none: " + c.reason);
  }
}

// Packers write the prefix's image size as the file without its suffix,
// the whole file, or the file without the prefix: each is read, the
// targets' sizes deciding; any other size is refused.
TEST(ReadDfuseImageTest, ReadsTheImageSizesThatPackersWrite) {
  const std::string body = dfuseBody({kFlash});
  const uint32_t size = static_cast<uint32_t>(body.size());
  const std::string version = "1.2.3.4 at offset " + std::to_string(kFirstElement + 8 + 24);
  const std::string wrong = "none: the DfuSe prefix gives an image of ";
  const struct {
    const char* what;
    uint32_t imageSize;
    std::string outcome;
  } cases[] = {
      {"without the suffix", size, version},
      {"the whole file", size + 16, version},
      {"without the prefix", size - 11, version},
      {"one more", size + 1, wrong + std::to_string(size + 1) + " bytes, but the file holds " +
                                 std::to_string(size) + " before its DFU suffix"},
      {"without prefix and suffix", size - 27,
       wrong + std::to_string(size - 27) + " bytes, but the file holds " + std::to_string(size) +
           " before its DFU suffix"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string file = withDfuSuffix(patched(body, 6, c.imageSize));
    EXPECT_EQ(readOutcome(readDfuseImage, file), c.outcome);
    ReadRequest byAddress;
    byAddress.byAddress = true;
    EXPECT_EQ(readOutcome(readDfuseImage, file, byAddress), c.outcome);
  }
  // Whatever size the prefix gives, the targets must fill the file.
  const std::string plain = dfuseBody({{0, "", {{0x1000, filled(8, 1)}}}});
  const uint32_t plainSize = static_cast<uint32_t>(plain.size());
  const std::string longer = withDfuSuffix(patched(plain + "xyz", 6, plainSize + 3 + 16));
  EXPECT_EQ(readOutcome(readDfuseImage, longer),
            "none: the DfuSe image's 1 targets end at offset " + std::to_string(plainSize) +
                ", but the file holds " + std::to_string(plainSize + 3) +
                " bytes before its DFU suffix");
}

// A disk of one file that a writer rewrites while it is read: its reads
// give `before` until `reads` of them are made, and `after` from then on.
class RewrittenDisk : public MemoryDisk {
 public:
  RewrittenDisk(std::string before, std::string after, int reads)
      : before_(std::move(before)), after_(std::move(after)), reads_(reads) {}
  std::unique_ptr<File> openForRead(const std::string&, std::string*) override {
    return std::make_unique<RewrittenFile>(*this);
  }
  // How many reads were made.
  int made() const { return made_; }

 private:
  class RewrittenFile : public File {
   public:
    explicit RewrittenFile(RewrittenDisk& disk) : disk_(disk) {}
    int64_t readAt(uint64_t offset, void* buffer, size_t size) override {
      const std::string& content = disk_.made_++ < disk_.reads_ ? disk_.before_ : disk_.after_;
      if (offset >= content.size()) return 0;
      const size_t n = std::min<size_t>(size, content.size() - offset);
      std::memcpy(buffer, content.data() + offset, n);
      return static_cast<int64_t>(n);
    }
    uint64_t size() const override { return disk_.before_.size(); }

   private:
    RewrittenDisk& disk_;
  };
  std::string before_, after_;
  int reads_;
  int made_ = 0;
};

// A file whose version bytes a writer changes while it is read, its CRC
// left as it was, gives the version only from bytes that the CRC covered:
// the first version, or none for the CRC, never the version written
// meanwhile, however many reads come before the change.
TEST(ReadDfuseImageTest, AFileRewrittenWhileItIsReadGivesNoVersionItsCrcMisses) {
  const Bytes large = filled(3 << 20, 0x33);
  const struct {
    const char* what;
    std::vector<DfuseTarget> targets;
  } files[] = {
      {"small", {kFlash}},
      {"the version after a large element", {{0, "", {{0x08000000, large}, {0x82000, kV1234}}}}},
      {"the version before a large element", {{0, "", {{0x82000, kV1234}, {0x08000000, large}}}}},
  };
  for (const auto& f : files) {
    SCOPED_TRACE(f.what);
    const std::string before = dfuseImage(f.targets);
    std::string after = before;
    const size_t field = after.find(std::string("\x03\x04\x01\x02", 4));
    after.replace(field, 4, "\x07\x08\x05\x06");
    const std::string crcFault = "the DFU suffix's CRC is " + hex32(storedCrc(before));
    for (const bool byAddress : {false, true}) {
      for (const Detail detail : {Detail::kVersion, Detail::kExplained}) {
        ReadRequest request(detail);
        request.byAddress = byAddress;
        bool sawVersion = false;
        for (int reads = 0;; ++reads) {
          SCOPED_TRACE(reads);
          RewrittenDisk disk(before, after, reads);
          const ImageRead read = readDfuseImage("f", disk, request);
          if (read.version.valid) {
            EXPECT_EQ(read.version.versionText(), "1.2.3.4");
            sawVersion = true;
          } else {
            EXPECT_EQ(read.result, ReadResult::kNoVersion);
            if (detail == Detail::kExplained) {
              ASSERT_TRUE(read.missed.structureFault);
              const FormatFault& fault = *read.missed.structureFault;
              EXPECT_EQ(fault.code, ReasonCode::kCrcMismatch);
              EXPECT_EQ(fault.text.rfind(crcFault, 0), 0u) << fault.text;
            }
          }
          if (disk.made() <= reads) break;  // every read gave `before`
        }
        EXPECT_TRUE(sawVersion);
      }
    }
  }
}

// The pass reads the file in large pieces: a header or a version that lies
// across the end of one, or far past it, is read whole.
TEST(ReadDfuseImageTest, ReadsAVersionAcrossThePassesPieces) {
  const size_t firstPiece = (1 << 20) + (128 << 10);
  for (const size_t header : {firstPiece - 10, firstPiece - 8, firstPiece - 6, firstPiece - 2,
                              firstPiece, firstPiece + 3, size_t{3} << 20}) {
    SCOPED_TRACE(header);
    const Bytes filler = filled(header - kFirstElement - 8, 0x33);
    const std::string file = dfuseImage({{0, "", {{0x08000000, filler}, {0x82000, kV1234}}}});
    ReadRequest byAddress;
    byAddress.byAddress = true;
    const std::string version = "1.2.3.4 at offset " + std::to_string(header);
    EXPECT_EQ(readOutcome(readDfuseImage, file), version);
    EXPECT_EQ(readOutcome(readDfuseImage, file, byAddress), version);
  }
}

TEST(ReadDfuseImageTest, AChangedByteFailsTheCrcWhereverItIs) {
  const std::string file = dfuseImage({kFlash, kOptions});
  for (size_t at = 0; at < file.size() - 16; at += 7) {
    SCOPED_TRACE(at);
    std::string changed = file;
    changed[at] ^= 0x20;
    // The CRC of the changed bytes, as the builder computes it bit by bit.
    const uint32_t computed = storedCrc(withDfuSuffix(changed.substr(0, changed.size() - 16)));
    EXPECT_EQ(readOutcome(readDfuseImage, changed),
              "none: the DFU suffix's CRC is " + hex32(storedCrc(file)) +
                  ", but the file's bytes give " + hex32(computed));
  }
}

TEST(ReadDfuseImageTest, ReadsOnlyTheLeadingBytesOfALargeElement) {
  const Bytes large = concat(concat(filled(60000, 0x33), {4, 3, 2, 1}), filled(2 << 20, 0x44));
  const LocationSet at60000{{chosenLocation(0x20000, 60000, *layoutNamed("3210"))}, true};
  const ReadRequest request(Detail::kExplained, at60000);
  EXPECT_EQ(readOutcome(readDfuseImage, dfuseImage({{0, "", {{0x20000, large}}}}), request),
            "1.2.3.4 at offset " + std::to_string(kFirstElement));
}

TEST(ReadDfuseImageTest, ReadByAddressFillsAFieldFromSeveralElements) {
  const std::string file = dfuseImage(
      {{0, "", {{0x81FFE, {9, 9, 3, 4}}}}, {1, "", {{0x82002, {1, 2}}, {0x82000, kV5678}}}});
  ReadRequest request;
  request.byAddress = true;
  EXPECT_EQ(readOutcome(readDfuseImage, file, request),
            "1.2.3.4 at offset " + std::to_string(kFirstElement));
}

// Read by address, the fields of one element are read in file order even
// where the locations come in another, and lie further apart than the
// pass reads at once: the field at the higher address, first in order,
// decides when it gives a version.
TEST(ReadDfuseImageTest, ReadByAddressTakesFieldsOfOneElementInAnyOrder) {
  const LocationSet higherFirst{{chosenLocation(0x282000, 0), chosenLocation(0x82000, 0)}, true};
  ReadRequest request(Detail::kExplained, higherFirst);
  request.byAddress = true;
  const std::string at = " at offset " + std::to_string(kFirstElement);
  const struct {
    Bytes higher;
    std::string outcome;
  } cases[] = {{kV5678, "5.6.7.8" + at}, {filled(4, 0xFF), "1.2.3.4" + at}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.outcome);
    const Bytes data = concat(concat(kV1234, filled((2 << 20) - 4, 0x33)), c.higher);
    EXPECT_EQ(readOutcome(readDfuseImage, dfuseImage({{0, "", {{0x82000, data}}}}), request),
              c.outcome);
  }
}

// Carried on in any pieces, from any start, the CRC is the one of a bit at
// a time (the builder's).
TEST(DfuCrcTest, PiecesGiveTheCrcOfBits) {
  std::mt19937 random(5);
  for (int round = 0; round < 200; ++round) {
    std::string bytes(random() % 100, '\0');
    for (char& c : bytes) c = static_cast<char>(random());
    const std::string file = withDfuSuffix(bytes);
    const auto data = reinterpret_cast<const uint8_t*>(file.data());
    uint32_t crc = kDfuCrcStart;
    for (size_t at = 0, end = file.size() - 4; at < end;) {
      const size_t piece = std::min<size_t>(random() % 20, end - at);
      crc = dfuCrc(crc, data + at, piece);
      at += piece;
    }
    EXPECT_EQ(crc, storedCrc(file));
  }
}

// Known CRCs: the check value of this CRC over "123456789", and the one
// stored in the example DfuSe file, which dfu-suffix accepts.
TEST(DfuCrcTest, GivesKnownCrcs) {
  std::ifstream example(FWVER_SOURCE_DIR "/examples/app.dfu", std::ios::binary);
  const std::string app{std::istreambuf_iterator<char>(example), {}};
  ASSERT_GT(app.size(), 16u);
  const struct {
    std::string bytes;
    uint32_t crc;
  } cases[] = {{"123456789", 0x340BC6D9}, {app.substr(0, app.size() - 4), 0x2CE3E4EB}};
  for (const auto& c : cases) {
    const auto data = reinterpret_cast<const uint8_t*>(c.bytes.data());
    EXPECT_EQ(dfuCrc(kDfuCrcStart, data, c.bytes.size()), c.crc) << hex32(c.crc);
  }
}

}  // namespace

