/*
 * Translates two checkout events into steps for whatever sink is set. observe matches the event
 * name, reads the properties through the two strict helpers and calls the sink before it returns.
 * For a started checkout both flags are set first, so the sink can already read them; without a
 * sink they keep their last values.
 */
#include "app/services/analytics/nopay/nopay_checkout_bridge.h"

#include <cstdint>
#include <optional>

#include "lib/text/number_text.h"
#include "lib/text/utf8.h"

namespace korvel::app {

NopayCheckoutBridge::Sink NopayCheckoutBridge::sink;
bool NopayCheckoutBridge::trial = false;
bool NopayCheckoutBridge::oneTime = false;

namespace {

// A missing key or another type matches neither value, so the text "true" does not set a flag and
// an absent "ok" does not block an order.
bool isExactly(const json::Json& properties, const char* key, bool value) {
  return properties.is_object() && properties.contains(key) && properties[key].is_boolean() &&
         properties[key].get<bool>() == value;
}

std::optional<std::int64_t> invoiceIdOf(const json::Json& properties) {
  if (!properties.is_object() || !properties.contains("invoice_id")) return std::nullopt;
  const json::Json& id = properties["invoice_id"];
  if (id.is_number_integer()) return id.get<std::int64_t>();
  if (id.is_string()) return text::integerText(id.get<std::string>());
  return std::nullopt;
}

}  // namespace

void NopayCheckoutBridge::observe(std::string_view eventName, const json::Json& properties) noexcept {
  try {
    if (!sink) return;
    if (eventName == "checkout_attempt_started") {
      trial = isExactly(properties, "trial", true);
      oneTime = isExactly(properties, "subscribe", false);
      // Stays null when the method is missing, empty or not text; the step is passed all the same.
      json::Json method = nullptr;
      if (properties.is_object() && properties.contains("method") && properties["method"].is_string() &&
          !properties["method"].get<std::string>().empty()) {
        method = std::string(text::firstCodePoints(properties["method"].get<std::string>(), 24));
      }
      sink("method_selected", json::Json{{"method", method}});
    } else if (eventName == "checkout_attempt_order_created") {
      const std::optional<std::int64_t> invoiceId = invoiceIdOf(properties);
      if (!isExactly(properties, "ok", false) && invoiceId && *invoiceId > 0) {
        sink("order_created", json::Json{{"invoice_id", *invoiceId}});
      }
    }
  } catch (...) {
    // The bridge only observes: whatever fails in it stays here.
  }
}

}  // namespace korvel::app
