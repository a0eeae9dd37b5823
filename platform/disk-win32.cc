// The real disk on Windows: the system's own wide file and directory calls,
// so that every name the file system can store is found and opened,
// whatever the process's code page. Names reach them from the tool's UTF-8
// (platform/wide-win32.h).
#include <windows.h>

#include <atomic>
#include <string>

#include "platform/disk.h"
#include "platform/wide-win32.h"

namespace {

// A regular file read at explicit offsets, so reads need no seek: the bytes
// from `start` on of the file that `handle` opens, which it closes.
class Win32File : public File {
 public:
  Win32File(HANDLE handle, uint64_t size, uint64_t start = 0)
      : handle_(handle), size_(size), start_(start) {}
  ~Win32File() override { CloseHandle(handle_); }

  int64_t readAt(uint64_t offset, void* buffer, size_t size) override {
    char* out = static_cast<char*>(buffer);
    size_t done = 0;
    while (done < size) {
      const uint64_t at = start_ + offset + done;
      OVERLAPPED overlapped = {};
      overlapped.Offset = static_cast<DWORD>(at);
      overlapped.OffsetHigh = static_cast<DWORD>(at >> 32);
      const DWORD want = static_cast<DWORD>(
          size - done < (1u << 30) ? size - done : (1u << 30));
      DWORD got = 0;
      if (!ReadFile(handle_, out + done, want, &got, &overlapped)) {
        const DWORD error = GetLastError();
        if (error == ERROR_HANDLE_EOF) break;
        DWORD none = 0;
        firstError_.compare_exchange_strong(none, error);
        return -1;
      }
      if (got == 0) break;
      done += got;
    }
    return static_cast<int64_t>(done);
  }

  uint64_t size() const override { return size_; }

  std::string readFailure() const override;

 private:
  HANDLE handle_;
  uint64_t size_;
  uint64_t start_;
  std::atomic<DWORD> firstError_{0};  // the first failed read's error code
};

// The system's own message for `error` in a user's words, English where
// the system has it; "" when it has none.
std::string systemMessage(DWORD error) {
  const DWORD languages[] = {MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), 0};
  for (const DWORD language : languages) {
    wchar_t text[512];
    const DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, error, language, text, sizeof text / sizeof *text,
                                   nullptr);
    if (n > 0) return asPhrase(narrow(std::wstring_view(text, n)));
  }
  return "";
}

// Why a call failed with the system's error `error`, in the words that the
// POSIX disk gives for the like error: a phrase in lower case. Errors
// without a like one there get the system's own message.
std::string errorText(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND: case ERROR_PATH_NOT_FOUND: return "no such file";
    case ERROR_ACCESS_DENIED: return "permission denied";
    case ERROR_SHARING_VIOLATION: case ERROR_LOCK_VIOLATION: return "in use by another process";
    case ERROR_INVALID_NAME: case ERROR_BAD_PATHNAME: return "the file name is not valid";
    case ERROR_FILENAME_EXCED_RANGE: return "file name too long";
    case ERROR_DIRECTORY: return "not a directory";
    case ERROR_INVALID_DRIVE: return "no such drive";
    case ERROR_BAD_NETPATH: case ERROR_BAD_NET_NAME: return "no such network path";
    case ERROR_NOT_READY: return "the device is not ready";
    case ERROR_CANT_RESOLVE_FILENAME: return "too many levels of symbolic links";
    case ERROR_TOO_MANY_OPEN_FILES: return "too many open files";
    case ERROR_NOT_ENOUGH_MEMORY: case ERROR_OUTOFMEMORY: return "cannot allocate memory";
    case ERROR_CRC: case ERROR_READ_FAULT: case ERROR_IO_DEVICE: return "input/output error";
    case ERROR_DELETE_PENDING: return "the file is being deleted";
  }
  const std::string message = systemMessage(error);
  return message.empty() ? "system error " + std::to_string(error) : message;
}

std::string Win32File::readFailure() const {
  const DWORD error = firstError_.load();
  return error == 0 ? "" : errorText(error);
}

