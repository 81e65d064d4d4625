#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace korvel::testing::sshd {

// How a child's standard streams are set up: -1 keeps the parent's stream (for input:
// /dev/null), otherwise the descriptor is duplicated onto it.
struct ChildStreams {
  int input = -1;
  int output = -1;
  // A file the child's standard error is written to (created or truncated); empty keeps
  // the parent's.
  std::string errorFile;
};

// Starts `argv` (argv[0] an absolute path) in a process group of its own, with default
// signal handling and an empty signal mask. -1 and errno set when it cannot start.
pid_t spawnProcess(const std::vector<std::string>& argv, const ChildStreams& streams);

// Runs `argv` to its end: the exit status (-1 when it could not start or died by a
// signal) and what it wrote to standard error.
struct ProcessOutcome {
  int status = -1;
  std::string output;
};
ProcessOutcome runProcess(const std::vector<std::string>& argv);

// The whole of a text file the harness or a child wrote (a key, a log); empty when it
// cannot be read.
std::string readTextFile(const std::string& path);

}  // namespace korvel::testing::sshd
