/*
 * Copies standard input over several flows with a fixed set of buffers circulating between two
 * channels: one reader fills spare buffers, and the flow pumps write them out and hand them back.
 * A shared Totals ties the coroutines together: pumps record their outcome there, the round-trip
 * timer runs while pumps remain, and carryInput reads the sums once none do. The counting
 * destination answers only after a half-close, so a pump finishes writing before it reads.
 */
#include "testing/draxo_node/bench/bench_flows.h"

#include "lib/crypto/hex.h"
#include "lib/crypto/secret_bytes.h"
#include "lib/crypto/secure_memory.h"
#include "lib/runtime/chan.h"
#include "lib/runtime/conn_capabilities.h"
#include "lib/runtime/conn_errors.h"
#include "lib/ssh/authorized_keys.h"
#include "lib/ssh/signer.h"
#include "testing/sshd/bench/input_chunks.h"
#include "testing/sshd/process.h"
#include "testing/support/bench_stats.h"

#include <asio/posix/stream_descriptor.hpp>
#include <asio/steady_timer.hpp>
#include <asio/use_awaitable.hpp>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace korvel::testing::draxo_node::bench {
namespace {

using Chunk = std::vector<std::byte>;

// Held through a shared_ptr by carryInput and the coroutines it starts, so it lives until the last
// of them lets go.
struct Totals {
  std::atomic<std::uint64_t> counted{0};
  std::atomic<int> failed{0};
  std::atomic<int> running{0};
};

// Fills chunks from standard input, then closes `filled` at the end of the input.
asio::awaitable<void> readInput(runtime::Chan<Chunk> filled, runtime::Chan<Chunk> spare) {
  auto executor = co_await asio::this_coro::executor;
  // The stream object closes the descriptor it holds, so it gets a duplicate and descriptor 0
  // stays open.
  asio::posix::stream_descriptor input(executor, ::dup(0));
  for (;;) {
    auto chunk = co_await spare.recv();
    if (!chunk) break;
    auto filling = sshd::fillChunk(input, *chunk, kInputChunk);
    const bool end = co_await std::move(filling);
    if (!chunk->empty()) {
      Chunk full = std::move(*chunk);
      (void)co_await filled.send(std::move(full));
    }
    // Checked after the send, so a partly filled last chunk still reaches a flow.
    if (end) break;
  }
  // Lets the pumps leave their write loops, which run until recv yields no chunk.
  filled.close();
}

// Writes chunks to its flow until the input ends, half-closes, then reads the count.
asio::awaitable<void> pump(std::shared_ptr<runtime::Conn> flow, runtime::Chan<Chunk> filled,
                           runtime::Chan<Chunk> spare, std::shared_ptr<Totals> totals) {
  bool ok = true;
  for (;;) {
    auto chunk = co_await filled.recv();
    if (!chunk) break;
    const std::span<const std::byte> bytes(*chunk);
    const runtime::IoResult wrote = co_await flow->write(bytes);
    if (!wrote.ok()) {
      complain("bench client", "flow write", wrote.error.message());
      ok = false;
      break;
    }
    // The span above points into this chunk, so the buffer goes back for refilling only once the
    // write has finished.
    Chunk used = std::move(*chunk);
    (void)co_await spare.send(std::move(used));
  }
  if (ok) {
    auto* halfCloser = flow->as<runtime::HalfCloser>();
    const runtime::Error closed = halfCloser ? halfCloser->closeWrite() : runtime::Error{};
    if (closed || !halfCloser) {
      complain("bench client", "half-close", halfCloser ? closed.message() : "the flow cannot half-close");
      ok = false;
    }
  }
  std::string answer;
  while (ok) {
    std::byte buffer[64];
    const std::span<std::byte> into(buffer);
    const runtime::IoResult got = co_await flow->read(into);
    // Bytes are taken before the error is looked at, so digits that arrive together with the end
    // of the stream still count.
    for (std::size_t i = 0; i < got.bytes; ++i) answer.push_back(static_cast<char>(buffer[i]));
    if (got.error) {
      if (!runtime::is(got.error, runtime::endOfStreamError())) {
        complain("bench client", "flow read", got.error.message());
        ok = false;
      }
      break;
    }
  }
  if (ok) {
    totals->counted += std::strtoull(answer.c_str(), nullptr, 10);
  } else {
    ++totals->failed;
  }
  // Comes last, because carryInput reads the other two totals as soon as this reaches zero.
  --totals->running;
}

// One byte out and its echo back, one at a time, while the bulk flows run; the samples in
// microseconds. Ends empty-handed on a failed write or read.
asio::awaitable<std::vector<double>> timeRoundTrips(std::shared_ptr<runtime::Conn> echo,
                                                    std::shared_ptr<Totals> totals) {
  std::vector<double> samples;
  samples.reserve(kMaxRoundTrips);
  std::byte request[1] = {std::byte{'r'}};
  std::byte answer[1];
  while (totals->running > 0 && samples.size() < kMaxRoundTrips) {
    const auto t0 = std::chrono::steady_clock::now();
    const runtime::IoResult wrote = co_await echo->write(std::span<const std::byte>(request));
    if (!wrote.ok()) {
      complain("bench client", "echo write", wrote.error.message());
      // Earlier samples are dropped too, so the result file starts with 0; the exit status still
      // depends on the bulk flows alone.
      co_return std::vector<double>{};
    }
    const runtime::IoResult got = co_await echo->read(std::span<std::byte>(answer));
    if (got.bytes != 1) {
      complain("bench client", "echo read", got.error ? got.error.message() : "no byte");
      co_return std::vector<double>{};
    }
    samples.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
  }
  co_return samples;
}

}  // namespace