// The form of `name` that the system's calls take at any length: the name
// itself while its full path fits in MAX_PATH, and else that full path
// behind the "\\?\" prefix, which lifts the limit.
std::wstring systemPath(const std::string& name) {
  std::wstring path = wide(name);
  if (path.rfind(L"\\\\?\\", 0) == 0 || path.rfind(L"\\\\.\\", 0) == 0) return path;
  const DWORD size = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (size <= MAX_PATH) return path;  // the size counts the closing null
  std::wstring full(size, L'\0');
  const DWORD length = GetFullPathNameW(path.c_str(), size, full.data(), nullptr);
  if (length == 0 || length >= size) return path;
  full.resize(length);
  if (full.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

// The search of one pattern, closed when it goes out of scope.
class Search {
 public:
  explicit Search(const std::string& pattern)
      : handle_(FindFirstFileW(systemPath(pattern).c_str(), &data_)),
        error_(handle_ == INVALID_HANDLE_VALUE ? GetLastError() : ERROR_SUCCESS) {}
  ~Search() {
    if (handle_ != INVALID_HANDLE_VALUE) FindClose(handle_);
  }
  bool found() const { return handle_ != INVALID_HANDLE_VALUE; }
  std::string name() const { return narrow(data_.cFileName); }
  // Moves to the next entry; false at the end or when that fails, which
  // error() then tells apart.
  bool next() {
    if (FindNextFileW(handle_, &data_)) return true;
    error_ = GetLastError();
    return false;
  }
  // Why the search found nothing or stopped.
  DWORD error() const { return error_; }

 private:
  WIN32_FIND_DATAW data_;
  HANDLE handle_;
  DWORD error_;
};

// Why the open of `path` failed with the system's error `error`.
std::string openErrorText(const std::wstring& path, DWORD error) {
  if (error == ERROR_ACCESS_DENIED) {
    // The system refuses to open a directory as a file the same way.
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      return "is a directory";
    }
  }
  return errorText(error);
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

// The bytes that a pipe's copy reads and writes at a time.
constexpr DWORD kCopyBlock = 256 * 1024;

// A new file open for reading and writing in the user's temporary
// directory, deleted by the system once it is closed; INVALID_HANDLE_VALUE
// when none can be made, with the system's error set.
HANDLE unlinkedTemporaryFile() {
  wchar_t directory[MAX_PATH + 1];
  wchar_t name[MAX_PATH + 1];
  const DWORD length = GetTempPathW(MAX_PATH + 1, directory);
  if (length == 0 || length > MAX_PATH) return INVALID_HANDLE_VALUE;
  if (GetTempFileNameW(directory, L"fwv", 0, name) == 0) return INVALID_HANDLE_VALUE;
  const HANDLE file = CreateFileW(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    DeleteFileW(name);
    SetLastError(error);
  }
  return file;
}

// A scratch file on a temporary file that the system deletes. Every read
// and write names its offset, so that neither moves the other's place.
class Win32ScratchFile : public ScratchFile {
 public:
  explicit Win32ScratchFile(HANDLE handle) : handle_(handle) {}
  ~Win32ScratchFile() override { CloseHandle(handle_); }

  bool append(const void* data, size_t size) override {
    const char* in = static_cast<const char*>(data);
    for (size_t done = 0; done < size;) {
      OVERLAPPED at = offsetOf(end_ + done);
      DWORD n = 0;
      if (!WriteFile(handle_, in + done, chunk(size - done), &n, &at) || n == 0) return false;
      done += n;
    }
    end_ += size;
    return true;
  }

  bool readAt(uint64_t offset, void* buffer, size_t size) override {
    char* out = static_cast<char*>(buffer);
    for (size_t done = 0; done < size;) {
      OVERLAPPED at = offsetOf(offset + done);
      DWORD n = 0;
      if (!ReadFile(handle_, out + done, chunk(size - done), &n, &at) || n == 0) return false;
      done += n;
    }
    return true;
  }

 private:
  static OVERLAPPED offsetOf(uint64_t offset) {
    OVERLAPPED at = {};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    return at;
  }
  // At most 1 GiB a call.
  static DWORD chunk(size_t left) {
    return static_cast<DWORD>(left < (1u << 30) ? left : (1u << 30));
  }

  const HANDLE handle_;
  uint64_t end_ = 0;  // the bytes written
};

// Copies what `from` holds up to its end into `to`, through the
// kCopyBlock bytes at `block`: the bytes copied, or -1 with `*error` set
// when a read or a write fails. A pipe ends when its writer closes it.
int64_t copyToEnd(HANDLE from, HANDLE to, char* block, std::string* error) {
  int64_t copied = 0;
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(from, block, kCopyBlock, &got, nullptr)) {
      const DWORD code = GetLastError();
      if (code == ERROR_BROKEN_PIPE || code == ERROR_HANDLE_EOF) return copied;
      *error = "reading standard input failed: " + errorText(code);
      return -1;
    }
    if (got == 0) return copied;
    for (DWORD written = 0; written < got;) {
      DWORD n = 0;
      if (!WriteFile(to, block + written, got - written, &n, nullptr) || n == 0) {
        *error = "standard input cannot be held in a temporary file: " +
                 errorText(GetLastError());
        return -1;
      }
      written += n;
    }
    copied += got;
  }
}

