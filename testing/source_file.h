// The files of the source tree that tests read: documents, examples and
// test data.
#ifndef FWVER_TESTING_SOURCE_FILE_H_
#define FWVER_TESTING_SOURCE_FILE_H_

#include <string>

// The bytes of the file at `relative` in the source tree ("README.md",
// "app/testdata/x.hex"); empty when there is none.
std::string sourceFile(const std::string& relative);

#endif  // FWVER_TESTING_SOURCE_FILE_H_
