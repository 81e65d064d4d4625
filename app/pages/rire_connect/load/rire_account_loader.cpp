/*
 * Builds the callback that fetches account info for checkout on behalf of one account revision.
 * The revision is captured when the callback is made, handed to the request as a currency test,
 * and compared once more after the bounded wait.
 */
#include "app/pages/rire_connect/load/rire_account_loader.h"

#include <chrono>
#include <optional>

#include "app/services/account_info/get_account_info.h"
#include "app/services/api/my_api.h"
#include "platform/toolkit/async/timeout.h"

namespace korvel::app {

namespace async = toolkit::async;

namespace {

constexpr std::chrono::seconds kAccountInfoBound{6};

int currentRevision() { return MyAPI::accountRevision().value(); }

async::Task<std::optional<AccountInfo>> loadAccountInfoForCheckout(int revision) {
  CurrencyTest sameAccount = [revision] { return currentRevision() == revision; };
  async::Task<DataOrFailure<AccountInfo>> asking = getAccountInfo({.forCheckout = true, .isCurrent = sameAccount});
  async::Future<DataOrFailure<AccountInfo>> bounded = async::timeout(asking.future(), kAccountInfoBound);
  DataOrFailure<AccountInfo> info = co_await bounded;
  // The account can change during the wait, hence the second comparison. A success without data
  // also ends here, so the dereference below has a value.
  if (!info.isSuccess() || !info.data() || currentRevision() != revision) co_return std::nullopt;
  co_return *info.data();
}

}  // namespace

RireConnectPolicy::AccountLoader rireAccountLoader(int revision) {
  if (!MyAPI::auth()) return nullptr;
  return [revision]() -> async::Future<std::optional<AccountInfo>> {
    return loadAccountInfoForCheckout(revision).future();
  };
}

}  // namespace korvel::app
