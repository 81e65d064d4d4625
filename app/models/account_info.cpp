/*
 * Converts the account profile between the server's JSON and an immutable value, and decides from
 * it whether gateway checkout is open. Small readers each apply one fallback rule: empty text, a
 * switch that is off unless true, a switch that is on unless turned off, or a rate of 0. fromJson
 * picks a reader for each field, so one bad field never spoils the others. toJson mostly writes
 * only what differs from those fallbacks, so that reading its output back restores the fields it
 * keeps.
 */
#include "app/models/account_info.h"

#include <cmath>

#include "app/utils/store_text.h"
#include "lib/text/ascii_case.h"
#include "lib/text/trim.h"
#include "lib/time/iso8601.h"

namespace korvel::app {
namespace {

using local_stores::textForm;

// The pointer leads into data, so it is valid only while data lives unchanged. Null stands for
// both a missing key and a value that is not an object.
const json::Json* member(const json::Json& data, const char* key) {
  if (!data.is_object()) return nullptr;
  auto it = data.find(key);
  return it == data.end() ? nullptr : &*it;
}

std::string text(const json::Json& data, const char* key) {
  const json::Json* v = member(data, key);
  return v ? textForm(*v) : std::string();
}

bool isTrue(const json::Json& data, const char* key) {
  const json::Json* v = member(data, key);
  return v && v->is_boolean() && v->get<bool>();
}

// A missing key gives null, which explicitlyOff does not count as off, so the switch stays on.
bool onUnlessOff(const json::Json& data, const char* key) { return !explicitlyOff(member(data, key)); }

// 0 stands for no rate. Negative, infinite and non-numeric values all end there, and toJson then
// leaves the key out.
double positiveRate(const json::Json& data, const char* key) {
  const json::Json* v = member(data, key);
  if (!v || !v->is_number()) return 0;
  const double rate = v->get<double>();
  return std::isfinite(rate) && rate > 0 ? rate : 0;
}

std::vector<std::string> methodList(const json::Json& data, const char* key) {
  std::vector<std::string> methods;
  const json::Json* v = member(data, key);
  if (!v || !v->is_array()) return methods;
  for (const json::Json& item : *v) {
    // Items that are not text are skipped, as are those with nothing left after trimming, while
    // the order and any duplicates stay as sent.
    if (!item.is_string()) continue;
    std::string method(text::trim(item.get<std::string>()));
    if (!method.empty()) methods.push_back(std::move(method));
  }
  return methods;
}

// This switch is off unless clearly turned on, the reverse of onUnlessOff: true, 1, 1.0 and the
// text "true" turn it on, while 2, the text "1" and JSON null leave it off.
bool speedTestSwitch(const json::Json& data) {
  const json::Json* v = member(data, "speed_test_button_enabled");
  if (!v) return false;
  if (v->is_boolean()) return v->get<bool>();
  if (v->is_number_integer()) return v->get<std::int64_t>() == 1;
  if (v->is_number_float()) return v->get<double>() == 1.0;
  return v->is_string() && v->get<std::string>() == "true";
}

void putText(json::Json& out, const char* key, const std::string& value) {
  if (!value.empty()) out[key] = value;
}

}  // namespace

// Values it does not recognise, such as JSON null, a list, an empty text or "FALSE", are not off,
// so a malformed switch leaves its feature on.
bool explicitlyOff(const json::Json* value) {
  if (!value) return false;
  if (value->is_boolean()) return !value->get<bool>();
  if (value->is_number()) return value->get<double>() == 0;
  if (value->is_string()) return value->get<std::string>() == "false" || value->get<std::string>() == "0";
  return false;
}

AccountInfo AccountInfo::fromJson(const json::Json& data) {
  AccountInfo info;
  info._clientId = text(data, "client_id");
  info._email = text(data, "email");
  info._currency = text(data, "currency");
  info._totalCredits = text(data, "total_credits");
  // Only a text is parsed; a numeric timestamp leaves the creation time unset.
  if (const json::Json* created = member(data, "created_at"); created && created->is_string()) {
    info._createdAt = time::parseIso8601(created->get<std::string>());
  }
  info._preferredLanguage = text(data, "preferred_language");
  info._registrationProvider = text(data, "registration_provider");
  info._storeBillingBlocked = isTrue(data, "store_billing_blocked");
  info._homeCountry = text(data, "home_country");
  info._checkoutCountry = text(data, "checkout_country");
  info._networkCountry = text(data, "network_country");
  info._inAppCheckout = isTrue(data, "in_app_checkout");
  info._checkoutReason = text(data, "checkout_reason");
  info._checkoutOpenMode = text(data, "checkout_open_mode");
  info._checkoutAb = text(data, "checkout_ab");
  info._trialAb = text(data, "trial_ab");
  info._trialOfferWindow = onUnlessOff(data, "trial_offer_window");
  info._trialAtCheckout = onUnlessOff(data, "trial_at_checkout");
  info._reviewPromptEligible = isTrue(data, "review_prompt_eligible");
  info._usdRubRate = positiveRate(data, "usd_rub_rate");
  // Normalised on reading, so " eur " is kept, and later written, as "EUR". The "currency" field
  // above gets no such treatment.
  info._localCurrency = text::asciiUpper(text::trim(text(data, "local_currency")));
  info._usdLocalRate = positiveRate(data, "usd_local_rate");
  info._vpnStatusDesign = std::string(text::trim(text(data, "vpn_status_design")));
  info._updateBannerEnabled = onUnlessOff(data, "update_banner_enabled");
  info._inviteBannerEnabled = onUnlessOff(data, "invite_banner_enabled");
  info._businessBannerEnabled = onUnlessOff(data, "business_banner_enabled");
  info._speedTestButtonEnabled = speedTestSwitch(data);
  info._rireConnectEnabled = onUnlessOff(data, "rire_connect_enabled");
  info._rireMultiRouteX2Enabled = onUnlessOff(data, "rire_multi_route_x2_enabled");
  info._ruSbpV1Default = onUnlessOff(data, "ru_sbp_v1_default");
  info._unavailableMethods = methodList(data, "unavailable_methods");
  info._unavailableSubscriptionMethods = methodList(data, "unavailable_subscription_methods");
  return info;
}

// The first four keys are written even when empty; the rest appear only when they carry something.
// The speed test switch is among the fields not written, so it reads back as off until the server
// sends it again.
json::Json AccountInfo::toJson() const {
  json::Json out = json::Json::object();
  out["client_id"] = _clientId;
  out["email"] = _email;
  out["currency"] = _currency;
  out["total_credits"] = _totalCredits;
  if (_createdAt) out["created_at"] = time::formatIso8601(*_createdAt);
  putText(out, "preferred_language", _preferredLanguage);
  putText(out, "registration_provider", _registrationProvider);
  if (_storeBillingBlocked) out["store_billing_blocked"] = true;
  putText(out, "home_country", _homeCountry);
  putText(out, "checkout_country", _checkoutCountry);
  putText(out, "network_country", _networkCountry);
  if (_inAppCheckout) out["in_app_checkout"] = true;
  putText(out, "checkout_reason", _checkoutReason);
  putText(out, "checkout_open_mode", _checkoutOpenMode);
  putText(out, "checkout_ab", _checkoutAb);
  putText(out, "trial_ab", _trialAb);
  // Switches that default to on are written only when off, and those that default to off only when
  // on. An absent key therefore reads back as the same value; changing a default in fromJson means
  // changing the matching condition here.
  if (!_trialOfferWindow) out["trial_offer_window"] = false;
  if (!_trialAtCheckout) out["trial_at_checkout"] = false;
  if (_reviewPromptEligible) out["review_prompt_eligible"] = true;
  if (_usdRubRate > 0) out["usd_rub_rate"] = _usdRubRate;
  putText(out, "local_currency", _localCurrency);
  if (_usdLocalRate > 0) out["usd_local_rate"] = _usdLocalRate;
  if (!_rireConnectEnabled) out["rire_connect_enabled"] = false;
  if (!_rireMultiRouteX2Enabled) out["rire_multi_route_x2_enabled"] = false;
  if (!_ruSbpV1Default) out["ru_sbp_v1_default"] = false;
  return out;
}

bool AccountInfo::allowsGatewayCheckout() const {
  if (!_inAppCheckout) return false;
  // Either reason opens the gateway whatever the country is, even when it is empty.
  if (storeCatalogFailed() || _checkoutReason == "current_storefront") return true;
  // The country is stored without trimming or a change of case, so it is normalised here: " ir "
  // becomes "IR" and passes.
  const std::string country = text::asciiUpper(text::trim(_checkoutCountry));
  return country == "RU" || country == "IR";
}

}  // namespace korvel::app
