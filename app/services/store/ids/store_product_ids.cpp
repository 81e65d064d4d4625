/*
 * Writes store product ids from a term and a quantity, and reads the term, quantity and family
 * back out of an id. Builders join the prefix, a family part and a term word; the shared ones
 * first pass their arguments through sharedTerm and sharedQuantity, which throw, while the
 * personal ones clamp or fall back. The readers take any string and answer 0, 1 or false for what
 * they do not recognise. A change to a family's spelling has to be made in the builder and in the
 * reader patterns alike.
 */
#include "app/services/store/ids/store_product_ids.h"

#include <algorithm>
#include <regex>
#include <string>

namespace korvel::app {
namespace {

// Also written out in the patterns of isSharedStoreProductId and in the tier loop of
// store_product_id_sets.cpp; change them together.
constexpr int kMaxTier = 20;

bool sharedTermKnown(int months) { return months == 1 || months == 3 || months == 6 || months == 12; }

std::string sharedTerm(int months) {
  // Checked first because storeTermWord would turn an unsupported term such as 2 into "month", the
  // id of a different product.
  if (!sharedTermKnown(months)) throw StoreProductIdError("months", "Unsupported Shared period", months);
  return storeTermWord(months);
}

int sharedQuantity(int quantity) {
  if (quantity < 1 || quantity > kMaxTier) throw StoreProductIdError("quantity", "Shared quantity must be 1..20", quantity);
  return quantity;
}

std::string withPrefix(std::string_view family, const std::string& term) {
  std::string id(kStoreProductPrefix);
  id += family;
  id += term;
  return id;
}

// Replaces the first match of `pattern` in `text` by `replacement`.
void replaceFirst(std::string& text, const std::regex& pattern, const char* replacement) {
  // In a regex replacement "$" is a format character, so `replacement` must not hold one meant
  // literally.
  text = std::regex_replace(text, pattern, replacement, std::regex_constants::format_first_only);
}

void replaceFirst(std::string& text, std::string_view from, std::string_view to) {
  const std::size_t at = text.find(from);
  if (at != std::string::npos) text.replace(at, from.size(), to);
}

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

}  // namespace

std::string storeTermWord(int months) {
  switch (months) {
    case 3: return "3months";
    case 6: return "6months";
    case 12: return "12months";
    default: return "month";
  }
}

// A quantity of 1 or less gives the plain id. (12, 25) is clamped to
// "app.korvelvpn.subscription.qty20.12months".
std::string storeProductIdForQuantity(int months, int quantity) {
  if (quantity > 1) {
    return withPrefix("subscription.qty" + std::to_string(std::min(quantity, kMaxTier)) + ".", storeTermWord(months));
  }
  return withPrefix("subscription.", storeTermWord(months));
}

std::string storeOneTimeProductId(int months, bool googlePlay, int quantity) {
  // Without googlePlay the quantity is ignored: (6, false, 5) gives
  // "app.korvelvpn.purchase.6months".
  if (googlePlay && quantity > 1) {
    return withPrefix("purchase.qty" + std::to_string(std::min(quantity, kMaxTier)) + ".", storeTermWord(months));
  }
  return withPrefix("purchase.", storeTermWord(months));
}

std::string storeTrialProductId(int months) { return withPrefix("subscription.trial.", storeTermWord(months)); }

std::string sharedVpnStoreProductId(int months) { return withPrefix("shared.purchase.", sharedTerm(months)); }

std::string sharedOneTimeProductId(int months, bool googlePlay, int quantity) {
  // Term and quantity are both validated before the store is looked at, so a bad term is reported
  // ahead of a bad quantity.
  const std::string term = sharedTerm(months);
  const int n = sharedQuantity(quantity);
  // A single seat has its own family, "shared.purchase.", and exists for either store, so this
  // return comes before the googlePlay check.
  if (n == 1) return sharedVpnStoreProductId(months);
  if (!googlePlay) {
    throw StoreProductIdError("quantity", "Apple Shared consumable packages have no approved SKU", quantity);
  }
  return withPrefix("shared.p.q" + std::to_string(n) + ".", term);
}

std::string sharedSubscriptionProductId(int months, int quantity) {
  const std::string term = sharedTerm(months);
  const int n = sharedQuantity(quantity);
  if (n == 1) return withPrefix("shared.sub.", term);
  return withPrefix("shared.sub.q" + std::to_string(n) + ".", term);
}

std::string sharedTrialProductId(int months) { return withPrefix("shared.sub.trial.", sharedTerm(months)); }

// Rewrites the id to a plain family, then looks for digits before "month", then for the wordings
// without such digits. "app.korvelvpn.shared.sub.q3.month" becomes
// "app.korvelvpn.subscription.month" and gives 1; the gift id "app.korvelvpn.gift.12months.q1" is
// not rewritten and gives 12.
int storeProductDurationMonths(std::string_view productId) {
  static const std::regex sharedSubTier(R"(\.shared\.sub\.q\d+\.)");
  static const std::regex sharedOneTimeTier(R"(\.shared\.p\.q\d+\.)");
  static const std::regex subscriptionTier(R"(\.subscription\.qty\d+\.)");
  static const std::regex oneTimeTier(R"(\.purchase\.qty\d+\.)");
  static const std::regex term(R"((\d+)months?)");

  // Every family is first written as the personal subscription or one-time family, so that
  // a tier's quantity is never read as its term.
  std::string id(productId);
  replaceFirst(id, ".shared.sub.trial.", ".subscription.");
  // Must run before the plain ".shared.sub." step. That step would leave ".subscription.q3.",
  // which subscriptionTier does not match, and a one-month tier would then end as 0.
  replaceFirst(id, sharedSubTier, ".subscription.");
  replaceFirst(id, ".shared.sub.", ".subscription.");
  replaceFirst(id, sharedOneTimeTier, ".purchase.");
  replaceFirst(id, ".shared.purchase.", ".purchase.");
  replaceFirst(id, ".subscription.trial.", ".subscription.");
  replaceFirst(id, subscriptionTier, ".subscription.");
  replaceFirst(id, oneTimeTier, ".purchase.");

  // `match` holds iterators into `id`, so `id` must not change or go away while the match is read.
  std::smatch match;
  if (std::regex_search(id, match, term)) {
    const std::string digits = match[1].str();
    // A run of digits too long for a term names none.
    if (digits.size() > 4) return 0;
    return std::stoi(digits);
  }
  // "12m" lacks the word "month" that the term pattern needs, so this ending is tested separately.
  if (id.ends_with(".subscription.12m")) return 12;
  if (contains(id, "subscription.month") || contains(id, "purchase.month")) return 1;
  return 0;
}

int storeProductQuantity(std::string_view productId) {
  static const std::regex subscriptionTier(R"(\.subscription\.qty(\d+)\.)");
  static const std::regex sharedTier(R"(\.shared\.(?:sub|p)\.q(\d+)\.)");
  const std::string id(productId);
  std::smatch match;
  // The second search runs when the first finds nothing and refills `match`. Group 1 is the number
  // in both patterns, because (?:sub|p) does not capture.
  if (!std::regex_search(id, match, subscriptionTier) && !std::regex_search(id, match, sharedTier)) return 1;
  const std::string digits = match[1].str();
  // Keeps std::stoi within range; three digits are above the highest tier anyway.
  if (digits.size() > 2) return 1;
  const int n = std::stoi(digits);
  // A number outside 2 to 20 counts as no tier: "qty1" and "q21" both give 1.
  return n >= 2 && n <= kMaxTier ? n : 1;
}

// The whole id must match, including the prefix and the term word. Tier numbers are spelled 2 to
// 20 without leading zeros, so "q05" and "q21" are refused.
bool isSharedStoreProductId(std::string_view productId) {
  static const std::regex sharedSku(
      R"(^app\.korvelvpn\.shared\.(purchase|sub|sub\.trial|p\.q([2-9]|1[0-9]|20)|sub\.q([2-9]|1[0-9]|20))\.(month|3months|6months|12months)$)");
  return std::regex_match(std::string(productId), sharedSku);
}

bool isSharedVpnStoreProductId(std::string_view productId) {
  static const std::regex sharedSeat(R"(^app\.korvelvpn\.shared\.purchase\.(month|3months|6months|12months)$)");
  return std::regex_match(std::string(productId), sharedSeat);
}

// Covers subscription tiers only; the one-time tiers ".purchase.qty" and ".shared.p.q" give false.
bool isStoreSubscriptionTierId(std::string_view productId) {
  return contains(productId, ".subscription.qty") || contains(productId, ".shared.sub.q");
}

bool isStoreTrialProductId(std::string_view productId) {
  return contains(productId, ".subscription.trial.") || contains(productId, ".shared.sub.trial.");
}

}  // namespace korvel::app
