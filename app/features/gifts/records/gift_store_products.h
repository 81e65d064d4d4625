#pragma once

// The store product ids a gift may use, by term in months: one table for gifts paid once
// (quantity 1) and one for gift subscriptions, each for 1, 3 and 12 months in that order.
// The ids themselves live with the store's other product ids
// (services/store/store_product_id_sets.h, which also answers isGiftStoreProduct); the
// backend's catalogue only switches these on, and an id the app does not know is never taken
// from it.
//
//   giftStoreProductFor(giftStoreProducts(), 3) == "app.korvelvpn.gift.3months.q1"

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace korvel::app {

using GiftStoreProductTable = std::vector<std::pair<std::int64_t, std::string_view>>;

const GiftStoreProductTable& giftStoreProducts();
const GiftStoreProductTable& giftSubscriptionStoreProducts();

// The table's id for a term; none for a term it lacks.
std::optional<std::string_view> giftStoreProductFor(const GiftStoreProductTable& table, std::int64_t termMonths);

}  // namespace korvel::app
