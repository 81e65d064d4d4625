/*
 * Supplies the words and text forms of the values written into requests, and narrows a
 * network-type word to a fixed set. The enumerations, NopayVia among them, each go through a
 * constant table searched by member, and none of them is read back here. The network word has no
 * enumeration or table behind it and is compared with literals instead.
 */
#include "app/features/nopay/models/enums/nopay_request_words.h"

#include <array>

#include "app/features/nopay/models/enums/nopay_network.h"
#include "app/features/nopay/models/enums/nopay_via.h"
#include "app/features/nopay/models/enums/nopay_wire_table.h"

namespace korvel::app {
namespace {

using detail::WireRow;

constexpr std::array<WireRow<NopayHeartbeatPhase>, 3> kPhases{{
    {NopayHeartbeatPhase::pauseStart, "pause_start", "pauseStart"},
    {NopayHeartbeatPhase::beat, "beat", "beat"},
    {NopayHeartbeatPhase::pauseEnd, "pause_end", "pauseEnd"},
}};
constexpr std::array<WireRow<NopayPauseCause>, 2> kCauses{{
    {NopayPauseCause::signin, "signin", "signin"},
    {NopayPauseCause::checkout, "checkout", "checkout"},
}};
constexpr std::array<WireRow<NopayStopReason>, 3> kStopReasons{{
    {NopayStopReason::paid, "paid", "paid"},
    {NopayStopReason::cancelPick, "cancel_pick", "cancelPick"},
    {NopayStopReason::signedInExisting, "signed_in_existing", "signedInExisting"},
}};
// Row order does not affect the lookup, which compares members, but the first row is also
// wireRow's fallback: a kind added without a row would be written as "exit".
constexpr std::array<WireRow<NopaySwitchKind>, 4> kSwitchKinds{{
    {NopaySwitchKind::exit, "exit", "exit"},
    {NopaySwitchKind::localDirect, "local_direct", "localDirect"},
    {NopaySwitchKind::ipv6, "ipv6", "ipv6"},
    {NopaySwitchKind::route, "route", "route"},
}};
constexpr std::array<WireRow<NopaySwitchReason>, 2> kSwitchReasons{{
    {NopaySwitchReason::user, "user", "user"},
    {NopaySwitchReason::checkFailed, "check_failed", "checkFailed"},
}};
constexpr std::array<WireRow<NopayVia>, 4> kVias{{
    {NopayVia::primary, "primary", "primary"},
    {NopayVia::fallback, "fallback", "fallback"},
    {NopayVia::mirror, "mirror", "mirror"},
    {NopayVia::door, "door", "door"},
}};

}  // namespace

// wireRow deduces its type from both the table and the value, so pairing a value with another
// enumeration's table does not compile.
std::string_view wireName(NopayHeartbeatPhase value) { return detail::wireRow(kPhases, value).word; }
std::string_view wireName(NopayPauseCause value) { return detail::wireRow(kCauses, value).word; }
std::string_view wireName(NopayStopReason value) { return detail::wireRow(kStopReasons, value).word; }
std::string_view wireName(NopaySwitchKind value) { return detail::wireRow(kSwitchKinds, value).word; }
std::string_view wireName(NopaySwitchReason value) { return detail::wireRow(kSwitchReasons, value).word; }
std::string_view wireName(NopayVia value) { return detail::wireRow(kVias, value).word; }

std::string toString(NopayHeartbeatPhase value) { return detail::wireText("NopayHeartbeatPhase", kPhases, value); }
std::string toString(NopayPauseCause value) { return detail::wireText("NopayPauseCause", kCauses, value); }
std::string toString(NopayStopReason value) { return detail::wireText("NopayStopReason", kStopReasons, value); }
std::string toString(NopaySwitchKind value) { return detail::wireText("NopaySwitchKind", kSwitchKinds, value); }
std::string toString(NopaySwitchReason value) { return detail::wireText("NopaySwitchReason", kSwitchReasons, value); }
std::string toString(NopayVia value) { return detail::wireText("NopayVia", kVias, value); }

// The presence test must stay ahead of the comparisons, since *word on an empty optional is
// undefined. Matching is exact, so "WIFI" and "vpn" both give "unknown". The result is an owned
// copy and does not depend on the caller's text staying alive.
std::string NopayNetwork::forStart(std::optional<std::string_view> word) {
  if (word && (*word == "wifi" || *word == "cellular" || *word == "ethernet" || *word == "unknown")) {
    return std::string(*word);
  }
  return "unknown";
}

}  // namespace korvel::app
