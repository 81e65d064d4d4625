// The ForceCommand of the test sshd. sshd runs it for every exec and subsystem request,
// with the client's command in SSH_ORIGINAL_COMMAND:
//   exit N [TEXT...]   writes TEXT and a newline to standard error, then exits with N
//   stderr N           writes N bytes of a fixed pattern to standard error, then "out" to
//                      standard output, exits 0
//   echo               writes back everything it reads (to end of input), exits 0
//   sink               reads to end of input, then writes the byte count, exits 0
//   source N           writes N bytes of a fixed pattern, exits 0
//   hold               reads and drops input until it ends, exits 0
// A subsystem reaches it as the subsystem's command line; when that is the line given as
// its own arguments (the subsystem program and the program's arguments), that program is
// run in its place with those arguments. The exec command "korvel-draxo2" (the Draxo
// protocol 2 carrier) runs that program too, with "--draxo2" in front of its arguments.
// Anything else writes a complaint to standard error and exits 127.

#include "testing/sshd/programs/stream_copy.h"

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace korvel::testing::sshd::programs;

void writeText(int fd, const std::string& text) { writeAll(fd, text.data(), text.size()); }

std::string sourcePattern(std::size_t n) {
  std::string out(n, '\0');
  for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<char>('a' + (i * 7 + i / 1024) % 26);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  const char* original = std::getenv("SSH_ORIGINAL_COMMAND");
  const std::string command = original ? original : "";
  std::string subsystem;
  for (int i = 1; i < argc; ++i) subsystem += (i > 1 ? " " : "") + std::string(argv[i]);
  if (argc > 1 && command == subsystem) {
    ::execv(argv[1], argv + 1);
    writeText(2, "dispatcher: cannot run the subsystem program\n");
    return 126;
  }
  if (argc > 1 && command == "korvel-draxo2") {
    std::vector<char*> arguments{argv[1], const_cast<char*>("--draxo2")};
    for (int i = 2; i <= argc; ++i) arguments.push_back(argv[i]);
    ::execv(argv[1], arguments.data());
    writeText(2, "dispatcher: cannot run the subsystem program\n");
    return 126;
  }

  std::istringstream in(command);
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  const std::string verb = words.empty() ? "" : words[0];
  auto number = [&](std::size_t i) -> std::uint64_t {
    return words.size() > i ? std::strtoull(words[i].c_str(), nullptr, 10) : 0;
  };

  if (verb == "exit") {
    std::string text;
    for (std::size_t i = 2; i < words.size(); ++i) text += (i > 2 ? " " : "") + words[i];
    if (!text.empty()) writeText(2, text + "\n");
    return static_cast<int>(number(1) & 0xff);
  }
  if (verb == "stderr") {
    const std::string data = sourcePattern(number(1));
    if (!writeAll(2, data.data(), data.size())) return 1;
    writeText(1, "out");
    return 0;
  }
  if (verb == "echo") return copyInputToOutput() ? 0 : 1;
  if (verb == "sink") {
    writeText(1, std::to_string(drainInput()));
    return 0;
  }
  if (verb == "source") {
    const std::string data = sourcePattern(number(1));
    return writeAll(1, data.data(), data.size()) ? 0 : 1;
  }
  if (verb == "hold") {
    drainInput();
    return 0;
  }
  writeText(2, "dispatcher: unknown command: " + command + "\n");
  return 127;
}
