/*
 * Starts child processes and collects how they ended. The capturing path forks a child that
 * rewires its own streams before it runs the program, and forks a second process when input has to
 * be fed through a pipe. The parent then closes its copies of the pipe ends, reads both outputs to
 * their ends and only then waits; that order keeps the processes from blocking one another. The
 * quiet path captures nothing and reports just an exit code.
 */
#include "testing/process.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>

namespace {

// In the child: wires up the standard streams and the signal, then runs
// the program with `environment`.
[[noreturn]] void execChild(const std::vector<std::string>& argv,
                            const std::string& directory,
                            const ProcessOptions& options, int inPipe, int outPipe,
                            int errPipe, char* const* environment) {
  // An input pipe wins over a file, and a file over /dev/null.
  const int in = inPipe >= 0                  ? inPipe
                 : !options.stdinPath.empty() ? open(options.stdinPath.c_str(), O_RDONLY)
                                              : open("/dev/null", O_RDONLY);
  // The duplicate made by dup2 shares the file position, so the program starts reading at this
  // offset.
  if (inPipe < 0 && options.stdinOffset > 0) lseek(in, options.stdinOffset, SEEK_SET);
  dup2(in, 0);
  if (options.stdoutPath.empty()) {
    dup2(outPipe, 1);
  } else {
    const int out =
        open(options.stdoutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(out, 1);
  }
  if (options.stderrPath.empty()) {
    dup2(errPipe, 2);
  } else {
    const int err = open(options.stderrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(err, 2);
  }
  // An ignored signal stays ignored across exec, so the default is set explicitly too, in case
  // this process ignores SIGPIPE itself.
  signal(SIGPIPE, options.ignoreSigpipe ? SIG_IGN : SIG_DFL);
  // Comes after the opens above, so relative stream paths are resolved against the caller's
  // directory, not the child's. The exit codes 125, 126 and 127 tell a failed limit, directory
  // change and program start apart.
  if (chdir(directory.c_str()) != 0) _exit(126);
  for (const ProcessOptions::Limit& limit : options.limits) {
    const rlimit value = {static_cast<rlim_t>(limit.value), static_cast<rlim_t>(limit.value)};
    if (setrlimit(limit.resource, &value) != 0) _exit(125);
  }
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  execvpe(args[0], args.data(), environment);
  _exit(127);
}

// Starts a process that writes `data` into the pipe `in` and closes it, and
// closes the pipe's writing end here; the process's id, or -1. A reader
// that leaves the pipe ends the writing.
pid_t startPipeWriter(const std::string& data, int in[2], int out[2], int err[2]) {
  const pid_t pid = fork();
  if (pid == 0) {
    // With SIGPIPE ignored, a write to a pipe without readers returns an error, which ends the
    // loop below.
    signal(SIGPIPE, SIG_IGN);
    // A copy of in[0] kept here would count as a reader, and the writer could block forever after
    // the program has gone. Copies of the output ends would delay the end that drain() waits for.
    for (int fd : {in[0], out[0], out[1], err[0], err[1]}) close(fd);
    for (size_t done = 0; done < data.size();) {
      const ssize_t n = write(in[1], data.data() + done, data.size() - done);
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    _exit(0);
  }
  // The program sees the end of its input only when no process holds the writing end any more.
  close(in[1]);
  return pid;
}

// This process's environment with `settings` ("NAME=value") added, each
// replacing a setting of the same name.
std::vector<std::string> childEnvironment(const std::vector<std::string>& settings) {
  std::vector<std::string> result = settings;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string setting = *entry;
    // The name keeps its "=", so that "A=" matches "A=1" but not "AB=1".
    const std::string name = setting.substr(0, setting.find('=') + 1);
    bool replaced = false;
    for (const std::string& added : settings) {
      replaced |= added.compare(0, name.size(), name) == 0;
    }
    if (!replaced) result.push_back(setting);
  }
  return result;
}

// Reads both pipes to their ends.
void drain(int outFd, int errFd, ProcessResult* result) {
  pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
  std::string* sinks[2] = {&result->out, &result->err};
  int open = 2;
  char buffer[65536];
  while (open > 0) {
    if (poll(fds, 2, -1) < 0) continue;
    for (int i = 0; i < 2; ++i) {
      // poll() skips negative descriptors, which is how a finished pipe drops out. A hang-up
      // without data also sets revents, and the read then returns 0.
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<size_t>(n));
      } else {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      }
    }
  }
}

}  // namespace

