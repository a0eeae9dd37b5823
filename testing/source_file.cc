#include "testing/source_file.h"

#include <fstream>
#include <sstream>

std::string sourceFile(const std::string& relative) {
  std::ifstream in(std::string(FWVER_SOURCE_DIR) + "/" + relative, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}
