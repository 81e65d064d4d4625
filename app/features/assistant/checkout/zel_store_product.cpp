/*
 * Turns an action's loosely typed parameters into a store product id and picks the route of the
 * order from it. The term is read first and limits what the ids may say; an id must match a
 * standard product exactly, and a term alone becomes a subscription. Whatever does not fit gives
 * no product, which sends a new order to the catalog.
 */
#include "app/features/assistant/checkout/zel_store_product.h"

#include <array>
#include <cmath>
#include <limits>

#include "app/services/store/ids/store_product_ids.h"
#include "lib/text/number_text.h"
#include "lib/text/trim.h"

namespace korvel::app {

namespace {

// Both the term check and the list of accepted ids are built from these, so a change here moves
// the two together.
constexpr std::array<long long, 4> kTerms{1, 3, 6, 12};

bool allowedTerm(long long months) {
  for (long long term : kTerms) {
    if (term == months) return true;
  }
  return false;
}

// The one-time purchases and the subscriptions (not their trial variants) of the allowed terms.
bool standardProduct(std::string_view id) {
  // Whole ids are compared, four terms in two families, so an id with an extra part such as
  // "subscription.trial.month" does not match.
  for (long long months : kTerms) {
    const std::string suffix = zelTermSuffix(months);
    if (id == std::string(kStoreProductPrefix) + "purchase." + suffix) return true;
    if (id == std::string(kStoreProductPrefix) + "subscription." + suffix) return true;
  }
  return false;
}

}  // namespace

std::optional<long long> zelMonths(const json::Json& value) {
  if (value.is_number_integer()) {
    // A value above the signed range would turn into a wrong number in the conversion below.
    if (value.is_number_unsigned() && value.get<std::uint64_t>() > std::numeric_limits<long long>::max()) {
      return std::nullopt;
    }
    return value.get<long long>();
  }
  if (value.is_number_float()) {
    const double real = value.get<double>();
    // The finite and size checks keep the cast within the range of long long, outside which it is
    // undefined. 3.0 passes as 3; 3.5 fails the trunc comparison.
    if (!std::isfinite(real) || std::trunc(real) != real || std::fabs(real) > 1e15) return std::nullopt;
    return static_cast<long long>(real);
  }
  if (value.is_string()) {
    const std::string_view trimmed = text::trim(value.get_ref<const std::string&>());
    // Decimal only: a term is never written in hexadecimal.
    if (trimmed.find_first_of("xX") != std::string_view::npos) return std::nullopt;
    if (const std::optional<std::int64_t> parsed = text::integerText(trimmed)) return *parsed;
  }
  return std::nullopt;
}

std::string zelTermSuffix(long long months) { return months == 1 ? "month" : std::to_string(months) + "months"; }

std::optional<std::string> zelStoreProductId(const json::Json& parameters) {
  std::optional<long long> months;
  // A term that cannot be read, such as 3.5, leaves months empty just as a missing one does.
  if (parameters.is_object() && parameters.contains("term_months")) months = zelMonths(parameters.at("term_months"));
  if (months && !allowedTerm(*months)) return std::nullopt;
  // The first id that is a text and not blank decides alone; the second key is read only when the
  // first is missing, blank or not a text.
  for (const char* key : {"store_product_id", "product_id"}) {
    if (!parameters.is_object() || !parameters.contains(key) || !parameters.at(key).is_string()) continue;
    const std::string id(text::trim(parameters.at(key).get_ref<const std::string&>()));
    if (id.empty()) continue;
    // Returns instead of trying the next key, so a refused store_product_id is not replaced by a
    // valid product_id.
    if (!standardProduct(id)) return std::nullopt;
    // Term 3 with a six-month id gives no product rather than preferring one of the two.
    if (months && storeProductDurationMonths(id) != *months) return std::nullopt;
    return id;
  }
  if (!months) return std::nullopt;
  // With no id given, the term selects the subscription and not the one-time purchase: 3 gives
  // "subscription.3months" after the prefix.
  return std::string(kStoreProductPrefix) + "subscription." + zelTermSuffix(*months);
}

ZelOrderRoute zelOrderRoute(std::string_view kind, const json::Json& parameters) {
  // Decided before the parameters are read, so a renewal needs no valid product.
  if (kind == "order_renew") return ZelOrderRoute::storeManagement;
  if (kind == "order_create" && zelStoreProductId(parameters)) return ZelOrderRoute::storePurchase;
  return ZelOrderRoute::catalog;
}

}  // namespace korvel::app
