#pragma once

// The process-wide records of FreeVpnConnection, shared by its definition files and by no
// one else: the last allocation error, the takeover request, the route override, the last
// saved cities, the recent saved configuration, the saved-configuration allocation in
// flight, and what the free page's operations keep (whether one runs, the base revision of
// the next save). One instance for the process, never freed; reset() renews it.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/services/call_results/account_request_scope.h"
#include "app/services/connection/free/free_vpn_connection.h"
#include "lib/json/json.h"
#include "lib/time/clock.h"
#include "platform/toolkit/async/future.h"

namespace korvel::app::free_vpn_detail {

struct TakeoverRequest {
  bool take = false;
  std::string owner;
};

struct RouteOverride {
  std::string owner;
  std::vector<std::int64_t> cityIds;
  std::int64_t exitCityId = 0;
};

struct RecentSaved {
  FreeVpnCapabilities capabilities;
  json::Json configuration;
  time::WallTime readAt;
  std::string owner;
};

// The saved-configuration allocation in flight, shared by every caller that joins it while
// its scope is current: it goes on while any of their tests holds.
struct Flight {
  explicit Flight(AccountRequestScope s) : scope(std::move(s)) {}
  AccountRequestScope scope;
  std::vector<std::function<bool()>> tests;
  toolkit::async::Future<FreeAllocationResult> result;

  bool anyCurrent() const {
    for (const auto& test : tests) {
      if (!test || test()) return true;
    }
    return false;
  }
};

struct State {
  std::optional<FreeVpnError> lastError;
  std::optional<TakeoverRequest> takeover;
  std::optional<RouteOverride> route;
  std::optional<FreeVpnConnection::LastSaved> lastSaved;
  std::optional<RecentSaved> recentSaved;
  std::shared_ptr<Flight> flight;
  // A connectDetailed or a release runs.
  bool busy = false;
  // The configuration revision the next save that reaches the backend names as its base.
  std::optional<std::string> pendingBaseRevision;
};

State& state();

// Marks a connectDetailed or a release running for as long as it lives, so that the mark is
// cleared on every way out, a failure included.
struct BusyMark {
  BusyMark() { state().busy = true; }
  BusyMark(const BusyMark&) = delete;
  BusyMark& operator=(const BusyMark&) = delete;
  ~BusyMark() { state().busy = false; }
};

}  // namespace korvel::app::free_vpn_detail
