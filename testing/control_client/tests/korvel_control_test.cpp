// korvel_control itself, run as a process against the stand-in socket server, with its
// standard input a pipe or a pseudo-terminal.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "testing/control_client/tests/line_server.h"
#include "testing/support/peer.h"

namespace korvel::testing {
namespace {

using namespace std::chrono_literals;

#if defined(KORVEL_CONTROL_PATH) && defined(KORVEL_VERSION_TEXT)
const char* const kProgram = KORVEL_CONTROL_PATH;
const char* const kVersion = KORVEL_VERSION_TEXT;
#else
const char* const kProgram = "";
const char* const kVersion = "";
#endif

// Only reached when the program hangs.
constexpr auto kLimit = 20s;

enum class Input { pipe, terminal };

// Besides a timeout, exit stays empty when run() could not set up its pipes or terminal, or when a
// signal ended the program.
struct Ran {
  std::optional<int> exit;  // none: still running at the limit (then killed)
  std::string out;
  std::string err;
};

// The program with `args`; its standard input is a pipe that carries `input` and is then
// closed, or a pseudo-terminal that stays open and silent until the program has ended.
Ran run(const std::vector<std::string>& args, Input input, const std::string& text = "") {
  // argv points into these strings, so the vector must be complete before the pointers are taken
  // and must outlive the fork.
  std::vector<std::string> all = {kProgram};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& arg : all) argv.push_back(arg.data());
  argv.push_back(nullptr);

  int in[2] = {-1, -1}, out[2], err[2];
  int terminal = -1;
  std::string terminalName;
  if (input == Input::terminal) {
    terminal = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (terminal < 0 || ::grantpt(terminal) != 0 || ::unlockpt(terminal) != 0) return {};
    // ptsname returns a static buffer, so the name is copied here, before the fork.
    terminalName = ::ptsname(terminal);
  } else if (::pipe2(in, O_CLOEXEC) != 0) {
    return {};
  }
  // Close-on-exec leaves the program only the copies dup2 makes on 0, 1 and 2. If it inherited
  // in[1], it would hold its own standard input open and never see the end of it.
  if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) return {};

  const pid_t pid = ::fork();
  if (pid == 0) {
    int stdinFd = in[0];
    if (input == Input::terminal) {
      ::setsid();
      // After setsid the child has no controlling terminal, so opening this one without O_NOCTTY
      // makes it that on Linux.
      stdinFd = ::open(terminalName.c_str(), O_RDWR);
    }
    ::dup2(stdinFd, STDIN_FILENO);
    ::dup2(out[1], STDOUT_FILENO);
    ::dup2(err[1], STDERR_FILENO);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(out[1]);
  ::close(err[1]);
  if (input == Input::pipe) {
    ::close(in[0]);
    // The whole text is written before any output is read, so it must stay small enough for the
    // pipe's buffer. Closing the end afterwards is what ends the program's input.
    [[maybe_unused]] const auto written = ::write(in[1], text.data(), text.size());
    ::close(in[1]);
  }

  Ran ran;
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  std::string* into[2] = {&ran.out, &ran.err};
  const auto end = std::chrono::steady_clock::now() + kLimit;
  // Counts the streams not yet at their end. Both are polled together, so a program filling one
  // pipe is not blocked while the other is read.
  int open = 2;
  while (open > 0 && std::chrono::steady_clock::now() < end) {
    // The 100 ms timeout brings the loop back to its deadline check even when the program stays
    // silent.
    if (::poll(fds, 2, 100) <= 0) continue;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[4096];
      const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        into[i]->append(buffer, static_cast<std::size_t>(n));
      } else {
        ::close(fds[i].fd);
        // poll ignores a negative descriptor, and the cleanup below then knows this one is already
        // closed.
        fds[i].fd = -1;
        --open;
      }
    }
  }
  // A stream still open here means the limit passed; without the kill, waitpid could block
  // forever.
  if (open > 0) ::kill(pid, SIGKILL);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (open == 0 && WIFEXITED(status)) ran.exit = WEXITSTATUS(status);
  for (const pollfd& fd : fds) {
    if (fd.fd >= 0) ::close(fd.fd);
  }
  // Held until the program has been reaped, since closing this side earlier would hang up its
  // terminal.
  if (terminal >= 0) ::close(terminal);
  return ran;
}

class KorvelControlProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    // The skip leaves path and server unset, yet TearDown still runs, hence its check for an empty
    // path.
    if (*kProgram == '\0') GTEST_SKIP() << "korvel_control is not part of this build";
    path = uniqueSocketPath();
    server = std::make_unique<LineServer>(path);
    if (!server->ready()) KORVEL_PEER_UNAVAILABLE("cannot listen on a Unix socket in /tmp");
  }
  void TearDown() override {
    server.reset();
    // Removes the socket's whole parent directory, so that directory must belong to this test
    // alone.
    if (!path.empty()) std::filesystem::remove_all(path.parent_path());
  }

  std::filesystem::path path;
  std::unique_ptr<LineServer> server;
};

TEST_F(KorvelControlProgram, OnATerminalWithoutARequestItPrintsItsUsageAndFails) {
  const Ran ran = run({"--socket", path.string()}, Input::terminal);
  ASSERT_EQ(ran.exit, std::optional<int>(2)) << "it waited for lines typed at the terminal\n" << ran.err;
  // rfind with position 0 matches only at the very start, so nothing may be printed before the
  // usage.
  EXPECT_EQ(ran.err.rfind("usage: korvel_control", 0), 0u) << ran.err;
  EXPECT_TRUE(ran.out.empty()) << ran.out;
  EXPECT_TRUE(server->receivedOnceDone().empty());
}

TEST_F(KorvelControlProgram, OnATerminalTheRequestsOfItsArgumentsAreSent) {
  const Ran ran = run({"--socket", path.string(), "version"}, Input::terminal);
  ASSERT_EQ(ran.exit, std::optional<int>(0)) << ran.err;
  EXPECT_EQ(ran.out, "{\"id\":\"1\",\"ok\":true,\"data\":{\"method\":\"version\"}}\n");
}

TEST_F(KorvelControlProgram, ReadsOneRequestPerLineOfPipedInput) {
  // The blank line is dropped without using up an id and the spaces around "status" are trimmed,
  // so the three requests get ids 1, 2 and 3.
  const Ran ran = run({"--socket", path.string()}, Input::pipe, "version\n\n  status \nbad\n");
  EXPECT_EQ(ran.exit, std::optional<int>(1)) << ran.err;  // "bad" is answered as a failure
  EXPECT_EQ(ran.out,
            "{\"id\":\"1\",\"ok\":true,\"data\":{\"method\":\"version\"}}\n"
            "{\"id\":\"2\",\"ok\":true,\"data\":{\"method\":\"status\"}}\n"
            "{\"id\":\"3\",\"ok\":false,\"data\":{\"method\":\"bad\"}}\n");
  EXPECT_EQ(server->receivedOnceDone(),
            (std::vector<std::string>{R"({"id":"1","method":"version"})", R"({"id":"2","method":"status"})",
                                      R"({"id":"3","method":"bad"})"}));
}

TEST_F(KorvelControlProgram, HelpListsTheExitCodesAndVersionPrintsTheVersion) {
  for (const char* help : {"--help", "-h"}) {
    const Ran ran = run({help}, Input::terminal);
    ASSERT_EQ(ran.exit, std::optional<int>(0)) << help << "\n" << ran.err;
    // The leading newline ties each text to the start of a line.
    for (const char* line : {"\n  0  every reply was ok", "\n  1  some reply was a failure",
                             "\n  2  the socket could not be reached"}) {
      EXPECT_NE(ran.out.find(line), std::string::npos) << help << ": " << line << "\n" << ran.out;
    }
  }
  const Ran version = run({"--version"}, Input::terminal);
  ASSERT_EQ(version.exit, std::optional<int>(0)) << version.err;
  EXPECT_EQ(version.out, std::string("korvel_control ") + kVersion + "\n");
}

}  // namespace
}  // namespace korvel::testing
