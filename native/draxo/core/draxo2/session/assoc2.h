#pragma once

#include <asio/awaitable.hpp>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "lib/runtime/cancel_token.h"
#include "lib/runtime/datagram_conn.h"
#include "lib/runtime/error.h"
#include "lib/runtime/result.h"
#include "lib/runtime/wake_signal.h"
#include "lib/time/clock.h"
#include "native/draxo/core/draxo2/session/dedup_window.h"
#include "native/draxo/core/draxo2/session/stream2.h"
#include "native/draxo/core/draxo2/wire/frame2.h"
#include "native/draxo/core/wire/endpoint.h"

namespace korvel::core::draxo2 {

class Session;
struct carrier;

// Datagrams waiting for the owner's read, by count and by payload bytes.
inline constexpr std::size_t assocQueue = 4096;
inline constexpr std::int64_t assocQueueBytes = 131072;
// How long a queued datagram may wait for its carrier's writer.
inline constexpr time::Duration latencyTTL = std::chrono::milliseconds(500);
inline constexpr time::Duration bulkTTL = std::chrono::seconds(2);
// The first datagrams of every association count as latency-sensitive.
inline constexpr std::uint32_t dupFirst = 3;
// The largest payload sent twice.
inline constexpr std::size_t dupMax = 512;
// A flow stays on its carrier until another scores better by more than this.
inline constexpr time::Duration carrierStickiness = std::chrono::milliseconds(5);

// One datagram association over the session: the datagrams of one UDP-like flow (plain
// UDP, the node's DNS service or ICMP echo), each sent once as an fDgram frame, neither
// retransmitted nor ordered. It is also the owner's connection, like a connected UDP
// socket.
//
// Locking: `mu` guards the fields from `q` to `openDone`; `removed` is guarded by the
// session's `amu`; the atomics need no lock. The session mutex (or `amu`) comes before
// `mu`, never the reverse.
struct assoc final : public runtime::DatagramConn, public std::enable_shared_from_this<assoc> {
  assoc(std::shared_ptr<Session> session, std::uint32_t id, draxo::Endpoint ep);
  ~assoc() override;

  // ---- Owner side (any task) ----

  // Sends one datagram; never waits. LimitExceeded when p is longer than the session's
  // MaxDatagram (nothing is sent).
  runtime::IoResult Write(std::span<const std::byte> p);
  // The next arrived datagram, the caller owning the buffer; waits while none is queued.
  asio::awaitable<runtime::Result<std::vector<std::byte>>> ReadDatagram();
  // Copies the next datagram into p; what does not fit is discarded.
  asio::awaitable<runtime::IoResult> Read(std::span<std::byte> p);
  // Ends the association and tells the node (once). Always succeeds.
  runtime::Error Close();
  flowAddr LocalAddr() const;
  flowAddr RemoteAddr() const;
  // Both set the read deadline; writes never block, so there is no write deadline.
  runtime::Error SetDeadline(time::MonoTime t);
  runtime::Error SetReadDeadline(time::MonoTime t);
  runtime::Error SetWriteDeadline(time::MonoTime t);

  // The same as a connection.
  asio::awaitable<runtime::IoResult> read(std::span<std::byte> buffer) override { return Read(buffer); }
  asio::awaitable<runtime::IoResult> write(std::span<const std::byte> data) override;
  asio::awaitable<runtime::Result<std::vector<std::byte>>> readDatagram() override { return ReadDatagram(); }
  runtime::Error close() override { return Close(); }
  runtime::ConnAddress localAddress() const override;
  runtime::ConnAddress remoteAddress() const override;
  runtime::Error setReadDeadline(time::MonoTime at) override { return SetReadDeadline(at); }
  runtime::Error setWriteDeadline(time::MonoTime at) override { return SetWriteDeadline(at); }

  // ---- Transport side ----

  // Queues one arrived datagram, dropping the oldest to stay within the queue bounds;
  // dropped when the association has ended.
  void push(std::vector<std::byte> b);
  // Ends the association with e (the first error stays) and drops what is queued.
  void fail(runtime::Error e);

  // ---- Fields ----

  std::shared_ptr<Session> s;
  const std::uint32_t id;
  const bool latency;  // the DNS service, ICMP echo or port 53
  const draxo::Endpoint remote;
  draxo::Endpoint bound;  // set from the node's cOpenOK, under mu

  mutable std::mutex mu;
  std::deque<std::vector<std::byte>> q;  // arrived, not yet read, oldest first
  std::int64_t qB = 0;
  dedupWin dedup;
  runtime::Error err;  // once set never changes
  bool closed = false;
  time::MonoTime rdl{};
  runtime::WakeSignal rwake;
  bool opening = true;
  runtime::WithCancel openDone;  // ended once when the open completes

  std::atomic<std::uint32_t> sendSeq{0};
  // The send sequence has wrapped past 2^32: its small numbers are no longer the first
  // datagrams of the association.
  std::atomic<bool> seqWrapped{false};
  std::atomic<carrier*> last{nullptr};  // carrier of the previous datagram; compared, never followed
  std::atomic<std::int64_t> lastActivity{0};  // Unix nanoseconds of the session clock
  bool removed = false;  // guarded by the session's amu

 private:
  static asio::awaitable<runtime::Result<std::vector<std::byte>>> readNext(std::shared_ptr<assoc> a);
  static asio::awaitable<runtime::IoResult> readInto(std::shared_ptr<assoc> a, std::span<std::byte> p);
};

using assocRef = std::shared_ptr<assoc>;

// An association of `s` to ep with flow id `id`, opening; the caller enters it into the
// session's table.
assocRef newAssoc(std::shared_ptr<Session> s, std::uint32_t id, draxo::Endpoint ep);

// Whether traffic to ep is latency-sensitive: the DNS service, ICMP echo or port 53.
bool latencySensitive(const draxo::Endpoint& ep);

}  // namespace korvel::core::draxo2
