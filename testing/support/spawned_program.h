#pragma once

// SpawnedProgram: a program the test starts as a real process, with the arguments and the
// whole environment it names; standard output goes nowhere (or, with `withStdout`, into the
// same pipe) and standard error is read through a pipe. Standard input is /dev/null. A
// program still running when the object goes is killed (with its process group, when it
// leads one).
//
//   SpawnedProgram p({path, "--headless"}, {"HOME=/tmp/x"});
//   ASSERT_TRUE(p.waitForOutput("ready", 30s)) << p.output();
//   ::kill(p.pid(), SIGTERM);
//   EXPECT_EQ(p.waitForExit(30s), 0);
//
//   SpawnedProgram script({"scripts/start"}, env, {.ownProcessGroup = true});
//   script.signalGroup(SIGINT);                         // as Ctrl-C in a terminal

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace korvel::testing {

struct SpawnOptions {
  // Standard output goes into output() too.
  bool withStdout = false;
  // The program leads a process group of its own, so a signal reaches what it starts too.
  bool ownProcessGroup = false;
};

class SpawnedProgram {
 public:
  SpawnedProgram(const std::vector<std::string>& args, const std::vector<std::string>& env,
                 SpawnOptions options = {});
  ~SpawnedProgram();
  SpawnedProgram(const SpawnedProgram&) = delete;
  SpawnedProgram& operator=(const SpawnedProgram&) = delete;

  bool started() const { return _pid > 0; }
  pid_t pid() const { return _pid; }
  const std::string& output() const { return _output; }
  // Sends `signal` to the program's process group (ownProcessGroup) or to the program.
  void signalGroup(int signal) const;

  // Reads standard error until `text` appears, it ends, or `limit` passes.
  bool waitForOutput(const std::string& text, std::chrono::milliseconds limit);
  // Reads standard error to its end, then reaps the process; none when it did not end, -1
  // when it did not exit normally.
  std::optional<int> waitForExit(std::chrono::milliseconds limit);

 private:
  bool readSome(std::chrono::steady_clock::time_point end);

  pid_t _pid = -1;
  bool _group = false;
  int _stderr = -1;
  bool _eof = false;
  bool _reaped = false;
  std::string _output;
};

}  // namespace korvel::testing
