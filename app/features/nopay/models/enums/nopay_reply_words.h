#pragma once

// The enumerations that the test drive reads from the backend's replies, with their wire
// words. Words compare exactly (case-sensitive); what an unknown or absent word reads as
// differs per enumeration and is said at each reader. The text form is the type name, ".",
// and the member name ("NopayMode.pair").
//
//   modeFromWire(jString(data, "mode"))              // none for "PAIR" or no member
//   endReasonFromWire("lease_gone") == NopayEndReason::unknown

#include <optional>
#include <string>
#include <string_view>

namespace korvel::app {

enum class NopayMode { single, pair };
enum class NopayFlow { a, b, c };
enum class NopayAudience { guest, signedInNoService };
enum class NopayDoorsScope { nopay, all };
enum class NopayOfferReason { control, used, disabled, country, minBuild, busy, platform, hasService };
enum class NopayEndReason {
  expired,
  stopped,
  trafficCap,
  revoked,
  existingCustomer,
  paid,
  abandoned,
  cancelled,
  killed,
  error,
  unknown,
};
enum class NopayTrialState { started, connecting, active, paused, ended, unknown };

std::string_view wireName(NopayMode value);
std::string_view wireName(NopayFlow value);
std::string_view wireName(NopayAudience value);
std::string_view wireName(NopayDoorsScope value);
std::string_view wireName(NopayOfferReason value);
std::string_view wireName(NopayEndReason value);
std::string_view wireName(NopayTrialState value);

std::string toString(NopayMode value);
std::string toString(NopayFlow value);
std::string toString(NopayAudience value);
std::string toString(NopayDoorsScope value);
std::string toString(NopayOfferReason value);
std::string toString(NopayEndReason value);
std::string toString(NopayTrialState value);

// None when absent or not one of the words.
std::optional<NopayMode> modeFromWire(std::optional<std::string_view> word);
std::optional<NopayFlow> flowFromWire(std::optional<std::string_view> word);
std::optional<NopayAudience> audienceFromWire(std::optional<std::string_view> word);
// "all" gives all; everything else, absent included, gives nopay.
NopayDoorsScope doorsScopeFromWire(std::optional<std::string_view> word);
// Absent gives none; an unrecognised word gives disabled.
std::optional<NopayOfferReason> offerReasonFromWire(std::optional<std::string_view> word);
// Absent gives none; any other word, "unknown" included, gives unknown.
std::optional<NopayEndReason> endReasonFromWire(std::optional<std::string_view> word);
// Absent or unrecognised gives unknown.
NopayTrialState trialStateFromWire(std::optional<std::string_view> word);

}  // namespace korvel::app
