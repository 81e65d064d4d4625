/*
 * Builds suspended services from the backend's list and formats their prices for display. Texts go
 * through textOf, and the tier and the right to delete are then settled from them and the raw
 * members, so the getters only return stored results. A price stays the text that was received
 * until tidyServicePrice is called on it.
 */
#include "app/models/suspended_service.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "lib/json/value_text.h"
#include "lib/text/ascii_case.h"
#include "lib/text/trim.h"
#include "lib/text/trimmed_lower.h"
#include "lib/time/iso8601.h"

namespace korvel::app {

namespace {

std::string textOf(const json::Json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end() || it->is_null()) return {};
  return json::valueText(*it);
}

std::string tierOf(const json::Json& object) {
  std::string tier = textOf(object, "vpn_tier");
  // The second key counts only when the first is blank. An unknown text in "vpn_tier" gives
  // "personal" without a look at "service_tier".
  if (text::isBlank(tier)) tier = textOf(object, "service_tier");
  tier = text::trimmedAsciiLower(tier);
  return tier == "shared" || tier == "free" ? tier : "personal";
}

// A decimal number in the whole text: digits with at most one point, an optional sign.
std::optional<double> decimalOf(std::string_view text) {
  if (text.empty()) return std::nullopt;
  // The scan is stricter than strtod, which would also take exponents, hexadecimal and "inf"; a
  // price of "1e3" therefore stays a text.
  std::size_t i = (text[0] == '-' || text[0] == '+') ? 1 : 0;
  bool digits = false;
  bool point = false;
  for (; i < text.size(); ++i) {
    if (text[i] >= '0' && text[i] <= '9') {
      digits = true;
    } else if (text[i] == '.' && !point) {
      point = true;
    } else {
      return std::nullopt;
    }
  }
  if (!digits) return std::nullopt;
  return std::strtod(std::string(text).c_str(), nullptr);
}

}  // namespace

SuspendedService SuspendedService::fromJson(const json::Json& value) {
  SuspendedService s;
  if (!value.is_object()) return s;
  s._id = textOf(value, "id");
  s._tier = tierOf(value);
  s._label = textOf(value, "label");
  s._locationName = textOf(value, "location_name");
  s._country = textOf(value, "country");
  s._ipv4 = textOf(value, "ipv4");
  s._price = textOf(value, "price");
  s._currency = textOf(value, "currency");
  s._renewalAction = textOf(value, "renewal_action");
  s._flag = textOf(value, "flag");
  s._location = textOf(value, "location");
  const std::string until(text::trim(textOf(value, "restore_until")));
  if (!until.empty()) s._restoreUntil = time::parseIso8601(until, kBillingUtcOffset);
  // restoring() reads _renewalAction, so that member must be filled before this point. While
  // restoring, "can_delete" is ignored.
  if (s.restoring()) {
    s._canDelete = false;
  } else {
    auto it = value.find("can_delete");
    // A missing member allows deletion, but a null or any other value that is not a boolean
    // forbids it.
    s._canDelete = it == value.end() || (it->is_boolean() && it->get<bool>());
  }
  return s;
}

std::vector<SuspendedService> SuspendedService::listFromJson(const json::Json& list) {
  std::vector<SuspendedService> out;
  if (!list.is_array()) return out;
  for (const json::Json& element : list) {
    // fromJson would turn a non-object into a default service with an empty id, so such elements
    // are dropped first.
    if (element.is_object()) out.push_back(fromJson(element));
  }
  return out;
}

std::string tidyServicePrice(const std::string& price, const std::string& currency) {
  const std::string trimmed(text::trim(price));
  if (trimmed.empty()) return {};
  std::string out = trimmed;
  if (std::optional<double> number = decimalOf(trimmed)) {
    char buffer[64];
    // "150.00" is shown as "150" and "99.9" as "99.90".
    if (std::floor(*number) == *number) {
      std::snprintf(buffer, sizeof buffer, "%.0f", *number);
    } else {
      std::snprintf(buffer, sizeof buffer, "%.2f", *number);
    }
    out = buffer;
  }
  const std::string unit(text::trim(currency));
  if (!unit.empty()) out += " " + unit;
  return out;
}

}  // namespace korvel::app
