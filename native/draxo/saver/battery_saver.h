#pragma once

// The battery saver: counts the tunnel's traffic and, while the tunnel is idle, has its
// carrier pool keep one carrier and drain the others; traffic, many flows or the pool
// itself end the park.
//
//   auto saver = saver::startBatterySaver(rt, tunnelCtx, pools::parkableOf(pool));
//   if (saver) ... feed saver->note(bytes) from the packet path both ways
//
// (Tunnel::startBatterySaver does both for a tunnel.)
//
// States: active and parked. Active -> parked: a check finds at most idleBytes since a
// sample at least parkAfter - check/2 old, and at least parkAfter since the start or the
// last unpark. Parked -> active: two back-to-back wake windows above wakeBytes ("traffic"),
// the pool's flow test ("flows"), or the pool ending the park ("lifted").
//
// Threads: note() runs on the packet path (atomics only; never calls the pool), check() on
// the saver's task, lifted()/unpark() on pool tasks, snapshot()/status() anywhere. Every
// call into the pool runs on a task of its own, serialised by one lock.

#include "lib/json/json.h"
#include "lib/runtime/cancel_token.h"
#include "lib/runtime/runtime.h"
#include "lib/time/clock.h"
#include "native/draxo/pools/parkable.h"
#include "native/draxo/saver/saver_config.h"

#include <asio/awaitable.hpp>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvel::core::saver {

// The "battery_saver" object of the tunnel metrics ("on" is always true).
struct SaverSnapshot {
  bool parked = false;
  std::uint64_t parks = 0;
  std::uint64_t unparks = 0;
  std::uint64_t lifts = 0;
  std::string lastUnpark;  // reason of the last unpark; "last_unpark" is left out when empty

  // {"on": true, "parked", "parks", "unparks", "lifts"[, "last_unpark"]}: the metrics'
  // "battery_saver" object (stages::MetricsInputs::batterySaver).
  json::Json toJson() const;
};

class BatterySaver final : public pools::ParkingSaver, public std::enable_shared_from_this<BatterySaver> {
 public:
  struct PrivateTag {};
  BatterySaver(PrivateTag, runtime::Runtime& rt, std::shared_ptr<pools::Parkable> target, SaverConfig cfg);

  // Creates the saver and hands it to the pool (attachSaver); the checking task is not
  // started (run() does that). Nothing without a target.
  static std::shared_ptr<BatterySaver> newBatterySaver(runtime::Runtime& rt, std::shared_ptr<pools::Parkable> target,
                                                       SaverConfig cfg = currentSaverConfig());

  // The checking task: check() every cfg.check until `ctx` ends. No final unpark.
  static asio::awaitable<void> run(std::shared_ptr<BatterySaver> self, runtime::CancelToken ctx);

  // Bytes of one packet or batch on the tunnel's packet path.
  void note(std::int64_t bytes);
  // One idle check at `now` (the checking task calls it at each tick).
  void check(time::MonoTime now);

  // ParkingSaver.
  bool parked() const override { return _parked.load(std::memory_order_acquire); }
  void lifted() override;
  void unpark(std::string_view reason) override;
  std::size_t wakeFlows() const override { return _cfg.wakeFlows; }

  SaverSnapshot snapshot() const;
  // " saver=on parked=<0|1> parks=<n> unparks=<n> lifts=<n>" (appended to the carrier status).
  std::string status() const;
  const SaverConfig& config() const { return _cfg; }

 private:
  std::int64_t nowNanos() const;
  void park(time::MonoTime now);
  // The parked -> active switch; true for the one caller that made it.
  bool unparkFor(std::string_view reason);
  // Puts the pool into the saver's present state.
  void sync();
  // sync() on a task of its own.
  void syncLater();

  struct Sample {
    time::MonoTime at;
    std::uint64_t total = 0;
  };

  runtime::Runtime& _rt;
  const std::shared_ptr<pools::Parkable> _target;
  const SaverConfig _cfg;
  std::atomic<std::uint64_t> _total{0};
  std::atomic<bool> _parked{false};
  std::atomic<std::int64_t> _winStart{0};
  std::atomic<std::uint64_t> _winCur{0};
  std::atomic<std::uint64_t> _winPrev{0};
  std::atomic<std::uint64_t> _parks{0};
  std::atomic<std::uint64_t> _unparks{0};
  std::atomic<std::uint64_t> _lifts{0};
  std::atomic<std::int64_t> _lastUnpark{0};
  mutable std::mutex _reasonMu;
  std::string _reason;  // under _reasonMu
  std::mutex _applyMu;  // serialises the pool calls
  std::vector<Sample> _samples;  // the checking task's only
};

// The tunnel start's entry: when `target` can park, makes the saver, starts its checking
// task on `rt` until `tunnelCtx` ends and answers it; else nothing.
std::shared_ptr<BatterySaver> startBatterySaver(runtime::Runtime& rt, runtime::CancelToken tunnelCtx,
                                                std::shared_ptr<pools::Parkable> target,
                                                SaverConfig cfg = currentSaverConfig());

}  // namespace korvel::core::saver
