#pragma once

// BusinessErrors: every failure of a company operation as a short reason code, the
// customer's text for it and one "business_error_shown" event.
//
//   const std::string text = BusinessErrors::report(failure, "accept", "invitation", texts);
//   if (BusinessErrors::isUnsupported(failure)) hideCompanyEntry();
//
// Reason codes: "unsupported", "timeout", "vpn_stop", "network", "http_<status>" (or
// "http_unknown"), "account_changed", "sign_in", "unavailable", "rejected", "unexpected".
// A failed tunnel stop before an account switch is an AccountSwitchVpnStopException
// (app/services/saved_accounts/account_switch_errors.h; its reason "timeout",
// "not_stopped", a channel error's code or another error's type name). It is recognised by
// its type name and its text "AccountSwitchVpnStopException(<reason>)", since the account
// calls sit above this folder.

#include <exception>
#include <optional>
#include <string>

#include "lib/json/json.h"
#include "platform/toolkit/l10n/localizations.h"

namespace korvel::app {

class BusinessErrors {
 public:
  static constexpr const char* kEvent = "business_error_shown";

  // An HTTP failure with status 404, or the company API's "Business API unavailable".
  static bool isUnsupported(const std::exception_ptr& failure);
  static std::string reason(const std::exception_ptr& failure);
  // The translation key of a reason's text.
  static std::string textKeyFor(const std::string& reason);
  static std::string textFor(const std::string& reason, const toolkit::l10n::Localizations& texts) {
    return texts.tr(textKeyFor(reason));
  }
  // The event's properties: section, action, reason and, where the failure has one, error.
  static json::Json eventProperties(const std::exception_ptr& failure, const std::string& action,
                                    const std::string& section);
  // Sends the event and answers the reason's text.
  static std::string report(const std::exception_ptr& failure, const std::string& action, const std::string& section,
                            const toolkit::l10n::Localizations& texts);

  // The reason of an AccountSwitchVpnStopException; none for any other failure.
  static std::optional<std::string> switchStopReason(const std::exception_ptr& failure);
  // The HTTP status of the reply the failure carries; none without a reply.
  static std::optional<int> httpStatusOf(const std::exception_ptr& failure);
};

}  // namespace korvel::app
