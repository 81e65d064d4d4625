/*
 * Turns one solution into what the page shows for it, looking up translations by key and picking
 * an icon. The solution's kind chooses the branch, its reason refines the wording, and its tested
 * codes decide whether a location body may mention sites. Every function works from its arguments
 * alone and keeps no state, so they can be called in any order. Kinds without a branch of their
 * own reach the return after each switch, which gives the "no solution" text, the support icon or
 * an empty line.
 */
#include "app/features/autofix/page/solution/autofix_kind_texts.h"

#include <algorithm>

#include "app/features/autofix/page/look/autofix_protocol_label.h"
#include "app/features/autofix/page/solution/autofix_solution_icons.h"
#include "lib/text/trim.h"
#include "platform/toolkit/l10n/money_format.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"

namespace korvel::app::autofix_page {

namespace l10n = toolkit::l10n;

namespace {

// Compared character for character in isDraxo, so a protocol id in another spelling or case gets
// the general protocol texts.
constexpr const char* kDraxoProtocol = "korvel-draxo";

// Linear search by exact code; an empty tested list gives false.
bool hasTested(const AutofixSolution& solution, std::string_view code) {
  return std::find(solution.tested.begin(), solution.tested.end(), code) != solution.tested.end();
}

// The location bodies name the sites the user cares about only when the backend saw the
// internet work through the new place.
std::string sitesSuffix(const AutofixSolution& solution) { return hasTested(solution, "internet_ok") ? "" : "_nosites"; }

bool isDraxo(const AutofixSolution& solution) { return solution.protocol == kDraxoProtocol; }

// Builds a complete key, such as "autofix_kind_device_signin". deviceReason has a "generic"
// default, so the prefix is never left without an ending, and each prefix used here needs a
// translation for each of those endings.
std::string deviceKey(const char* prefix, const AutofixSolution& solution) {
  return std::string(prefix) + std::string(deviceReason(solution));
}

}  // namespace

std::string nameOf(const PlaceName& placeName, const std::optional<AutofixPlace>& place) {
  // Both checks matter: dereferencing an empty optional is undefined, and calling an empty
  // std::function throws.
  if (!place || !placeName) return "";
  return placeName(*place);
}

std::string kindTitle(const l10n::Localizations& texts, const AutofixSolution& solution, const PlaceName& placeName) {
  switch (solution.kind) {
    case AutofixKind::protocol:
      // Tested before the protocol itself, so a solution that only asks to verify the connection
      // gets this title even when its protocol is korvel-draxo. kindBody keeps the same order,
      // which keeps title and body in step.
      if (solution.reason == AutofixReason::verifyConnection) return texts.tr("autofix_verify_title");
      if (isDraxo(solution)) return texts.tr("autofix_kind_protocol_draxo");
      return texts.tr("autofix_kind_protocol", {{"protocol", autofixProtocolLabel(solution.protocol)}});
    case AutofixKind::changeIp:
      return texts.tr("autofix_kind_change_ip");
    case AutofixKind::changeLocation:
      // With no target the title is still built, with an empty string in place of the location.
      return texts.tr("autofix_kind_change_location", {{"location", nameOf(placeName, solution.target)}});
    case AutofixKind::redeploy:
      return texts.tr("autofix_kind_redeploy");
    case AutofixKind::splitExisting:
      return texts.tr("autofix_kind_split_existing", {{"entry", nameOf(placeName, solution.entry)}});
    case AutofixKind::splitBuy:
      return texts.tr("autofix_kind_split_buy");
    case AutofixKind::splitTrial:
      return texts.tr("pe_autofix_title");
    case AutofixKind::device:
      return texts.tr(deviceKey("autofix_kind_device_", solution));
    case AutofixKind::none:
      break;
  }
  return texts.tr("autofix_no_solution_title");
}

// Works in two stages: early returns pick out the pairs of kind and reason that have their own
// wording, then the switch covers what is left. An early return moved below the switch would never
// be reached. The result has at least one paragraph; splitBuy and splitTrial give two.
std::vector<std::string> kindBody(const l10n::Localizations& texts, const AutofixSolution& solution,
                                  const PlaceName& placeName, bool fromRussia) {
  const AutofixKind kind = solution.kind;
  const AutofixReason reason = solution.reason;
  if (kind == AutofixKind::protocol && reason == AutofixReason::verifyConnection) return {texts.tr("autofix_verify_text")};
  if (kind == AutofixKind::protocol && isDraxo(solution)) return {texts.tr("autofix_body_protocol_draxo")};
  if (kind == AutofixKind::changeIp && reason == AutofixReason::draxoFiltered) {
    return {texts.tr(fromRussia ? "autofix_body_change_ip_draxo_ru" : "autofix_body_change_ip_draxo")};
  }
  // Built ahead of the branches because both the filtered and the ordinary location bodies use it.
  const l10n::Args location{{"location", nameOf(placeName, solution.target)}};
  if (kind == AutofixKind::changeLocation && reason == AutofixReason::draxoFiltered) {
    // Two independent choices give four possible keys. From Russia without "internet_ok" among the
    // tested codes, the key is "autofix_body_change_location_draxo_ru_nosites"; elsewhere with
    // that code it is "autofix_body_change_location_draxo". All four need a translation.
    const std::string key = std::string(fromRussia ? "autofix_body_change_location_draxo_ru"
                                                   : "autofix_body_change_location_draxo") +
                            sitesSuffix(solution);
    return {texts.tr(key, location)};
  }
  // Matters only to splitExisting and splitBuy: foreignThrottled selects their main wording, and
  // any other reason the "_plain" one.
  const bool throttled = reason == AutofixReason::foreignThrottled;
  switch (kind) {
    case AutofixKind::protocol:
      return {texts.tr("autofix_body_protocol", {{"protocol", autofixProtocolLabel(solution.protocol)}})};
    case AutofixKind::changeIp:
      return {texts.tr("autofix_body_change_ip")};
    case AutofixKind::changeLocation:
      return {texts.tr("autofix_body_change_location" + sitesSuffix(solution), location)};
    case AutofixKind::redeploy:
      return {texts.tr("autofix_body_redeploy")};
    case AutofixKind::splitExisting:
      return {texts.tr(throttled ? "autofix_body_split_existing" : "autofix_body_split_existing_plain",
                       {{"entry", nameOf(placeName, solution.entry)}, {"exit", nameOf(placeName, solution.exit)}})};
    // The first paragraph varies with the reason; the second is the same in both cases.
    case AutofixKind::splitBuy:
      return {texts.tr(throttled ? "autofix_body_split_buy" : "autofix_body_split_buy_plain"),
              texts.tr("autofix_body_split_buy_how")};
    case AutofixKind::splitTrial:
      return {texts.tr("pe_autofix_body_1"), texts.tr("pe_autofix_body_2")};
    case AutofixKind::device:
      return {texts.tr(deviceKey("autofix_body_device_", solution))};
    case AutofixKind::none:
      break;
  }
  return {texts.tr("autofix_no_solution_text")};
}

// Takes the kind alone, so a reason such as verifyConnection changes the title but not the icon.
toolkit::ui::IconData kindIcon(AutofixKind kind) {
  switch (kind) {
    case AutofixKind::protocol:
      return icons::swapArrows;
    case AutofixKind::changeIp:
      return icons::renew;
    case AutofixKind::changeLocation:
      return icons::mapPin;
    case AutofixKind::redeploy:
      return icons::wrenchRing;
    case AutofixKind::splitExisting:
    case AutofixKind::splitBuy:
    case AutofixKind::splitTrial:
      return icons::forkRoute;
    case AutofixKind::device:
      return icons::phoneSetup;
    case AutofixKind::none:
      break;
  }
  return icons::supportAgent;
}

// The empty string for none is a signal to callers: AlternativeCard then leaves out both the line
// and the gap above it.
std::string kindShort(const l10n::Localizations& texts, const AutofixSolution& solution) {
  switch (solution.kind) {
    case AutofixKind::protocol:
      return texts.tr("autofix_short_kind_protocol");
    case AutofixKind::changeIp:
      return texts.tr("autofix_short_kind_change_ip");
    case AutofixKind::changeLocation:
      return texts.tr("autofix_short_kind_change_location");
    case AutofixKind::redeploy:
      return texts.tr("autofix_short_kind_redeploy");
    case AutofixKind::splitExisting:
      return texts.tr("autofix_short_kind_split_existing");
    case AutofixKind::splitBuy:
      return texts.tr("autofix_short_kind_split_buy");
    case AutofixKind::splitTrial:
      return texts.tr("pe_autofix_short");
    case AutofixKind::device:
      return texts.tr("autofix_short_kind_device");
    case AutofixKind::none:
      break;
  }
  return "";
}

// The returned views point at string literals, so they stay valid after the solution is gone. The
// endings are parts of translation keys; renaming one here means renaming the keys built by
// deviceKey.
std::string_view deviceReason(const AutofixSolution& solution) {
  switch (solution.reason) {
    case AutofixReason::deviceSignin:
      return "signin";
    case AutofixReason::deviceExtension:
      return "extension";
    case AutofixReason::deviceAppLocation:
      return "app_location";
    case AutofixReason::deviceBusy:
      return "busy";
    case AutofixReason::devicePermission:
      return "permission";
    case AutofixReason::deviceKey:
      return "key";
    default:
      return "generic";
  }
}

std::string price(toolkit::ui::BuildContext& context, const AutofixPurchase& purchase) {
  return price(toolkit::ui::Localizations::of(context).locale(), purchase);
}

// Prepares the fallback text first, since it serves two failures: a price that gives no number and
// a formatter that returns nothing.
std::string price(const l10n::Locale& locale, const AutofixPurchase& purchase) {
  // Trimming removes the joining space when one side is empty: "4.99" with no currency becomes
  // "4.99", not "4.99 ". The result is copied into a string within this statement, while the
  // joined temporary still exists.
  const std::string raw(text::trim(purchase.price + " " + purchase.currency));
  const std::optional<double> amount = purchase.amount();
  if (!amount) return raw;
  // USD is assumed for formatting only. If formatting then fails, raw is shown without any
  // currency, because it was built from the purchase's own empty field.
  const std::string currency = purchase.currency.empty() ? "USD" : purchase.currency;
  return l10n::formatMoney(*amount, currency, locale).value_or(raw);
}

// Codes are matched exactly. Only "russia_open" looks at fromRussia, and only "rtt" looks at the
// solution's places.
std::optional<std::string> testedLabel(const l10n::Localizations& texts, std::string_view code,
                                       const AutofixSolution& solution, bool fromRussia) {
  if (code == "russia_open") return texts.tr(fromRussia ? "autofix_tested_russia_open_ru" : "autofix_tested_russia_open");
  if (code == "home_entry_ok") return texts.tr("autofix_tested_home_entry_ok");
  if (code == "internet_ok") return texts.tr("autofix_tested_internet_ok");
  if (code == "device_protocol_ok") return texts.tr("autofix_tested_device_protocol_ok");
  if (code == "node_ok") return texts.tr("autofix_tested_node_ok");
  if (code == "server_reachable") return texts.tr("autofix_tested_server_reachable");
  if (code == "rtt") {
    // The order sets the priority: target, then entry, then exit, and the first place with a
    // measured time wins. With no time on the target, 42 on the entry and 80 on the exit, the
    // label says 42. Pointers are used so that the places are not copied.
    for (const std::optional<AutofixPlace>* place : {&solution.target, &solution.entry, &solution.exit}) {
      if (*place && (*place)->rttMs) {
        return texts.tr("autofix_tested_rtt_ms", {{"ms", std::to_string(*(*place)->rttMs)}});
      }
    }
    // The test was reported but no place carries a time, so the label leaves the number out.
    return texts.tr("autofix_tested_rtt");
  }
  return std::nullopt;
}

}  // namespace korvel::app::autofix_page
