/*
 * Runs a program found through PATH, hands it the input and gathers its stdout and stderr in one
 * text until it closes them or the time is up. Two pipes join it to the caller: all input is
 * written and closed before the first read, then output is drained under a deadline, and the child
 * is reaped last. A pipe or spawn failure is told in the result's output instead of thrown. The
 * other function turns a command and its result into one line for messages.
 */
#include "testing/netns/command.h"

#include <cerrno>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace korvel::testing::netns {

namespace {

// O_CLOEXEC keeps the child from inheriting these ends; the dup2 copies at 0, 1 and 2 lack the
// flag and stay open.
struct Pipe {
  int fds[2] = {-1, -1};
  bool open() { return ::pipe2(fds, O_CLOEXEC) == 0; }
  void close(int i) {
    if (fds[i] >= 0) ::close(fds[i]);
    // Marks the end as closed, so the destructor cannot close a number that has since been reused.
    fds[i] = -1;
  }
  ~Pipe() {
    close(0);
    close(1);
  }
};

}  // namespace

CommandResult runCommand(const std::vector<std::string>& argv, const std::string& input,
                         std::chrono::milliseconds timeout) {
  CommandResult result;
  if (argv.empty()) return result;
  Pipe in;
  Pipe out;
  if (!in.open() || !out.open()) {
    result.output = std::string("pipe: ") + std::strerror(errno);
    return result;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in.fds[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out.fds[1], 1);
  posix_spawn_file_actions_adddup2(&actions, out.fds[1], 2);
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = -1;
  // posix_spawnp returns the error number itself, hence strerror(spawned) below.
  const int spawned = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  in.close(0);
  // While the parent held this write end, the read loop would never see the end of the output.
  out.close(1);
  if (spawned != 0) {
    result.output = std::string("spawn ") + argv[0] + ": " + std::strerror(spawned);
    return result;
  }
  // The input is small (a batch of commands): written at once, then closed.
  std::size_t written = 0;
  while (written < input.size()) {
    const ssize_t n = ::write(in.fds[1], input.data() + written, input.size() - written);
    if (n <= 0) break;
    written += static_cast<std::size_t>(n);
  }
  in.close(1);
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  bool killed = false;
  char buffer[4096];
  for (;;) {
    // Recomputed each round, so steady output cannot stretch the limit: with 1000 ms allowed and
    // 300 gone, poll waits at most 700.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      ::kill(pid, SIGKILL);
      killed = true;
      break;
    }
    pollfd p{out.fds[0], POLLIN, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) continue;
    const ssize_t n = ::read(out.fds[0], buffer, sizeof buffer);
    if (n <= 0) break;  // the program closed its output: it is ending
    result.output.append(buffer, static_cast<std::size_t>(n));
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (killed) {
    result.output += "\n(killed after time-out)";
    result.exitCode = -1;
  } else {
    // Death by a signal gives -1, as a time-out does; only the added text tells them apart.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  return result;
}

// Arguments are joined by spaces without quoting, so the line is for reading and not for running
// again.
std::string describe(const std::vector<std::string>& argv, const CommandResult& result) {
  std::string text;
  for (const auto& a : argv) {
    if (!text.empty()) text += ' ';
    text += a;
  }
  text += " (exit " + std::to_string(result.exitCode) + "): " + result.output;
  return text;
}

}  // namespace korvel::testing::netns
