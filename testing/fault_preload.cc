// A library that the fault suite loads into fwver with LD_PRELOAD: it makes
// one kind of call fail on cue, so that the suite can sweep the failure over
// every call of a run. The environment sets it:
//   FWVER_FAULT      the kind of fault, one of kFaults below
//   FWVER_FAULT_N    the call that fails first, counted from 1; 0 only counts
//   FWVER_FAULT_LOG  a file that gets "calls C injected I" when fwver exits
// Only calls made while main() runs count, so that the start-up and the end
// of the C and C++ run-times stay out of the sweep; reads count only on the
// files that fwver itself opened and on standard input.
#include <dirent.h>
#include <dlfcn.h>
#include <pthread.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace {

// The kinds of fault, and what the call that meets one does.
enum class Fault {
  kNone,
  kReadEio,        // this read and every later one fail with EIO
  kReadShort,      // this read and every later one give at most one byte
  kReadEintr,      // this read fails with EINTR, once
  kReadEof,        // this read and every later one find the end of the file
  kTruncate,       // the file is cut halfway past this read's offset first
  kGrow,           // a line with another version is appended to the file first
  kReaddirEio,     // this readdir and every later one fail with EIO
  kOpendirEacces,  // this opendir fails with EACCES, once
  kOpendirEmfile,  // this opendir fails with EMFILE, once
  kAlloc,          // this allocation fails, once
  kAllocOn,        // this allocation and every later one fail
  kThreadStart,    // this thread start and every later one fail with EAGAIN
  kStdout,         // standard output becomes /dev/full before this write
  kStderr,         // standard error becomes /dev/full before this write
};

// The kinds by name; a fault `once` strikes the call FWVER_FAULT_N only,
// the others every call from there on.
const struct {
  const char* name;
  Fault fault;
  bool once;
} kFaults[] = {
    {"read_eio", Fault::kReadEio, false},
    {"read_short", Fault::kReadShort, false},
    {"read_eintr", Fault::kReadEintr, true},
    {"read_eof", Fault::kReadEof, false},
    {"truncate", Fault::kTruncate, true},
    {"grow", Fault::kGrow, true},
    {"readdir_eio", Fault::kReaddirEio, false},
    {"opendir_eacces", Fault::kOpendirEacces, true},
    {"opendir_emfile", Fault::kOpendirEmfile, true},
    {"alloc", Fault::kAlloc, true},
    {"alloc_on", Fault::kAllocOn, false},
    {"thread_start", Fault::kThreadStart, false},
    {"stdout", Fault::kStdout, true},
    {"stderr", Fault::kStderr, true},
};

// An S-record line of version 9.9.9.9 at 0x82000: what a grown file gains.
const char kGrowth[] = "\nS20808200009090909AB\n";

// The settings, and what the run has met so far.
Fault fault = Fault::kNone;
bool once = false;
long failAt = 0;
const char* logPath = nullptr;
bool inMain = false;  // while fwver's main() runs
// fwver calls from several threads: the counts and marks are atomic, and a
// fault `once` strikes the one call that counts to FWVER_FAULT_N.
std::atomic<long> calls{0};     // calls of the fault's kind made in main()
std::atomic<long> injected{0};  // how many of them met the fault
constexpr int kMaxFd = 1024;
std::atomic<bool> imageFd[kMaxFd];  // opened by fwver in main(), so an image file

// Counts one call of `kind`; true when it is to meet the fault.
bool strikes(Fault kind) {
  if (fault != kind || !inMain) return false;
  const long call = ++calls;
  const bool hit = failAt > 0 && (once ? call == failAt : call >= failAt);
  if (hit) ++injected;
  return hit;
}

// Whether fwver reads an image through `fd`: a file it opened, or its
// standard input.
bool isImage(int fd) { return fd == 0 || (fd > 0 && fd < kMaxFd && imageFd[fd]); }

// Opens the file behind `fd` again, for writing, without the calls that
// this library counts.
int reopenForWrite(int fd, int flags) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
  return static_cast<int>(syscall(SYS_openat, AT_FDCWD, path, O_WRONLY | flags));
}

// Changes the file behind `fd` before the read at `offset`, as the truncate
// and grow faults say. A pipe is left alone: what it brings is what its
// writer wrote, which a cut or a growth of a file does not stand for.
void changeFile(Fault kind, int fd, off_t offset) {
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return;
  const int out = reopenForWrite(fd, kind == Fault::kGrow ? O_APPEND : 0);
  if (out < 0) return;
  if (kind == Fault::kGrow) {
    syscall(SYS_write, out, kGrowth, sizeof kGrowth - 1);
  } else {
    const off_t end = st.st_size;
    syscall(SYS_ftruncate, out, offset < end ? offset + (end - offset) / 2 : offset);
  }
  syscall(SYS_close, out);
}

