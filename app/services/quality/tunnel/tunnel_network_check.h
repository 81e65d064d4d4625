#pragma once

// TunnelNetworkCheck: follows one network change or wake from sleep while a tunnel is up. It
// reads the Draxo tunnel's quality (carriers, link drops) when the change is seen and again
// when the home page's health verdict is in, notes whether the tunnel status left
// "connected" meanwhile, and records "tunnel_network_check" once with the verdict, the
// action taken and what changed.
//
//   std::shared_ptr<TunnelNetworkCheck> check = co_await TunnelNetworkCheck::begin(event);
//   check->noteStatus(connected);                   // each live status read meanwhile
//   co_await check->takeSnapshot();                 // right after the health inspection
//   co_await check->finish("reconnect", "korvel-draxo", "dead");     // once; later calls do nothing
//   co_await check->finish("none", "wireguard", "unknown", "connecting");   // not verified
//
// The quality reads are bounded (3 s each, the snapshot 1 s in all) and never fail the
// check: what did not arrive is left out of the event. The core keeps no network nudge
// statistics on this platform, so `noteEvent` and `reportWhileClosed` complete at once.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/services/network_events/network_wake_watch.h"
#include "lib/json/json.h"
#include "lib/time/clock.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

// The tunnel's quality as one check reads it.
struct TunnelNetworkQuality {
  std::optional<std::int64_t> carriers;
  std::optional<std::int64_t> linkDrops;
};

class TunnelNetworkCheck : public std::enable_shared_from_this<TunnelNetworkCheck> {
 public:
  // One reading of the tunnel's quality and whether it arrived within its bound.
  struct Snapshot {
    TunnelNetworkQuality quality;
    bool complete = true;
  };

  // Where the check's reads and its event go (tests set them; production leaves them empty:
  // readDraxoQuality and ConnectionEvents::tunnelNetworkCheck).
  struct Hooks {
    std::function<toolkit::async::Future<json::Json>()> readQuality;
    std::function<void(json::Json props)> record;
  };
  static Hooks& hooks();

  // Reports the check a run before ended without reporting (no nudge statistics here).
  static toolkit::async::Future<void> reportWhileClosed() { return toolkit::async::makeReadyFuture(); }
  // Reads and remembers the engine's nudge statistics (none on this platform).
  static toolkit::async::Future<void> noteEvent() { return toolkit::async::makeReadyFuture(); }
  // A new check for the event, begun now with the link drops read then.
  static toolkit::async::Future<std::shared_ptr<TunnelNetworkCheck>> begin(const NetworkWakeEvent& event);

  TunnelNetworkCheck(std::string trigger, std::optional<time::Duration> asleep, time::MonoTime startedAt,
                     std::optional<std::int64_t> linkDropsAtStart = std::nullopt);

  // A live tunnel status was read while the check was pending.
  void noteStatus(bool connected);
  // Reads and keeps the snapshot, once, while the check is open.
  toolkit::async::Future<void> takeSnapshot();
  // Records the check once: the action taken ("none", "reconnect", "give_up"), the protocol's
  // wire name, the health ("alive", "dead", "unknown") and why it was not verified, if so.
  // Never fails.
  toolkit::async::Future<void> finish(std::string action, std::string protocol, std::string result,
                                      std::optional<std::string> skipped = std::nullopt);

  const std::string& trigger() const { return _trigger; }
  bool finished() const { return _finished; }
  const std::optional<std::string>& skipped() const { return _skipped; }
  const std::string& result() const { return _result; }
  // The tunnel status was seen other than connected while the check was open.
  bool networkStatusChanged() const { return _networkStatusChanged; }
  int statusChanges() const { return _networkStatusChanged ? 1 : 0; }
  const std::optional<Snapshot>& snapshot() const { return _snapshot; }
  const std::optional<std::int64_t>& linkDropsAtStart() const { return _linkDropsAtStart; }

  // The tunnel's quality: the reply's "carriers" and "link_drops", each when a non-negative
  // integer; none for both on a failure or after 3 s.
  static toolkit::async::Task<TunnelNetworkQuality> _quality();
  // The quality reading bounded by 1 s in all.
  static toolkit::async::Task<Snapshot> _read();

 private:
  static toolkit::async::Task<void> finishTask(std::shared_ptr<TunnelNetworkCheck> self, std::string action,
                                               std::string protocol, std::string result,
                                               std::optional<std::string> skipped);
  static toolkit::async::Task<void> snapshotTask(std::shared_ptr<TunnelNetworkCheck> self);

  std::string _trigger;
  std::optional<time::Duration> _asleep;
  time::MonoTime _startedAt{};
  std::optional<std::int64_t> _linkDropsAtStart;
  bool _networkStatusChanged = false;
  bool _finished = false;
  std::optional<Snapshot> _snapshot;
  std::string _result;
  std::optional<std::string> _skipped;
};

}  // namespace korvel::app
