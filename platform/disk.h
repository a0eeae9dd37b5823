// The operating system's files and directories, as the tool needs them.
// A real implementation per platform and an in-memory one for tests.
#ifndef FWVER_PLATFORM_DISK_H_
#define FWVER_PLATFORM_DISK_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// An open, readable regular file.
class File {
 public:
  virtual ~File() = default;

  // Reads up to `size` bytes starting at `offset` into `buffer`. Returns the
  // number of bytes read, fewer only at the end of the file, or -1 when the
  // read fails.
  virtual int64_t readAt(uint64_t offset, void* buffer, size_t size) = 0;
  // Why the first read that failed failed, in a user's words
  // ("input/output error"); "" while none has, or where the disk cannot
  // tell. Reads on several threads may fail at once: the first is kept.
  virtual std::string readFailure() const { return ""; }

  // The file's length in bytes when it was opened.
  virtual uint64_t size() const = 0;

  // The first offset from `offset` on that may hold a byte other than 0:
  // the end of the hole of a sparse file that `offset` lies in, where the
  // system tells holes apart; else `offset` itself.
  virtual uint64_t dataFrom(uint64_t offset) { return offset; }
};

// A file of the run's own that no directory lists, gone once it is
// closed: where a reading keeps what would not fit in memory.
class ScratchFile {
 public:
  virtual ~ScratchFile() = default;

  // Writes `size` bytes at `data` after those written before; false when
  // the write fails.
  virtual bool append(const void* data, size_t size) = 0;
  // Reads the `size` bytes at `offset` of those written into `buffer`;
  // false unless it reads them all.
  virtual bool readAt(uint64_t offset, void* buffer, size_t size) = 0;
};

// What listing a directory gave.
struct DirectoryListing {
  enum class Status { kOk, kMissing, kFailed };
  Status status = Status::kOk;
  std::vector<std::string> names;  // kFailed: the names read before the failure
  std::string error;               // kFailed: why, in a user's words ("permission denied", "input/output error")
};

// What opening standard input gave: a file, or why there is none.
struct StandardInput {
  std::unique_ptr<File> file;  // null when standard input cannot be read
  bool readFailed = false;     // null file: its bytes could not all be read or held
  std::string error;           // null file: why, in a user's words
};

// Files and directories by name.
class Disk {
 public:
  virtual ~Disk() = default;

  // Opens `name` for reading. Null unless it is a regular file that can be
  // read, and then `*error`, when given, says why in a user's words ("no
  // such file", "is a directory"). Opening never creates anything and never
  // blocks on a device or a pipe.
  virtual std::unique_ptr<File> openForRead(const std::string& name,
                                            std::string* error) = 0;
  std::unique_ptr<File> openForRead(const std::string& name) {
    return openForRead(name, nullptr);
  }

  // The names of the entries of `directory` ("" for the current one), in no
  // particular order, without "." and "..". kMissing when there is no such
  // directory; kFailed when it exists but could not be (fully) listed.
  virtual DirectoryListing listDirectory(const std::string& directory) = 0;

  // Whether a file open for reading can be opened again meanwhile; the
  // Windows disk opens an image for itself alone, so that two readings of
  // one file must not overlap.
  virtual bool opensShared() const { return true; }

  // The name of the entry `name` of `directory` as the directory stores it,
  // when there is one (of any kind, a dangling link included). A name that
  // cannot be looked up for any reason but its absence (too long, no
  // permission) is given back as it stands, so that opening it fails aloud.
  virtual std::optional<std::string> findEntry(const std::string& directory,
                                               const std::string& name) = 0;

  // Standard input as a file, to be asked for once a run: a regular file
  // is read in place, from where its position stands to its end; anything
  // else (a pipe, a terminal) is read to its end in one pass, with bounded
  // memory, into an unlinked temporary file that the file reads, so that
  // every reader can read it as it reads a file. A disk without standard
  // input refuses it.
  virtual StandardInput openStandardInput();
  // A new scratch file, in the system's place for temporary files; null
  // when none can be made (the caller then keeps what it must in memory).
  virtual std::unique_ptr<ScratchFile> makeScratchFile() { return nullptr; }
  // Whether findEntry gives back every name it finds as it was given, in
  // whatever letter case the file system keeps: an open of the name then
  // finds what the look-up would, so that the look-up can wait for an open
  // that fails (POSIX).
  virtual bool findsNamesAsGiven() const { return false; }
};

// The disk of the machine the tool runs on.
std::unique_ptr<Disk> makeRealDisk();

// Why an open was refused when the process, or the system, holds as many
// open files as it may: the same open can pass with fewer files open.
constexpr const char* kTooManyOpenFiles = "too many open files";

// For the disks: a refused open. Sets `*error`, when asked for, to `why`
// and gives the null file.
std::unique_ptr<File> refuseOpen(std::string* error, std::string why);

// For the disks: a system's message as a user reads it in a sentence, first
// letter in lower case, without a full stop or line end ("access is denied").
std::string asPhrase(std::string message);

#endif  // FWVER_PLATFORM_DISK_H_
