/*
 * Gives the values in the screens' UI events their wire words and text forms. Each enumeration has
 * a constant table; wireName and toString both find the row by member, then take its word or its
 * name. The mapping runs one way, with no reader from word to member. Returned words are views of
 * string literals and stay valid for the whole run, while toString builds a new string on each
 * call.
 */
#include "app/features/nopay/models/enums/nopay_ui_words.h"

#include <array>

#include "app/features/nopay/models/enums/nopay_wire_table.h"

namespace korvel::app {
namespace {

using detail::WireRow;

// The declared size has to follow the rows: too small a number does not compile, while one too
// large leaves zero-filled rows at the end. A target with no row of its own would be written as
// "start", because wireRow falls back to the first row.
constexpr std::array<WireRow<NpTarget>, 19> kTargets{{
    {NpTarget::start, "start", "start"},
    {NpTarget::ring, "ring", "ring"},
    {NpTarget::keep, "keep", "keep"},
    {NpTarget::bonusHint, "bonus_hint", "bonusHint"},
    {NpTarget::sheetLogin, "sheet_login", "sheetLogin"},
    {NpTarget::sheetSignup, "sheet_signup", "sheetSignup"},
    {NpTarget::protocolPill, "protocol_pill", "protocolPill"},
    {NpTarget::trialRow, "trial_row", "trialRow"},
    {NpTarget::trialRowGear, "trial_row_gear", "trialRowGear"},
    {NpTarget::changeLocation, "change_location", "changeLocation"},
    {NpTarget::applyLocation, "apply_location", "applyLocation"},
    {NpTarget::changeCountryLink, "change_country_link", "changeCountryLink"},
    {NpTarget::card, "card", "card"},
    {NpTarget::collapse, "collapse", "collapse"},
    {NpTarget::retry, "retry", "retry"},
    {NpTarget::stop, "stop", "stop"},
    {NpTarget::later, "later", "later"},
    {NpTarget::findBest, "find_best", "findBest"},
    {NpTarget::bestApply, "best_apply", "bestApply"},
}};
constexpr std::array<WireRow<NpSheet>, 6> kSheets{{
    {NpSheet::lastMinute, "last_minute", "lastMinute"},
    {NpSheet::signin, "signin", "signin"},
    {NpSheet::unavailable, "unavailable", "unavailable"},
    {NpSheet::stopDialog, "stop_dialog", "stopDialog"},
    {NpSheet::stopPickDialog, "stop_pick_dialog", "stopPickDialog"},
    {NpSheet::otherVpn, "other_vpn", "otherVpn"},
}};
// otherVpn is a member of NpSheet too and both are written "other_vpn", so the word alone does not
// tell them apart. The text forms do: "NpUnavailable.otherVpn" and "NpSheet.otherVpn".
constexpr std::array<WireRow<NpUnavailable>, 7> kUnavailable{{
    {NpUnavailable::used, "used", "used"},
    {NpUnavailable::ipLimit, "ip_limit", "ipLimit"},
    {NpUnavailable::busy, "busy", "busy"},
    {NpUnavailable::hosting, "hosting", "hosting"},
    {NpUnavailable::otherVpn, "other_vpn", "otherVpn"},
    {NpUnavailable::offline, "offline", "offline"},
    {NpUnavailable::apiUnreachable, "api_unreachable", "apiUnreachable"},
}};
constexpr std::array<WireRow<NpRegisterReason>, 2> kRegisterReasons{{
    {NpRegisterReason::keep, "keep", "keep"},
    {NpRegisterReason::bonus, "bonus", "bonus"},
}};
// Words are distinct within a table, not across tables: "keep" is also in kTargets and
// kRegisterReasons, "bonus" in kRegisterReasons and "later" in kTargets.
constexpr std::array<WireRow<NpEndAction>, 4> kEndActions{{
    {NpEndAction::keep, "keep", "keep"},
    {NpEndAction::bonus, "bonus", "bonus"},
    {NpEndAction::cardTrial, "card_trial", "cardTrial"},
    {NpEndAction::later, "later", "later"},
}};

}  // namespace

std::string_view wireName(NpTarget value) { return detail::wireRow(kTargets, value).word; }
std::string_view wireName(NpSheet value) { return detail::wireRow(kSheets, value).word; }
std::string_view wireName(NpUnavailable value) { return detail::wireRow(kUnavailable, value).word; }
std::string_view wireName(NpRegisterReason value) { return detail::wireRow(kRegisterReasons, value).word; }
std::string_view wireName(NpEndAction value) { return detail::wireRow(kEndActions, value).word; }

std::string toString(NpTarget value) { return detail::wireText("NpTarget", kTargets, value); }
std::string toString(NpSheet value) { return detail::wireText("NpSheet", kSheets, value); }
std::string toString(NpUnavailable value) { return detail::wireText("NpUnavailable", kUnavailable, value); }
std::string toString(NpRegisterReason value) { return detail::wireText("NpRegisterReason", kRegisterReasons, value); }
std::string toString(NpEndAction value) { return detail::wireText("NpEndAction", kEndActions, value); }

}  // namespace korvel::app
