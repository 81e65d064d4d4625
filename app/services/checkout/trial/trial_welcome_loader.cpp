// The trial welcome loader: whether to ask the backend for a trial offer, and the offer
// quoted for the account's checkout country.

#include <optional>
#include <string>

#include "app/services/account_info/get_account_info.h"
#include "app/services/analytics/trial_offer_analytics.h"
#include "app/services/api/my_api.h"
#include "app/services/checkout/trial/gateway_trial_calls.h"
#include "app/services/checkout/trial_welcome.h"
#include "app/services/local_stores/install_channel.h"
#include "platform/toolkit/async/timeout.h"

namespace korvel::app {

namespace async = toolkit::async;

namespace {

// The account info for a checkout, or none when it fails, is late or throws.
async::Task<std::optional<AccountInfo>> checkoutAccountInfo() {
  try {
    async::Future<DataOrFailure<AccountInfo>> fetching =
        async::timeout(getAccountInfo({.forCheckout = true}).future(), TrialWelcome::kAccountInfoBound);
    DataOrFailure<AccountInfo> info = co_await fetching;
    if (!info.isSuccess() || !info.data()) co_return std::nullopt;
    co_return *info.data();
  } catch (...) {
    co_return std::nullopt;
  }
}

async::Task<std::optional<TrialOffer>> loadTrial(std::optional<int> termMonths, bool forWindow) {
  if (!MyAPI::hasAccessToken()) co_return std::nullopt;
  // The install channel is known at once on this platform; reading it settles it.
  (void)InstallChannelService::current();
  async::Task<std::optional<AccountInfo>> reading = checkoutAccountInfo();
  const std::optional<AccountInfo> info = co_await reading;
  if (info && (!info->trialAtCheckout() || (forWindow && !info->trialOfferWindow()))) co_return std::nullopt;
  const std::string country = info ? info->checkoutCountry() : std::string();
  async::Task<std::optional<GatewayTrialOffer>> asking = gatewayTrialOffer({.termMonths = termMonths});
  const std::optional<GatewayTrialOffer> offer = co_await asking;
  // The journal's delivery runs on; the offer does not wait for it.
  (void)TrialOfferAnalytics::flush();
  if (!offer) co_return std::nullopt;
  co_return TrialOffer::of(*offer, country);
}

// The account revision in which the user put the welcome off (UI thread only).
std::optional<int>& deferredRevision() {
  static std::optional<int> revision;
  return revision;
}

}  // namespace

int TrialWelcome::markDeferred() {
  const int revision = MyAPI::accountRevision().value();
  deferredRevision() = revision;
  return revision;
}

bool TrialWelcome::deferred() { return deferredRevision() && *deferredRevision() == MyAPI::accountRevision().value(); }

async::Task<std::optional<TrialOffer>> TrialWelcome::loadOffer(TrialOfferRequest request) {
  return loadTrial(request.termMonths, /*forWindow=*/false);
}

async::Future<std::optional<TrialOffer>> TrialWelcome::loadWindowOfferNow() {
  return loadTrial(std::nullopt, /*forWindow=*/true).future();
}

}  // namespace korvel::app
