#pragma once

// Runs a program to its end: the program at argv[0] (a path, not looked up), `input` on its
// standard input, its standard output and error read together (the first kMaxOutputBytes
// of them kept, for messages). The child gets no other descriptor of ours and the caller's
// environment. Blocks the calling thread; ignores SIGPIPE in the process (a child that
// closes its input early must not end the caller).
//
//   const ProgramResult r = runProgram({"/usr/sbin/ip", "link", "del", "KorvelVPN"});
//   if (!r.ok()) std::fprintf(stderr, "%s\n", describe(argv, r).c_str());

#include <cstddef>
#include <string>
#include <vector>

namespace korvel::process {

inline constexpr std::size_t kMaxOutputBytes = 65536;

struct ProgramResult {
  // The exit status; 128 plus the signal's number when a signal ended it; -1 when it could
  // not be started.
  int exitCode = -1;
  std::string output;
  bool ok() const { return exitCode == 0; }
};

ProgramResult runProgram(const std::vector<std::string>& argv, const std::string& input = {});

// "argv joined by blanks: output", trimmed, for messages.
std::string describe(const std::vector<std::string>& argv, const ProgramResult& result);

}  // namespace korvel::process
