#include "platform/sha256.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The digest of `pieces` given one after another.
std::string digestOf(const std::vector<std::string>& pieces) {
  Sha256 hash;
  for (const std::string& piece : pieces) hash.update(piece.data(), piece.size());
  return digestText(hash.finish());
}

// FIPS 180-2's examples, given whole and in pieces.
TEST(Sha256Test, GivesThePublishedDigests) {
  EXPECT_EQ(digestOf({}), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(digestOf({"abc"}),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(digestOf({"a", "", "bc"}),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(digestOf({std::string(999999, 'a'), "a"}),
            "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

}  // namespace
