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

void expectMemoryCases(MemoryWalk walk, ReferenceOf reference,
                       const std::vector<MemoryCase>& cases) {
  for (const MemoryCase& c : cases) {
    SCOPED_TRACE(c.what);
    const WalkedMemory walked = walkMemory(walk, c.content);
    EXPECT_TRUE(walked.viewRead);
    EXPECT_EQ(walked.end, ReadEnd::kEnd);
    EXPECT_EQ(walked.bytes, c.bytes);
    EXPECT_EQ(walked.bytes, reference(c.content).bytes);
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
