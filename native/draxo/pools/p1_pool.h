#pragma once

// The protocol-1 pool: a fixed number of carrier slots, each dialled by the slot dialer on
// a task of its own and redialled when its carriers are lost, with every flow opened on one
// of the carriers up (failing over to the next when a carrier is gone).
//
//   auto pool = co_await newPoolWithStartupTimeout(rt, tunnelCtx, 4, slotDial, 30s);
//   if (!pool) return pool.error();
//   auto conn = co_await (*pool)->dial(token, "tcp", "192.0.2.1:443");
//
// A slot whose carriers the node ended with a terminal code is not redialled; the pool ends
// when every slot failed terminally (no reconnect), when its context ends, or when it has
// had no carrier for the loss limit.
//
// Parking (the battery saver): SetParked(true) keeps slot 0 and drains the other slots: they
// open no new flows, each of their carriers is closed once it carries no flow, and they are
// not redialled until SetParked(false). Losing slot 0 while parked ends the park (the saver
// hears `lifted`); a flow opened while parked that takes the kept carriers past the saver's
// wakeFlows unparks it ("flows").
//
// Not in this build: stall steering, UDP re-homing, DNS hedging and health probes.

#include "lib/runtime/broadcast.h"
#include "lib/runtime/cancel_token.h"
#include "lib/runtime/result.h"
#include "lib/runtime/runtime.h"
#include "lib/time/clock.h"
#include "native/draxo/pools/carrier_pool.h"
#include "native/draxo/pools/parkable.h"
#include "native/draxo/ports/endpoint_race.h"

#include <asio/awaitable.hpp>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace korvel::core::pools {

// Dials the carriers of one slot: (dial context, slot) -> sessions or error. The dial
// context lives as long as the pool and carries the pool's late-session sink.
using SlotDialFunc =
    std::function<asio::awaitable<runtime::Result<ports::CarrierSessions>>(runtime::CancelToken, int slot)>;

struct PoolTiming {
  // Pause before a failed slot dials again, doubling up to the maximum; a lost slot waits
  // the minimum.
  time::Duration redialMin = std::chrono::milliseconds(500);
  time::Duration redialMax = std::chrono::seconds(8);
  // The pool ends when it has had no carrier for this long.
  time::Duration lossLimit = std::chrono::seconds(30);
};

class p1Pool final : public CarrierPool, public Parkable, public std::enable_shared_from_this<p1Pool> {
 public:
  p1Pool(runtime::Runtime& rt, const runtime::CancelToken& parent, int slots, SlotDialFunc dial, PoolTiming timing);
  ~p1Pool() override;

  // "tcp", "tcp4", "tcp6" open a TCP flow; "udp", "udp4", "udp6" a UDP flow as a
  // DatagramConn. ErrNoCarrier when no carrier is up; the node's refusal of a flow as it
  // comes; a carrier that failed during the open hands the flow to the next one.
  asio::awaitable<runtime::Result<std::shared_ptr<runtime::Conn>>> dial(runtime::CancelToken token,
                                                                        std::string network,
                                                                        std::string address) override;
  asio::awaitable<runtime::Result<std::shared_ptr<runtime::Conn>>> DialICMP(runtime::CancelToken token,
                                                                            std::string peer) override;
  std::size_t Count() const override;
  runtime::CancelToken Done() const override { return _done.token; }
  runtime::Error Err() const override;
  bool CanReconnect() const override;
  void Close() override;

  void SetParked(bool on) override;
  void attachSaver(std::shared_ptr<ParkingSaver> saver) override;
  // Whether the pool holds a park now, and which slots drain.
  bool parkedNow() const;
  std::vector<bool> drainingSlots() const;
  // Live carriers of one slot.
  std::size_t slotCarriers(int slot) const;

  int slotCount() const { return static_cast<int>(_slots.size()); }
  // How often each slot has dialled so far.
  std::vector<int> slotDials() const;

  // What the start-up wait looks at.
  struct startupView {
    std::uint64_t generation = 0;
    bool up = false;
    bool allTerminal = false;
    runtime::Error terminalErr;
    runtime::Error lastErr;
  };
  startupView startup() const;
  const runtime::Broadcast& changed() const { return _changed; }
  void start();

 private:
  struct slotState {
    std::vector<draxo::SessionPtr> sessions;
    bool terminal = false;
    int dials = 0;
    bool draining = false;
    bool drainer = false;  // a drain task runs for the slot
  };

  static asio::awaitable<void> slotLoop(std::shared_ptr<p1Pool> pool, int slot);
  // Waits until every carrier of the slot has ended; answers why the last one ended.
  static asio::awaitable<runtime::Error> waitSlotLost(std::shared_ptr<p1Pool> pool, int slot);
  static asio::awaitable<void> monitor(std::shared_ptr<p1Pool> pool);
  static asio::awaitable<runtime::Result<std::shared_ptr<draxo::Flow>>> openFlow(
      std::shared_ptr<p1Pool> pool, runtime::CancelToken token, std::string network, draxo::Endpoint endpoint);

  // Closes the slot's carriers as they fall idle while the slot drains.
  static asio::awaitable<void> drainSlot(std::shared_ptr<p1Pool> pool, int slot);
  void ensureDrainer(int slot);
  // Waits while the slot drains; true when the pool's context ended.
  static asio::awaitable<bool> waitWhileDraining(std::shared_ptr<p1Pool> pool, int slot);
  bool slotDraining(int slot) const;
  // Ends a park after the first carrier was lost and tells the saver.
  void liftPark();
  // After a flow opened while parked: too many flows on the kept carriers unpark the saver.
  void checkParkedFlows();
  std::shared_ptr<ParkingSaver> saver() const;
  std::vector<draxo::SessionPtr> keptSessionsLocked() const;

  void addSession(int slot, draxo::SessionPtr session);
  // The first live session of the slot, dropping those that ended.
  draxo::SessionPtr liveSessionOf(int slot);
  std::vector<draxo::SessionPtr> liveSessionsLocked() const;
  void recordFailure(int slot, const runtime::Error& err, bool terminal);
  void finish(runtime::Error err, bool reconnect);

  runtime::Runtime& _rt;
  const SlotDialFunc _dial;
  const PoolTiming _timing;
  runtime::WithCancel _ctx;
  runtime::WithCancel _done;
  runtime::Broadcast _changed;
  mutable std::mutex _mu;
  std::vector<slotState> _slots;
  runtime::Error _lastErr;
  runtime::Error _terminalErr;
  runtime::Error _err;
  bool _reconnect = true;
  bool _finished = false;
  bool _parked = false;                  // under _mu
  std::weak_ptr<ParkingSaver> _saver;    // under _mu
  std::atomic<std::size_t> _next{0};
};

// Starts the pool and waits until one carrier is up. Fails with the first terminal error
// when every slot failed terminally, with the context's error when it ends, and when the
// limit passes first with "context deadline exceeded (carrier failure: <category><ssh cut>)"
// from the last slot failure. The pool is closed on every failure.
asio::awaitable<runtime::Result<std::shared_ptr<p1Pool>>> newPoolWithStartupTimeout(runtime::Runtime& rt,
                                                                                    runtime::CancelToken ctx,
                                                                                    int slots, SlotDialFunc dial,
                                                                                    time::Duration limit);
asio::awaitable<runtime::Result<std::shared_ptr<p1Pool>>> newPoolWithStartupTimeout(runtime::Runtime& rt,
                                                                                    runtime::CancelToken ctx,
                                                                                    int slots, SlotDialFunc dial,
                                                                                    time::Duration limit,
                                                                                    PoolTiming timing);

}  // namespace korvel::core::pools
