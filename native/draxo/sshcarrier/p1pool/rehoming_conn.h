#pragma once

// A datagram flow that can move between carriers: the pool hands out UDP and ICMP echo
// flows as re-homing flows, and when the carrier under one stalls, the flow dials the same
// destination again on a healthy carrier and sends from then on over the new leg. The old
// leg keeps delivering what is still in flight for a while before it is closed, so the
// user of the flow sees neither an error nor a gap.
//
//   auto flow = rehomingConn::make(host, session, conn, redial);   // host: the pool
//   host registers flow->state() and calls flow->state()->rehome(now) for a stalled carrier.

#include "lib/runtime/cancel_token.h"
#include "lib/runtime/chan.h"
#include "lib/runtime/datagram_conn.h"
#include "lib/runtime/result.h"
#include "lib/runtime/runtime.h"
#include "lib/time/clock.h"
#include "native/draxo/sshcarrier/ssh_sessions.h"

#include <asio/awaitable.hpp>

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace korvel::core::pools {

// Datagrams waiting for the flow's user, from every open leg.
inline constexpr std::size_t rehomeInbox = 8;
// Moves in flight per pool.
inline constexpr int rehomeParallel = 16;
// A flow moves at most once in this long.
inline constexpr time::Duration rehomeCooldown = std::chrono::seconds(5);
// One redial's limit.
inline constexpr time::Duration rehomeDialTimeout = std::chrono::seconds(5);
// How long the old leg keeps delivering after a move.
inline constexpr time::Duration rehomeDrain = std::chrono::seconds(10);

// Redials the flow's destination on the given carrier session.
using RehomeDial = std::function<asio::awaitable<runtime::Result<std::shared_ptr<runtime::Conn>>>(
    runtime::CancelToken, draxo::SessionPtr)>;

class rehomingConn;

// What a re-homing flow needs of its pool.
class rehomeHost {
 public:
  virtual ~rehomeHost() = default;
  virtual runtime::Runtime& runtime() = 0;
  // The pool's context: redials end with it.
  virtual runtime::CancelToken context() const = 0;
  // The first carrier in the pool's order that is not `avoid` and not stalled; none when
  // there is no such carrier.
  virtual draxo::SessionPtr pickHealthyExcept(const draxo::SessionPtr& avoid) = 0;
  // One of the pool's move tokens, without waiting; false when all are out.
  virtual bool takeRehomeToken() = 0;
  virtual void giveRehomeToken() = 0;
  // A move completed.
  virtual void noteRehomed() = 0;
  virtual void unregisterFlow(const void* flow) = 0;
};

class rehomingConn final : public runtime::DatagramConn {
 public:
  // The flow's shared state: what its reader, move and retirement tasks hold.
  class core;

  // The flow over `conn`, opened on `session`; its first leg's reader starts at once.
  static std::shared_ptr<rehomingConn> make(const std::shared_ptr<rehomeHost>& host, draxo::SessionPtr session,
                                            std::shared_ptr<runtime::Conn> conn, RehomeDial dial);
  // Closes the flow when its user lets it go without closing it.
  ~rehomingConn() override;

  asio::awaitable<runtime::IoResult> read(std::span<std::byte> buffer) override;
  asio::awaitable<runtime::IoResult> write(std::span<const std::byte> data) override;
  asio::awaitable<runtime::Result<std::vector<std::byte>>> readDatagram() override;
  // Closes every leg; no error, also when repeated.
  runtime::Error close() override;
  // Those of the current leg.
  runtime::ConnAddress localAddress() const override;
  runtime::ConnAddress remoteAddress() const override;
  runtime::Error setReadDeadline(time::MonoTime at) override;
  // Also carried over to every later leg.
  runtime::Error setWriteDeadline(time::MonoTime at) override;

  const std::shared_ptr<core>& state() const { return _core; }

  explicit rehomingConn(std::shared_ptr<core> c) : _core(std::move(c)) {}

 private:
  std::shared_ptr<core> _core;
};

// One carrier's connection of a flow.
struct rehomeLeg {
  std::shared_ptr<runtime::Conn> conn;
  draxo::SessionPtr m;
};
using rehomeLegPtr = std::shared_ptr<rehomeLeg>;

class rehomingConn::core : public std::enable_shared_from_this<rehomingConn::core> {
 public:
  core(const std::shared_ptr<rehomeHost>& host, RehomeDial dial);

  // Starts a move to a healthy carrier unless one is in flight, the flow failed or closed,
  // or the last move started less than the cool-down before `now`.
  void rehome(time::MonoTime now);
  // The session the flow writes to now.
  draxo::SessionPtr currentMux() const;
  // Completed moves.
  std::int64_t moves() const;
  bool closed() const { return _closed.token.isDone(); }

 private:
  friend class rehomingConn;

  void addFirstLeg(draxo::SessionPtr session, std::shared_ptr<runtime::Conn> conn);
  static asio::awaitable<void> pump(std::shared_ptr<core> self, rehomeLegPtr leg);
  static asio::awaitable<void> move(std::shared_ptr<core> self, std::shared_ptr<rehomeHost> host,
                                    draxo::SessionPtr target);
  static asio::awaitable<void> retireLater(std::shared_ptr<core> self, rehomeLegPtr leg);
  static asio::awaitable<runtime::Result<std::vector<std::byte>>> readNext(std::shared_ptr<core> self);
  static asio::awaitable<runtime::IoResult> writeCurrent(std::shared_ptr<core> self,
                                                         std::span<const std::byte> data);
  void legFailed(const rehomeLegPtr& leg, runtime::Error err);
  void retire(const rehomeLegPtr& leg);
  runtime::Error close();

  const std::weak_ptr<rehomeHost> _host;
  runtime::Runtime& _rt;
  const RehomeDial _dial;
  runtime::Chan<std::vector<std::byte>> _inbox{rehomeInbox};
  runtime::WithCancel _closed;
  runtime::WithCancel _failed;
  std::atomic<bool> _closeOnce{false};
  std::atomic<bool> _failOnce{false};

  mutable std::mutex _mu;
  rehomeLegPtr _current;                     // under _mu
  std::vector<rehomeLegPtr> _legs;           // under _mu
  bool _closing = false;                     // under _mu
  bool _rehoming = false;                    // under _mu
  std::optional<time::MonoTime> _lastRehome; // under _mu
  runtime::Error _failErr;                   // under _mu
  time::MonoTime _readDeadline{};            // under _mu
  time::MonoTime _writeDeadline{};           // under _mu
  std::int64_t _moves = 0;                   // under _mu
};

}  // namespace korvel::core::pools