// One read of an image file by fwver, at `offset` (-1: the file position).
ssize_t faultyRead(int fd, void* buffer, size_t size, off_t offset) {
  if (isImage(fd)) {
    for (Fault kind : {Fault::kTruncate, Fault::kGrow}) {
      if (strikes(kind)) {
        changeFile(kind, fd, offset >= 0 ? offset : lseek(fd, 0, SEEK_CUR));
      }
    }
    if (strikes(Fault::kReadEio)) {
      errno = EIO;
      return -1;
    }
    if (strikes(Fault::kReadEintr)) {
      errno = EINTR;
      return -1;
    }
    if (strikes(Fault::kReadEof)) return 0;
    if (strikes(Fault::kReadShort) && size > 1) size = 1;
  }
  return offset >= 0 ? syscall(SYS_pread64, fd, buffer, size, offset)
                     : syscall(SYS_read, fd, buffer, size);
}

// Turns standard output (1) or standard error (2) into /dev/full, where
// every write fails with ENOSPC, when this call is the one to meet the
// stream's fault.
void maybeFill(int fd) {
  if (!strikes(fd == 1 ? Fault::kStdout : Fault::kStderr)) return;
  const int full = static_cast<int>(
      syscall(SYS_openat, AT_FDCWD, "/dev/full", O_WRONLY | O_CLOEXEC));
  if (full < 0) return;
  dup2(full, fd);
  syscall(SYS_close, full);
}

// The descriptor of `stream` when it is standard output or error, or -1.
int standardFd(FILE* stream) { return stream == stdout ? 1 : stream == stderr ? 2 : -1; }

void maybeFillStream(FILE* stream) {
  if (const int fd = standardFd(stream); fd > 0) maybeFill(fd);
}

using MainFunction = int (*)(int, char**, char**);
MainFunction realMain;  // fwver's main()

// The C library's own functions behind the ones here, found before main()
// so that finding them allocates nothing that the sweep counts.
struct {
  int (*libcStartMain)(MainFunction, int, char**, void (*)(), void (*)(),
                       void (*)(), void*);
  DIR* (*opendir)(const char*);
  dirent* (*readdir)(DIR*);
  dirent64* (*readdir64)(DIR*);
  size_t (*fwrite)(const void*, size_t, size_t, FILE*);
  int (*fputs)(const char*, FILE*);
  int (*fputc)(int, FILE*);
  int (*putc)(int, FILE*);
  int (*fflush)(FILE*);
  int (*pthreadCreate)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
} next;

// Sets `*function` to the next definition of `name` after this library.
template <typename Function>
void find(Function* function, const char* name) {
  *function = reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

// Fills `next`.
void resolveNext() {
  find(&next.libcStartMain, "__libc_start_main");
  find(&next.opendir, "opendir");
  find(&next.readdir, "readdir");
  find(&next.readdir64, "readdir64");
  find(&next.fwrite, "fwrite");
  find(&next.fputs, "fputs");
  find(&next.fputc, "fputc");
  find(&next.putc, "putc");
  find(&next.fflush, "fflush");
  find(&next.pthreadCreate, "pthread_create");
}

// fwver's main(), marked as running while it does.
int countedMain(int argc, char** argv, char** envp) {
  inMain = true;
  const int result = realMain(argc, argv, envp);
  inMain = false;
  return result;
}

// Reads the settings and finds the functions behind, before main().
__attribute__((constructor)) void readSettings() {
  const char* kind = std::getenv("FWVER_FAULT");
  for (const auto& known : kFaults) {
    if (kind != nullptr && std::strcmp(kind, known.name) == 0) {
      fault = known.fault;
      once = known.once;
    }
  }
  const char* n = std::getenv("FWVER_FAULT_N");
  failAt = n != nullptr ? std::atol(n) : 0;
  logPath = std::getenv("FWVER_FAULT_LOG");
  resolveNext();
}

// Tells the suite what the run met, at exit.
__attribute__((destructor)) void writeLog() {
  if (logPath == nullptr) return;
  char text[64];
  const int size = std::snprintf(text, sizeof text, "calls %ld injected %ld\n",
                                 calls.load(), injected.load());
  const int fd = static_cast<int>(
      syscall(SYS_openat, AT_FDCWD, logPath, O_WRONLY | O_CREAT | O_TRUNC, 0644));
  if (fd < 0) return;
  syscall(SYS_write, fd, text, static_cast<size_t>(size));
  syscall(SYS_close, fd);
}

// The mode argument of an open() that creates a file, or 0.
mode_t modeArgument(int flags, va_list args) {
  if ((flags & (O_CREAT | O_TMPFILE)) == 0) return 0;
  return static_cast<mode_t>(va_arg(args, int));
}

// Opens `path` with the system call itself, and notes a descriptor that
// main() opened as one of the images.
int openNoted(const char* path, int flags, mode_t mode) {
  const int fd = static_cast<int>(syscall(SYS_openat, AT_FDCWD, path, flags, mode));
  if (inMain && fd >= 0 && fd < kMaxFd) imageFd[fd] = true;
  return fd;
}

}  // namespace