void complain(const std::string& program, const std::string& what, const std::string& why) {
  std::fprintf(stderr, "%s: %s: %s\n", program.c_str(), what.c_str(), why.c_str());
}

runtime::Result<core::draxo::SSHConfig> benchSSHConfig(const std::string& address, const std::string& user,
                                                       const std::string& seedFile, const std::string& hostKeyFile) {
  // 64 hex digits make the 32 bytes; cutting there leaves out a trailing newline.
  auto seed = crypto::hexDecode(sshd::readTextFile(seedFile).substr(0, 64));
  if (!seed || seed->size() != 32) {
    return runtime::Error::make(runtime::ErrorKind::other, "no 32-byte seed in " + seedFile);
  }
  auto signer = ssh::makeEd25519UserSigner(crypto::SecretBytes(*seed));
  // Wiped before the signer is checked, so the failure return passes through here as well.
  crypto::secureZero(*seed);
  if (!signer) return signer.error();
  auto hostKey = ssh::parseSingleKey(sshd::readTextFile(hostKeyFile));
  if (!hostKey) return hostKey.error();
  core::draxo::SSHConfig cfg;
  cfg.Address = address;
  cfg.User = user;
  cfg.Signer = *signer;
  cfg.HostKey = *hostKey;
  cfg.HostKeyAlgorithms = {"ssh-ed25519"};
  return cfg;
}

asio::awaitable<int> carryInput(runtime::Runtime* rt, std::vector<std::shared_ptr<runtime::Conn>> flows,
                                std::shared_ptr<runtime::Conn> echo, std::string rttFile) {
  // One buffer per flow and four more to read ahead: 1 flow gets 5 chunks (1.25 MiB), 32 flows get
  // 36 (9 MiB). Both channels can hold the whole set, so a returned buffer finds room.
  const std::size_t ahead = flows.size() + 4;
  runtime::Chan<Chunk> filled(ahead);
  runtime::Chan<Chunk> spare(ahead);
  for (std::size_t i = 0; i < ahead; ++i) (void)spare.trySend(Chunk(kInputChunk));
  auto totals = std::make_shared<Totals>();
  // Set before any pump is spawned; at zero, the timer and the wait below would take the flows for
  // finished.
  totals->running = static_cast<int>(flows.size());
  for (auto& flow : flows) rt->spawn(pump(flow, filled, spare, totals));
  rt->spawn(readInput(filled, spare));
  if (echo) {
    std::vector<double> samples = co_await timeRoundTrips(echo, totals);
    std::ofstream out(rttFile, std::ios::trunc);
    out << samples.size() << ' ' << percentile(samples, 0.5) << ' ' << percentile(samples, 0.99) << '\n';
    (void)echo->close();
  }
  // Still needed after the round trips, which can stop early at kMaxRoundTrips or on an echo
  // failure.
  while (totals->running > 0) {
    asio::steady_timer tick(co_await asio::this_coro::executor, std::chrono::milliseconds(5));
    co_await tick.async_wait(asio::use_awaitable);
  }
  // One failed flow withholds the sum, so a partial count is not printed.
  if (totals->failed > 0) co_return 1;
  std::printf("%llu\n", static_cast<unsigned long long>(totals->counted.load()));
  co_return 0;
}

}  // namespace korvel::testing::draxo_node::bench
