#pragma once

// What the node tests share: a fixture that starts sshd with the test node (or skips,
// failing under CI), a link that speaks raw protocol 1 frames over one subsystem channel,
// and loopback TCP and UDP echo servers as destinations. Every wait on the wire is
// bounded by a read deadline, so a node that stays silent fails a test instead of hanging it.

#include "lib/runtime/runtime.h"
#include "lib/ssh/channel.h"
#include "lib/ssh/client.h"
#include "lib/time/system_clock.h"
#include "native/draxo/core/wire/endpoint.h"
#include "native/draxo/core/wire/frame.h"
#include "native/draxo/core/wire/negotiation.h"
#include "testing/draxo_node/draxo_node_peer.h"
#include "testing/support/peer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace korvel::testing::draxo_node {

namespace draxo = core::draxo;

inline constexpr std::chrono::seconds kWireWait{10};

draxo::Frame makeFrame(draxo::Type type, std::uint64_t flowId, crypto::ByteView payload = {});
draxo::Frame codeFrame(draxo::Type type, std::uint64_t flowId, draxo::Code code);
draxo::Frame counterFrame(draxo::Type type, std::uint64_t flowId, std::uint64_t value);
std::uint64_t counterOf(const draxo::Frame& frame);
draxo::Code codeOf(const draxo::Frame& frame);
crypto::Bytes endpointBytes(const draxo::Endpoint& endpoint);
// A distinct, not merely repeating, byte pattern.
crypto::Bytes pattern(std::size_t n, unsigned seed = 1);

// Raw frames over one "korvel-draxo" channel, each operation run to its end on `rt`.
class FrameLink {
 public:
  FrameLink(runtime::Runtime& rt, std::shared_ptr<ssh::Channel> channel) : _rt(rt), _channel(std::move(channel)) {}
  runtime::Error send(const draxo::Frame& frame);
  // One frame within `wait`; `established` false reads with the exchange's bounds.
  runtime::Result<draxo::Frame> receive(bool established = true, std::chrono::milliseconds wait = kWireWait);
  // The next frame that is not a credit grant; the grants met on the way are counted.
  runtime::Result<draxo::Frame> receiveSkippingCredit(std::chrono::milliseconds wait = kWireWait);
  // The Hello of `offer`, the node's answer read and checked, and the Ready: the node's
  // selection, or the failure (a SessionError's code, the checks of the selection).
  runtime::Result<draxo::Limits> establish(const draxo::Limits& offer);
  const std::shared_ptr<ssh::Channel>& channel() const { return _channel; }
  std::size_t connectionCredits = 0;
  std::size_t flowCredits = 0;

 private:
  runtime::Runtime& _rt;
  std::shared_ptr<ssh::Channel> _channel;
};

// Accepts on 127.0.0.1 and writes back what each connection sends, half-closing after it.
// A held server reads nothing until release(), with small socket buffers, so that what is
// written to it backs up in its peer.
class TcpEchoServer {
 public:
  explicit TcpEchoServer(bool held = false);
  ~TcpEchoServer();
  std::uint16_t port() const { return _port; }
  bool ok() const { return _fd >= 0; }
  void release();

 private:
  void waitForRelease();

  std::mutex _gateMutex;
  std::condition_variable _gate;
  bool _held = false;
  int _fd = -1;
  std::uint16_t _port = 0;
  std::thread _acceptor;
  std::mutex _mutex;
  std::vector<int> _open;  // connections, shut down when the server stops
  std::vector<std::thread> _connections;
  std::atomic<bool> _stopping{false};
};

// Answers every datagram to 127.0.0.1:port with the same bytes.
class UdpEchoServer {
 public:
  UdpEchoServer();
  ~UdpEchoServer();
  std::uint16_t port() const { return _port; }
  bool ok() const { return _fd >= 0; }

 private:
  int _fd = -1;
  std::uint16_t _port = 0;
  std::thread _worker;
  std::atomic<bool> _stopping{false};
};

// A loopback port nothing listens on (bound, then closed).
std::uint16_t closedTcpPort();

class DraxoNodeTest : public ::testing::Test {
 protected:
  virtual NodeSettings nodeSettings() const { return {}; }
  void SetUp() override;
  // A fresh SSH connection and one "korvel-draxo" channel on it.
  std::unique_ptr<FrameLink> openLink();
  // openLink() and a handshake with the default offer; fails the test when either fails.
  std::unique_ptr<FrameLink> establishedLink(draxo::Limits* selection = nullptr);

  runtime::Runtime rt{time::SystemClock::instance(), runtime::Runtime::Options{.threads = 1}};
  std::unique_ptr<DraxoNodePeer> peer;
  std::vector<std::shared_ptr<ssh::Client>> clients;
};

}  // namespace korvel::testing::draxo_node
