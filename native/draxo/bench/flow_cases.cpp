#include "native/draxo/bench/flow_cases.h"

#include "native/draxo/bench/counting_sink.h"
#include "native/draxo/bench/mapped_dialer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

namespace korvel::core::bench {
namespace {

sockaddr_in remote(std::uint16_t port) {
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(port);
  ::inet_pton(AF_INET, kRemoteHost, &to.sin_addr);
  return to;
}

bool sendAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// Reads the far end's answer to its end: the count, or -1.
long long readCount(int fd) {
  std::string answer;
  char buffer[64];
  for (;;) {
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n < 0) return -1;
    if (n == 0) break;
    answer.append(buffer, static_cast<std::size_t>(n));
  }
  if (answer.empty() || answer.back() != '\n') return -1;
  return std::strtoll(answer.c_str(), nullptr, 10);
}

}  // namespace

ConcurrentFigures concurrentFlows(TunRig& rig, std::uint16_t port, int count, std::size_t bytesEach) {
  ConcurrentFigures f;
  std::vector<int> fds;
  const sockaddr_in to = remote(port);
  const auto t0 = std::chrono::steady_clock::now();
  (void)rig.ns().runInside([&] {
    for (int i = 0; i < count; ++i) {
      const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
      if (fd < 0) break;
      if (::connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0 && errno != EINPROGRESS) {
        ::close(fd);
        ++f.failedConnects;
        continue;
      }
      fds.push_back(fd);
    }
  });
  // Every connect's end: writable once connected, an error otherwise.
  std::vector<pollfd> waiting;
  for (int fd : fds) waiting.push_back({fd, POLLOUT, 0});
  std::vector<int> open;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!waiting.empty() && std::chrono::steady_clock::now() < deadline) {
    if (::poll(waiting.data(), waiting.size(), 1000) < 0) break;
    std::vector<pollfd> still;
    for (const auto& p : waiting) {
      if (p.revents == 0) {
        still.push_back({p.fd, POLLOUT, 0});
        continue;
      }
      int error = 0;
      socklen_t len = sizeof error;
      ::getsockopt(p.fd, SOL_SOCKET, SO_ERROR, &error, &len);
      if (error == 0 && (p.revents & POLLOUT)) {
        open.push_back(p.fd);
      } else {
        ++f.failedConnects;
        ::close(p.fd);
      }
    }
    waiting.swap(still);
  }
  for (const auto& p : waiting) {
    ++f.failedConnects;
    ::close(p.fd);
  }
  f.openSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  f.opened = static_cast<int>(open.size());
  std::string payload = announceHeader(bytesEach);
  payload.append(bytesEach, 'x');
  std::vector<int> sent;
  for (int fd : open) {
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (sendAll(fd, payload.data(), payload.size())) {
      sent.push_back(fd);
    } else {
      ::close(fd);
    }
  }
  // Every flow open at once: let the tunnel's flows all reach the destination.
  for (int i = 0; i < 200 && rig.tunnel().slots().live() < static_cast<std::int64_t>(sent.size()); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  f.liveAtPeak = rig.tunnel().slots().live();
  for (int fd : sent) {
    if (readCount(fd) == static_cast<long long>(bytesEach)) ++f.answered;
    ::close(fd);
  }
  const auto memory = rig.tunnel().stackMemory();
  f.stackPeak = memory.peak;
  f.memoryDenials = memory.denials;
  f.stackTotal = rig.tunnel().settings().stackMemoryTotal;
  f.slotsRefused = rig.tunnel().slots().refused();
  f.failedDials = static_cast<std::int64_t>(rig.tunnel().failedDials().failed());
  return f;
}

