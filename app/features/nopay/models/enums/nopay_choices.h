#pragma once

// The answers of the test drive's sheets, dialogs and pages. They have no wire words; the
// text form is the type name, ".", and the member name ("NopayUnavailableKind.ipLimit"), and
// `memberName` gives the member's name alone (what a sheet's close event records as its
// action, next to "dismissed").
//
//   events.sheetClosed(NpSheet::unavailable, memberName(NopayUnavailableAction::retry));

#include <string>
#include <string_view>

namespace korvel::app {

// The gate page of flow C.
enum class NopayGateChoice { apple, google, email, keep, later };
// The last-minute sheet.
enum class NopayLastMinuteChoice { keep, signin, later };
// The sheet for a test drive that belongs to another account.
enum class NopayOtherAccountAction { signin, dismissed };
// The sign-in sheet: email sign-up is `email`, email log-in is `login`.
enum class NopaySigninChoice { google, email, login };
// Why the unavailable sheet is shown.
enum class NopayUnavailableKind { used, otherVpn, hosting, busy, ipLimit, attemptsExhausted, later };
// The unavailable sheet's answers.
enum class NopayUnavailableAction { signin, signup, retry, dismissed };

std::string_view memberName(NopayGateChoice value);
std::string_view memberName(NopayLastMinuteChoice value);
std::string_view memberName(NopayOtherAccountAction value);
std::string_view memberName(NopaySigninChoice value);
std::string_view memberName(NopayUnavailableKind value);
std::string_view memberName(NopayUnavailableAction value);

std::string toString(NopayGateChoice value);
std::string toString(NopayLastMinuteChoice value);
std::string toString(NopayOtherAccountAction value);
std::string toString(NopaySigninChoice value);
std::string toString(NopayUnavailableKind value);
std::string toString(NopayUnavailableAction value);

}  // namespace korvel::app
