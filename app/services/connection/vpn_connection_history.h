#pragma once

// VpnConnectionHistory: when this device last brought a tunnel up for each service (UTC
// milliseconds, always above 0), kept in the preference "vpn.service_connection_history.v1"
// as one JSON object. It orders the service list (latest first), names the service
// connected last and gives the time of the last connection. One instance for the process, a
// change notifier: listeners hear of every recorded connection before its write lands.
//
//   co_await VpnConnectionHistory::instance().load();          // once; every caller shares it
//   VpnConnectionHistory::instance().recordConnected("svc-1");  // strictly later than any other
//   ActiveServiceList list = VpnConnectionHistory::instance().sorted(services, selectedId);
//
// At load the remembered active service ("vpn.active_service_id") gets the placeholder 1
// when it has no time: after every service with a real time, before those never connected.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/models/active_service.h"
#include "lib/time/clock.h"
#include "platform/toolkit/async/change_notifier.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/async/serial_queue.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

class VpnConnectionHistory : public toolkit::async::ChangeNotifier {
 public:
  static constexpr const char* kPreferenceKey = "vpn.service_connection_history.v1";
  // The most of the stored text that is read.
  static constexpr std::size_t kMaxStoredBytes = 1 << 20;

  static VpnConnectionHistory& instance();

  // Completes at once when loaded; otherwise starts the one load and shares it.
  toolkit::async::Future<void> load();
  // Nothing for an empty id; otherwise, after the load, stamps the service with the wall
  // clock, raised above every stored time, tells the listeners and writes the whole map.
  toolkit::async::Future<void> recordConnected(std::string serviceId);

  std::optional<std::int64_t> connectedAtMs(const std::string& serviceId) const;
  // The id with the largest time (the earlier entry on a tie); none for an empty history.
  std::optional<std::string> lastConnectedServiceId() const;
  // The largest time, unless it is at most the placeholder.
  std::optional<time::WallTime> lastConnectedAt() const;
  // `preferredId` first (an empty one counts as none), then latest first; ties keep their
  // given order.
  ActiveServiceList sorted(const ActiveServiceList& services, const std::optional<std::string>& preferredId) const;

  bool loaded() const { return _loaded; }
  // A fresh process's history (tests).
  void reset();

 private:
  VpnConnectionHistory() = default;
  toolkit::async::Task<> loadTask(std::uint64_t generation);
  toolkit::async::Task<> recordTask(std::string serviceId);
  std::optional<std::int64_t> newest() const;

  // In insertion order.
  std::vector<std::pair<std::string, std::int64_t>> _connectedAt;
  bool _loaded = false;
  std::optional<toolkit::async::Future<void>> _loading;
  std::unique_ptr<toolkit::async::SerialQueue> _writing = std::make_unique<toolkit::async::SerialQueue>();
  std::uint64_t _generation = 0;
};

}  // namespace korvel::app
