#pragma once

// The words the test drive's screens write into their UI events: what was tapped, which
// sheet opened, why the test drive is unavailable, why a sign-in is asked for and how the
// ended page closed. The text form is the type name, ".", and the member name
// ("NpTarget.bonusHint").
//
//   props["target"] = std::string(wireName(NpTarget::bonusHint));   // "bonus_hint"

#include <string>
#include <string_view>

namespace korvel::app {

enum class NpTarget {
  start,
  ring,
  keep,
  bonusHint,
  sheetLogin,
  sheetSignup,
  protocolPill,
  trialRow,
  trialRowGear,
  changeLocation,
  applyLocation,
  changeCountryLink,
  card,
  collapse,
  retry,
  stop,
  later,
  findBest,
  bestApply,
};
enum class NpSheet { lastMinute, signin, unavailable, stopDialog, stopPickDialog, otherVpn };
enum class NpUnavailable { used, ipLimit, busy, hosting, otherVpn, offline, apiUnreachable };
// Why the user is asked to sign in.
enum class NpRegisterReason { keep, bonus };
enum class NpEndAction { keep, bonus, cardTrial, later };

std::string_view wireName(NpTarget value);
std::string_view wireName(NpSheet value);
std::string_view wireName(NpUnavailable value);
std::string_view wireName(NpRegisterReason value);
std::string_view wireName(NpEndAction value);

std::string toString(NpTarget value);
std::string toString(NpSheet value);
std::string toString(NpUnavailable value);
std::string toString(NpRegisterReason value);
std::string toString(NpEndAction value);

}  // namespace korvel::app
