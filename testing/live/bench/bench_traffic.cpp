#include "testing/live/bench/bench_traffic.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

namespace korvel::testing::live {

using runtime::Error;
using runtime::ErrorKind;
using Clock = std::chrono::steady_clock;

namespace {

Error failure(const std::string& what) { return Error::make(ErrorKind::other, what); }
Error socketFailure(const std::string& what) { return failure(what + ": " + std::strerror(errno)); }

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Closes the descriptor when it goes.
struct OwnedSocket {
  int fd = -1;
  ~OwnedSocket() {
    if (fd >= 0) ::close(fd);
  }
};

Error sendAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
    if (n <= 0) return socketFailure("send");
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return {};
}

Error receiveAll(int fd, char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::recv(fd, data, size, 0);
    if (n == 0) return failure("the connection ended early");
    if (n < 0) return socketFailure("recv");
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return {};
}

void writeCount(char (&out)[8], std::uint64_t value) {
  for (int i = 0; i < 8; ++i) out[i] = static_cast<char>(value >> (56 - 8 * i));
}

std::uint64_t readCount(const char (&in)[8]) {
  std::uint64_t value = 0;
  for (char byte : in) value = (value << 8) | static_cast<unsigned char>(byte);
  return value;
}

// Asks the source for `bytes` and reads them all, then its end.
Error fetch(int fd, std::uint64_t bytes, std::vector<char>& buffer) {
  char request[8];
  writeCount(request, bytes);
  if (Error e = sendAll(fd, request, sizeof request)) return e;
  std::uint64_t received = 0;
  for (;;) {
    const ssize_t n = ::recv(fd, buffer.data(), buffer.size(), 0);
    if (n < 0) return socketFailure("recv");
    if (n == 0) break;
    received += static_cast<std::uint64_t>(n);
  }
  if (received != bytes) {
    return failure("the source sent " + std::to_string(received) + " of " + std::to_string(bytes) + " bytes");
  }
  return {};
}

// One byte to the hello service and its answer.
Error answeredOnce(int fd) {
  char byte = 'h';
  if (Error e = sendAll(fd, &byte, 1)) return e;
  return receiveAll(fd, &byte, 1);
}

}  // namespace

runtime::Result<double> timeDownload(const BenchOpener& open, std::uint64_t bytes) {
  auto fd = open(BenchService::source);
  if (!fd) return fd.error();
  OwnedSocket owned{*fd};
  std::vector<char> buffer(1 << 20);
  const Clock::time_point start = Clock::now();
  if (Error e = fetch(*fd, bytes, buffer)) return e;
  return secondsSince(start);
}

runtime::Result<double> timeUpload(const BenchOpener& open, const std::vector<char>& payload) {
  auto fd = open(BenchService::sink);
  if (!fd) return fd.error();
  OwnedSocket owned{*fd};
  const Clock::time_point start = Clock::now();
  if (Error e = sendAll(*fd, payload.data(), payload.size())) return e;
  ::shutdown(*fd, SHUT_WR);
  char answer[8];
  if (Error e = receiveAll(*fd, answer, sizeof answer)) return e;
  const double seconds = secondsSince(start);
  if (readCount(answer) != payload.size()) {
    return failure("the sink counted " + std::to_string(readCount(answer)) + " of " + std::to_string(payload.size()) +
                   " bytes");
  }
  return seconds;
}

