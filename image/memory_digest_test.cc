#include "image/memory_digest.h"

#include <gtest/gtest.h>

#include <string>

#include "testing/header_builder.h"

namespace {

std::string hashOf(const std::string& bytes) {
  Sha256 hash;
  hash.update(bytes.data(), bytes.size());
  return digestText(hash.finish());
}

// The memory from its lowest address to its highest, holes as 0xFF, of
// a hole smaller than a block and one of many blocks; none, the digest of
// no byte.
TEST(MemoryDigestTest, HashesHolesAsErasedBytes) {
  const MemoryView view = piecesView({{0x1000, {1, 2, 3}}, {0x1010, {4}}, {0x301000, {5, 6}}});
  std::string flat(0x301002 - 0x1000, '\xFF');
  flat[0] = 1;
  flat[1] = 2;
  flat[2] = 3;
  flat[0x10] = 4;
  flat[0x300000] = 5;
  flat[0x300001] = 6;
  const std::optional<Sha256Digest> digest = memoryDigest(view);
  ASSERT_TRUE(digest.has_value());
  EXPECT_EQ(digestText(*digest), hashOf(flat));
  EXPECT_EQ(digestText(*memoryDigest(piecesView({}))), hashOf(""));
}

}  // namespace
