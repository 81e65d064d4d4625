#include "app/services/checkout/subscription_slots.h"

#include <charconv>
#include <cstdint>
#include <string_view>
#include <utility>

#include "app/services/api/frame/caller_account_call.h"
#include "lib/json/members.h"
#include "lib/log/log.h"
#include "lib/text/trim.h"

namespace korvel::app {

namespace {

// A whole number sent as a number or as its decimal text; 0 otherwise.
int countOf(const json::Json& object, const char* key) {
  const json::Json* value = json::presentMember(object, key);
  if (value == nullptr) return 0;
  if (value->is_number_integer()) return static_cast<int>(value->get<std::int64_t>());
  if (value->is_number_float()) return static_cast<int>(value->get<double>());
  if (!value->is_string()) return 0;
  const std::string_view text = text::trim(value->get_ref<const std::string&>());
  int parsed = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
  return error == std::errc() && end == text.data() + text.size() ? parsed : 0;
}

std::string textOf(const json::Json& object, const char* key) {
  const json::Json* value = json::presentMember(object, key);
  if (value == nullptr) return {};
  if (value->is_string()) return value->get<std::string>();
  if (value->is_number_integer()) return std::to_string(value->get<std::int64_t>());
  return {};
}

}  // namespace

SubscriptionSlots SubscriptionSlots::fromJson(const json::Json& value) {
  SubscriptionSlots slots;
  if (!value.is_object()) return slots;
  slots.quantity = countOf(value, "quantity");
  slots.available = countOf(value, "available");
  if (const json::Json* sources = json::presentMember(value, "sources"); sources != nullptr && sources->is_array()) {
    for (const json::Json& entry : *sources) {
      if (!entry.is_object()) continue;
      SubscriptionSlotSource source;
      if (std::string managedBy = textOf(entry, "managed_by"); !managedBy.empty()) source.managedBy = std::move(managedBy);
      source.recurringId = textOf(entry, "recurring_id");
      source.quantity = countOf(entry, "quantity");
      source.available = countOf(entry, "available");
      source.vpnTier = textOf(entry, "vpn_tier");
      slots.sources.push_back(std::move(source));
    }
  }
  return slots;
}

SubscriptionSlots SubscriptionSlots::narrowedTo(const std::string& tier) const {
  if (sources.empty()) return *this;
  SubscriptionSlots kept;
  for (const SubscriptionSlotSource& source : sources) {
    const bool shared = source.vpnTier == "shared";
    if (shared == (tier == "shared")) kept.sources.push_back(source);
  }
  if (kept.sources.size() == sources.size()) return *this;
  for (const SubscriptionSlotSource& source : kept.sources) {
    kept.quantity += source.quantity;
    kept.available += source.available;
  }
  return kept;
}

toolkit::async::Task<SubscriptionSlots> getSubscriptionSlots(GetSubscriptionSlotsArgs args) {
  const std::string tier = args.tier;
  toolkit::async::Task<DataOrFailure<json::Json>> calling = callerAccountCall({
      .name = "subscription slots",
      .path = "/subscriptions/slots",
      .queryParameters = {{"vpn_tier", tier}},
      .envelope = {.expect = EnvelopeData::object},
      .accountScope = std::move(args.accountScope),
      .isCurrent = std::move(args.isCurrent),
  });
  DataOrFailure<json::Json> data = co_await calling;
  if (!data.isSuccess()) {
    log::debug("CHECKOUT", "subscription slots unavailable: " + data.message().value_or(""));
    co_return SubscriptionSlots{};
  }
  co_return SubscriptionSlots::fromJson(*data.data()).narrowedTo(tier);
}

}  // namespace korvel::app
