#pragma once

// EntryOption: one kind of paired entry the backend offers for an exit, with the records it
// is made of: its price (EntryMoney), what to order for it (EntryOrderSpec), the promo that
// may lower the price (EntryPromo) and the regions of the entry's country it may stand in
// (EntryRegion). Each is read leniently by its fromJson: a value of the wrong type reads as
// none or as the default named at the field.
//
//   std::optional<EntryOption> option = EntryOption::fromJson(value);
//   const std::optional<EntryMoney>& price = option->promo.applied && option->promo.price
//                                                ? option->promo.price : option->price;
//   price->label();   // "299 RUB"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/models/entry_kind.h"
#include "lib/json/json.h"

namespace korvel::app {

struct EntryMoney {
  // "amount" exactly as sent (not trimmed), may be empty.
  std::string amount;
  // "amount_minor", in minor units; 0 when absent or unreadable.
  std::int64_t amountMinor = 0;
  // "currency", upper-cased, may be empty.
  std::string currency;

  // The amount, a blank and the currency; the amount alone without a currency.
  std::string label() const;
  // None unless an object.
  static std::optional<EntryMoney> fromJson(const json::Json& value);
  friend bool operator==(const EntryMoney&, const EntryMoney&) = default;
};

struct EntryOrderSpec {
  // Never empty.
  std::string pricingId;
  std::optional<std::string> groupId;
  std::optional<std::string> region;

  // None unless an object whose trimmed "pricing_id" is not empty; "group_id" and "region"
  // trimmed, none when empty.
  static std::optional<EntryOrderSpec> fromJson(const json::Json& value);
  friend bool operator==(const EntryOrderSpec&, const EntryOrderSpec&) = default;
};

struct EntryPromo {
  // "applied" is the literal true and the code is not blank.
  bool applied = false;
  std::optional<std::string> code;
  std::optional<std::string> quoteId;
  // The price after the promo.
  std::optional<EntryMoney> price;
  std::optional<std::string> reason;

  // Anything but an object is the empty promo (not applied, every field none).
  static EntryPromo fromJson(const json::Json& value);
  friend bool operator==(const EntryPromo&, const EntryPromo&) = default;
};

struct EntryRegion {
  // Code, Russian and English names; each may be empty.
  std::string region;
  std::string nameRu;
  std::string nameEn;
  // False only for the literal false.
  bool available = true;

  // The Russian name for "ru" when there is one, else the English name (even an empty one).
  const std::string& name(std::string_view language) const;
  // None unless an object.
  static std::optional<EntryRegion> fromJson(const json::Json& value);
  friend bool operator==(const EntryRegion&, const EntryRegion&) = default;
};

struct EntryOption {
  EntryKind kind = EntryKind::unknown;
  bool available = false;
  std::optional<std::string> unavailableReason;
  // The list price.
  std::optional<EntryMoney> price;
  std::optional<EntryOrderSpec> order;
  EntryPromo promo;
  // Periods one payment covers: "term" when it is an integer, else 1.
  std::int64_t term = 1;
  // "month" or "year" as sent; "month" when absent.
  std::string period = "month";
  std::optional<std::int64_t> speedLimitMbps;
  bool recommended = false;
  // Regions that read as none are left out.
  std::vector<EntryRegion> regions;

  // The first available region, or none.
  std::optional<EntryRegion> firstAvailableRegion() const;
  // None unless an object.
  static std::optional<EntryOption> fromJson(const json::Json& value);
  friend bool operator==(const EntryOption&, const EntryOption&) = default;
};

}  // namespace korvel::app
