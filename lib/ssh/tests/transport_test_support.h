#pragma once

// Two Transports, client and server, over an in-memory pipe on a virtual-time runtime.

#include "lib/runtime/conn_wrapper.h"
#include "lib/runtime/pipe.h"
#include "lib/runtime/runtime.h"
#include "lib/runtime/tests/conn_test_support.h"
#include "lib/ssh/host_key.h"
#include "lib/ssh/transport.h"
#include "lib/time/virtual_clock.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace korvel::ssh::transporttest {

using runtime::conntest::spawnOn;
using runtime::conntest::Spawned;

// One host key of each type for the whole test program (RSA generation is slow).
inline const std::shared_ptr<HostKeySigner>& ed25519HostKey() {
  static const auto key = generateEd25519Signer();
  return key;
}
inline const std::shared_ptr<HostKeySigner>& ecdsaHostKey() {
  static const auto key = generateEcdsaP256Signer();
  return key;
}
inline const std::shared_ptr<HostKeySigner>& rsaHostKey() {
  static const auto key = generateRsaSigner(2048);
  return key;
}

inline TransportSettings clientSettings(const PublicKey& pin) {
  TransportSettings settings;
  settings.role = Role::client;
  settings.pinnedHostKey = pin;
  return settings;
}

inline TransportSettings serverSettings(std::vector<std::shared_ptr<HostKeySigner>> keys = {ed25519HostKey()}) {
  TransportSettings settings;
  settings.role = Role::server;
  settings.hostKeys = std::move(keys);
  return settings;
}

using StartResult = runtime::Result<std::shared_ptr<Transport>>;

// A virtual clock, a runtime on it and a pipe; nothing runs until the clock is driven.
class TransportFixture : public ::testing::Test {
 protected:
  time::VirtualClock clock;
  runtime::Runtime rt{clock};
  runtime::PipeEnds pipe = runtime::makePipe(rt);

  void TearDown() override { clock.runUntilIdle(); }

  // Starts both roles, the client over `clientEnd` (default: the pipe's first end), and
  // drives the clock until both have answered.
  std::pair<StartResult, StartResult> startBoth(TransportSettings client, TransportSettings server,
                                                std::shared_ptr<runtime::Conn> clientEnd = nullptr,
                                                std::shared_ptr<runtime::Conn> serverEnd = nullptr) {
    auto c = spawnOn(rt, Transport::start(rt, clientEnd ? clientEnd : pipe.first, std::move(client)));
    auto s = spawnOn(rt, Transport::start(rt, serverEnd ? serverEnd : pipe.second, std::move(server)));
    clock.runUntilIdle();
    EXPECT_TRUE(c.done());
    EXPECT_TRUE(s.done());
    if (!c.done() || !s.done()) return {StartResult(runtime::Error::make(runtime::ErrorKind::other, "hung")),
                                        StartResult(runtime::Error::make(runtime::ErrorKind::other, "hung"))};
    return {c.value(), s.value()};
  }

  template <class T>
  T run(asio::awaitable<T> task) {
    auto spawned = spawnOn(rt, std::move(task));
    clock.runUntilIdle();
    EXPECT_TRUE(spawned.done());
    return spawned.value();
  }
};

}  // namespace korvel::ssh::transporttest
