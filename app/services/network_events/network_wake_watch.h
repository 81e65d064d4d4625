#pragma once

// NetworkWakeWatch: tells when the machine woke from sleep or the network changed. Its
// events are published on a value notifier (the latest event; none before the first).
// Until the fingerprint reader exists, start() only marks the watch as started and no event
// is published by the watch itself.

#include <optional>

#include "lib/time/clock.h"
#include "platform/toolkit/async/value_notifier.h"

namespace korvel::app {

enum class NetworkWakeReason { woke, networkChanged };

struct NetworkWakeEvent {
  NetworkWakeReason reason = NetworkWakeReason::woke;
  // For `woke`: the time asleep.
  time::Duration asleep{};
  // Tells two events with equal fields apart, so each one notifies.
  unsigned sequence = 0;
  friend bool operator==(const NetworkWakeEvent&, const NetworkWakeEvent&) = default;
};

class NetworkWakeWatch {
 public:
  // The process's watch, created on first use, never freed.
  static NetworkWakeWatch& instance() {
    static auto* watch = new NetworkWakeWatch;
    return *watch;
  }

  // Once; later calls do nothing.
  void start() { _started = true; }
  bool started() const { return _started; }

  toolkit::async::ValueNotifier<std::optional<NetworkWakeEvent>>& events() { return _events; }
  // Publishes an event (the watch's own ticks, and tests).
  void publish(NetworkWakeReason reason, time::Duration asleep = {}) {
    _events.setValue(NetworkWakeEvent{reason, asleep, ++_sequence});
  }

 private:
  bool _started = false;
  unsigned _sequence = 0;
  toolkit::async::ValueNotifier<std::optional<NetworkWakeEvent>> _events;
};

}  // namespace korvel::app