ChurnFigures newFlows(TunRig& rig, std::uint16_t port, int parallel, std::chrono::milliseconds duration) {
  std::atomic<std::uint64_t> done{0};
  std::atomic<std::uint64_t> failed{0};
  std::atomic<std::uint64_t> connectNs{0};
  std::atomic<std::uint64_t> answerNs{0};
  const sockaddr_in to = remote(port);
  const auto t0 = std::chrono::steady_clock::now();
  const auto end = t0 + duration;
  const std::string header = announceHeader(0);
  std::vector<std::thread> loops;
  for (int i = 0; i < parallel; ++i) {
    loops.emplace_back([&] {
      (void)rig.ns().runInside([&] {
        while (std::chrono::steady_clock::now() < end) {
          const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
          if (fd < 0) {
            failed.fetch_add(1);
            return;
          }
          const auto start = std::chrono::steady_clock::now();
          bool ok = ::connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0;
          const auto connected = std::chrono::steady_clock::now();
          ok = ok && sendAll(fd, header.data(), header.size()) && readCount(fd) == 0;
          const auto answered = std::chrono::steady_clock::now();
          ::close(fd);
          if (ok) {
            connectNs.fetch_add(static_cast<std::uint64_t>((connected - start).count()));
            answerNs.fetch_add(static_cast<std::uint64_t>((answered - connected).count()));
          }
          (ok ? done : failed).fetch_add(1);
        }
      });
    });
  }
  for (auto& loop : loops) loop.join();
  ChurnFigures f;
  f.flows = done.load();
  f.failed = failed.load();
  f.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  if (f.flows > 0) {
    f.connectMs = static_cast<double>(connectNs.load()) / 1e6 / static_cast<double>(f.flows);
    f.answerMs = static_cast<double>(answerNs.load()) / 1e6 / static_cast<double>(f.flows);
  }
  return f;
}

HalfCloseFigures halfCloseProbe(TunRig& rig, std::uint16_t port, std::chrono::milliseconds bound) {
  HalfCloseFigures f;
  const sockaddr_in to = remote(port);
  const auto t0 = std::chrono::steady_clock::now();
  (void)rig.ns().runInside([&] {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return;
    const std::string text = "half-closed";
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0 && sendAll(fd, text.data(), text.size()) &&
        ::shutdown(fd, SHUT_WR) == 0) {
      pollfd p{fd, POLLIN, 0};
      const auto left = bound - std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0);
      if (::poll(&p, 1, static_cast<int>(std::max<std::int64_t>(0, left.count()))) == 1) {
        f.answered = readCount(fd) == static_cast<long long>(text.size());
      }
    }
    ::close(fd);
  });
  f.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  return f;
}

BulkFigures parallelBulk(TunRig& rig, std::uint16_t port, int flows, const std::string& payload) {
  BulkFigures f;
  const sockaddr_in to = remote(port);
  std::vector<int> fds;
  (void)rig.ns().runInside([&] {
    for (int i = 0; i < flows; ++i) {
      const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      if (fd < 0) break;
      if (::connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0) {
        ::close(fd);
        continue;
      }
      fds.push_back(fd);
    }
  });
  f.flows = static_cast<int>(fds.size());
  const long long expected = static_cast<long long>(payload.size() - kAnnounceHeader);
  std::mutex mu;
  std::condition_variable go;
  bool released = false;
  std::atomic<int> answered{0};
  std::vector<std::thread> senders;
  for (int fd : fds) {
    senders.emplace_back([&, fd] {
      {
        std::unique_lock lock(mu);
        go.wait(lock, [&] { return released; });
      }
      if (sendAll(fd, payload.data(), payload.size()) && readCount(fd) == expected) answered.fetch_add(1);
    });
  }
  const auto t0 = std::chrono::steady_clock::now();
  {
    std::lock_guard lock(mu);
    released = true;
  }
  go.notify_all();
  for (auto& sender : senders) sender.join();
  f.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  for (int fd : fds) ::close(fd);
  f.answered = answered.load();
  f.bytes = static_cast<std::uint64_t>(f.answered) * static_cast<std::uint64_t>(expected);
  return f;
}

std::vector<double> newFlowLatencies(TunRig& rig, std::uint16_t port, int count) {
  std::vector<double> ms;
  const sockaddr_in to = remote(port);
  const std::string header = announceHeader(0);
  (void)rig.ns().runInside([&] {
    for (int i = 0; i < count; ++i) {
      const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      if (fd < 0) return;
      const auto start = std::chrono::steady_clock::now();
      const bool ok = ::connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0 &&
                      sendAll(fd, header.data(), header.size()) && readCount(fd) == 0;
      const auto end = std::chrono::steady_clock::now();
      ::close(fd);
      if (ok) ms.push_back(std::chrono::duration<double, std::milli>(end - start).count());
    }
  });
  return ms;
}

std::uint64_t peakResidentBytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) {
      std::istringstream fields(line.substr(6));
      std::uint64_t kib = 0;
      fields >> kib;
      return kib * 1024;
    }
  }
  return 0;
}

}  // namespace korvel::core::bench
