/*
 * Decides when the rescue is offered and detects a service activated elsewhere by comparing text
 * fingerprints. The caller takes the known fingerprints before the payment; activatedSince then
 * rereads the list through services and looks for one outside that set.
 */
#include "app/services/checkout/rescue/binding_rescue.h"

#include <algorithm>
#include <utility>

#include "app/services/active_services/get_active_services.h"
#include "lib/text/ascii_case.h"
#include "lib/text/trim.h"
#include "platform/toolkit/async/timeout.h"

namespace korvel::app {

namespace async = toolkit::async;

std::string serviceFingerprint(const ActiveService& service) {
  // A changed date gives a new text, so an extension counts as new just like another id:
  // "7|2027-01-01|" becomes "7|2027-02-01|".
  return service.id() + "|" + service.paidUntil() + "|" + service.trialUntil();
}

std::set<std::string> serviceFingerprints(const ActiveServiceList& services) {
  std::set<std::string> prints;
  for (const ActiveServicePtr& service : services) {
    if (service) prints.insert(serviceFingerprint(*service));
  }
  return prints;
}

async::ValueNotifier<std::optional<ExternalUnfinishedCheckout>>& BindingRescue::externalUnfinished() {
  static auto* value = new async::ValueNotifier<std::optional<ExternalUnfinishedCheckout>>(std::nullopt);
  return *value;
}

bool BindingRescue::isKnownForeignCountry(std::string_view code) {
  const bool twoLetters =
      code.size() == 2 && std::all_of(code.begin(), code.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
  // Expects upper case, which offered ensures before calling; "de" fails the letter test and is
  // not known foreign.
  return twoLetters && code != "RU" && code != "XX" && code != "ZZ";
}

bool BindingRescue::offered(std::string_view checkoutCountry, std::string_view uiLanguage,
                            const std::vector<std::string>& methodIds, bool force) {
  const std::string country = text::asciiUpper(text::trimUnicodeSpace(checkoutCountry));
  // Comes before the force check, so forcing cannot override it.
  if (country == "IR") return false;
  if (force) return true;
  if (country != "RU") {
    if (isKnownForeignCountry(country)) return false;
    if (uiLanguage != "ru") return false;
  }
  return std::find(methodIds.begin(), methodIds.end(), kSberPayMethod) != methodIds.end();
}

async::Task<std::optional<ActiveServiceList>> BindingRescue::services(StillCurrent isCurrent) {
  try {
    async::Future<DataOrFailure<ActiveServiceList>> reading =
        async::timeout(getActiveServices({.includeFree = false, .isCurrent = std::move(isCurrent)}).future(), kServicesBound);
    DataOrFailure<ActiveServiceList> list = co_await reading;
    if (!list.isSuccess() || !list.data()) co_return std::nullopt;
    co_return *list.data();
  } catch (...) {
    co_return std::nullopt;
  }
}

async::Task<bool> BindingRescue::activatedSince(std::set<std::string> known, StillCurrent isCurrent, Wait wait) {
  bool anyRead = false;
  for (int attempt = 1; attempt <= kTries; ++attempt) {
    // A caller that is gone, or an empty callback, ends the watch with true, which therefore does
    // not prove an activation.
    if (!isCurrent || !isCurrent()) co_return true;
    async::Task<std::optional<ActiveServiceList>> reading = services(isCurrent);
    const std::optional<ActiveServiceList> list = co_await reading;
    if (list) {
      anyRead = true;
      for (const std::string& print : serviceFingerprints(*list)) {
        // Only additions count; a service that vanished from the list changes nothing.
        if (!known.contains(print)) co_return true;
      }
    }
    if (attempt < kTries) {
      async::Future<void> waiting = wait(kPollEvery);
      co_await waiting;
    }
  }
  // One successful read is enough to make this false, even if the other tries failed.
  co_return !anyRead;
}

}  // namespace korvel::app
