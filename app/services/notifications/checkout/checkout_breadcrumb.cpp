/*
 * Turns a breadcrumb into JSON and reads it back leniently: text members go through textOf, so a
 * number serves where a text is expected, and only an unusable "started_at" or a value that is no
 * object rejects the whole.
 */
#include "app/services/notifications/checkout/checkout_breadcrumb.h"

#include "lib/time/iso8601.h"
#include "lib/time/local_time.h"

namespace korvel::app {

namespace {

// A member as text: a text as it is, another value (a number) as its JSON form.
std::optional<std::string> textOf(const json::Json& object, std::string_view key) {
  const auto found = object.find(key);
  // An explicit null counts as missing; the number 42 comes back as "42", and an empty text stays
  // empty rather than becoming none.
  if (found == object.end() || found->is_null()) return std::nullopt;
  if (found->is_string()) return found->get<std::string>();
  return found->dump();
}

}  // namespace

json::Json CheckoutBreadcrumb::toJson() const {
  json::Json out = json::Json::object();
  out["started_at"] = time::formatIso8601(startedAt);
  out["kind"] = kind;
  if (serviceId) out["service_id"] = *serviceId;
  if (price) out["price"] = *price;
  if (currency) out["currency"] = *currency;
  out["free_trial"] = freeTrial;
  return out;
}

std::optional<CheckoutBreadcrumb> CheckoutBreadcrumb::fromJson(const json::Json& value) {
  if (!value.is_object()) return std::nullopt;
  const std::optional<std::string> started = textOf(value, "started_at");
  if (!started) return std::nullopt;
  const std::optional<time::MicroTime> parsed = time::parseIso8601Local(*started);
  if (!parsed) return std::nullopt;
  // A date-time that parses may still have no wall time, which rejects the breadcrumb too.
  const std::optional<time::WallTime> at = time::toWallTime(*parsed);
  if (!at) return std::nullopt;
  CheckoutBreadcrumb crumb;
  crumb.startedAt = *at;
  crumb.kind = textOf(value, "kind").value_or("store");
  crumb.serviceId = textOf(value, "service_id");
  crumb.price = textOf(value, "price");
  crumb.currency = textOf(value, "currency");
  const auto trial = value.find("free_trial");
  // The type is tested first, so the text "true" or the number 1 reads as false instead of
  // reaching get<bool>.
  crumb.freeTrial = trial != value.end() && trial->is_boolean() && trial->get<bool>();
  return crumb;
}

}  // namespace korvel::app
