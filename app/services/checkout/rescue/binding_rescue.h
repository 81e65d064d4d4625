#pragma once

// BindingRescue: whether the purchase screen may offer to rescue a card checkout that did not
// end in a new service (pay the same order once by fast payment, SberPay or a Mir card, on the
// web site, or with a promo discount), and the watch for a service that a payment made
// outside the app activated.
//
//   if (BindingRescue::offered(country, "ru", methodIds, /*force=*/false)) showRescue();
//   bool activated = co_await BindingRescue::activatedSince(known, isCurrent, wait);
//
// offered: never for "IR" (any case, blanks trimmed); always when forced; for a country other
// than "RU" a known foreign country is refused and any other (empty, placeholder, not a
// two-letter code) needs the UI language "ru"; then only while "payssion_sberpay_ru" is on offer.
//
// activatedSince: up to kTries reads of the account's services (each bounded by kServicesBound;
// a failure or time-out reads as none), kPollEvery apart through the caller's wait: true as
// soon as a service fingerprint is not among the known ones, or the caller is no longer
// current at the start of a try; after the last try true when no read ever succeeded, false
// when the services read back unchanged.
//
// externalUnfinished: an observable the purchase screen listens to while it is open, offering
// the rescue (trigger "external") when a value with the source "purchase" arrives. Nothing in
// the app sets it on this platform: it stays empty.

#include <chrono>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "app/models/active_service.h"
#include "lib/time/clock.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/async/value_notifier.h"

namespace korvel::app {

struct ExternalUnfinishedCheckout {
  int serial = 0;
  std::string source;
  friend bool operator==(const ExternalUnfinishedCheckout&, const ExternalUnfinishedCheckout&) = default;
};

// The text that changes when a service is activated or extended: id, "|", paid until, "|",
// trial until.
std::string serviceFingerprint(const ActiveService& service);
std::set<std::string> serviceFingerprints(const ActiveServiceList& services);

class BindingRescue {
 public:
  using Wait = std::function<toolkit::async::Future<void>(time::Duration)>;
  using StillCurrent = std::function<bool()>;

  static constexpr time::Duration kPollEvery = std::chrono::seconds(3);
  static constexpr time::Duration kServicesBound = std::chrono::seconds(8);
  static constexpr int kTries = 4;
  static constexpr const char* kSberPayMethod = "payssion_sberpay_ru";

  static toolkit::async::ValueNotifier<std::optional<ExternalUnfinishedCheckout>>& externalUnfinished();

  static bool offered(std::string_view checkoutCountry, std::string_view uiLanguage,
                      const std::vector<std::string>& methodIds, bool force);
  // A two-letter code (upper case) that names a real country other than Russia: not "RU",
  // "XX" or "ZZ".
  static bool isKnownForeignCountry(std::string_view code);

  static toolkit::async::Task<bool> activatedSince(std::set<std::string> known, StillCurrent isCurrent, Wait wait);
  // The account's active services, or none on a failure, a failed result or a time-out.
  static toolkit::async::Task<std::optional<ActiveServiceList>> services(StillCurrent isCurrent);
};

}  // namespace korvel::app
