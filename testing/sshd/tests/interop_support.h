#pragma once

// What the interop tests against OpenSSH's sshd share: a fixture that starts the peer (or
// skips, failing under CI), a real-time runtime, and coroutines that dial and run one
// channel from start to end. Waits on real I/O are bounded by connection deadlines far
// beyond what any step takes: a hang fails as an I/O time-out, never as a stuck test.

#include "lib/runtime/runtime.h"
#include "lib/runtime/tcp_dialer.h"
#include "lib/ssh/client.h"
#include "lib/time/system_clock.h"
#include "testing/sshd/sshd_peer.h"
#include "testing/sshd/watched_conn.h"
#include "testing/support/peer.h"

#include <gtest/gtest.h>

#include <asio/awaitable.hpp>

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korvel::testing::sshd::interop {

inline constexpr std::chrono::seconds kHangGuard{120};

inline std::vector<std::byte> toBytes(const std::string& text) {
  std::vector<std::byte> out(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) out[i] = static_cast<std::byte>(text[i]);
  return out;
}

// A distinct, not merely repeating, byte pattern of n bytes.
inline std::string payload(std::size_t n, unsigned seed = 1) {
  std::string out(n, '\0');
  std::uint32_t x = 2463534242u ^ seed;
  for (std::size_t i = 0; i < n; ++i) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    out[i] = static_cast<char>(x);
  }
  return out;
}

inline std::size_t countOf(const std::string& text, const std::string& needle) {
  std::size_t n = 0;
  for (auto at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
  return n;
}

// What one channel gave: the open error, or what was read, how reading ended and the
// exit status.
struct ChannelOutcome {
  runtime::Error openError;
  std::string output;
  runtime::Error readError;
  std::optional<std::uint32_t> exitStatus;
};

enum class ChannelKind { exec, subsystem };

// Opens an exec or subsystem channel, writes `input` then EOF (concurrently with reading),
// reads to end of stream and waits for the exit status.
asio::awaitable<ChannelOutcome> runChannel(runtime::Runtime* rt, std::shared_ptr<ssh::Client> client,
                                           ChannelKind kind, std::string name, std::string input);

// Writes then half-closes; the outcome is what the reader sees.
asio::awaitable<void> writeThenEof(std::shared_ptr<ssh::Channel> channel, std::string data);

// Reads to end of stream or an error.
asio::awaitable<std::pair<std::string, runtime::Error>> drain(std::shared_ptr<runtime::Conn> conn);

class SshdTest : public ::testing::Test {
 protected:
  // Options of the peer a fixture wants.
  virtual SshdOptions peerOptions() const { return {}; }

  void SetUp() override {
    std::string whyNot;
    peer = SshdPeer::start(peerOptions(), whyNot);
    if (!peer) KORVEL_PEER_UNAVAILABLE(whyNot);
  }

  // A TCP connection to the peer with hang-guard deadlines.
  std::shared_ptr<runtime::Conn> connect();
  // Dials SSH over `conn` (by default a fresh connection).
  ssh::DialResult dial(ssh::ClientSettings settings, std::shared_ptr<runtime::Conn> conn = nullptr);
  // Dials and fails the test unless it worked; clears the dial's deadlines.
  std::shared_ptr<ssh::Client> dialOk(ssh::ClientSettings settings);

  ChannelOutcome run(const std::shared_ptr<ssh::Client>& client, ChannelKind kind, std::string name,
                     std::string input = {}) {
    return runtime::runBlocking(rt, runChannel(&rt, client, kind, std::move(name), std::move(input)));
  }

  runtime::Runtime rt{time::SystemClock::instance(), runtime::Runtime::Options{.threads = 4}};
  std::unique_ptr<SshdPeer> peer;
};

}  // namespace korvel::testing::sshd::interop
