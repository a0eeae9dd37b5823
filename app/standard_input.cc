#include "app/standard_input.h"

#include <memory>
#include <string>

#include "app/image_formats.h"
#include "app/options.h"
#include "platform/disk.h"

namespace {

// The bytes of standard input that its format is told by.
constexpr size_t kHeadBytes = 16;

// A disk that opens one name as a file that is open already, and passes
// every other call on: so a reader reads standard input by its name as it
// reads any file.
class HeldFileDisk : public Disk {
 public:
  HeldFileDisk(Disk& disk, std::string name, File& file)
      : disk_(disk), name_(std::move(name)), file_(file) {}

  using Disk::openForRead;
  std::unique_ptr<File> openForRead(const std::string& name, std::string* error) override {
    if (name != name_) return disk_.openForRead(name, error);
    return std::make_unique<FileView>(file_);
  }
  DirectoryListing listDirectory(const std::string& directory) override {
    return disk_.listDirectory(directory);
  }
  std::optional<std::string> findEntry(const std::string& directory,
                                       const std::string& name) override {
    return disk_.findEntry(directory, name);
  }
  std::unique_ptr<ScratchFile> makeScratchFile() override { return disk_.makeScratchFile(); }

 private:
  // The held file, left open when the view goes.
  class FileView : public File {
   public:
    explicit FileView(File& file) : file_(file) {}
    int64_t readAt(uint64_t offset, void* buffer, size_t size) override {
      return file_.readAt(offset, buffer, size);
    }
    uint64_t size() const override { return file_.size(); }
    uint64_t dataFrom(uint64_t offset) override { return file_.dataFrom(offset); }
    std::string readFailure() const override { return file_.readFailure(); }

   private:
    File& file_;
  };

  Disk& disk_;
  const std::string name_;
  File& file_;
};

}  // namespace

std::optional<Outcome> StandardInputItem::examine(Disk& disk, const ImageFormat* type,
                                                  Sharing sharing, const Reading& read) {
  const std::string name = kStandardInput;
  if (!input_) input_ = disk.openStandardInput();
  if (!input_->file) {
    if (sharing == Sharing::kShared && !input_->readFailed &&
        input_->error.find(kTooManyOpenFiles) != std::string::npos) {
      input_.reset();  // opened again alone
      return std::nullopt;
    }
    return outcomeOf(name, input_->readFailed ? OutcomeResult::kUnableToRead
                                              : OutcomeResult::kUnableToOpen,
                     input_->error);
  }
  File& file = *input_->file;
  const ImageFormat* format = type;
  if (format == nullptr) {
    uint8_t head[kHeadBytes];
    const int64_t n = file.readAt(0, head, sizeof head);
    if (n < 0) {
      return outcomeOf(name, OutcomeResult::kUnableToRead, "reading standard input failed");
    }
    format = formatForHead(head, static_cast<size_t>(n));
    if (format == nullptr) {
      return outcomeOf(name, OutcomeResult::kUnknownType, standardInputTypeReason(n == 0));
    }
  }
  HeldFileDisk held(disk, name, file);
  return read(*format, held);
}
