// The protocol 1 client of the bench, used the way the bench uses `ssh -W`: one session
// over lib/ssh to the node behind sshd, its standard input copied into FLOWS TCP flows to
// DESTINATION (chunks handed to whichever flow is free), each flow half-closed at the end;
// the destination answers every connection with the count it received, and the sum of
// those counts goes to standard output.
//
//   korvel_draxo_p1_bench_client HOST:PORT USER SEED_FILE HOST_KEY_FILE DESTINATION FLOWS
//
// Exits 0 once every flow has ended, 1 on any failure (the reason on standard error).

#include "lib/crypto/hex.h"
#include "lib/crypto/secret_bytes.h"
#include "lib/crypto/secure_memory.h"
#include "lib/runtime/chan.h"
#include "lib/runtime/conn_errors.h"
#include "lib/runtime/runtime.h"
#include "lib/ssh/authorized_keys.h"
#include "lib/ssh/signer.h"
#include "lib/time/system_clock.h"
#include "native/draxo/core/session/flow.h"
#include "native/draxo/sshcarrier/ssh_sessions.h"
#include "testing/sshd/bench/input_chunks.h"
#include "testing/sshd/process.h"

#include <asio/experimental/as_tuple.hpp>
#include <asio/posix/stream_descriptor.hpp>
#include <asio/steady_timer.hpp>
#include <asio/use_awaitable.hpp>

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace runtime = korvel::runtime;
namespace ssh = korvel::ssh;
namespace crypto = korvel::crypto;
namespace draxo = korvel::core::draxo;
namespace sshd = korvel::testing::sshd;

namespace {

constexpr std::size_t kChunk = 256 * 1024;

using Chunk = std::vector<std::byte>;

void complain(const std::string& what, const std::string& why) {
  std::fprintf(stderr, "korvel_draxo_p1_bench_client: %s: %s\n", what.c_str(), why.c_str());
}

// Fills chunks from standard input, then closes `filled` at the end of the input.
asio::awaitable<void> readInput(runtime::Chan<Chunk> filled, runtime::Chan<Chunk> spare) {
  auto executor = co_await asio::this_coro::executor;
  asio::posix::stream_descriptor input(executor, ::dup(0));
  for (;;) {
    auto chunk = co_await spare.recv();
    if (!chunk) break;
    auto filling = korvel::testing::sshd::fillChunk(input, *chunk, kChunk);
    const bool end = co_await std::move(filling);
    const std::size_t have = chunk->size();
    if (have > 0) {
      Chunk full = std::move(*chunk);
      (void)co_await filled.send(std::move(full));
    }
    if (end) break;
  }
  filled.close();
}

struct Totals {
  std::atomic<std::uint64_t> counted{0};
  std::atomic<int> failed{0};
  std::atomic<int> running{0};
};

// Writes chunks to its flow until the input ends, half-closes, then reads the count.
asio::awaitable<void> pump(std::shared_ptr<draxo::Flow> flow, runtime::Chan<Chunk> filled, runtime::Chan<Chunk> spare,
                           std::shared_ptr<Totals> totals) {
  bool ok = true;
  for (;;) {
    auto chunk = co_await filled.recv();
    if (!chunk) break;
    const std::span<const std::byte> bytes(*chunk);
    const runtime::IoResult wrote = co_await flow->write(bytes);
    if (!wrote.ok()) {
      complain("flow write", wrote.error.message());
      ok = false;
      break;
    }
    Chunk used = std::move(*chunk);
    (void)co_await spare.send(std::move(used));
  }
  if (ok) {
    const runtime::Error closed = co_await flow->CloseWrite();
    if (closed) {
      complain("half-close", closed.message());
      ok = false;
    }
  }
  std::string answer;
  while (ok) {
    std::byte buffer[64];
    const std::span<std::byte> into(buffer);
    const runtime::IoResult got = co_await flow->read(into);
    for (std::size_t i = 0; i < got.bytes; ++i) answer.push_back(static_cast<char>(buffer[i]));
    if (got.error) {
      if (!runtime::is(got.error, runtime::endOfStreamError())) {
        complain("flow read", got.error.message());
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
  --totals->running;
}

asio::awaitable<int> run(runtime::Runtime* rt, std::vector<std::string> args) {
  auto seed = crypto::hexDecode(sshd::readTextFile(args[2]).substr(0, 64));
  if (!seed || seed->size() != 32) {
    complain("user key", "no 32-byte seed in " + args[2]);
    co_return 1;
  }
  auto signer = ssh::makeEd25519UserSigner(crypto::SecretBytes(*seed));
  crypto::secureZero(*seed);
  if (!signer) {
    complain("user key", signer.error().message());
    co_return 1;
  }
  auto hostKey = ssh::parseSingleKey(sshd::readTextFile(args[3]));
  if (!hostKey) {
    complain("host key", hostKey.error().message());
    co_return 1;
  }
  draxo::SSHConfig cfg;
  cfg.Address = args[0];
  cfg.User = args[1];
  cfg.Signer = *signer;
  cfg.HostKey = *hostKey;
  cfg.HostKeyAlgorithms = {"ssh-ed25519"};
  const runtime::CancelToken background;
  const draxo::Options options;
  auto sessions = co_await draxo::DialSSHChannels(*rt, background, cfg, options, 1);
  if (!sessions) {
    complain("session", sessions.error().message());
    co_return 1;
  }
  const draxo::SessionPtr session = sessions->front();
  const int flows = std::max(1, std::atoi(args[5].c_str()));
  std::vector<std::shared_ptr<draxo::Flow>> opened;
  const std::string network = "tcp";
  for (int i = 0; i < flows; ++i) {
    auto flow = co_await session->DialContext(background, network, args[4]);
    if (!flow) {
      complain("open " + args[4], flow.error().message());
      co_return 1;
    }
    opened.push_back(*flow);
  }

  const std::size_t ahead = static_cast<std::size_t>(flows) + 4;
  runtime::Chan<Chunk> filled(ahead);
  runtime::Chan<Chunk> spare(ahead);
  for (std::size_t i = 0; i < ahead; ++i) (void)spare.trySend(Chunk(kChunk));
  auto totals = std::make_shared<Totals>();
  totals->running = flows;
  for (auto& flow : opened) rt->spawn(pump(flow, filled, spare, totals));
  rt->spawn(readInput(filled, spare));
  while (totals->running > 0) {
    asio::steady_timer tick(co_await asio::this_coro::executor, std::chrono::milliseconds(5));
    co_await tick.async_wait(asio::use_awaitable);
  }
  session->Close();
  if (totals->failed > 0) co_return 1;
  std::printf("%llu\n", static_cast<unsigned long long>(totals->counted.load()));
  co_return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 7) {
    std::fprintf(stderr, "usage: %s HOST:PORT USER SEED_FILE HOST_KEY_FILE DESTINATION FLOWS\n", argv[0]);
    return 2;
  }
  // One runtime thread, like OpenSSH's client: a carrier's work is a chain of hand-offs,
  // which a second thread only turns into cross-thread wake-ups.
  runtime::Runtime rt(korvel::time::SystemClock::instance(), runtime::Runtime::Options{.threads = 1});
  std::vector<std::string> args(argv + 1, argv + argc);
  return runtime::runBlocking(rt, run(&rt, std::move(args)));
}
