// xray.exe on Linux: the Xray engine's command line run through Debian's v2ray (4.34). The
// document the bridge wrote is read (at most 1 MiB), made into the one v2ray reads the same
// way (v2ray_document.h), checked by v2ray's own reading ("-test") and then run; v2ray gets
// it on its standard input, so no second copy of the servers' credentials lands on disk,
// and runs with a fixed environment (no asset or configuration folder of the caller's).
// Where this process may mark sockets (CAP_NET_ADMIN, as under the runner that puts the
// filtering rules in force), every outbound's sockets carry the program's socket mark, so
// the filters pass the engine's connections to its servers as the program's; without the
// right there are no such rules, and v2ray would fail every connection it cannot mark.
// v2ray asks for SIGTERM when this program goes (PR_SET_PDEATHSIG), and a SIGTERM or
// SIGINT this program gets is passed on.
//
//   xray.exe run -config <path> [-test]
//
// Exit codes: v2ray's (128 plus the signal's number when a signal ended it); 1 for a command
// line it does not run or a v2ray that cannot start; 2 for a document that is not JSON or
// that v2ray's reading refuses; 3 (kUnsupportedExit) for a document that needs what only
// Xray has, with "not supported in this version: <what>" on stderr.

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "lib/netif/program_socket_mark.h"
#include "tools/proxy_engines/v2ray_document.h"

namespace {

namespace engines = korvel::tools::proxy_engines;

constexpr const char* kProgram = "xray.exe";
constexpr std::size_t kMaxDocumentBytes = 1 << 20;
constexpr int kUnsupportedExit = 3;
constexpr const char* kV2rayVariable = "KORVEL_V2RAY_PROGRAM";
constexpr const char* kV2rayDefault = "/usr/bin/v2ray";

volatile sig_atomic_t childPid = 0;

void passOn(int signal) {
  if (childPid > 0) kill(childPid, signal);
}

std::string v2rayProgram() {
  const char* set = std::getenv(kV2rayVariable);
  return set != nullptr && *set == '/' ? std::string(set) : std::string(kV2rayDefault);
}

std::optional<std::string> readDocument(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string text;
  text.resize(kMaxDocumentBytes + 1);
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<std::size_t>(in.gcount()));
  return text;
}

// Whether a socket of this process may carry the program's mark.
bool mayMarkSockets() {
  const int probe = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (probe < 0) return false;
  const unsigned mark = korvel::netif::kProgramSocketMark;
  const bool marked = setsockopt(probe, SOL_SOCKET, SO_MARK, &mark, sizeof mark) == 0;
  close(probe);
  return marked;
}

// Runs v2ray with `switches` and the document on its standard input; its exit code.
int runV2ray(const std::string& program, const std::vector<std::string>& switches, const std::string& document) {
  int input[2];
  if (pipe2(input, O_CLOEXEC) != 0) return 1;
  const pid_t pid = fork();
  if (pid < 0) return 1;
  if (pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    dup2(input[0], STDIN_FILENO);
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const auto& s : switches) argv.push_back(const_cast<char*>(s.c_str()));
    argv.push_back(nullptr);
    char path[] = "PATH=/usr/bin:/bin";
    char* envp[] = {path, nullptr};
    execve(program.c_str(), argv.data(), envp);
    std::fprintf(stderr, "%s: cannot start %s\n", kProgram, program.c_str());
    _exit(1);
  }
  childPid = pid;
  close(input[0]);
  std::size_t written = 0;
  while (written < document.size()) {
    const ssize_t n = write(input[1], document.data() + written, document.size() - written);
    if (n <= 0) break;
    written += static_cast<std::size_t>(n);
  }
  close(input[1]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
  }
  childPid = 0;
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return WEXITSTATUS(status);
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  std::string path;
  bool testOnly = false;
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    if ((arguments[i] == "-config" || arguments[i] == "-c") && i + 1 < arguments.size()) {
      path = arguments[++i];
    } else if (arguments[i] == "-test") {
      testOnly = true;
    } else {
      path.clear();
      break;
    }
  }
  if (arguments.empty() || arguments[0] != "run" || path.empty()) {
    std::fprintf(stderr, "%s: usage: %s run -config <file> [-test]\n", kProgram, kProgram);
    return 1;
  }
  const auto text = readDocument(path);
  if (!text) {
    std::fprintf(stderr, "%s: cannot read %s\n", kProgram, path.c_str());
    return 2;
  }
  const auto made =
      engines::v2rayDocument(*text, kMaxDocumentBytes, mayMarkSockets() ? korvel::netif::kProgramSocketMark : 0);
  if (made.unsupported) {
    std::fprintf(stderr, "%s: not supported in this version: %s\n", kProgram, made.unsupported->c_str());
    return kUnsupportedExit;
  }
  if (made.invalid) {
    std::fprintf(stderr, "%s: the configuration is not a JSON object of at most %zu bytes\n", kProgram,
                 kMaxDocumentBytes);
    return 2;
  }
  struct sigaction action {};
  action.sa_handler = passOn;
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
  const std::string program = v2rayProgram();
  const int tested = runV2ray(program, {"-test", "-format", "json", "-config", "stdin:"}, made.text);
  if (tested != 0) {
    std::fprintf(stderr, "%s: v2ray refused the configuration (exit %d)\n", kProgram, tested);
    return tested == 1 ? 2 : tested;
  }
  if (testOnly) return 0;
  return runV2ray(program, {"-format", "json", "-config", "stdin:"}, made.text);
}
