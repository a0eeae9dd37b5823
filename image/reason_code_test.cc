// The code of a file's reason names what the reading found, in every
// format, whatever the sentence says.
#include "image/reason_code.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "image/bin/bin_image.h"
#include "image/dfuse/dfuse_image.h"
#include "image/elf/elf_image.h"
#include "image/ihex/ihex_image.h"
#include "image/missed_version.h"
#include "image/sbin/sbin_image.h"
#include "image/srec/srec_image.h"
#include "image/uf2/uf2_image.h"
#include "platform/memory_disk.h"
#include "testing/container_builder.h"
#include "testing/image_builder.h"

namespace {

TEST(ReasonCodeTest, NamesWhatTheReadingFound) {
  std::string badCrc = dfuseImage({{0, "", {{0x1000, {1, 2, 3, 4}}}}});
  badCrc[20] ^= 1;
  const Bytes v1234 = {3, 4, 1, 2};
  const struct {
    const char* name;
    std::string content;
    ImageReader read;
    bool byAddress;
    ReasonCode code;
  } cases[] = {
      {"empty", "", readSrecImage, false, ReasonCode::kEmptyFile},
      {"text", "hello\n", readSrecImage, false, ReasonCode::kNotFormat},
      {"text end first", "\x1a" + ihexLine(0, 0x2000, v1234) + "\n", readIhexImage, false,
       ReasonCode::kTextEndsFirst},
      {"short", srecLine(2, 0x86000, filled(16, 0)) + "\n", readSrecImage, false,
       ReasonCode::kShortRecord},
      {"covering", srecLine(2, 0x81FF0, filled(32, 0)) + "\n", readSrecImage, false,
       ReasonCode::kCoveringRecord},
      {"checksum", srecLine(2, 0x82000, v1234).replace(18, 2, "00") + "\n", readSrecImage,
       false, ReasonCode::kChecksumFailed},
      {"damaged line", "S2080820000304010G00\n", readSrecImage, false, ReasonCode::kDamagedLine},
      {"no location", sbinImage({sbinRecord(0x1000, {1})}), readSbinImage, false,
       ReasonCode::kNoRecordAtLocation},
      {"not elf", "not an elf", readElfImage, false, ReasonCode::kNotFormat},
      {"crc", badCrc, readDfuseImage, false, ReasonCode::kCrcMismatch},
      {"uf2 block", std::string(512, '\0'), readUf2Image, false, ReasonCode::kDamagedStructure},
      {"erased", std::string(0x82004, '\xFF'), readBinImage, true, ReasonCode::kFieldErased},
      {"not held", srecLine(2, 0x1000, v1234) + "\n", readSrecImage, true,
       ReasonCode::kFieldNotHeld},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryDisk disk;
    disk.addFile("f", c.content);
    ReadRequest request(Detail::kExplained);
    request.byAddress = c.byAddress;
    const ImageRead read = c.read("f", disk, request);
    ASSERT_EQ(read.result, ReadResult::kNoVersion);
    EXPECT_EQ(explainNoVersion(read.missed, builtInLocations()).code, c.code)
        << noVersionReason(read.missed, builtInLocations());
  }
}

TEST(ReasonCodeTest, NamesAreSnakeCaseAndDistinct) {
  std::set<std::string> names;
  for (const ReasonCode code : allReasonCodes()) {
    const std::string name = reasonCodeName(code);
    EXPECT_EQ(name.find_first_not_of("abcdefghijklmnopqrstuvwxyz_"), std::string::npos) << name;
    EXPECT_TRUE(names.insert(name).second) << name;
  }
}

}  // namespace
