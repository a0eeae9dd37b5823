#include "testing/walk_cases.h"

#include <gtest/gtest.h>

#include "testing/changing_files.h"

void expectWalkCases(MemoryWalk walk, ReferenceOf reference, const std::vector<WalkCase>& cases) {
  for (const WalkCase& c : cases) {
    SCOPED_TRACE(c.what);
    const WalkedMemory walked = walkMemory(walk, c.content);
    EXPECT_EQ(memoryDifference(walked, reference(c.content)), "");
    EXPECT_EQ(walked.bytes.size(), c.held);
  }
}

void expectCutCases(MemoryWalk walk, ReferenceOf reference, const std::string& image,
                    uint64_t readFrom, const std::vector<CutCase>& cases) {
  for (const CutCase& c : cases) {
    SCOPED_TRACE(c.cutTo);
    CuttingFile file(image, readFrom, c.cutTo);
    WalkedMemory expected = reference(image.substr(0, c.read));
    expected.end = c.end;
    EXPECT_EQ(memoryDifference(walkMemory(walk, file), expected), "");
    EXPECT_TRUE(file.struck());
  }
}