std::string endOf(const ProcessResult& result) {
  std::string text = result.signal != 0 ? "killed by signal " + std::to_string(result.signal)
                                        : "exit code " + std::to_string(result.exitCode);
  if (result.err.empty()) return text + "; nothing on standard error";
  text += "; standard error:\n" + result.err;
  if (result.err.back() != '\n') text += "\n";
  return text;
}

ProcessResult runProcess(const std::vector<std::string>& argv,
                         const std::string& directory,
                         const std::string& stdoutPath) {
  ProcessOptions options;
  options.stdoutPath = stdoutPath;
  return runProcess(argv, directory, options);
}

ProcessResult runProcess(const std::vector<std::string>& argv,
                         const std::string& directory,
                         const ProcessOptions& options) {
  const std::vector<std::string> settings = childEnvironment(options.environment);
  std::vector<char*> environment;
  for (const std::string& setting : settings) {
    environment.push_back(const_cast<char*>(setting.c_str()));
  }
  environment.push_back(nullptr);
  int out[2], err[2];
  ProcessResult result;
  // A failure to set up returns the untouched result: exit code -1 and signal 0.
  if (pipe(out) != 0 || pipe(err) != 0) return result;
  if (options.stdoutClosedPipe) {
    // The child writes into a pipe whose reading end is gone before it
    // starts: every write finds it closed.
    int closed[2];
    if (pipe(closed) != 0) return result;
    close(closed[0]);
    // This replaces the only writing end of the capture pipe, so drain() finds its end at once and
    // `out` stays empty.
    dup2(closed[1], out[1]);
    close(closed[1]);
  }
  int in[2] = {-1, -1};
  if (options.stdinPipe && pipe(in) != 0) return result;
  const pid_t pid = fork();
  if (pid == 0) {
    close(out[0]);
    close(err[0]);
    if (in[1] >= 0) close(in[1]);
    execChild(argv, directory, options, in[0], out[1], err[1], environment.data());
  }
  // A process of its own does the writing, so that input larger than the pipe holds cannot keep
  // this one from draining the output.
  const pid_t writer = options.stdinPipe ? startPipeWriter(*options.stdinPipe, in, out, err) : -1;
  if (in[0] >= 0) close(in[0]);
  // While this process held a writing end, drain() would never see the end of that pipe.
  close(out[1]);
  close(err[1]);
  drain(out[0], err[0], &result);
  if (writer > 0) waitpid(writer, nullptr, 0);
  int status = 0;
  rusage usage = {};
  // wait4 reports the usage for this child, without mixing in the pipe writer. Linux gives
  // ru_maxrss in KiB.
  wait4(pid, &status, 0, &usage);
  if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  result.maxResidentKiB = usage.ru_maxrss;
  return result;
}

int runQuietly(const std::vector<std::string>& argv, const std::string& directory,
               const std::vector<std::string>& settings) {
  const std::vector<std::string> environment = childEnvironment(settings);
  std::vector<char*> env, args;
  for (const std::string& setting : environment) env.push_back(const_cast<char*>(setting.c_str()));
  env.push_back(nullptr);
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  for (int fd = 0; fd < 3; ++fd) {
    posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
  }
  posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
  pid_t pid = 0;
  // Returns an error number rather than setting errno. PATH is searched as this process has it,
  // not as `settings` may change it.
  const int started = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), env.data());
  posix_spawn_file_actions_destroy(&actions);
  if (started != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}
