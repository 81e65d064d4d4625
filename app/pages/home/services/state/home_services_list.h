#pragma once

// HomeServicesList: the account's services as the home page lists them. The list and its
// loading flag, the account each listed object was read for, the source filter, the fetch and
// revalidation loop with their owners of the home error, the reload and reset flags, the
// generations that tell a stale answer and the operation stamps (services/).

#include <optional>
#include <string>

#include "app/models/active_service.h"
#include "app/pages/home/model/home_error_ownership.h"
#include "app/pages/home/model/operation_stamp.h"
#include "app/services/call_results/account_request_scope.h"
#include "app/services/call_results/data_or_failure.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/async/timer.h"
#include "platform/toolkit/async/weak_map.h"

namespace korvel::app {

struct HomeServicesList {
  // The account a listed service object was read for.
  struct ServiceOwner {
    std::string owner;
    int accountRevision = 0;
  };
  ActiveServiceList _services;
  bool _servicesLoading = true;
  toolkit::async::WeakMap<const ActiveService, ServiceOwner> _serviceOwners;
  toolkit::async::WeakMap<const ActiveService, AccountRequestScope> _serviceScopes;
  std::string _sourceFilter = "all";
  int _addServerSeq = 0;
  int _homeLoadGeneration = 0;
  bool _servicesFetchedOnce = false;
  bool _refreshingServices = false;
  bool _resettingServices = false;
  int _fetchGeneration = 0;
  bool _revalidateAgain = false;
  std::optional<toolkit::async::Timer> _fetchWatchdog;
  std::optional<toolkit::async::Future<void>> _revalidationFuture;
  ErrorOwnershipCheck _revalidationOwner;
  std::optional<toolkit::async::Completer<DataOrFailure<ActiveServiceList>>> _fetchCompleter;
  ErrorOwnershipCheck _refreshOwner;
  int _listRevision = 0;
  toolkit::async::WeakMap<const ActiveService, OperationStamp> _operationSnapshots;

  // Same length and, position by position, the same JSON.
  static bool _sameServices(const ActiveServiceList& a, const ActiveServiceList& b);
  // The service pinned on top: the running tunnel's (or, with a split tunnel, the first split
  // service listed); none without a tunnel.
  std::optional<std::string> _pinnedServiceId() const;
  // The fetched list merged with the shown one (the saved free service left out): a degraded
  // copy of a shown service is replaced by the shown one, and a partial answer keeps the
  // shown services it left out.
  ActiveServiceList _mergeFetched(const ActiveServiceList& fetched, bool partialSummary) const;

  // Whether a fresh list may replace the shown one: the cache does not judge it degraded
  // against the shown list (without the saved free entry).
  bool _freshServicesUsable(const ActiveServiceList& fresh) const;

  // The list is not empty and every listed service is a free-tier service.
  bool _allServicesFree() const;
};

}  // namespace korvel::app
