// The real disk on Windows: the system's own file and directory calls, on
// narrow names in the process's code page.
#include <windows.h>

#include <string>

#include "platform/disk.h"

namespace {

// A regular file read at explicit offsets, so reads need no seek.
class Win32File : public File {
 public:
  Win32File(HANDLE handle, uint64_t size) : handle_(handle), size_(size) {}
  ~Win32File() override { CloseHandle(handle_); }

  int64_t readAt(uint64_t offset, void* buffer, size_t size) override {
    char* out = static_cast<char*>(buffer);
    size_t done = 0;
    while (done < size) {
      const uint64_t at = offset + done;
      OVERLAPPED overlapped = {};
      overlapped.Offset = static_cast<DWORD>(at);
      overlapped.OffsetHigh = static_cast<DWORD>(at >> 32);
      const DWORD want = static_cast<DWORD>(
          size - done < (1u << 30) ? size - done : (1u << 30));
      DWORD got = 0;
      if (!ReadFile(handle_, out + done, want, &got, &overlapped)) {
        if (GetLastError() == ERROR_HANDLE_EOF) break;
        return -1;
      }
      if (got == 0) break;
      done += got;
    }
    return static_cast<int64_t>(done);
  }

  uint64_t size() const override { return size_; }

 private:
  HANDLE handle_;
  uint64_t size_;
};

// The system's message for `error`, as a phrase.
std::string errorText(DWORD error) {
  char text[256];
  const DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                 nullptr, error, 0, text, sizeof text, nullptr);
  std::string phrase = asPhrase(std::string(text, n));
  return phrase.empty() ? "error " + std::to_string(error) : phrase;
}

// The search of one pattern, closed when it goes out of scope.
class Search {
 public:
  explicit Search(const std::string& pattern)
      : handle_(FindFirstFileA(pattern.c_str(), &data_)),
        error_(handle_ == INVALID_HANDLE_VALUE ? GetLastError() : ERROR_SUCCESS) {}
  ~Search() {
    if (handle_ != INVALID_HANDLE_VALUE) FindClose(handle_);
  }
  bool found() const { return handle_ != INVALID_HANDLE_VALUE; }
  const char* name() const { return data_.cFileName; }
  // Moves to the next entry; false at the end or when that fails, which
  // error() then tells apart.
  bool next() {
    if (FindNextFileA(handle_, &data_)) return true;
    error_ = GetLastError();
    return false;
  }
  // Why the search found nothing or stopped.
  DWORD error() const { return error_; }

 private:
  WIN32_FIND_DATAA data_;
  HANDLE handle_;
  DWORD error_;
};

// Why the open of `name` failed with the system's error `code`, in a
// user's words.
std::string openErrorText(const std::string& name, DWORD code) {
  switch (code) {
    case ERROR_FILE_NOT_FOUND: case ERROR_PATH_NOT_FOUND: return "no such file";
    case ERROR_ACCESS_DENIED: {
      // The system refuses to open a directory as a file the same way.
      const DWORD attributes = GetFileAttributesA(name.c_str());
      const bool directory = attributes != INVALID_FILE_ATTRIBUTES &&
                             (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
      return directory ? "is a directory" : "permission denied";
    }
    case ERROR_SHARING_VIOLATION: return "in use by another process";
    case ERROR_FILENAME_EXCED_RANGE: return "name too long";
    default: return "cannot be opened (system error " + std::to_string(code) + ")";
  }
}

// Whether the first call of a search failed only because the name is not
// there: no such file, directory, drive or network share, or a name that
// cannot be one.
bool isAbsent(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_DIRECTORY:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
      return true;
    default:
      return false;
  }
}

class Win32Disk : public Disk {
 public:
  using Disk::openForRead;

  std::unique_ptr<File> openForRead(const std::string& name,
                                    std::string* error) override {
    // No sharing, as the tool has always opened images: a file that another
    // process holds open is refused rather than read half-written.
    const HANDLE handle = CreateFileA(name.c_str(), GENERIC_READ, 0, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return refuseOpen(error, openErrorText(name, GetLastError()));
    LARGE_INTEGER size;
    if (GetFileType(handle) != FILE_TYPE_DISK || !GetFileSizeEx(handle, &size)) {
      CloseHandle(handle);
      return refuseOpen(error, "not a regular file");
    }
    return std::make_unique<Win32File>(handle, static_cast<uint64_t>(size.QuadPart));
  }

  DirectoryListing listDirectory(const std::string& directory) override {
    DirectoryListing listing;
    Search search(directory + "*");
    if (!search.found()) {
      // No entry matched "*": the directory exists but is empty (only a
      // drive's root lacks "." and "..").
      if (search.error() == ERROR_FILE_NOT_FOUND) return listing;
      if (isAbsent(search.error())) {
        listing.status = DirectoryListing::Status::kMissing;
        return listing;
      }
      return failed(search.error(), std::move(listing));
    }
    do {
      const std::string name = search.name();
      if (name != "." && name != "..") listing.names.push_back(name);
    } while (search.next());
    if (search.error() != ERROR_NO_MORE_FILES) {
      return failed(search.error(), std::move(listing));
    }
    return listing;
  }

  std::optional<std::string> findEntry(const std::string& directory,
                                       const std::string& name) override {
    // The system's search finds the entry whatever the case of the name,
    // and gives it back as the directory stores it. A name it cannot look
    // up for another reason than its absence (too long, no permission) is
    // left to the open, which then fails visibly.
    Search search(directory + name);
    if (!search.found()) {
      if (isAbsent(search.error())) return std::nullopt;
      return name;
    }
    return std::string(search.name());
  }

 private:
  // `listing`, marked failed for the system error `error`.
  static DirectoryListing failed(DWORD error, DirectoryListing listing) {
    listing.status = DirectoryListing::Status::kFailed;
    listing.error = errorText(error);
    return listing;
  }
};

}  // namespace

std::unique_ptr<Disk> makeRealDisk() { return std::make_unique<Win32Disk>(); }
