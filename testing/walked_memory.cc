#include "testing/walked_memory.h"

#include <memory>
#include <sstream>

#include "image/image_read.h"
#include "platform/memory_disk.h"

namespace {

// The runs of `bytes`, those that touch joined.
std::vector<std::pair<uint64_t, uint64_t>> spansOf(const std::map<uint64_t, uint8_t>& bytes) {
  std::vector<std::pair<uint64_t, uint64_t>> spans;
  for (const auto& [address, byte] : bytes) {
    if (!spans.empty() && spans.back().first + spans.back().second == address) {
      ++spans.back().second;
    } else {
      spans.push_back({address, 1});
    }
  }
  return spans;
}

}  // namespace

WalkedMemory walkMemory(MemoryWalk walk, File& file) {
  return walkMemory(walk, file, ReadRequest());
}

WalkedMemory walkMemory(MemoryWalk walk, File& file, const ReadRequest& request) {
  ImageMemory memory(file);
  WalkedMemory walked;
  walked.end = walk(file, request, &memory);
  const MemoryView view = memory.view();
  for (const MemorySpan& span : view.spans) {
    walked.spans.push_back({span.address, span.size});
    std::vector<uint8_t> bytes(static_cast<size_t>(span.size));
    walked.viewRead &= view.read(span.address, bytes.data(), bytes.size());
    for (size_t i = 0; i < bytes.size(); ++i) walked.bytes[span.address + i] = bytes[i];
  }
  return walked;
}

WalkedMemory walkMemory(MemoryWalk walk, const std::string& content) {
  return walkMemory(walk, content, ReadRequest());
}

WalkedMemory walkMemory(MemoryWalk walk, const std::string& content,
                        const ReadRequest& request) {
  MemoryDisk disk;
  disk.addFile("image", content);
  const std::unique_ptr<File> file = disk.openForRead("image");
  return walkMemory(walk, *file, request);
}

WalkedMemory referenceMemory(const std::vector<ReferenceBytes>& records) {
  WalkedMemory laid;
  for (const ReferenceBytes& record : records) {
    for (size_t i = 0; i < record.bytes.size(); ++i) {
      const uint64_t address = record.address + i;
      if (address >> 32 == 0) laid.bytes.emplace(address, static_cast<uint8_t>(record.bytes[i]));
    }
  }
  laid.spans = spansOf(laid.bytes);
  return laid;
}

MemoryBytes runsOf(const std::vector<std::pair<uint64_t, std::vector<uint8_t>>>& runs) {
  MemoryBytes bytes;
  for (const auto& [address, data] : runs) {
    for (size_t i = 0; i < data.size(); ++i) bytes[address + i] = data[i];
  }
  return bytes;
}

std::string memoryDifference(const WalkedMemory& walked, const WalkedMemory& expected) {
  std::ostringstream out;
  out << std::hex;
  if (walked.end != expected.end) {
    out << "ended " << static_cast<int>(walked.end) << ", not " << static_cast<int>(expected.end);
  } else if (!walked.viewRead) {
    out << "the view failed a read of its own spans";
  } else if (walked.spans != expected.spans) {
    size_t i = 0;
    while (i < walked.spans.size() && i < expected.spans.size() &&
           walked.spans[i] == expected.spans[i]) {
      ++i;
    }
    const auto describe = [&](const std::vector<std::pair<uint64_t, uint64_t>>& spans) {
      if (i == spans.size()) return std::string("none");
      std::ostringstream span;
      span << std::hex << "0x" << spans[i].first << " +0x" << spans[i].second;
      return span.str();
    };
    out << "span " << i << ": " << describe(walked.spans) << ", not " << describe(expected.spans);
  } else {
    for (const auto& [address, byte] : expected.bytes) {
      const uint8_t got = walked.bytes.at(address);
      if (got != byte) {
        out << "byte at 0x" << address << ": 0x" << unsigned{got} << ", not 0x" << unsigned{byte};
        break;
      }
    }
  }
  return out.str();
}
