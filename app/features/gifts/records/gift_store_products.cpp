/*
 * Pairs each store id list with the gift terms by position, and finds the id for a term by a
 * linear search. Each table is built on the first call of its accessor and then shared by every
 * later caller.
 */
#include "app/features/gifts/records/gift_store_products.h"

#include <array>
#include <cstddef>

#include "app/services/store/ids/store_product_id_sets.h"

namespace korvel::app {

namespace {

// The terms of the store's gift id lists, in their order.
constexpr std::array<std::int64_t, 3> kGiftTerms = {1, 3, 12};

// Stops at the shorter list: two ids give entries for 1 and 3 months only, and a fourth id would
// be ignored.
GiftStoreProductTable byTerm(const StoreIdList& ids) {
  GiftStoreProductTable table;
  for (std::size_t i = 0; i < kGiftTerms.size() && i < ids.size(); ++i) table.emplace_back(kGiftTerms[i], ids[i]);
  return table;
}

}  // namespace

const GiftStoreProductTable& giftStoreProducts() {
  static const GiftStoreProductTable kTable = byTerm(giftOneTimeStoreIds());
  return kTable;
}

const GiftStoreProductTable& giftSubscriptionStoreProducts() {
  static const GiftStoreProductTable kTable = byTerm(giftSubscriptionStoreIds());
  return kTable;
}

std::optional<std::string_view> giftStoreProductFor(const GiftStoreProductTable& table, std::int64_t termMonths) {
  for (const auto& [term, id] : table) {
    if (term == termMonths) return id;
  }
  return std::nullopt;
}

}  // namespace korvel::app