// Standard input that is no file on a disk (a pipe, the console), copied
// to its end into a temporary file that the system deletes.
StandardInput copiedStandardInput(HANDLE in) {
  StandardInput input;
  const std::unique_ptr<char[]> block(new char[kCopyBlock]);
  const HANDLE file = unlinkedTemporaryFile();
  if (file == INVALID_HANDLE_VALUE) {
    input.error = "standard input cannot be held in a temporary file: " +
                  errorText(GetLastError());
    return input;
  }
  const int64_t size = copyToEnd(in, file, block.get(), &input.error);
  if (size < 0) {
    CloseHandle(file);
    input.readFailed = true;
    return input;
  }
  input.file = std::make_unique<Win32File>(file, static_cast<uint64_t>(size));
  return input;
}

// Standard input that is a file on a disk, read in place from where its
// position stands, through a handle of its own.
StandardInput fileStandardInput(HANDLE in) {
  StandardInput input;
  HANDLE own = nullptr;
  LARGE_INTEGER size, position, zero = {};
  if (!DuplicateHandle(GetCurrentProcess(), in, GetCurrentProcess(), &own, 0, FALSE,
                       DUPLICATE_SAME_ACCESS)) {
    input.error = errorText(GetLastError());
    return input;
  }
  if (!GetFileSizeEx(own, &size)) {
    input.error = errorText(GetLastError());
    CloseHandle(own);
    return input;
  }
  if (!SetFilePointerEx(own, zero, &position, FILE_CURRENT)) position.QuadPart = 0;
  const uint64_t start = static_cast<uint64_t>(position.QuadPart);
  const uint64_t end = static_cast<uint64_t>(size.QuadPart);
  input.file = std::make_unique<Win32File>(own, end > start ? end - start : 0, start);
  return input;
}

class Win32Disk : public Disk {
 public:
  using Disk::openForRead;

  std::unique_ptr<File> openForRead(const std::string& name,
                                    std::string* error) override {
    // No sharing, as the tool has always opened images: a file that another
    // process holds open is refused rather than read half-written.
    const std::wstring path = systemPath(name);
    const HANDLE handle = CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      return refuseOpen(error, openErrorText(path, GetLastError()));
    }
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
      std::string name = search.name();
      if (name != "." && name != "..") listing.names.push_back(std::move(name));
    } while (search.next());
    if (search.error() != ERROR_NO_MORE_FILES) {
      return failed(search.error(), std::move(listing));
    }
    return listing;
  }

  bool opensShared() const override { return false; }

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
    return search.name();
  }

  StandardInput openStandardInput() override {
    const HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    if (in == nullptr || in == INVALID_HANDLE_VALUE) {
      StandardInput input;
      input.error = "no standard input";
      return input;
    }
    if (GetFileType(in) == FILE_TYPE_DISK) return fileStandardInput(in);
    return copiedStandardInput(in);
  }
  std::unique_ptr<ScratchFile> makeScratchFile() override {
    const HANDLE file = unlinkedTemporaryFile();
    if (file == INVALID_HANDLE_VALUE) return nullptr;
    return std::make_unique<Win32ScratchFile>(file);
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
