#include "lib/process/run_program.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "lib/text/trim.h"

namespace korvel::process {

namespace {

void closeBoth(int fds[2]) {
  if (fds[0] >= 0) ::close(fds[0]);
  if (fds[1] >= 0) ::close(fds[1]);
}

// Feeds the input and gathers the output until the child closes its end.
void exchange(int in, int out, const std::string& input, std::string& output) {
  std::size_t written = 0;
  if (input.empty()) {
    ::close(in);
    in = -1;
  }
  while (out >= 0) {
    pollfd fds[2] = {{out, POLLIN, 0}, {in, POLLOUT, 0}};
    const int ready = ::poll(fds, in >= 0 ? 2 : 1, -1);
    if (ready < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (in >= 0 && (fds[1].revents & (POLLOUT | POLLERR | POLLHUP)) != 0) {
      const ssize_t n = ::write(in, input.data() + written, input.size() - written);
      if (n > 0) written += static_cast<std::size_t>(n);
      if (n < 0 && errno != EINTR && errno != EAGAIN) written = input.size();
      if (written == input.size()) {
        ::close(in);
        in = -1;
      }
    }
    if ((fds[0].revents & (POLLIN | POLLERR | POLLHUP)) != 0) {
      char buffer[4096];
      const ssize_t n = ::read(out, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      const std::size_t room = kMaxOutputBytes - std::min(kMaxOutputBytes, output.size());
      output.append(buffer, std::min(room, static_cast<std::size_t>(n)));
    }
  }
  if (in >= 0) ::close(in);
  if (out >= 0) ::close(out);
}

}  // namespace

ProgramResult runProgram(const std::vector<std::string>& argv, const std::string& input) {
  ProgramResult result;
  if (argv.empty()) return result;
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);

  int in[2] = {-1, -1};
  int out[2] = {-1, -1};
  if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) {
    closeBoth(in);
    closeBoth(out);
    result.output = std::string("cannot make a pipe: ") + std::strerror(errno);
    return result;
  }
  // A child that closes its input early must not end us.
  ::signal(SIGPIPE, SIG_IGN);
  const pid_t child = ::fork();
  if (child < 0) {
    closeBoth(in);
    closeBoth(out);
    result.output = std::string("cannot fork: ") + std::strerror(errno);
    return result;
  }
  if (child == 0) {
    ::dup2(in[0], STDIN_FILENO);
    ::dup2(out[1], STDOUT_FILENO);
    ::dup2(out[1], STDERR_FILENO);
    ::close_range(3, ~0U, 0);
    ::execv(args[0], args.data());
    const char* failed = "cannot start the program\n";
    [[maybe_unused]] const ssize_t ignored = ::write(STDERR_FILENO, failed, std::strlen(failed));
    ::_exit(127);
  }
  ::close(in[0]);
  ::close(out[1]);
  exchange(in[1], out[0], input, result.output);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) {
    result.exitCode = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    result.exitCode = 128 + WTERMSIG(status);
  }
  return result;
}

std::string describe(const std::vector<std::string>& argv, const ProgramResult& result) {
  std::string text;
  for (const std::string& arg : argv) {
    if (!text.empty()) text += ' ';
    text += arg;
  }
  return text + ": " + std::string(text::trim(result.output));
}

}  // namespace korvel::process
