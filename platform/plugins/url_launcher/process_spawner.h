#pragma once

// ProcessSpawner: starts a program with an argument vector, never through a shell, so no
// argument is ever interpreted as shell syntax.

#include <memory>
#include <string>
#include <vector>

namespace korvel::plugins {

class ProcessSpawner {
 public:
  virtual ~ProcessSpawner() = default;
  // argv[0] is the program (looked up on PATH when it has no slash). True when it was
  // started; it runs detached and is not waited for.
  virtual bool spawn(const std::vector<std::string>& argv) = 0;
};

// fork and exec (execvp), detached by a second fork so no child is left to reap; an exec
// failure is reported back through a close-on-exec pipe.
std::shared_ptr<ProcessSpawner> makeForkExecSpawner();

}  // namespace korvel::plugins
