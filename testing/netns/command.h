#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace korvel::testing::netns {

// What a finished command did: its exit code (-1 when it could not start or was killed
// at its time-out) and its standard output and error together.
struct CommandResult {
  int exitCode = -1;
  std::string output;
  bool ok() const { return exitCode == 0; }
};

// Runs a program (argv[0] looked up on PATH) to its end, feeding `input` to its standard
// input; a program still running after `timeout` is killed.
CommandResult runCommand(const std::vector<std::string>& argv, const std::string& input = {},
                         std::chrono::milliseconds timeout = std::chrono::seconds(10));

// "argv joined by blanks: output", for failure messages.
std::string describe(const std::vector<std::string>& argv, const CommandResult& result);

}  // namespace korvel::testing::netns
