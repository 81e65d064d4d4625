// A command-line client of lib/ssh for the throughput benchmark, used the way the benchmark
// uses OpenSSH's `ssh`: it runs one command on the server, copies its own standard input
// to the command (then EOF) and the command's output to its standard output.
//
//   korvel_sshd_bench_client HOST:PORT USER SEED_FILE HOST_KEY_FILE CIPHER COMMAND
//
// SEED_FILE holds the Ed25519 user key's 32-byte seed in hex, HOST_KEY_FILE the server's
// public key line (the only host key accepted). Exits 0 once the command's output has
// ended, 1 on any failure (with the reason on standard error).

#include "lib/crypto/hex.h"
#include "lib/crypto/secret_bytes.h"
#include "lib/crypto/secure_memory.h"
#include "lib/runtime/chan.h"
#include "lib/runtime/runtime.h"
#include "lib/runtime/tcp_dialer.h"
#include "lib/ssh/authorized_keys.h"
#include "lib/ssh/client.h"
#include "lib/ssh/signer.h"
#include "lib/time/system_clock.h"
#include "testing/sshd/bench/input_chunks.h"
#include "testing/sshd/process.h"

#include <asio/experimental/as_tuple.hpp>
#include <asio/posix/stream_descriptor.hpp>
#include <asio/use_awaitable.hpp>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace runtime = korvel::runtime;
namespace ssh = korvel::ssh;
namespace crypto = korvel::crypto;
namespace sshd = korvel::testing::sshd;

namespace {

// Standard input is read in chunks this large, a few of them ahead of the channel.
constexpr std::size_t kChunk = 256 * 1024;
constexpr std::size_t kChunksAhead = 4;

using Chunk = std::vector<std::byte>;

void complain(const std::string& what, const runtime::Error& error) {
  std::fprintf(stderr, "korvel_sshd_bench_client: %s: %s\n", what.c_str(), error.message().c_str());
}

// Fills chunks from standard input and hands them on in order; an empty chunk is the end.
asio::awaitable<void> readInput(runtime::Chan<Chunk> filled, runtime::Chan<Chunk> spare) {
  auto executor = co_await asio::this_coro::executor;
  asio::posix::stream_descriptor input(executor, ::dup(0));
  for (;;) {
    auto chunk = co_await spare.recv();
    if (!chunk) co_return;
    auto filling = korvel::testing::sshd::fillChunk(input, *chunk, kChunk);
    const bool end = co_await std::move(filling);
    const std::size_t have = chunk->size();
    if (have > 0) (void)co_await filled.send(std::move(*chunk));
    if (end) {
      (void)co_await filled.send(Chunk{});
      co_return;
    }
  }
}

asio::awaitable<int> run(runtime::Runtime* rt, std::vector<std::string> args) {
  const std::string& address = args[0];
  auto seed = crypto::hexDecode(sshd::readTextFile(args[2]).substr(0, 64));
  if (!seed || seed->size() != 32) {
    std::fprintf(stderr, "korvel_sshd_bench_client: no 32-byte seed in %s\n", args[2].c_str());
    co_return 1;
  }
  auto signer = ssh::makeEd25519UserSigner(crypto::SecretBytes(*seed));
  crypto::secureZero(*seed);
  if (!signer) {
    complain("user key", signer.error());
    co_return 1;
  }
  auto hostKey = ssh::parseSingleKey(sshd::readTextFile(args[3]));
  if (!hostKey) {
    complain("host key", hostKey.error());
    co_return 1;
  }
  ssh::ClientSettings settings;
  settings.user = args[1];
  settings.signer = *signer;
  settings.pinnedHostKey = *hostKey;
  settings.algorithms.ciphers = {args[4]};

  runtime::TcpDialer dialer(*rt);
  auto conn = co_await dialer.dial(runtime::CancelToken{}, address);
  if (!conn) {
    complain("dial " + address, conn.error());
    co_return 1;
  }
  auto dialled = co_await ssh::Client::dial(*rt, *conn, std::move(settings));
  if (!dialled.client) {
    complain("ssh", dialled.error);
    co_return 1;
  }
  auto client = dialled.client;
  auto opened = co_await client->openExec(args[5]);
  if (!opened) {
    complain("exec", opened.error());
    co_return 1;
  }
  auto channel = *opened;

  runtime::Chan<Chunk> filled(kChunksAhead);
  runtime::Chan<Chunk> spare(kChunksAhead);
  for (std::size_t i = 0; i < kChunksAhead; ++i) spare.trySend(Chunk(kChunk));
  rt->spawn(readInput(filled, spare));
  for (;;) {
    auto chunk = co_await filled.recv();
    if (!chunk || chunk->empty()) break;
    auto written = co_await channel->write(*chunk);
    if (!written.ok()) {
      complain("write", written.error);
      co_return 1;
    }
    spare.trySend(std::move(*chunk));
  }
  spare.close();
  channel->closeWrite();

  std::vector<std::byte> buffer(64 * 1024);
  for (;;) {
    auto got = co_await channel->read(buffer);
    for (std::size_t at = 0; at < got.bytes;) {
      const ssize_t n = ::write(1, buffer.data() + at, got.bytes - at);
      if (n <= 0) co_return 1;
      at += static_cast<std::size_t>(n);
    }
    if (!got.ok()) {
      const bool clean = runtime::is(got.error, runtime::ErrorKind::endOfStream);
      if (!clean) complain("read", got.error);
      client->abort();
      co_return clean ? 0 : 1;
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 7) {
    std::fprintf(stderr, "usage: %s HOST:PORT USER SEED_FILE HOST_KEY_FILE CIPHER COMMAND\n", argv[0]);
    return 2;
  }
  std::vector<std::string> args(argv + 1, argv + argc);
  // Threads of the runtime: KORVEL_BENCH_THREADS, else one, as `ssh` has (a reader and a
  // writer on two threads contend for the socket's lock in the kernel).
  const char* threads = std::getenv("KORVEL_BENCH_THREADS");
  const std::size_t count = threads && *threads ? std::strtoul(threads, nullptr, 10) : 1;
  runtime::Runtime rt(korvel::time::SystemClock::instance(), runtime::Runtime::Options{.threads = count ? count : 1});
  return runtime::runBlocking(rt, run(&rt, std::move(args)));
}
