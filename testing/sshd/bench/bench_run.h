#pragma once

// Running one benchmark client as a process of its own, the same way for every client:
// its standard input on a pipe that is filled with the same bytes (made before any clock
// starts), its standard output the count of bytes that reached the far end. A client's CPU
// is its whole process's, user and system, from exec to exit (wait4's rusage); the wall
// time runs from the start to the exit.

#include <cstdint>
#include <string>
#include <vector>

namespace korvel::testing::sshd {

struct ClientFigures {
  double cpu = 0;   // seconds
  double wall = 0;  // seconds
  bool ok = false;  // exited 0 and its output counted all of `total`
};

// Runs `argv` with `total` bytes, `chunk` over and over, on its standard input.
ClientFigures runBenchClient(const std::vector<std::string>& argv, const std::vector<char>& chunk,
                             std::uint64_t total);

}  // namespace korvel::testing::sshd
