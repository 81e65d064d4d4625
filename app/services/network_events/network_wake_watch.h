#pragma once

// NetworkWakeWatch: tells when the machine woke from sleep or its network changed, by
// sampling the network fingerprint (DraxoNetworkFingerprint) every 15 s for the whole process.
// A tick that comes more than 60 s after the one before means the machine slept; a
// fingerprint that changed to another non-empty text means another network.
//
//   NetworkWakeWatch::instance().start();                          // once, at app start
//   watch.events().addListener([&] { onWake(*watch.events().value()); });
//
// Events are published on a value notifier holding the latest one (none before the first);
// each event notifies, even one equal in its fields to the last. One fingerprint read at a
// time; a tick that comes while one runs skips its read. The gap between ticks is measured on
// the wall clock, which goes on while the machine sleeps; the executor (its timers and clock)
// and the fingerprint reader are injectable.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "lib/time/clock.h"
#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/async/value_notifier.h"

namespace korvel::app {

enum class NetworkWakeReason { woke, networkChanged };

struct NetworkWakeEvent {
  NetworkWakeReason reason = NetworkWakeReason::woke;
  // For `woke`: the time asleep.
  time::Duration asleep{};
  // Tells two events with equal fields apart, so each one notifies.
  unsigned sequence = 0;

  // "wake" or "network_change": the reason text the listeners pass on.
  std::string_view name() const { return reason == NetworkWakeReason::woke ? "wake" : "network_change"; }
  friend bool operator==(const NetworkWakeEvent&, const NetworkWakeEvent&) = default;
};

class NetworkWakeWatch {
 public:
  using Reader = std::function<toolkit::async::Future<std::optional<std::string>>()>;

  struct Context {
    // Runs the sampling timer and reads the clock; none: the executor current at start().
    toolkit::async::Executor* executor = nullptr;
    // Reads the fingerprint (none: no reading); none: DraxoNetworkFingerprint::read().
    Reader readFingerprint;
  };

  static constexpr time::Duration kPeriod = std::chrono::seconds(15);
  static constexpr time::Duration kSleepGap = std::chrono::seconds(45);

  // The process's watch, created on first use, never freed.
  static NetworkWakeWatch& instance();

  NetworkWakeWatch();
  explicit NetworkWakeWatch(Context context);
  ~NetworkWakeWatch();
  NetworkWakeWatch(const NetworkWakeWatch&) = delete;
  NetworkWakeWatch& operator=(const NetworkWakeWatch&) = delete;

  // Once; later calls do nothing. Takes the first sample without an event and samples every
  // kPeriod from then on.
  void start();
  bool started() const;
  // One sample (the timer's callback).
  void tick();

  toolkit::async::ValueNotifier<std::optional<NetworkWakeEvent>>& events();
  // Publishes an event (the watch's own ticks, and tests of its listeners).
  void publish(NetworkWakeReason reason, time::Duration asleep = {});

  // The last fingerprint read; none before the first.
  const std::optional<std::string>& fingerprint() const;
  // The events published so far.
  unsigned emitted() const;

  struct State;

 private:
  std::shared_ptr<State> _state;
};

}  // namespace korvel::app
