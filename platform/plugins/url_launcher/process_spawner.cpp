/*
 * Starts a program through two forks and learns whether the exec took place. The first child exits
 * at once and is waited for, while the second becomes the program. Its exit status tells whether
 * the second fork worked, and the pipe tells whether the exec did.
 */
#include "platform/plugins/url_launcher/process_spawner.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace korvel::plugins {

namespace {

class ForkExecSpawner final : public ProcessSpawner {
 public:
  bool spawn(const std::vector<std::string>& argv) override {
    if (argv.empty() || argv[0].empty()) return false;
    // Everything the children need is prepared before fork: after it only
    // async-signal-safe calls are made.
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    // The pointers borrow from argv, which outlives the call; execvp does not write through them.
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);

    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) return false;
    const pid_t child = ::fork();
    if (child < 0) {
      ::close(report[0]);
      ::close(report[1]);
      return false;
    }
    if (child == 0) {
      ::close(report[0]);
      const pid_t grandchild = ::fork();
      // _exit skips the exit handlers and stdio buffers copied from the parent.
      if (grandchild != 0) ::_exit(grandchild < 0 ? 1 : 0);
      ::setsid();
      ::execvp(args[0], args.data());
      // Saved first, because write may change errno.
      const int error = errno;
      [[maybe_unused]] ssize_t ignored = ::write(report[1], &error, sizeof error);
      ::_exit(127);
    }
    ::close(report[1]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // EOF (the exec closed the pipe) means started; an errno means exec failed.
    int execError = 0;
    ssize_t n;
    do {
      n = ::read(report[0], &execError, sizeof execError);
    } while (n < 0 && errno == EINTR);
    ::close(report[0]);
    // Both checks are needed: if the second fork fails, nothing is written and the read also ends
    // with 0, so only exit status 1 shows the failure.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 && n == 0;
  }
};

}  // namespace

std::shared_ptr<ProcessSpawner> makeForkExecSpawner() { return std::make_shared<ForkExecSpawner>(); }

}  // namespace korvel::plugins
