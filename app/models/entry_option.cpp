/*
 * Turns the backend's JSON for an entry option into plain values, from the leaf records (money,
 * order, promo, region) up to the option that gathers them. The file-local readers decide how
 * lenient a field is: raw text, trimmed text, integer or literal boolean. A value that is not an
 * object reads as none, except for the promo, which reads as an empty one. A bad nested record
 * leaves its own field unset and does not fail the option around it.
 */
#include "app/models/entry_option.h"

#include "lib/json/members.h"
#include "lib/json/value_text.h"
#include "lib/text/ascii_case.h"
#include "lib/text/number_text.h"
#include "lib/text/trim.h"

namespace korvel::app {
namespace {

// The member in text form: absent or null is the empty text, a number its decimal form.
std::string textOf(const json::Json& object, std::string_view key) {
  const json::Json* value = json::presentMember(object, key);
  return value != nullptr ? json::valueText(*value) : std::string();
}

// As textOf, but none for an absent or null member.
std::optional<std::string> presentTextOf(const json::Json& object, std::string_view key) {
  const json::Json* value = json::presentMember(object, key);
  if (value == nullptr) return std::nullopt;
  return json::valueText(*value);
}

// The trimmed text form; none when that is empty.
std::optional<std::string> trimmedTextOf(const json::Json& object, std::string_view key) {
  // The text needs a named owner here: trimmed is a view into it, so trimming the temporary
  // directly would leave the view dangling.
  const std::string whole = textOf(object, key);
  const std::string_view trimmed = text::trim(whole);
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed);
}

// An integer as it stands, else its text form read as a decimal integer.
std::optional<std::int64_t> integerOf(const json::Json& object, std::string_view key) {
  const json::Json* value = json::presentMember(object, key);
  if (value == nullptr) return std::nullopt;
  if (value->is_number_integer()) return value->get<std::int64_t>();
  return text::integerText(json::valueText(*value));
}

// Comparing the optional itself with true makes an empty result count as false, so no separate
// presence test is needed.
bool literalTrue(const json::Json& object, std::string_view key) { return json::booleanMember(object, key) == true; }

}  // namespace

std::string EntryMoney::label() const { return currency.empty() ? amount : amount + " " + currency; }

std::optional<EntryMoney> EntryMoney::fromJson(const json::Json& value) {
  if (!value.is_object()) return std::nullopt;
  // An object with none of these members still yields a value, so a missing "amount_minor" and a
  // real zero look the same afterwards.
  return EntryMoney{.amount = textOf(value, "amount"),
                    .amountMinor = integerOf(value, "amount_minor").value_or(0),
                    .currency = text::asciiUpper(textOf(value, "currency"))};
}

std::optional<EntryOrderSpec> EntryOrderSpec::fromJson(const json::Json& value) {
  if (!value.is_object()) return std::nullopt;
  std::optional<std::string> pricingId = trimmedTextOf(value, "pricing_id");
  // One blank "pricing_id" drops the whole spec, even when the group and region are readable. The
  // test also guards the dereference below.
  if (!pricingId) return std::nullopt;
  return EntryOrderSpec{.pricingId = std::move(*pricingId),
                        .groupId = trimmedTextOf(value, "group_id"),
                        .region = trimmedTextOf(value, "region")};
}

EntryPromo EntryPromo::fromJson(const json::Json& value) {
  EntryPromo promo;
  if (!value.is_object()) return promo;
  promo.code = trimmedTextOf(value, "code");
  promo.quoteId = trimmedTextOf(value, "quote_id");
  // Relies on the code having been read above: "applied": true with a code of only blanks ends up
  // false.
  promo.applied = literalTrue(value, "applied") && promo.code.has_value();
  if (const json::Json* price = json::presentMember(value, "price")) promo.price = EntryMoney::fromJson(*price);
  // Unlike code and quoteId, the reason is not trimmed or tested for emptiness, so it can be
  // present and yet empty.
  promo.reason = presentTextOf(value, "reason");
  return promo;
}

// Returns a reference into this region, so the result must not outlive it. The language is
// compared exactly: "ru" can give the Russian name, while "ru-RU" gives the English one.
const std::string& EntryRegion::name(std::string_view language) const {
  return language == "ru" && !nameRu.empty() ? nameRu : nameEn;
}

std::optional<EntryRegion> EntryRegion::fromJson(const json::Json& value) {
  if (!value.is_object()) return std::nullopt;
  // Availability defaults the other way round from EntryOption: an empty optional differs from
  // false, so a region without the member counts as available, while an option without it does
  // not.
  return EntryRegion{.region = textOf(value, "region"),
                     .nameRu = textOf(value, "name_ru"),
                     .nameEn = textOf(value, "name_en"),
                     .available = json::booleanMember(value, "available") != false};
}

// Gives back a copy, so the result stays valid when the option is changed or destroyed.
std::optional<EntryRegion> EntryOption::firstAvailableRegion() const {
  for (const EntryRegion& region : regions) {
    if (region.available) return region;
  }
  return std::nullopt;
}

std::optional<EntryOption> EntryOption::fromJson(const json::Json& value) {
  if (!value.is_object()) return std::nullopt;
  EntryOption option;
  option.kind = entryKindOf(json::presentMember(value, "kind"));
  option.available = literalTrue(value, "available");
  option.unavailableReason = presentTextOf(value, "unavailable_reason");
  if (const json::Json* price = json::presentMember(value, "price")) option.price = EntryMoney::fromJson(*price);
  if (const json::Json* order = json::presentMember(value, "order")) option.order = EntryOrderSpec::fromJson(*order);
  if (const json::Json* promo = json::presentMember(value, "promo")) option.promo = EntryPromo::fromJson(*promo);
  // Goes through integerMember, so the text fallback that integerOf gives the speed limit below
  // does not apply to the term.
  option.term = json::integerMember(value, "term").value_or(1);
  // Assigned only when present, so that the default "month" survives an absent or null member. An
  // empty string does replace it.
  if (std::optional<std::string> period = presentTextOf(value, "period")) option.period = std::move(*period);
  option.speedLimitMbps = integerOf(value, "speed_limit_mbps");
  option.recommended = literalTrue(value, "recommended");
  if (const json::Json* regions = json::presentMember(value, "regions"); regions != nullptr && regions->is_array()) {
    for (const json::Json& element : *regions) {
      std::optional<EntryRegion> region = EntryRegion::fromJson(element);
      if (region) option.regions.push_back(std::move(*region));
    }
  }
  return option;
}

}  // namespace korvel::app
