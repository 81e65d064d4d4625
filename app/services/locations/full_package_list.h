#pragma once

// getFullPackageList: the whole location catalogue (countries, their orderable packages and
// prices), GET "<base>/packages/full-list", signed in or out.
//
//   DataOrFailure<std::vector<VpnCountry>> list = co_await getFullPackageList({.isCurrent = mounted});
//   if (auto quick = peekCachedFullPackageList()) show(*quick);   // no request
//
// Signed in, the request carries the scope's bearer token and gets one token refresh and one
// repeat after a 401. Signed out (the scope holds no token) it carries none, is never
// refreshed, and stays current until somebody signs in; its 401 is the unrecorded
// "unauthorized_please_try_again". A call that stopped being current answers the unrecorded
// "promo_account_changed" with code "account_superseded". Every successful answer that is
// still current replaces the catalogue memory the peeks read; failures leave it.

#include <cstddef>
#include <optional>
#include <vector>

#include "app/services/call_results/account_request_scope.h"
#include "app/services/call_results/data_or_failure.h"
#include "app/models/vpn_package_model.h"
#include "lib/time/clock.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

struct GetFullPackageListArgs {
  // Unset: captured when the call starts.
  std::optional<AccountRequestScope> accountScope;
  CurrencyTest isCurrent;
};

// The catalogue is the largest answer of the service calls.
inline constexpr std::size_t kFullPackageListReplyBytes = std::size_t{4} << 20;
// How old a remembered catalogue may be for a page of the same account, and for anyone.
inline constexpr time::Duration kCataloguePeekAge = std::chrono::seconds(120);
inline constexpr time::Duration kAnyCataloguePeekAge = std::chrono::seconds(1800);

toolkit::async::Task<DataOrFailure<std::vector<VpnCountry>>> getFullPackageList(GetFullPackageListArgs args = {});

// A copy of the remembered catalogue when it is not empty, at most kCataloguePeekAge old and
// was read for the owner and account revision of the scope (captured now when none is given).
std::optional<std::vector<VpnCountry>> peekCachedFullPackageList(
    std::optional<AccountRequestScope> accountScope = std::nullopt);
// A copy of the remembered catalogue when it is not empty and at most kAnyCataloguePeekAge
// old, whoever it was read for.
std::optional<std::vector<VpnCountry>> peekAnyCachedFullPackageList();

// Forgets the remembered catalogue; for tests, which start each from an empty memory.
void forgetCachedFullPackageListForTesting();

}  // namespace korvel::app
