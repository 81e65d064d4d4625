#include "testing/sshd/bench/bench_run.h"

#include "testing/sshd/process.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace korvel::testing::sshd {
namespace {

double cpuSeconds(const rusage& usage) {
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

}  // namespace

ClientFigures runBenchClient(const std::vector<std::string>& argv, const std::vector<char>& chunk,
                             std::uint64_t total) {
  ClientFigures f;
  int input[2];
  // Close-on-exec, so that no sshd started meanwhile holds the pipe open past our EOF.
  if (pipe2(input, O_CLOEXEC) != 0) return f;
  fcntl(input[1], F_SETPIPE_SZ, 1 << 20);
  char outName[] = "/tmp/korvel-bench-XXXXXX";
  const int outFd = mkostemp(outName, O_CLOEXEC);
  const auto t0 = std::chrono::steady_clock::now();
  const pid_t pid = spawnProcess(argv, ChildStreams{.input = input[0], .output = outFd, .errorFile = "/dev/null"});
  close(input[0]);
  if (pid < 0) {
    close(input[1]);
    close(outFd);
    unlink(outName);
    return f;
  }
  for (std::uint64_t sent = 0; sent < total;) {
    const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(chunk.size(), total - sent));
    const ssize_t w = write(input[1], chunk.data(), n);
    if (w <= 0) break;
    sent += static_cast<std::uint64_t>(w);
  }
  close(input[1]);
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  f.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  f.cpu = cpuSeconds(usage);
  char answer[64] = {};
  (void)pread(outFd, answer, sizeof answer - 1, 0);
  close(outFd);
  unlink(outName);
  f.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0 && std::strtoull(answer, nullptr, 10) == total;
  if (!f.ok) std::fprintf(stderr, "%s: the far end counted \"%s\" (status %d)\n", argv[0].c_str(), answer, status);
  return f;
}

}  // namespace korvel::testing::sshd