runtime::Result<double> timeParallelDownloads(const BenchOpener& open, int streams, std::uint64_t bytesEach,
                                              const std::function<void()>& whileRunning) {
  std::vector<OwnedSocket> sockets(static_cast<std::size_t>(streams));
  for (OwnedSocket& s : sockets) {
    auto fd = open(BenchService::source);
    if (!fd) return fd.error();
    s.fd = *fd;
  }
  std::mutex mutex;
  Error first;
  std::atomic<int> running{streams};
  std::vector<std::thread> threads;
  const Clock::time_point start = Clock::now();
  for (OwnedSocket& s : sockets) {
    threads.emplace_back([&, fd = s.fd] {
      std::vector<char> buffer(1 << 18);
      if (Error e = fetch(fd, bytesEach, buffer)) {
        std::lock_guard lock(mutex);
        if (!first) first = e;
      }
      running.fetch_sub(1);
    });
  }
  if (whileRunning) {
    while (running.load() > 0) {
      whileRunning();
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  for (std::thread& t : threads) t.join();
  const double seconds = secondsSince(start);
  if (first) return first;
  return seconds;
}

namespace {

// `count` one-byte requests answered by the echo on `fd`, after a few unmeasured ones.
runtime::Result<std::vector<double>> roundTripsOn(int fd, int count) {
  constexpr int kWarmUp = 20;
  const int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  std::vector<double> micros;
  micros.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < kWarmUp + count; ++i) {
    const char out = static_cast<char>('a' + i % 26);
    char in = 0;
    const Clock::time_point start = Clock::now();
    if (Error e = sendAll(fd, &out, 1)) return e;
    if (Error e = receiveAll(fd, &in, 1)) return e;
    const double taken = std::chrono::duration<double, std::micro>(Clock::now() - start).count();
    if (in != out) return failure("the echo answered another byte");
    if (i >= kWarmUp) micros.push_back(taken);
  }
  return micros;
}

}  // namespace

runtime::Result<std::vector<double>> timeRoundTrips(const BenchOpener& open, int count) {
  auto fd = open(BenchService::echo);
  if (!fd) return fd.error();
  OwnedSocket owned{*fd};
  return roundTripsOn(*fd, count);
}

runtime::Result<RoundTripsBesideBulk> timeRoundTripsBesideDownload(const BenchOpener& open, int count,
                                                                   std::uint64_t warmBytes) {
  auto echo = open(BenchService::echo);
  if (!echo) return echo.error();
  OwnedSocket echoOwned{*echo};
  auto source = open(BenchService::source);
  if (!source) return source.error();
  OwnedSocket sourceOwned{*source};
  // More than any run fetches: the source sends until this side ends the connection.
  char request[8];
  writeCount(request, std::uint64_t{1} << 50);
  if (Error e = sendAll(*source, request, sizeof request)) return e;

  std::atomic<std::uint64_t> received{0};
  std::atomic<bool> ended{false};
  std::thread bulk([fd = *source, &received, &ended] {
    std::vector<char> buffer(1 << 18);
    for (;;) {
      const ssize_t n = ::recv(fd, buffer.data(), buffer.size(), 0);
      if (n <= 0) break;
      received.fetch_add(static_cast<std::uint64_t>(n));
    }
    ended = true;
  });
  // The bulk flow in full stride before the first request; a bulk that stalls for 30 s fails.
  const Clock::time_point warmLimit = Clock::now() + std::chrono::seconds(30);
  while (received.load() < warmBytes && !ended.load() && Clock::now() < warmLimit) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  const bool warm = received.load() >= warmBytes && !ended.load();
  runtime::Result<std::vector<double>> micros = failure("the download beside the round trips did not start");
  std::uint64_t before = received.load();
  const Clock::time_point start = Clock::now();
  if (warm) micros = roundTripsOn(*echo, count);
  const double seconds = secondsSince(start);
  const std::uint64_t during = received.load() - before;
  const bool stillRunning = !ended.load();
  ::shutdown(*source, SHUT_RDWR);
  bulk.join();
  if (!micros) return micros.error();
  if (!stillRunning) return failure("the download beside the round trips ended before them");
  return RoundTripsBesideBulk{std::move(*micros), static_cast<double>(during) / 1e6 / seconds};
}

runtime::Result<std::vector<double>> timeOpens(const BenchOpener& open, int count) {
  std::vector<double> millis;
  millis.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    const Clock::time_point start = Clock::now();
    auto fd = open(BenchService::hello);
    if (!fd) return fd.error();
    OwnedSocket owned{*fd};
    if (Error e = answeredOnce(*fd)) return e;
    millis.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  return millis;
}

runtime::Result<double> openRate(const BenchOpener& open, int count, int workers) {
  std::atomic<int> left{count};
  std::mutex mutex;
  Error first;
  std::vector<std::thread> threads;
  const Clock::time_point start = Clock::now();
  for (int w = 0; w < workers; ++w) {
    threads.emplace_back([&] {
      while (left.fetch_sub(1) > 0) {
        auto fd = open(BenchService::hello);
        Error e = fd ? answeredOnce(*fd) : fd.error();
        if (fd) ::close(*fd);
        if (e) {
          std::lock_guard lock(mutex);
          if (!first) first = e;
          left = 0;
        }
      }
    });
  }
  for (std::thread& t : threads) t.join();
  const double seconds = secondsSince(start);
  if (first) return first;
  return static_cast<double>(count) / seconds;
}

}  // namespace korvel::testing::live
