/*
 * Maps the reply enumerations to wire words and back through one constant table each. wireName and
 * toString look a row up by member. The readers differ in what they do when no row matches: mode,
 * flow and audience pass the none on, offer and end reasons keep none for an absent word only, and
 * doors scope and trial state give a value whatever the input. Doors scope is the one reader that
 * does not search its table.
 */
#include "app/features/nopay/models/enums/nopay_reply_words.h"

#include <array>

#include "app/features/nopay/models/enums/nopay_wire_table.h"

namespace korvel::app {
namespace {

using detail::WireRow;

constexpr std::array<WireRow<NopayMode>, 2> kModes{{
    {NopayMode::single, "single", "single"},
    {NopayMode::pair, "pair", "pair"},
}};
// Wire word and member name differ only in case here: "B" reads as b and is written back as "B",
// while the text form is "NopayFlow.b" and the word "b" reads as none.
constexpr std::array<WireRow<NopayFlow>, 3> kFlows{{
    {NopayFlow::a, "A", "a"},
    {NopayFlow::b, "B", "b"},
    {NopayFlow::c, "C", "c"},
}};
constexpr std::array<WireRow<NopayAudience>, 2> kAudiences{{
    {NopayAudience::guest, "guest", "guest"},
    {NopayAudience::signedInNoService, "signed_in_no_service", "signedInNoService"},
}};
constexpr std::array<WireRow<NopayDoorsScope>, 2> kDoorsScopes{{
    {NopayDoorsScope::nopay, "nopay", "nopay"},
    {NopayDoorsScope::all, "all", "all"},
}};
constexpr std::array<WireRow<NopayOfferReason>, 8> kOfferReasons{{
    {NopayOfferReason::control, "control", "control"},
    {NopayOfferReason::used, "used", "used"},
    {NopayOfferReason::disabled, "disabled", "disabled"},
    {NopayOfferReason::country, "country", "country"},
    {NopayOfferReason::minBuild, "min_build", "minBuild"},
    {NopayOfferReason::busy, "busy", "busy"},
    {NopayOfferReason::platform, "platform", "platform"},
    {NopayOfferReason::hasService, "has_service", "hasService"},
}};
// The unknown row matters for writing: without it wireRow would fall back to the first row and
// unknown would go out as "expired". Reading would be unchanged, since endReasonFromWire supplies
// unknown itself.
constexpr std::array<WireRow<NopayEndReason>, 11> kEndReasons{{
    {NopayEndReason::expired, "expired", "expired"},
    {NopayEndReason::stopped, "stopped", "stopped"},
    {NopayEndReason::trafficCap, "traffic_cap", "trafficCap"},
    {NopayEndReason::revoked, "revoked", "revoked"},
    {NopayEndReason::existingCustomer, "existing_customer", "existingCustomer"},
    {NopayEndReason::paid, "paid", "paid"},
    {NopayEndReason::abandoned, "abandoned", "abandoned"},
    {NopayEndReason::cancelled, "cancelled", "cancelled"},
    {NopayEndReason::killed, "killed", "killed"},
    {NopayEndReason::error, "error", "error"},
    {NopayEndReason::unknown, "unknown", "unknown"},
}};
constexpr std::array<WireRow<NopayTrialState>, 6> kTrialStates{{
    {NopayTrialState::started, "started", "started"},
    {NopayTrialState::connecting, "connecting", "connecting"},
    {NopayTrialState::active, "active", "active"},
    {NopayTrialState::paused, "paused", "paused"},
    {NopayTrialState::ended, "ended", "ended"},
    {NopayTrialState::unknown, "unknown", "unknown"},
}};

}  // namespace

std::string_view wireName(NopayMode value) { return detail::wireRow(kModes, value).word; }
std::string_view wireName(NopayFlow value) { return detail::wireRow(kFlows, value).word; }
std::string_view wireName(NopayAudience value) { return detail::wireRow(kAudiences, value).word; }
std::string_view wireName(NopayDoorsScope value) { return detail::wireRow(kDoorsScopes, value).word; }
std::string_view wireName(NopayOfferReason value) { return detail::wireRow(kOfferReasons, value).word; }
std::string_view wireName(NopayEndReason value) { return detail::wireRow(kEndReasons, value).word; }
std::string_view wireName(NopayTrialState value) { return detail::wireRow(kTrialStates, value).word; }

std::string toString(NopayMode value) { return detail::wireText("NopayMode", kModes, value); }
std::string toString(NopayFlow value) { return detail::wireText("NopayFlow", kFlows, value); }
std::string toString(NopayAudience value) { return detail::wireText("NopayAudience", kAudiences, value); }
std::string toString(NopayDoorsScope value) { return detail::wireText("NopayDoorsScope", kDoorsScopes, value); }
std::string toString(NopayOfferReason value) { return detail::wireText("NopayOfferReason", kOfferReasons, value); }
std::string toString(NopayEndReason value) { return detail::wireText("NopayEndReason", kEndReasons, value); }
std::string toString(NopayTrialState value) { return detail::wireText("NopayTrialState", kTrialStates, value); }

std::optional<NopayMode> modeFromWire(std::optional<std::string_view> word) {
  return detail::wireMember(kModes, word);
}
std::optional<NopayFlow> flowFromWire(std::optional<std::string_view> word) {
  return detail::wireMember(kFlows, word);
}
std::optional<NopayAudience> audienceFromWire(std::optional<std::string_view> word) {
  return detail::wireMember(kAudiences, word);
}
// Compares with a literal instead of searching kDoorsScopes, so a change to the "all" word in the
// table has to be made here too. The presence test comes first because dereferencing an empty
// optional is undefined.
NopayDoorsScope doorsScopeFromWire(std::optional<std::string_view> word) {
  return word && *word == "all" ? NopayDoorsScope::all : NopayDoorsScope::nopay;
}
// wireMember returns none both for an absent word and for an unlisted one, so the early return is
// what keeps the two apart. "maintenance" matches no row and becomes disabled, the same value that
// the listed word "disabled" gives.
std::optional<NopayOfferReason> offerReasonFromWire(std::optional<std::string_view> word) {
  if (!word) return std::nullopt;
  return detail::wireMember(kOfferReasons, word).value_or(NopayOfferReason::disabled);
}
std::optional<NopayEndReason> endReasonFromWire(std::optional<std::string_view> word) {
  if (!word) return std::nullopt;
  return detail::wireMember(kEndReasons, word).value_or(NopayEndReason::unknown);
}
// Needs no early return: an absent word and an unlisted one such as "ACTIVE" both come back from
// wireMember as none, and value_or turns either into unknown, so callers get a state without a
// presence check.
NopayTrialState trialStateFromWire(std::optional<std::string_view> word) {
  return detail::wireMember(kTrialStates, word).value_or(NopayTrialState::unknown);
}

}  // namespace korvel::app
