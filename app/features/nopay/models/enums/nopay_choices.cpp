#include "app/features/nopay/models/enums/nopay_choices.h"

#include <array>

#include "app/features/nopay/models/enums/nopay_wire_table.h"

namespace korvel::app {
namespace {

using detail::WireRow;

// These answers have no wire words: the word column repeats the member's name.
constexpr std::array<WireRow<NopayGateChoice>, 5> kGate{{
    {NopayGateChoice::apple, "apple", "apple"},
    {NopayGateChoice::google, "google", "google"},
    {NopayGateChoice::email, "email", "email"},
    {NopayGateChoice::keep, "keep", "keep"},
    {NopayGateChoice::later, "later", "later"},
}};
constexpr std::array<WireRow<NopayLastMinuteChoice>, 3> kLastMinute{{
    {NopayLastMinuteChoice::keep, "keep", "keep"},
    {NopayLastMinuteChoice::signin, "signin", "signin"},
    {NopayLastMinuteChoice::later, "later", "later"},
}};
constexpr std::array<WireRow<NopayOtherAccountAction>, 2> kOtherAccount{{
    {NopayOtherAccountAction::signin, "signin", "signin"},
    {NopayOtherAccountAction::dismissed, "dismissed", "dismissed"},
}};
constexpr std::array<WireRow<NopaySigninChoice>, 3> kSignin{{
    {NopaySigninChoice::google, "google", "google"},
    {NopaySigninChoice::email, "email", "email"},
    {NopaySigninChoice::login, "login", "login"},
}};
constexpr std::array<WireRow<NopayUnavailableKind>, 7> kUnavailableKinds{{
    {NopayUnavailableKind::used, "used", "used"},
    {NopayUnavailableKind::otherVpn, "otherVpn", "otherVpn"},
    {NopayUnavailableKind::hosting, "hosting", "hosting"},
    {NopayUnavailableKind::busy, "busy", "busy"},
    {NopayUnavailableKind::ipLimit, "ipLimit", "ipLimit"},
    {NopayUnavailableKind::attemptsExhausted, "attemptsExhausted", "attemptsExhausted"},
    {NopayUnavailableKind::later, "later", "later"},
}};
constexpr std::array<WireRow<NopayUnavailableAction>, 4> kUnavailableActions{{
    {NopayUnavailableAction::signin, "signin", "signin"},
    {NopayUnavailableAction::signup, "signup", "signup"},
    {NopayUnavailableAction::retry, "retry", "retry"},
    {NopayUnavailableAction::dismissed, "dismissed", "dismissed"},
}};

}  // namespace

std::string_view memberName(NopayGateChoice value) { return detail::wireRow(kGate, value).name; }
std::string_view memberName(NopayLastMinuteChoice value) { return detail::wireRow(kLastMinute, value).name; }
std::string_view memberName(NopayOtherAccountAction value) { return detail::wireRow(kOtherAccount, value).name; }
std::string_view memberName(NopaySigninChoice value) { return detail::wireRow(kSignin, value).name; }
std::string_view memberName(NopayUnavailableKind value) { return detail::wireRow(kUnavailableKinds, value).name; }
std::string_view memberName(NopayUnavailableAction value) { return detail::wireRow(kUnavailableActions, value).name; }

std::string toString(NopayGateChoice value) { return detail::wireText("NopayGateChoice", kGate, value); }
std::string toString(NopayLastMinuteChoice value) {
  return detail::wireText("NopayLastMinuteChoice", kLastMinute, value);
}
std::string toString(NopayOtherAccountAction value) {
  return detail::wireText("NopayOtherAccountAction", kOtherAccount, value);
}
std::string toString(NopaySigninChoice value) { return detail::wireText("NopaySigninChoice", kSignin, value); }
std::string toString(NopayUnavailableKind value) {
  return detail::wireText("NopayUnavailableKind", kUnavailableKinds, value);
}
std::string toString(NopayUnavailableAction value) {
  return detail::wireText("NopayUnavailableAction", kUnavailableActions, value);
}

}  // namespace korvel::app