extern "C" {

// The C run-time's entry to main(), which this library wraps to know when
// main() runs.
int __libc_start_main(MainFunction main, int argc, char** argv, void (*init)(),
                      void (*fini)(), void (*rtldFini)(), void* stackEnd) {
  realMain = main;
  return next.libcStartMain(countedMain, argc, argv, init, fini, rtldFini,
                            stackEnd);
}

int open(const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const mode_t mode = modeArgument(flags, args);
  va_end(args);
  return openNoted(path, flags, mode);
}

int open64(const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const mode_t mode = modeArgument(flags, args);
  va_end(args);
  return openNoted(path, flags, mode);
}

// A copy of standard input's descriptor (standard input read in place)
// is an image as standard input is.
int fcntlNoted(int fd, int cmd, long argument) {
  const int result = static_cast<int>(syscall(SYS_fcntl, fd, cmd, argument));
  const bool copy = cmd == F_DUPFD || cmd == F_DUPFD_CLOEXEC;
  if (copy && isImage(fd) && result >= 0 && result < kMaxFd) imageFd[result] = true;
  return result;
}

int fcntl(int fd, int cmd, ...) {
  va_list args;
  va_start(args, cmd);
  const long argument = va_arg(args, long);
  va_end(args);
  return fcntlNoted(fd, cmd, argument);
}

int fcntl64(int fd, int cmd, ...) {
  va_list args;
  va_start(args, cmd);
  const long argument = va_arg(args, long);
  va_end(args);
  return fcntlNoted(fd, cmd, argument);
}

int close(int fd) {
  if (fd >= 0 && fd < kMaxFd) imageFd[fd] = false;
  return static_cast<int>(syscall(SYS_close, fd));
}

ssize_t pread(int fd, void* buffer, size_t size, off_t offset) {
  return faultyRead(fd, buffer, size, offset);
}

ssize_t pread64(int fd, void* buffer, size_t size, off_t offset) {
  return faultyRead(fd, buffer, size, offset);
}

ssize_t read(int fd, void* buffer, size_t size) {
  return faultyRead(fd, buffer, size, -1);
}

DIR* opendir(const char* name) {
  for (auto [kind, error] : {std::pair{Fault::kOpendirEacces, EACCES},
                             std::pair{Fault::kOpendirEmfile, EMFILE}}) {
    if (strikes(kind)) {
      errno = error;
      return nullptr;
    }
  }
  return next.opendir(name);
}

dirent* readdir(DIR* stream) {
  if (strikes(Fault::kReaddirEio)) {
    errno = EIO;
    return nullptr;
  }
  return next.readdir(stream);
}

dirent64* readdir64(DIR* stream) {
  if (strikes(Fault::kReaddirEio)) {
    errno = EIO;
    return nullptr;
  }
  return next.readdir64(stream);
}

// The C library's allocator under its own names, which need no dlsym (and
// so no allocation) to be found.
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);

void* malloc(size_t size) {
  if (strikes(Fault::kAlloc) || strikes(Fault::kAllocOn)) {
    errno = ENOMEM;
    return nullptr;
  }
  return __libc_malloc(size);
}

void* calloc(size_t count, size_t size) {
  if (strikes(Fault::kAlloc) || strikes(Fault::kAllocOn)) {
    errno = ENOMEM;
    return nullptr;
  }
  return __libc_calloc(count, size);
}

void* realloc(void* block, size_t size) {
  if (size > 0 && (strikes(Fault::kAlloc) || strikes(Fault::kAllocOn))) {
    errno = ENOMEM;
    return nullptr;
  }
  return __libc_realloc(block, size);
}

// Standard output and error: the C library's stream calls that the C++
// streams and fwver make, and the system calls on descriptors 1 and 2.
size_t fwrite(const void* data, size_t size, size_t count, FILE* stream) {
  maybeFillStream(stream);
  return next.fwrite(data, size, count, stream);
}

int fputs(const char* text, FILE* stream) {
  maybeFillStream(stream);
  return next.fputs(text, stream);
}

int fputc(int c, FILE* stream) {
  maybeFillStream(stream);
  return next.fputc(c, stream);
}

int putc(int c, FILE* stream) {
  maybeFillStream(stream);
  return next.putc(c, stream);
}

int fflush(FILE* stream) {
  maybeFillStream(stream);
  return next.fflush(stream);
}

ssize_t write(int fd, const void* data, size_t size) {
  if (fd == 1 || fd == 2) maybeFill(fd);
  return syscall(SYS_write, fd, data, size);
}

ssize_t writev(int fd, const iovec* parts, int count) {
  if (fd == 1 || fd == 2) maybeFill(fd);
  return syscall(SYS_writev, fd, parts, count);
}

int pthread_create(pthread_t* thread, const pthread_attr_t* attributes,
                   void* (*start)(void*), void* argument) {
  if (strikes(Fault::kThreadStart)) return EAGAIN;
  return next.pthreadCreate(thread, attributes, start, argument);
}

}  // extern "C"
