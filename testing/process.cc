#include "testing/process.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

namespace {

// In the child: wires up the standard streams and runs the program.
[[noreturn]] void execChild(const std::vector<std::string>& argv,
                            const std::string& directory,
                            const std::string& stdoutPath, int outPipe,
                            int errPipe) {
  const int in = open("/dev/null", O_RDONLY);
  dup2(in, 0);
  if (stdoutPath.empty()) {
    dup2(outPipe, 1);
  } else {
    const int out = open(stdoutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(out, 1);
  }
  dup2(errPipe, 2);
  if (chdir(directory.c_str()) != 0) _exit(126);
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  execvp(args[0], args.data());
  _exit(127);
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

ProcessResult runProcess(const std::vector<std::string>& argv,
                         const std::string& directory,
                         const std::string& stdoutPath) {
  int out[2], err[2];
  ProcessResult result;
  if (pipe(out) != 0 || pipe(err) != 0) return result;
  const pid_t pid = fork();
  if (pid == 0) {
    close(out[0]);
    close(err[0]);
    execChild(argv, directory, stdoutPath, out[1], err[1]);
  }
  close(out[1]);
  close(err[1]);
  drain(out[0], err[0], &result);
  int status = 0;
  rusage usage = {};
  wait4(pid, &status, 0, &usage);
  if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  result.maxResidentKiB = usage.ru_maxrss;
  return result;
}
