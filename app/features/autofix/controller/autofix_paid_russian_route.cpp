// The paid Russian entry route the controller offers when the backend would only move the
// service to another location: a split solution that buys an entry in Russia in front of the
// user's own server, priced from the service's entry options. The options come from the
// paired-entry watch, or are fetched (within 3 s) and handed to the watch; an exit the
// backend calls "exit_not_eligible" is remembered there and not asked about again.

#include <optional>
#include <string>

#include "app/features/autofix/controller/autofix_controller.h"
#include "app/models/entry_options.h"
#include "app/services/entry_cities/entry_option_calls.h"
#include "app/services/renewal/pair_entry_watch.h"
#include "lib/text/trim.h"
#include "platform/toolkit/async/timeout.h"

namespace korvel::app {

namespace async = toolkit::async;

namespace {

// The current entry is there or on its way: active (paid or legacy free), a trial, a trial
// being set up, or being provisioned.
bool entryExistsOrComing(const EntryOptions& options) {
  if (!options.currentEntry) return false;
  switch (options.currentEntry->state) {
    case EntryState::active:
    case EntryState::trial:
    case EntryState::trialPending:
    case EntryState::provisioning:
      return true;
    default:
      return false;
  }
}

std::optional<AutofixSolution> routeFrom(const EntryOptions& options) {
  if (!options.enabled || entryExistsOrComing(options)) return std::nullopt;
  std::optional<EntryOption> option = options.option(options.initialKind());
  if (!option) option = options.option(EntryKind::personal);
  if (!option) option = options.option(EntryKind::shared);
  if (!option || !option->available) return std::nullopt;

  // A promo's price stands in for the list price only once the promo is applied.
  const bool promoPrice = option->promo.applied && option->promo.price.has_value();
  const std::optional<EntryMoney>& price = promoPrice ? option->promo.price : option->price;
  const std::optional<EntryRegion> region = option->firstAvailableRegion();
  std::optional<std::string> packageId = option->order ? option->order->groupId : std::nullopt;
  if (!packageId && option->order) packageId = option->order->region;
  if (!packageId && region) packageId = region->region;

  std::optional<AutofixPlace> entry;
  if (region) {
    AutofixPlace place{.region = region->region, .city = region->nameEn, .country = "RU"};
    if (!region->nameRu.empty()) place.cityNames.push_back({.language = "ru", .name = region->nameRu});
    if (!region->nameEn.empty()) place.cityNames.push_back({.language = "en", .name = region->nameEn});
    entry = place;
  }
  AutofixPurchase purchase{.packageId = packageId.value_or("RU"),
                           .price = price ? price->amount : std::string(),
                           .currency = price ? price->currency : std::string("RUB"),
                           .period = option->period,
                           .term = option->term};
  AutofixSolution solution;
  solution.kind = AutofixKind::splitBuy;
  solution.reason = AutofixReason::addressBlocked;
  solution.tested = {"russia_open", "internet_ok"};
  solution.samePrice = false;
  solution.entry = entry;
  solution.purchase = purchase;
  solution.disruptive = false;
  solution.recommended = true;
  solution.position = AutofixSolution::kSynthesizedPosition;
  return solution;
}

}  // namespace

bool AutofixController::_canQueryEntryOptions() const {
  const std::string_view id = text::trim(_options.serviceId);
  return !id.empty() && !id.starts_with("free:") && !PairEntryWatch::instance().isKnownIneligible(id) &&
         _options.paidRussianEntryEligible;
}

async::Task<std::optional<AutofixSolution>> AutofixController::_synthesizePaidRussianRouteSolution(int run) {
  const std::shared_ptr<AutofixController> keepAlive = shared_from_this();
  try {
    PairEntryWatch& watch = PairEntryWatch::instance();
    std::optional<EntryOptions> options = watch.optionsFor(_options.serviceId);
    if (!options && PairEntryWatch::enabled) {
      const async::Future<DataOrFailure<EntryOptions>> loading =
          async::timeout(getEntryOptions(_options.serviceId).future(), kEntryOptionsLimit, *_home);
      const DataOrFailure<EntryOptions> answer = co_await loading;
      if (!_runCurrent(run)) co_return std::nullopt;
      if (answer.code() == "exit_not_eligible") {
        watch.markIneligible(_options.serviceId);
        co_return std::nullopt;
      }
      if (answer.isSuccess() && answer.data()) {
        options = *answer.data();
        watch.put(_options.serviceId, *options);
      }
    }
    if (!options) co_return std::nullopt;
    co_return routeFrom(*options);
  } catch (...) {
    co_return std::nullopt;
  }
}

}  // namespace korvel::app
