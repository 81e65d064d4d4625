#pragma once

// The texts the sharing page's cards show, worked out from the records alone (no widgets):
// scope lines, the time left on an invitation, the last-use date, service names, the speed
// badges of a given share and the speed lines of a received one.
//
//   remainingText(texts, expiresAt, now)        // "5 h", "59 min", "—"
//   outgoingSpeedBadges(texts, share, pageServiceId, owned)   // [{key, text}, ...]
//
// Rates read in Mbit/s (speed_limit_texts.h); every key is a translation key of the page.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/models/active_service.h"
#include "app/models/service_share.h"
#include "app/models/speed_limit.h"
#include "lib/time/clock.h"
#include "lib/time/micro_time.h"
#include "platform/toolkit/l10n/localizations.h"

namespace korvel::app::sharing_texts {

// What stands for a missing value.
inline constexpr const char* kDash = "\u2014";

// A keyed line of a card.
struct KeyedText {
  std::string key;
  std::string text;
  friend bool operator==(const KeyedText&, const KeyedText&) = default;
};

// "sharing_scope_account_label" for the account scope, else "sharing_scope_service_label"
// with the location (a dash without one).
std::string scopeLabel(const toolkit::l10n::Localizations& texts, ShareScope scope, const std::string& location);

// The time left until `at`: a dash without a time, "0" when it has passed, whole minutes and
// "sharing_minutes_short" under one hour, else whole hours and "sharing_hours_short".
std::string remainingText(const toolkit::l10n::Localizations& texts, const std::optional<time::MicroTime>& at,
                          time::MicroTime now);

// A moment as abbreviated month and day, ", " and the 24-hour time, in the texts' language.
std::string shareWhen(const toolkit::l10n::Localizations& texts, time::MicroTime at);

// A date text of the backend (blank or "T" between date and time, zone optional); none for
// an empty or unreadable text.
std::optional<time::MicroTime> shareDate(std::string_view text);

// The name of a service of a given share: the location of the own service with that id, else
// the share's own service location when the ids match, else "VPN #" and the id.
std::string outgoingServiceName(const std::string& serviceId, const OutgoingShare& share, const ActiveServiceList& owned);

// The limit a given share carries for a service: with per-service limits, that service's
// entry (an absent id is looked up as ""), unlimited when it has none; else the share's own
// limit, none without one.
std::optional<SpeedLimit> outgoingSpeedLimitFor(const OutgoingShare& share, const std::optional<std::string>& serviceId);

// The speed badges of a given share for the service its limit applies to (none: every
// limited entry of its per-service map, each named by its service).
std::vector<KeyedText> outgoingSpeedBadges(const toolkit::l10n::Localizations& texts, const OutgoingShare& share,
                                           const std::optional<std::string>& limitService, const ActiveServiceList& owned);

// The name of a service of a received share: its location when the share lists it, else
// "VPN #" and the id.
std::string incomingServiceName(const IncomingShare& share, const std::string& serviceId);

// The speed lines of a received share ("speed_limit_owner_limited", prefixed by the service
// name when the share lists more than one service).
std::vector<KeyedText> incomingSpeedLines(const toolkit::l10n::Localizations& texts, const IncomingShare& share);

}  // namespace korvel::app::sharing_texts
